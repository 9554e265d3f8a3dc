/*
 * Gives three ways into a voting round: a page that lists the rounds, a card that shows while one
 * is open, and a prompt to vote. All of them open their pages through push(). The page and the
 * card each fetch the rounds, keep the last good answer and rebuild their widgets from it, and
 * they load again when a page opened from them closes. What a round is called and where a tap
 * leads is worked out by free functions from the models, apart from the widgets.
 */
#include "screens/live_voting/live_voting_list.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "models/records/instant.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/curves.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/live_voting/live_voting_screen.h"
#include "screens/live_voting/live_voting_style.h"
#include "ui/log/logger.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/simple_app_bar.h"

namespace live_voting {

namespace {

constexpr toolkit::Color kGreen{0xFF2E7D32};
constexpr toolkit::Color kGrey{0xFF757575};
constexpr toolkit::Color kOrange{0xFFE65100};

std::unique_ptr<toolkit::Route> pageRoute(std::function<Gtk::Widget*()> build) {
  return std::make_unique<toolkit::FadeRoute>(std::move(build), toolkit::curves::fastOutSlowIn());
}

void push(Gtk::Widget& context, std::function<Gtk::Widget*()> build, std::function<void()> onClosed = {}) {
  // Without a navigator above the context nothing opens, and onClosed is not called either.
  auto* navigator = toolkit::Navigator::of(context);
  if (!navigator) return;
  navigator->push(pageRoute(std::move(build)), [onClosed](std::any) {
    // The default is an empty function, and calling that would throw std::bad_function_call.
    if (onClosed) onClosed();
  });
}

// Serves both an empty list and a failed first load. The hint to pull fits both, since both are
// placed in the scroller whose top edge triggers a load.
Gtk::Widget* emptyState(const std::string& emoji, const std::string& text) {
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  column->set_margin_top(64);
  column->pack_start(*styledLabel(emoji, "emoji", true), false, false);
  column->pack_start(*styledLabel(text, "title", true), false, false);
  column->pack_start(*styledLabel(intl::intl("Zum Aktualisieren nach unten ziehen"), "grey", true), false, false);
  return column;
}

Gtk::Widget* spinner() {
  auto* s = Gtk::manage(new Gtk::Spinner());
  s->start();
  s->set_size_request(40, 40);
  s->set_halign(Gtk::ALIGN_CENTER);
  s->set_valign(Gtk::ALIGN_CENTER);
  s->set_vexpand(true);
  return s;
}

const ui::Logger& logger() {
  static const ui::Logger log("LiveVoting");
  return log;
}

}  // namespace

RoundStatus roundStatus(const models::StudentRound& round) {
  // The tests build on each other, so their order matters. What is left for the last line is a
  // round that is open and already answered.
  if (round.open && !round.mine) return {intl::intl("Jetzt abstimmen"), kGreen};
  if (!round.open && round.revealed && !round.mine) return {intl::intl("Beendet"), kGrey};
  // The line above has returned for rounds without an own answer, so round.mine is set here and
  // can be dereferenced.
  if (!round.open && round.revealed)
    return {intl::intl("{points} Punkte", {{"points", std::to_string(round.mine->points)}}), kGrey};
  // Closed but not revealed reads the same whether or not the user has answered.
  if (!round.open) return {intl::intl("Auflösung folgt"), kGrey};
  return {intl::intl("Abgestimmt – warte auf Auflösung"), kOrange};
}

std::string roundSubtitle(const models::StudentRound& round) {
  const std::int64_t local = records::utcToLocalMicros(round.startedAt.micros);
  constexpr std::int64_t kDay = 86'400'000'000LL;
  // The % operator keeps the sign of the dividend, so a time before 1970 needs the second step.
  // One hour before the epoch, -3,600,000,000 becomes 82,800,000,000, which prints as 23:00
  // instead of a negative hour.
  const std::int64_t ofDay = ((local % kDay) + kDay) % kDay;
  char time[8];
  // Hours stay within 0 to 23 and minutes within 0 to 59, so the text is five characters and its
  // terminator, which the buffer of eight holds.
  std::snprintf(time, sizeof time, "%02d:%02d", int(ofDay / 3'600'000'000LL), int(ofDay / 60'000'000LL % 60));
  return std::string(time) + " · " + intl::intl("{count} Fragen", {{"count", std::to_string(round.questions.size())}});
}

std::optional<OpenRoundsTarget> openRoundsTarget(const records::List<models::StudentRound>& openRounds) {
  if (openRounds.empty()) return std::nullopt;
  std::shared_ptr<models::StudentRound> unanswered;
  // The first unanswered round in list order wins; the search stops there.
  for (const auto& round : openRounds)
    if (!round->mine) {
      unanswered = round;
      break;
    }
  OpenRoundsTarget target;
  // With every open round answered, the first one stands in. The list is not empty here, as the
  // early return has dealt with that, so front() is valid.
  target.round = unanswered ? unanswered : openRounds.front();
  target.subtitle = unanswered ? intl::intl("Jetzt abstimmen: {title}", {{"title", provider::displayTitle(*unanswered)}})
                               : intl::intl("Warte auf die Auflösung …");
  // The number of open rounds decides, not the number still unanswered. With three open and two
  // answered, the subtitle names the one left, yet a tap opens the list.
  target.opensList = openRounds.size() != 1;
  return target;
}

Gtk::Widget* makeLiveVotingRoundTile(const models::StudentRound& round, std::function<void()> onTap) {
  const RoundStatus status = roundStatus(round);
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("lv-card");
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  row->pack_start(*tavik::iconImage("emblem-documents-symbolic", 24, status.color), false, false);
  auto* text = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  const std::string title = provider::displayTitle(round);
  text->pack_start(*styledLabel(title, "title"), false, false);
  text->pack_start(*styledLabel(roundSubtitle(round), "grey"), false, false);
  auto* statusLabel = styledLabel(status.text, "semibold");
  // The status's green, grey or orange, deepened or lightened until it reads on the page.
  statusLabel->override_color(Gdk::RGBA(frame::readableTint(status.color, frame::schemeInForce().surface).toCss()));
  text->pack_start(*statusLabel, false, false);
  row->pack_start(*text, true, true);
  row->pack_end(*tavik::iconImage("go-next-symbolic", 16, kGrey), false, false);
  button->add(*row);
  // The button holds a row of widgets and no label of its own, so its name is put together from
  // title and status.
  toolkit::setAccessibleName(*button, title + ", " + status.text);
  button->signal_clicked().connect(std::move(onTap));
  return button;
}

LiveVotingListScreen::LiveVotingListScreen(provider::ApiProvider& provider)
    : LiveVotingListScreen(provider::liveVotingApiProvider(), provider) {}

LiveVotingListScreen::LiveVotingListScreen(provider::LiveVotingApi& api, provider::ApiProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _api(api), _provider(provider) {
  installLiveVotingStyle();
  get_style_context()->add_class("lv-page");
  tavik::SimpleAppBarOptions bar;
  bar.title = Gtk::manage(new Gtk::Label(intl::intl("Live-Voting")));
  bar.title->get_style_context()->add_class("lv-title");
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
  pack_start(_body, true, true);
  // Neither rounds nor an error exist yet, so this draws the spinner that stays until the first
  // answer.
  _rebuild();
  show_all();
  load();
}

LiveVotingListScreen::~LiveVotingListScreen() = default;

void LiveVotingListScreen::load() {
  // A load still running is left to finish, so pulling again meanwhile starts nothing new.
  if (_task && !_task->done()) return;
  _task.emplace(_fetch());
  _task->start();
}

async::Task<void> LiveVotingListScreen::_fetch() {
  auto request = _api.rounds();
  auto outcome = co_await provider::attemptLiveVoting(std::move(request), "live-voting rounds");
  _error = outcome.failure;
  // The rounds are replaced only on success. After a failed reload _rebuild() still finds the old
  // list and shows that, not the error.
  if (outcome.value) _rounds = std::move(*outcome.value);
  _rebuild();
}

void LiveVotingListScreen::_rebuild() {
  for (auto* child : _body.get_children()) _body.remove(*child);
  // Both are missing only before the first answer; later reloads keep the content on screen
  // without a spinner.
  if (!_rounds && !_error) {
    _body.pack_start(*spinner(), true, true);
    show_all();
    return;
  }
  auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  list->set_margin_top(12);
  list->set_margin_start(16);
  list->set_margin_end(16);
  list->set_margin_bottom(16);
  // The early return above leaves _error set whenever there are no rounds, so it can be
  // dereferenced here.
  if (!_rounds) {
    list->pack_start(*emptyState("📡", _error->message()), false, false);
  } else if (_rounds->empty()) {
    list->pack_start(*emptyState("🗳️", intl::intl("Gerade läuft kein Live-Voting")), false, false);
  } else {
    for (const auto& round : *_rounds) {
      // The handler keeps its own copy of the id, because the round may be replaced by a reload
      // before the click.
      const std::string id = round->id;
      // The page builder gets this pointer and a reference to the provider itself, so it does not
      // reach through the list screen when it runs.
      auto* api = &_api;
      auto open = [this, api, id] {
        push(
            *this,
            [api, id, &provider = _provider]() -> Gtk::Widget* {
              return Gtk::manage(new LiveVotingScreen(id, *api, provider));
            },
            [this, alive = _liveness.guard()] {
              // The opened page may close after this screen has gone, so the guard is asked before
              // load() touches any member.
              if (alive) load();
            });
      };
      list->pack_start(*makeLiveVotingRoundTile(*round, open), false, false);
    }
  }
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
  scroller->add(*list);
  // Pulling past the top (wheel or touchpad) loads again.
  scroller->signal_edge_overshot().connect([this](Gtk::PositionType position) {
    // The signal comes for every edge, so overshooting the bottom must be told apart.
    if (position == Gtk::POS_TOP) load();
  });
  _body.pack_start(*scroller, true, true);
  show_all();
}

LiveVotingOpenRoundsCard::LiveVotingOpenRoundsCard(provider::ApiProvider& provider)
    : LiveVotingOpenRoundsCard(provider::liveVotingApiProvider(), provider::liveVotingRefreshProvider(), provider) {}

LiveVotingOpenRoundsCard::LiveVotingOpenRoundsCard(provider::LiveVotingApi& api, provider::LiveVotingRefreshCounter& refresh,
                                                   provider::ApiProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _api(api), _provider(provider) {
  installLiveVotingStyle();
  _refresh = refresh.addListener([this] { load(); });
  // No rounds have arrived yet, so this hides the card until the first load finds an open one.
  _rebuild();
  load();
}

LiveVotingOpenRoundsCard::~LiveVotingOpenRoundsCard() = default;

void LiveVotingOpenRoundsCard::load() {
  // Unlike the list page, a new load here replaces the one running. A refresh that comes during a
  // load thus gets a fetch of its own instead of being dropped.
  _task.emplace(_fetch());
  _task->start();
}

async::Task<void> LiveVotingOpenRoundsCard::_fetch() {
  std::exception_ptr other;
  try {
    auto rounds = co_await _api.rounds();
    // Collected in a local list and moved over at the end, so a failed request leaves the rounds
    // shown before as they were.
    records::List<models::StudentRound> open;
    for (const auto& round : rounds)
      if (round->open) open.push_back(round);
    _open = std::move(open);
  } catch (const provider::LiveVotingException& e) {
    // A failure of the voting API is only logged: the card has no error state and goes on showing
    // its last known rounds.
    logger().debug(std::string("LiveVoting: ") + e.what());
  } catch (...) {
    // Anything else is held back until the card has been rebuilt, and then reported as unhandled.
    other = std::current_exception();
  }
  _rebuild();
  if (other) async::reportUnhandled(other, "live-voting open rounds");
}

void LiveVotingOpenRoundsCard::_rebuild() {
  // The card is built again when a round comes back (and at every refresh): the keyboard that
  // was on it stays on it.
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  // Must be worked out before the children are deleted below, since the focused widget may be one
  // of them.
  const bool focused = focus && (focus == this || focus->is_ancestor(*this));
  // Removed, a managed child is still alive in gtkmm 3: it goes here.
  for (auto* child : get_children()) remove(*child), delete child;
  const auto target = openRoundsTarget(_open);
  if (!target) {
    hide();
    return;
  }
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("lv-open-card");
  button->set_margin_start(16);
  button->set_margin_end(16);
  button->set_margin_top(8);
  button->set_margin_bottom(8);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  row->pack_start(*styledLabel("🗳️", "emoji-small"), false, false);
  auto* text = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  text->pack_start(*styledLabel(intl::intl("Live-Voting läuft"), "semibold"), false, false);
  text->pack_start(*styledLabel(target->subtitle, ""), false, false);
  row->pack_start(*text, true, true);
  row->pack_end(*tavik::iconImage("go-next-symbolic", 16), false, false);  // in the card's text colour
  button->add(*row);
  toolkit::setAccessibleName(*button, intl::intl("Live-Voting läuft") + ", " + target->subtitle);
  // Id and flag are copied for the click handler, as target is a local of this function.
  const std::string id = target->round->id;
  const bool list = target->opensList;
  button->signal_clicked().connect([this, id, list] {
    auto* api = &_api;
    push(
        *this,
        [api, id, list, &provider = _provider]() -> Gtk::Widget* {
          if (list) return Gtk::manage(new LiveVotingListScreen(*api, provider));
          return Gtk::manage(new LiveVotingScreen(id, *api, provider));
        },
        [this, alive = _liveness.guard()] {
          if (alive) load();
        });
  });
  pack_start(*button, false, false);
  show_all();
  // Focus is taken only if the card had it before, so a refresh in the background does not pull it
  // away from another widget.
  if (focused) button->grab_focus();
}

void openLiveVotingRound(Gtk::Widget& context, provider::ApiProvider& provider, const std::string& roundId) {
  // No onClosed is passed, so nothing reloads here when the round is left.
  push(context, [&provider, roundId]() -> Gtk::Widget* { return Gtk::manage(new LiveVotingScreen(roundId, provider)); });
}

void showLiveVotingStartedPrompt(Gtk::Widget& context, provider::ApiProvider& provider, const std::string& roundId) {
  auto* host = toolkit::OverlayHost::of(context);
  // Where push() quietly does nothing without a navigator, a missing dialog layer is treated as a
  // programming error.
  if (!host) throw std::logic_error("a dialog needs a dialog layer above its context");
  const std::string title = intl::intl("Live-Voting gestartet");
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  box->get_style_context()->add_class("tk-dialog");
  box->set_size_request(340, -1);
  for (auto [text, style] :
       {std::pair{title, "tavik-dialog-title"},
        std::pair{intl::intl("Im Kurs läuft gerade ein Live-Voting. Jetzt abstimmen?"), "tavik-dialog-message"}}) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(48);
    label->get_style_context()->add_class(style);
    box->pack_start(*label, false, false);
  }
  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  buttons->set_halign(Gtk::ALIGN_END);
  // The helper captures the box pointer by value and returns the new button, so each caller can
  // connect its own click handler.
  auto button = [buttons](const std::string& text, const char* style) {
    auto* b = Gtk::manage(new Gtk::Button(text));
    b->get_style_context()->add_class(style);
    // Wrapped in std::string to compare the text; two const char pointers would compare addresses.
    if (std::string(style) == "flat") b->set_relief(Gtk::RELIEF_NONE);
    toolkit::setAccessible(*b, text, ATK_ROLE_PUSH_BUTTON);
    buttons->pack_start(*b, false, false);
    return b;
  };
  // Shared between the click handler, which sets it, and the close callback, which reads it. It
  // starts as false, so closing the dialog by any way other than the vote button opens nothing.
  auto vote = std::make_shared<bool>(false);
  button(intl::intl("Später"), "flat")->signal_clicked().connect([host] { host->closeDialog(); });
  button(intl::intl("Jetzt abstimmen"), "tavik-filled")->signal_clicked().connect([host, vote] {
    *vote = true;
    // The flag has to be set before this call, because closing leads to the callback that reads
    // it.
    host->closeDialog();
  });
  box->pack_start(*buttons, false, false);
  toolkit::DialogOptions options;
  options.accessibleName = title;
  // The round opens once the dialog has gone, and only while its context is still there.
  host->showDialog(box, options, [vote, at = &context, &provider, roundId](std::any) {
    if (!*vote) return;
    // track_obj ties the idle slot to the widget: if that is destroyed before the idle call comes,
    // the slot is emptied and the stored pointer is not used.
    Glib::signal_idle().connect_once(
        sigc::track_obj([at, &provider, roundId] { openLiveVotingRound(*at, provider, roundId); }, *at));
  });
}

}  // namespace live_voting
