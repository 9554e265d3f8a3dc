#include "widgets/mydrivingschool/chat/chat_screen.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "frame/appearance.h"
#include "frame/foreground_provider.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "provider/api/api_provider.h"
#include "utils/notifications/notifications_service.h"
#include "ui/log/logger.h"
#include "ui/widgets/kit_inputs.h"
#include "ui/widgets/page_routes.h"
#include "utils/network/dialogs.h"
#include "widgets/home/driving_school_colors.h"
#include "widgets/tavik/image_views.h"

namespace mydrivingschool {

namespace {

using toolkit::Color;

void installChatStyle() {
  static const bool installed = [] {
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        ".tavik-chat button.tavik-chat-flat { padding: 0; margin: 0; min-height: 0; min-width: 0; border: none;"
        " background: none; box-shadow: none; border-radius: 12px; }\n"
        ".tavik-chat button.tavik-chat-flat:hover { background-color: alpha(@tk_on_surface, 0.06); }\n"
        ".tavik-chat button.tavik-chat-flat:active { background-color: alpha(@tk_on_surface, 0.12); }\n"
        ".tavik-chat button:focus { outline: 2px solid @tk_primary; outline-offset: -2px; }\n"
        ".tavik-chat label.tavik-chat-text:focus, .tavik-chat label.tavik-chat-text-on-primary:focus {"
        " outline: 2px solid @tk_primary; outline-offset: 1px; }\n");
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return true;
  }();
  (void)installed;
}

Gtk::Widget* dateChip(const std::string& text, const ChatColors& colors) {
  auto* chip = Gtk::manage(new RoundedBox(Gtk::ORIENTATION_HORIZONTAL, 0, colors.card, {12, 12, 12, 12}));
  auto* label = chatLabel(text, colors.onSurface, " size=\"9000\"");
  label->set_margin_start(12);
  label->set_margin_end(12);
  label->set_margin_top(4);
  label->set_margin_bottom(4);
  chip->pack_start(*label, false, false);
  chip->set_halign(Gtk::ALIGN_CENTER);
  return chip;
}

class Rule : public Gtk::DrawingArea {
 public:
  explicit Rule(Color color) : _color(color) {
    set_size_request(-1, 1);
    set_valign(Gtk::ALIGN_CENTER);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    toolkit::setSourceColor(cr, _color);
    cr->rectangle(0, 0, get_allocated_width(), 1);
    cr->fill();
    return true;
  }

 private:
  Color _color;
};

// "Neue Nachrichten" between two rules, in the theme's error colour (the red that reads on it).
Gtk::Widget* unreadDivider(const ChatColors& colors) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  row->pack_start(*Gtk::manage(new Rule(colors.error)), true, true);
  auto* chip = Gtk::manage(
      new RoundedBox(Gtk::ORIENTATION_HORIZONTAL, 0, toolkit::lerpColor(colors.card, colors.error, 0.10), {12, 12, 12, 12}));
  auto* label = chatLabel("Neue Nachrichten", colors.error, " weight=\"bold\" size=\"9000\"");
  label->set_margin_start(10);
  label->set_margin_end(10);
  label->set_margin_top(4);
  label->set_margin_bottom(4);
  chip->pack_start(*label, false, false);
  chip->set_margin_start(12);
  chip->set_margin_end(12);
  row->pack_start(*chip, false, false);
  row->pack_start(*Gtk::manage(new Rule(colors.error)), true, true);
  return row;
}

// The position of the message `key` in `timeline`, or -1.
int positionOf(const ChatTimeline& timeline, const std::string& key) {
  const auto& messages = timeline.messages();
  for (std::size_t i = 0; i < messages.size(); ++i)
    if (messages.ptr(i)->id == key) return static_cast<int>(i);
  return -1;
}

}  // namespace

