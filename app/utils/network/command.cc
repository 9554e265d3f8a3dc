/*
 * Gives a command one request id for as long as its outcome is open, and decides after each failed
 * try whether to send again. A CommandTry derives a key from what is sent and takes the id for it
 * from the process-wide CommandIds. Its caller then loops: options for the try, then answered on
 * success or again on failure. A return from again means send once more, a throw ends the command.
 */
#include "utils/network/command.h"

#include <glib.h>

#include "platform/http/uuid.h"
#include "platform/json/json.h"
#include "platform/async/timer.h"
#include "ui/log/logger.h"
#include "utils/network/dio.h"

namespace network {

namespace {

const ui::Logger kCommandLog("command");

// Open ids are few (a person presses one thing at a time); the oldest go first past this.
constexpr std::size_t kMaxOpenIds = 64;

// Hashes by length, so zero bytes in a body count too. The result is a hex string, and GLib's copy
// is freed here.
std::string digest(const std::string& text) {
  gchar* sum = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string out(sum);
  g_free(sum);
  return out;
}

// A multipart body without its boundary, which is new on every build of the same form.
std::string withoutBoundary(const Multipart& form) {
  const std::size_t at = form.contentType.find("boundary=");
  if (at == std::string::npos) return form.body;
  const std::string boundary = form.contentType.substr(at + 9);
  if (boundary.empty()) return form.body;
  std::string body = form.body;
  // After an erase the rest moves up to the same position, so the search goes on from there. With
  // the boundary left in, the same form would get a new key and a new id on each press.
  for (std::size_t found = body.find(boundary); found != std::string::npos; found = body.find(boundary, found))
    body.erase(found, boundary.size());
  return body;
}

}  // namespace

ResendPolicy& resendPolicy() {
  static ResendPolicy policy;
  return policy;
}

AnswerOutcome outcomeOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const http::RequestFailure& request) {
    const auto status = request.status();
    if (!status) return request.kind() == http::FailureKind::Cancelled ? AnswerOutcome::open : AnswerOutcome::lost;
    // A 2xx fails only when its body does not read: cut, or not JSON.
    if (*status >= 200 && *status <= 299) return AnswerOutcome::lost;
    if (*status >= 400 && *status <= 499) return AnswerOutcome::definite;
    return AnswerOutcome::open;
  } catch (...) {
    return AnswerOutcome::open;
  }
}

CommandIds& CommandIds::instance() {
  static CommandIds ids;
  return ids;
}

std::string CommandIds::take(const std::string& key) {
  if (auto found = _ids.find(key); found != _ids.end()) return found->second;
  // Eviction goes by when an id was first taken; reusing one does not move it back. An evicted
  // command gets a fresh id next time.
  while (_order.size() >= kMaxOpenIds) {
    _ids.erase(_order.front());
    _order.pop_front();
  }
  const std::string id = http::uuidV4();
  _ids.emplace(key, id);
  _order.push_back(key);
  return id;
}

void CommandIds::settle(const std::string& key) {
  // Both containers have to change together, as take measures the queue but looks up in the map.
  // An unknown key changes nothing.
  if (_ids.erase(key)) std::erase(_order, key);
}

std::size_t CommandIds::openCount() const { return _ids.size(); }

void CommandIds::clear() {
  _ids.clear();
  _order.clear();
}

std::string CommandIds::keyOf(const std::string& operation, const std::string& path, const Query& query, const Body& body) {
  std::string text = operation + "\n" + DioParser::withQuery(path, query) + "\n";
  // Another account's same command is another command.
  try {
    if (const auto token = requestStamps().authToken()) text += *token;
  } catch (const std::exception&) {
    // No token to be read (no keyring): the key is that of a signed-out command.
  }
  text += "\n";
  if (const auto* json = std::get_if<boost::json::value>(&body)) text += json::write(*json);
  else if (const auto* written = std::get_if<JsonText>(&body)) text += written->text;
  else if (const auto* form = std::get_if<Multipart>(&body)) text += withoutBoundary(*form);
  return digest(text);
}

// The members are initialised in their declared order: the key reads _operation, since the
// parameter has been moved from, and the id needs the key.
CommandTry::CommandTry(std::string operation, std::string method, std::string path, const Query& query, const Body& body)
    : _operation(std::move(operation)),
      _method(std::move(method)),
      _key(CommandIds::keyOf(_operation, path, query, body)),
      _id(CommandIds::instance().take(_key)),
      _pause(resendPolicy().firstPause) {}

RequestOptions CommandTry::options(AnswerSize size) const {
  RequestOptions options;
  options.size = size;
  options.requestId = _id;
  if (_attempt > 1) options.retry = _attempt;
  return options;
}

void CommandTry::answered() { CommandIds::instance().settle(_key); }

async::Task<void> CommandTry::again(std::exception_ptr failure) {
  const AnswerOutcome outcome = outcomeOf(failure);
  if (outcome == AnswerOutcome::definite) CommandIds::instance().settle(_key);
  // With 3 tries and a first pause of 500 ms, the second try follows after 500 ms and the third
  // after 1000 ms; if that is lost too, the failure is thrown.
  if (outcome == AnswerOutcome::lost && _attempt < resendPolicy().tries) {
    kCommandLog.debug(_operation + ": try " + std::to_string(_attempt) + " lost its answer, asking again");
    ++_attempt;
    co_await async::sleepFor(_pause, resendPolicy().clock ? *resendPolicy().clock : async::defaultClock());
    _pause *= 2;
    co_return;
  }
  if (outcome == AnswerOutcome::lost) {
    kCommandLog.debug(_operation + ": no answer after " + std::to_string(_attempt) + " tries; the id is kept");
    try {
      std::rethrow_exception(failure);
    } catch (const CommandFailure&) {
      throw;
    } catch (const http::RequestFailure& request) {
      throw CommandFailure(request, _operation);
    }
  }
  std::rethrow_exception(failure);
}

}  // namespace network
