// The live-voting service of the class presentations, under presentation/voting/student/.
// Its failures carry a "code" the client turns into its messages.

#include "endpoints.h"
#include "endpoints_support.h"

namespace platform_server {

namespace {

constexpr const char* kPrefix = "presentation/voting/student/";

[[noreturn]] void votingError(unsigned status, const char* code, const std::string& message) {
  throw HttpError(status, json::object{{"code", code}, {"error", message}}, message);
}

const json::object& voting(const Exchange& ex) { return ex.world.doc("live_voting").as_object(); }

const json::object& roundNamed(const Exchange& ex, const std::string& id) {
  const json::object* round = findBy(voting(ex).at("rounds").as_array(), "id", json::value(id));
  if (!round) votingError(404, "round_not_found", "round not found");
  return *round;
}

// A round as this student sees it: with the own answers once given, counted among the participants.
json::object roundFor(const Exchange& ex, const json::object& round) {
  json::object r = round;
  const json::value* mine = personalDoc(ex, "voting").as_object().if_contains(std::string(round.at("id").as_string()));
  r["mine"] = mine ? *mine : json::value(nullptr);
  if (mine) r["participants"] = r.at("participants").as_int64() + 1;
  return r;
}

Reply rounds(Exchange& ex) {
  json::array list;
  for (const auto& round : voting(ex).at("rounds").as_array()) list.push_back(roundFor(ex, round.as_object()));
  return Reply::json(json::object{{"rounds", std::move(list)}});
}

Reply round(Exchange& ex) { return Reply::json(roundFor(ex, roundNamed(ex, ex.param("roundId")))); }

Reply answer(Exchange& ex) {
  const std::string id = ex.param("roundId");
  const json::object& round = roundNamed(ex, id);
  if (!round.at("open").as_bool() || !round.at("closedAt").is_null()) votingError(409, "round_closed", "the round is closed");
  if (personalDoc(ex, "voting").as_object().contains(id)) votingError(409, "already_answered", "already answered");
  const json::object body = ex.jsonBody();
  const json::object& solutions = voting(ex).at("solutions").as_object().at(id).as_object();
  json::array own;
  std::int64_t points = 0;
  for (const auto& item : field::list(body, "answers")) {
    if (!item.is_object()) throw HttpError(400, "answers must hold objects");
    const auto& a = item.as_object();
    const std::int64_t questionId = field::integer(a, "questionId");
    const json::object* question = findBy(round.at("questions").as_array(), "id", json::value(questionId));
    if (!question) throw HttpError(400, "question " + std::to_string(questionId) + " is not in this round");
    const json::array& selected = field::list(a, "selected");
    if (static_cast<std::int64_t>(selected.size()) > question->at("answers").as_int64())
      throw HttpError(400, "more selections than answer options");
    std::int64_t bits = 0;
    for (std::size_t i = 0; i < selected.size(); ++i) {
      if (!selected[i].is_bool()) throw HttpError(400, "selected must hold true or false");
      if (selected[i].get_bool()) bits |= std::int64_t(1) << i;
    }
    if (bits == solutions.at(std::to_string(questionId)).as_int64()) points += 100;
    own.push_back(json::object{{"questionId", questionId}, {"selected", bits}, {"correct", nullptr}});
  }
  changePersonal(ex, "voting").as_object()[id] = json::object{{"answeredAt", nowIso()}, {"points", points}, {"answers", std::move(own)}};
  return Reply::json(roundFor(ex, roundNamed(ex, id)));
}

Reply leaderboard(Exchange& ex, const char* scope, const char* param) {
  const json::value* board = voting(ex).at("leaderboards").as_object().if_contains(std::string(scope) + ":" + ex.param(param));
  if (!board) {
    if (std::string_view(scope) == "lesson") votingError(404, "lesson_not_found", "course lesson not found");
    votingError(404, "round_not_found", "no leaderboard");
  }
  return Reply::json(*board);
}

}  // namespace

void addVotingRoutes(RouteTable& t) {
  using A = Access;
  const std::string p = kPrefix;
  t.add({"getLiveVotingRounds", "GET", p + "rounds", A::Student, "StudentRounds", rounds});
  t.add({"getLiveVotingRound", "GET", p + "rounds/{roundId}", A::Student, "StudentRound", round});
  t.add({"postLiveVotingAnswers", "POST", p + "rounds/{roundId}/answers", A::Student, "StudentRound", answer});
  t.add({"getLiveVotingRoundLeaderboard", "GET", p + "rounds/{roundId}/leaderboard", A::Student, "Leaderboard",
         [](Exchange& ex) { return leaderboard(ex, "round", "roundId"); }});
  t.add({"getLiveVotingLessonLeaderboard", "GET", p + "lessons/{lessonId}/leaderboard", A::Student, "Leaderboard",
         [](Exchange& ex) { return leaderboard(ex, "lesson", "lessonId"); }});
  t.add({"getLiveVotingCourseLeaderboard", "GET", p + "courses/{courseId}/leaderboard", A::Student, "Leaderboard",
         [](Exchange& ex) { return leaderboard(ex, "course", "courseId"); }});
}

}  // namespace platform_server
