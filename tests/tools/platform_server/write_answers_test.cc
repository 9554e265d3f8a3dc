// Every write route takes the body the client sends and answers the record it declares, readable
// by the client's records; what it changed shows in the next read.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "endpoints.h"
#include "json_text.h"
#include "models/records/records.h"
#include "record_cases.h"
#include "server_process.h"

namespace {

namespace json = boost::json;
using namespace server_test;

// Sends a table of write requests to one server and holds each answer against the status and the
// record type its route declares. A case that succeeds goes on to expectDeclaredResult, which
// finds the route by name in the endpoint table and reads the body with the client's own record
// reader. The cases of a test share one server and run in table order, so later rows build on what
// earlier ones changed. After the loops, reads and a few further requests check what the writes
// left behind.
struct WriteCase {
  const char* route;  // the operation name, to find the declared result
  const char* method;
  std::string path;
  std::string body;
  const char* token;
  unsigned status;
};

// Takes the expected shape from the server's own route table instead of repeating it in each case.
// The declared result is either empty, a type name, or a type name in square brackets for a list.
void expectDeclaredResult(const std::string& routeName, const Response& r) {
  const platform_server::RouteTable table = platform_server::endpointTable();
  const platform_server::Route* route = table.named(routeName);
  // A failed ASSERT leaves only this helper, not the test that called it, so the caller's loop
  // goes on with its next case. It is still needed here because route is dereferenced below.
  ASSERT_NE(route, nullptr) << routeName;
  // A route without a declared result must send no body at all; there is nothing to parse, so the
  // check ends here.
  if (route->result.empty()) {
    EXPECT_TRUE(r.body.empty()) << routeName;
    return;
  }
  // For a list the brackets are cut off to get the element type: "[Abc]" has 5 characters, so
  // substr(1, 3) leaves "Abc". A plain name is used as it is.
  const bool list = route->result.front() == '[';
  const std::string typeName = list ? route->result.substr(1, route->result.size() - 2) : route->result;
  const records::TypeInfo* type = record_cases::typeNamed(typeName);
  // The name comes from a string in the route table, so one without a matching record type is
  // reported here, before type is dereferenced.
  ASSERT_NE(type, nullptr) << typeName;
  const json::value answer = r.json();
  // The readers report a bad record by throwing. as_array and as_object throw as well when the
  // answer is of the other kind, so a single record sent where a list is declared fails here too.
  if (list) EXPECT_NO_THROW(records::readList(*type, answer.as_array())) << routeName;
  else EXPECT_NO_THROW(records::readRecord(*type, answer.as_object())) << routeName;
}

// All rows act on the same student, and several only make sense in sequence. Question 10020 is
// saved, its save is deleted with 204, and the same delete then gets 404; the car lbc-1 is
// changed, deleted and then not found in the same way. Moving or removing a row can change the
// status that a later row expects, and also the reads at the end.
TEST(PlatformServerWriteAnswers, studentWritesAnswerTheirDeclaredRecords) {
  ServerProcess server;
  const char* lukas = kLukasToken;
  // Slots as served: the server moves the seed's days to the day after its start.
  const json::value booked = servedSlot(server, "51-20270120-1400-1")["key"];
  const json::value held = servedSlot(server, "51-20261217-1100-2")["key"];
  // get_string does not check the kind of the value, so is_string has to come first. A slot that
  // was not found leaves the key empty.
  const std::string bookedKey(booked.is_string() ? booked.get_string() : "");
  const std::string heldKey(held.is_string() ? held.get_string() : "");
  // clang-format off
  const WriteCase cases[] = {
      {"patchV2StudentLanguage", "PATCH", "v2/student/language", R"({"language_id": "de", "secondary_language_id": "hr"})", lukas, 200},
      {"patchV2StudentLanguage", "PATCH", "v2/student/language", R"({"language_id": "xx"})", lukas, 400},
      {"patchV2StudentGoal", "PATCH", "v2/student/goal", R"({"percentage": 0.85, "target_date": "2027-05-31T22:00:00.000Z",
          "selected_notification_weekdays": ["tuesday"], "currently_studying_exam_model_ids": [102]})", lukas, 200},
      {"patchV2StudentGoal", "PATCH", "v2/student/goal", R"({"percentage": 85, "target_date": "2027-05-31T22:00:00.000Z"})", lukas, 400},
      {"patchV2StudentQuestionCatalog", "PATCH", "v2/student/question/1/catalog?questionCatalogVersionID=11", "", lukas, 200},
      {"patchV2StudentQuestionCatalog", "PATCH", "v2/student/question/1/catalog?questionCatalogVersionID=99", "", lukas, 404},
      {"patchV2StudentQuestionCatalog", "PATCH", "v2/student/question/1/catalog", "", lukas, 400},
      {"putV2StudentFcmToken", "PUT", "v2/student/fcm-token", R"({"token": "rtdb_machine_stu-lukas"})", lukas, 204},
      {"deleteV2StudentFcmToken", "DELETE", "v2/student/fcm-token", R"({"token": "rtdb_machine_stu-lukas"})", lukas, 204},
      {"deleteV2StudentFcmToken", "DELETE", "v2/student/fcm-token", R"({"token": "never-registered"})", lukas, 204},
      {"postTextToSpeech", "POST", "text-to-speech", R"({"values": ["Was bedeutet dieses Zeichen?"]})", lukas, 200},
      {"postV2StudentVote", "POST", "v2/student/vote", R"({"answers_selection": [true, false], "date": "2026-12-15T08:00:00.000Z"})", lukas, 204},
      {"postV2StudentEventLogEntry", "POST", "v2/student/event-log-entry", R"({"type": "feedback_dialog_appeared"})", lukas, 200},
      {"patchV2StudentLearningSessionFinish", "PATCH", "v2/student/learning-session/finish/nope", R"({"end": "2026-12-15T08:30:00.000Z"})",
       lukas, 404},
      {"putV2StudentQuestionSave", "PUT", "v2/student/question/10020/save", R"({"saved_at": "2026-12-15T08:00:00.000Z"})", lukas, 204},
      {"deleteV2StudentQuestionSave", "DELETE", "v2/student/question/10020/save", "", lukas, 204},
      {"deleteV2StudentQuestionSave", "DELETE", "v2/student/question/10020/save", "", lukas, 404},
      {"putV2StudentQuestionSave", "PUT", "v2/student/question/abc/save", R"({"saved_at": "2026-12-15T08:00:00.000Z"})", lukas, 400},
      {"postV2StudentLearningResourcesView", "POST", "v2/student/learning-resources/lr-vorrang/view", R"({"time": 42.5, "language_id": "de"})",
       lukas, 204},
      {"patchV2StudentNotificationsRead", "PATCH", "v2/student/notifications/chat/read", R"({"data": {"chat_partner_id": "ms-maria"}})", lukas, 200},
      {"putV2StudentNotificationTopicSubscription", "PUT", "v2/student/notification-topic/presentation_vote/subscription", "", lukas, 200},
      {"deleteV2StudentNotificationTopicSubscription", "DELETE", "v2/student/notification-topic/chat/subscription", "", lukas, 200},
      {"putV2StudentNotificationTopicSubscription", "PUT", "v2/student/notification-topic/weather/subscription", "", lukas, 404},
      {"postV2StudentFeedback", "POST", "v2/student/feedback", R"({"rating": 4, "user_note": "Gut erklärt", "feedback_options": ["app_questions"]})",
       lukas, 200},
      {"postV2StudentFeedbackLastDrivingLesson", "POST", "v2/student/feedback/last-driving-lesson", R"({"rating": 5, "note": ""})", lukas, 204},
      {"postV2StudentFeedbackDrivingSchool", "POST", "v2/student/feedback/driving-school", R"({"rating": 9, "note": ""})", lukas, 400},
      {"postV2StudentBookingServicesBook", "POST", "v2/student/booking/services/51/book", R"({"key": ")" + bookedKey + R"(", "note": "Bitte Automatik"})",
       lukas, 200},
      {"postV2StudentBookingServicesBook", "POST", "v2/student/booking/services/51/book", R"({"note": "ohne Termin"})", lukas, 400},
      {"postV2StudentBookingServicesBook", "POST", "v2/student/booking/services/53/book", R"({"key": "x"})", lukas, 404},
      {"postV2StudentBookingPlanningsConfirm", "POST", "v2/student/booking/plannings/3101/confirm", R"({"start": "2027-01-08T14:00:00.000Z"})",
       lukas, 200},
      {"postV2StudentBookingPlanningsCancel", "POST", "v2/student/booking/plannings/3102/cancel", "", lukas, 200},
      {"postV2StudentBookingPlanningsCancel", "POST", "v2/student/booking/plannings/9999/cancel", "", lukas, 404},
      {"postV2StudentShopPaymentsConfirmation", "POST", "v2/student/shop/payments/pay-2026-0117/confirmation", "", lukas, 200},
      {"patchV2StudentLogbookCar", "PATCH", "v2/student/logbook/car/lbc-1", R"({"name": "Familienauto", "license_plate": "G-124 AB"})", lukas, 200},
      {"patchV2StudentLogbookCar", "PATCH", "v2/student/logbook/car/lbc-1", R"({"name": "Ohne Kennzeichen", "license_plate": ""})", lukas, 400},
      {"deleteV2StudentLogbookCompanion", "DELETE", "v2/student/logbook/companion/lbp-1", "", lukas, 200},
      {"deleteV2StudentLogbookCar", "DELETE", "v2/student/logbook/car/lbc-1", "", lukas, 204},
      {"deleteV2StudentLogbookCar", "DELETE", "v2/student/logbook/car/lbc-1", "", lukas, 404},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Names the request in every failure below, also in those raised inside expectDeclaredResult.
    // Rows may share method and path, so the answer body printed with the status helps to tell
    // them apart.
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    Request r;
    r.method = c.method;
    r.path = c.path;
    r.body = c.body;
    r.token = std::string(c.token);
    const Response answer = server.send(r);
    // Stops the whole test at the first wrong status: the following rows and the reads after the
    // loop rely on this write having been taken or refused as listed.
    ASSERT_EQ(answer.status, c.status) << answer.body;
    // Refused rows are checked by status only, since the declared record describes a successful
    // answer.
    if (c.status < 300) expectDeclaredResult(c.route, answer);
  }

