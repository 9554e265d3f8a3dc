// The student's driving-school data the benchmarks show: appointments every eight hours from four
// months back (theory lessons and driving lessons, some pending) and a chat with a message every
// four hours back from now (texts, HTML, addresses, pictures, files; every fourth the student's).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "models/models/communication.h"
#include "models/models/education.h"
#include "models/schemas/communication.h"
#include "models/records/instant.h"

namespace bench {

// Times are in microseconds. At three appointments a day, indices 0 to 359 fill the 120 days
// before now and later ones lie ahead: a count of 10,000 runs about 3,200 days into the future.
inline std::shared_ptr<models::V2StudentEducation> appointmentsOver(int count) {
  auto education = std::make_shared<models::V2StudentEducation>();
  const std::int64_t first = records::now().micros - std::int64_t(120) * 86'400'000'000;
  for (int i = 0; i < count; ++i) {
    const std::int64_t start = first + std::int64_t(i) * 8 * 3'600'000'000;
    if (i % 3 == 0) {
      auto lesson = std::make_shared<models::V2StudentEducationCourseLesson>();
      // Only multiples of three get here, so parity alternates from one theory lesson to the next,
      // whatever its date: 0 is completed, 3 reserved, 6 completed.
      lesson->type = i % 2 ? "reserved" : "completed";
      lesson->start = records::Instant::utc(start);
      lesson->end = records::Instant::utc(start + 6'000'000'000);
      education->courseLessons.push_back(lesson);
    } else {
      auto lesson = std::make_shared<models::V2StudentEducationDrivingLesson>();
      lesson->description = "Fahrstunde " + std::to_string(i);
      lesson->start = records::Instant::utc(start);
      lesson->end = records::Instant::utc(start + 3'000'000'000);
      // 5, 10, 20 and 25 become pending, while 15 is a multiple of three and so a theory lesson.
      if (i % 5 == 0) lesson->bookingStatus = "pending";
      education->drivingLessons.push_back(lesson);
    }
  }
  return education;
}

// The benchmarks set this as the student's messageSenderID, so it has to match the sender written
// into the student's messages below.
inline const std::string kOwnSender = "ms-student";
inline const std::string kSchoolSender = "ms-school";

// The text depends on the index alone, so runs are repeatable. The HTML case differs for each
// index, while the others recur (the hour takes just five values, 8 to 16), which gives a cache
// keyed by text both hits and misses.
inline std::string chatTextOf(int i) {
  switch (i % 6) {
    case 0: return "Hallo! Deine nächste Fahrstunde ist am Donnerstag um " + std::to_string(8 + i % 10) + " Uhr.";
    case 1:
      return "<p>Bitte bring <b>Ausweis</b> und <i>Sehtest</i> mit.</p><ul><li>Punkt " + std::to_string(i) + "</li></ul>";
    case 2: return "Infos unter www.wenlow.example.at/kurs/" + std::to_string(i % 40) + ". Bis bald!";
    case 3: return "Passt, danke!";
    case 4: return "Eine längere Nachricht mit mehreren Zeilen.\nZweite Zeile " + std::to_string(i % 25) + "\nDritte Zeile.";
    default: return "Ok";
  }
}

// Both lists share one index: texts[i] belongs to latestMessages[i], and callers use the same
// position for either.
struct ChatData {
  std::shared_ptr<models::V2Chat> chat;
  // Each message's text as a plain list would show it, newest first.
  std::vector<std::string> texts;
};

// `count` messages, newest first; the school's messages from position `firstUnread` down to the
// newest are not read yet (none for -1).
inline ChatData messagesOver(int count, int firstUnread) {
  ChatData out;
  out.chat = std::make_shared<models::V2Chat>();
  out.chat->receiver = std::make_shared<models::V2ChatMessageSender>();
  out.chat->receiver->id = kSchoolSender;
  out.chat->receiver->displayName = "Fahrschule Wenlow";
  // Copied once id and name are set but before the colour, so the participant matches the receiver
  // by id and the colour stays off the receiver.
  auto school = std::make_shared<models::V2ChatMessageSender>(*out.chat->receiver);
  school->color = "#1F7A4D";
  out.chat->participants.push_back(school);
  // Read once, so the four-hour spacing is exact: 2,000 messages span about 333 days.
  const std::int64_t newest = records::now().micros;
  for (int i = 0; i < count; ++i) {
    auto m = std::make_shared<models::V2ChatMessage>();
    m->id = "m-" + std::to_string(i);
    const bool mine = i % 4 == 3;
    m->senderID = mine ? kOwnSender : kSchoolSender;
    m->receiverID = mine ? kSchoolSender : kOwnSender;
    m->createdAt = records::Instant::utc(newest - std::int64_t(i) * 4 * 3'600'000'000);
    // The student's own messages count as read, so the oldest unread one stands exactly at
    // firstUnread only if firstUnread % 4 is not 3. With 1000 it does; with 7 it would be message
    // 6.
    m->status = !mine && i <= firstUnread ? schemas::MessageStatus::received : schemas::MessageStatus::read;
    if (i % 50 == 7) {
      m->type = schemas::MessageType::image;
      m->image = std::make_shared<models::V2Image>();
      m->image->url = "http://127.0.0.1:9/bild-" + std::to_string(i) + ".png";
      m->image->width = 320;
      m->image->height = 240;
      m->image->blurHash = "LEHV6nWB2yk8pyo0adR*.7kCMdnj";
    } else if (i % 50 == 19) {
      m->type = schemas::MessageType::file;
      m->file = std::make_shared<models::V2File>();
      m->file->name = "Rechnung " + std::to_string(i) + ".pdf";
      m->file->size = 1536 + i;
    } else {
      m->type = schemas::MessageType::message;
      m->message = chatTextOf(i);
    }
    // Relies on pictures and files leaving the message text unset: a file falls through to its
    // name, a picture to the fixed word.
    out.texts.push_back(m->message ? *m->message : m->file ? m->file->name : "Bild");
    out.chat->latestMessages.push_back(m);
  }
  return out;
}

}  // namespace bench
