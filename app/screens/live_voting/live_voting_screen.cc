/*
 * Shows one voting round as a page and redraws it whenever the round's controller reports a
 * change. The controller holds the state and decides which body applies; the page reads it, and
 * button presses go back to the controller, whose next notification leads to _rebuild. A text
 * signature of the shown state suppresses redraws that would change nothing. Each redraw replaces
 * the widgets of the bar and the body, except the leaderboard, which the page owns and moves into
 * the new body. The controller in turn gets this page as its host for confirmations and error
 * messages.
 */
#include "screens/live_voting/live_voting_screen.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <boost/json.hpp>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/focus_place.h"
#include "provider/api/api_provider.h"
#include "screens/live_voting/live_voting_leaderboard.h"
#include "screens/live_voting/live_voting_question_card.h"
#include "screens/live_voting/live_voting_style.h"
#include "ui/platform/platform.h"
#include "widgets/tavik/clamped.h"
#include "widgets/tavik/dialogs.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/simple_app_bar.h"

namespace live_voting {

namespace {

// Scrolls vertically only: with the horizontal policy off, the content has to fit the width of the
// window.
Gtk::Widget* scrolled(Gtk::Widget& content) {
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_vexpand(true);
  scroller->add(content);
  return scroller;
}

// A busy button shows a spinner in place of its icon. The accessible name is set by hand because
// the text sits in a row inside the button and not in the button's own label.
Gtk::Button* button(const std::string& text, const char* styleClass, const char* icon = nullptr, bool busy = false) {
  auto* b = Gtk::manage(new Gtk::Button());
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  if (busy) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->start();
    row->pack_start(*spinner, false, false);
  } else if (icon) {
    // The icon is drawn white, which suits the filled style; the outlined button passes no icon.
    row->pack_start(*tavik::iconImage(icon, 16, toolkit::Color(0xFFFFFFFF)), false, false);
  }
  row->pack_start(*Gtk::manage(new Gtk::Label(text)), false, false);
  row->set_halign(Gtk::ALIGN_CENTER);
  b->add(*row);
  b->get_style_context()->add_class(styleClass);
  toolkit::setAccessibleName(*b, text);
  return b;
}

// Emoji, title, message and action; centred in a scrolling area when asked.
Gtk::Widget* messageView(const std::string& emoji, const std::string& title, const std::optional<std::string>& message,
                         Gtk::Widget* action, const char* titleStyle, bool centred) {
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  column->set_margin_top(24);
  column->set_margin_bottom(24);
  column->pack_start(*styledLabel(emoji, "emoji", true), false, false);
  column->pack_start(*styledLabel(title, titleStyle, true), false, false);
  if (message) column->pack_start(*styledLabel(*message, "grey", true), false, false);
  if (action) {
    action->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*action, false, false);
  }
  // The plain column is for callers that put it into a scrolling page of their own, which avoids
  // one scrolling area inside another.
  if (!centred) return column;
  column->set_valign(Gtk::ALIGN_CENTER);
  column->set_vexpand(true);
  column->set_margin_start(24);
  column->set_margin_end(24);
  return scrolled(*column);
}

// Equal widths keep the places aligned, whether there are two cells or three.
Gtk::Widget* rankSummary(const models::StudentRound& round) {
  auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  card->set_homogeneous(true);
  card->get_style_context()->add_class("lv-card");
  for (const auto& [label, value] : rankCells(round)) {
    auto* cell = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    cell->pack_start(*styledLabel(value, "title-large bold", true), false, false);
    cell->pack_start(*styledLabel(label, "grey", true), false, false);
    card->pack_start(*cell, true, true);
  }
  return card;
}

// An answer whose correctness is not set counts as not correct, and without own answers the count
// is 0.
std::size_t correctCount(const models::StudentRound& round) {
  std::size_t count = 0;
  if (round.mine)
    for (const auto& answer : round.mine->answers) count += answer->correct.value_or(false) ? 1 : 0;
  return count;
}

}  // namespace

// Place 3 reads "3.", a missing place is a dash.
std::string placeValue(const std::optional<std::int64_t>& place) { return place ? std::to_string(*place) + "." : "–"; }

