// Notifications, feedback, education and lessons, booking, the shop and the school's chats.

#include <glib.h>

#include "endpoints.h"
#include "endpoints_support.h"

namespace platform_server {

namespace {

// Answers requests about notifications, feedback, booking, payments and chats, many of them by
// returning one of the student's personal documents unchanged. Booking is where data crosses over:
// book takes a slot out of the shared booking document and turns it into a lesson in the student's
// education, which confirmPlanning and cancelPlanning later find by its planning_id. A lesson's
// booking_status links these steps, as only a pending one can be cancelled. Refusals a student may
// meet in normal use are ordinary answers with a message, while unknown ids are 404s.
// addSchoolRoutes binds it all to paths.
Reply personalAnswer(Exchange& ex, const char* name) { return Reply::json(personalDoc(ex, name)); }

// A read mark names a topic and a data map; it removes the topic's notifications whose data hold
// every entry of the map (an empty map matches all of the topic).
Reply readNotifications(Exchange& ex) {
  const json::object body = ex.jsonBody();
  const json::value* data = field::optional(body, "data");
  if (data && !data->is_object()) throw HttpError(400, "data must be an object");
  // A named object, because wanted is a reference and needs something that lives to the end of the
  // function.
  const json::object empty;
  const json::object& wanted = data ? data->as_object() : empty;
  json::array& notifications = changePersonal(ex, "notifications").as_array();
  json::array kept;
  for (auto& n : notifications) {
    // Starts from the topic and is then narrowed by each wanted entry: {"id": 7} removes a
    // notification whose data are {"id": 7, "kind": "x"}, but not one with id 8 or with no id.
    // Keys the mark does not mention play no part.
    bool matches = n.at("notification_topic").as_string() == ex.param("topic");
    for (const auto& [key, value] : wanted) {
      const json::value* own = n.at("data").as_object().if_contains(key);
      matches = matches && own && *own == value;
    }
    // Moved only after the comparison is done, as a moved notification no longer has its data.
    // Those that match are simply not carried over.
    if (!matches) kept.push_back(std::move(n));
  }
  notifications = std::move(kept);
  // What remains is returned across all topics, not just the one named, so the client can replace
  // its list.
  return Reply::json(notifications);
}

// Switches an existing topic on or off; it never adds one. Repeating a call gives the same result.
Reply subscribeTopic(Exchange& ex, bool subscribed) {
  json::array& topics = studentOf(ex).at("notification_topics").as_array();
  json::object* topic = findBy(topics, "topic", json::value(ex.param("topic")));
  if (!topic) throw HttpError(404, "notification topic not found");
  // The topics are part of the student's account, so it is the accounts that are announced as
  // changed, and only after the topic has been found.
  ex.world.change("accounts");
  (*topic)["subscribed"] = subscribed;
  return Reply::json(*topic);
}

Reply postFeedback(Exchange& ex) {
  const json::object body = ex.jsonBody();
  const std::int64_t rating = field::integer(body, "rating");
  // Both ends are allowed, so 0 and 5 are valid ratings.
  if (rating < 0 || rating > 5) throw HttpError(400, "rating must lie from 0 to 5");
  const std::string note = field::optionalText(body, "user_note").value_or("");
  json::array options;
  for (const auto& o : field::list(body, "feedback_options")) {
    if (!o.is_string()) throw HttpError(400, "feedback_options must hold texts");
    options.push_back(o);
  }
  // Taken once, so that created_at and updated_at of new feedback are exactly equal.
  const std::string now = nowIso();
  json::object feedback{{"id", newId()}, {"rating", rating}, {"user_note", note}, {"created_at", now}, {"updated_at", now}};
  // The stored record carries the chosen options in addition; the answer is the record without
  // them.
  json::object kept = feedback;
  kept["feedback_options"] = std::move(options);
  changePersonal(ex, "feedback").as_array().push_back(std::move(kept));
  return Reply::json(feedback);
}

// The three ratings of the last lesson and of the school.
Reply postRating(Exchange& ex, const char* about) {
  const json::object body = ex.jsonBody();
  const std::int64_t rating = field::integer(body, "rating");
  if (rating < 0 || rating > 5) throw HttpError(400, "rating must lie from 0 to 5");
  // Goes into the same list as postFeedback but in another shape: about tells what was rated, the
  // text is called note, and there is no id. Code that reads this list has to cope with both.
  changePersonal(ex, "feedback")
      .as_array()
      .push_back(json::object{{"about", about},
                              {"rating", rating},
                              {"note", field::optionalText(body, "note").value_or("")},
                              {"created_at", nowIso()}});
  return Reply::none();
}

Reply educationTrack(Exchange& ex) {
  // Tracks are kept in an object keyed by lesson id, so the number is turned back into text for
  // the lookup.
  const std::string lesson = std::to_string(ex.intParam("lessonId"));
  const json::value* track = personalDoc(ex, "tracks").as_object().if_contains(lesson);
  if (!track) throw HttpError(404, "no track for this lesson");
  return Reply::json(*track);
}

Reply bookingServices(Exchange& ex) { return Reply::json(ex.world.doc("booking").at("services")); }

// Whether the slot's start lies before this moment: a lesson that has begun is no longer offered
// nor booked. A start that does not read counts as ahead.
bool hasBegun(const json::object& slot) {
  const json::value* start = slot.if_contains("start");
  if (!start || !start->is_string()) return false;
  // With no default time zone given, GLib returns null for a text that has no zone of its own as
  // well as for one it cannot parse; both then count as ahead.
  GDateTime* at = g_date_time_new_from_iso8601(start->get_string().c_str(), nullptr);
  if (!at) return false;
  GDateTime* now = g_date_time_new_now_utc();
  // Compares moments and not texts, so a start written with another offset is judged correctly. A
  // slot starting at exactly this instant has not begun yet.
  const bool begun = g_date_time_compare(at, now) < 0;
  g_date_time_unref(now);
  g_date_time_unref(at);
  return begun;
}

// The service's free slots from now on, those of one instructor when the query names one.
Reply bookingSlots(Exchange& ex) {
  const std::string service = std::to_string(ex.intParam("serviceId"));
  const json::value* slots = ex.world.doc("booking").at("slots").as_object().if_contains(service);
  if (!slots) throw HttpError(404, "booking service not found");
  // Compared as text below, so "12" selects employee 12 while "012" selects nobody.
  const auto employee = ex.queryValue("employeeID");
  // A copy, so that narrowing the list for one answer does not take slots away from the shared
  // document. Its other members, such as the employees, go out unchanged.
  json::object filtered = slots->as_object();
  json::array chosen;
  for (const auto& slot : filtered.at("slots").as_array())
    if (!hasBegun(slot.as_object()) && (!employee || std::to_string(slot.at("employee_id").as_int64()) == *employee))
      chosen.push_back(slot);
  // May be empty: a known service with nothing free is a normal answer, not a 404.
  filtered["slots"] = std::move(chosen);
  return Reply::json(filtered);
}

// Booking takes the slot off the list for everybody and adds a pending lesson to the student's
// education, free to cancel for a day.
Reply book(Exchange& ex) {
  // Kept as text for the lookup in slots and turned back into a number further down, where the
  // services are searched by id.
  const std::string service = std::to_string(ex.intParam("serviceId"));
  const json::object body = ex.jsonBody();
  const std::string key = field::text(body, "key");
  field::optionalText(body, "note");  // checked; the school reads it, the lesson does not carry it
  const json::value* slotsOfService = ex.world.doc("booking").at("slots").as_object().if_contains(service);
  if (!slotsOfService) throw HttpError(404, "booking service not found");
  const json::object* free = findBy(slotsOfService->at("slots").as_array(), "key", json::value(key));
  // A slot that is gone is something a client meets when another student was quicker, so it gets a
  // message and not an error status. The slot list it saw may also be old, hence the second look
  // at the time.
  if (!free || hasBegun(*free))
    return Reply::json(json::object{{"booked", false}, {"message", "Dieser Termin ist leider nicht mehr frei."}});
  // Slots the school refuses to the student although they are free (the seed names them).
  if (const json::value* refusals = ex.world.doc("booking").as_object().if_contains("refusals"))
    if (const json::value* message = refusals->as_object().if_contains(key))
      return Reply::json(json::object{{"booked", false}, {"message", *message}});
  // From here on data change. Every refusal has been answered above, so a refused booking leaves
  // the slot on the list and uses up no planning id.
  json::object& booking = ex.world.change("booking").as_object();
  json::object slot = takeBy(booking.at("slots").as_object().at(service).as_object().at("slots").as_array(), "key",
                             json::value(key), "slot");
  // The counter lies in the shared document, so ids do not repeat between students: with 41
  // stored, this lesson gets 41 and the next booking 42.
  const std::int64_t planningId = booking.at("nextPlanningId").as_int64();
  booking["nextPlanningId"] = planningId + 1;
  // May be null when the service has slots but no entry under services; the lesson then gets a
  // general description.
  const json::object* offered = findBy(booking.at("services").as_array(), "id", json::value(std::stoll(service)));
  // The slot only has the employee's id while the lesson shows names, so these are looked up in
  // the service's employees. Without a match the list stays empty.
  json::array employees;
  for (const auto& e : slotsOfService->at("employees").as_array())
    if (e.at("id") == slot.at("employee_id"))
      employees.push_back(json::object{{"firstname", e.at("firstname")}, {"surname", e.at("surname")}});
  GDateTime* now = g_date_time_new_now_utc();
  // One day from now in UTC: a booking made on 2024-03-05 at 14:30:00 may be cancelled until
  // "2024-03-06T14:30:00.000Z". cancelPlanning compares this text with nowIso() character by
  // character, so the two must keep the same layout.
  GDateTime* until = g_date_time_add_days(now, 1);
  gchar* untilText = g_date_time_format(until, "%Y-%m-%dT%H:%M:%S.000Z");
  json::object lesson{{"amount", 1.0},
                      {"description", offered ? offered->at("designation") : json::value("Fahrstunde")},
                      {"start_location", nullptr},
                      {"start", slot.at("start")},
                      {"end", slot.at("end")},
                      {"done", false},
                      {"employees", std::move(employees)},
                      {"vehicles", json::array{}},
                      {"drivingLicenseClass", "B"},
                      {"trackID", nullptr},
                      {"planning_id", planningId},
                      {"booking_status", "pending"},
                      {"cancelable_until", untilText},
                      {"requested", nullptr},
                      {"booking_message_id", nullptr},
                      {"message_ids", json::array{}}};
  // The lesson holds its own copy of the text by now. GLib's strings and date objects are not
  // freed by themselves, so each one made above is released here.
  g_free(untilText);
  g_date_time_unref(until);
  g_date_time_unref(now);
  changePersonal(ex, "education").as_object().at("driving_lessons").as_array().push_back(std::move(lesson));
  return Reply::json(json::object{{"booked", true}, {"message", nullptr}});
}

// The lesson of this planning id among the student's own, so another student's planning is a 404.
// The reference points into the stored education: writing to it changes the document, and it is
// only good until the list of lessons changes.
json::object& plannedLesson(Exchange& ex) {
  const std::int64_t planning = ex.intParam("planningId");
  // The read-only lookup comes first so that a 404 does not pass through changePersonal; it also
  // makes the dereference below valid.
  if (!findBy(personalDoc(ex, "education").at("driving_lessons").as_array(), "planning_id", json::value(planning)))
    throw HttpError(404, "planning not found");
  return *findBy(changePersonal(ex, "education").as_object().at("driving_lessons").as_array(), "planning_id",
                 json::value(planning));
}

Reply confirmPlanning(Exchange& ex) {
  const std::string start = field::dateTime(ex.jsonBody(), "start");
  json::object& lesson = plannedLesson(ex);
  // The client sends the start it believes in. If the lesson now has another one, the student
  // would be agreeing to a time not seen, so nothing is confirmed.
  if (lesson.at("start").as_string() != start)
    return Reply::json(json::object{{"confirmed", false}, {"message", "Der Termin wurde inzwischen verschoben."}});
  // This also ends free cancelling, since cancelPlanning accepts pending lessons only.
  lesson["booking_status"] = "confirmed_by_student";
  return Reply::json(json::object{{"confirmed", true}, {"message", nullptr}});
}

Reply cancelPlanning(Exchange& ex) {
  json::object& lesson = plannedLesson(ex);
  const json::value& until = lesson.at("cancelable_until");
  // Three reasons to refuse: the lesson is not pending, it has no deadline, or the deadline is
  // past. The type test must precede as_string, and a deadline equal to the present moment still
  // counts as in time.
  if (lesson.at("booking_status") != json::value("pending") || !until.is_string() ||
      std::string(until.as_string()) < nowIso())
    return Reply::json(
        json::object{{"cancelled", false}, {"message", "Eine kostenlose Stornierung ist nicht mehr möglich."}});
  takeBy(changePersonal(ex, "education").as_object().at("driving_lessons").as_array(), "planning_id",
         lesson.at("planning_id"), "planning");
  return Reply::json(json::object{{"cancelled", true}, {"message", nullptr}});
}

// Changes no data: it checks that the payment is the student's and names the mail address of the
// account, or an empty text if there is none.
Reply confirmPayment(Exchange& ex) {
  if (!findBy(personalDoc(ex, "shop").at("payments").as_array(), "id", json::value(ex.param("paymentId"))))
    throw HttpError(404, "payment not found");
  const json::value* mail = ex.account->at("user").as_object().if_contains("mail");
  return Reply::json(json::object{{"sent", true}, {"mail", mail && mail->is_string() ? *mail : json::value("")}});
}

// Histories are keyed by partner, and a partner without an entry is a 404 and not an empty
// conversation.
Reply chatHistory(Exchange& ex) {
  const json::value* history = personalDoc(ex, "chat_history").as_object().if_contains(ex.param("partnerId"));
  if (!history) throw HttpError(404, "chat partner not found");
  return Reply::json(*history);
}

}  // namespace

void addSchoolRoutes(RouteTable& t) {
  using A = Access;
  // Makes a handler for a personal document that is returned as it is. The inner lambda must
  // capture name by value because it runs long after this call has ended; the pointer itself stays
  // valid as long as string literals are passed.
  auto personal = [](const char* name) { return [name](Exchange& ex) { return personalAnswer(ex, name); }; };
  t.add({"getV2StudentNotifications", "GET", "v2/student/notifications", A::Student, "[V2Notification]",
         personal("notifications")});
  t.add({"patchV2StudentNotificationsRead", "PATCH", "v2/student/notifications/{topic}/read", A::Student, "[V2Notification]",
         readNotifications});
  // Subscribing and unsubscribing share path and handler; only the method and the flag differ.
  t.add({"putV2StudentNotificationTopicSubscription", "PUT", "v2/student/notification-topic/{topic}/subscription",
         A::Student, "V2NotificationTopic", [](Exchange& ex) { return subscribeTopic(ex, true); }});
  t.add({"deleteV2StudentNotificationTopicSubscription", "DELETE", "v2/student/notification-topic/{topic}/subscription",
         A::Student, "V2NotificationTopic", [](Exchange& ex) { return subscribeTopic(ex, false); }});

  t.add({"getV2StudentFeedbackOptionCategories", "GET", "v2/student/feedback/option-categories", A::Student,
         "[V2FeedbackOptionCategory]",
         [](Exchange& ex) { return Reply::json(ex.world.doc("feedback_option_categories")); }});
  t.add({"postV2StudentFeedback", "POST", "v2/student/feedback", A::Student, "Feedback", postFeedback});
  // The text passed here is stored as about and is all that tells the three ratings apart
  // afterwards.
  t.add({"postV2StudentFeedbackLastCourseLesson", "POST", "v2/student/feedback/last-course-lesson", A::Student, "",
         [](Exchange& ex) { return postRating(ex, "last-course-lesson"); }});
  t.add({"postV2StudentFeedbackLastDrivingLesson", "POST", "v2/student/feedback/last-driving-lesson", A::Student, "",
         [](Exchange& ex) { return postRating(ex, "last-driving-lesson"); }});
  t.add({"postV2StudentFeedbackDrivingSchool", "POST", "v2/student/feedback/driving-school", A::Student, "",
         [](Exchange& ex) { return postRating(ex, "driving-school"); }});

  t.add({"getV2StudentEducation", "GET", "v2/student/education", A::Student, "V2StudentEducation", personal("education")});
  t.add({"getV2StudentEducationTrack", "GET", "v2/student/education/track/{lessonId}", A::Student,
         "[V2StudentEducationDrivingLessonTrackPoint]", educationTrack});
  // These two user/ paths ask only for a signed-in account, where every other route in this table
  // asks for a student.
  t.add(
      {"getUserDrivingLessons", "GET", "user/driving-lessons", A::SignedIn, "[DrivingLesson]", personal("driving_lessons")});
  t.add({"getUserCourses", "GET", "user/courses", A::SignedIn, "[Course]", personal("courses")});
  t.add({"getV2StudentBookingServices", "GET", "v2/student/booking/services", A::Student, "[V2BookingService]",
         bookingServices});
  t.add({"getV2StudentBookingServicesSlots", "GET", "v2/student/booking/services/{serviceId}/slots", A::Student,
         "V2BookingSlots", bookingSlots});
  t.add({"postV2StudentBookingServicesBook", "POST", "v2/student/booking/services/{serviceId}/book", A::Student,
         "V2BookingResult", book});
  t.add({"postV2StudentBookingPlanningsConfirm", "POST", "v2/student/booking/plannings/{planningId}/confirm", A::Student,
         "V2BookingConfirmResult", confirmPlanning});
  t.add({"postV2StudentBookingPlanningsCancel", "POST", "v2/student/booking/plannings/{planningId}/cancel", A::Student,
         "V2BookingCancelResult", cancelPlanning});
  t.add({"getV2StudentShop", "GET", "v2/student/shop", A::Student, "V2StudentShop", personal("shop")});
  t.add({"postV2StudentShopPaymentsConfirmation", "POST", "v2/student/shop/payments/{paymentId}/confirmation", A::Student,
         "V2ShopConfirmationResult", confirmPayment});
  t.add({"getV2Chats", "GET", "v2/chats", A::Student, "[V2Chat]", personal("chats")});
  t.add({"getV2ChatHistory", "GET", "v2/chat/history/{partnerId}", A::Student, "[V2ChatMessage]", chatHistory});
}

}  // namespace platform_server
