// The chat's rules without a display, read in Vienna (summer and winter time). Messages are given
// newest first, as the platform sends them.
#include "widgets/mydrivingschool/chat/chat_rules.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <pango/pango.h>

#include <string>

#include "utils/notifications/notifications_service.h"

namespace {

using namespace mydrivingschool;
using schemas::MessageStatus;
using schemas::MessageType;

const std::string kOwn = "ms-anna";
const std::string kSchool = "ms-school";

records::Instant at(const char* iso) { return records::parseIso8601(iso); }

// The receiver follows from the sender: the student writes to the school, and any other sender,
// even an unknown one, writes to the student. The status defaults to read, so a test has to ask
// for an unread message.
std::shared_ptr<models::V2ChatMessage> message(const std::string& id, const std::string& sender, const char* iso,
                                               MessageStatus status = MessageStatus::read,
                                               MessageType type = MessageType::message) {
  auto m = std::make_shared<models::V2ChatMessage>();
  m->id = id;
  m->senderID = sender;
  m->receiverID = sender == kOwn ? kSchool : kOwn;
  m->createdAt = at(iso);
  m->status = status;
  m->type = type;
  m->message = "Text " + id;
  return m;
}

// The image object is there even when the URL is empty, which lets a test tell a picture without
// an address from a message without a picture.
std::shared_ptr<models::V2ChatMessage> picture(const std::string& id, const char* iso, const std::string& url) {
  auto m = message(id, kSchool, iso, MessageStatus::read, MessageType::image);
  m->image = std::make_shared<models::V2Image>();
  m->image->url = url;
  return m;
}

// Each case lays out two messages and checks the edge between them from both sides. Seconds are
// dropped from the gap: 5:59 counts as five minutes and stays in the run, 6:00 breaks it. At
// midnight the two sides differ: the newer message starts a run under its date header, while the
// older one, only three minutes earlier, is not marked as an end.
TEST(ChatRuns, runsBreakAfterFiveWholeMinutesAndAtEveryNewDay) {
  // Newest first: [0] newer, [1] older.
  const struct {
    const char *older, *newer;
    // True gives both messages to the school, false gives the older one to the student.
    bool sameSide;
    bool olderEnds, newerStarts, newerHeader;
    const char* why;
  } cases[] = {
      {"2026-12-10T10:00:00+01:00", "2026-12-10T10:05:59+01:00", true, false, false, false, "5 min 59 s: one run"},
      {"2026-12-10T10:00:00+01:00", "2026-12-10T10:06:00+01:00", true, true, true, false, "6 min: two runs"},
      {"2026-12-10T23:58:00+01:00", "2026-12-11T00:01:00+01:00", true, false, true, true, "a new day starts a run"},
      {"2026-12-10T10:00:00+01:00", "2026-12-10T10:01:00+01:00", false, true, true, false, "the other side"},
      // At the end of summer time the local clock counts: 02:58 CEST to 02:59 CET is 61 real minutes.
      {"2026-10-25T02:58:00+02:00", "2026-10-25T02:59:00+01:00", true, false, false, false, "local minutes, not real ones"},
  };
  for (const auto& c : cases) {
    ChatMessages messages{message("new", kSchool, c.newer), message("old", c.sameSide ? kSchool : kOwn, c.older)};
    const auto older = chatItemPlacement(messages, 1, kOwn);
    const auto newer = chatItemPlacement(messages, 0, kOwn);
    EXPECT_EQ(older.endOfRun, c.olderEnds) << c.why;
    EXPECT_EQ(newer.startOfRun, c.newerStarts) << c.why;
    EXPECT_EQ(newer.dateHeader, c.newerHeader) << c.why;
    EXPECT_TRUE(older.startOfRun && older.dateHeader) << c.why;  // the oldest message opens the list
    EXPECT_TRUE(newer.endOfRun) << c.why;                        // and the newest closes it
  }
}

// The current time is an argument, so the labels do not depend on the day the test runs. What
// counts is the calendar date, not the elapsed time: one minute across midnight is already
// "Gestern". The October pair lies 48 real hours apart and the March pair 22 hours 40 minutes, yet
// both are one day apart; dividing by 24 hours would give two and zero. A date after today is
// written out like an old one.
TEST(ChatRuns, dayHeadersSayTodayAndYesterdayByLocalCalendarDays) {
  const struct {
    const char *date, *now, *label;
  } cases[] = {
      {"2026-12-16T00:00:00+01:00", "2026-12-16T23:59:00+01:00", "Heute"},
      {"2026-12-15T23:59:00+01:00", "2026-12-16T00:00:00+01:00", "Gestern"},
      {"2026-12-14T23:59:00+01:00", "2026-12-16T00:01:00+01:00", "14.12.2026"},
      // The first day after a change of time: the day before is 25 hours (or 23) long.
      {"2026-10-25T00:30:00+02:00", "2026-10-26T23:30:00+01:00", "Gestern"},
      {"2026-03-29T00:30:00+01:00", "2026-03-30T00:10:00+02:00", "Gestern"},
      {"2026-12-17T08:00:00+01:00", "2026-12-16T08:00:00+01:00", "17.12.2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(getDateString(at(c.date), at(c.now)), c.label) << c.date;
  // Vienna is one hour ahead of UTC in winter and two in summer, so 07:05 becomes 08:05, and 23:30
  // becomes 01:30 of the next day.
  EXPECT_EQ(chatTimeText(at("2026-12-16T07:05:00Z")), "08:05");
  EXPECT_EQ(chatTimeText(at("2026-07-01T23:30:00Z")), "01:30");
}

TEST(ChatUnread, theOldestUnreadMessageOfTheSchoolIsMarked) {
  ChatMessages allRead{message("3", kSchool, "2026-12-16T10:00:00Z"), message("2", kOwn, "2026-12-16T09:00:00Z"),
                       message("1", kSchool, "2026-12-16T08:00:00Z")};
  // -1 stands for "nothing unread", so a caller has to test for it before using the result as an
  // index.
  EXPECT_EQ(firstUnreadIndex(allRead, kOwn), -1);
  ChatMessages three{message("5", kSchool, "2026-12-16T12:00:00Z", MessageStatus::received),
                     message("4", kOwn, "2026-12-16T11:00:00Z", MessageStatus::sent),  // own: never unread
                     message("3", kSchool, "2026-12-16T10:00:00Z", MessageStatus::sent),
                     message("2", kSchool, "2026-12-16T09:00:00Z", MessageStatus::received),
                     message("1", kSchool, "2026-12-16T08:00:00Z")};
  // Indexes 0, 2 and 3 are unread messages of the school, as both sent and received count as not
  // yet read. The list is newest first, so the oldest of them has the highest index, 3.
  EXPECT_EQ(firstUnreadIndex(three, kOwn), 3);
}

// Two numberings meet here: the place in the message list and the place among the pictures that
// have an address. Message 3 is gallery picture 1, because the text and the picture without an
// address between them are not counted.
TEST(ChatPictures, galleryPositionsSkipPicturesWithoutAddress) {
  ChatMessages messages{picture("p3", "2026-12-16T12:00:00Z", "https://x/3.png"),
                        message("t", kSchool, "2026-12-16T11:00:00Z"),
                        picture("p2", "2026-12-16T10:00:00Z", ""),  // no address: no place in the gallery
                        picture("p1", "2026-12-16T09:00:00Z", "https://x/1.png")};
  EXPECT_EQ(chatImageList(messages), (std::vector<std::string>{"https://x/3.png", "https://x/1.png"}));
  EXPECT_EQ(indexToImageIndex(messages, 0), 0);
  EXPECT_EQ(indexToImageIndex(messages, 3), 1);  // the gallery from the older picture starts on it
  EXPECT_EQ(imageIndexToMessageIndex(messages, 0), 0);
  EXPECT_EQ(imageIndexToMessageIndex(messages, 1), 3);
  // Only two pictures exist, so position 7 is out of range and falls back to message 0.
  EXPECT_EQ(imageIndexToMessageIndex(messages, 7), 0);
}

// A lesson can belong to a message in two ways: through its booking message id or through its list
// of message ids. The two lessons each use one way only, so a lookup that mixed them up would
// return the wrong lesson.
TEST(ChatLessons, messagesLinkLessonsAndAskForTheEducationOncePerId) {
  auto education = std::make_shared<models::V2StudentEducation>();
  auto booked = std::make_shared<models::V2StudentEducationDrivingLesson>();
  booked->description = "Fahrstunde 3";
  booked->bookingMessageID = 9001;
  booked->planningID = 3101;
  booked->bookingStatus = "confirmation_requested";
  auto mentioned = std::make_shared<models::V2StudentEducationDrivingLesson>();
  mentioned->messageIDs = {9001, 9003};
  education->drivingLessons.push_back(booked);
  education->drivingLessons.push_back(mentioned);
  // Both lookups get the same id, 9001, and must find different lessons. A missing id or a missing
  // education gives null instead of a lesson.
  EXPECT_EQ(drivingLessonForVestragonMessage(education.get(), 9001), booked);
  EXPECT_EQ(drivingLessonMentionedInVestragonMessage(education.get(), 9001), mentioned);
  EXPECT_EQ(drivingLessonForVestragonMessage(education.get(), std::nullopt), nullptr);
  EXPECT_EQ(drivingLessonForVestragonMessage(nullptr, 9001), nullptr);

  // One object serves all the calls and remembers between them, so their order is part of the
  // test. 9004 is granted, refused when repeated, and granted again after 9005: the memory does
  // not keep every earlier id.
  LessonLinkRefetch refetch;
  EXPECT_FALSE(refetch.shouldRefetch(std::nullopt, education.get()));
  EXPECT_FALSE(refetch.shouldRefetch(9003, education.get()));  // a loaded lesson mentions it
  EXPECT_TRUE(refetch.shouldRefetch(9004, education.get()));
  EXPECT_FALSE(refetch.shouldRefetch(9004, education.get()));  // once per id
  EXPECT_TRUE(refetch.shouldRefetch(9005, nullptr));
  EXPECT_TRUE(refetch.shouldRefetch(9004, nullptr));  // another id came between
}

// The function returns true when the push does belong to this chat, so a caller must not read the
// result by the function's name. Sender and receiver both have to match, and a push without a
// sender never does.
TEST(ChatPush, onlyMessagesFromThisChatsReceiverToTheStudentCount) {
  notifications::ParsedRemoteMessage push;
  push.type = notifications::ParsedRemoteMessageTopic::chat;
  const struct {
    std::optional<std::string> sender, receiver;
    bool ours;
  } cases[] = {{kSchool, kOwn, true}, {"ms-maria", kOwn, false}, {kSchool, "ms-lukas", false}, {std::nullopt, kOwn, false}};
  for (const auto& c : cases) {
    push.sender = c.sender;
    push.receiver = c.receiver;
    EXPECT_EQ(isPushNotForCurrentChat(push, kSchool, kOwn), c.ours) << push.sender.value_or("-");
  }
}

// Empty for markup a label takes, else why it does not. The label reads its links itself and
// hands Pango the rest.
std::string markupError(std::string markup) {
  // The encoding is checked first, so that broken bytes are reported as such and not as a markup
  // error.
  if (!g_utf8_validate(markup.data(), static_cast<gssize>(markup.size()), nullptr)) return "not UTF-8";
  // Pango knows no link tag and would reject it, so the links are taken out first. The search
  // starts 9 characters on, behind the opening <a href=", and ends at the first quote directly
  // followed by ">". In <a href="u" title="u"> that is the end of the title, so both attributes go
  // in one cut.
  for (std::size_t at; (at = markup.find("<a href=\"")) != std::string::npos;) {
    const std::size_t end = markup.find("\">", at + 9);
    if (end == std::string::npos) return "unclosed link";
    markup.erase(at, end + 2 - at);
  }
  for (std::size_t at; (at = markup.find("</a>")) != std::string::npos;) markup.erase(at, 4);
  GError* error = nullptr;
  // Only success matters here, so the accelerator marker is 0 and the result pointers are null. An
  // empty string means the markup is valid.
  if (pango_parse_markup(markup.data(), static_cast<int>(markup.size()), 0, nullptr, nullptr, nullptr, &error)) return {};
  std::string reason = error ? error->message : "?";
  // The message has been copied into reason, so the error can be freed before returning.
  g_clear_error(&error);
  return reason;
}

TEST(ChatTexts, plainTextAndHtmlBecomeLabelMarkup) {
  const struct {
    const char *text, *markup;
  } cases[] = {
      {"Das ist <b>fett</b>", "Das ist <b>fett</b>"},
      {"a < b\r\nund c", "a &lt; b\nund c"},
      {"Tom & Jerry > \"Zitat\"", "Tom &amp; Jerry &gt; &quot;Zitat&quot;"},
      {"Siehe www.wenlow.example.at.",
       "Siehe <a href=\"https://www.wenlow.example.at\" title=\"https://www.wenlow.example.at\">www.wenlow.example.at</a>."},
      {"<a href=\"#oben\">oben</a>", "oben"},  // no scheme: text only
      {"<a href=\"ftp://h/x\">Datei</a>", "<a href=\"ftp://h/x\" title=\"ftp://h/x\">Datei</a>"},
  };
  for (const auto& c : cases) EXPECT_EQ(bubbleMarkup(c.text), c.markup) << c.text;
  // What counts is the character after "<" or "</": a letter in either case begins a tag, while a
  // space or a digit, as in "1 < 2" or "<3", leaves the text plain.
  EXPECT_TRUE(looksLikeHtml("x <br/> y"));
  EXPECT_TRUE(looksLikeHtml("</P>"));
  EXPECT_FALSE(looksLikeHtml("1 < 2 > 0"));
  EXPECT_FALSE(looksLikeHtml("<3 und >"));
  EXPECT_EQ(plainTextAsHtml("a\nb"), "a<br>b");

  BubbleMarkupCache cache;
  const auto first = cache.markupFor("Hallo");
  EXPECT_EQ(cache.markupFor("Hallo"), first);
  cache.markupFor("Servus");
  // Three calls with two different texts make two conversions. Equal results alone would not show
  // that the second "Hallo" came from the cache.
  EXPECT_EQ(cache.conversions(), 2u);
}

// A tap has three outcomes: open the target, copy it, or do nothing where there is no scheme to
// act on. The scheme is compared without regard to case. For mailto the query matters too: subject
// and body still open, but attach, which names a local file, turns the tap into a copy.
TEST(ChatTexts, linksOpenOnlyForWebMailAndPhoneAndFilesOnlyFromHttps) {
  const struct {
    const char* target;
    LinkTap tap;
  } links[] = {
      {"", LinkTap::nothing},
      {"#oben", LinkTap::nothing},
      {"www.example.at", LinkTap::nothing},
      {"https://www.example.at/a?b=c", LinkTap::open},
      {"HTTP://example.at", LinkTap::open},
      {"tel:+433161234", LinkTap::open},
      {"mailto:office@wenlow.example.at", LinkTap::open},
      {"mailto:office@wenlow.example.at?subject=Hallo&body=Text", LinkTap::open},
      {"mailto:office@wenlow.example.at?attach=/home/anna/.ssh/id_rsa", LinkTap::copy},
      {"file:///etc/passwd", LinkTap::copy},
      {"javascript:alert(1)", LinkTap::copy},
      {"smb://server/freigabe", LinkTap::copy},
      {"ftp://files.example.at/x.pdf", LinkTap::copy},
      {"x-scheme-handler:whatever", LinkTap::copy},
  };
  for (const auto& c : links) EXPECT_EQ(linkTapFor(c.target), c.tap) << c.target;
  const struct {
    const char* url;
    LinkTap tap;
  } files[] = {{"https://cdn.example.at/r.pdf", LinkTap::open},
               {"http://cdn.example.at/r.pdf", LinkTap::copy},
               {"file:///tmp/r.pdf", LinkTap::copy},
               {"", LinkTap::copy}};
  // Files follow a stricter rule than links: a plain http address opens as a link but is only
  // copied as a file.
  for (const auto& c : files) EXPECT_EQ(fileTapFor(c.url), c.tap) << c.url;
}

// Texts from outside that once hung or broke a chat elsewhere: each comes out as valid, bounded
// markup with nothing of what the allow-list drops (a backtracking matcher or a quadratic scan
// would not come back from them).
TEST(ChatTexts, hostileTextsGiveBoundedValidMarkup) {
  const std::string mega(1 << 20, 'a');
  std::string nested;
  // Dividing by three, the length of "<b>", keeps this text at about 1 MB as well.
  for (int i = 0; i < (1 << 20) / 3; ++i) nested += "<b>";
  std::string brackets(1 << 20, '<');
  std::string longAddress = "https://example.at/" + std::string(200'000, 'x');
  std::string manyAddresses;
  while (manyAddresses.size() < (1 << 20)) manyAddresses += "www.a.at ";
  std::string lines;
  while (lines.size() < (1 << 20)) lines += "Zeile\r\n";
  // The texts are std::string and not const char* as in the other tables, since most of them are
  // built at run time.
  const struct {
    std::string text;
    const char* name;
  } cases[] = {
      {mega, "1 MB of one letter"},
      {nested, "1 MB of opening tags"},
      {brackets, "1 MB of \"<\""},
      {std::string(1 << 20, '>'), "1 MB of \">\""},
      {longAddress, "a 200 kB address"},
      {manyAddresses, "1 MB of addresses"},
      {lines, "1 MB of line breaks"},
      {"<script>alert('x')</script><img src=x onerror=alert(1)><iframe src=\"https://evil.example\"></iframe>Hallo",
       "script, img, iframe"},
      {"<a href=\"javascript:alert(1)\" onclick=\"alert(2)\">klick</a>", "a script address"},
      {"<style>body{display:none}</style><object data=x></object>Text", "style, object"},
      {std::string("Ung\xC3\xBCltig \xFF\xFE und \xC3"), "invalid UTF-8"},
      {std::string(kShownTextLimit - 1, 'a') + "\xC3\xBC" + "b", "a character across the cut"},
  };
  // The last case puts a two-byte character behind kShownTextLimit - 1 letters, so a cut after
  // kShownTextLimit bytes would fall between its two bytes and leave invalid UTF-8.
  for (const auto& c : cases) {
    const std::string markup = bubbleMarkup(c.text);
    EXPECT_EQ(markupError(markup), "") << c.name;
    // The bound hangs on the display limit, not on the length of the input. The factor of ten
    // leaves room for growth: "<" alone becomes the four bytes "&lt;", and an address is repeated
    // in the link's attributes.
    EXPECT_LE(markup.size(), kShownTextLimit * 10) << c.name;
    for (const char* gone :
         {"<script", "alert('x')", "<img", "<iframe", "onerror", "onclick", "display:none", "<object", "<style"})
      EXPECT_EQ(markup.find(gone), std::string::npos) << c.name << ": " << gone;
  }
  // A shortened text carries an ellipsis, so the reader can tell that something was left out.
  EXPECT_NE(bubbleMarkup(mega).find("…"), std::string::npos);
  // Plain text keeps its "<" signs up to the length limit; they are not tags.
  EXPECT_GT(bubbleMarkup(brackets).size(), 4 * kShownTagLimit);
  // A long word gets places to break, a short one none.
  EXPECT_NE(bubbleMarkup(std::string(100, 'x')).find("\u200B"), std::string::npos);
  EXPECT_EQ(bubbleMarkup("Fahrschule Wenlow").find("\u200B"), std::string::npos);
  std::size_t breaks = 0;
  // The comparison adds 1 for each line break and 0 otherwise. N lines are joined by N - 1 breaks,
  // hence the limit minus one.
  for (char ch : bubbleMarkup(lines)) breaks += ch == '\n';
  EXPECT_EQ(breaks, kShownLineLimit - 1);
  EXPECT_EQ(linkTapFor("javascript:alert(1)"), LinkTap::copy);
  // No tag name follows any of the signs, so this text is taken as plain, which is why its signs
  // survive above.
  EXPECT_FALSE(looksLikeHtml(brackets));
}

// Receiver and participant are two objects with the same id, and only the participant has a
// colour. A row that shows the colour must have found its sender among the participants.
std::shared_ptr<models::V2Chat> schoolChat() {
  auto chat = std::make_shared<models::V2Chat>();
  chat->receiver = std::make_shared<models::V2ChatMessageSender>();
  chat->receiver->id = kSchool;
  chat->receiver->displayName = "Fahrschule Wenlow";
  auto school = std::make_shared<models::V2ChatMessageSender>();
  school->id = kSchool;
  school->displayName = "Fahrschule Wenlow";
  school->color = "#1F7A4D";
  chat->participants.push_back(school);
  return chat;
}

// Six messages, one for each kind of row, are checked by index from the newest, 0, to the oldest,
// 5. The vestragonMessageID of a message leads to the lesson with the same booking message id:
// 9002 to the confirmed lesson, 9001 to the one still waiting for an answer.
TEST(ChatRows, rowsCarryWhatTheirMessageShows) {
  auto student = std::make_shared<models::V2Student>();
  student->messageSenderID = kOwn;
  auto education = std::make_shared<models::V2StudentEducation>();
  auto confirmed = std::make_shared<models::V2StudentEducationDrivingLesson>();
  confirmed->description = "Kreisverkehr";
  confirmed->start = at("2026-12-21T15:00:00Z");
  confirmed->end = at("2026-12-21T15:50:00Z");
  confirmed->planningID = 3201;
  confirmed->bookingStatus = "confirmed_by_student";
  confirmed->bookingMessageID = 9002;
  auto asked = std::make_shared<models::V2StudentEducationDrivingLesson>();
  asked->description = "Fahrstunde 3";
  asked->planningID = 3101;
  asked->bookingStatus = "confirmation_requested";
  asked->bookingMessageID = 9001;
  education->drivingLessons.push_back(confirmed);
  education->drivingLessons.push_back(asked);

  auto file = message("f", kSchool, "2026-12-16T10:20:00Z", MessageStatus::received, MessageType::file);
  file->file = std::make_shared<models::V2File>();
  file->file->name = "Preisliste.pdf";
  file->file->size = 1536;
  auto done = message("done", kSchool, "2026-12-16T10:10:00Z");
  done->vestragonMessageID = 9002;
  auto ask = message("ask", kSchool, "2026-12-16T10:00:00Z");
  ask->vestragonMessageID = 9001;
  auto voice = message("v", "ms-unknown", "2026-12-16T09:00:00Z", MessageStatus::read, MessageType::voice);
  auto join = message("j", kOwn, "2026-12-16T08:00:00Z", MessageStatus::read, MessageType::groupJoin);
  join->message = "Anna Huber";
  auto empty = message("e", kSchool, "2026-12-16T07:00:00Z");
  // No text at all, unlike the default "Text e"; the row has to show a placeholder for it.
  empty->message = std::nullopt;
  ChatMessages messages{file, done, ask, voice, join, empty};

  const auto chat = schoolChat();
  BubbleMarkupCache cache;
  // The inputs hold plain pointers, so the chat, messages, student and education above must
  // outlive every timeline made from them.
  ChatInputs inputs;
  inputs.chat = chat.get();
  inputs.messages = &messages;
  inputs.student = student.get();
  inputs.education = education.get();
  // The fixed time lies on the same day as the messages, which makes the header of the oldest one
  // "Heute".
  inputs.now = at("2026-12-16T18:00:00Z");
  ChatTimeline timeline(inputs, cache);

  const auto fileRow = timeline.row(0);
  ASSERT_TRUE(fileRow.file);
  // 1536 / 1024 = 1.5, written with two decimals.
  EXPECT_EQ(fileRow.file->sizeText, "1.50 KB");
  // The message does have a text, "Text f", but a file row shows the file instead.
  EXPECT_FALSE(fileRow.markup);
  EXPECT_TRUE(fileRow.lastWithoutEmailBar);
  // "#1F7A4D" from the participant, with FF in front for full opacity.
  EXPECT_EQ(fileRow.senderColor, 0xFF1F7A4Du);

  const auto doneRow = timeline.row(1);
  ASSERT_TRUE(doneRow.footer);
  EXPECT_TRUE(doneRow.footer->confirmedByStudent);
  // Cutting at the first " · " leaves out the date and compares only the times. 15:00 to 15:50 UTC
  // is 16:00 to 16:50 in Vienna in December. Without the separator, substr would throw.
  EXPECT_EQ(doneRow.footer->dateLine.substr(doneRow.footer->dateLine.find(" · ")), " · 16:00 - 16:50");
  // A confirmed lesson keeps its footer but offers no actions; only the requested one in the next
  // row carries a lesson to act on.
  EXPECT_FALSE(doneRow.actionsLesson);

  const auto askRow = timeline.row(2);
  ASSERT_TRUE(askRow.footer);
  EXPECT_EQ(askRow.actionsLesson, asked);
  EXPECT_TRUE(askRow.nameOpensContact);

  const auto voiceRow = timeline.row(3);
  // A voice message becomes a system row without text, although the message has one; the group
  // join below does show its text.
  EXPECT_EQ(voiceRow.kind, ChatRowKind::system);
  EXPECT_FALSE(voiceRow.systemText);
  EXPECT_FALSE(voiceRow.senderFound);  // not among the participants

  EXPECT_EQ(timeline.row(4).systemText, std::optional<std::string>("Anna Huber"));
  EXPECT_EQ(*timeline.row(5).markup, "?");
  EXPECT_EQ(timeline.row(5).dateHeader, std::optional<std::string>("Heute"));

  // The same inputs give equal rows, so a rebuild keeps every widget.
  ChatTimeline again(inputs, cache);
  // Both timelines share the inputs and the cache, and the rows are compared by value, not by
  // identity.
  for (std::size_t i = 0; i < messages.size(); ++i) EXPECT_TRUE(timeline.row(i) == again.row(i)) << i;
}

}  // namespace
