// The live-voting service of the class presentations, under presentation/voting/student/.
// Its failures carry a "code" the client turns into its messages.
//
// A round runs as in a class: open (classmates' answers arrive, the student answers once), closed,
// revealed; the control path moves it on and adds classmates' answers. Leaderboards are counted
// from every answer of the rounds in their scope (one round, a course lesson, the course), with the
// asking student among them once answered.

#include <algorithm>
#include <map>

#include "endpoints.h"
#include "endpoints_support.h"

namespace platform_server {

namespace {

constexpr const char* kPrefix = "presentation/voting/student/";
// Given for an exact match only: a question with two right options earns nothing when just one of
// them is selected.
constexpr std::int64_t kPointsPerQuestion = 100;

// The message goes into the body beside the code and into the exception as well. Being noreturn,
// it lets callers go on as if their check had passed.
[[noreturn]] void votingError(unsigned status, const char* code, const std::string& message) {
  throw HttpError(status, json::object{{"code", code}, {"error", message}}, message);
}

// The document shared by all students: rounds, solutions and classmates' answers. The asking
// student's own answers are kept apart, in the personal document "voting".
const json::object& voting(const World& world) { return world.doc("live_voting").as_object(); }

// Points into the world's document, or is null for an unknown id; roundNamed turns that null into
// a 404.
const json::object* findRound(const World& world, const std::string& id) {
  return findBy(voting(world).at("rounds").as_array(), "id", json::value(id));
}

const json::object& roundNamed(const World& world, const std::string& id) {
  const json::object* round = findRound(world, id);
  if (!round) votingError(404, "round_not_found", "round not found");
  return *round;
}

// Solutions are keyed by round id and then by the question id as decimal text, since JSON keys are
// strings. The result is a bit mask in the form answer() builds, so one integer comparison decides
// a question. A round or question without a solution makes at() throw.
std::int64_t solutionOf(const World& world, const std::string& roundId, std::int64_t questionId) {
  return voting(world).at("solutions").as_object().at(roundId).as_object().at(std::to_string(questionId)).as_int64();
}

// One voter's answer bits per question of one round.
using Answers = std::map<std::int64_t, std::int64_t>;

// One line of a leaderboard before counting. A round missing from byRound was not answered by this
// voter, which differs from answering it wrongly.
struct Voter {
  std::string name;
  std::map<std::string, Answers> byRound;
};

// The asking student: "Anna H.".
std::string shortName(const json::object& student) {
  // Without a surname the space and the dot are dropped too, leaving just "Anna".
  const std::string surname = field::optionalText(student, "surname").value_or("");
  return field::optionalText(student, "firstname").value_or("") + (surname.empty() ? "" : " " + surname.substr(0, 1) + ".");
}

// Brings the stored list into the same map form as the classmates' answers, so boardOf counts both
// alike.
Answers ownAnswers(const json::object& mine) {
  Answers answers;
  for (const auto& a : mine.at("answers").as_array()) answers[a.at("questionId").as_int64()] = a.at("selected").as_int64();
  return answers;
}

// Every voter of the given rounds: the classmates of the seed and the control path, then the
// asking student when answered.
std::map<std::string, Voter> votersOf(Exchange& ex, const std::vector<const json::object*>& rounds, std::string& me) {
  // Keyed by student id, which gathers a voter's rounds under one entry and fixes the order
  // boardOf falls back on for equal ranks.
  std::map<std::string, Voter> voters;
  const json::object& classmates = voting(ex.world).at("classmates").as_object();
  for (const json::object* round : rounds) {
    const std::string id(round->at("id").as_string());
    const json::value* list = classmates.if_contains(id);
    // A round no classmate has answered may have no list at all.
    if (!list) continue;
    for (const auto& c : list->as_array()) {
      // Creates the voter at the first round and finds the same one again at later rounds.
      Voter& voter = voters[std::string(c.at("studentId").as_string())];
      voter.name = c.at("name").as_string();
      Answers& answers = voter.byRound[id];
      for (const auto& [question, bits] : c.at("answers").as_object())
        answers[std::stoll(std::string(question))] = bits.as_int64();
    }
  }
  const json::object& student = studentOf(ex);
  // Set even when the student has answered none of the rounds; boardOf then finds no entry to mark
  // as "me".
  me = student.at("id").as_string();
  const json::object& own = personalDoc(ex, "voting").as_object();
  for (const json::object* round : rounds) {
    const std::string id(round->at("id").as_string());
    if (const json::value* mine = own.if_contains(id)) {
      Voter& voter = voters[me];
      voter.name = shortName(student);
      // Written after the classmates, so the student's own answers win should an entry with the
      // same id exist for this round.
      voter.byRound[id] = ownAnswers(mine->as_object());
    }
  }
  return voters;
}

// Competition ranks (1, 2, 2, 4) of points, highest first.
std::map<std::string, std::int64_t> ranksOf(const std::map<std::string, std::int64_t>& points) {
  // A rank is one more than the number of voters with strictly more points. With 300, 200, 200 and
  // 100 points, both 200s have one voter above and get 2, while 100 has three above and gets 4.
  std::map<std::string, std::int64_t> ranks;
  for (const auto& [id, p] : points) {
    std::int64_t above = 0;
    for (const auto& [other, q] : points) above += q > p ? 1 : 0;
    ranks[id] = above + 1;
  }
  return ranks;
}

// The board of a scope over its closed rounds, in the order they started.
json::object boardOf(Exchange& ex, const std::string& scope, const std::string& id) {
  // Works in four stages: pick the scope's closed rounds, cut them into steps, add up each voter's
  // points step by step, then rank and write the entries. The points are counted afresh from the
  // answers at each call; the total stored with the student's own answers is not used.
  std::vector<const json::object*> rounds;
  for (const auto& r : voting(ex.world).at("rounds").as_array()) {
    const json::object& round = r.as_object();
    const char* key = scope == "round" ? "id" : scope == "lesson" ? "courseLessonId" : "courseId";
    if (round.at(key).as_string() == id) rounds.push_back(&round);
  }
  // Tested before the open rounds are dropped, so an unknown id is a 404 while a known round that
  // is still open gives a board with no steps and no entries.
  if (rounds.empty()) {
    if (scope == "lesson") votingError(404, "lesson_not_found", "course lesson not found");
    if (scope == "course") votingError(404, "not_in_course", "no such course");
    votingError(404, "round_not_found", "round not found");
  }
  // Closing is enough to be counted; a round need not be revealed yet.
  std::erase_if(rounds, [](const json::object* r) { return r->at("closedAt").is_null(); });
  // The instants are compared as text, which follows time only while they share one fixed-width
  // format in UTC. This order decides the order of the steps, and so which step is the last one.
  std::stable_sort(rounds.begin(), rounds.end(), [](const json::object* a, const json::object* b) {
    return a->at("startedAt").as_string() < b->at("startedAt").as_string();
  });

  // The steps: the questions of a round, the rounds of a lesson, the lessons of a course; each
  // step holds the (round, question) pairs it adds.
  struct Step {
    // One point on the time axis of the series. The round id goes with each question because
    // answers are looked up per round.
    std::string id, label, at;
    std::vector<std::pair<std::string, std::int64_t>> questions;
  };
  std::vector<Step> steps;
  for (const json::object* round : rounds) {
    const std::string roundId(round->at("id").as_string());
    const std::string at(round->at("closedAt").as_string());
    std::vector<std::pair<std::string, std::int64_t>> questions;
    for (const auto& q : round->at("questions").as_array()) questions.emplace_back(roundId, q.at("id").as_int64());
    if (scope == "round") {
      // The label is the question's place counted from 1, while the id stays the question's own.
      // All steps of a round share its closing time.
      for (std::size_t i = 0; i < questions.size(); ++i)
        steps.push_back({std::to_string(questions[i].second), std::to_string(i + 1), at, {questions[i]}});
    } else if (scope == "lesson") {
      steps.push_back({roundId, "", at, questions});
    } else {
      const std::string lesson(round->at("courseLessonId").as_string());
      // Rounds of one lesson need not follow each other; a later one joins the step its lesson
      // already has.
      auto it = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.id == lesson; });
      // insert may move the vector's storage, so the iterator it returns is the one to go on with.
      if (it == steps.end()) it = steps.insert(steps.end(), Step{lesson, "", at, {}});
      // Overwritten by each further round, so the lesson carries the closing time of its round
      // that started last.
      it->at = at;
      it->questions.insert(it->questions.end(), questions.begin(), questions.end());
    }
  }

