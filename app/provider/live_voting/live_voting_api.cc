/*
 * Sends the live-voting requests, turns their answers into models and offers the small helpers
 * that prepare those models for display. Each request method builds a path and awaits _request,
 * which forms the address, sends, converts a failed exchange into LiveVotingException and parses
 * the body. The method then checks the JSON's outer shape before the model reads it. The helpers
 * work on their arguments alone and bound or replace values that are missing or out of range.
 */
#include "provider/live_voting/live_voting_api.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>

#include "intl/intl_localizations.h"
#include "models/records/errors.h"
#include "models/records/instant.h"
#include "platform/http/failure.h"
#include "platform/http/http_client.h"
#include "platform/json/json.h"
#include "provider/api/api_provider.h"
#include "provider/api_base/api_base_core.h"
#include "utils/network/dio_parser.h"

namespace provider {

namespace bj = boost::json;

namespace {

// Addresses are joined by plain concatenation: the base URL must end with a slash, and a path
// starts without one.
constexpr const char* kPrefix = "presentation/voting/student/";

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The result refers into `value`, so callers keep the parsed answer in a named local while they
// read from it.
const bj::object& answerObject(const bj::value& value) {
  if (!value.is_object()) throw records::CastError("object", json::kindName(value.kind()), "");
  return value.get_object();
}

}  // namespace

// The base class is initialised before the members, so its text is built from the parameter `code`
// before that is moved away. A missing part is written as "null".
LiveVotingException::LiveVotingException(std::optional<std::string> code, std::optional<int> statusCode, bool offline)
    : std::runtime_error("LiveVotingException(" + (statusCode ? std::to_string(*statusCode) : std::string("null")) + ", " +
                         code.value_or("null") + ")"),
      code(std::move(code)),
      statusCode(statusCode),
      offline(offline) {}

LiveVotingException LiveVotingException::fromDio(const http::RequestFailure& failure) {
  const auto& response = failure.response();
  // A failure without a response means that no answer arrived; this is the one case here that sets
  // `offline`.
  if (!response) return LiveVotingException(std::nullopt, std::nullopt, true);
  std::optional<std::string> code;
  try {
    const bj::value body = json::parse(response->body);
    // The code is taken only when the body is an object and its "code" is a string; otherwise it
    // stays empty and the status remains.
    if (const auto* object = body.if_object())
      if (const auto* value = object->if_contains("code"); value && value->is_string())
        code = std::string(value->get_string());
  } catch (const json::ParseError&) {
    // A body that is no JSON carries no code: the status alone says what failed.
  }
  return LiveVotingException(std::move(code), response->status, false);
}

std::string LiveVotingException::message() const {
  // An empty optional equals none of these texts, so a failure without a code falls through to the
  // `offline` test, and an unknown code of an answered request to the general text.
  if (code == "round_closed") return intl::intl("Das Live-Voting ist bereits beendet.");
  if (code == "already_answered") return intl::intl("Du hast bei diesem Live-Voting bereits abgestimmt.");
  if (code == "not_in_course") return intl::intl("Du bist nicht in diesem Kurs eingetragen.");
  if (code == "round_not_found") return intl::intl("Dieses Live-Voting wurde nicht gefunden.");
  if (code == "lesson_not_found") return intl::intl("Dieser Kurstermin wurde nicht gefunden.");
  if (code == "no_driving_school") return intl::intl("Du bist keiner Fahrschule zugeordnet.");
  if (offline) return intl::intl("Keine Verbindung. Bitte prüfe deine Internetverbindung und versuche es erneut.");
  return intl::intl("Etwas ist schiefgelaufen. Bitte versuche es erneut.");
}

LiveVotingApi::LiveVotingApi(std::shared_ptr<network::DioParser> api) : _api(std::move(api)) {}

std::string LiveVotingApi::addressOf(const std::string& path) const {
  // Checked first because front() on an empty list is undefined. _request calls this outside its
  // try block, so the error reaches the caller as a plain runtime_error, not as
  // LiveVotingException.
  if (_api->baseUrls().empty()) throw std::runtime_error("All base paths failed.");
  return _api->baseUrls().front() + kPrefix + path;
}

std::string LiveVotingApi::leaderboardPath(models::LeaderboardScope scope, const std::string& id) {
  const char* collection = scope == models::LeaderboardScope::lesson   ? "lessons/"
                           : scope == models::LeaderboardScope::course ? "courses/"
                                                                       : "rounds/";
  // Lesson "7" gives "lessons/7/leaderboard". Encoding the id keeps a slash in it from adding a
  // path segment.
  return collection + api_base::pathSegment(id) + "/leaderboard";
}

async::Task<bj::value> LiveVotingApi::_request(std::string method, std::string path, std::optional<bj::value> body) {
  auto request = std::make_shared<http::Request>();
  request->method = std::move(method);
  request->url = addressOf(path);
  // Rounds change by the second during a class: an answer is never stored nor served again.
  request->cachePolicy = http::CachePolicy::NoCache;
  request->maxBodyBytes = network::answerSizeLimits().of(network::AnswerSize::Standard);
  // Requests without a body get no content type either.
  if (body) {
    request->body = json::write(*body);
    request->bodyContentType = "application/json";
  }
  // Carries the failure out of the handler, so parsing is reached only with a response. Exceptions
  // of other types pass through unchanged.
  std::optional<LiveVotingException> failed;
  http::Response response;
  try {
    response = co_await _api->client()->send(request);
  } catch (const http::RequestFailure& failure) {
    failed = LiveVotingException::fromDio(failure);
  }
  if (failed) throw *failed;
  co_return json::parse(response.body);
}

async::Task<records::List<models::StudentRound>> LiveVotingApi::rounds() {
  const bj::value answer = co_await _request("GET", "rounds", std::nullopt);
  const bj::value* list = answerObject(answer).if_contains("rounds");
  // A missing or null "rounds" counts as no rounds; any other value that is not a list is an
  // error.
  if (!list || list->is_null()) co_return records::List<models::StudentRound>{};
  if (!list->is_array()) throw records::CastError("list", json::kindName(list->kind()), "rounds");
  co_return models::StudentRound::parseList(list->get_array());
}

async::Task<std::shared_ptr<models::StudentRound>> LiveVotingApi::round(std::string roundId) {
  const bj::value answer = co_await _request("GET", "rounds/" + api_base::pathSegment(roundId), std::nullopt);
  co_return models::StudentRound::fromJson(answerObject(answer));
}

async::Task<std::shared_ptr<models::StudentRound>> LiveVotingApi::answer(std::string roundId,
                                                                         LiveVotingSelections selections) {
  bj::array answers;
  // A question's flags go out in option order as booleans: id 12 with {false, true} becomes
  // {"questionId": 12, "selected": [false, true]}.
  for (const auto& [questionId, flags] : selections) {
    bj::array selected;
    for (bool flag : flags) selected.push_back(flag);
    answers.push_back(bj::object{{"questionId", questionId}, {"selected", std::move(selected)}});
  }
  bj::value body = bj::object{{"answers", std::move(answers)}};
  const bj::value answer = co_await _request("POST", "rounds/" + api_base::pathSegment(roundId) + "/answers",
                                             std::move(body));
  co_return models::StudentRound::fromJson(answerObject(answer));
}

async::Task<std::shared_ptr<models::Leaderboard>> LiveVotingApi::leaderboard(models::LeaderboardScope scope,
                                                                             std::string id) {
  const bj::value answer = co_await _request("GET", leaderboardPath(scope, id), std::nullopt);
  co_return models::Leaderboard::fromJson(answerObject(answer));
}

std::size_t optionCount(std::int64_t announced) {
  // Clamped before the cast, since a negative count would turn into a huge unsigned one: -3 gives
  // 0, 4 gives 4, 25 gives 10.
  return static_cast<std::size_t>(std::clamp<std::int64_t>(announced, 0, kMaxAnswerOptions));
}

std::vector<bool> flagsOfBits(std::optional<std::int64_t> bits, std::int64_t options) {
  std::vector<bool> flags(optionCount(options), false);
  // No bit set means that nothing is chosen, yet the result still has one flag per option.
  if (!bits) return flags;
  const auto value = static_cast<std::uint64_t>(*bits);
  // Bit 0 is the first option: bits 5 with 4 options give true, false, true, false. Bits beyond
  // the options are ignored. Shifting by 64 or more is undefined, so the second bound matters if
  // kMaxAnswerOptions is ever raised above 64.
  for (std::size_t i = 0; i < flags.size() && i < 64; ++i) flags[i] = ((value >> i) & 1) != 0;
  return flags;
}

std::string displayTitle(const models::StudentRound& round) {
  // Trimming serves only the test; a title with content is returned with its blanks.
  return trimmed(round.title).empty() ? intl::intl("Live-Voting") : round.title;
}

std::shared_ptr<models::LiveVotingOwnAnswer> answerFor(const models::LiveVotingMine& mine, std::int64_t questionId) {
  // The caller shares ownership of the answer found, so it may outlive `mine`.
  for (const auto& answer : mine.answers)
    if (answer->questionId == questionId) return answer;
  return nullptr;
}

std::shared_ptr<models::LeaderboardEntry> entryOf(const models::Leaderboard& board, const std::string& studentId) {
  for (const auto& entry : board.entries)
    if (entry->studentId == studentId) return entry;
  return nullptr;
}

std::string stepLabel(const models::Leaderboard& board, std::size_t index) {
  if (index >= board.steps.size()) return {};
  const auto& step = *board.steps[index];
  const std::string label = trimmed(step.label);
  switch (board.scope) {
    // A round has no fallback: a blank label leaves the number empty.
    case models::LeaderboardScope::round: return intl::intl("Frage {number}", {{"number", label}});
    case models::LeaderboardScope::lesson:
      // Steps count from 0 and people from 1, so an unlabelled first step reads "Voting 1".
      return label.empty() ? intl::intl("Voting {number}", {{"number", std::to_string(index + 1)}}) : label;
    case models::LeaderboardScope::course: {
      if (!label.empty()) return label;
      // Moved to local time before the date is taken, because near midnight the local day differs
      // from the UTC day.
      const auto day = records::civilDateOfMicros(records::utcToLocalMicros(step.at.micros));
      // "05.03." needs six characters and the terminating zero, which fits in eight.
      char text[8];
      std::snprintf(text, sizeof text, "%02u.%02u.", day.day, day.month);
      return text;
    }
  }
  // Reached only when the scope is none of the three values, as each case returns.
  return label;
}

LiveVotingApi& liveVotingApiProvider() {
  // The shared pointer is built with an empty owner: it points at the application provider's
  // object without keeping it alive or deleting it. That object must therefore exist as long as
  // this client, which is not destroyed.
  static LiveVotingApi* api = new LiveVotingApi(
      std::shared_ptr<network::DioParser>(std::shared_ptr<network::DioParser>{}, &ApiProvider::instance().api()));
  return *api;
}

LiveVotingRefreshCounter& liveVotingRefreshProvider() {
  static LiveVotingRefreshCounter* counter = new LiveVotingRefreshCounter;
  return *counter;
}

}  // namespace provider