// The course cell depends on the course id, not on the rank: a round in a course without a course
// rank shows a dash there, while a round outside a course has two cells.
std::vector<std::pair<std::string, std::string>> rankCells(const models::StudentRound& round) {
  std::vector<std::pair<std::string, std::string>> cells = {{intl::intl("Platz in der Runde"), placeValue(round.rank)},
                                                            {intl::intl("Platz im Termin"), placeValue(round.lessonRank)}};
  if (!round.courseId.empty()) cells.emplace_back(intl::intl("Platz im Kurs"), placeValue(round.courseRank));
  return cells;
}

// Uses the shared voting API; the other constructor takes the API and the clock from its caller.
LiveVotingScreen::LiveVotingScreen(std::string roundId, provider::ApiProvider& provider)
    : LiveVotingScreen(std::move(roundId), provider::liveVotingApiProvider(), provider) {}

LiveVotingScreen::LiveVotingScreen(std::string roundId, provider::LiveVotingApi& api, provider::ApiProvider& provider,
                                   async::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _api(api),
      _provider(provider),
      _controller(std::make_unique<LiveVotingRoundController>(std::move(roundId), api, *this, clock)) {
  installLiveVotingStyle();
  get_style_context()->add_class("lv-page");
  pack_start(_bar, false, false);
  pack_start(_body, true, true);
  // Listening begins before start(), so no change made by the started work is missed. The _rebuild
  // in between puts the initial state on screen without waiting for a first notification.
  _subscription = _controller->addListener([this] { _rebuild(); });
  _rebuild();
  show_all();
  _controller->start();
}

// The board goes before the controller, whose tasks may still be suspended.
LiveVotingScreen::~LiveVotingScreen() {
  // Cancelled first, so that nothing the controller still reports can rebuild a page that is being
  // taken apart.
  _subscription.cancel();
  _board.reset();
}

// Returns at once: the dialog runs as a task of its own, and the confirm callback moves into it,
// so callers must not expect an answer when this returns.
void LiveVotingScreen::confirmSubmit(const std::string& text, std::function<void()> confirm) {
  async::spawn(
      tavik::confirmDialog({}, std::move(confirm), *this, text, intl::intl("Wirklich abgeben?"), intl::intl("Abgeben")));
}

// Does not wait for the dialog to be closed either.
void LiveVotingScreen::showError(const std::string& message) {
  async::spawn(tavik::infoDialog(*this, message, intl::intl("Live-Voting")));
}

// Covers what the views read from the controller: body, question index, submitting, error message,
// round and selections. State that a view newly depends on has to be added here, or a change in it
// will not reach the screen. Choosing just the second of four options of question 7 adds
// "|7:0100".
std::string LiveVotingScreen::_signature() const {
  const auto& c = *_controller;
  std::string s = std::to_string(static_cast<int>(c.body())) + "|" + std::to_string(c.questionIndex()) + "|" +
                  (c.submitting() ? "s" : "-") + "|" + (c.loadError() ? c.loadError()->message() : "");
  if (c.round()) s += c.round()->toJsonText();
  for (const auto& [id, flags] : c.selections()) {
    s += "|" + std::to_string(id) + ":";
    for (bool f : flags) s += f ? '1' : '0';
  }
  return s;
}

void LiveVotingScreen::_rebuild() {
  // A poll that brings the same round changes nothing on the page.
  const std::string signature = _signature();
  if (signature == _shownSignature) return;
  // Stored before the page is built, so a notification for the same state during the build ends at
  // the comparison above.
  _shownSignature = signature;
  // A toggled answer or a chosen question rebuilds the page under the control that was pressed.
  toolkit::FocusPlace focus(_body);
  // The board is taken out before the body is cleared; left inside, it would be torn down with its
  // old column, although _board still owns it and the next view wants to reuse it.
  if (_board && _board->get_parent()) _board->get_parent()->remove(*_board);
  for (auto* child : _bar.get_children()) _bar.remove(*child);
  for (auto* child : _body.get_children()) _body.remove(*child);

  // The round is empty until one has been loaded, hence the general title. The answer, waiting and
  // result views dereference it unchecked and rely on the controller not choosing them earlier.
  const auto& round = _controller->round();
  tavik::SimpleAppBarOptions bar;
  bar.title = Gtk::manage(new Gtk::Label(round ? provider::displayTitle(*round) : intl::intl("Live-Voting")));
  bar.title->get_style_context()->add_class("lv-title");
  _bar.pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);

  Gtk::Widget* body = nullptr;
  switch (_controller->body()) {
    case RoundBody::loading: {
      auto* spinner = Gtk::manage(new Gtk::Spinner());
      spinner->start();
      spinner->set_size_request(40, 40);
      spinner->set_halign(Gtk::ALIGN_CENTER);
      spinner->set_valign(Gtk::ALIGN_CENTER);
      spinner->set_vexpand(true);
      toolkit::setAccessibleName(*spinner, intl::intl("Live-Voting"));
      body = spinner;
      break;
    }
    case RoundBody::loadError: {
      auto* retry = button(intl::intl("Erneut versuchen"), "lv-filled", "view-refresh-symbolic");
      retry->signal_clicked().connect([this] { _controller->retry(); });
      // The error is read without a check, so the controller may report this body only while it
      // holds one.
      body = messageView("🗳️", _controller->loadError()->message(), std::nullopt, retry, "title", true);
      break;
    }
    case RoundBody::result: body = _resultView(); break;
    case RoundBody::waiting: body = _waitingView(); break;
    case RoundBody::answer: body = _answerView(); break;
  }
  _body.pack_start(*body, true, true);
  // New GTK 3 widgets start hidden. Focus is restored afterwards, once the new controls exist and
  // are visible.
  show_all();
  focus.restore();
}

