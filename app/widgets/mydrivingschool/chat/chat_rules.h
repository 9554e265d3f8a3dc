// The chat's rules, without a display: whose a message is, where runs of one side start and end,
// which day header a message gets, the oldest unread message of the school, the pictures of the
// chat and their places in the gallery, the lessons a message is linked to, which push message
// concerns a chat, how a message text becomes label markup and what a tapped link may do. The
// chat's rows are built from `ChatRowModel`s, which these rules derive from the data provider's
// records; a row whose model did not change keeps its widgets.
//
// Times are the device's local time; the list runs newest first (position 0 is the newest).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "models/models/account.h"
#include "models/models/communication.h"
#include "models/models/education.h"
#include "models/records/instant.h"
#include "models/schemas/communication.h"
#include "platform/html/server_html.h"
#include "ui/widgets/external_links.h"

namespace notifications {
struct ParsedRemoteMessage;
}

namespace mydrivingschool {

using ChatMessages = records::List<models::V2ChatMessage>;
using ChatLesson = std::shared_ptr<const models::V2StudentEducationDrivingLesson>;

// --- whose, runs, days ---

bool isOwnMessage(const models::V2ChatMessage& message, const std::string& ownSenderId);

// From the oldest message towards the newest, the first that is the school's and not read; -1
// for none.
int firstUnreadIndex(const ChatMessages& messages, const std::string& ownSenderId);

// The message's creation as the device's wall clock, in microseconds since 1970 read as UTC.
std::int64_t localMicros(const records::Instant& instant);
// The local calendar day of such a count.
std::int64_t localDayNumber(std::int64_t localMicros);
// Whole minutes between two local times, truncated, without sign.
std::int64_t gapMinutes(const records::Instant& a, const records::Instant& b);

// "Heute", "Gestern" (shown as they stand) or "dd.MM.yyyy", by the local calendar day of `date`
// against that of `now`.
std::string getDateString(const records::Instant& date, const records::Instant& now);
// "HH:mm" in local time.
std::string chatTimeText(const records::Instant& instant);

struct ChatItemPlacement {
  bool startOfRun = false;  // the sender's name shows
  bool endOfRun = false;    // tail corner, avatar and time footer show
  bool dateHeader = false;
};
ChatItemPlacement chatItemPlacement(const ChatMessages& messages, std::size_t position, const std::string& ownSenderId);

// --- pictures ---

// Whether the message's picture takes a place in the gallery: a picture message whose picture
// has an address.
bool inImageList(const models::V2ChatMessage& message);
// The addresses of those pictures, newest first.
std::vector<std::string> chatImageList(const ChatMessages& messages);
// How many gallery pictures stand before `position` (are newer than it).
int indexToImageIndex(const ChatMessages& messages, int position);
// The position of the message holding gallery picture `imageIndex`; 0 when there is none.
int imageIndexToMessageIndex(const ChatMessages& messages, int imageIndex);

// --- lessons linked to messages ---

// The first driving lesson that the message of `vestragonMessageId` booked; none for no id or
// no education.
ChatLesson drivingLessonForVestragonMessage(const models::V2StudentEducation* education,
                                            std::optional<std::int64_t> vestragonMessageId);
// The first driving lesson whose message list holds the id.
ChatLesson drivingLessonMentionedInVestragonMessage(const models::V2StudentEducation* education,
                                                    std::optional<std::int64_t> vestragonMessageId);

// The id of the newest message that carries one.
std::optional<std::int64_t> newestVestragonMessageId(const ChatMessages& messages);

// Whether a change of the newest message id asks for the education again: an id no loaded lesson
// mentions, and not asked for before. Each id asks at most once.
class LessonLinkRefetch {
 public:
  bool shouldRefetch(std::optional<std::int64_t> newestId, const models::V2StudentEducation* education);
  std::optional<std::int64_t> remembered() const { return _remembered; }

