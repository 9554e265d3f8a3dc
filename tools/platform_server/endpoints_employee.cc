// The employee area: colleagues and their calendars (seeded and generated around today), the school's students, training cards,
// attendance and lesson signatures.

#include <glib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "employee_seed.h"
#include "endpoints.h"
#include "endpoints_support.h"

namespace platform_server {

namespace {

// Days of the calendar query as "yyyy-MM-dd": the client's "dd.MM.yyyy", or an ISO-8601 text or
// day; a text of another form filters nothing.
std::optional<std::string> isoDay(const std::optional<std::string>& text) {
  // Absent text and text that is no day both come back as nullopt. colleagueAppointments has
  // already refused a missing start or end, so there nullopt can only mean an unreadable one.
  if (!text) return std::nullopt;
  if (text->size() == 10 && (*text)[2] == '.' && (*text)[5] == '.') {
    // "31.12.2030" becomes "2030-12-31": the year from position 6, the month from 3, the day from
    // 0. With the year in front, text order is date order, which withinDays relies on.
    const std::string day = text->substr(6, 4) + "-" + text->substr(3, 2) + "-" + text->substr(0, 2);
    // The two dots only prove the shape of the text, so isDateTime still decides whether the
    // rebuilt day counts.
    return isDateTime(day) ? std::optional<std::string>(day) : std::nullopt;
  }
  // Fewer than ten characters cannot hold a whole "yyyy-MM-dd".
  if (text->size() < 10) return std::nullopt;
  // The time and any zone are cut off without conversion, so "2030-12-31T23:30:00Z" counts as
  // "2030-12-31" wherever the client is.
  const std::string day = text->substr(0, 10);
  return isDateTime(day) ? std::optional<std::string>(day) : std::nullopt;
}

// Both ends are included, and the days are compared as text, which works because they have a fixed
// width and start with the year. Only the record's start counts: one that begins the day before
// `from` and runs into it is left out. The record must have a text "start", otherwise the access
// throws.
bool withinDays(const json::value& record, const std::string& from, const std::string& to) {
  const std::string day = std::string(record.at("start").as_string()).substr(0, 10);
  return day >= from && day <= to;
}

// Builds a new array in the old order and leaves the input alone, so a caller can assign the
// result over the very array it passed in.
json::array keptWithin(const json::array& records, const std::string& from, const std::string& to) {
  json::array kept;
  for (const auto& record : records)
    if (withinDays(record, from, to)) kept.push_back(record);
  return kept;
}

// A picture the client uploaded, as the Image record a signer's edge holds: the upload answers
// "img-" and the stored file's name, so the picture and its file are found again by that id.
json::value storedImage(const World& world, const std::string& imageId) {
  // This bare record is also the answer when the id has another form or the upload is not found:
  // the signer then still shows an image id, only without a path.
  json::object image{{"id", imageId}};
  if (imageId.rfind("img-", 0) != 0) return image;
  // "img-ab12" leads to "ab12.png", which is the key in the uploads document.
  const std::string name = imageId.substr(4) + ".png";
  const json::value* upload = world.doc("uploads").as_object().if_contains(name);
  if (!upload) return image;
  const std::string url = fileUrl("uploads/" + name);
  image["format"] = "png";
  image["file_path"] = url;
  // The file's id is the image's id without its prefix: image "img-ab12" holds file "ab12".
  image["edges"] = json::object{{"file", json::object{{"id", imageId.substr(4)}, {"cdn_path", url}}}};
  return image;
}

// Gives the array `name` under the record's "edges", or nullptr when the record, its edges or the
// list is missing or of another type. The pointer leads into the record itself, so writing through
// it changes the record, and it must not be used after that list has been replaced.
json::array* listEdge(json::value& record, const char* name) {
  json::value* edges = record.is_object() ? record.as_object().if_contains("edges") : nullptr;
  json::value* list = edges && edges->is_object() ? edges->as_object().if_contains(name) : nullptr;
  return list && list->is_array() ? &list->as_array() : nullptr;
}
// The overload above only looks keys up and inserts none, so casting the const away changes
// nothing, and the result is const again.
const json::array* listEdge(const json::value& record, const char* name) {
  return listEdge(const_cast<json::value&>(record), name);
}

// The signatures saved for a lesson's signers, on each signer's record as it is sent again:
// kept as "<lesson>/<employeeId|studentId>/<signer>" → the picture's id.
void withSignatures(const Exchange& ex, json::value& lesson, const char* signers, const char* signerKind,
                    const char* signerField, const char* edge) {
  // A lesson without this list of signers is left as it is.
  json::array* list = listEdge(lesson, signers);
  if (!list) return;
  const json::object& saved = personalDoc(ex, "lesson_signatures").as_object();
  for (auto& signer : *list) {
    const json::value* who = signer.as_object().if_contains(signerField);
    // A signer without a text id cannot have a saved signature, so the others go on without it.
    if (!who || !who->is_string()) continue;
    // For example "les-7/studentId/stu-anna". lessonSignature writes the same key using the name
    // of its path parameter as the middle part, so signerKind must be spelled exactly like that
    // parameter or no signature is found.
    const std::string key = std::string(lesson.at("id").as_string()) + "/" + signerKind + "/" +
                            std::string(who->as_string());
    const json::value* image = saved.if_contains(key);
    if (!image || !image->is_string()) continue;
    // operator[] adds a null "edges" when there is none, so it has to be made an object before
    // as_object() is called on it.
    json::value& edges = signer.as_object()["edges"];
    if (!edges.is_object()) edges = json::object();
    // Only the picture's id was saved. The image record is built anew for each answer and replaces
    // whatever this edge held before.
    edges.as_object()[edge] = storedImage(ex.world, std::string(image->as_string()));
  }
}

// Every training-card topic of a record tree (the topics inside a student's education paths).
void forEachTrainingCardTopic(json::value& value, const std::function<void(json::object&)>& visit) {
  // Walks arrays and objects depth first, at any nesting, so callers need not know where in the
  // education path a topic sits.
  if (value.is_array()) {
    for (auto& item : value.as_array()) forEachTrainingCardTopic(item, visit);
    return;
  }
  if (!value.is_object()) return;
  for (auto& [key, item] : value.as_object()) {
    // The visitor runs before the walk goes down into the topic, so it may add keys such as
    // "edges" to the topic. It must not add keys to the object around the topic, which is being
    // iterated at that moment.
    if (key == "training_card_topic" && item.is_object()) visit(item.as_object());
    forEachTrainingCardTopic(item, visit);
  }
}

// The values the employees recorded for a student, newest first in front of each topic's history.
void withTrainingValues(const Exchange& ex, const std::string& studentId, json::value& details) {
  const json::object& recorded = personalDoc(ex, "training_cards").as_object();
  // The map holds pointers into the stored document, not copies, so that document must not change
  // until the merge below has copied the cards.
  std::map<std::string, std::vector<const json::object*>> byTopic;
  // trainingCard stores its keys as "<studentId>/<lessonId>/<topicId>". The slash belongs to the
  // prefix, so that "stu-1" does not also pick up the cards of "stu-10". One topic may collect
  // several cards, one for each lesson.
  for (const auto& [key, card] : recorded)
    if (key.rfind(studentId + "/", 0) == 0 && card.is_object())
      byTopic[std::string(card.at("training_card_topic_id").as_string())].push_back(&card.as_object());
  // With nothing recorded the tree need not be walked and keeps its histories as they are.
  if (byTopic.empty()) return;
  forEachTrainingCardTopic(details, [&](json::object& topic) {
    const json::value* id = topic.if_contains("id");
    if (!id || !id->is_string()) return;
    auto found = byTopic.find(std::string(id->as_string()));
    if (found == byTopic.end()) return;
    auto cards = found->second;
    // The times are compared as text, in the form trainingCard wrote them with nowIso. Cards with
    // equal times keep their order in the document.
    std::stable_sort(cards.begin(), cards.end(), [](const json::object* a, const json::object* b) {
      return a->at("updated_at").as_string() > b->at("updated_at").as_string();
    });
    // A topic may come without edges. They are created here, since the recorded values need a
    // place to go.
    json::value& edges = topic["edges"];
    if (!edges.is_object()) edges = json::object();
    json::value& history = edges.as_object()["training_card_topic_students"];
    // The recorded cards go in first, then the entries the topic already had. An old entry whose
    // id is already in the list is skipped, so no card shows twice. Every old entry needs an "id",
    // because at() throws without it.
    json::array merged;
    for (const auto* card : cards) merged.push_back(*card);
    if (history.is_array())
      for (const auto& entry : history.as_array())
        if (!findBy(merged, "id", entry.at("id"))) merged.push_back(entry);
    history = std::move(merged);
  });
}

// A generated student's purchase: the seed's offering of the B licence (its education path with
// steps and training-card topics, nothing recorded yet), paid in full.
json::object generatedPurchase(const World& world, const std::string& studentId) {
  // An empty object as the result means that there is no purchase to copy. studentDetails tests
  // for that and then leaves the student without one.
  const json::value* anna = world.doc("employee_student_details").as_object().if_contains("stu-anna");
  const json::array* purchases = anna ? listEdge(*anna, "purchases") : nullptr;
  if (!purchases || purchases->empty()) return {};
  // This is a deep copy. All changes below go to it, so the seeded student's own purchase stays
  // untouched.
  json::value purchase = purchases->front();
  json::object& p = purchase.as_object();
  // The ids are derived from the student's id, not drawn at random, so every request shows the
  // same purchase: "stu-x" always gets "pur-stu-x".
  const std::string id = "pur-" + studentId;
  p["id"] = id;
  p["order_number"] = "B-" + studentId;
  // Paying exactly the total price leaves nothing due, which agrees with the empty invoice list
  // here and the open_invoices of 0.0 that studentDetails sets.
  p["paid_amount"] = p.at("total_price_gross");
  p["invoices_count"] = 0;
  p["edges"].as_object()["invoices"] = json::array{};
  if (json::array* offerings = listEdge(purchase, "purchase_offerings"))
    for (auto& offering : *offerings) {
      offering.as_object()["id"] = "po-" + studentId;
      offering.as_object()["purchase_id"] = id;
    }
  // The copied topics still carry the values of the student they came from. Their histories are
  // emptied, and withTrainingValues later adds what was recorded for this student.
  forEachTrainingCardTopic(purchase, [](json::object& topic) {
    if (json::value* edges = topic.if_contains("edges"); edges && edges->is_object())
      edges->as_object()["training_card_topic_students"] = json::array{};
  });
  return p;
}

// The lessons of a seeded student in Maria's generated weeks, for the student's calendar.
void withGeneratedLessons(const std::string& studentId, json::value& details) {
  json::value& edges = details.as_object()["edges"];
  if (!edges.is_object()) edges = json::object();
  json::object& e = edges.as_object();
  // A record that brings its own driving lessons is left alone altogether: its course lessons and
  // exam lists are not filled in either.
  if (e.contains("driving_lessons")) return;
  // The weeks are generated for the current time, which g_get_real_time gives in microseconds
  // since 1970. They are local to this call, so handing out mutable references to them below is no
  // concern.
  json::object weeks = generatedAppointments("emp-maria", g_get_real_time());
  json::array lessons, courseLessons;
  // A lesson is copied whole when the student is among its signers, so the other students of that
  // lesson come along.
  for (auto& lesson : weeks["driving_lessons"].as_array())
    if (json::array* students = listEdge(lesson, "driving_lesson_students"))
      if (findBy(*students, "student_id", json::value(studentId))) lessons.push_back(lesson);
  // Course lessons lie one level deeper, in the edges of each course. They are collected into one
  // flat list, without the course around them.
  for (auto& course : weeks["courses"].as_array())
    if (json::array* held = listEdge(course, "course_lessons"))
      for (auto& lesson : *held)
        if (json::array* students = listEdge(lesson, "course_lesson_students"))
          if (findBy(*students, "student_id", json::value(studentId))) courseLessons.push_back(lesson);
  e["driving_lessons"] = std::move(lessons);
  e["course_lessons"] = std::move(courseLessons);
  // An exam list the record already has is kept. Otherwise an empty one is added, so the list is
  // there in either case.
  if (!e.contains("exam_lists")) e["exam_lists"] = json::array{};
}

// Only whether findBy found something is used here, and the pointer is not kept.
bool isGeneratedStudent(const std::string& id) { return findBy(generatedStudents(), "id", json::value(id)) != nullptr; }

// The seeded appointments of a colleague and the generated weeks around today, within the days
// asked for (every list, and the course lessons inside each course).
Reply colleagueAppointments(Exchange& ex) {
  // The order matters: seeded and generated lists are merged first, then presences and signatures
  // are written into the merged lessons, and the days are filtered last, so both kinds of record
  // are treated alike.
  const auto start = ex.queryValue("start");
  const auto end = ex.queryValue("end");
  if (!start || !end) throw HttpError(400, "start and end are required");
  const std::string colleague = ex.param("colleagueId");
  // A colleague counts as known when either document has the id. One without seeded appointments
  // gets the generated weeks alone.
  const json::value* seeded = ex.world.doc("appointments").as_object().if_contains(colleague);
  if (!seeded && !findBy(ex.world.doc("colleagues").as_array(), "id", json::value(colleague)))
    throw HttpError(404, "colleague not found");
  json::object answer = generatedAppointments(colleague, g_get_real_time());
  if (seeded) {
    // Seeded records come first, generated ones after them. The seeded entry must have all four
    // lists, because at() throws on a missing one. The generated records can be moved out, as
    // their list is replaced right afterwards.
    for (const char* list : {"driving_lessons", "exam_lists", "courses", "employee_time_entries"}) {
      json::array merged = seeded->as_object().at(list).as_array();
      for (auto& record : answer[list].as_array()) merged.push_back(std::move(record));
      answer[list] = std::move(merged);
    }
    // The grid is not merged: a seeded colleague's grid replaces the generated one.
    answer["driving_lesson_grid"] = seeded->as_object().at("driving_lesson_grid");
  }
  // Presences the employee recorded show in the lessons they belong to.
  const json::object& recorded = personalDoc(ex, "attendance").as_object();
  for (auto& course : answer["courses"].as_array()) {
    json::value* edges = course.as_object().if_contains("edges");
    json::value* lessons = edges && edges->is_object() ? edges->as_object().if_contains("course_lessons") : nullptr;
    if (!lessons || !lessons->is_array()) continue;
    for (auto& lesson : lessons->as_array()) {
      json::value* lessonEdges = lesson.as_object().if_contains("edges");
      json::value* students = lessonEdges && lessonEdges->is_object()
                                  ? lessonEdges->as_object().if_contains("course_lesson_students")
                                  : nullptr;
      // Courses, lessons or edges that lack the expected list are passed over, since a missing
      // list only means that there is no presence to show.
      if (!students || !students->is_array()) continue;
      for (auto& entry : students->as_array()) {
        // Lesson first, then student, just as attendance builds the key. The two must change
        // together.
        const std::string key = std::string(lesson.at("id").as_string()) + "/" +
                                std::string(entry.at("student_id").as_string());
        // Only these two fields are taken over. The entry keeps its own id and everything else it
        // had, although the recorded presence has an id of its own.
        if (const json::value* kept = recorded.if_contains(key))
          for (const char* field : {"present", "checked_via_qr_code"}) entry.as_object()[field] = kept->at(field);
      }
    }
  }
  // Signatures saved on the lesson pages show on the signers they belong to.
  for (auto& lesson : answer["driving_lessons"].as_array()) {
    // The third argument is the path parameter's name inside the saved key, the fourth the field
    // of the signer's record that holds the id. They look alike but are not interchangeable.
    withSignatures(ex, lesson, "driving_lesson_employees", "employeeId", "employee_id", "signature_employee");
    withSignatures(ex, lesson, "driving_lesson_students", "studentId", "student_id", "signature_student");
  }
  // On course lessons only students have a signature route, so there is no employee counterpart
  // here.
  for (auto& course : answer["courses"].as_array())
    if (json::array* lessons = listEdge(course, "course_lessons"))
      for (auto& lesson : *lessons)
        withSignatures(ex, lesson, "course_lesson_students", "studentId", "student_id", "signature_student");
  const auto from = isoDay(start), to = isoDay(end);
  // One unreadable end switches the filter off for both: a good start with the end "soon" returns
  // every record.
  if (!from || !to) return Reply::json(answer);
  // The driving lesson grid is not in this list and goes out whole, whatever days were asked for.
  for (const char* list : {"driving_lessons", "exam_lists", "employee_time_entries"})
    answer[list] = keptWithin(answer[list].as_array(), *from, *to);
  // Courses themselves are not filtered. One with no lesson in the range stays in the answer with
  // an empty lesson list.
  for (auto& course : answer["courses"].as_array()) {
    json::value* edges = course.as_object().if_contains("edges");
    if (!edges || !edges->is_object()) continue;
    if (json::value* lessons = edges->as_object().if_contains("course_lessons"); lessons && lessons->is_array())
      *lessons = keptWithin(lessons->as_array(), *from, *to);
  }
  return Reply::json(answer);
}

std::string lower(std::string text) {
  // Case folding works on whole UTF-8 characters, so "Ü" and "ü" compare equal, which a byte-wise
  // tolower would not give. GLib returns a new string, which must be freed once it has been
  // copied.
  gchar* folded = g_utf8_casefold(text.c_str(), -1);
  std::string result(folded);
  g_free(folded);
  return result;
}

// One page of the school's students, newest first unless sortAsc is "true", filtered by the
// search text over first name, surname and customer number.
Reply students(Exchange& ex) {
  // Reads a whole number of 0 or more, or the fallback when the key is absent.
  auto number = [&](const char* key, std::int64_t fallback) {
    const auto text = ex.queryValue(key);
    if (!text) return fallback;
    try {
      std::size_t used = 0;
      const long long v = std::stoll(*text, &used);
      // stoll stops at the first character it cannot use: for "12abc" it returns 12 with used at 2
      // of 5, so the lengths differ and the text is refused. The exception thrown here lands in
      // the same catch as stoll's own, which covers overflow too, and all become a 400.
      if (used != text->size() || v < 0) throw std::invalid_argument("");
      return static_cast<std::int64_t>(v);
    } catch (const std::exception&) {
      throw HttpError(400, std::string(key) + " must be a whole number");
    }
  };
  const std::int64_t offset = number("offset", 0);
  // A page size out of range is pulled into it and not refused: 0 becomes 1 and 9999 becomes 500.
  const std::int64_t pageSize = std::clamp<std::int64_t>(number("pageSize", 50), 1, 500);
  const bool ascending = ex.queryValue("sortAsc").value_or("false") == "true";
  const std::string search = lower(ex.queryValue("query").value_or(""));

  std::vector<json::object> found;
  // This is a copy, so adding the generated students does not put them into the stored document.
  json::array all = ex.world.doc("employee_students").as_array();
  for (const auto& generated : generatedStudents()) all.push_back(generated);
  for (const auto& item : all) {
    const auto& s = item.as_object();
    const json::value* customer = s.if_contains("customer_number");
    // The parts are joined with spaces, so a search can run across first name and surname, but
    // only in that order. A missing customer number adds nothing.
    const std::string haystack = lower(std::string(s.at("firstname").as_string()) + " " +
                                       std::string(s.at("surname").as_string()) + " " +
                                       (customer && customer->is_string() ? std::string(customer->as_string()) : ""));
    if (search.empty() || haystack.find(search) != std::string::npos) found.push_back(s);
  }
  // Students created at the same time keep their order, seeded before generated, so that
  // successive pages of the same data fit together.
  std::stable_sort(found.begin(), found.end(), [&](const json::object& a, const json::object& b) {
    const std::string x(a.at("created_at").as_string()), y(b.at("created_at").as_string());
    return ascending ? x < y : x > y;
  });
  json::array page;
  const json::object& pictures = ex.world.doc("employee_student_pictures").as_object();
  // With 73 matches, offset 50 and page size 50 this runs from 50 to 72 and gives 23 students. An
  // offset beyond the last match gives an empty page, not an error.
  for (std::int64_t i = offset; i < static_cast<std::int64_t>(found.size()) && i < offset + pageSize; ++i) {
    json::object& student = found[static_cast<std::size_t>(i)];
    // The picture goes into the copy in `found`, so the stored student is not changed.
    if (const json::value* picture = pictures.if_contains(student.at("id").as_string())) {
      json::value& edges = student["edges"];
      if (!edges.is_object()) edges = json::object();
      edges.as_object()["profile_picture"] = *picture;
    }
    page.push_back(student);
  }
  return Reply::json(page);
}

Reply studentDetails(Exchange& ex) {
  const std::string id = ex.param("studentId");
  json::value details;
  // Three sources are tried in turn: full seeded details, a generated student, then the plain
  // record from the student list. The first one that knows the id wins.
  if (const json::value* seeded = ex.world.doc("employee_student_details").as_object().if_contains(id)) {
    details = *seeded;
    withGeneratedLessons(id, details);
  } else if (json::value generated = generatedStudentDetails(id, g_get_real_time()); !generated.is_null()) {
    details = std::move(generated);
    json::object& edges = details.as_object()["edges"].as_object();
    // The two figures below are set only together with a purchase, so they do not claim an
    // education the record lacks.
    if (json::object purchase = generatedPurchase(ex.world, id); !purchase.empty()) {
      edges["purchases"] = json::array{std::move(purchase)};
      details.as_object()["educations"] = 1;
      details.as_object()["open_invoices"] = 0.0;
    }
  } else if (const json::object* s = findBy(ex.world.doc("employee_students").as_array(), "id", json::value(id))) {
    details = *s;
    withGeneratedLessons(id, details);
  } else {
    throw HttpError(404, "student not found");
  }
  // studentPicture writes to this same document, so a changed picture shows here and in the list
  // of students.
  if (const json::value* picture = ex.world.doc("employee_student_pictures").as_object().if_contains(id)) {
    json::value& edges = details.as_object()["edges"];
    if (!edges.is_object()) edges = json::object();
    edges.as_object()["profile_picture"] = *picture;
  }
  // This has to come last: it searches the finished tree, including the topics of a generated
  // purchase added above.
  withTrainingValues(ex, id, details);
  return Reply::json(details);
}

// A student of the school the employee writes for: a seeded one or a generated one.
void schoolStudent(Exchange& ex) {
  // Gives nothing back and throws a 404 for an unknown id, so the writing handlers call it before
  // they change a document.
  const std::string id = ex.param("studentId");
  if (!findBy(ex.world.doc("employee_students").as_array(), "id", json::value(id)) && !isGeneratedStudent(id))
    throw HttpError(404, "student not found");
}

Reply studentPicture(Exchange& ex) {
  const json::object body = ex.jsonBody();
  const json::object& image = field::object(body, "image");
  schoolStudent(ex);
  // The image is stored whole, as sent, and replaces any earlier picture of this student.
  ex.world.change("employee_student_pictures").as_object()[ex.param("studentId")] = image;
  return Reply::none();
}

Reply trainingCard(Exchange& ex) {
  const json::object body = ex.jsonBody();
  // No bound: a counter counts down below 0 as the lesson page's counter does.
  const std::int64_t amount = field::integer(body, "amount");
  // The note is not kept from the last time: a request without one clears it below.
  const auto note = field::optionalText(body, "note");
  schoolStudent(ex);
  json::object& cards = changePersonal(ex, "training_cards").as_object();
  // The student's id must stay in front, followed by the slash, because withTrainingValues finds a
  // student's cards by that prefix.
  const std::string key = ex.param("studentId") + "/" + ex.param("lessonId") + "/" + ex.param("topicId");
  // Taken once, so a new card has equal created_at and updated_at.
  const std::string now = nowIso();
  // operator[] adds a null for a new key, so "not an object" below means that this is the first
  // value for this student, lesson and topic. Later requests change the same card, which keeps its
  // id and created_at.
  json::value& card = cards[key];
  if (!card.is_object())
    card = json::object{{"id", newId()},
                        {"amount", 0},
                        {"note", nullptr},
                        {"training_card_topic_id", ex.param("topicId")},
                        {"driving_lesson_student_id", ex.param("lessonId")},
                        {"created_at", now},
                        {"updated_at", now}};
  card.as_object()["amount"] = amount;
  card.as_object()["note"] = note ? json::value(*note) : json::value(nullptr);
  // withTrainingValues sorts by this time, so a corrected card moves to the front of its topic's
  // history.
  card.as_object()["updated_at"] = now;
  // Notes who recorded the value last. An account without an employee record leaves the card's
  // earlier edges in place.
  if (const json::value* employee = ex.account->if_contains("employee"); employee && employee->is_object()) {
    const json::object& e = employee->as_object();
    card.as_object()["edges"] = json::object{
        {"employee", json::object{{"id", e.at("id")}, {"firstname", e.at("firstname")}, {"surname", e.at("surname")}}}};
  }
  return Reply::json(card);
}

Reply attendance(Exchange& ex) {
  const json::object body = ex.jsonBody();
  const bool present = field::boolean(body, "present");
  // Left out, the flag counts as false, and so it also resets a true from an earlier request.
  const bool viaQr = field::optionalBoolean(body, "checked_via_qr_code").value_or(false);
  schoolStudent(ex);
  json::object& list = changePersonal(ex, "attendance").as_object();
  // colleagueAppointments looks presences up under this same "<lesson>/<student>" key.
  const std::string key = ex.param("courseLessonId") + "/" + ex.param("studentId");
  json::value& entry = list[key];
  // The id and added_at are set on the first request only. Both flags are overwritten each time.
  if (!entry.is_object())
    entry = json::object{{"id", newId()},
                         {"present", false},
                         {"checked_via_qr_code", false},
                         {"added_at", nowIso()},
                         {"course_lesson_id", ex.param("courseLessonId")},
                         {"student_id", ex.param("studentId")}};
  entry.as_object()["present"] = present;
  entry.as_object()["checked_via_qr_code"] = viaQr;
  return Reply::json(entry);
}

// `lesson` and `person` are names of path parameters, not ids. The person's name is used twice, as
// the middle part of the key and to fetch the id: "employeeId" may give
// "les-7/employeeId/emp-maria". That keeps an employee and a student with equal ids apart.
Reply lessonSignature(Exchange& ex, const char* lesson, const char* person) {
  const std::string image = field::text(ex.jsonBody(), "signature_image_id");
  if (image.empty()) throw HttpError(400, "signature_image_id is empty");
  // A second signature replaces the first. Only the id is stored, and storedImage looks for the
  // picture when the lesson is sent.
  changePersonal(ex, "lesson_signatures").as_object()[ex.param(lesson) + "/" + person + "/" + ex.param(person)] = image;
  return Reply::none();
}

}  // namespace

// The names in braces are the ones the handlers pass to ex.param, so a placeholder and its handler
// must be renamed together.
void addEmployeeRoutes(RouteTable& t) {
  using A = Access;
  t.add({"getEmployeeColleagues", "GET", "employee/colleagues", A::Employee, "[Employee]",
         [](Exchange& ex) { return Reply::json(ex.world.doc("colleagues")); }});
  t.add({"getEmployeeColleagueAppointments", "GET", "employee/colleague/{colleagueId}/appointments", A::Employee,
         "EmployeeAppointments", colleagueAppointments});
  t.add({"getEmployeeStudents", "GET", "employee/students", A::Employee, "[Student]", students});
  t.add(
      {"getEmployeeStudentDetails", "GET", "employee/student/{studentId}/details", A::Employee, "Student", studentDetails});
  t.add({"patchEmployeeStudentProfilePicture", "PATCH", "employee/student/{studentId}/profile-picture", A::Employee, "",
         studentPicture});
  t.add({"putEmployeeStudentTrainingCard", "PUT", "employee/student/{studentId}/{lessonId}/training-card/{topicId}",
         A::Employee, "TrainingCardTopicStudent", trainingCard});
  t.add({"putEmployeeCourseLessonStudent", "PUT", "employee/course-lesson/{courseLessonId}/student/{studentId}", A::Employee,
         "CourseLessonStudent", attendance});
  // The three signature routes share one handler. These parameter names also end up in the saved
  // keys, where withSignatures expects them.
  t.add({"patchEmployeeCourseLessonStudentSignature", "PATCH",
         "employee/course-lesson/{courseLessonId}/student/{studentId}/signature", A::Employee, "",
         [](Exchange& ex) { return lessonSignature(ex, "courseLessonId", "studentId"); }});
  t.add({"patchEmployeeDrivingLessonEmployeeSignature", "PATCH",
         "employee/driving-lesson/{drivingLessonId}/employee/{employeeId}/signature", A::Employee, "",
         [](Exchange& ex) { return lessonSignature(ex, "drivingLessonId", "employeeId"); }});
  t.add({"patchEmployeeDrivingLessonStudentSignature", "PATCH",
         "employee/driving-lesson/{drivingLessonId}/student/{studentId}/signature", A::Employee, "",
         [](Exchange& ex) { return lessonSignature(ex, "drivingLessonId", "studentId"); }});
}

}  // namespace platform_server
