// The rules of the round screen without a display: the round, its load and the poll every two
// seconds (one load at a time, stopped at the reveal and when the controller goes), the choices
// and their submission. The view asks `body()` what to show and forwards input as commands.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/change_notifier.h"
#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "provider/live_voting/live_voting_api.h"

namespace live_voting {

inline constexpr std::chrono::seconds kPollPeriod{2};

// What the screen's body shows, in the order of precedence.
enum class RoundBody { loading, loadError, result, waiting, answer };

// The dialogs the controller raises; the view shows them.
class RoundUi {
 public:
  virtual ~RoundUi() = default;
  // The confirmation of a submission with unanswered questions; `confirm` sends.
  virtual void confirmSubmit(const std::string& text, std::function<void()> confirm) = 0;
  // A failed submission ("Live-Voting" and the message).
  virtual void showError(const std::string& message) = 0;
};

// The question to ask before sending, or none when every question has a chosen option.
std::optional<std::string> submitQuestion(const models::StudentRound& round,
                                          const std::map<std::int64_t, std::vector<bool>>& selections);

class LiveVotingRoundController : public async::ChangeNotifier {
 public:
  LiveVotingRoundController(std::string roundId, provider::LiveVotingRequests& api, RoundUi& ui,
                            async::Clock& clock = async::defaultClock());
  ~LiveVotingRoundController() override;

  // The first load; the screen calls it once it is shown.
  void start();

  RoundBody body() const;
  const std::shared_ptr<models::StudentRound>& round() const { return _round; }
  const std::optional<provider::LiveVotingException>& loadError() const { return _loadError; }
  const std::map<std::int64_t, std::vector<bool>>& selections() const { return _selections; }
  // The flags of a question: the chosen ones, or all false, one per option it has (its announced
  // count, at most provider::kMaxAnswerOptions).
  std::vector<bool> flagsOf(const models::LiveVotingQuestion& question) const;
  // The shown question, clamped to the round's questions.
  std::size_t questionIndex() const;
  bool submitting() const { return _submitting; }
  bool polling() const { return _poll.isActive(); }
  bool loading() const { return _loading; }

  void setQuestionIndex(std::size_t index);
  void toggle(std::int64_t questionId, std::size_t option);
  void submit();
  // Clears the load error and loads again.
  void retry();

 private:
  async::Task<void> _load();
  async::Task<void> _send();
  void _startLoad();
  void _updatePoll();

  std::string _roundId;
  provider::LiveVotingRequests& _api;
  RoundUi& _ui;
  std::shared_ptr<models::StudentRound> _round;
  std::optional<provider::LiveVotingException> _loadError;
  std::map<std::int64_t, std::vector<bool>> _selections;
  std::size_t _questionIndex = 0;
  bool _submitting = false;
  bool _loading = false;
  async::RepeatingTimer _poll;
  std::optional<async::Task<void>> _loadTask;
  std::optional<async::Task<void>> _sendTask;
  async::Liveness _liveness;
};

}  // namespace live_voting
