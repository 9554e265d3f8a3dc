#include "widgets/mydrivingschool/chat/chat_rules.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>

#include "flavors/whitelabel.h"
#include "models/records/errors.h"
#include "platform/html/html_to_pango.h"
#include "platform/html/linkify_html.h"
#include "screens/homepage/drivingschool_tab/student_appointments.h"
#include "screens/notifications/notifications_service.h"
#include "ui/format/formats.h"

namespace mydrivingschool {

namespace {

constexpr std::int64_t kMicrosPerMinute = 60'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The end of the longest prefix of at most `limit` bytes that does not split a UTF-8 character.
std::size_t characterBoundary(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<std::string> schemeOf(std::string_view target) {
  const std::string copy(target);
  g_autofree char* scheme = g_uri_parse_scheme(copy.c_str());
  if (!scheme) return std::nullopt;
  return lowerAscii(scheme);
}

// A mailto link that only addresses, names a subject or prefills a body: parameters such as
// "attach" would let a message choose files for the mail program to send.
bool isPlainMailLink(std::string_view target) {
  const auto query = target.find('?');
  if (query == std::string_view::npos) return true;
  std::string_view rest = target.substr(query + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const std::string name = lowerAscii(pair.substr(0, pair.find('=')));
    if (!name.empty() && name != "subject" && name != "body" && name != "cc" && name != "bcc") return false;
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return true;
}

std::string twoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// Pango lays out a word too long for its line again for every line it breaks off, so a word of
// thousands of letters takes seconds; a zero-width space every 32 letters lets it break there.
// Text between tags only; an entity counts as one letter.
std::string breakLongWords(const std::string& markup) {
  constexpr int kLongestRun = 32;
  std::string out;
  out.reserve(markup.size() + markup.size() / 16);
  int run = 0;
  for (std::size_t i = 0; i < markup.size();) {
    const char c = markup[i];
    if (c == '<') {
      const std::size_t close = markup.find('>', i);
      const std::size_t end = close == std::string::npos ? markup.size() : close + 1;
      out.append(markup, i, end - i);
      i = end;
      continue;
    }
    std::size_t length = 1;
    if (c == '&') {
      const std::size_t semicolon = markup.find(';', i);
      length = semicolon == std::string::npos ? 1 : semicolon + 1 - i;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      while (i + length < markup.size() && (static_cast<unsigned char>(markup[i + length]) & 0xC0) == 0x80) ++length;
    }
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    run = blank ? 0 : run + 1;
    if (run > kLongestRun) {
      out += "\u200B";
      run = 1;
    }
    out.append(markup, i, length);
    i += length;
  }
  return out;
}

}  // namespace

bool isOwnMessage(const models::V2ChatMessage& message, const std::string& ownSenderId) {
  return message.senderID == ownSenderId;
}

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

std::int64_t gapMinutes(const records::Instant& a, const records::Instant& b) {
  const std::int64_t la = localMicros(a), lb = localMicros(b);
  const std::int64_t difference = la > lb ? la - lb : lb - la;
  return difference / kMicrosPerMinute;
}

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

std::string chatTimeText(const records::Instant& instant) {
  const std::int64_t minuteOfDay = floorDiv(localMicros(instant) - localDayNumber(localMicros(instant)) * kMicrosPerDay,
                                            kMicrosPerMinute);
  return twoDigits(static_cast<int>(minuteOfDay / 60)) + ":" + twoDigits(static_cast<int>(minuteOfDay % 60));
}

ChatItemPlacement chatItemPlacement(const ChatMessages& messages, std::size_t position, const std::string& own) {
  ChatItemPlacement out;
  const auto* m = messages.ptr(position);
  const bool mine = isOwnMessage(*m, own);
  const auto* older = position + 1 < messages.size() ? messages.ptr(position + 1) : nullptr;
  const auto* newer = position > 0 ? messages.ptr(position - 1) : nullptr;
  out.dateHeader = !older || localDayNumber(localMicros(older->createdAt)) != localDayNumber(localMicros(m->createdAt));
  out.startOfRun = !older || isOwnMessage(*older, own) != mine || gapMinutes(m->createdAt, older->createdAt) > 5 ||
                   out.dateHeader;
  out.endOfRun = !newer || isOwnMessage(*newer, own) != mine || gapMinutes(newer->createdAt, m->createdAt) > 5;
  return out;
}

bool inImageList(const models::V2ChatMessage& message) {
  return message.type == schemas::MessageType::image && message.image && !message.image->url.empty();
}

std::vector<std::string> chatImageList(const ChatMessages& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages)
    if (inImageList(*m)) out.push_back(m->image->url);
  return out;
}

int indexToImageIndex(const ChatMessages& messages, int position) {
  int count = 0;
  for (int i = 0; i < position && i < static_cast<int>(messages.size()); ++i)
    if (inImageList(*messages.ptr(static_cast<std::size_t>(i)))) ++count;
  return count;
}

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

bool LessonLinkRefetch::shouldRefetch(std::optional<std::int64_t> newestId, const models::V2StudentEducation* education) {
  if (!newestId || newestId == _remembered) return false;
  if (education && drivingLessonMentionedInVestragonMessage(education, newestId)) return false;
  _remembered = newestId;
  return true;
}

bool isPushNotForCurrentChat(const notifications::ParsedRemoteMessage& push, const std::string& chatReceiverId,
                             const std::string& ownSenderId) {
  return push.sender == chatReceiverId && push.receiver == ownSenderId;
}

bool looksLikeHtml(std::string_view text) {
  // One pass: a candidate closes when any ">" follows its first letter, so the last ">" decides.
  const std::size_t lastClose = text.rfind('>');
  if (lastClose == std::string_view::npos) return false;
  for (std::size_t at = text.find('<'); at != std::string_view::npos && at < lastClose; at = text.find('<', at + 1)) {
    std::size_t letter = at + 1;
    if (letter < text.size() && text[letter] == '/') ++letter;
    if (letter < text.size() && isAsciiLetter(text[letter]) && lastClose > letter) return true;
  }
  return false;
}

std::string plainTextAsHtml(std::string_view text) {
  if (looksLikeHtml(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '\n') out += "<br>";
    else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    else out += c;
  }
  return out;
}

std::string bubbleMarkup(std::string_view text) {
  std::size_t end = characterBoundary(text, kShownTextLimit);
  const bool html = looksLikeHtml(text.substr(0, end));
  const char mark = html ? '<' : '\n';
  const std::size_t limit = html ? kShownTagLimit : kShownLineLimit;
  std::size_t seen = 0;
  for (std::size_t at = text.find(mark); at != std::string_view::npos && at < end; at = text.find(mark, at + 1))
    if (++seen == limit) {
      end = at;
      break;
    }
  g_autofree char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(end));
  std::string shown(valid);
  if (end < text.size()) shown += "…";
  return breakLongWords(html::htmlToPango(html::linkifyHtml(plainTextAsHtml(shown)), html::LinkAddresses::anyWithScheme));
}

std::shared_ptr<const std::string> BubbleMarkupCache::markupFor(const std::string& text) {
  auto it = _markup.find(text);
  if (it != _markup.end()) return it->second;
  ++_conversions;
  auto made = std::make_shared<const std::string>(bubbleMarkup(text));
  _markup.emplace(text, made);
  return made;
}

LinkTap linkTapFor(std::string_view target) {
  const auto scheme = schemeOf(target);
  if (!scheme) return LinkTap::nothing;
  const std::string copy(target);
  if (!g_uri_is_valid(copy.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr)) return LinkTap::nothing;
  if (*scheme == "http" || *scheme == "https" || *scheme == "tel") return LinkTap::open;
  if (*scheme == "mailto") return isPlainMailLink(target) ? LinkTap::open : LinkTap::copy;
  return LinkTap::copy;
}

LinkTap fileTapFor(std::string_view url) {
  const auto scheme = schemeOf(url);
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
    if (row.startOfRun) row.senderName = sender->displayName;
    row.nameOpensContact = _inputs.student && _inputs.chat && _inputs.chat->receiver &&
                           sender->id == _inputs.chat->receiver->id && !row.mine;
  }