  // What the writes changed shows in the reads.
  const json::value student = server.get("v2/student", std::string(lukas)).json();
  // The first language row set "hr". The second, with the unknown language "xx", was refused and
  // must not have touched it.
  EXPECT_EQ(student.at("secondary_language_id").as_string(), "hr");
  // The goal was written as 0.85 and then as 85. The second was answered 400, so the first value
  // still stands.
  EXPECT_EQ(student.at("goal").at("percentage").as_double(), 0.85);
  // The goal route takes a list of selected weekdays, while the student shows each weekday with a
  // flag. The list replaces the selection: with only "tuesday" sent, that day must be enabled and
  // every other day off.
  for (const auto& day : student.at("goal").at("notification_weekdays").as_array())
    EXPECT_EQ(day.at("enabled").as_bool(), day.at("weekday") == json::value("tuesday"));
  // The same translation for exam models: the ids sent were [102], so the flag is true for 102 and
  // false for every other setting.
  for (const auto& setting : student.at("goal").at("exam_model_settings").as_array())
    EXPECT_EQ(setting.at("currently_studying").as_bool(), setting.at("exam_model_id").as_int64() == 102);
  // The rows removed the chat subscription and added the one for presentation_vote. Other topics
  // are passed over, as no accepted row changed them.
  for (const auto& topic : student.at("notification_topics").as_array()) {
    if (topic.at("topic") == json::value("chat")) {
      EXPECT_FALSE(topic.at("subscribed").as_bool());
    }
    if (topic.at("topic") == json::value("presentation_vote")) {
      EXPECT_TRUE(topic.at("subscribed").as_bool());
    }
  }
  const json::value catalogs = server.get("v2/student/question/catalogs", std::string(lukas)).json();
  // Selecting version 11 must deselect its siblings in the catalog. The later rows with version 99
  // and without a version were refused and leave 11 selected.
  for (const auto& version : catalogs.at(0).at("versions").as_array())
    EXPECT_EQ(version.at("selected").as_bool(), version.at("id").as_int64() == 11);
  const json::value notifications = server.get("v2/student/notifications", std::string(lukas)).json();
  EXPECT_EQ(notifications.as_array().size(), 2u);  // the chat notification of that partner is read
  // The lookup finds an occurrence because the event-log row above posted an entry of this type.
  EXPECT_EQ(server.get("v2/student/event-log-entry/last-occurrence/feedback_dialog_appeared", std::string(lukas)).status,
            200u);