  std::string me;
  const std::map<std::string, Voter> voters = votersOf(ex, rounds, me);
  std::map<std::string, std::int64_t> points, previous, correct, answered;
  json::array series;
  for (const auto& [studentId, voter] : voters) {
    json::array line;
    std::int64_t sum = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
      // The sum before the last step is added, from which previousRank is made. With one question
      // per step and both answered rightly, previous is 100, the final points are 200 and the line
      // is [100, 200].
      if (s + 1 == steps.size()) previous[studentId] = sum;
      for (const auto& [roundId, question] : steps[s].questions) {
        const auto round = voter.byRound.find(roundId);
        // An unanswered round or question adds nothing and is not counted as answered.
        if (round == voter.byRound.end()) continue;
        const auto bits = round->second.find(question);
        if (bits == round->second.end()) continue;
        ++answered[studentId];
        if (bits->second == solutionOf(ex.world, roundId, question)) {
          sum += kPointsPerQuestion;
          ++correct[studentId];
        }
      }
      // Pushed for each step even when nothing was earned, so all lines are as long as the step
      // list.
      line.push_back(sum);
    }
    points[studentId] = sum;
    series.push_back(json::object{{"studentId", studentId}, {"points", std::move(line)}});
  }
  const auto ranks = ranksOf(points);
  // Empty when there are no steps, and all zeros when there is one. That is why previousRank is
  // read only from two steps on and is null otherwise.
  const auto previousRanks = ranksOf(previous);
  std::vector<std::string> order;
  for (const auto& [studentId, voter] : voters) order.push_back(studentId);
  // Being stable, the sort leaves voters of equal rank in the order of their ids.
  std::stable_sort(order.begin(), order.end(),
                   [&](const std::string& a, const std::string& b) { return ranks.at(a) < ranks.at(b); });
  json::array entries;
  for (const std::string& studentId : order) {
    // For a voter with no right answer, correct has no key yet; the [] lookup then yields 0.
    entries.push_back(json::object{
        {"studentId", studentId},
        {"name", voters.at(studentId).name},
        {"points", points[studentId]},
        {"correct", correct[studentId]},
        {"questions", answered[studentId]},
        {"rank", ranks.at(studentId)},
        {"previousRank", steps.size() > 1 ? json::value(previousRanks.at(studentId)) : json::value(nullptr)},
        {"me", studentId == me},
    });
  }
  json::array stepList;
  for (const Step& s : steps) stepList.push_back(json::object{{"id", s.id}, {"label", s.label}, {"at", s.at}});
  return json::object{{"scope", scope},
                      {"id", id},
                      {"title", nullptr},
                      {"entries", std::move(entries)},
                      {"steps", std::move(stepList)},
                      {"series", std::move(series)}};
}