ChatScreen::ChatScreen(provider::ApiProvider& provider, std::shared_ptr<models::V2Chat> chat, int extraBottomGap,
                       Gtk::Widget* emailBar, ChatLinks links, async::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _chat(std::move(chat)),
      _extraBottomGap(extraBottomGap),
      _emailBar(emailBar),
      _links(std::move(links)),
      _clock(clock) {
  installChatStyle();
  get_style_context()->add_class("tavik-chat");
  _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
  _rows.set_margin_start(8);
  _rows.set_margin_end(8);
  _rows.set_margin_top(8);
  _scroller.add(_rows);
  pack_start(_scroller, true, true);
  if (_emailBar) pack_start(*_emailBar, false, false);

  auto adjustment = _scroller.get_vadjustment();
  adjustment->signal_value_changed().connect([this] {
    if (_inLayout) return;
    auto adj = _scroller.get_vadjustment();
    _fromBottom = adj->get_upper() - adj->get_page_size() - adj->get_value();
    _growIfNeeded();
  });
  _scroller.signal_size_allocate().connect([this](Gtk::Allocation&) { _inLayout = true; }, false);
  _rows.signal_size_allocate().connect([this](Gtk::Allocation&) { _applyScroll(); }, true);
  // An allocation of the scroller that leaves the rows as they were does not reach them: the
  // layout ends here then, or the view would stop growing its rows.
  _scroller.signal_size_allocate().connect(
      [this](Gtk::Allocation&) {
        if (!std::exchange(_inLayout, false)) return;
        auto adj = _scroller.get_vadjustment();
        _fromBottom = adj->get_upper() - adj->get_page_size() - adj->get_value();
        _growIfNeeded();
      },
      true);
  // Home and End reach the oldest and the newest message, not only the ends of the rows built;
  // the scroller's own keys (pages, steps) move the view, which grows the rows as it goes.
  _scroller.set_can_focus(true);
  toolkit::setAccessible(_scroller, intl::intl("Nachrichten"), ATK_ROLE_SCROLL_PANE);
  _scroller.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        if (!gtk_widget_has_visible_focus(GTK_WIDGET(_scroller.gobj()))) return false;
        toolkit::setSourceColor(cr, _colors.accentOnScaffold);
        cr->set_line_width(2);
        cr->rectangle(1, 1, _scroller.get_allocated_width() - 2, _scroller.get_allocated_height() - 2);
        cr->stroke();
        return false;
      },
      true);
  _scroller.signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (!_timeline || _timeline->size() == 0) return false;
        const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
        if (mods != 0 && mods != GDK_CONTROL_MASK) return false;
        if (event->keyval == GDK_KEY_Home || event->keyval == GDK_KEY_KP_Home) {
          _jump(static_cast<int>(_timeline->size()) - 1, 0.0, false);
          return true;
        }
        if (event->keyval == GDK_KEY_End || event->keyval == GDK_KEY_KP_End) {
          _jump(0, 0.0, false);
          return true;
        }
        return false;
      },
      false);
  _scroller.signal_edge_overshot().connect([this](Gtk::PositionType position) {
    if (position == Gtk::POS_TOP && _timeline && _hi >= static_cast<int>(_timeline->size()) - 1)
      async::spawn(_reloadChats());
  });
  // Touching the list takes the keyboard focus from whatever holds it.
  _scroller.signal_button_press_event().connect(
      [this](GdkEventButton*) {
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
        return false;
      },
      false);

  // The rows read the chats, the student (whose messages are whose, the school's features) and
  // the education (the lessons messages link to).
  for (auto* part : {&_provider.chatsState, &_provider.studentState, &_provider.educationState})
    _subscriptions.push_back(part->addListener([this] { _rebuildSoon.request(); }));
  _subscriptions.push_back(frame::themePreferenceProvider().addListener([this] {
    _colorsKnown = false;
    _rebuildSoon.request();
  }));
  _rebuild();
  show_all();
  _start();
}

ChatScreen::~ChatScreen() {
  if (_pushSubscription) _pushSubscription->cancel();
  if (_foregroundListener) _foregroundListener->cancel();
  for (auto* row : _retired) delete row;
}