 private:
  std::optional<std::int64_t> _remembered;
};

// --- push messages ---

// True when the push message belongs to this chat: sent by the chat's receiver to the student.
// (The name is the one the product gives it.)
bool isPushNotForCurrentChat(const notifications::ParsedRemoteMessage& push, const std::string& chatReceiverId,
                             const std::string& ownSenderId);

// --- texts and links ---

using html::looksLikeHtml;
using html::plainTextAsHtml;

// A message's text as the server-HTML entry shows it (html/server_html.h): cut at 8 KiB, at the
// 200th line break of a plain text and before the 400th tag of an HTML text, ending in "…" when
// cut; a text without tags keeps its line breaks, bare addresses become links, and through the
// HTML allow-list links keep any address with a scheme (what a tap may do is `linkTapFor`'s).
inline constexpr std::size_t kShownTextLimit = html::kServerTextLimit;
inline constexpr std::size_t kShownLineLimit = html::kServerLineLimit;
inline constexpr std::size_t kShownTagLimit = html::kServerTagLimit;
std::string bubbleMarkup(std::string_view text);

// Markup made once per distinct text for the life of a chat view.
class BubbleMarkupCache {
 public:
  std::shared_ptr<const std::string> markupFor(const std::string& text);
  std::size_t conversions() const { return _conversions; }

 private:
  std::unordered_map<std::string, std::shared_ptr<const std::string>> _markup;
  std::size_t _conversions = 0;
};

// A tapped link in a message: the rule of every link from server data (ui/widgets/external_links.h).
using ui::LinkTap;
using ui::linkTapFor;
// A tapped file: opened only from https addresses, else copied.
LinkTap fileTapFor(std::string_view url);

// --- rows ---

enum class ChatRowKind { bubble, image, system };

struct ChatLessonFooterModel {
  ChatLesson lesson;
  std::string description;
  std::string dateLine;  // "E dd.MM. · HH:mm - HH:mm" in Vienna time
  bool confirmedByStudent = false;
  bool operator==(const ChatLessonFooterModel&) const = default;
};

struct ChatFileModel {
  std::string name, sizeText, url;
  bool operator==(const ChatFileModel&) const = default;
};

struct ChatImageModel {
  std::string url;
  std::optional<std::string> blurHash;
  int width = 0, height = 0;
  int imageIndex = 0;
  bool operator==(const ChatImageModel&) const = default;
};

// Everything one row shows; rows are kept while their model stays equal.
struct ChatRowModel {
  std::string key;   // the message's id
  int position = 0;  // not compared: a kept row finds its message by key
  ChatRowKind kind = ChatRowKind::bubble;
  bool mine = false;
  bool startOfRun = false, endOfRun = false;
  std::optional<std::string> dateHeader;
  bool unreadDivider = false;
  bool senderFound = false;
  std::optional<std::string> senderName;     // shown at the start of a run
  std::optional<std::uint32_t> senderColor;  // ARGB, parsed from the sender's colour
  std::string avatarName, avatarUrl;
  bool nameOpensContact = false;
  std::shared_ptr<const std::string> markup;  // bubbles without a file
  std::optional<ChatFileModel> file;
  std::optional<ChatImageModel> image;
  std::optional<std::string> systemText;
  std::string timeText;
  schemas::MessageStatus status = schemas::MessageStatus::sent;
  std::optional<ChatLessonFooterModel> footer;
  ChatLesson actionsLesson;  // the lesson the confirm actions act on; none without actions
  bool lastWithoutEmailBar = false;

  bool operator==(const ChatRowModel& other) const;
};

struct ChatInputs {
  const models::V2Chat* chat = nullptr;  // the chat given to the view: receiver and participants
  // The messages of the data provider's chat with the same receiver; none shows none.
  const ChatMessages* messages = nullptr;
  const models::V2Student* student = nullptr;
  const models::V2StudentEducation* education = nullptr;
  std::string languageCode = "de";
  records::Instant now;
  bool emailBar = false;
};

// The chat's messages and what is derived from all of them at once; rows are made on demand.
class ChatTimeline {
 public:
  ChatTimeline(ChatInputs inputs, BubbleMarkupCache& markup);

  const ChatMessages& messages() const { return _messages; }
  std::size_t size() const { return _messages.size(); }
  int firstUnread() const { return _firstUnread; }
  const std::vector<std::string>& images() const { return _images; }
  ChatRowModel row(std::size_t position) const;

 private:
  const models::V2ChatMessageSender* _sender(const std::string& id) const;

  ChatInputs _inputs;
  BubbleMarkupCache& _markup;
  ChatMessages _messages;
  std::string _own;
  int _firstUnread = -1;
  std::vector<std::string> _images;
  std::vector<int> _imagesBefore;
};

// The system notices that show: the text of a group's creation or of someone joining.
std::optional<std::string> systemChatText(const models::V2ChatMessage& message);

}  // namespace mydrivingschool
