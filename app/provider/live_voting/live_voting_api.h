// The student side's client of the live-voting service of the class presentations: rounds, the
// own answers and the leaderboards, under "presentation/voting/student/" on the first API
// address. It builds its paths, reads its answers and maps its failures itself; nothing of it
// passes the response cache or the offline request queue.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/json/value.hpp>

#include "models/models/live_voting.h"
#include "platform/async/change_notifier.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"

namespace http {
class RequestFailure;
}
namespace network {
class DioParser;
}

namespace provider {

// The one failure of live voting: the server's error code, the HTTP status, and whether no
// answer arrived at all. Screens show `message()` and decide on `code`.
class LiveVotingException : public std::runtime_error {
 public:
  LiveVotingException(std::optional<std::string> code, std::optional<int> statusCode, bool offline);

  // From a failed exchange: the body's text `code` when the answer is a JSON object.
  static LiveVotingException fromDio(const http::RequestFailure& failure);

  // The looked-up text for the person, by code first, then by the lack of an answer.
  std::string message() const;

  std::optional<std::string> code;
  std::optional<int> statusCode;
  bool offline;
};

// A request's answer, or its failure as live voting reports it. A failure of any other kind is
// logged as unhandled under `where` and counts as one without an answer's details.
template <typename T>
struct LiveVotingOutcome {
  std::optional<T> value;
  std::optional<LiveVotingException> failure;
};

template <typename T>
async::Task<LiveVotingOutcome<T>> attemptLiveVoting(async::Task<T> request, const char* where) {
  LiveVotingOutcome<T> out;
  try {
    out.value = co_await std::move(request);
  } catch (const LiveVotingException& e) {
    out.failure = e;
  } catch (...) {
    async::reportUnhandled(std::current_exception(), where);
    out.failure = LiveVotingException(std::nullopt, std::nullopt, false);
  }
  co_return out;
}

// The options of a question chosen by the student (in order), true where chosen.
using LiveVotingSelections = std::vector<std::pair<std::int64_t, std::vector<bool>>>;

// The requests of live voting as the screens send them; LiveVotingApi sends them to the server,
// a test's fake answers them itself. Called on the main loop. Each fails with LiveVotingException
// when the exchange fails (no answer, time-out, an error status), and with the records' CastError
// or FormatError for an answer that does not read.
class LiveVotingRequests {
 public:
  virtual ~LiveVotingRequests() = default;
  virtual async::Task<records::List<models::StudentRound>> rounds() = 0;
  virtual async::Task<std::shared_ptr<models::StudentRound>> round(std::string roundId) = 0;
  virtual async::Task<std::shared_ptr<models::StudentRound>> answer(std::string roundId,
                                                                    LiveVotingSelections selections) = 0;
  virtual async::Task<std::shared_ptr<models::Leaderboard>> leaderboard(models::LeaderboardScope scope, std::string id) = 0;
};

class LiveVotingApi : public LiveVotingRequests {
 public:
  explicit LiveVotingApi(std::shared_ptr<network::DioParser> api);

  async::Task<records::List<models::StudentRound>> rounds() override;
  async::Task<std::shared_ptr<models::StudentRound>> round(std::string roundId) override;
  async::Task<std::shared_ptr<models::StudentRound>> answer(std::string roundId, LiveVotingSelections selections) override;
  async::Task<std::shared_ptr<models::Leaderboard>> leaderboard(models::LeaderboardScope scope, std::string id) override;

  // The path of a leaderboard below the service's prefix, ids percent-encoded.
  static std::string leaderboardPath(models::LeaderboardScope scope, const std::string& id);
  // The address of a path below the service's prefix on the first API address.
  std::string addressOf(const std::string& path) const;

 private:
  async::Task<boost::json::value> _request(std::string method, std::string path, std::optional<boost::json::value> body);

  std::shared_ptr<network::DioParser> _api;
};

// The most options a question is shown and answered with. The server announces each question's
// count, and it sizes the flags and the boxes: a count from a broken or hostile server must not
// decide how much the program allocates. More than any catalogue question has.
inline constexpr std::int64_t kMaxAnswerOptions = 10;
// The announced count of options within 0 and kMaxAnswerOptions.
std::size_t optionCount(std::int64_t announced);

// The bits of a bit set as one flag per option, for optionCount(options) options.
std::vector<bool> flagsOfBits(std::optional<std::int64_t> bits, std::int64_t options);

// The title when it holds more than blanks, else "Live-Voting".
std::string displayTitle(const models::StudentRound& round);
// The student's own answer to a catalogue question, or null.
std::shared_ptr<models::LiveVotingOwnAnswer> answerFor(const models::LiveVotingMine& mine, std::int64_t questionId);
// The first entry of the student, or null.
std::shared_ptr<models::LeaderboardEntry> entryOf(const models::Leaderboard& board, const std::string& studentId);
// The axis label of step `index` (from 0): "Frage n" for a round, the label or "Voting n" for a
// lesson, the label or the day "dd.MM." in the device's zone for a course.
std::string stepLabel(const models::Leaderboard& board, std::size_t index);

// Counts the push messages that announce a round; the open-rounds card reloads on every change.
class LiveVotingRefreshCounter : public async::ChangeNotifier {
 public:
  std::int64_t value() const { return _value; }
  void bump() {
    ++_value;
    notifyListeners();
  }

 private:
  std::int64_t _value = 0;
};

// The client of the program, over the application provider's executor, made on first use.
LiveVotingApi& liveVotingApiProvider();
LiveVotingRefreshCounter& liveVotingRefreshProvider();

}  // namespace provider