void ChatScreen::_start() {
  _pushSubscription = notifications::NotificationsService::listenOnMessage(
      {notifications::ParsedRemoteMessageTopic::chat},
      [this, alive = _liveness.guard()](const notifications::ParsedRemoteMessage& push) {
        if (alive) handlePushMessage(push);
      });
  _foregroundListener = frame::foregroundProvider().addListener([this] { async::spawn(_fetchThenRead(_liveness.guard())); });
  async::spawn(_fetchThenRead(_liveness.guard()));
}

async::Task<void> ChatScreen::_fetchThenRead(async::LivenessGuard alive) {
  if (!alive) co_return;
  co_await fetchMessages();
  if (!alive) co_return;
  postMessagesRead();
  if (!_loaded) {
    _loaded = true;
    _lastCount = static_cast<std::size_t>(-1);  // the next build looks for the unread message
    _rebuildSoon.request();
  }
}

async::Task<void> ChatScreen::fetchMessages() {
  std::string receiver = _chat && _chat->receiver ? _chat->receiver->id : std::string();
  std::string topic = "chat";
  std::function<async::Task<void>(std::string)> removeShown;
  provider::ApiProvider& provider = _provider;
  auto failure = (co_await async::tryAwait<std::exception>(provider.getV2ChatHistory(std::move(receiver)))).error;
  if (!failure)
    failure = (co_await async::tryAwait<std::exception>(
                   provider.clearNotifications(std::move(topic), std::move(removeShown))))
                  .error;
  if (failure) network::DialogExtension::handle(failure);
}

async::Task<void> ChatScreen::clearNotifications() {
  std::string topic = "chat";
  std::function<async::Task<void>(std::string)> removeShown;
  co_await _provider.clearNotifications(std::move(topic), std::move(removeShown));
}

async::Task<void> reloadChatList(provider::ApiProvider& provider) {
  const auto failure = (co_await async::tryAwait<std::exception>(provider.getV2Chats())).error;
  if (failure) network::DialogExtension::handle(failure);
}

async::Task<void> ChatScreen::_reloadChats() {
  if (_refreshing) co_return;
  auto alive = _liveness.guard();
  _refreshing = true;
  co_await reloadChatList(_provider);
  if (alive) _refreshing = false;
}

bool ChatScreen::isPushNotForCurrentChat(const notifications::ParsedRemoteMessage& push) const {
  if (!_chat || !_chat->receiver || !_provider.student) return false;
  return mydrivingschool::isPushNotForCurrentChat(push, _chat->receiver->id, _provider.student->messageSenderID);
}

void ChatScreen::handlePushMessage(const notifications::ParsedRemoteMessage& push) {
  if (!isPushNotForCurrentChat(push)) return;
  if (push.vestragonMessageID()) {
    async::spawn([](auto reload) -> async::Task<void> {
      try {
        co_await std::move(reload);
      } catch (const std::exception& error) {
        ui::Logger().debug(std::string("education not reloaded for a chat message: ") + error.what());
      }
    }(_provider.getV2StudentEducation()));
  }
  async::spawn(_fetchThenRead(_liveness.guard()));
}

int ChatScreen::indexToImageIndex(int position) const {
  return _timeline ? mydrivingschool::indexToImageIndex(_timeline->messages(), position) : 0;
}

int ChatScreen::imageIndexToMessageIndex(int imageIndex) const {
  return _timeline ? mydrivingschool::imageIndexToMessageIndex(_timeline->messages(), imageIndex) : 0;
}

void ChatScreen::_refreshLessonLinks() {
  if (!_lessonLinks.shouldRefetch(newestVestragonMessageId(_timeline->messages()), _provider.education.get())) return;
  async::spawn([](auto reload) -> async::Task<void> {
    try {
      co_await std::move(reload);
    } catch (const std::exception& error) {
      ui::Logger().debug(std::string("education not reloaded for lesson links: ") + error.what());
    }
  }(_provider.getV2StudentEducation()));
}

