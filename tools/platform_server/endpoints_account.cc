// App settings, sign-in with a ticket code, the user and the student's profile and settings.

#include <glib.h>

#include "endpoints.h"
#include "endpoints_support.h"

namespace platform_server {

namespace {

Reply appSettings(Exchange& ex) { return Reply::json(ex.world.doc("app_settings")); }

// The lookup names the ticket's holder: the student, or for an instructor's account (which has
// no student) the employee. An unknown code is answered with 500: that is how the platform
// answers it, and the sign-in screen shows "Ticket nicht gefunden" for exactly that.
Reply ticketLookup(Exchange& ex) {
  const json::object* account = ex.world.accountByTicket(ex.param("ticketCode"));
  // deleteUser only marks an account and keeps its record, so being found is not enough.
  if (!account || isDeleted(*account)) throw HttpError(500, "ticket not found");
  const json::value* holder = account->if_contains("student");
  // The student may be missing or null; both lead to the employee, and an account with neither is
  // answered like an unknown code.
  if (!holder || !holder->is_object()) holder = account->if_contains("employee");
  if (!holder || !holder->is_object()) throw HttpError(500, "ticket not found");
  const auto& person = holder->as_object();
  // Only the two names go out, since the route is open and the caller has not signed in yet.
  return Reply::json(json::object{{"firstname", person.at("firstname")}, {"surname", person.at("surname")}});
}

// Exchanging a ticket activates it; an activated ticket cannot be exchanged again (409). An
// expired ticket is exchanged all the same: its holder then meets 410 on the student's routes.
Reply authToken(Exchange& ex) {
  const json::object body = ex.jsonBody();
  const std::string code = field::text(body, "ticket");
  json::object* account = ex.world.accountByTicket(code);
  if (!account || isDeleted(*account)) throw HttpError(404, "ticket not found");
  json::object& ticket = account->at("ticket").as_object();
  // This must be tested before anything is written. All refusals come before the change to the
  // accounts, so a failed exchange leaves the ticket usable.
  if (ticket.at("activated").as_bool()) throw HttpError(409, "ticket already activated");
  ex.world.change("accounts");
  const std::string token = "wl-" + newId();
  ticket["activated"] = true;
  // The new token joins the account's list and does not replace it, so other sign-ins of the
  // account stay valid.
  account->at("tokens").as_array().push_back(json::value(token));
  return Reply::json(json::object{{"token", token}, {"current", true}, {"device", nullptr}});
}

// Uses ex.account without a null check, as do the other handlers for the signed-in user, so their
// routes must not be made open.
Reply getUser(Exchange& ex) { return Reply::json(ex.account->at("user")); }

// Deleting the account ends its sign-ins; a reset of the server brings it back.
Reply deleteUser(Exchange& ex) {
  // The record stays in place with a mark, which makes ticketLookup answer 500 and authToken 404
  // for its ticket. Clearing the tokens is the separate step that ends the existing sign-ins.
  ex.world.change("accounts");
  (*ex.account)["deleted"] = true;
  ex.account->at("tokens").as_array().clear();
  return Reply::none();
}

Reply getStudent(Exchange& ex) { return Reply::json(studentAnswer(ex.world, *ex.account)); }

Reply patchLanguage(Exchange& ex) {
  const json::object body = ex.jsonBody();
  const std::string language = field::text(body, "language_id");
  const auto secondary = field::optionalText(body, "secondary_language_id");
  const auto& languages = ex.world.doc("languages").as_array();
  // Both languages are checked before the first write, so an unknown secondary language does not
  // leave the student with only the first one changed.
  if (!findBy(languages, "id", json::value(language))) throw HttpError(400, "unknown language " + language);
  if (secondary && !findBy(languages, "id", json::value(*secondary))) throw HttpError(400, "unknown language " + *secondary);
  ex.world.change("accounts");
  json::object& student = studentOf(ex);
  student["language_id"] = language;
  // A body without a secondary language clears the stored one; it does not leave it as it was.
  student["secondary_language_id"] = secondary ? json::value(*secondary) : json::value(nullptr);
  // The answer is the question catalogs and not the student, as the route's answer type says.
  return catalogsAnswer(ex);
}

Reply patchGoal(Exchange& ex) {
  const json::object body = ex.jsonBody();
  const double percentage = field::real(body, "percentage");
  // The goal is a fraction, so 80 percent is sent as 0.8; both ends are allowed.
  if (percentage < 0 || percentage > 1) throw HttpError(400, "percentage must lie from 0 to 1");
  const std::string targetDate = field::dateTime(body, "target_date");
  std::vector<std::string> weekdays;
  for (const auto& day : field::list(body, "selected_notification_weekdays")) {
    if (!day.is_string()) throw HttpError(400, "selected_notification_weekdays must hold texts");
    weekdays.emplace_back(day.get_string());
  }
  std::vector<std::int64_t> studying;
  for (const auto& id : field::list(body, "currently_studying_exam_model_ids")) {
    // A JSON number written with a fraction, such as 3.0, is parsed as a double and refused here.
    if (!id.is_int64()) throw HttpError(400, "currently_studying_exam_model_ids must hold integers");
    studying.push_back(id.get_int64());
  }
  // The whole body has been read and checked by now, so a bad entry in either list changes
  // nothing.
  ex.world.change("accounts");
  json::object& goal = studentOf(ex).at("goal").as_object();
  goal["percentage"] = percentage;
  goal["target_date"] = targetDate;
  // The stored list decides which weekdays exist. Each is switched on if the body names it and off
  // if not, so an empty list turns all reminders off and an unknown name has no effect.
  for (auto& day : goal.at("notification_weekdays").as_array()) {
    auto& d = day.as_object();
    d["enabled"] = std::find(weekdays.begin(), weekdays.end(), std::string(d.at("weekday").as_string())) != weekdays.end();
  }
  // The list is rebuilt with the models now studied first, in the order sent, followed by the
  // earlier ones that are no longer named, kept with false. With 1 and 2 stored and [3, 1] sent,
  // the result is 3 and 1 as true and 2 as false.
  json::array settings;
  for (std::int64_t id : studying) settings.push_back(json::object{{"exam_model_id", id}, {"currently_studying", true}});
  for (const auto& old : goal.at("exam_model_settings").as_array()) {
    const std::int64_t id = old.at("exam_model_id").as_int64();
    if (std::find(studying.begin(), studying.end(), id) == studying.end())
      settings.push_back(json::object{{"exam_model_id", id}, {"currently_studying", false}});
  }
  goal["exam_model_settings"] = std::move(settings);
  return Reply::json(studentAnswer(ex.world, *ex.account));
}

// Takes a second argument and so is no handler itself; the routes below wrap it in lambdas that
// supply the document's name.
Reply document(Exchange& ex, const char* name) { return Reply::json(ex.world.doc(name)); }

Reply putFcmToken(Exchange& ex) {
  const std::string token = field::text(ex.jsonBody(), "token");
  // Sending the same token again adds nothing and keeps the time of its first registration, so a
  // client may repeat the call freely.
  json::array& tokens = changePersonal(ex, "fcm_tokens").as_array();
  if (!findBy(tokens, "token", json::value(token)))
    tokens.push_back(json::object{{"token", token}, {"registered_at", nowIso()}});
  return Reply::none();
}

Reply deleteFcmToken(Exchange& ex) {
  const std::string token = field::text(ex.jsonBody(), "token");
  // Unregistering is idempotent: a sign-out must not fail for a token that never arrived.
  json::array& tokens = changePersonal(ex, "fcm_tokens").as_array();
  if (findBy(tokens, "token", json::value(token))) takeBy(tokens, "token", json::value(token), "push token");
  return Reply::none();
}

Reply partnerToken(Exchange& ex, const char* partner) {
  // Three cases end in the same 404: an account without partner tokens, one without an entry for
  // this partner, and an entry that is null.
  const json::value* tokens = ex.account->if_contains("partnerTokens");
  const json::value* token = tokens ? tokens->as_object().if_contains(partner) : nullptr;
  if (!token || token->is_null()) throw HttpError(404, std::string("no ") + partner + " token for this student");
  return Reply::json(json::object{{"token", *token}});
}

// The answer names one audio file per text; the files are short silences.
Reply textToSpeech(Exchange& ex) {
  const json::object body = ex.jsonBody();
  json::array urls;
  for (const auto& text : field::list(body, "values")) {
    if (!text.is_string()) throw HttpError(400, "values must hold texts");
    // The file name is the first 16 hex digits of the text's SHA-1, so the same text gets the same
    // address each time and nothing has to be stored. The answers keep the order of the texts
    // sent.
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA1, text.get_string().c_str(), -1);
    urls.push_back(json::value(fileUrl("speech/" + std::string(digest, 16) + ".wav")));
    // GLib allocated the digest; the address above already holds its own copy of the digits.
    g_free(digest);
  }
  return Reply::json(json::object{{"values", std::move(urls)}});
}

Reply postVote(Exchange& ex) {
  const json::object body = ex.jsonBody();
  // The answers are checked one by one into a new array, so a wrong entry is refused before the
  // vote list is touched. Votes are only appended: a second vote does not replace the first.
  json::array selection;
  for (const auto& a : field::list(body, "answers_selection")) {
    if (!a.is_bool()) throw HttpError(400, "answers_selection must hold true or false");
    selection.push_back(a);
  }
  const std::string date = field::dateTime(body, "date");
  changePersonal(ex, "votes")
      .as_array()
      .push_back(json::object{{"answers_selection", std::move(selection)}, {"date", date}});
  return Reply::none();
}

Reply lastEventOccurrence(Exchange& ex) {
  const json::array& events = personalDoc(ex, "event_log").as_array();
  // postEvent appends to the log, so the first match from the end is the latest one. An event that
  // never happened, or an empty log, gives 404.
  for (auto it = events.rbegin(); it != events.rend(); ++it)
    if (it->at("type").as_string() == ex.param("event")) return Reply::json(*it);
  throw HttpError(404, "no event " + ex.param("event"));
}

Reply postEvent(Exchange& ex) {
  const std::string type = field::text(ex.jsonBody(), "type");
  // The time is the server's own, not one sent by the client. The stored entry is also the answer,
  // so both show the same timestamp.
  json::object entry{{"type", type}, {"timestamp", nowIso()}};
  changePersonal(ex, "event_log").as_array().push_back(entry);
  return Reply::json(entry);
}

// A profile picture: the File record of the upload, which also becomes the student's picture.
Reply uploadUserImage(Exchange& ex) {
  const FormPart* part = ex.formPart("file");
  if (!part) throw HttpError(400, "the form has no file field file");
  const json::object image = storeImage(ex, *part);
  // Read once, so that the file and its picture carry the same times.
  const std::string now = nowIso();
  // The file takes over the id of the stored image, while the picture inside it gets that id with
  // "img-" in front, so the two records can be told apart.
  json::object file{{"id", image.at("id")},
                    {"cdn_path", image.at("url")},
                    {"original_name", part->filename.value_or("image.png")},
                    {"size", image.at("size")},
                    {"hash", nullptr},
                    {"created_at", now},
                    {"updated_at", now}};
  // The stored file comes back with its picture: the owning record is then patched with the
  // picture's id (signatures, profile pictures).
  file["edges"] = json::object{{"image", json::object{{"id", "img-" + std::string(image.at("id").as_string())},
                                                      {"width", image.at("width")},
                                                      {"height", image.at("height")},
                                                      {"format", "png"},
                                                      {"blur_hash", nullptr},
                                                      {"created_at", now},
                                                      {"updated_at", now},
                                                      {"file_path", image.at("url")}}}};
  // An instructor's account without a student gets the same answer, but no picture is entered
  // anywhere.
  if (json::value* student = ex.account->if_contains("student")) {
    ex.world.change("accounts");
    student->as_object()["profile_picture"] = image;
  }
  return Reply::json(file);
}

}  // namespace