std::optional<std::int64_t> ownRank(Exchange& ex, const std::string& scope, const std::string& id) {
  // Builds the whole board to read one place from it, so the rank agrees with the leaderboard
  // answer. Empty when the student answered none of the closed rounds in the scope.
  const json::object board = boardOf(ex, scope, id);
  for (const auto& e : board.at("entries").as_array())
    if (e.at("me").as_bool()) return e.at("rank").as_int64();
  return std::nullopt;
}

// A round as this student sees it: the own answers once given, the solutions once revealed, the
// own places once closed.
json::object roundFor(Exchange& ex, const json::object& round) {
  // Works on a copy: the fields added below depend on who asks and must not reach the shared
  // document.
  json::object r = round;
  const std::string id(round.at("id").as_string());
  const bool revealed = round.at("revealed").as_bool();
  const json::value* classmates = voting(ex.world).at("classmates").as_object().if_contains(id);
  // Classmates have one entry each per round, so the size of the list is the number of voters.
  std::int64_t participants = classmates ? static_cast<std::int64_t>(classmates->as_array().size()) : 0;
  const json::value* mine = personalDoc(ex, "voting").as_object().if_contains(id);
  if (mine) ++participants;
  r["participants"] = participants;
  json::array questions;
  for (const auto& q : round.at("questions").as_array()) {
    json::object question = q.as_object();
    // Stays null until the reveal, also in a closed round, so the client cannot show the solution
    // early.
    question["correct"] = revealed ? json::value(solutionOf(ex.world, id, question.at("id").as_int64()))
                                   : json::value(nullptr);
    questions.push_back(std::move(question));
  }
  r["questions"] = std::move(questions);
  if (mine) {
    json::object own = mine->as_object();
    json::array answers;
    for (const auto& a : own.at("answers").as_array()) {
      json::object answer = a.as_object();
      // Becomes true or false at the reveal by comparing the masks again; the stored answer keeps
      // its null.
      answer["correct"] = revealed ? json::value(answer.at("selected").as_int64() ==
                                                 solutionOf(ex.world, id, answer.at("questionId").as_int64()))
                                   : json::value(nullptr);
      answers.push_back(std::move(answer));
    }
    own["answers"] = std::move(answers);
    r["mine"] = std::move(own);
  } else {
    r["mine"] = nullptr;
  }
  const bool closed = !round.at("closedAt").is_null();
  auto place = [&](const char* scope, const char* key) {
    // The rank can be dereferenced because of the two conditions: a closed round the student
    // answered belongs to the board of its own round, lesson or course, so an entry marked "me"
    // exists.
    return closed && mine ? json::value(*ownRank(ex, scope, std::string(round.at(key).as_string()))) : json::value(nullptr);
  };
  r["rank"] = place("round", "id");
  r["lessonRank"] = place("lesson", "courseLessonId");
  // An empty courseId marks a round outside any course, which has no course board to ask for.
  r["courseRank"] = round.at("courseId").as_string().empty() ? json::value(nullptr) : place("course", "courseId");
  return r;
}

