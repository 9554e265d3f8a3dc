// Commands: the writes a person starts and waits for (a booking, a cancellation, a confirmation,
// a payment mail, a vote, feedback, a rating, a signature, a training value, an attendance, the
// ticket exchange). The server knows a repetition by its X-Request-ID alone and answers it from
// its ledger, so a command whose answer was lost on the way (a transport failure, the whole-answer
// deadline, a cut, oversize or unreadable answer) is sent again under the same id, after a pause
// that doubles, before the caller hears anything. Once the tries are used up the id stays with
// the command until a definite answer arrives (a 2xx that reads, or a 4xx): the person's next
// press of the same command (same route, same body, same account) goes under it too, and a
// repeat that the server answers from its ledger counts as the first answer. Commands are never
// queued for later.
#pragma once

#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <string>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/http/failure.h"
#include "utils/network/dio_parser.h"

namespace network {

// How often and after which pauses a lost answer is asked for again. Process-wide; tests
// shorten the pauses.
struct ResendPolicy {
  int tries = 3;
  async::Duration firstPause = std::chrono::milliseconds(500);
  async::Clock* clock = nullptr;  // the default clock when none
};
ResendPolicy& resendPolicy();

// What a failed try says about the server's state.
enum class AnswerOutcome {
  // A 2xx that reads, or a 4xx: the server has decided.
  definite,
  // Nothing readable came back: the server may or may not have applied it.
  lost,
  // Anything else (a 5xx, a cancellation, a 2xx whose record is incomplete): no resend now, but
  // the next press keeps the id.
  open,
};
AnswerOutcome outcomeOf(std::exception_ptr failure);

// The failure of a command whose answer never came (or came unreadable): the request failure
// it was, with the command's operation name, so the banner can say what was not done.
class CommandFailure : public http::RequestFailure {
 public:
  CommandFailure(const http::RequestFailure& failure, std::string operation)
      : http::RequestFailure(failure), _operation(std::move(operation)) {}
  const std::string& operation() const { return _operation; }

 private:
  std::string _operation;
};

// The request ids of commands whose outcome is still open, by what they send.
class CommandIds {
 public:
  static CommandIds& instance();
  // The open id of this command, or a fresh one that is kept from now on.
  std::string take(const std::string& key);
  // The command has its definite answer: its next send gets a fresh id.
  void settle(const std::string& key);
  std::size_t openCount() const;
  void clear();

  // Route, query, body and the account that sends it, as one digest.
  static std::string keyOf(const std::string& operation, const std::string& path, const Query& query, const Body& body);

 private:
  std::map<std::string, std::string> _ids;
  std::deque<std::string> _order;
};

// One command from its first try to its outcome.
class CommandTry {
 public:
  CommandTry(std::string operation, std::string method, std::string path, const Query& query, const Body& body);

  // The options of the next try: the command's request id, the try's number.
  RequestOptions options(AnswerSize size) const;
  // The answer arrived and read.
  void answered();
  // After a failed try: returns once the pause before the next try has passed; throws the
  // failure when there is no next try (as a CommandFailure when nothing readable came back).
  async::Task<void> again(std::exception_ptr failure);
  int attempt() const { return _attempt; }

 private:
  std::string _operation;
  std::string _method;
  std::string _key;
  std::string _id;
  int _attempt = 1;
  async::Duration _pause;
};

// Sends the command through `api` by the rules above.
template <class T>
async::Task<std::optional<T>> sendCommand(DioParser& api, std::string operation, std::string method, std::string path,
                                          Query query, Body body, AnswerSize size = AnswerSize::Standard) {
  CommandTry command(operation, method, path, query, body);
  for (;;) {
    auto [value, failure] = co_await async::tryAwait(api.write<T>(method, path, body, query, command.options(size)));
    if (!failure) {
      command.answered();
      co_return std::move(value);
    }
    co_await command.again(failure);
  }
}

}  // namespace network
