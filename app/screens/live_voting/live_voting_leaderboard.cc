/*
 * Shows a ranking for the chosen scope and lets the user switch between scopes. Choosing a scope,
 * a changed refresh key and the retry button all lead to _load(), which redraws at once and starts
 * a fetch that redraws again when its answer is in. _rebuild() derives the widgets from _scope,
 * _round, _boards, _loading and _error, so these must be set before it is called. The row and
 * content builders work from the models alone and keep no state.
 */
#include "screens/live_voting/live_voting_leaderboard.h"

#include <gtkmm/button.h>
#include <gtkmm/spinner.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/focus_place.h"
#include "screens/live_voting/live_voting_points_chart.h"
#include "screens/live_voting/live_voting_style.h"
#include "widgets/tavik/material_icons.h"

namespace live_voting {

using models::LeaderboardScope;

std::string placeText(std::int64_t rank) {
  if (rank == 1) return "🥇";
  if (rank == 2) return "🥈";
  if (rank == 3) return "🥉";
  return std::to_string(rank) + ".";
}

std::optional<std::int64_t> rankMovement(const models::LeaderboardEntry& entry) {
  if (!entry.previousRank || *entry.previousRank == entry.rank) return std::nullopt;
  // From place 5 to place 2 gives 3, a climb; from 2 to 5 gives -3, a drop.
  return *entry.previousRank - entry.rank;
}

Gtk::Widget* makeLeaderboardRow(const models::LeaderboardEntry& entry) {
  auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  card->get_style_context()->add_class("lv-card");
  card->get_style_context()->add_class("lv-row");
  if (entry.me) card->get_style_context()->add_class("lv-own");
  auto* place = styledLabel(placeText(entry.rank), "title", true);
  place->set_size_request(36, -1);
  card->pack_start(*place, false, false);
  // This cell is packed at a fixed width even when it stays empty, so the names line up across
  // rows with and without a movement.
  auto* movement = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  movement->set_size_request(36, -1);
  if (const auto change = rankMovement(entry)) {
    const bool up = *change > 0;
    const toolkit::Color color(up ? 0xFF2E7D32 : 0xFFC62828);
    movement->pack_start(*tavik::iconImage(up ? "go-up-symbolic" : "go-down-symbolic", 14, color), false, false);
    auto* amount = styledLabel(std::to_string(up ? *change : -*change), up ? "green semibold" : "red semibold");
    movement->pack_start(*amount, false, false);
    // The visible amount has no sign, since arrow and colour carry the direction. The accessible
    // name spells it out: a change of -3 shows as 3 and is named "-3".
    toolkit::setAccessibleName(*movement, (up ? "+" : "-") + std::to_string(up ? *change : -*change));
  }
  card->pack_start(*movement, false, false);
  auto* name = Gtk::manage(new Gtk::Label(entry.me ? intl::intl("{name} (du)", {{"name", entry.name}}) : entry.name));
  name->set_xalign(0);
  // The name takes the width left over and is cut with an ellipsis, so a long one does not push
  // the points out of the row.
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  if (entry.me) name->get_style_context()->add_class("lv-bold");
  card->pack_start(*name, true, true);
  auto* score = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  auto* points = styledLabel(intl::intl("{points} P.", {{"points", std::to_string(entry.points)}}), "semibold");
  points->set_xalign(1);
  auto* right = styledLabel(intl::intl("{correct}/{questions} richtig", {{"correct", std::to_string(entry.correct)},
                                                                         {"questions", std::to_string(entry.questions)}}),
                            "sub");
  right->set_xalign(1);
  score->pack_start(*points, false, false);
  score->pack_start(*right, false, false);
  card->pack_end(*score, false, false);
  return card;
}

Gtk::Widget* makeLeaderboardContent(const models::Leaderboard& board) {
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
  // An empty ranking ends here, so no chart appears even if the board has steps and series.
  if (board.entries.empty()) {
    column->pack_start(*styledLabel(intl::intl("Noch keine Ergebnisse"), "grey", true), false, false);
    return column;
  }
  for (const auto& entry : board.entries) column->pack_start(*makeLeaderboardRow(*entry), false, false);
  if (!board.steps.empty() && !board.series.empty()) {
    column->pack_start(*styledLabel(intl::intl("Punkteverlauf"), "heading"), false, false);
    column->pack_start(*Gtk::manage(new LiveVotingPointsChart(board)), false, false);
  }
  return column;
}

// The round must not be null: _load() reads an id from it, already during construction.
LiveVotingLeaderboardView::LiveVotingLeaderboardView(std::shared_ptr<models::StudentRound> round, std::string refreshKey,
                                                     provider::LiveVotingApi& api)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), _round(std::move(round)), _refreshKey(std::move(refreshKey)), _api(api) {
  installLiveVotingStyle();
  _selector.set_halign(Gtk::ALIGN_CENTER);
  pack_start(_selector, false, false);
  pack_start(_body, false, false);
  show_all();
  _load();
}