  const json::value education = server.get("v2/student/education", std::string(lukas)).json();
  // Maps planning id to booking status. Lessons whose planning_id is not an integer did not come
  // from a planning and are left out.
  std::map<std::int64_t, std::string> statuses;
  for (const auto& lesson : education.at("driving_lessons").as_array())
    if (lesson.at("planning_id").is_int64())
      statuses[lesson.at("planning_id").as_int64()] = lesson.at("booking_status").as_string();
  // operator[] yields an empty string for an id that is not there, so a missing lesson shows as a
  // failed comparison and not as an exception.
  EXPECT_EQ(statuses[3101], "confirmed_by_student");
  // Uses count because operator[] would insert the entry whose absence is being checked.
  EXPECT_FALSE(statuses.count(3102));                 // cancelled
  EXPECT_EQ(statuses[3201], "confirmed_by_student");  // seeded, untouched
  EXPECT_EQ(statuses[3300], "pending");               // the new booking, under a planning id of its own
  const json::value slots = server.get("v2/student/booking/services/51/slots", std::string(lukas)).json();
  // A booked slot must vanish from the offer. The key is compared with the one served before the
  // booking, when the slot was still free.
  for (const auto& slot : slots.at("slots").as_array()) EXPECT_NE(slot.at("key"), booked);
  const Response taken = server.post("v2/student/booking/services/51/book", R"({"key": ")" + bookedKey + R"("})",
                                     std::string(lukas));
  // Booking the same slot again is refused inside the record: the answer is still a JSON object
  // that can be read, with booked set to false.
  EXPECT_FALSE(taken.json().at("booked").as_bool());
  // A slot the school holds back is refused with its reason and stays on the list.
  const Response refused = server.post("v2/student/booking/services/51/book", R"({"key": ")" + heldKey + R"("})",
                                       std::string(lukas));
  // The slot was on offer when its key was read at the start, so this refusal comes from the
  // booking itself and not from an earlier booking in this test.
  EXPECT_FALSE(refused.json().at("booked").as_bool());
  EXPECT_EQ(refused.json().at("message").as_string(),
            "Diesen Termin hat die Fahrschule gerade für eine Prüfungsfahrt vergeben.");
  // The list is fetched anew after the refusal, and one slot with the held key is enough. Unlike
  // the booked slot, this one must still be offered.
  bool stillFree = false;
  const json::value offered = server.get("v2/student/booking/services/51/slots", std::string(lukas)).json();
  for (const auto& slot : offered.at("slots").as_array()) stillFree = stillFree || slot.at("key") == held;
  EXPECT_TRUE(stillFree);
  // The rows deleted one car and one companion, and the refused change of the car did not create
  // another, so both lists end up empty.
  const json::value logbook = server.get("v2/student/logbook", std::string(lukas)).json();
  EXPECT_TRUE(logbook.at("cars").as_array().empty());
  EXPECT_TRUE(logbook.at("companions").as_array().empty());
}