void ChatScreen::rebuildNow() {
  _rebuildSoon.cancel();
  _rebuild();
}

void ChatScreen::_rebuild() {
  const models::V2Chat* shown = nullptr;
  if (_chat && _chat->receiver)
    for (const auto& chat : _provider.chats)
      if (chat->receiver && chat->receiver->id == _chat->receiver->id) {
        shown = chat.get();
        break;
      }
  static const ChatMessages none;
  ChatInputs inputs;
  inputs.chat = _chat.get();
  inputs.messages = shown ? &shown->latestMessages : &none;
  inputs.student = _provider.student.get();
  inputs.education = _provider.education.get();
  if (const auto language = _provider.language()) inputs.languageCode = language->id;
  inputs.now = records::now(_clock);
  inputs.emailBar = _emailBar != nullptr;
  _timeline = std::make_unique<ChatTimeline>(std::move(inputs), _markup);
  _refreshLessonLinks();

  const auto colors = chatColorsOf(home::themeAround(*this));
  if (!_colorsKnown || std::tie(colors.dark, colors.card.argb, colors.primary.argb) !=
                           std::tie(_colors.dark, _colors.card.argb, _colors.primary.argb)) {
    for (auto& [key, row] : _built) _retire(row.widget);
    _built.clear();
    _colors = colors;
    _colorsKnown = true;
    applyChatLinkColours(colors);
  }

  const int n = static_cast<int>(_timeline->size());
  const int unread = _timeline->firstUnread();
  const bool changed = static_cast<std::size_t>(n) != _lastCount || unread != _lastFirstUnread;
  _lastCount = static_cast<std::size_t>(n);
  _lastFirstUnread = unread;
  if (n == 0) {
    _lo = 0, _hi = -1;
  } else if (_hi < 0 && unread >= 0) {
    // The first row is the one the view will stand at, the first unread message that the cached
    // messages show, so that the first frame lays out no more than it must and the jump after
    // the load finds it built; the rows under it and above it come a step a frame.
    _lo = _hi = unread;
    _pendingJump = Jump{unread, kUnreadAlignment, false};
  } else if (_hi < 0) {
    _lo = _hi = 0;
  } else {
    _hi = std::min(_hi, n - 1);
    _lo = std::min(_lo, _hi);
  }
  if (changed && _loaded && unread >= 0 && !_jumped && n > 0) _jump(unread, kUnreadAlignment, true);
  else _syncRowsOnly();
}

void ChatScreen::jumpTo(int position, double alignment) { _jump(position, alignment, false); }

void ChatScreen::_jump(int position, double alignment, bool firstUnread) {
  if (!_timeline || position < 0 || position >= static_cast<int>(_timeline->size())) return;
  // A row built already is stood at as it is (the view grows from there by steps); near the rows
  // built, the window grows to it; far from them it moves there. Only the rows that fill the view
  // around it are built at once then; the view grows the rest by steps.
  const bool built = position >= _lo && position <= _hi;
  if (_hi < 0 || position > _hi + kGrowStep || position < _lo - kGrowStep) {
    _lo = _hi = position;
  } else {
    _lo = std::min(_lo, position);
    _hi = std::max(_hi, position);
  }
  _pendingJump = Jump{position, alignment, firstUnread};
  _jumpWaitsForRows = false;
  _syncRowsOnly();
  // Before the first layout no row's height is known: the whole window around it is built.
  if (!built && !_fillViewAround(position, alignment)) {
    _lo = std::max(0, position - kRowsAround);
    _hi = std::min(static_cast<int>(_timeline->size()) - 1, position + kRowsAround);
    _syncRowsOnly();
  }
  // Full: keep the rows nearest the target.
  if (_hi - _lo + 1 > kMaxRows) {
    _lo = std::max(_lo, position - kMaxRows / 2);
    _hi = std::min(_hi, _lo + kMaxRows - 1);
    _syncRowsOnly();
  }
  _rows.queue_resize();
}