Reply rounds(Exchange& ex) {
  json::array list;
  for (const auto& round : voting(ex.world).at("rounds").as_array()) list.push_back(roundFor(ex, round.as_object()));
  return Reply::json(json::object{{"rounds", std::move(list)}});
}

Reply round(Exchange& ex) { return Reply::json(roundFor(ex, roundNamed(ex.world, ex.param("roundId")))); }

Reply answer(Exchange& ex) {
  // Nothing is stored until the whole body has passed its checks, so a rejected request leaves the
  // student free to answer again. Questions left out of the body are accepted and simply earn
  // nothing.
  const std::string id = ex.param("roundId");
  const json::object& round = roundNamed(ex.world, id);
  if (!round.at("open").as_bool() || !round.at("closedAt").is_null())
    votingError(409, "round_closed", "the round is closed");
  // The entry under the round id is itself the mark of having answered.
  if (personalDoc(ex, "voting").as_object().contains(id)) votingError(409, "already_answered", "already answered");
  const json::object body = ex.jsonBody();
  json::array own;
  std::int64_t points = 0;
  for (const auto& item : field::list(body, "answers")) {
    if (!item.is_object()) throw HttpError(400, "answers must hold objects");
    const auto& a = item.as_object();
    const std::int64_t questionId = field::integer(a, "questionId");
    const json::object* question = findBy(round.at("questions").as_array(), "id", json::value(questionId));
    if (!question) throw HttpError(400, "question " + std::to_string(questionId) + " is not in this round");
    const json::array& selected = field::list(a, "selected");
    // Fewer selections than options are allowed; the missing ones count as not selected.
    if (static_cast<std::int64_t>(selected.size()) > question->at("answers").as_int64())
      throw HttpError(400, "more selections than answer options");
    std::int64_t bits = 0;
    for (std::size_t i = 0; i < selected.size(); ++i) {
      if (!selected[i].is_bool()) throw HttpError(400, "selected must hold true or false");
      // Option i becomes bit i: [true, false, true] gives 1 + 4 = 5.
      if (selected[i].get_bool()) bits |= std::int64_t(1) << i;
    }
    if (bits == solutionOf(ex.world, id, questionId)) points += kPointsPerQuestion;
    // The result is held back here; roundFor fills it in for the reply once the round is revealed.
    own.push_back(json::object{{"questionId", questionId}, {"selected", bits}, {"correct", nullptr}});
  }
  changePersonal(ex, "voting").as_object()[id] = json::object{{"answeredAt", nowIso()},
                                                              {"points", points},
                                                              {"answers", std::move(own)}};
  // Answers with the student's view of the round, now including the stored answers and the raised
  // participant count.
  return Reply::json(roundFor(ex, roundNamed(ex.world, id)));
}

