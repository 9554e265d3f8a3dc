/*
 * Decides what a chat shows, without touching a widget. The message list runs from newest to
 * oldest, so position 0 is the latest message and position + 1 is the older neighbour; the
 * functions here rely on that order. ChatTimeline walks the list once for the first unread message
 * and the image numbers, and row() then combines these with run placement, sender, lesson links
 * and cached markup into one ChatRowModel. Days and clock times are worked out on local
 * microseconds, which already include the zone offset.
 */
#include "widgets/mydrivingschool/chat/chat_rules.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>

#include "flavors/whitelabel.h"
#include "widgets/mydrivingschool/lesson_record_rules.h"
#include "models/records/errors.h"
#include "utils/notifications/notifications_service.h"
#include "ui/format/formats.h"

namespace mydrivingschool {

namespace {

constexpr std::int64_t kMicrosPerMinute = 60'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

// Rounds down where C++ division rounds towards zero. One microsecond before the epoch, -1 divided
// by a day gives day -1 instead of 0, so days before 1970 do not merge with the first one.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::string twoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

bool isOwnMessage(const models::V2ChatMessage& message, const std::string& ownSenderId) {
  return message.senderID == ownSenderId;
}

// Walks from the oldest message to the newest and so finds the oldest unread one of the other
// side: with such messages at 0 and 2 it returns 2. The loop tests before it decrements, so an
// empty list gives -1 without wrapping the unsigned index.
int firstUnreadIndex(const ChatMessages& messages, const std::string& ownSenderId) {
  for (std::size_t i = messages.size(); i-- > 0;) {
    const auto* m = messages.ptr(i);
    if (!isOwnMessage(*m, ownSenderId) && m->status != schemas::MessageStatus::read) return static_cast<int>(i);
  }
  return -1;
}

std::int64_t localMicros(const records::Instant& instant) {
  try {
    return records::utcToLocalMicros(instant.micros);
  } catch (const records::FormatError&) {
    return instant.micros;  // at the very end of the range the offset does not fit
  }
}

std::int64_t localDayNumber(std::int64_t local) { return floorDiv(local, kMicrosPerDay); }

// The order of the arguments does not matter. Part minutes are dropped: 5 minutes 59 seconds count
// as 5.
std::int64_t gapMinutes(const records::Instant& a, const records::Instant& b) {
  const std::int64_t la = localMicros(a), lb = localMicros(b);
  const std::int64_t difference = la > lb ? la - lb : lb - la;
  return difference / kMicrosPerMinute;
}

// Compares local day numbers, not elapsed hours: a message from 23:59 is Gestern two minutes
// later. Future days get the plain date, such as 05.03.2024.
std::string getDateString(const records::Instant& date, const records::Instant& now) {
  const std::int64_t local = localMicros(date);
  const std::int64_t day = localDayNumber(local);
  const std::int64_t today = localDayNumber(localMicros(now));
  if (day == today) return "Heute";
  if (day == today - 1) return "Gestern";
  const auto civil = records::civilDateOfMicros(local);
  return twoDigits(static_cast<int>(civil.day)) + "." + twoDigits(static_cast<int>(civil.month)) + "." +
         std::to_string(civil.year);
}

// Takes the start of the local day off and keeps whole minutes: 545 gives 545 / 60 = 9 and 545 %
// 60 = 5, so 09:05. Seconds are dropped, not rounded.
std::string chatTimeText(const records::Instant& instant) {
  const std::int64_t minuteOfDay = floorDiv(localMicros(instant) - localDayNumber(localMicros(instant)) * kMicrosPerDay,
                                            kMicrosPerMinute);
  return twoDigits(static_cast<int>(minuteOfDay / 60)) + ":" + twoDigits(static_cast<int>(minuteOfDay % 60));
}

// The position must lie within the list. The oldest message has no older neighbour and so gets a
// date header and starts a run; the newest one ends a run.
ChatItemPlacement chatItemPlacement(const ChatMessages& messages, std::size_t position, const std::string& own) {
  ChatItemPlacement out;
  const auto* m = messages.ptr(position);
  const bool mine = isOwnMessage(*m, own);
  const auto* older = position + 1 < messages.size() ? messages.ptr(position + 1) : nullptr;
  const auto* newer = position > 0 ? messages.ptr(position - 1) : nullptr;
  out.dateHeader = !older || localDayNumber(localMicros(older->createdAt)) != localDayNumber(localMicros(m->createdAt));
  // More than 5 whole minutes break a run: messages at 10:00:00 and 10:05:59 stay together, one at
  // 10:06:00 starts anew. A date header starts a run as well.
  out.startOfRun = !older || isOwnMessage(*older, own) != mine || gapMinutes(m->createdAt, older->createdAt) > 5 ||
                   out.dateHeader;
  out.endOfRun = !newer || isOwnMessage(*newer, own) != mine || gapMinutes(newer->createdAt, m->createdAt) > 5;
  return out;
}

// The one test for what counts as a picture. The list of URLs and the index functions below all
// use it; a different test in one of them would shift the numbers against each other.
bool inImageList(const models::V2ChatMessage& message) {
  return message.type == schemas::MessageType::image && message.image && !message.image->url.empty();
}

std::vector<std::string> chatImageList(const ChatMessages& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages)
    if (inImageList(*m)) out.push_back(m->image->url);
  return out;
}

// Counts the pictures at smaller positions: for picture, text, picture, position 2 gives 1. A
// position past the end counts the whole list.
int indexToImageIndex(const ChatMessages& messages, int position) {
  int count = 0;
  for (int i = 0; i < position && i < static_cast<int>(messages.size()); ++i)
    if (inImageList(*messages.ptr(static_cast<std::size_t>(i)))) ++count;
  return count;
}

// The way back from indexToImageIndex: for picture, text, picture, index 1 gives position 2. An
// index without a picture gives 0, the newest message.
int imageIndexToMessageIndex(const ChatMessages& messages, int imageIndex) {
  int seen = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (!inImageList(*messages.ptr(i))) continue;
    if (seen == imageIndex) return static_cast<int>(i);
    ++seen;
  }
  return 0;
}