bool ChatScreen::_fillViewAround(int position, double alignment) {
  const double page = _scroller.get_vadjustment()->get_page_size();
  const int width = _rows.get_allocated_width();
  if (page <= 0 || width <= 1) return false;
  const int n = static_cast<int>(_timeline->size());
  // A row's height at the list's width; measured here, the layout finds it known.
  auto heightOf = [&](int p) {
    const auto& rows = _rows.rows();
    const auto index = static_cast<std::size_t>(_hi - p);
    if (index >= rows.size()) return 0;
    int minimum = 0, natural = 0;
    rows[index]->get_preferred_height_for_width(width, minimum, natural);
    return natural;
  };
  // Where the message stands: its lower edge at `alignment` of the view from its bottom, its top
  // in view (as _applyScroll places it). The rows above it and under it must fill the view there;
  // where the history ends on one side, the view stops at that end and the other side fills.
  const double height = heightOf(position);
  const double top = std::max(0.0, (1.0 - alignment) * page - height);
  double needAbove = top, needUnder = page - top - height;
  double above = 0, under = 0;
  int upTo = position, downTo = position;
  const auto deadline = std::chrono::steady_clock::now() + kJumpBuildBudget;
  auto inBudget = [&] { return std::chrono::steady_clock::now() < deadline; };
  auto fillAbove = [&] {
    while (above < needAbove && upTo + 1 < n && upTo < position + kRowsAround && inBudget()) {
      if (++upTo > _hi) {
        _hi = upTo;
        _syncRowsOnly();
      }
      above += heightOf(upTo);
    }
  };
  fillAbove();
  if (upTo == n - 1 && above < needAbove) needUnder += needAbove - above;
  while (under < needUnder && downTo > 0 && downTo > position - kRowsAround && inBudget()) {
    if (--downTo < _lo) {
      _lo = downTo;
      _syncRowsOnly();
    }
    under += heightOf(downTo);
  }
  if (downTo == 0 && under < needUnder) {
    needAbove += needUnder - under;
    fillAbove();
  }
  return true;
}

void ChatScreen::_retire(Gtk::Widget* row) {
  // A control of a dropped row that has the keyboard focus (Home or End pressed on a link) hands
  // it to the list, so the keys go on working there.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()))
    if (Gtk::Widget* focus = window->get_focus(); focus && (focus == row || focus->is_ancestor(*row)))
      _scroller.grab_focus();
  _rows.remove(*row);
  _retired.push_back(row);
  if (_retired.size() > 1) return;
  // Destroying the rows a jump drops (up to the whole window) would hold its turn about half as
  // long again as building the rows it needs.
  async::post(
      _liveness.guard(), [this] { _deleteRetired(); }, async::PostPriority::idle);
}

void ChatScreen::_deleteRetired() {
  const std::size_t count = std::min(_retired.size(), kDeletedPerTurn);
  for (std::size_t i = 0; i < count; ++i) delete _retired[i];
  _retired.erase(_retired.begin(), _retired.begin() + static_cast<std::ptrdiff_t>(count));
  if (!_retired.empty())
    async::post(
        _liveness.guard(), [this] { _deleteRetired(); }, async::PostPriority::idle);
}

double ChatScreen::_rowTop(Gtk::Widget& row) {
  int x = 0, y = 0;
  row.translate_coordinates(_rows, 0, 0, x, y);
  return y + _rows.get_margin_top();
}

void ChatScreen::_takeAnchor() {
  if (_anchor || _pendingJump) return;
  auto adj = _scroller.get_vadjustment();
  const double value = adj->get_value();
  // At the newest message the view keeps to the bottom instead.
  if (_lo == 0 && _fromBottom < 1) return;
  for (auto* child : _rows.rows()) {
    if (child->get_allocated_height() <= 1) continue;
    const double top = _rowTop(*child);
    if (top + child->get_allocated_height() <= value) continue;
    for (const auto& [key, row] : _built)
      if (row.widget == child) {
        _anchor = Anchor{key, top - value};
        return;
      }
    return;
  }
}