  switch (m->type) {
    case schemas::MessageType::message:
    case schemas::MessageType::file: {
      row.kind = ChatRowKind::bubble;
      if (m->file) {
        row.file = ChatFileModel{m->file->name, ui::formatBytes(m->file->size, 2), m->file->url};
      } else {
        row.markup = _markup.markupFor(m->message ? *m->message : std::string("?"));
      }
      if (!row.mine) {
        const auto booked = drivingLessonForVestragonMessage(_inputs.education, m->vestragonMessageID);
        const auto mentioned = drivingLessonMentionedInVestragonMessage(_inputs.education, m->vestragonMessageID);
        if (const auto& shown = mentioned ? mentioned : booked) {
          static const ui::DatePattern day("E dd.MM.");
          ChatLessonFooterModel footer;
          footer.lesson = shown;
          footer.description = shown->description;
          const auto start = homepage::drivingschool_tab::timeToAustria(shown->start);
          const auto end = homepage::drivingschool_tab::timeToAustria(shown->end);
          footer.dateLine = day.format(start, _inputs.languageCode) + " · " + start.format("%H:%M") + " - " +
                            end.format("%H:%M");
          footer.confirmedByStudent = shown->bookingStatus == std::string("confirmed_by_student");
          row.footer = std::move(footer);
        }
        if (booked && homepage::drivingschool_tab::needsStudentConfirmation(*booked)) row.actionsLesson = booked;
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