// Creates the board on first use and afterwards updates the same object, so it survives redraws
// and the step from waiting to result. The returned widget stays owned by _board, unlike the
// managed widgets around it. The key is a text for the round's current stage, chosen by the
// calling view.
Gtk::Widget* LiveVotingScreen::_leaderboard(const std::string& refreshKey) {
  if (!_board) _board = std::make_unique<LiveVotingLeaderboardView>(_controller->round(), refreshKey, _api);
  else _board->update(_controller->round(), refreshKey);
  return _board.get();
}

Gtk::Widget* LiveVotingScreen::_answerView() {
  const auto& round = *_controller->round();
  // Has to come before the lookup below, since an empty list has no question at any index.
  if (round.questions.empty())
    return messageView("🤷", intl::intl("Dieses Live-Voting enthält keine Fragen."), std::nullopt, nullptr, "title", true);
  const std::size_t index = _controller->questionIndex();
  const std::size_t total = round.questions.size();
  const auto& question = *round.questions[index];
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));

  // With a single question there is nothing to choose, so the strip and the position line are both
  // left out.
  if (total >= 2) {
    auto* chips = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    chips->set_margin_top(12);
    chips->set_margin_start(16);
    chips->set_margin_end(16);
    for (std::size_t i = 0; i < total; ++i) {
      const auto flags = _controller->flagsOf(*round.questions[i]);
      // One chosen option is enough for the tick; it says that the question has an answer, not
      // that the answer was submitted.
      const bool answered = std::any_of(flags.begin(), flags.end(), [](bool b) { return b; });
      auto* chip = Gtk::manage(new Gtk::Button());
      auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
      if (answered)
        row->pack_start(*tavik::iconImage("object-select-symbolic", 14, toolkit::Color(0xFF2E7D32)), false, false);
      row->pack_start(*Gtk::manage(new Gtk::Label(std::to_string(i + 1))), false, false);
      chip->add(*row);
      chip->get_style_context()->add_class("lv-chip");
      if (i == index) chip->get_style_context()->add_class("lv-selected");
      toolkit::setAccessibleName(*chip, std::to_string(i + 1));
      // Captures the position by value; the press goes to the controller, and the strip is drawn
      // anew with the other chip selected.
      chip->signal_clicked().connect([this, i] { _controller->setQuestionIndex(i); });
      chips->pack_start(*chip, false, false);
    }
    auto* strip = Gtk::manage(new Gtk::ScrolledWindow());
    strip->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    strip->add(*chips);
    page->pack_start(*strip, false, false);
  }

  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  content->set_margin_top(16);
  content->set_margin_bottom(16);
  content->set_margin_start(16);
  content->set_margin_end(16);
  if (total >= 2)
    content->pack_start(*styledLabel(intl::intl("Frage {index} von {total}",
                                                {{"index", std::to_string(index + 1)}, {"total", std::to_string(total)}}),
                                     "position"),
                        false, false);
  // Left empty while a submission is running, which makes the card's boxes inert, so the answers
  // on screen cannot change under the request.
  LiveVotingQuestionCard::Toggle toggle;
  if (!_controller->submitting()) {
    // The id is copied because the callback outlives this function, and a reference into the round
    // could dangle once a newer round replaces it.
    const std::int64_t id = question.id;
    toggle = [this, id](std::size_t option) { _controller->toggle(id, option); };
  }
  content->pack_start(*Gtk::manage(new LiveVotingQuestionCard(question, _controller->flagsOf(question), std::nullopt, toggle,
                                                              _provider)),
                      false, false);
  // Only the question scrolls; the strip above and the buttons below stay in view.
  page->pack_start(*scrolled(*tavik::makeClamped(*content, static_cast<int>(ui::kDesktopMaxScreenWidth))), true, true);

  auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  actions->set_margin_top(8);
  actions->set_margin_bottom(16);
  actions->set_margin_start(16);
  actions->set_margin_end(16);
  // Leaving the button out on the first question also keeps index - 1 from wrapping around, as the
  // index is unsigned.
  if (index > 0) {
    auto* back = button(intl::intl("Zurück"), "lv-outlined");
    back->signal_clicked().connect([this, index] { _controller->setQuestionIndex(index - 1); });
    actions->pack_start(*back, false, false);
  }
  // The last question offers submitting instead of going on: with three questions that is index 2,
  // with one question index 0.
  if (index + 1 == total) {
    auto* submit = button(intl::intl("Abgeben"), "lv-filled", "mail-send-symbolic", _controller->submitting());
    // Disabled together with showing the spinner, so a second press cannot submit again.
    submit->set_sensitive(!_controller->submitting());
    submit->signal_clicked().connect([this] { _controller->submit(); });
    actions->pack_end(*submit, false, false);
  } else {
    auto* next = button(intl::intl("Weiter"), "lv-filled");
    next->signal_clicked().connect([this, index] { _controller->setQuestionIndex(index + 1); });
    actions->pack_end(*next, false, false);
  }
  page->pack_start(*tavik::makeClamped(*actions, static_cast<int>(ui::kDesktopMaxScreenWidth)), false, false);
  return page;
}

