// The conversation with the driving school: loads the history of one chat, lays its messages out
// newest at the bottom in runs and days, marks and scrolls to the oldest message of the school not
// yet read, and opens pictures, lessons and the school's page from it. The message list is the
// data provider's, found again at every change.
//
// The list builds only a window of rows around what is shown and grows it by a step as the view
// nears either end, so a long history opens at once; rows are kept by message while what they
// show is unchanged, and the scroll position holds its distance from the newest message.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/toolkit/frame_coalescer.h"
#include "platform/toolkit/style_stable_column.h"
#include "widgets/mydrivingschool/chat/chat_bubble.h"
#include "widgets/mydrivingschool/chat/chat_rules.h"

namespace provider {
class ApiProvider;
}
namespace notifications {
struct ParsedRemoteMessage;
}

namespace mydrivingschool {

// Loads the chat list again; a failure is told through the shared failure dialog.
async::Task<void> reloadChatList(provider::ApiProvider& provider);

// What the chat opens elsewhere, handed in by the screen that places it (the pages are the
// screens'): the school's contact page and a driving lesson's page over the navigator of `from`,
// and the confirmation of a lesson the school waits on.
struct ChatLinks {
  std::function<void(Gtk::Widget& from)> openContact;
  std::function<void(Gtk::Widget& from, const ChatLesson& lesson)> openLesson;
  ConfirmChatLesson confirmLesson;
};

class ChatScreen : public Gtk::Box {
 public:
  // The chat opens with one row, its first unread message or its newest one; the rest comes by
  // steps, so that no frame lays out more rows than it has time for. A jump builds the rows that
  // fill the view around its message, at most kRowsAround on either side (all of those before the
  // first layout) and for at most kJumpBuildBudget, the rest by steps (GTK lays a new row out
  // again in its first frame, so what a jump builds costs about twice as much there); rows added
  // per step as the view nears an end of them (one step per frame); the most rows kept, the ones
  // farthest from the view going first; rows dropped deleted per turn.
  static constexpr int kRowsAround = 12;
  static constexpr std::chrono::microseconds kJumpBuildBudget{4000};
  static constexpr int kGrowStep = 2;
  static constexpr int kMaxRows = 40;
  static constexpr std::size_t kDeletedPerTurn = 8;
  static constexpr double kUnreadAlignment = 0.85;
  static constexpr double kGalleryAlignment = 0.1;

  // `provider` must outlive the screen. `emailBar` (managed, may be null) stands under the list.
  ChatScreen(provider::ApiProvider& provider, std::shared_ptr<models::V2Chat> chat, int extraBottomGap,
             Gtk::Widget* emailBar, ChatLinks links, async::Clock& clock = async::defaultClock());
  ~ChatScreen() override;

  // Loads the history; a failure is reported through the shared error dialog.
  async::Task<void> fetchMessages();
  // Reading is not reported to the server from here.
  void postMessagesRead() {}
  async::Task<void> clearNotifications();
  bool isPushNotForCurrentChat(const notifications::ParsedRemoteMessage& push) const;
  // The rule for a push message: one of this chat asks for the education when it links a lesson,
  // then for the history. What delivers push messages calls it; none do on this desktop.
  void handlePushMessage(const notifications::ParsedRemoteMessage& push);
  // The row of the message at `position`, made from its current model (managed).
  Gtk::Widget* chatItemBuilder(std::size_t position);
  int indexToImageIndex(int position) const;
  int imageIndexToMessageIndex(int imageIndex) const;

  // Scrolls so that the lower edge of the message at `position` stands at `alignment` of the
  // view's height from its bottom, once it is laid out.
  void jumpTo(int position, double alignment);
  // Opens the gallery on the chat's pictures at the one of the message at `position`.
  void openGallery(int position);

