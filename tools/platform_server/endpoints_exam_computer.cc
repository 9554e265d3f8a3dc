// The school's exam computer: its token, record, catalogues and the exam sessions it runs.

#include "endpoints.h"
#include "endpoints_support.h"

namespace platform_server {

namespace {

// A read-only view. Handlers that write fetch the document through world.change instead.
const json::object& examComputer(const Exchange& ex) { return ex.world.doc("exam_computer").as_object(); }

// The first link hands out the seed's token; every later one a new token, and the earlier one
// stops working (on the routes and on the socket), as when a computer is linked again.
Reply token(Exchange& ex) {
  const auto code = ex.queryValue("connectionCode");
  // A missing or empty code is a faulty request (400), while a code that does not match is an
  // unknown one (404).
  if (!code || code->empty()) throw HttpError(400, "connectionCode is missing");
  if (examComputer(ex).at("connectionCode").as_string() != *code) throw HttpError(404, "unknown connection code");
  // The counter is absent until the first link, which counts as 0.
  const json::value* counted = examComputer(ex).if_contains("links");
  const std::int64_t links = counted && counted->is_int64() ? counted->as_int64() : 0;
  // The first link only sets the counter and leaves the token as it was.
  if (links == 0 && examComputer(ex).at("token").is_string()) {
    ex.world.change("exam_computer").as_object()["links"] = 1;
    return Reply::json(json::object{{"token", examComputer(ex).at("token")}});
  }
  json::object& computer = ex.world.change("exam_computer").as_object();
  // The first token is kept under its own key because "token" is overwritten below. Without it the
  // endings would pile up: from "abc" the second link gives "abc-2" and the third "abc-3", not
  // "abc-2-3".
  const std::string seed = computer.contains("seedToken") ? std::string(computer.at("seedToken").as_string())
                                                          : std::string(computer.at("token").as_string());
  computer["seedToken"] = seed;
  computer["token"] = seed + "-" + std::to_string(links + 1);
  computer["links"] = links + 1;
  return Reply::json(json::object{{"token", computer.at("token")}});
}

// The school is put into a copy for each answer, so a change to the school shows here and is not
// stored twice.
json::object record(const Exchange& ex) {
  json::object r = examComputer(ex).at("record").as_object();
  r["driving_school"] = ex.world.doc("school");
  return r;
}

// Searches the sessions created here first, then the scheduled ones. The reference leads into the
// stored document, so writing to it changes the session, and it must not be held while sessions
// are added or removed.
json::object& session(Exchange& ex) {
  json::object* s = findBy(ex.world.change("exam_computer").as_object().at("sessions").as_array(), "id",
                           json::value(ex.param("sessionId")));
  if (!s)
    s = findBy(ex.world.change("exam_computer").as_object().at("open_sessions").as_array(), "id",
               json::value(ex.param("sessionId")));
  if (!s) throw HttpError(404, "learning session not found");
  return *s;
}

Reply createSession(Exchange& ex) {
  const json::object body = ex.jsonBody();
  json::array models;
  // The body is checked before the document is touched, so a wrong model id leaves no half-made
  // session behind.
  for (const auto& id : field::list(body, "exam_model_ids")) {
    if (!id.is_int64()) throw HttpError(400, "exam_model_ids must hold integers");
    models.push_back(id);
  }
  if (models.empty()) throw HttpError(400, "exam_model_ids is empty");
  const std::string language = field::text(body, "language_id");
  field::optionalText(body, "retry_learning_session_id");
  json::object s{{"id", newId()},
                 {"client_id", nullptr},
                 {"type", "exam"},
                 {"start", nullptr},
                 {"end", nullptr},
                 {"reached_points", 0},
                 {"total_points", 0},
                 {"questions", json::array{}},
                 {"supposed_start", nullptr},
                 {"student", nullptr},
                 {"exam_model_ids", std::move(models)},
                 {"language_id", language}};
  // A copy is stored and `s` itself is sent back. The questions and the start stay empty until the
  // start request fills them.
  json::object& computer = ex.world.change("exam_computer").as_object();
  computer.at("sessions").as_array().push_back(s);
  // Remembers which session cancelCurrent has to drop.
  computer["current"] = s.at("id");
  return Reply::json(s);
}

Reply start(Exchange& ex) {
  const json::object body = ex.jsonBody();
  // The fields are read before the session is looked up, so nothing has been written when one of
  // them is refused.
  const std::string at = field::dateTime(body, "start");
  const std::int64_t passed = field::integer(body, "passed_percentage");
  const json::array& questions = field::list(body, "questions");
  json::object& s = session(ex);
  s["start"] = at;
  s["questions"] = questions;
  // One point for each question: 30 questions make 30 points.
  s["total_points"] = static_cast<std::int64_t>(questions.size());
  s["passed_percentage"] = passed;
  // The language given at creation stays unless the start request names another.
  if (const auto language = field::optionalText(body, "language_id")) s["language_id"] = *language;
  // The id is copied before the next line writes to the document that `s` points into. A scheduled
  // session becomes the current one here, while a created one already was.
  const json::value id = s.at("id");
  ex.world.change("exam_computer").as_object()["current"] = id;
  return Reply::none();
}

Reply answer(Exchange& ex) {
  const json::object body = ex.jsonBody();
  // Answers go into one list for the whole computer, in the order they arrive, and not into a
  // session.
  json::array& answers = ex.world.change("exam_computer").as_object().at("answers").as_array();
  for (const auto& a : field::list(body, "answers")) {
    if (!a.is_object()) throw HttpError(400, "answers must hold objects");
    field::integer(a.as_object(), "question_id");
    field::boolean(a.as_object(), "correct");
    answers.push_back(a);
  }
  return Reply::none();
}

Reply finish(Exchange& ex) {
  // The time is read from the body before the session is looked up and changed.
  const std::string end = field::dateTime(ex.jsonBody(), "end");
  session(ex)["end"] = end;
  return Reply::none();
}

// The running exam is dropped: a session this computer created goes, a scheduled one stays open.
Reply cancelCurrent(Exchange& ex) {
  json::object& computer = ex.world.change("exam_computer").as_object();
  // A copy, because the field is set to null below. It is null when no exam is running, and then
  // nothing is removed.
  const json::value current = computer["current"];
  if (current.is_string()) {
    json::array& created = computer.at("sessions").as_array();
    // Only the created sessions are searched. A scheduled one is in open_sessions, so the loop
    // ends without a match and it stays. Erasing makes the iterator invalid, hence the break right
    // after it.
    for (auto it = created.begin(); it != created.end(); ++it)
      if (it->as_object().at("id") == current) {
        created.erase(it);
        break;
      }
  }
  computer["current"] = nullptr;
  return Reply::json(record(ex));
}

}  // namespace

void addExamComputerRoutes(RouteTable& t) {
  using A = Access;
  // Open to all callers, since a computer has no token before this call; the connection code takes
  // its place.
  t.add({"postV2ExamComputerToken", "POST", "v2/exam-computer/token", A::Open, "V2ExamComputerAuthToken", token});
  t.add({"getV2ExamComputer", "GET", "v2/exam-computer", A::ExamComputer, "V2ExamComputer",
         [](Exchange& ex) { return Reply::json(record(ex)); }});
  t.add({"getV2ExamComputerQuestionCatalogs", "GET", "v2/exam-computer/question-catalogs", A::ExamComputer,
         "[V2QuestionCatalog]", [](Exchange& ex) { return Reply::json(ex.world.doc("catalogs")); }});
  t.add({"getV2ExamComputerOpenLearningSessions", "GET", "v2/exam-computer/open-learning-sessions", A::ExamComputer,
         "[V2LearningSession]", [](Exchange& ex) { return Reply::json(examComputer(ex).at("open_sessions")); }});
  t.add({"postV2ExamComputerLearningSession", "POST", "v2/exam-computer/learning-session", A::ExamComputer,
         "V2LearningSession", createSession});
  t.add({"patchV2ExamComputerStart", "PATCH", "v2/exam-computer/start/{sessionId}", A::ExamComputer, "", start});
  t.add({"postV2ExamComputerQuestionAnswer", "POST", "v2/exam-computer/question-answer", A::ExamComputer, "", answer});
  t.add({"patchV2ExamComputerFinish", "PATCH", "v2/exam-computer/finish/{sessionId}", A::ExamComputer, "", finish});
  t.add({"deleteV2ExamComputerCurrentLearningSession", "DELETE", "v2/exam-computer/current-learning-session",
         A::ExamComputer, "V2ExamComputer", cancelCurrent});
}

}  // namespace platform_server