void ChatScreen::_syncRowsOnly() {
  _takeAnchor();
  std::map<std::string, Row> next;
  std::vector<Gtk::Widget*> order;
  order.reserve(static_cast<std::size_t>(std::max(0, _hi - _lo + 1)));
  for (int p = _hi; p >= _lo && p >= 0; --p) {
    ChatRowModel model = _timeline->row(static_cast<std::size_t>(p));
    // Two messages under one id still get a row each.
    if (next.count(model.key)) model.key += "#" + std::to_string(p);
    Gtk::Widget* widget = nullptr;
    if (auto it = _built.find(model.key); it != _built.end()) {
      if (it->second.model == model) {
        widget = it->second.widget;
      } else {
        _retire(it->second.widget);
      }
      _built.erase(it);
    }
    if (!widget) {
      widget = _buildRow(model);
      ++_rowsMade;
    }
    order.push_back(widget);
    std::string key = model.key;
    next.emplace(std::move(key), Row{std::move(model), widget});
  }
  for (auto& [key, row] : _built) _retire(row.widget);
  _built = std::move(next);

  const auto& shown = _rows.rows();
  bool same = shown.size() == order.size();
  for (std::size_t i = 0; same && i < order.size(); ++i) same = shown[i] == order[i];
  if (same) return;
  for (std::size_t i = 0; i < order.size(); ++i) {
    Gtk::Widget* widget = order[i];
    if (widget->get_parent() != &_rows) {
      widget->show_all();
      _rows.insert(*widget, static_cast<int>(i));
    } else {
      _rows.move(*widget, static_cast<int>(i));
    }
  }
}

void ChatScreen::_applyScroll() {
  _inLayout = false;
  auto adj = _scroller.get_vadjustment();
  const double page = adj->get_page_size(), upper = adj->get_upper();
  if (page <= 0) return;
  double value = upper - page - _fromBottom;
  if (_pendingJump) {
    Gtk::Widget* row = nullptr;
    if (_timeline && _pendingJump->position < static_cast<int>(_timeline->size()))
      row = rowOf(_timeline->messages().ptr(static_cast<std::size_t>(_pendingJump->position))->id);
    if (!row || row->get_allocated_height() <= 1) return;
    const double top = _rowTop(*row), bottom = top + row->get_allocated_height();
    value = bottom - (1.0 - _pendingJump->alignment) * page;
    // A tall row (the unread divider and a date above its bubble) would start above the view:
    // its top stays in view, so the divider shows.
    value = std::min(value, top);
    // Too few rows built under it to stand there: it stands as low as they let it, and the jump
    // holds while the rows under it are built, a step a frame.
    _jumpWaitsForRows = value > upper - page + 0.5 && _lo > 0;
    if (!_jumpWaitsForRows) {
      if (_pendingJump->firstUnread) _jumped = true;
      _pendingJump.reset();
    }
    _anchor.reset();
  } else if (_anchor) {
    if (Gtk::Widget* row = rowOf(_anchor->key); row && row->get_allocated_height() > 1)
      value = _rowTop(*row) - _anchor->offset;
    _anchor.reset();
  }
  value = std::clamp(value, 0.0, std::max(0.0, upper - page));
  _fromBottom = upper - page - value;
  if (adj->get_value() != value) adj->set_value(value);
  _growIfNeeded();
}

int ChatScreen::_growthWanted() {
  if (!_timeline || (_pendingJump && !_jumpWaitsForRows)) return 0;
  auto adj = _scroller.get_vadjustment();
  const double page = adj->get_page_size(), value = adj->get_value(), upper = adj->get_upper();
  if (page <= 0) return 0;
  const int n = static_cast<int>(_timeline->size());
  const bool down = upper - page - value < page && _lo > 0;
  // A jump waiting for the rows under its message grows those first.
  const bool up = value < page && _hi < n - 1 && !(_jumpWaitsForRows && down);
  return up ? 1 : down ? -1 : 0;
}