LiveVotingLeaderboardView::~LiveVotingLeaderboardView() = default;

void LiveVotingLeaderboardView::update(std::shared_ptr<models::StudentRound> round, const std::string& refreshKey) {
  // The record is taken even when the key is unchanged, so a scope chosen later uses the ids of
  // the newest one. Nothing is redrawn in that case.
  _round = std::move(round);
  if (refreshKey == _refreshKey) return;
  _refreshKey = refreshKey;
  _load();
}

void LiveVotingLeaderboardView::choose(LeaderboardScope scope) {
  // Choosing the current scope again does not reload; after a failure that is the retry button's
  // work.
  if (scope == _scope) return;
  _scope = scope;
  _load();
}

void LiveVotingLeaderboardView::_load() {
  const std::string id = _scope == LeaderboardScope::round    ? _round->id
                         : _scope == LeaderboardScope::lesson ? _round->courseLessonId
                                                              : _round->courseId;
  // Must be set before the redraw. An _error from the last attempt is still there, and this flag
  // is what makes the spinner win over its text when the scope has no board yet.
  _loading = true;
  _rebuild();
  // A new load replaces the one running: its frame goes, and its request with it.
  _task.emplace(_fetch(_scope, id));
  _task->start();
}

// Scope and id come by value because the coroutine outlives the call: the id is a local of
// _load(), gone while the request is still out.
async::Task<void> LiveVotingLeaderboardView::_fetch(LeaderboardScope scope, std::string id) {
  auto request = _api.leaderboard(scope, id);
  auto outcome = co_await provider::attemptLiveVoting(std::move(request), "live-voting leaderboard");
  // Each outcome overwrites the error, so a success clears it. A failure leaves the stored boards
  // alone.
  _error = outcome.failure;
  if (outcome.value) {
    auto boards = _boards;
    boards[scope] = std::move(*outcome.value);
    _boards = std::move(boards);
  }
  _loading = false;
  _rebuild();
}

void LiveVotingLeaderboardView::_rebuild() {
  // Taken before the old buttons go and restored after the new ones are shown, since every redraw
  // builds the selector anew.
  toolkit::FocusPlace focus(_selector);
  for (auto* child : _selector.get_children()) _selector.remove(*child);
  std::vector<std::pair<LeaderboardScope, std::string>> segments = {{LeaderboardScope::round, intl::intl("Runde")},
                                                                    {LeaderboardScope::lesson, intl::intl("Termin")}};
  // A round without a course has two segments instead of three, so the end style below goes by the
  // count: "Termin" then gets lv-last.
  if (!_round->courseId.empty()) segments.emplace_back(LeaderboardScope::course, intl::intl("Kurs"));
  for (std::size_t i = 0; i < segments.size(); ++i) {
    auto* button = Gtk::manage(new Gtk::Button(segments[i].second));
    auto style = button->get_style_context();
    style->add_class("lv-segment");
    if (i == 0) style->add_class("lv-first");
    if (i + 1 == segments.size()) style->add_class("lv-last");
    if (segments[i].first == _scope) style->add_class("lv-selected");
    // Copied for the click handler, because segments is gone by the time it runs.
    const LeaderboardScope scope = segments[i].first;
    button->signal_clicked().connect([this, scope] { choose(scope); });
    _selector.pack_start(*button, false, false);
  }
  for (auto* child : _body.get_children()) _body.remove(*child);
  // A stored board wins over both spinner and error, so a failed reload leaves the old ranking on
  // screen. The error branch is reached only with _error set, which its dereference relies on.
  const auto stored = _boards.find(_scope);
  if (stored != _boards.end()) {
    _body.pack_start(*makeLeaderboardContent(*stored->second), false, false);
  } else if (_loading || !_error) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->start();
    spinner->set_size_request(32, 32);
    _body.pack_start(*spinner, false, false);
  } else {
    _body.pack_start(*styledLabel(_error->message(), "", true), false, false);
    auto* retry = Gtk::manage(new Gtk::Button());
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    inner->pack_start(*tavik::iconImage("view-refresh-symbolic", 16, toolkit::Color(0xFF6750A4)), false, false);
    inner->pack_start(*Gtk::manage(new Gtk::Label(intl::intl("Erneut versuchen"))), false, false);
    retry->add(*inner);
    retry->get_style_context()->add_class("lv-text");
    retry->set_halign(Gtk::ALIGN_CENTER);
    toolkit::setAccessibleName(*retry, intl::intl("Erneut versuchen"));
    retry->signal_clicked().connect([this] { _load(); });
    _body.pack_start(*retry, false, false);
  }
  // GTK 3 widgets start hidden, so the new children need this after each rebuild.
  show_all();
  focus.restore();
}

}  // namespace live_voting
