// Catalogues, learning progress, sessions, answers, saved questions and learning resources.

#include "endpoints.h"
#include "endpoints_support.h"

namespace platform_server {

// Serves the student's learning requests as small functions over JSON documents: shared ones come
// from ex.world.doc, the student's own are read with personalDoc and written through
// changePersonal. A writing handler reads and checks its input before it touches stored data, so a
// 400 or 404 thrown by these checks leaves the documents as they were. Sessions and answers meet
// in postAnswers, which looks up sessions by client id and appends to the same progress document
// that getProgress returns. catalogsAnswer answers both the catalogue list and a version change,
// marking the account's chosen versions on a copy.
Reply catalogsAnswer(Exchange& ex) {
  const json::value& catalogs = ex.world.doc("catalogs");
  const json::value* chosen = ex.account ? ex.account->if_contains("catalogVersions") : nullptr;
  // Without any choice the shared document goes out as it stands, with the selected flags it
  // already carries.
  if (!chosen || chosen->as_object().empty()) return Reply::json(catalogs);
  // The catalogues are shared by all accounts, so one student's selection is written into a copy
  // and never into the document itself.
  json::array copy = catalogs.as_array();
  for (auto& item : copy) {
    auto& catalog = item.as_object();
    // Choices are keyed by the catalogue id as text, because JSON object keys are texts: version
    // 12 of catalogue 3 is held as {"3": 12}. A catalogue without an entry keeps its flags.
    const json::value* version = chosen->as_object().if_contains(std::to_string(catalog.at("id").as_int64()));
    if (!version) continue;
    // Every version's flag is rewritten, not just the chosen one's: with 12 chosen out of 11 and
    // 12, version 11 becomes false even if the shared document had it selected.
    for (auto& v : catalog.at("versions").as_array()) v.as_object()["selected"] = v.at("id") == *version;
  }
  return Reply::json(copy);
}

namespace {

// Stores the version the student wants for one catalogue and answers with the full list, which
// then shows the new choice. It uses ex.account without a null test, so its route has to stay one
// that supplies an account.
Reply patchCatalog(Exchange& ex) {
  const std::int64_t catalogId = ex.intParam("catalogId");
  const auto versionText = ex.queryValue("questionCatalogVersionID");
  if (!versionText) throw HttpError(400, "questionCatalogVersionID is missing");
  std::int64_t versionId = 0;
  try {
    // stoll stops quietly at the first character that is no digit: "12abc" yields 12 with used at
    // 2 while the text is 5 long. Comparing the two turns such input away.
    std::size_t used = 0;
    versionId = std::stoll(*versionText, &used);
    // Thrown only to reach the catch below, which also takes stoll's own errors for a text without
    // digits and for a number too large, so all three end in the same 400.
    if (used != versionText->size()) throw std::invalid_argument("");
  } catch (const std::exception&) {
    throw HttpError(400, "questionCatalogVersionID is not an integer");
  }
  const json::object* catalog = findBy(ex.world.doc("catalogs").as_array(), "id", json::value(catalogId));
  if (!catalog) throw HttpError(404, "catalogue not found");
  if (!findBy(catalog->at("versions").as_array(), "id", json::value(versionId)))
    throw HttpError(404, "catalogue version not found");
  // Both lookups have passed by now, so an unknown catalogue or version never gets as far as the
  // accounts.
  ex.world.change("accounts");
  json::value& chosen = (*ex.account)["catalogVersions"];
  // operator[] has just created a null member if the account had no choices yet; as_object below
  // needs a real object.
  if (!chosen.is_object()) chosen = json::object();
  chosen.as_object()[std::to_string(catalogId)] = versionId;
  return catalogsAnswer(ex);
}

Reply getProgress(Exchange& ex) { return Reply::json(personalDoc(ex, "progress")); }

// Builds the stored form of a session's questions. Only the four keys written here survive, so
// anything else the client sends with a question is dropped, and one malformed question rejects
// the whole request.
json::array sessionQuestions(const json::object& body) {
  json::array questions;
  for (const auto& item : field::list(body, "questions")) {
    if (!item.is_object()) throw HttpError(400, "questions must hold objects");
    const auto& q = item.as_object();
    json::array order;
    for (const auto& i : field::list(q, "answers_order")) {
      // Strictly integers: 2 passes, while 2.0 is parsed as a double and refused.
      if (!i.is_int64()) throw HttpError(400, "answers_order must hold integers");
      order.push_back(i);
    }
    const auto examModel = field::optionalInteger(q, "exam_model_id");
    questions.push_back(json::object{{"question_id", field::integer(q, "question_id")},
                                     {"question_catalog_version_id", field::integer(q, "question_catalog_version_id")},
                                     {"exam_model_id", examModel ? json::value(*examModel) : json::value(nullptr)},
                                     {"answers_order", std::move(order)}});
  }
  return questions;
}

// Copies a list of integers out of the body; key also goes into the error text so that the client
// learns which field was wrong.
json::array intList(const json::object& body, const char* key) {
  json::array ids;
  for (const auto& id : field::list(body, key)) {
    if (!id.is_int64()) throw HttpError(400, std::string(key) + " must hold integers");
    ids.push_back(id);
  }
  return ids;
}

// Like the real server, this one recognises a repetition by its request id only (the ledger): a
// session sent again under a fresh request id is a second session, even with the same client id.
Reply postSession(Exchange& ex) {
  const json::object body = ex.jsonBody();
  const auto clientId = field::optionalText(body, "client_id");
  json::array questions = sessionQuestions(body);
  // Counted before the list is moved into the session below. Each question is worth one point, so
  // three questions give total_points 3.
  const auto total = static_cast<std::int64_t>(questions.size());
  // A new session has no end and no points; finishSession fills in the end later. The braces read
  // several body fields, and a failure in any of them comes before the session is stored.
  json::object session{{"id", newId()},
                       {"client_id", clientId ? json::value(*clientId) : json::value(nullptr)},
                       {"type", field::text(body, "type")},
                       {"start", field::dateTime(body, "start")},
                       {"end", nullptr},
                       {"reached_points", 0},
                       {"total_points", total},
                       {"questions", std::move(questions)},
                       {"supposed_start", nullptr},
                       {"student", nullptr},
                       {"exam_model_ids", intList(body, "exam_model_ids")},
                       {"language_id", field::text(body, "language_id")}};
  // Stores a copy, as the same object is still needed for the answer.
  changePersonal(ex, "learning_sessions").as_array().push_back(session);
  return Reply::json(session);
}

// Sets the end of a session and nothing else; finishing it a second time replaces the earlier end.
Reply finishSession(Exchange& ex) {
  const std::string end = field::dateTime(ex.jsonBody(), "end");
  // Looked up through the read-only document first, so an unknown id gives a 404 before
  // changePersonal is called.
  if (!findBy(personalDoc(ex, "learning_sessions").as_array(), "id", json::value(ex.param("sessionId"))))
    throw HttpError(404, "learning session not found");
  // The pointer needs no null test because the lookup above has just found the same id.
  json::object* session = findBy(changePersonal(ex, "learning_sessions").as_array(), "id",
                                 json::value(ex.param("sessionId")));
  (*session)["end"] = end;
  return Reply::none();
}

// Answers join the student's progress, each one sent as often as it is sent under a fresh request
// id; an answer that names its session only by the session's client id is joined to the session
// of that client id.
Reply postAnswers(Exchange& ex) {
  const json::object body = ex.jsonBody();
  const json::array& sessions = personalDoc(ex, "learning_sessions").as_array();
  // The answers are collected here and appended only after the last one has been checked, so a bad
  // third answer does not leave the first two in the progress.
  json::array incoming;
  for (const auto& item : field::list(body, "answers")) {
    if (!item.is_object()) throw HttpError(400, "answers must hold objects");
    const auto& a = item.as_object();
    const auto clientId = field::optionalText(a, "client_id");
    auto sessionId = field::optionalText(a, "learning_session_id");
    // A session id given directly wins and is stored without a lookup. Only without one is the
    // client id searched for, and if no session carries it the answer is still accepted, with a
    // null session.
    if (!sessionId)
      if (const auto sessionClientId = field::optionalText(a, "learning_session_client_id"))
        if (const json::object* s = findBy(sessions, "client_id", json::value(*sessionClientId)))
          sessionId = std::string(s->at("id").as_string());
    const double seconds = field::real(a, "answer_time_seconds");
    // Optional, but a value that is there must be a number; integers are accepted too and stored
    // as doubles.
    const json::value* review = field::optional(a, "review_time_seconds");
    if (review && !review->is_number()) throw HttpError(400, "review_time_seconds must be a number");
    // The question is read as question_id but stored as questionID, the spelling used in the
    // progress document.
    incoming.push_back(
        json::object{{"correct", field::boolean(a, "correct")},
                     // clang-format off
                                    {"questionID", field::integer(a, "question_id")},
                                    {"answer_time_seconds", seconds},
                                    {"review_time_seconds", review ? json::value(review->to_number<double>()) : json::value(nullptr)},
                                    {"date", field::dateTime(a, "date")},
                                    {"learning_session_id", sessionId ? json::value(*sessionId) : json::value(nullptr)},
                     // clang-format on
                     {"client_id", clientId ? json::value(*clientId) : json::value(nullptr)}});
  }
  json::array& answers = changePersonal(ex, "progress").as_object().at("question_answers").as_array();
  for (auto& answer : incoming) answers.push_back(std::move(answer));
  return Reply::none();
}

Reply saveQuestion(Exchange& ex) {
  const std::int64_t questionId = ex.intParam("questionId");
  const std::string savedAt = field::dateTime(ex.jsonBody(), "saved_at");
  json::array& saved = changePersonal(ex, "progress").as_object().at("saved_questions").as_array();
  // A question is held at most once: saving it again only moves its saved_at.
  if (json::object* known = findBy(saved, "question_id", json::value(questionId))) (*known)["saved_at"] = savedAt;
  else saved.push_back(json::object{{"question_id", questionId}, {"saved_at", savedAt}});
  return Reply::none();
}

Reply unsaveQuestion(Exchange& ex) {
  const std::int64_t questionId = ex.intParam("questionId");
  // Checked on the read-only document so that the 404 comes before any change.
  if (!findBy(personalDoc(ex, "progress").at("saved_questions").as_array(), "question_id", json::value(questionId)))
    throw HttpError(404, "question not saved");
  takeBy(changePersonal(ex, "progress").as_object().at("saved_questions").as_array(), "question_id", json::value(questionId),
         "saved question");
  return Reply::none();
}

Reply getResources(Exchange& ex) { return Reply::json(personalDoc(ex, "learning_resources")); }

// Records a view in two places: a lasting flag on the resource and one more record in
// resource_views for each call, so repeated views can be counted there.
Reply viewResource(Exchange& ex) {
  const json::object body = ex.jsonBody();
  const double time = field::real(body, "time");
  const std::string language = field::text(body, "language_id");
  if (!findBy(personalDoc(ex, "learning_resources").as_array(), "id", json::value(ex.param("resourceId"))))
    throw HttpError(404, "learning resource not found");
  json::object* resource = findBy(changePersonal(ex, "learning_resources").as_array(), "id",
                                  json::value(ex.param("resourceId")));
  (*resource)["viewed"] = true;
  // time is what the client reported, whereas at is the server's own clock.
  changePersonal(ex, "resource_views")
      .as_array()
      .push_back(json::object{
          {"resource_id", ex.param("resourceId")}, {"time", time}, {"language_id", language}, {"at", nowIso()}});
  return Reply::none();
}

}  // namespace

// Each entry gives the operation name, method, path, required access, answer type and handler. The
// type is empty where the handler returns Reply::none(), and a name in braces must match the one
// the handler passes to ex.param or ex.intParam.
void addLearningRoutes(RouteTable& t) {
  using A = Access;
  t.add({"getV2StudentQuestionCatalogs", "GET", "v2/student/question/catalogs", A::Student, "[V2QuestionCatalog]",
         catalogsAnswer});
  t.add({"patchV2StudentQuestionCatalog", "PATCH", "v2/student/question/{catalogId}/catalog", A::Student,
         "[V2QuestionCatalog]", patchCatalog});
  t.add({"getV2StudentQuestionProgress", "GET", "v2/student/question/progress", A::Student, "V2QuestionProgress",
         getProgress});
  t.add(
      {"postV2StudentLearningSession", "POST", "v2/student/learning-session", A::Student, "V2LearningSession", postSession});
  t.add({"patchV2StudentLearningSessionFinish", "PATCH", "v2/student/learning-session/finish/{sessionId}", A::Student, "",
         finishSession});
  t.add({"postV2StudentQuestionAnswers", "POST", "v2/student/question/answers", A::Student, "", postAnswers});
  t.add({"putV2StudentQuestionSave", "PUT", "v2/student/question/{questionId}/save", A::Student, "", saveQuestion});
  t.add({"deleteV2StudentQuestionSave", "DELETE", "v2/student/question/{questionId}/save", A::Student, "", unsaveQuestion});
  t.add({"getV2StudentLearningResources", "GET", "v2/student/learning-resources", A::Student, "[V2LearningResource]",
         getResources});
  t.add({"postV2StudentLearningResourcesView", "POST", "v2/student/learning-resources/{resourceId}/view", A::Student, "",
         viewResource});
}

}  // namespace platform_server