// Covers two stages. While the round is open it shows the wait and the number of participants;
// once closed, but not yet at the result, it shows the points reached, or a note for a student who
// did not vote, with the leaderboard below.
Gtk::Widget* LiveVotingScreen::_waitingView() {
  const auto& round = *_controller->round();
  if (round.open) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->start();
    spinner->set_size_request(32, 32);
    return messageView("⏳", intl::intl("Warte auf die Auflösung …"),
                       intl::intl("Deine Antworten wurden abgegeben. {count} haben bereits abgestimmt.",
                                  {{"count", std::to_string(round.participants)}}),
                       spinner, "title-large", true);
  }
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_bottom(16);
  if (round.mine)
    column->pack_start(*messageView("⏳", intl::intl("Auflösung folgt"),
                                    intl::intl("Du hast {points} Punkte erreicht.",
                                               {{"points", std::to_string(round.mine->points)}}),
                                    nullptr, "title", false),
                       false, false);
  else
    column->pack_start(*messageView("🔒", intl::intl("Das Live-Voting ist beendet."),
                                    intl::intl("Du hast bei diesem Live-Voting nicht abgestimmt."), nullptr, "title", false),
                       false, false);
  // Tests the place in the round alone; the other cells may still show a dash.
  if (round.rank) column->pack_start(*rankSummary(round), false, false);
  // The closing time serves as the board's key, so a round closed at another moment yields another
  // key. It is empty while no closing time is known.
  const std::string key = round.closedAt ? std::to_string(round.closedAt->micros) : "";
  column->pack_start(*_leaderboard(key), false, false);
  return scrolled(*tavik::makeClamped(*column, static_cast<int>(ui::kDesktopMaxScreenWidth)));
}

