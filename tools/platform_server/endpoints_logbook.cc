// The accompanied-driving logbook: cars, companions, trips with their tracks and signatures, the
// two application signatures and the PDF exports.

#include "documents.h"
#include "endpoints.h"
#include "endpoints_support.h"

namespace platform_server {

namespace {

// Keeps a student's cars, companions and trip entries in one logbook document, while the recorded
// track of each trip lies in a second one, logbook_data_points, under the entry's id. Request
// bodies run through copyColumns, which checks each field by the kinds declared here; then client
// ids are translated, images stored, and entries and companions put into a fixed key order before
// they are saved and answered. Updates of entries and companions work on a copy that is written
// back at the end, so a rejected field leaves the stored record alone. The PDF exports only read.
enum class Kind { Text, Real, DateTime, TextList, Bool };

// One field of a record. The key is used for the body and the record alike, so a field whose two
// names differ cannot go into a column table.
struct Column {
  const char* key;
  Kind kind;
};

// Copies the columns from a request body into a record, each checked for its kind; an absent
// column is null (false for flags, empty for lists) on create and kept as it was on update.
void copyColumns(const json::object& body, json::object& record, std::initializer_list<Column> columns, bool update) {
  for (const Column& c : columns) {
    const json::value* v = field::optional(body, c.key);
    if (!v) {
      // On an update, a key that is missing from the body leaves the record alone, but a key that
      // is sent without a value, such as an explicit null, falls through and resets the field to
      // its default.
      if (update && body.contains(c.key) == false) continue;
      // The default depends on the kind so that readers can rely on the type: logbookPdf, for one,
      // walks waypoints as an array without testing for null.
      record[c.key] = c.kind == Kind::TextList ? json::value(json::array{})
                      : c.kind == Kind::Bool   ? json::value(false)
                                               : json::value(nullptr);
      continue;
    }
    switch (c.kind) {
      case Kind::Text: record[c.key] = field::text(body, c.key); break;
      case Kind::Real: record[c.key] = field::real(body, c.key); break;
      case Kind::DateTime: record[c.key] = field::dateTime(body, c.key); break;
      case Kind::Bool: record[c.key] = field::boolean(body, c.key); break;
      case Kind::TextList: {
        // Built apart and then assigned whole, so the sent list replaces the old one instead of
        // being added to it.
        json::array texts;
        for (const auto& t : field::list(body, c.key)) {
          if (!t.is_string()) throw HttpError(400, std::string(c.key) + " must hold texts");
          texts.push_back(t);
        }
        record[c.key] = std::move(texts);
        break;
      }
    }
  }
}

// The fields of a trip that are copied without further work; links, track and signatures are
// handled in fillEntry. A column added here must also be named in entryInOrder, which drops every
// key it does not list.
const std::initializer_list<Column> kEntryColumns = {
    {"start_kilometers", Kind::Real}, {"end_kilometers", Kind::Real},         {"waypoints", Kind::TextList},
    {"date", Kind::DateTime},         {"weather_conditions", Kind::TextList}, {"road_conditions", Kind::TextList},
    {"invalid", Kind::Bool},          {"invalid_reason", Kind::Text}};

// clang-format off
const std::initializer_list<Column> kCompanionColumns = {
    {"vestragon_salutation_designation", Kind::Text}, {"title_prefix", Kind::Text},
    {"title_suffix", Kind::Text},                     {"firstname", Kind::Text},
    {"surname", Kind::Text},                          {"birthday", Kind::DateTime},
    {"contact_mail", Kind::Text},                     {"contact_phone", Kind::Text},
    {"note", Kind::Text},                             {"street", Kind::Text},
    {"postal_code", Kind::Text},                      {"city", Kind::Text},
    {"vestragon_citizenship_abbreviation", Kind::Text}, {"owns_drivers_license", Kind::DateTime},
    {"owns_b_drivers_license", Kind::DateTime},       {"drivers_license_number", Kind::Text},
    {"relation", Kind::Text}};
// clang-format on

json::object& logbookOf(Exchange& ex) { return changePersonal(ex, "logbook").as_object(); }

// The client's own id for a new record, or null. Only the create handlers call it; updates keep
// the client id that was stored first.
json::value clientIdOf(const json::object& body) {
  const auto id = field::optionalText(body, "client_id");
  return id ? json::value(*id) : json::value(nullptr);
}

// The server id of a car or companion named by its id or by its client id; a 400 when neither
// names a known one.
json::value reference(const json::object& body, const json::array& list, const char* idKey, const char* clientKey,
                      const char* what) {
  // The server id has precedence: when both are sent, the client id is not looked at, and an
  // unknown server id is an error even if the client id would match.
  if (const auto id = field::optionalText(body, idKey)) {
    if (!findBy(list, "id", json::value(*id))) throw HttpError(400, std::string("unknown ") + what + " " + *id);
    return json::value(*id);
  }
  // Lets a client link a trip to a car it created itself, before it has learned the server's id
  // for it.
  if (const auto clientId = field::optionalText(body, clientKey)) {
    const json::object* known = findBy(list, "client_id", json::value(*clientId));
    if (!known) throw HttpError(400, std::string("unknown ") + what + " client id " + *clientId);
    // The server id is returned even here, so entries hold one sort of reference only and the PDF
    // selection can compare ids directly.
    return known->at("id");
  }
  // Neither key has a value: the link becomes null, which is also how an update detaches a car or
  // companion.
  return nullptr;
}

// Converts the track of a trip. Latitude, longitude and timestamp are read as required fields, the
// other measurements may be missing, and one bad point rejects the request.
json::array dataPoints(const json::object& body) {
  json::array points;
  for (const auto& item : field::list(body, "data_points")) {
    if (!item.is_object()) throw HttpError(400, "data_points must hold objects");
    const auto& p = item.as_object();
    // start defaults to false, so only points that say so are marked.
    json::object point{{"start", field::optionalBoolean(p, "start").value_or(false)},
                       {"latitude", field::real(p, "latitude")},
                       {"longitude", field::real(p, "longitude")}};
    // Every measurement key is written even when the client has no value for it, so all points
    // have the same shape; a missing value is null and not 0, which would read as a measurement.
    for (const char* key :
         {"accuracy", "vertical_accuracy", "altitude", "speed", "speed_accuracy", "heading", "heading_accuracy"})
      point[key] = field::optional(p, key) ? json::value(field::real(p, key)) : json::value(nullptr);
    const auto satellites = field::optionalInteger(p, "satellite_number");
    point["satellite_number"] = satellites ? json::value(*satellites) : json::value(nullptr);
    point["timestamp"] = field::dateTime(p, "timestamp");
    points.push_back(std::move(point));
  }
  return points;
}

// Shared by create and update. entry must already hold its id as text, because the track is filed
// under it. With update set, whatever the body does not mention stays as it was.
void fillEntry(Exchange& ex, const json::object& body, json::object& entry, bool update) {
  json::object& logbook = logbookOf(ex);
  copyColumns(body, entry, kEntryColumns, update);
  // Either key is enough to renew the link, and on create it is always written. An update that
  // names neither keeps the present car, where calling reference would have set it to null.
  if (!update || body.contains("car_id") || body.contains("car_client_id"))
    entry["car_id"] = reference(body, logbook.at("cars").as_array(), "car_id", "car_client_id", "car");
  if (!update || body.contains("companion_id") || body.contains("companion_client_id"))
    entry["companion_id"] = reference(body, logbook.at("companions").as_array(), "companion_id", "companion_client_id",
                                      "companion");
  // A track is replaced as a whole, never extended: sending an empty list on an update clears it
  // and sets has_data_points to false.
  if (!update || body.contains("data_points")) {
    json::array points = dataPoints(body);
    // Has to come before the points are moved away in the next statement.
    entry["has_data_points"] = !points.empty();
    changePersonal(ex, "logbook_data_points").as_object()[std::string(entry.at("id").as_string())] = std::move(points);
  }
  // Signatures arrive as file parts of the form, not in the body. A missing part means null on
  // create and the old image on update, so this form cannot remove a signature.
  for (const char* signature : {"signature_student", "signature_companion"})
    if (const FormPart* part = ex.formPart(signature)) entry[signature] = storeImage(ex, *part);
    else if (!update) entry[signature] = nullptr;
}

// Orders an entry's keys as the record has them, so the answers read like the seed.
json::object entryInOrder(const json::object& e) {
  // Copies the listed keys only, filling gaps with null. This fixes the order and also the full
  // set of fields an entry can have.
  json::object o;
  for (const char* key : {"id", "client_id", "start_kilometers", "end_kilometers", "waypoints", "date", "car_id",
                          "companion_id", "has_data_points", "invalid", "invalid_reason", "weather_conditions",
                          "road_conditions", "signature_student", "signature_companion"})
    o[key] = e.contains(key) ? e.at(key) : json::value(nullptr);
  return o;
}

Reply createEntry(Exchange& ex) {
  const json::object body = ex.formBody();
  const json::value clientId = clientIdOf(body);
  // The id is made before fillEntry runs, which needs it to file the track.
  json::object entry{{"id", newId()}, {"client_id", clientId}};
  fillEntry(ex, body, entry, false);
  entry = entryInOrder(entry);
  // Appended only once the entry is complete, so a request that fails on the way adds no trip to
  // the list.
  logbookOf(ex).at("entries").as_array().push_back(entry);
  return Reply::json(entry);
}

Reply updateEntry(Exchange& ex) {
  const json::object body = ex.formBody();
  json::object* entry = findBy(logbookOf(ex).at("entries").as_array(), "id", json::value(ex.param("entryId")));
  if (!entry) throw HttpError(404, "logbook entry not found");
  // A copy, so that a field refused halfway through fillEntry does not leave a half-changed trip.
  // The stored entry is looked up again for writing instead of being kept as a pointer across
  // fillEntry, which itself asks for the logbook anew.
  json::object updated = *entry;
  fillEntry(ex, body, updated, true);
  *findBy(logbookOf(ex).at("entries").as_array(), "id", json::value(ex.param("entryId"))) = entryInOrder(updated);
  return Reply::json(*findBy(logbookOf(ex).at("entries").as_array(), "id", json::value(ex.param("entryId"))));
}

// Removes the trip and answers with it as it last stood.
Reply deleteEntry(Exchange& ex) {
  const json::array& entries = personalDoc(ex, "logbook").at("entries").as_array();
  if (!findBy(entries, "id", json::value(ex.param("entryId")))) throw HttpError(404, "logbook entry not found");
  json::object removed = takeBy(logbookOf(ex).at("entries").as_array(), "id", json::value(ex.param("entryId")),
                                "logbook entry");
  // The track lives in the other document and has to be removed separately, or it would remain
  // under an id that no entry has any more. Erasing an id without a track does nothing.
  changePersonal(ex, "logbook_data_points").as_object().erase(ex.param("entryId"));
  return Reply::json(removed);
}

Reply entryDataPoints(Exchange& ex) {
  if (!findBy(personalDoc(ex, "logbook").at("entries").as_array(), "id", json::value(ex.param("entryId"))))
    throw HttpError(404, "logbook entry not found");
  // A known trip that never had a track answers with an empty list; only an unknown trip is a 404.
  const json::value* points = personalDoc(ex, "logbook_data_points").as_object().if_contains(ex.param("entryId"));
  return Reply::json(points ? *points : json::value(json::array{}));
}

// Takes its keys from the column table, so unlike an entry a companion gains a new field by the
// table alone. The id must exist; everything else falls back to null.
json::object companionInOrder(const json::object& c) {
  json::object o{{"id", c.at("id")}, {"client_id", c.contains("client_id") ? c.at("client_id") : json::value(nullptr)}};
  for (const Column& column : kCompanionColumns)
    o[column.key] = c.contains(column.key) ? c.at(column.key) : json::value(nullptr);
  o["signature_application"] = c.contains("signature_application") ? c.at("signature_application") : json::value(nullptr);
  return o;
}

Reply createCompanion(Exchange& ex) {
  const json::object body = ex.formBody();
  const json::value clientId = clientIdOf(body);
  json::object companion{{"id", newId()}, {"client_id", clientId}};
  // Takes over all columns, of which none is compulsory at this stage; the two names are checked
  // next.
  copyColumns(body, companion, kCompanionColumns, false);
  // Stands before the signature is stored and the companion is added, so a form without a name
  // leaves neither behind.
  if (field::text(body, "firstname").empty() || field::text(body, "surname").empty())
    throw HttpError(400, "a companion needs a first name and a surname");
  const FormPart* signature = ex.formPart("signature_application");
  companion["signature_application"] = signature ? json::value(storeImage(ex, *signature)) : json::value(nullptr);
  companion = companionInOrder(companion);
  logbookOf(ex).at("companions").as_array().push_back(companion);
  return Reply::json(companion);
}

Reply updateCompanion(Exchange& ex) {
  const json::object body = ex.formBody();
  if (!findBy(personalDoc(ex, "logbook").at("companions").as_array(), "id", json::value(ex.param("companionId"))))
    throw HttpError(404, "logbook companion not found");
  // Works on a copy for the same reason as updateEntry: copyColumns may throw after some columns
  // have already been taken over.
  json::object updated = *findBy(logbookOf(ex).at("companions").as_array(), "id", json::value(ex.param("companionId")));
  copyColumns(body, updated, kCompanionColumns, true);
  // Without a new image the copy keeps the old signature.
  if (const FormPart* signature = ex.formPart("signature_application"))
    updated["signature_application"] = storeImage(ex, *signature);
  // Found anew for the write, since the logbook has been handed out only for the copy above.
  json::object& stored = *findBy(logbookOf(ex).at("companions").as_array(), "id", json::value(ex.param("companionId")));
  stored = companionInOrder(updated);
  return Reply::json(stored);
}

Reply deleteCompanion(Exchange& ex) {
  if (!findBy(personalDoc(ex, "logbook").at("companions").as_array(), "id", json::value(ex.param("companionId"))))
    throw HttpError(404, "logbook companion not found");
  return Reply::json(
      takeBy(logbookOf(ex).at("companions").as_array(), "id", json::value(ex.param("companionId")), "companion"));
}

// Builds a complete car from the body, for create and update alike. A plate must be given each
// time, and nothing of an earlier car is merged in except the ids the caller passes.
json::object carFrom(const json::object& body, json::value id, json::value clientId) {
  const std::string plate = field::text(body, "license_plate");
  if (plate.empty()) throw HttpError(400, "a car needs a licence plate");
  const auto name = field::optionalText(body, "name");
  return json::object{{"id", std::move(id)},
                      {"client_id", std::move(clientId)},
                      {"name", name ? json::value(*name) : json::value(nullptr)},
                      {"license_plate", plate}};
}

Reply createCar(Exchange& ex) {
  const json::object body = ex.jsonBody();
  const json::value clientId = clientIdOf(body);
  json::object car = carFrom(body, json::value(newId()), clientId);
  logbookOf(ex).at("cars").as_array().push_back(car);
  return Reply::json(car);
}

Reply updateCar(Exchange& ex) {
  const json::object body = ex.jsonBody();
  const json::object* known = findBy(personalDoc(ex, "logbook").at("cars").as_array(), "id", json::value(ex.param("carId")));
  if (!known) throw HttpError(404, "logbook car not found");
  // Both ids come from the stored car, so a client cannot change them. The rest is replaced: an
  // update that leaves out name sets it to null, where an entry or companion would keep the old
  // value.
  json::object car = carFrom(body, known->at("id"), known->at("client_id"));
  *findBy(logbookOf(ex).at("cars").as_array(), "id", json::value(ex.param("carId"))) = car;
  return Reply::json(car);
}

Reply deleteCar(Exchange& ex) {
  // The check on the read-only document comes first, so that deleting an unknown car touches
  // nothing.
  if (!findBy(personalDoc(ex, "logbook").at("cars").as_array(), "id", json::value(ex.param("carId"))))
    throw HttpError(404, "logbook car not found");
  takeBy(logbookOf(ex).at("cars").as_array(), "id", json::value(ex.param("carId")), "car");
  return Reply::none();
}

// Sets one of the two signatures on the logbook itself, with key naming the member. These are
// apart from the signatures of single trips and from a companion's signature_application.
Reply signLogbook(Exchange& ex, const char* key) {
  const FormPart* part = ex.formPart("signature");
  if (!part) throw HttpError(400, "the form has no file field signature");
  // Stored before the logbook is opened for change, so if storing fails the former signature stays
  // in place.
  json::object image = storeImage(ex, *part);
  logbookOf(ex)[key] = std::move(image);
  // Answers with the whole logbook, because the signature is a member of it and has no record of
  // its own.
  return Reply::json(personalDoc(ex, "logbook"));
}

// Text of a kilometre reading for the PDF: 12345.6 becomes "12346", and a reading that was never
// entered becomes a dash.
std::string kilometres(const json::value& v) {
  if (!v.is_number()) return "–";
  char text[32];
  // snprintf stays within the 32 characters, cutting off the digits of an absurdly large number.
  std::snprintf(text, sizeof text, "%.0f", v.to_number<double>());
  return text;
}

// The export lists the trips the selection covers: of the given cars, of the given companions,
// or all of them.
Reply logbookPdf(Exchange& ex, const char* title, const char* selectKey, const char* queryKey) {
  // queryKey is the query parameter that must be present; selectKey is the entry member it filters
  // on. They are separate because an export may demand a parameter without narrowing the trips by
  // it, as with listTypes.
  const json::object& logbook = personalDoc(ex, "logbook").as_object();
  const std::vector<std::string> wanted = queryKey ? ex.queryValues(queryKey) : std::vector<std::string>{};
  // Refused instead of answered with an empty document, so that a forgotten selection is not taken
  // for a logbook without trips.
  if (queryKey && wanted.empty()) throw HttpError(400, std::string(queryKey) + " is missing");
  std::vector<std::string> lines;
  for (const auto& item : logbook.at("entries").as_array()) {
    const auto& e = item.as_object();
    if (selectKey) {
      // Null for a trip without a car or companion. Such a trip matches no selection and appears
      // only in the exports that do not filter.
      const json::value& id = e.at(selectKey);
      if (!id.is_string() || std::find(wanted.begin(), wanted.end(), std::string(id.as_string())) == wanted.end()) continue;
    }
    // The first ten characters of the date are its day, so a trip from 100 to 125 km with the
    // waypoints A and B reads "2024-05-03  km 100 bis 125  A  B".
    std::string line = std::string(e.at("date").as_string()).substr(0, 10) + "  km " + kilometres(e.at("start_kilometers")) +
                       " bis " + kilometres(e.at("end_kilometers"));
    for (const auto& w : e.at("waypoints").as_array()) line += "  " + std::string(w.as_string());
    lines.push_back(std::move(line));
  }
  // Gives the PDF at least one line of text when there are no trips or none match.
  if (lines.empty()) lines.push_back("Keine Fahrten.");
  return Reply::bytes("application/pdf", makePdf(title, lines));
}

}  // namespace

// Entry and companion handlers read form bodies because they can carry images; the car handlers
// read plain JSON. Answer types must follow the handlers: deleting an entry or companion returns
// the removed record, deleting a car returns nothing.
void addLogbookRoutes(RouteTable& t) {
  using A = Access;
  t.add({"getV2StudentLogbook", "GET", "v2/student/logbook", A::Student, "V2Logbook",
         [](Exchange& ex) { return Reply::json(personalDoc(ex, "logbook")); }});
  t.add({"getV2StudentLogbookEntryDataPoints", "GET", "v2/student/logbook/entry/{entryId}/data-points", A::Student,
         "[V2LogbookEntryDataPoint]", entryDataPoints});
  t.add({"postV2StudentLogbookCar", "POST", "v2/student/logbook/car", A::Student, "V2LogbookCar", createCar});
  t.add({"patchV2StudentLogbookCar", "PATCH", "v2/student/logbook/car/{carId}", A::Student, "V2LogbookCar", updateCar});
  t.add({"deleteV2StudentLogbookCar", "DELETE", "v2/student/logbook/car/{carId}", A::Student, "", deleteCar});
  t.add({"deleteV2StudentLogbookEntry", "DELETE", "v2/student/logbook/entry/{entryId}", A::Student, "V2LogbookEntry",
         deleteEntry});
  t.add({"deleteV2StudentLogbookCompanion", "DELETE", "v2/student/logbook/companion/{companionId}", A::Student,
         "V2LogbookCompanion", deleteCompanion});
  t.add({"postV2StudentLogbookEntry", "POST", "v2/student/logbook/entry", A::Student, "V2LogbookEntry", createEntry});
  t.add({"patchV2StudentLogbookEntry", "PATCH", "v2/student/logbook/entry/{entryId}", A::Student, "V2LogbookEntry",
         updateEntry});
  t.add({"postV2StudentLogbookCompanion", "POST", "v2/student/logbook/companion", A::Student, "V2LogbookCompanion",
         createCompanion});
  t.add({"patchV2StudentLogbookCompanion", "PATCH", "v2/student/logbook/companion/{companionId}", A::Student,
         "V2LogbookCompanion", updateCompanion});
  t.add({"patchV2StudentLogbookApplicantSignature", "PATCH", "v2/student/logbook/applicant-signature", A::Student,
         "V2Logbook", [](Exchange& ex) { return signLogbook(ex, "applicant_signature"); }});
  t.add({"patchV2StudentLogbookParentSignature", "PATCH", "v2/student/logbook/parent-signature", A::Student, "V2Logbook",
         [](Exchange& ex) { return signLogbook(ex, "parent_signature"); }});
  // The title, the entry member to filter on and the query parameter are all that sets the exports
  // apart.
  t.add({"getV2StudentLogbookCarPdf", "GET", "v2/student/logbook/car/pdf", A::Student, "bytes",
         [](Exchange& ex) { return logbookPdf(ex, "Fahrtenbuch nach Fahrzeug", "car_id", "carIDs"); }});
  t.add({"getV2StudentLogbookCompanionPdf", "GET", "v2/student/logbook/companion/pdf", A::Student, "bytes",
         [](Exchange& ex) { return logbookPdf(ex, "Fahrtenbuch nach Begleitperson", "companion_id", "companionIDs"); }});
  // Requires listTypes but has no member to filter on, so all trips are listed.
  t.add({"getV2StudentLogbookListTypePdf", "GET", "v2/student/logbook/list-type/pdf", A::Student, "bytes",
         [](Exchange& ex) { return logbookPdf(ex, "Fahrtenbuch nach Liste", nullptr, "listTypes"); }});
  // Neither filter nor parameter: the export of the complete logbook.
  t.add({"getV2StudentLogbookRangePdf", "GET", "v2/student/logbook/range/pdf", A::Student, "bytes",
         [](Exchange& ex) { return logbookPdf(ex, "Fahrtenbuch", nullptr, nullptr); }});
}

}  // namespace platform_server