// The same check for the routes of an employee and of the exam computer, followed by an image
// upload. The exam rows walk through one session in order: ls-exam-open-1 is started, gets an
// answer and is finished.
TEST(PlatformServerWriteAnswers, employeeExamComputerAndUploadWritesAnswerTheirDeclaredRecords) {
  ServerProcess server;
  const char* maria = kEmployeeToken;
  // The exam computer identifies itself by this query parameter, so it is appended to the path and
  // the token of those rows stays an empty string.
  const std::string exam = std::string("?examComputerToken=") + kExamComputerToken;
  // clang-format off
  const WriteCase cases[] = {
      {"putEmployeeStudentTrainingCard", "PUT", "employee/student/stu-anna/dl-1003/training-card/tct-7", R"({"amount": 2, "note": "sicher"})",
       maria, 200},
      {"putEmployeeStudentTrainingCard", "PUT", "employee/student/stu-nobody/dl-1003/training-card/tct-7", R"({"amount": 2})", maria, 404},
      {"putEmployeeCourseLessonStudent", "PUT", "employee/course-lesson/cl-2002/student/stu-anna", R"({"present": true, "checked_via_qr_code": true})",
       maria, 200},
      {"patchEmployeeStudentProfilePicture", "PATCH", "employee/student/stu-anna/profile-picture", R"({"image": {"id": "img-x", "width": 1,
          "height": 1, "format": "png", "file_path": "x.png"}})", maria, 204},
      {"patchEmployeeCourseLessonStudentSignature", "PATCH", "employee/course-lesson/cl-2002/student/stu-anna/signature",
       R"({"signature_image_id": "img-sig-1"})", maria, 204},
      {"patchEmployeeDrivingLessonEmployeeSignature", "PATCH", "employee/driving-lesson/dl-1003/employee/emp-maria/signature",
       R"({"signature_image_id": "img-sig-2"})", maria, 204},
      {"patchEmployeeDrivingLessonStudentSignature", "PATCH", "employee/driving-lesson/dl-1003/student/stu-anna/signature",
       R"({"signature_image_id": ""})", maria, 400},
      {"postV2ExamComputerLearningSession", "POST", "v2/exam-computer/learning-session" + exam, R"({"exam_model_ids": [101], "language_id": "de"})",
       "", 200},
      {"patchV2ExamComputerStart", "PATCH", "v2/exam-computer/start/ls-exam-open-1" + exam,
       R"({"start": "2026-12-15T08:00:00.000Z", "passed_percentage": 80, "questions": [], "language_id": "de"})", "", 204},
      {"postV2ExamComputerQuestionAnswer", "POST", "v2/exam-computer/question-answer" + exam,
       R"({"answers": [{"question_id": 10001, "correct": true, "date": "2026-12-15T08:01:00.000Z", "answer_time_seconds": 4}]})", "", 204},
      {"patchV2ExamComputerFinish", "PATCH", "v2/exam-computer/finish/ls-exam-open-1" + exam, R"({"end": "2026-12-15T08:20:00.000Z"})", "", 204},
      {"patchV2ExamComputerFinish", "PATCH", "v2/exam-computer/finish/nope" + exam, R"({"end": "2026-12-15T08:20:00.000Z"})", "", 404},
      {"deleteV2ExamComputerCurrentLearningSession", "DELETE", "v2/exam-computer/current-learning-session" + exam, "", "", 200},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    Request r;
    r.method = c.method;
    r.path = c.path;
    r.body = c.body;
    // An empty token in the table means that none is set on the request, so the exam computer's
    // rows are accepted on their query parameter alone.
    if (*c.token) r.token = std::string(c.token);
    const Response answer = server.send(r);
    // As in the student's test, a wrong status ends the run, because the exam rows depend on the
    // ones before them.
    ASSERT_EQ(answer.status, c.status) << answer.body;
    if (c.status < 300) expectDeclaredResult(c.route, answer);
  }

  // The upload is built by hand, since its body is multipart and a WriteCase has no place for a
  // content type.
  std::string body;
  Request upload;
  upload.method = "POST";
  upload.path = "user/image";
  // multipartBody returns the content type and writes the body into its last argument, so the body
  // can only be copied into the request after this call.
  upload.contentType = multipartBody({}, {{"file", tinyPng()}}, body);
  upload.body = body;
  upload.token = std::string(kLukasToken);
  const Response file = server.send(upload);
  ASSERT_EQ(file.status, 200u) << file.body;
  // The route is named directly here, because the upload does not come from the table.
  expectDeclaredResult("postUserImage", file);
  const json::value student = server.get("v2/student", std::string(kLukasToken)).json();
  // Uploading is enough to change the picture: no second request assigns it, and the student's url
  // must equal the cdn_path just returned.
  EXPECT_EQ(student.at("profile_picture").at("url"), file.json().at("cdn_path"));
  std::string notPng;
  // Type and body are replaced together, because the boundary named in a multipart content type
  // has to match the one used in the body. The part keeps its field name, so only its content
  // gives a reason to refuse it.
  upload.contentType = multipartBody({}, {{"file", "GIF89a not a png"}}, notPng);
  upload.body = notPng;
  EXPECT_EQ(server.send(upload).status, 400u);
}

}  // namespace