void ChatScreen::_growIfNeeded() {
  if (_growScheduled || _growthWanted() == 0) return;
  _growScheduled = true;
  auto grow = [this] {
    _growScheduled = false;
    // Which end grows is decided now: a jump since the post may have moved the rows.
    const int direction = _growthWanted();
    if (direction == 0) return;
    // One step a frame: idle turns can follow each other before the next frame, and each step's
    // rows are laid out in that frame. The next step waits for it; once it has been laid out,
    // the view is looked at again, as a layout before the frame (a jump's) found a step pending.
    if (get_mapped()) {
      _growScheduled = true;
      add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        _growScheduled = false;
        async::post(
            _liveness.guard(), [this] { _growIfNeeded(); }, async::PostPriority::idle);
        return false;
      });
    }
    const int n = static_cast<int>(_timeline->size());
    // Growing at one end drops as many rows at the other once the window is full.
    if (direction > 0) {
      _hi = std::min(n - 1, _hi + kGrowStep);
      _lo = std::max(_lo, _hi - kMaxRows + 1);
    } else {
      _lo = std::max(0, _lo - kGrowStep);
      _hi = std::min(_hi, _lo + kMaxRows - 1);
    }
    _syncRowsOnly();
  };
  async::post(_liveness.guard(), std::move(grow), async::PostPriority::idle);
}

Gtk::Widget* ChatScreen::rowOf(const std::string& messageId) const {
  auto it = _built.find(messageId);
  return it == _built.end() ? nullptr : it->second.widget;
}

Gtk::Widget* ChatScreen::chatItemBuilder(std::size_t position) {
  if (!_timeline || position >= _timeline->size()) return nullptr;
  return _buildRow(_timeline->row(position));
}

void ChatScreen::_openContact() {
  if (_links.openContact) _links.openContact(*this);
}

void ChatScreen::_openLesson(const ChatLesson& lesson) {
  if (_links.openLesson) _links.openLesson(*this, lesson);
}

void ChatScreen::openGallery(int position) {
  auto* navigator = toolkit::Navigator::of(*this);
  if (!navigator || !_timeline) return;
  tavik::PhotoGalleryOptions gallery;
  gallery.imageUrls = _timeline->images();
  gallery.initialIndex = indexToImageIndex(position);
  gallery.reverse = true;
  gallery.onPageChanged = [this, alive = _liveness.guard()](int imageIndex) {
    if (alive) jumpTo(imageIndexToMessageIndex(imageIndex), kGalleryAlignment);
  };
  tavik::showPhotoGalleryDialog(*navigator, std::move(gallery));
}

Gtk::Widget* ChatScreen::_avatarColumn(const ChatRowModel& model, Gtk::Widget* content, bool tapOpensContact) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  if (model.endOfRun) {
    auto* avatar = Gtk::manage(new ui::AvatarCircle(model.avatarName, model.avatarUrl, "", 2.0 / 3.0));
    auto* box = Gtk::manage(new Gtk::Box());
    box->set_size_request(30, 30);
    box->pack_start(*avatar, true, true);
    Gtk::Widget* shown = box;
    if (tapOpensContact) {
      auto* button = Gtk::manage(new Gtk::Button());
      button->set_relief(Gtk::RELIEF_NONE);
      button->get_style_context()->add_class("tavik-chat-flat");
      button->add(*box);
      toolkit::setAccessible(*button, model.avatarName, ATK_ROLE_PUSH_BUTTON);
      button->signal_clicked().connect([this] { _openContact(); });
      shown = button;
    }
    shown->set_valign(Gtk::ALIGN_END);
    shown->set_margin_end(8);
    row->pack_start(*shown, false, false);
  } else {
    content->set_margin_start(38);
  }
  row->pack_start(*content, true, true);
  return row;
}

