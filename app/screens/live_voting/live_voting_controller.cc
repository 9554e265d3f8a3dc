/*
 * Drives one voting round from load to submission for a view that reads its state and listens for
 * changes. Both the load and the send coroutine may replace _round, then decide anew about the
 * poll timer and notify the listeners. Start, retry, timer ticks and certain refused submissions
 * share _startLoad(), which lets one load run at a time. The choices are kept apart from the
 * round, keyed by question id, so they outlast the polls that replace it.
 */
#include "screens/live_voting/live_voting_controller.h"

#include <algorithm>

#include "intl/intl_localizations.h"

namespace live_voting {

std::optional<std::string> submitQuestion(const models::StudentRound& round,
                                          const std::map<std::int64_t, std::vector<bool>>& selections) {
  std::size_t empty = 0;
  for (const auto& question : round.questions) {
    const auto it = selections.find(question->id);
    // An option switched on and off again leaves a vector of false flags, which counts as
    // unanswered just like a missing entry.
    if (it == selections.end() || std::none_of(it->second.begin(), it->second.end(), [](bool b) { return b; })) ++empty;
  }
  // This test must come first: in a round without questions the next one would hold too (0 == 0)
  // and ask for a confirmation.
  if (empty == 0) return std::nullopt;
  if (empty == round.questions.size()) return intl::intl("Du hast noch keine Antwort ausgewählt. Trotzdem abgeben?");
  // With three questions and one answered, empty is 2 and the text speaks of 2 of 3.
  return intl::intl("Bei {count} von {total} Fragen hast du nichts ausgewählt. Trotzdem abgeben?",
                    {{"count", std::to_string(empty)}, {"total", std::to_string(round.questions.size())}});
}

LiveVotingRoundController::LiveVotingRoundController(std::string roundId, provider::LiveVotingRequests& api, RoundUi& ui,
                                                     async::Clock& clock)
    : _roundId(std::move(roundId)), _api(api), _ui(ui), _poll(clock) {}

// The tasks go with the controller: their frames are destroyed, and the request in flight with them.
LiveVotingRoundController::~LiveVotingRoundController() { _poll.cancel(); }

void LiveVotingRoundController::start() { _startLoad(); }

RoundBody LiveVotingRoundController::body() const {
  // A load error shows only while there is no round at all. After that the order decides: a
  // revealed round shows its result even if unanswered, and an open one already answered waits.
  if (!_round) return _loadError ? RoundBody::loadError : RoundBody::loading;
  if (_round->revealed) return RoundBody::result;
  if (_round->mine) return RoundBody::waiting;
  if (_round->open) return RoundBody::answer;
  return RoundBody::waiting;
}

std::vector<bool> LiveVotingRoundController::flagsOf(const models::LiveVotingQuestion& question) const {
  const auto it = _selections.find(question.id);
  if (it != _selections.end()) return it->second;
  return std::vector<bool>(provider::optionCount(question.answers), false);
}

std::size_t LiveVotingRoundController::questionIndex() const {
  if (!_round || _round->questions.empty()) return 0;
  // The early return for an empty round keeps size() - 1 from wrapping around.
  return std::min(_questionIndex, _round->questions.size() - 1);
}

void LiveVotingRoundController::setQuestionIndex(std::size_t index) {
  // Stored as given and clamped on reading: index 7 in a round of five questions reads as 4.
  _questionIndex = index;
  notifyListeners();
}

void LiveVotingRoundController::toggle(std::int64_t questionId, std::size_t option) {
  if (!_round) return;
  const auto question = std::find_if(_round->questions.begin(), _round->questions.end(),
                                     [questionId](const auto& q) { return q->id == questionId; });
  if (question == _round->questions.end()) return;
  std::vector<bool> flags = flagsOf(**question);
  if (option >= flags.size()) return;
  // Just this flag flips, so several options of one question can be chosen together.
  flags[option] = !flags[option];
  auto selections = _selections;
  selections[questionId] = std::move(flags);
  _selections = std::move(selections);
  notifyListeners();
}

void LiveVotingRoundController::submit() {
  if (!_round || _submitting) return;
  const auto question = submitQuestion(*_round, _selections);
  auto send = [this, alive = _liveness.guard()] {
    // The dialog may call this late or twice. The liveness test stands first because _submitting
    // is read through the controller; the second test keeps a request in flight from being
    // destroyed by the emplace below.
    if (!alive || _submitting) return;
    _sendTask.emplace(_send());
    _sendTask->start();
  };
  if (!question) return send();
  _ui.confirmSubmit(*question, send);
}

void LiveVotingRoundController::retry() {
  _loadError.reset();
  notifyListeners();
  _startLoad();
}

void LiveVotingRoundController::_startLoad() {
  // A tick that finds a load running does nothing, so polls never overlap.
  if (_loading) return;
  _loadTask.emplace(_load());
  _loadTask->start();
}

async::Task<void> LiveVotingRoundController::_load() {
  // Set before the co_await, so a tick that comes while the request is out finds it.
  _loading = true;
  // An answer that does not read is told like any other failure, and logged.
  auto request = _api.round(_roundId);
  auto outcome = co_await provider::attemptLiveVoting(std::move(request), "live-voting load");
  if (outcome.value) {
    _round = std::move(*outcome.value);
    _loadError.reset();
  } else if (!_round) {
    // Once a round shows, a failed poll keeps it.
    _loadError = outcome.failure;
  }
  _loading = false;
  // After a failed first load there is no round, so no timer runs and the next attempt needs
  // retry() or start().
  _updatePoll();
  notifyListeners();
}

async::Task<void> LiveVotingRoundController::_send() {
  if (!_round) co_return;
  _submitting = true;
  notifyListeners();
  provider::LiveVotingSelections answers;
  // Unanswered questions are sent too, with all their flags false.
  for (const auto& question : _round->questions) answers.emplace_back(question->id, flagsOf(*question));
  auto request = _api.answer(_round->id, std::move(answers));
  auto outcome = co_await provider::attemptLiveVoting(std::move(request), "live-voting answer");
  const auto& failed = outcome.failure;
  if (outcome.value) _round = std::move(*outcome.value);
  _submitting = false;
  _updatePoll();
  notifyListeners();
  if (failed) {
    _ui.showError(failed->message());
    // With these codes the round held here is out of date, so it is loaded now instead of at the
    // next tick.
    if (failed->code == "already_answered" || failed->code == "round_closed") _startLoad();
  }
}

void LiveVotingRoundController::_updatePoll() {
  const bool wanted = _round && !_round->revealed;
  if (!wanted) {
    _poll.cancel();
    return;
  }
  // A timer already running keeps its rhythm; this is called after every load and submission.
  if (!_poll.isActive()) _poll.start(kPollPeriod, [this] { _startLoad(); });
}

}  // namespace live_voting
