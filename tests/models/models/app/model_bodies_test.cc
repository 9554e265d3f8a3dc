// Request bodies built in code: their exact JSON text (the offline store keeps it and the server
// checks the key order), and reading a stored body back gives the same text again.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <string>
#include <string_view>

#include "fixed_clock.h"
#include "models/records/instant.h"
#include "models/records/json.h"
#include "models/records/records.h"
#include "models/records/all.h"

namespace bj = boost::json;

namespace {

// Checks request bodies as exact text: a test fills a record in code, writes it with text() and
// compares the result with a literal, and usually sends it through throughStore() as well to show
// that reading the stored text loses nothing. Comparing text covers key order, which a comparison
// of JSON values would miss, along with explicit nulls and the form of numbers. The fixture holds
// the clock at kNow while a test runs, because a trip read without its date takes the current
// time. Both time constants count microseconds since the Unix epoch.
constexpr std::int64_t kNow = 1714557600123456;  // 2024-05-01T10:00:00.123456Z
// 2024-03-05T14:07:09.120Z
constexpr std::int64_t kAnswered = 1709647629120000;

// Restoring the clock in TearDown keeps the fixed time from leaking into tests that run later in
// the same process; gtest calls it even when an assertion has failed.
class AppBodies : public ::testing::Test {
 protected:
  void SetUp() override { fixed_clock::standAt(kNow); }
  void TearDown() override { fixed_clock::restoreClock(); }
};

template <class T>
std::string text(const std::shared_ptr<T>& record) {
  return records::writeJson(record->toJson());
}

// Writes the record, reads the text back as T and writes it again.
template <class T>
std::string throughStore(const std::shared_ptr<T>& record) {
  // A result equal to the first writing shows that keys are read under the names they were written
  // with and that values keep their form; a key lost on reading would come back as its default.
  return text(T::fromJson(records::parseJson(text(record)).as_object()));
}

TEST_F(AppBodies, AnswerPostWritesItsKeysInOrderWithNulls) {
  // make_shared cannot forward a braced list with field names, so a complete temporary is built
  // first and passed on. Designated initialisers must follow the declaration order of the fields;
  // those left out here, such as reviewTimeSeconds, keep their defaults and come out as null.
  auto answer = std::make_shared<models::V2QuestionAnswerPost>(models::V2QuestionAnswerPost{
      .clientID = "6f1c2a8e-4b7d-4c1e-9a55-0d3b2f9e7a10",
      .correct = true,
      .answersSelection = {false, true, false, true},
      .answersOrder = {2, 0, 1, 3},
      .questionID = 1234,
      .questionCatalogVersionID = 7,
      .answerTimeSeconds = 3.5,
      .date = records::Instant::utc(kAnswered),
      .learningSessionClientID = "s-1",
  });
  // Adjacent raw literals are joined without a gap, so the pieces must carry the commas between
  // them and no stray space.
  const std::string expected =
      R"({"client_id":"6f1c2a8e-4b7d-4c1e-9a55-0d3b2f9e7a10","correct":true,"answers_selection":[false,true,false,true],)"
      R"("answers_order":[2,0,1,3],"question_id":1234,"question_catalog_version_id":7,"answer_time_seconds":3.5,)"
      R"("review_time_seconds":null,"exam_model_id":null,"date":"2024-03-05T14:07:09.120Z","learning_session_id":null,)"
      R"("learning_session_client_id":"s-1"})";
  EXPECT_EQ(text(answer), expected);
  EXPECT_EQ(throughStore(answer), expected);

  // The synchronisation sets the server's session id into a stored payload before sending it.
  auto stored = models::V2QuestionAnswerPost::fromJson(records::parseJson(expected).as_object());
  stored->learningSessionID = "srv-9";
  stored->reviewTimeSeconds = 1.0;
  EXPECT_EQ(records::writeJson(stored->toJson().at("learning_session_id")), R"("srv-9")");
  // A real keeps its fraction in the text: 1.0 is written as "1.0", not as "1".
  EXPECT_EQ(records::writeJson(stored->toJson().at("review_time_seconds")), "1.0");

  auto batch = std::make_shared<models::V2QuestionAnswersPost>();
  batch->answers.push_back(answer);
  batch->answers.push_back(stored);
  EXPECT_EQ(throughStore(batch), text(batch));
  // With position 0, rfind can match at the very start only, so a result of 0 means that the text
  // begins with this prefix.
  EXPECT_EQ(text(batch).rfind(R"({"answers":[{"client_id":)", 0), 0u);
}

TEST_F(AppBodies, SessionPutWritesItsKeysInOrderAndReadsBack) {
  auto question = std::make_shared<models::V2LearningSessionQuestion>(models::V2LearningSessionQuestion{
      .questionID = 1234, .questionCatalogVersionID = 7, .examModelID = 3, .answersOrder = {1, 0, 2}});
  // The extra 450 microseconds make the writer use six decimals, .120450, while a whole
  // millisecond like kAnswered comes out with three, .120, as the end body below shows.
  auto put = std::make_shared<models::V2StudentLearningSessionPut>(models::V2StudentLearningSessionPut{
      .clientID = "c-2",
      .type = "simulated_exam",
      .startedAt = records::Instant::utc(kAnswered + 450),
      .questions = {question},
      .examModelIDs = {3},
      .languageID = "de",
  });
  const std::string expected =
      R"({"client_id":"c-2","type":"simulated_exam","start":"2024-03-05T14:07:09.120450Z",)"
      R"("questions":[{"question_id":1234,"question_catalog_version_id":7,"exam_model_id":3,"answers_order":[1,0,2]}],)"
      R"("exam_model_ids":[3],"language_id":"de"})";
  EXPECT_EQ(text(put), expected);
  EXPECT_EQ(throughStore(put), expected);

  auto end = std::make_shared<models::V2StudentLearningSessionPatchEnd>(
      models::V2StudentLearningSessionPatchEnd{.finishedAt = records::Instant::utc(kAnswered)});
  EXPECT_EQ(text(end), R"({"end":"2024-03-05T14:07:09.120Z"})");
}

TEST_F(AppBodies, ExamComputerBodiesRoundTrip) {
  // The question is left at its defaults to show what they write: 0 for the question and catalogue
  // version ids, null for the exam model and an empty list for the order.
  auto start = std::make_shared<models::V2ExamComputerLearningSessionPatchStart>(
      models::V2ExamComputerLearningSessionPatchStart{
          .startedAt = records::Instant::utc(kAnswered),
          .passedPercentage = 80,
          .questions = {std::make_shared<models::V2LearningSessionQuestion>()},
      });
  EXPECT_EQ(text(start), R"({"start":"2024-03-05T14:07:09.120Z","passed_percentage":80,"questions":[{"question_id":0,)"
                         R"("question_catalog_version_id":0,"exam_model_id":null,"answers_order":[]}],"language_id":null})");
  EXPECT_EQ(throughStore(start), text(start));
}

TEST_F(AppBodies, GoalAndLanguagePatchesWriteTheirKeysInOrder) {
  auto goal = std::make_shared<models::V2StudentGoalPatch>(models::V2StudentGoalPatch{
      .percentage = 0.9,
      .targetDate = records::Instant::utc(kAnswered),
      .selectedNotificationWeekdays = {"monday", "friday"},
      .currentlyStudyingExamModelIDs = {1, 2},
  });
  EXPECT_EQ(text(goal), R"({"percentage":0.9,"target_date":"2024-03-05T14:07:09.120Z","selected_notification_weekdays":)"
                        R"(["monday","friday"],"currently_studying_exam_model_ids":[1,2]})");

  // The unset secondary language is written as null, so its key is present all the same.
  auto language = std::make_shared<models::V2StudentLanguagePatch>(models::V2StudentLanguagePatch{.languageID = "de"});
  EXPECT_EQ(text(language), R"({"language_id":"de","secondary_language_id":null})");
}

// The trip editor's body, as the offline store and the draft keep it.
TEST_F(AppBodies, LogbookBodiesWriteTheirKeysInOrderAndReadBack) {
  // Readings that are not set, such as accuracy and altitude, are written as null rather than 0.
  auto point = std::make_shared<models::V2LogbookEntryDataPoint>(
      models::V2LogbookEntryDataPoint{.start = true,
                                      .latitude = 47.07,
                                      .longitude = 15.44,
                                      .speed = 12.5,
                                      .satelliteNumber = 9,
                                      .timestamp = records::Instant::utc(kAnswered)});
  // 1200 becomes 1200.0 in the text because the field holds a real. References that are left out,
  // such as companion_id, come out as null, and invalid defaults to false.
  auto trip = std::make_shared<models::V2LogbookEntryPut>(models::V2LogbookEntryPut{
      .startKilometers = 1200,
      .endKilometers = 1234.5,
      .waypoints = {"Graz", "Wien"},
      .date = records::Instant::utc(kAnswered),
      .carID = "car-1",
      .dataPoints = {point},
      .weatherConditions = {"sun"},
      .roadConditions = {"dry", "wet"},
  });
  const std::string expected =
      R"({"client_id":null,"start_kilometers":1200.0,"end_kilometers":1234.5,"waypoints":["Graz","Wien"],)"
      R"("date":"2024-03-05T14:07:09.120Z","car_id":"car-1","companion_id":null,"car_client_id":null,)"
      R"("companion_client_id":null,"data_points":[{"start":true,"latitude":47.07,"longitude":15.44,"accuracy":null,)"
      R"("vertical_accuracy":null,"altitude":null,"speed":12.5,"speed_accuracy":null,"heading":null,)"
      R"("heading_accuracy":null,"satellite_number":9,"timestamp":"2024-03-05T14:07:09.120Z"}],)"
      R"("weather_conditions":["sun"],"road_conditions":["dry","wet"],"invalid":false,"invalid_reason":null})";
  EXPECT_EQ(text(trip), expected);
  EXPECT_EQ(throughStore(trip), expected);

  // An empty object is enough to read a trip: the data points come out empty, invalid is false,
  // and the missing date takes the clock's kNow, written with its six decimals.
  const auto empty = models::V2LogbookEntryPut::fromJson({});
  EXPECT_TRUE(empty->dataPoints.empty());
  EXPECT_FALSE(empty->invalid);
  EXPECT_EQ(records::CustomDateTimeConverter::toJson(empty->date), "2024-05-01T10:00:00.123456Z");

  // Three fields are set; the other keys must still appear, as null and in field order.
  auto companion = std::make_shared<models::V2LogbookCompanionPut>(
      models::V2LogbookCompanionPut{.clientID = "k-1", .firstname = "Anna", .surname = "Berger"});
  EXPECT_EQ(text(companion),
            R"({"client_id":"k-1","vestragon_salutation_designation":null,"title_prefix":null,"title_suffix":null,)"
            R"("firstname":"Anna","surname":"Berger","birthday":null,"contact_mail":null,"contact_phone":null,)"
            R"("note":null,"street":null,"postal_code":null,"city":null,"vestragon_citizenship_abbreviation":null,)"
            R"("owns_drivers_license":null,"owns_b_drivers_license":null,"drivers_license_number":null,"relation":null})");
  EXPECT_EQ(throughStore(companion), text(companion));

  auto car = std::make_shared<models::V2LogbookCarPut>(
      models::V2LogbookCarPut{.clientID = "a-1", .name = "Golf", .licensePlate = "G-123AB"});
  EXPECT_EQ(text(car), R"({"client_id":"a-1","name":"Golf","license_plate":"G-123AB"})");
}

}  // namespace