Gtk::Widget* ChatScreen::_buildRow(const ChatRowModel& model) {
  const ChatColors& c = _colors;
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  // Gaps are margins: a row has enough widgets without boxes that only take room.
  if (model.dateHeader) {
    auto* chip = dateChip(*model.dateHeader, c);
    chip->set_margin_top(16);
    chip->set_margin_bottom(16);
    column->pack_start(*chip, false, false);
  }
  if (model.unreadDivider) {
    auto* divider = unreadDivider(c);
    divider->set_margin_top(16);
    divider->set_margin_bottom(16);
    column->pack_start(*divider, false, false);
  }
  const int offset = model.senderFound ? 46 : 8;
  const std::string key = model.key;
  auto actions = [&]() -> Gtk::Widget* {
    return Gtk::manage(new ChatDrivingLessonActions(
        model.actionsLesson, c, [this] { _openContact(); }, _links.confirmLesson));
  };

  switch (model.kind) {
    case ChatRowKind::bubble: {
      ChatBubbleOptions options;
      options.widths = &_widths;
      options.mine = model.mine;
      options.markup = model.markup;
      options.endOfRun = model.endOfRun;
      if (model.senderFound && model.startOfRun) options.name = model.senderName;
      if (model.senderColor) options.senderColor = Color(*model.senderColor);
      options.file = model.file;
      if (model.footer) {
        const ChatLesson lesson = model.footer->lesson;
        options.footer = Gtk::manage(new ChatDrivingLessonFooter(*model.footer, c, [this, lesson] { _openLesson(lesson); }));
      }
      if (model.nameOpensContact) options.onNameTap = [this] { _openContact(); };
      options.colors = c;
      Gtk::Widget* bubble = Gtk::manage(new ChatBubble(std::move(options)));
      if (model.senderFound && !model.mine) bubble = _avatarColumn(model, bubble, model.nameOpensContact);
      column->pack_start(*bubble, false, false);
      if (model.actionsLesson && !model.endOfRun) {
        auto* after = actions();
        after->set_margin_start(offset);
        after->set_margin_top(4);
        after->set_margin_end(8);
        column->pack_start(*after, false, false);
      }
      break;
    }
    case ChatRowKind::image:
      if (model.image) {
        Gtk::Widget* item = makeChatImageItem(*model.image, model.mine, [this, key] {
          if (_timeline)
            if (const int position = positionOf(*_timeline, key); position >= 0) openGallery(position);
        });
        if (model.senderFound && !model.mine) item = _avatarColumn(model, item, false);
        column->pack_start(*item, false, false);
      }
      break;
    case ChatRowKind::system:
      column->pack_start(*Gtk::manage(new SystemChatBubble(model.systemText, c)), false, false);
      break;
  }
  column->set_margin_bottom(2);

  if (model.endOfRun) {
    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    footer->set_margin_start(8);
    footer->set_margin_end(8);
    footer->set_margin_top(2);
    footer->set_halign(model.mine ? Gtk::ALIGN_END : Gtk::ALIGN_START);
    auto* time = chatLabel(model.timeText, c.muted, " size=\"8250\"");
    const bool withActions = static_cast<bool>(model.actionsLesson);
    if (withActions && model.senderFound) {
      auto* box = Gtk::manage(new Gtk::Box());
      box->set_size_request(offset - 8, -1);
      time->set_xalign(0);
      box->pack_start(*time, true, true);
      footer->pack_start(*box, false, false);
    } else {
      footer->pack_start(*time, false, false);
    }
    if (model.mine) footer->pack_start(*Gtk::manage(new ChatReadStatus(model.status, c)), false, false);
    if (withActions) footer->pack_start(*actions(), false, false);
    footer->set_margin_bottom((withActions ? 16 : 8) + (model.lastWithoutEmailBar ? _extraBottomGap : 0));
    column->set_margin_bottom(0);
    column->pack_start(*footer, false, false);
  }
  return Gtk::manage(new AnimatedMessageItem(column, false));
}

}  // namespace mydrivingschool