ChatLesson drivingLessonForVestragonMessage(const models::V2StudentEducation* education, std::optional<std::int64_t> id) {
  if (!education || !id) return nullptr;
  for (const auto& lesson : education->drivingLessons)
    if (lesson->bookingMessageID == id) return lesson;
  return nullptr;
}

ChatLesson drivingLessonMentionedInVestragonMessage(const models::V2StudentEducation* education,
                                                    std::optional<std::int64_t> id) {
  if (!education || !id) return nullptr;
  for (const auto& lesson : education->drivingLessons)
    if (std::find(lesson->messageIDs.begin(), lesson->messageIDs.end(), *id) != lesson->messageIDs.end()) return lesson;
  return nullptr;
}

std::optional<std::int64_t> newestVestragonMessageId(const ChatMessages& messages) {
  for (const auto& m : messages)
    if (m->vestragonMessageID) return m->vestragonMessageID;
  return std::nullopt;
}

// Asks for a refetch once per id: an unlinked id 42 gives true, then false until another id is the
// newest. Without _remembered, a message that no lesson ever mentions would ask again at each
// call. An id already linked is not remembered.
bool LessonLinkRefetch::shouldRefetch(std::optional<std::int64_t> newestId, const models::V2StudentEducation* education) {
  if (!newestId || newestId == _remembered) return false;
  if (education && drivingLessonMentionedInVestragonMessage(education, newestId)) return false;
  _remembered = newestId;
  return true;
}

// True when the push belongs to the open chat: sent by its other side and addressed to the own id.
bool isPushNotForCurrentChat(const notifications::ParsedRemoteMessage& push, const std::string& chatReceiverId,
                             const std::string& ownSenderId) {
  return push.sender == chatReceiverId && push.receiver == ownSenderId;
}

std::string bubbleMarkup(std::string_view text) {
  html::ServerHtmlOptions options;
  options.form = html::ServerTextForm::htmlOrPeople;
  options.links = html::LinkAddresses::anyWithScheme;
  return html::convertServerHtml(text, options).markup;
}

// Keyed by the raw text, so equal messages share one converted string. Sharing the pointer also
// lets the comparison of two rows end without comparing the text.
std::shared_ptr<const std::string> BubbleMarkupCache::markupFor(const std::string& text) {
  auto it = _markup.find(text);
  if (it != _markup.end()) return it->second;
  ++_conversions;
  auto made = std::make_shared<const std::string>(bubbleMarkup(text));
  _markup.emplace(text, made);
  return made;
}

// The view need not end in a null byte, which g_uri_is_valid requires, hence the copy. Only a
// valid https address is opened; http or a broken address is copied.
LinkTap fileTapFor(std::string_view url) {
  const auto scheme = ui::linkScheme(url);
  const std::string copy(url);
  if (scheme == "https" && g_uri_is_valid(copy.c_str(), G_URI_FLAGS_NONE, nullptr)) return LinkTap::open;
  return LinkTap::copy;
}

std::optional<std::string> systemChatText(const models::V2ChatMessage& message) {
  if (message.type != schemas::MessageType::groupCreate && message.type != schemas::MessageType::groupJoin)
    return std::nullopt;
  if (!message.message || message.message->empty()) return std::nullopt;
  return message.message;
}

// Markup is equal by pointer or by content. position is not compared, so a row that merely moved
// because newer messages came in can still count as unchanged.
bool ChatRowModel::operator==(const ChatRowModel& o) const {
  const bool sameMarkup = markup == o.markup || (markup && o.markup && *markup == *o.markup);
  return sameMarkup && key == o.key && kind == o.kind && mine == o.mine && startOfRun == o.startOfRun &&
         endOfRun == o.endOfRun && dateHeader == o.dateHeader && unreadDivider == o.unreadDivider &&
         senderFound == o.senderFound && senderName == o.senderName && senderColor == o.senderColor &&
         avatarName == o.avatarName && avatarUrl == o.avatarUrl && nameOpensContact == o.nameOpensContact &&
         file == o.file && image == o.image && systemText == o.systemText && timeText == o.timeText && status == o.status &&
         footer == o.footer && actionsLesson == o.actionsLesson && lastWithoutEmailBar == o.lastWithoutEmailBar;
}