// param names the placeholder in the route's path and has to match it exactly.
Reply leaderboard(Exchange& ex, const char* scope, const char* param) {
  return Reply::json(boardOf(ex, scope, ex.param(param)));
}

json::object& changeRound(World& world, const std::string& id) {
  // Checked on the read side first, so an unknown id fails before the document is opened for
  // changing. The control path reports errors as invalid_argument, not as the HttpError of the
  // student routes.
  if (!findRound(world, id)) throw std::invalid_argument("no round " + id);
  return *findBy(world.change("live_voting").as_object().at("rounds").as_array(), "id", json::value(id));
}

}  // namespace

json::object advanceVotingRound(World& world, const std::string& id) {
  // Each call takes one step: an open round closes, a closed one is revealed, and a revealed one
  // is refused.
  json::object& round = changeRound(world, id);
  if (round.at("open").as_bool()) {
    // Both fields change together because answer() tests both, while the boards and the ranks look
    // at closedAt alone.
    round["open"] = false;
    round["closedAt"] = nowIso();
  } else if (!round.at("revealed").as_bool()) {
    round["revealed"] = true;
  } else {
    throw std::invalid_argument("round " + id + " is revealed already");
  }
  return round;
}

json::object addVotingClassmateAnswers(World& world, const std::string& id, const json::object& answers) {
  const json::object& round = *findRound(world, id);
  if (!round.at("open").as_bool()) throw std::invalid_argument("round " + id + " takes no answers");
  const std::string studentId = field::text(answers, "studentId");
  const std::string name = field::text(answers, "name");
  const json::object& bits = field::object(answers, "answers");
  // The whole set is checked before the document is touched, so one bad question or value leaves
  // the earlier answers as they were. The keys are question ids written as text.
  for (const auto& [question, value] : bits) {
    if (!value.is_int64()) throw std::invalid_argument("answer bits are whole numbers");
    if (!findBy(round.at("questions").as_array(), "id", json::value(std::stoll(std::string(question)))))
      throw std::invalid_argument("question " + std::string(question) + " is not in round " + id);
  }
  json::value& entry = world.change("live_voting").as_object().at("classmates").as_object()[id];
  // The first answers of a round find a fresh null entry, which becomes the list.
  if (!entry.is_array()) entry.emplace_array();
  json::array& list = entry.as_array();
  // Sending answers again for the same studentId replaces the earlier ones, which keeps the one
  // entry per classmate that the participant count relies on.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const json::value& c) { return c.at("studentId").as_string() == studentId; }),
             list.end());
  list.push_back(json::object{{"studentId", studentId}, {"name", name}, {"answers", bits}});
  // Returns a copy of the stored round, without the participants, ranks and own answers that
  // roundFor adds.
  return changeRound(world, id);
}

void addVotingRoutes(RouteTable& t) {
  using A = Access;
  // The three leaderboard routes share one handler and differ in scope and placeholder. The
  // lessonId of the path is compared with a round's courseLessonId.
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