// The names in braces must match the ones the handlers pass to ex.param, here "ticketCode" and
// "event". The access level is what lets a handler rely on ex.account or on a student being there,
// so the two have to be changed together.
void addAccountRoutes(RouteTable& t) {
  using A = Access;
  t.add({"getAppSettings", "GET", "app/settings", A::Open, "V2AppConfig", appSettings});
  // Open like the exchange below it, because both are called before there is a token to sign in
  // with.
  t.add({"getV2AuthTicket", "GET", "v2/auth/ticket/{ticketCode}", A::Open, "V2AuthTicketInfo", ticketLookup});
  t.add({"postV2AuthAuthToken", "POST", "v2/auth/auth-token", A::Open, "V2AuthToken", authToken, true});
  t.add({"getUser", "GET", "user", A::SignedIn, "User", getUser});
  t.add({"deleteUser", "DELETE", "user", A::SignedIn, "", deleteUser});
  t.add({"postUserImage", "POST", "user/image", A::SignedIn, "File", uploadUserImage});
  t.add({"getV2Student", "GET", "v2/student", A::Student, "V2Student", getStudent});
  t.add({"patchV2StudentLanguage", "PATCH", "v2/student/language", A::Student, "[V2QuestionCatalog]", patchLanguage});
  t.add({"patchV2StudentGoal", "PATCH", "v2/student/goal", A::Student, "V2Student", patchGoal});
  t.add({"getV2Languages", "GET", "v2/languages", A::Open, "[V2Language]",
         [](Exchange& ex) { return document(ex, "languages"); }});
  t.add({"getV2StudentVestragonSalutations", "GET", "v2/student/vestragon/salutations", A::Student, "[V2Salutation]",
         [](Exchange& ex) { return document(ex, "salutations"); }});
  t.add({"getV2StudentVestragonNationalities", "GET", "v2/student/vestragon/nationalities", A::Student, "[V2Nationality]",
         [](Exchange& ex) { return document(ex, "nationalities"); }});
  t.add({"putV2StudentFcmToken", "PUT", "v2/student/fcm-token", A::Student, "", putFcmToken, true});
  t.add({"deleteV2StudentFcmToken", "DELETE", "v2/student/fcm-token", A::Student, "", deleteFcmToken, true});
  // The partner's name given here is the key looked up in the account's partner tokens, and it
  // also appears in the 404 message.
  t.add({"getV2StudentNalvoriaToken", "GET", "v2/student/nalvoria/token", A::Student, "V2NalvoriaToken",
         [](Exchange& ex) { return partnerToken(ex, "nalvoria"); }});
  t.add({"getV2StudentUbriToken", "GET", "v2/student/ubri/token", A::Student, "V2UbriToken",
         [](Exchange& ex) { return partnerToken(ex, "ubri"); }});
  t.add({"postTextToSpeech", "POST", "text-to-speech", A::SignedIn, "TextToSpeechPost", textToSpeech});
  t.add({"postV2StudentVote", "POST", "v2/student/vote", A::Student, "", postVote});
  t.add({"getV2StudentEventLogEntryLastOccurrence", "GET", "v2/student/event-log-entry/last-occurrence/{event}", A::Student,
         "V2EventLogEntry", lastEventOccurrence});
  t.add({"postV2StudentEventLogEntry", "POST", "v2/student/event-log-entry", A::Student, "V2EventLogEntry", postEvent});
}

}  // namespace platform_server
