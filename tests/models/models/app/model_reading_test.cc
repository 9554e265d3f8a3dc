// Reading and writing the app's API models: what absent keys become, which inputs end the read,
// how numbers, maps and enumerations convert, and that odd keys travel exactly as given.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <functional>
#include <string>
#include <string_view>

#include "fixed_clock.h"
#include "models/records/errors.h"
#include "models/records/instant.h"
#include "models/records/json.h"
#include "models/records/records.h"
#include "models/records/all.h"

namespace bj = boost::json;

namespace {

// Feeds small JSON texts to the records' fromJson() and checks the outcome as fields, as rewritten
// text or as the error thrown. Tables of cases pair an input with a stored function, so records of
// different types share one loop, and SCOPED_TRACE names the failing row. The clock is held at
// kNow during a test because missing times are read as the current time; expected texts in the
// large table write NOW for it, and withNow() fills it in. This helper parses a text and hands
// over its top-level object, the form that fromJson() takes.
bj::object object(std::string_view text) { return records::parseJson(text).as_object(); }

// Reads the text as T and writes the record back as compact JSON text.
template <class T>
std::string reread(std::string_view text) {
  // The text returned shows both the defaults that were filled in and which input keys were left
  // out.
  return records::writeJson(T::fromJson(object(text))->toJson());
}

// Turns the type argument into an ordinary value: the returned function has the same signature
// whatever T is, which lets one array hold cases for many record types.
template <class T>
std::function<std::string(std::string_view)> rereader() {
  return [](std::string_view text) { return reread<T>(text); };
}

// The same instant stands here twice, as microseconds since the Unix epoch and as the text the
// writer gives for it; change both together.
constexpr std::int64_t kNow = 1714557600123456;  // 2024-05-01T10:00:00.123456Z
constexpr const char* kNowText = "2024-05-01T10:00:00.123456Z";

std::string withNow(std::string text) {
  // Searches from the front again after a replacement, which ends because the inserted time does
  // not itself contain NOW. The quotes are added here, so the expected texts write NOW bare:
  // "date":NOW becomes "date":"2024-05-01T10:00:00.123456Z".
  for (auto at = text.find("NOW"); at != std::string::npos; at = text.find("NOW"))
    text.replace(at, 3, std::string("\"") + kNowText + "\"");
  return text;
}

// SetUp and TearDown run around each test, so a time default read in its body equals kNow exactly
// and can be compared as text.
class AppModels : public ::testing::Test {
 protected:
  void SetUp() override { fixed_clock::standAt(kNow); }
  void TearDown() override { fixed_clock::restoreClock(); }
};

// Each case reads an object and writes the record back: defaults of absent and null keys, keys
// that are not the record's dropped, odd keys kept, and every key written in field order.
TEST_F(AppModels, AbsentKeysReadAsTheirDefaultsAndWriteBackInFieldOrder) {
  struct Case {
    const char* what;
    // Inside the struct this name hides the free function template reread; the rows are filled
    // with rereader<T>() instead.
    std::function<std::string(std::string_view)> reread;
    // Some inputs hold a near miss of a key to show that names match exactly: custom_topics is
    // ignored where the record reads customTopics, id where it reads ID, and font where it reads
    // theme_font. Integer fields cut the fraction, so planning_id 7.9 gives 7 and answers_order
    // 2.9 gives 2, while a list of reals turns 1 into 1.0.
    const char* input;
    // Compared as a whole, so a new field on a record needs its key at the right place here, too.
    // Missing values appear as null for optional fields, as [] or {} for lists and maps, and as
    // "", 0 or false for plain ones.
    const char* written;  // NOW stands for the instant of reading
  };
  // clang-format off
  const Case cases[] = {
      {"event post", rereader<models::V2EventLogEntryPost>(), R"({"type":"feedback_dialog_appeared"})",
       R"({"type":"feedback_dialog_appeared"})"},
      {"event without timestamp", rereader<models::V2EventLogEntry>(), R"({})", R"({"type":"","timestamp":NOW})"},
      {"event log post keeps its own key", rereader<models::EventLogPost>(), R"({"event_log_type":"a","type":"b"})",
       R"({"event_log_type":"a"})"},
      {"catalogue lists, camel key only", rereader<models::V2QuestionCatalog>(), R"({"custom_topics":[{"id":1}]})",
       R"({"license_information":"","id":0,"abbreviation":"","designation":"","versions":[],"exam_models":[],)"
       R"("difficulties":[],"customTopics":[]})"},
      {"version", rereader<models::V2QuestionCatalogVersion>(), R"({"id":3})",
       R"({"id":3,"designation":null,"valid_from":NOW,"selected":false})"},
      {"question", rereader<models::V2Question>(), R"({"id":5,"additional_question_id":null})",
       R"({"id":5,"number":0,"question_contents":[],"image":null,"image_alternating":null,"topic_id":0,)"
       R"("difficulty_id":0,"additional_question_id":null,"statistic":null,"saved_at":null})"},
      {"content keeps languageID", rereader<models::V2QuestionContent>(), R"({"languageID":"de","language_id":"en"})",
       R"({"languageID":"de","question":"","hint":null,"answers":[],"generated":false})"},
      {"statistic reals", rereader<models::V2QuestionStatistic>(), R"({"attempts":[1,0.5]})",
       R"({"attempts":[1.0,0.5],"times":[]})"},
      {"custom topic ids truncated", rereader<models::V2CustomTopic>(), R"({"question_ids":[12,13.7]})",
       R"({"id":0,"designations":{},"question_ids":[12,13]})"},
      {"progress", rereader<models::V2QuestionProgress>(), R"({})",
       R"({"question_answers":[],"progress_resets":[],"saved_questions":[]})"},
      {"session question", rereader<models::V2LearningSessionQuestion>(), R"({"answers_order":[2.9,0]})",
       R"({"question_id":0,"question_catalog_version_id":0,"exam_model_id":null,"answers_order":[2,0]})"},
      {"stored session body", rereader<models::V2StudentLearningSessionPut>(), R"({"type":"learning"})",
       R"({"client_id":null,"type":"learning","start":NOW,"questions":[],"exam_model_ids":[],"language_id":""})"},
      {"answer with the wrong key", rereader<models::V2QuestionAnswer>(), R"({"question_id":7})",
       R"({"correct":false,"questionID":0,"answer_time_seconds":0.0,"review_time_seconds":null,"date":NOW,)"
       R"("learning_session_id":null,"client_id":null})"},
      {"session from nothing", rereader<models::V2LearningSession>(), R"({})",
       R"({"id":"","client_id":null,"type":"","start":null,"end":null,"reached_points":0,"total_points":0,)"
       R"("questions":[],"supposed_start":null,"student":null,"exam_model_ids":[],"language_id":""})"},
      {"first-generation session", rereader<models::LearningSessionPost>(), R"({})",
       R"({"exam_model_ids":[],"questions":[],"learning_session_type_id":0,"started_at":null})"},
      {"first-generation answer", rereader<models::QuestionAnswerPost>(), R"({"answers_order":3.7})",
       R"({"correct":false,"selected_answers":null,"answers_order":3,"question_version_id":0,"time":0.0,)"
       R"("rereading_time":null,"exam_model_id":null,"created_at":NOW,"learning_session_id":null})"},
      {"exam start body", rereader<models::V2ExamComputerLearningSessionPatchStart>(), R"({"language_id":"de"})",
       R"({"start":NOW,"passed_percentage":0,"questions":[],"language_id":"de"})"},
      {"exam computer token", rereader<models::V2ExamComputerAuthToken>(), R"({})", R"({"token":""})"},
      {"exam computer info", rereader<models::ExamComputerInfo>(), R"({})", R"({"day_count":{}})"},
      {"view post", rereader<models::V2LearningResourceViewPost>(), R"({"time":1.5,"language_id":"de"})",
       R"({"time":1.5,"language_id":"de"})"},
      {"text to speech", rereader<models::TextToSpeechPost>(), R"({})", R"({"values":[]})"},
      {"booking request", rereader<models::V2BookingRequest>(), R"({"key":"k","note":null})",
       R"({"key":"k","note":null})"},
      {"booking slot", rereader<models::V2BookingSlot>(), R"({"key":"k","planning_id":7.9})",
       R"({"key":"k","employee_id":0,"start":NOW,"end":NOW,"planning_id":7,"amount":0.0,"price":null,)"
       R"("standard_price":null,"price_designation":null,"open_package_amount":null,"ranking":null,"instructors":[]})"},
      {"booking service real", rereader<models::V2BookingService>(), R"({"id":1,"open_amount":2})",
       R"({"id":1,"designation":"","position":"","lessons":0.0,"duration_minutes":0,"open_amount":2.0})"},
      {"booking slots", rereader<models::V2BookingSlots>(), R"({})",
       R"({"available":false,"message":null,"employees":[],"instructor_choice_enabled":false,)"
       R"("note_enabled":false,"slots":[]})"},
      {"practice area upper-case id", rereader<models::V2PracticeArea>(), R"({"id":4,"addrOrGPS":"47.07, 15.44"})",
       R"({"ID":0,"name":"","addrOrGPS":"47.07, 15.44","has_barrier":false})"},
      {"presence", rereader<models::CourseLessonPatch>(), R"({"present":true,"checked_via_qr_code":true})",
       R"({"present":true,"checked_via_qr_code":true})"},
      {"signature", rereader<models::SignaturePatch>(), R"({})", R"({"signature_image_id":""})"},
      {"education path step", rereader<models::EducationPathStepPost>(), R"({})",
       R"({"string_value":null,"int_value":null,"float_value":null,"bool_value":null,"time_value":null,)"
       R"("application_number":null,"language_assistant_notice":null,"preferred_vehicle_gear_type":null,)"
       R"("reading_comprehension":null,"reading_speed":null,"date":null})"},
      {"course template", rereader<models::CourseTemplateUsePost>(), R"({})", R"({"start_day":NOW})"},
      {"student document", rereader<models::StudentDocumentPost>(), R"({})",
       R"({"file_id":"","document_type_id":"","education_path_id":null})"},
      {"step order kept", rereader<models::EducationPathDefinitionReorderSteps>(),
       R"({"education_path_step_ids":["b","a"]})", R"({"education_path_step_ids":["b","a"]})"},
      {"theme keys keep their prefix", rereader<models::V2Theme>(), R"({"font":"x","theme_mode":"dark"})",
       R"({"theme_font":null,"theme_use_whitelabel":false,"theme_mode":"dark","theme_color_blind_mode":false})"},
      {"salutation", rereader<models::V2Salutation>(), R"({})", R"({"id":0,"abbreviation":null,"designation":""})"},
      {"nationality", rereader<models::V2Nationality>(), R"({"id":3.9})",
       R"({"id":3,"abbreviation":"","designation":""})"},
      {"weekday travels as enabled", rereader<models::V2Weekday>(), R"({"weekday":"monday","enabled":true})",
       R"({"weekday":"monday","designation":"","enabled":true})"},
      {"feedback option travels as type", rereader<models::V2FeedbackOption>(),
       R"({"type":"slow","designation":"Langsam"})", R"({"type":"slow","designation":"Langsam"})"},
      {"feedback", rereader<models::V2FeedbackPost>(), R"({"rating":4.0})",
       R"({"rating":4,"user_note":"","feedback_options":[]})"},
      {"vote", rereader<models::V2StudentVotePost>(), R"({"answers_selection":[false,true,false,true]})",
       R"({"answers_selection":[false,true,false,true],"date":NOW})"},
      {"auth post", rereader<models::V2AuthPost>(), R"({})", R"({"ticket":""})"},
      {"hello without preview", rereader<models::V2AuthHandoffMessageResponseHelloPayload>(),
       R"({"token":"t","login_preview":null})", R"({"token":"t","login_preview":null})"},
      {"login preview", rereader<models::V2AuthHandoffMessageResponseLoginPreviewPayload>(), R"({})",
       R"({"firstname":"","surname":"","profile_picture_url":null})"},
      {"auth info", rereader<models::AuthInfo>(), R"({})", R"({"entries":[],"created_at":NOW,"last_login":NOW})"},
      {"token error", rereader<models::TokenError>(), R"({"cooldown":2.5})", R"({"error":"","cooldown":2})"},
      {"language patch order", rereader<models::V2StudentLanguagePatch>(),
       R"({"secondary_language_id":"hr","language_id":"en"})", R"({"language_id":"en","secondary_language_id":"hr"})"},
      {"user patch", rereader<models::UserPatch>(), R"({})",
       R"({"language":"","goal_notification_weekdays":0,"goal_date":NOW,"goal_percentage":0.0,"description":""})"},
      {"image", rereader<models::V2Image>(), R"({"id":"i","url":"u"})",
       R"({"id":"i","url":"u","width":0,"height":0,"blur_hash":null,"size":0})"},
      {"sender keeps displayName", rereader<models::V2ChatMessageSender>(), R"({"display_name":"x"})",
       R"({"id":"","displayName":"","color":null,"profile_picture":null})"},
      {"notification read patch", rereader<models::V2NotificationReadPatch>(), R"({})", R"({"data":{}})"},
      {"contact mail", rereader<models::ContactMailBody>(), R"({})",
       R"({"name":"","company":"","mail":"","phone":"","message":"","source":null,"topic":null})"},
      {"car body", rereader<models::V2LogbookCarPut>(), R"({})", R"({"client_id":null,"name":"","license_plate":""})"},
      {"car", rereader<models::V2LogbookCar>(), R"({})", R"({"id":"","client_id":null,"name":null,"license_plate":""})"},
      {"first-generation car", rereader<models::LogbookCarPut>(), R"({})",
       R"({"name":null,"license_plate":"","order":0})"},
      {"data point", rereader<models::V2LogbookEntryDataPoint>(), R"({"satellite_number":7.6})",
       R"({"start":false,"latitude":0.0,"longitude":0.0,"accuracy":null,"vertical_accuracy":null,"altitude":null,)"
       R"("speed":null,"speed_accuracy":null,"heading":null,"heading_accuracy":null,"satellite_number":7,)"
       R"("timestamp":NOW})"},
      {"clip response", rereader<models::OsrmClipResponse>(), R"({})",
       R"({"distance_kilometers":0.0,"updated_tracepoints":[]})"},
      {"trace point under other keys", rereader<models::OsrmTracepoint>(), R"({"latitude":1,"longitude":2})",
       R"({"lat":0.0,"lng":0.0,"timestamp":NOW,"accuracy":null,"altitude":null})"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.reread(c.input), withNow(c.written));
  }
}

TEST_F(AppModels, WideRecordsWriteEveryKeyFromAnEmptyObject) {
  const auto scheme = models::V2ColorScheme::fromJson({})->toJson();
  // The count catches a field that was added or lost, the loop checks that missing colours become
  // empty texts and not null, and the two key checks pin both ends of the order. That works
  // because a boost::json object iterates in insertion order as long as nothing is erased.
  EXPECT_EQ(scheme.size(), 49u);
  for (const auto& entry : scheme) {
    SCOPED_TRACE(std::string(entry.key()));
    EXPECT_EQ(entry.value(), bj::value(""));
  }
  EXPECT_EQ(scheme.begin()->key(), "primary");
  EXPECT_EQ((scheme.end() - 1)->key(), "surface_container_highest");

  // Defaults differ by kind here: missing lists are written as [], while the missing balance and
  // management_url are written as null.
  const auto education = models::V2StudentEducation::fromJson({});
  EXPECT_FALSE(education->showAlternativeCourseLessons);
  EXPECT_FALSE(education->openBalance.has_value());
  const auto written = education->toJson();
  EXPECT_EQ(written.size(), 16u);
  EXPECT_TRUE(written.at("todos").as_array().empty());
  EXPECT_TRUE(written.at("multiple_phase_trainings").as_array().empty());
  EXPECT_TRUE(written.at("open_balance").is_null());
  EXPECT_TRUE(written.at("management_url").is_null());
  EXPECT_FALSE(written.contains("to_dos"));
}

// A required nested record and a value of the wrong kind end the whole read; so does the same fault
// deep inside a list of an outer record.
TEST_F(AppModels, RequiredRecordsAndWrongKindsFailTheWholeRead) {
  // An input carries the other records that its type requires, so the fault named in the label is
  // the one that throws. The student without a goal, for example, still has a theme and a school
  // with its learning_algorithm. Missing and null count alike for a required record.
  struct Case {
    const char* what;
    // The rows cast the record to void because the throw is what matters. One bad element spoils a
    // list: [20,"50"] fails although 20 is fine. A list in place of a map fails even when it is
    // empty. A count map also checks the value under a key it drops, so "x":"a" throws where "x":3
    // is merely left out.
    std::function<void()> read;
  };
  // clang-format off
  const Case cases[] = {
      {"student without school", [] { (void)models::V2Student::fromJson(object(R"({"goal":{},"theme":{}})")); }},
      {"student with null school",
       [] { (void)models::V2Student::fromJson(object(R"({"driving_school":null,"goal":{},"theme":{}})")); }},
      {"student without goal",
       [] { (void)models::V2Student::fromJson(object(R"({"driving_school":{"learning_algorithm":{}},"theme":{}})")); }},
      {"student without theme",
       [] { (void)models::V2Student::fromJson(object(R"({"driving_school":{"learning_algorithm":{}},"goal":{}})")); }},
      {"school without algorithm", [] { (void)models::V2DrivingSchool::fromJson(object(R"({"name":"S"})")); }},
      {"white label without appointment colours",
       [] {
         (void)models::V2DrivingSchool::fromJson(
             object(R"({"learning_algorithm":{},"white_label":{"name_in_app":"X"}})"));
       }},
      {"exam computer without school", [] { (void)models::V2ExamComputer::fromJson(object(R"({"id":"e"})")); }},
      {"chat without receiver", [] { (void)models::V2Chat::fromJson(object(R"({"participants":[]})")); }},
      {"chat with null receiver", [] { (void)models::V2Chat::fromJson(object(R"({"receiver":null})")); }},
      {"resource without type", [] { (void)models::V2LearningResource::fromJson(object(R"({"content":{}})")); }},
      {"resource without content", [] { (void)models::V2LearningResource::fromJson(object(R"({"type":{}})")); }},
      {"logbook without lock", [] { (void)models::V2Logbook::fromJson(object(R"({"needs_logbook":true})")); }},
      {"event type a number", [] { (void)models::V2EventLogEntry::fromJson(object(R"({"type":3})")); }},
      {"null attempt", [] { (void)models::V2QuestionStatistic::fromJson(object(R"({"attempts":[1,null]})")); }},
      {"question id a text", [] { (void)models::V2CustomTopic::fromJson(object(R"({"question_ids":["12"]})")); }},
      {"feature a number",
       [] { (void)models::V2DrivingSchool::fromJson(object(R"({"learning_algorithm":{},"features":[1]})")); }},
      {"weather a number inside a trip",
       [] {
         (void)models::V2Logbook::fromJson(
             object(R"({"edit_locked_entries":{},"entries":[{"id":"t","weather_conditions":[3]}]})"));
       }},
      {"null message id",
       [] { (void)models::V2StudentEducationDrivingLesson::fromJson(object(R"({"message_ids":[null]})")); }},
      {"step id a number",
       [] { (void)models::EducationPathDefinitionReorderSteps::fromJson(object(R"({"education_path_step_ids":[1]})")); }},
      {"null trace point", [] { (void)models::OsrmClipPost::fromJson(object(R"({"tracepoints":[null]})")); }},
      {"selected answers a list", [] { (void)models::QuestionAnswerPost::fromJson(object(R"({"selected_answers":[1]})")); }},
      {"session question a number", [] { (void)models::LearningSessionPost::fromJson(object(R"({"questions":[1]})")); }},
      {"message type a number", [] { (void)models::V2ChatMessage::fromJson(object(R"({"type":1})")); }},
      {"group member a number",
       [] { (void)models::V2ChatMessageGroupPost::fromJson(object(R"({"message_sender_ids":[1]})")); }},
      {"studied hours a list", [] { (void)models::UserStudyStats::fromJson(object(R"({"daily_studied_hours":[]})")); }},
      {"day count a list", [] { (void)models::ExamComputerInfo::fromJson(object(R"({"day_count":[]})")); }},
      {"online computer a number",
       [] { (void)models::OnlineExamComputers::fromJson(object(R"({"exam_computer_ids":[1]})")); }},
      {"top-up amount a text", [] { (void)models::V2StudentShop::fromJson(object(R"({"top_up_amounts":[20,"50"]})")); }},
      {"unlocking exam model a text",
       [] {
         (void)models::V2LearningResource::fromJson(object(R"({"type":{},"content":{},"exam_model_ids":[3,"4"]})"));
       }},
      {"text count under a dropped key",
       [] { (void)models::DailyStats::fromJson(object(R"({"question_count_per_grade":{"1":4,"x":"a"}})")); }},
      {"text map given as a list", [] { (void)models::V2Notification::fromJson(object(R"({"data":["a"]})")); }},
      {"slot not an object", [] { (void)models::V2BookingSlots::fromJson(object(R"({"slots":[1]})")); }},
      {"list item not an object", [] { (void)models::V2Student::parseList(records::parseJson("[1]").as_array()); }},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fault deep inside must reach the caller as the same error: the number in
    // weather_conditions sits in an entry of the logbook, yet reading the logbook throws instead
    // of leaving that entry out.
    EXPECT_THROW(c.read(), records::CastError);
  }
  // A text is the right kind of value here, but 05.03.2024 is not a form the time reader takes,
  // and that is a different error from a value of the wrong kind.
  EXPECT_THROW((void)models::V2EventLogEntry::fromJson(object(R"({"timestamp":"05.03.2024"})")), records::FormatError);
}

TEST_F(AppModels, RequiredRecordsReadWhenPresentEvenIfEmpty) {
  // The required records are present but empty, which is enough; the null white_label is accepted
  // because that one is optional. lat is given as 48 and ubri_id as 12.7 to see the conversion to
  // a real, written as 48.0, and to a whole number, 12.
  const auto student = models::V2Student::fromJson(
      object(R"({"driving_school":{"learning_algorithm":{},"white_label":null,"lat":48},"goal":{},"theme":{},)"
             R"("ubri_id":12.7})"));
  // ASSERT stops the test here, before the checks below would follow a null pointer.
  ASSERT_NE(student->drivingSchool, nullptr);
  ASSERT_NE(student->drivingSchool->learningAlgorithm, nullptr);
  EXPECT_EQ(student->drivingSchool->whiteLabel, nullptr);
  EXPECT_EQ(student->theme->font, std::nullopt);
  EXPECT_FALSE(student->theme->colorBlindMode);
  EXPECT_EQ(student->ubriID, 12);
  EXPECT_EQ(records::writeJson(student->drivingSchool->toJson().at("lat")), "48.0");
  EXPECT_EQ(records::CustomDateTimeConverter::toJson(student->createdAt), kNowText);
  EXPECT_TRUE(student->toJson().at("birthday").is_null());

  // The lock record is required, but its own fields are not: allowed falls back to false and until
  // stays unset.
  const auto logbook = models::V2Logbook::fromJson(object(R"({"edit_locked_entries":{}})"));
  EXPECT_FALSE(logbook->editLockedEntries->allowed);
  EXPECT_FALSE(logbook->editLockedEntries->until.has_value());
  EXPECT_TRUE(logbook->entries.empty());

  // 4.0 is a real in JSON, yet it reads as the whole number 4 in a list of ids. The field and its
  // key have different names, so the last check on this record makes sure that the key written is
  // exam_model_ids.
  const auto resource = models::V2LearningResource::fromJson(object(R"({"type":{},"content":{},"exam_model_ids":[3,4.0]})"));
  EXPECT_EQ(resource->unlockedByExamModelIDs, (std::vector<std::int64_t>{3, 4}));
  EXPECT_TRUE(resource->content->files.empty());
  EXPECT_EQ(resource->content->markdown, nullptr);
  EXPECT_TRUE(resource->toJson().contains("exam_model_ids"));

  const auto exam = models::V2ExamComputer::fromJson(object(R"({"driving_school":{"learning_algorithm":{}}})"));
  // A missing password stays unset instead of becoming an empty text, whereas the missing
  // percentage becomes 0.
  EXPECT_EQ(exam->adminPassword, std::nullopt);
  EXPECT_EQ(exam->passedPercentage, 0);
}

TEST_F(AppModels, ReadListsCanBeAppendedTo) {
  // Nothing was in the input, yet the list is ready for push_back, and the writer picks up the
  // added answer.
  auto progress = models::V2QuestionProgress::fromJson({});
  progress->questionAnswers.push_back(models::V2QuestionAnswer::fromJson(object(R"({"questionID":4})")));
  ASSERT_EQ(progress->questionAnswers.size(), 1u);
  EXPECT_EQ(progress->toJson().at("question_answers").as_array().at(0).as_object().at("questionID"), bj::value(4));
}

// The fixed map kinds convert their values; the other map kinds keep the object as it came.
TEST_F(AppModels, MapFieldsConvertByTheirKind) {
  // A text map keeps these entries and turns their values into text: null becomes "" and 5 becomes
  // "5".
  const auto language = models::V2Language::fromJson(object(R"({"designations":{"de":"Deutsch","en":null,"n":5}})"));
  ASSERT_EQ(language->designations.size(), 3u);
  EXPECT_EQ(*language->designations.find("de"), "Deutsch");
  EXPECT_EQ(*language->designations.find("en"), "");
  EXPECT_EQ(*language->designations.find("n"), "5");
  EXPECT_TRUE(models::V2Language::fromJson({})->designations.empty());

  const auto notification = models::V2Notification::fromJson(object(R"({"data":{"a":5,"b":true,"c":null}})"));
  EXPECT_EQ(*notification->data.find("a"), "5");
  EXPECT_EQ(*notification->data.find("b"), "true");
  EXPECT_EQ(*notification->data.find("c"), "");
  EXPECT_EQ(records::writeJson(models::V2Notification::fromJson({})->toJson().at("data")), "{}");

  // The keys of a count map must read as whole numbers, so x is dropped and two entries remain.
  // They stay in the order of the input, 2 before 1, and are not sorted by key.
  const auto model = models::V2ExamModel::fromJson(object(R"({"difficulty_question_count":{"2":8,"1":10,"x":3}})"));
  ASSERT_EQ(model->difficultyQuestionsCount.size(), 2u);
  EXPECT_EQ(model->difficultyQuestionsCount.begin()->first, 2);  // the object's order
  EXPECT_EQ(*model->difficultyQuestionsCount.find(1), 10);
  EXPECT_EQ(*model->difficultyQuestionsCount.find(2), 8);

  // Keys and values are read leniently: " 3" counts as 3 despite the space, null becomes 0 and 2.7
  // is cut to 2. With key 1 that makes three entries, as x is dropped.
  const auto day = models::DailyStats::fromJson(object(R"({"question_count_per_grade":{"1":5,"2":null,"x":3," 3":2.7}})"));
  ASSERT_EQ(day->questionCountPerGrade.size(), 3u);
  EXPECT_EQ(*day->questionCountPerGrade.find(1), 5);
  EXPECT_EQ(*day->questionCountPerGrade.find(2), 0);
  EXPECT_EQ(*day->questionCountPerGrade.find(3), 2);

  // total_answers converts to whole-number keys, while daily_progress_stats is kept as the JSON
  // object it came as, nested list included, so its text is unchanged.
  const auto stats = models::UserStudyStats::fromJson(
      object(R"({"total_answers":{"4":9},"daily_progress_stats":{"2024-05-01":{"answers":3,"list":[{"a":1}]}}})"));
  EXPECT_EQ(*stats->totalAnswers.find(4), 9);
  EXPECT_EQ(records::writeJson(stats->dailyProgressStats), R"({"2024-05-01":{"answers":3,"list":[{"a":1}]}})");
  // A missing learning algorithm is allowed in this record, whereas reading a driving school
  // without one throws.
  EXPECT_EQ(stats->learningAlgorithm, nullptr);
  EXPECT_TRUE(stats->examModelDailyProgressStats.empty());

  const auto second = models::V2UserStudyStats::fromJson({});
  EXPECT_EQ(records::writeJson(second->toJson()),
            R"({"total_answers":{},"total_correct_answers":{},"daily_progress_stats":{}})");
}

TEST_F(AppModels, EnumerationsFallBackToTheFirstValueAndWriteTheirKeys) {
  using schemas::MessageStatus;
  using schemas::MessageType;
  struct Case {
    const char* input;
    MessageType type;
    MessageStatus status;
  };
  // An unknown text, a null and a missing key all end at the first value: "sticker" and null give
  // opener, "seen" and the missing status give sent. The third row shows that known texts are
  // matched by their written key, group_join for groupJoin.
  const Case cases[] = {
      {R"({"type":"sticker","status":"seen"})", MessageType::opener, MessageStatus::sent},
      {R"({"type":null})", MessageType::opener, MessageStatus::sent},
      {R"({"type":"group_join","status":"read"})", MessageType::groupJoin, MessageStatus::read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto message = models::V2ChatMessage::fromJson(object(c.input));
    EXPECT_EQ(message->type, c.type);
    EXPECT_EQ(message->status, c.status);
  }
  // Sets just the type and one number, so the other keys checked below show their defaults: status
  // sent, file null and the creation time from the clock.
  const auto joined = models::V2ChatMessage::fromJson(object(R"({"type":"group_join","vestragon_message_id":12.7})"));
  const auto written = joined->toJson();
  EXPECT_EQ(written.at("type"), bj::value("group_join"));
  EXPECT_EQ(written.at("status"), bj::value("sent"));
  EXPECT_EQ(written.at("vestragon_message_id"), bj::value(12));
  EXPECT_TRUE(written.at("file").is_null());
  EXPECT_EQ(written.at("created_at"), bj::value(kNowText));

  EXPECT_EQ(models::V2ChatMessagePost::fromJson(object(R"({"message_type":"voice"})"))->messageType, MessageType::voice);
  // The unknown text is not kept for writing: "shout" is read as opener and goes out as "opener".
  EXPECT_EQ(reread<models::V2ChatMessagePost>(R"({"message_type":"shout"})"),
            R"({"message_type":"opener","message":null,"file_id":null})");
}

TEST_F(AppModels, EducationTreeKeepsItsOddKeysAndTruncatesIdentifiers) {
  const auto education = models::V2StudentEducation::fromJson(object(R"({
    "todos": [{}],
    "multiple_phase_trainings": [{"driving_license_class": "B"}],
    "driving_lessons": [{"driving_license_class": "B", "trackID": 7.5, "requested": {}, "message_ids": null}],
    "course_lessons": [{"curriculaIDs": [3, 4.9]}]
  })"));
  ASSERT_EQ(education->drivingLessons.size(), 1u);
  const auto lesson = education->drivingLessons[0];
  // The input has driving_license_class, but this record does not take the field from that key, so
  // it stays unset; the multiple-phase training below does read it and gets "B".
  EXPECT_EQ(lesson->drivingLicenseClass, std::nullopt);
  EXPECT_EQ(lesson->trackID, 7);
  // Null in place of the whole list reads as an empty list; a null element inside the list would
  // throw.
  EXPECT_TRUE(lesson->messageIDs.empty());
  EXPECT_EQ(records::CustomDateTimeConverter::toJson(lesson->start), kNowText);
  // An empty object counts as present, so a record is made for it, and its missing end takes the
  // clock's time.
  ASSERT_NE(lesson->requested, nullptr);
  EXPECT_EQ(records::CustomDateTimeConverter::toJson(lesson->requested->end), kNowText);
  EXPECT_EQ(education->multiphaseTrainings[0]->drivingLicenseClass, "B");
  EXPECT_EQ(education->courseLessons[0]->curriculaIDs, (std::vector<std::int64_t>{3, 4}));
  EXPECT_EQ(education->toDos.size(), 1u);

  const auto written = education->toJson();
  EXPECT_EQ(written.at("todos").as_array().size(), 1u);
  // Reads the written object straight from memory. The comparison is between the first and second
  // writing, not with the input, since cut fractions and dropped keys make the first writing
  // differ from it.
  const auto again = models::V2StudentEducation::fromJson(written);
  EXPECT_EQ(records::writeJson(again->toJson()), records::writeJson(written));
}

// Tokens, passwords and codes travel in the bodies but stay out of every log text.
TEST_F(AppModels, SecretsAreWrittenToTheServerButNotToLogText) {
  struct Case {
    const char* what;
    // Runs when the loop calls it, so the record is read under that row's trace.
    std::function<std::pair<std::string, std::string>()> written;  // (JSON text, log text)
  };
  // A generic lambda, because the cases have different record types; it takes the type from the
  // shared pointer's element_type. Both texts come from the very same record, so the two checks
  // belong together. The rows capture this lambda by reference, so it has to outlive the table.
  auto both = [](auto record) {
    using T = typename decltype(record)::element_type;
    return std::make_pair(records::writeJson(record->toJson()), records::logText(records::typeOf<T>(), record.get()));
  };
  // clang-format off
  const Case cases[] = {
      {"auth token", [&] { return both(models::V2AuthToken::fromJson(object(R"({"token":"SECRET-1"})"))); }},
      {"password change",
       [&] { return both(models::PasswortPatch::fromJson(object(R"({"password":"SECRET-1","new_password":"SECRET-1"})"))); }},
      {"exam computer password",
       [&] {
         return both(models::V2ExamComputer::fromJson(
             object(R"({"admin_password":"SECRET-1","driving_school":{"learning_algorithm":{}}})")));
       }},
      {"ticket code", [&] { return both(models::V2Ticket::fromJson(object(R"({"code":"SECRET-1"})"))); }},
      {"ticket exchange", [&] { return both(models::V2AuthPost::fromJson(object(R"({"ticket":"SECRET-1"})"))); }},
      {"hand-off token",
       [&] { return both(models::V2AuthHandoffMessageResponseTokenPayload::fromJson(object(R"({"auth_token":"SECRET-1"})"))); }},
      {"payment secret", [&] { return both(models::V2ShopPayment::fromJson(object(R"({"client_secret":"SECRET-1"})"))); }},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [body, log] = c.written();
    // Proves that the secret was really read and written; without this, a misspelt input key would
    // leave the log check with nothing to find.
    EXPECT_NE(body.find("SECRET-1"), std::string::npos);
    // A failure prints the log text. The password change uses one marker for both of its fields,
    // so a single search covers either of them.
    EXPECT_EQ(log.find("SECRET-1"), std::string::npos) << log;
  }
}

}  // namespace

// An exam question is a catalogue question with its exam model: the question's keys come first,
// in the question's order, and a list of questions can carry exam questions that readers find.
TEST_F(AppModels, ExamQuestionsAreQuestionsWithTheirExamModelLast) {
  // exam_model stands first in the input and must still be written last, so the order comes from
  // the record and not from the text read.
  const auto exam = models::V2ExamQuestion::fromJson(
      object(R"({"exam_model":{"id":7},"id":3,"topic_id":2,"additional_question_id":4,"saved_at":null})"));
  EXPECT_EQ(exam->id, 3);
  EXPECT_EQ(exam->topicID, 2);
  EXPECT_EQ(exam->additionalQuestionID, 4);
  ASSERT_TRUE(exam->examModel);
  EXPECT_EQ(exam->examModel->id, 7);
  const auto keys = exam->toJson();
  // Collects the keys in a list because comparing the objects themselves would not notice a
  // different order.
  std::vector<std::string> order;
  for (const auto& entry : keys) order.emplace_back(entry.key());
  std::vector<std::string> questionOrder;
  // The expected order is taken from an empty question, so a field added to the question needs no
  // change here, provided that exam_model stays last.
  for (const auto& entry : models::V2Question().toJson()) questionOrder.emplace_back(entry.key());
  questionOrder.push_back("exam_model");
  EXPECT_EQ(order, questionOrder);

  // The list is typed for the base record but holds shared pointers, so appending the exam
  // question does not cut off its extra field, and a dynamic cast can get back to the exam model.
  records::List<models::V2Question> asked;
  asked.push_back(models::V2Question::fromJson(object(R"({"id":1})")));
  asked.push_back(exam);
  // A plain question gives a null pointer here, which is how a reader can tell the two apart.
  EXPECT_EQ(std::dynamic_pointer_cast<models::V2ExamQuestion>(asked[0]), nullptr);
  const auto found = std::dynamic_pointer_cast<models::V2ExamQuestion>(asked[1]);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->examModel->id, 7);
}