// Top to bottom: the own score, the places, the leaderboard, then each question with its
// resolution. A student who did not vote gets the same page with a note in place of the score.
Gtk::Widget* LiveVotingScreen::_resultView() {
  const auto& round = *_controller->round();
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  column->set_margin_top(16);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_bottom(16);

  auto* summary = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  summary->get_style_context()->add_class("lv-card");
  const std::size_t correct = correctCount(round);
  // The lock wins over the counts, so a student without answers never sees a score symbol. With
  // three questions, 3 right shows the party, 2 right the chart.
  const char* emoji = !round.mine ? "🔒" : correct == round.questions.size() ? "🎉" : "📊";
  summary->pack_start(*styledLabel(emoji, "emoji", true), false, false);
  if (!round.mine) {
    summary->pack_start(*styledLabel(intl::intl("Du hast bei diesem Live-Voting nicht abgestimmt."), "title", true), false,
                        false);
  } else {
    summary->pack_start(*styledLabel(intl::intl("{points} Punkte", {{"points", std::to_string(round.mine->points)}}),
                                     "title-large bold", true),
                        false, false);
    summary->pack_start(*styledLabel(intl::intl("{correct} von {total} richtig",
                                                {{"correct", std::to_string(correct)},
                                                 {"total", std::to_string(round.questions.size())}}),
                                     "grey", true),
                        false, false);
  }
  column->pack_start(*summary, false, false);
  // One known place out of three is enough for the row here.
  if (round.rank || round.lessonRank || round.courseRank) column->pack_start(*rankSummary(round), false, false);
  column->pack_start(*styledLabel(intl::intl("Rangliste"), "heading"), false, false);
  // The key changes when the round becomes revealed and stays the same across other redraws of
  // this view.
  column->pack_start(*_leaderboard(round.revealed ? "revealed" : "hidden"), false, false);
  column->pack_start(*styledLabel(intl::intl("Auflösung"), "heading"), false, false);

  for (std::size_t i = 0; i < round.questions.size(); ++i) {
    const auto& question = *round.questions[i];
    // Null both for a student who did not vote and for a question the student left out; either way
    // an empty selection is passed on and no box is marked as chosen.
    const auto own = round.mine ? provider::answerFor(*round.mine, question.id) : nullptr;
    const auto chosen = provider::flagsOfBits(own ? std::optional<std::int64_t>(own->selected) : std::nullopt,
                                              question.answers);
    // This is a plain vector, so the card receives right flags in any case and shows the
    // resolution.
    const auto right = provider::flagsOfBits(question.correct, question.answers);
    // Takes the correctness stored with the answer and does not compare the two sets of flags.
    const bool isRight = own && own->correct.value_or(false);
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    card->get_style_context()->add_class("lv-card");
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    header->pack_start(*tavik::iconImage(isRight ? "emblem-ok-symbolic" : "window-close-symbolic", 20,
                                         toolkit::Color(isRight ? 0xFF2E7D32 : 0xFFC62828)),
                       false, false);
    const std::string number = std::to_string(i + 1);
    // Right or wrong is stated just to students who voted; for them a question without an answer
    // counts as wrong.
    const std::string title = !round.mine ? intl::intl("Frage {index}", {{"index", number}})
                              : isRight   ? intl::intl("Frage {index}: richtig", {{"index", number}})
                                          : intl::intl("Frage {index}: falsch", {{"index", number}});
    header->pack_start(*styledLabel(title, "title-small"), false, false);
    card->pack_start(*header, false, false);
    // The empty callback fits the resolution, in which the boxes do not react anyway.
    card->pack_start(*Gtk::manage(new LiveVotingQuestionCard(question, chosen, right, {}, _provider)), false, false);
    column->pack_start(*card, false, false);
  }
  return scrolled(*tavik::makeClamped(*column, static_cast<int>(ui::kDesktopMaxScreenWidth)));
}

}  // namespace live_voting