ChatTimeline::ChatTimeline(ChatInputs inputs, BubbleMarkupCache& markup) : _inputs(std::move(inputs)), _markup(markup) {
  if (_inputs.messages) _messages = *_inputs.messages;
  if (_inputs.student) _own = _inputs.student->messageSenderID;
  _firstUnread = firstUnreadIndex(_messages, _own);
  _imagesBefore.reserve(_messages.size());
  for (const auto& m : _messages) {
    // Stored before the message itself is counted, so each entry is the number of pictures at
    // smaller positions. row() reads it instead of counting the list again for each row.
    _imagesBefore.push_back(static_cast<int>(_images.size()));
    if (inImageList(*m)) _images.push_back(m->image->url);
  }
}

const models::V2ChatMessageSender* ChatTimeline::_sender(const std::string& id) const {
  if (!_inputs.chat) return nullptr;
  for (const auto& participant : _inputs.chat->participants)
    if (participant->id == id) return participant.get();
  return nullptr;
}

ChatRowModel ChatTimeline::row(std::size_t position) const {
  const auto* m = _messages.ptr(position);
  const auto placement = chatItemPlacement(_messages, position, _own);
  ChatRowModel row;
  row.key = m->id;
  row.position = static_cast<int>(position);
  row.mine = isOwnMessage(*m, _own);
  row.startOfRun = placement.startOfRun;
  row.endOfRun = placement.endOfRun;
  if (placement.dateHeader) row.dateHeader = getDateString(m->createdAt, _inputs.now);
  // _firstUnread is -1 when nothing is unread, which matches no position.
  row.unreadDivider = static_cast<int>(position) == _firstUnread;
  row.timeText = chatTimeText(m->createdAt);
  row.status = m->status;
  row.lastWithoutEmailBar = position == 0 && !_inputs.emailBar;

  const auto* sender = _sender(m->senderID);
  row.senderFound = sender != nullptr;
  if (sender) {
    row.avatarName = sender->displayName;
    if (sender->profilePicture) row.avatarUrl = sender->profilePicture->url;
    if (sender->color)
      if (const auto color = flavors::parseColor(*sender->color)) row.senderColor = color->argb;
    // The name stands only at the start of a run, whereas avatarName is filled for each row with a
    // known sender.
    if (row.startOfRun) row.senderName = sender->displayName;
    row.nameOpensContact = _inputs.student && _inputs.chat && _inputs.chat->receiver &&
                           sender->id == _inputs.chat->receiver->id && !row.mine;
  }

  switch (m->type) {
    case schemas::MessageType::message:
    case schemas::MessageType::file: {
      row.kind = ChatRowKind::bubble;
      // The file itself decides, not the type: a message of type file without one shows its text,
      // or a question mark when there is none.
      if (m->file) {
        row.file = ChatFileModel{m->file->name, ui::formatBytes(m->file->size, 2), m->file->url};
      } else {
        row.markup = _markup.markupFor(m->message ? *m->message : std::string("?"));
      }
      if (!row.mine) {
        const auto booked = drivingLessonForVestragonMessage(_inputs.education, m->vestragonMessageID);
        const auto mentioned = drivingLessonMentionedInVestragonMessage(_inputs.education, m->vestragonMessageID);
        // A lesson that lists the message goes before one that was booked by it. This choice
        // affects only the footer; the confirmation below looks at the booked lesson alone.
        if (const auto& shown = mentioned ? mentioned : booked) {
          static const ui::DatePattern day("E dd.MM.");
          ChatLessonFooterModel footer;
          footer.lesson = shown;
          footer.description = shown->description;
          const auto start = timeToAustria(shown->start);
          const auto end = timeToAustria(shown->end);
          // Gives a line such as Mo 03.02. · 10:00 - 10:50, with the weekday in the chat's
          // language.
          footer.dateLine = day.format(start, _inputs.languageCode) + " · " + start.format("%H:%M") + " - " +
                            end.format("%H:%M");
          footer.confirmedByStudent = shown->bookingStatus == std::string("confirmed_by_student");
          row.footer = std::move(footer);
        }
        if (booked && needsStudentConfirmation(*booked)) row.actionsLesson = booked;
      }
      break;
    }
    case schemas::MessageType::image:
      row.kind = ChatRowKind::image;
      if (m->image)
        row.image = ChatImageModel{m->image->url, m->image->blurHash, static_cast<int>(m->image->width),
                                   static_cast<int>(m->image->height), _imagesBefore[position]};
      break;
    default:
      row.kind = ChatRowKind::system;
      row.systemText = systemChatText(*m);
      break;
  }
  return row;
}

}  // namespace mydrivingschool