  const ChatTimeline& timeline() const { return *_timeline; }
  BubbleMarkupCache& markupCache() { return _markup; }
  const BubbleWidthCache& widthCache() const { return _widths; }
  Gtk::ScrolledWindow& scroller() { return _scroller; }
  bool jumpedToFirstUnread() const { return _jumped; }
  // The positions whose rows exist, oldest last: [first, last].
  std::pair<int, int> builtRange() const { return {_lo, _hi}; }
  Gtk::Widget* rowOf(const std::string& messageId) const;
  int rowsMade() const { return _rowsMade; }
  // Runs the pending rebuild now (tests and benchmarks).
  void rebuildNow();

 private:
  struct Row {
    ChatRowModel model;
    Gtk::Widget* widget = nullptr;
  };
  struct Jump {
    int position;
    double alignment;
    bool firstUnread;
  };

  void _start();
  void _rebuild();
  void _jump(int position, double alignment, bool firstUnread);
  // Builds the rows that fill the view around the message at `position` where the jump to it
  // places it, measured at the list's width, at most kRowsAround on either side; false when the
  // list is not laid out yet.
  bool _fillViewAround(int position, double alignment);
  void _syncRowsOnly();
  // Takes `row` out of the list; it is deleted a few rows a turn after.
  void _retire(Gtk::Widget* row);
  void _deleteRetired();
  void _takeAnchor();
  double _rowTop(Gtk::Widget& row);
  void _applyScroll();
  // The end of the rows to grow for the view: 1 the older, -1 the newer, 0 none.
  int _growthWanted();
  void _growIfNeeded();
  void _refreshLessonLinks();
  Gtk::Widget* _buildRow(const ChatRowModel& model);
  Gtk::Widget* _avatarColumn(const ChatRowModel& model, Gtk::Widget* content, bool tapOpensContact);
  void _openContact();
  void _openLesson(const ChatLesson& lesson);
  async::Task<void> _reloadChats();
  async::Task<void> _fetchThenRead(async::LivenessGuard alive);

  provider::ApiProvider& _provider;
  std::shared_ptr<models::V2Chat> _chat;
  int _extraBottomGap;
  Gtk::Widget* _emailBar;
  ChatLinks _links;
  async::Clock& _clock;
  BubbleMarkupCache _markup;
  BubbleWidthCache _widths;
  std::unique_ptr<ChatTimeline> _timeline;
  ChatColors _colors;
  bool _colorsKnown = false;

  Gtk::ScrolledWindow _scroller;
  toolkit::StyleStableColumn _rows;
  std::map<std::string, Row> _built;
  int _lo = 0, _hi = -1;
  int _rowsMade = 0;
  std::vector<Gtk::Widget*> _retired;

  std::optional<async::Subscription> _pushSubscription;
  std::optional<async::Subscription> _foregroundListener;
  std::vector<async::Subscription> _subscriptions;
  bool _jumped = false;
  // The first load of the history has ended: the chat's preview of its latest messages does not
  // say which message is the oldest unread one.
  bool _loaded = false;
  std::optional<Jump> _pendingJump;
  // The pending jump's message cannot stand where it should until more rows under it are built.
  bool _jumpWaitsForRows = false;
  // How far the view's bottom stands above the end of the list; at 0 with the newest message
  // built the view follows new messages.
  double _fromBottom = 0;
  // The row at the view's top when rows change, and its distance below the view's top edge: it
  // stays there.
  struct Anchor {
    std::string key;
    double offset;
  };
  std::optional<Anchor> _anchor;
  bool _growScheduled = false;
  // Between the scrolled window's allocation and the rows': the adjustment moves on its own then.
  bool _inLayout = false;
  bool _refreshing = false;
  std::size_t _lastCount = 0;
  int _lastFirstUnread = -1;
  LessonLinkRefetch _lessonLinks;
  toolkit::FrameCoalescer _rebuildSoon{*this, [this] { _rebuild(); }};
  async::Liveness _liveness;
};

}  // namespace mydrivingschool
