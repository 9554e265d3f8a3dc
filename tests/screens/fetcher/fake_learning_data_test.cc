// The demo students' made-up history: deterministic for the seed, every module in range or
// shifted for at most seven rounds, every grade in use, and nothing for questions outside the
// active exam models.
#include "screens/fetcher/fake_learning_data.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "catalogue_builders.h"
#include "fixed_clock.h"
#include "platform/async/main_context.h"

namespace {

using fetcher::FakeDataRandom;
using fetcher::FakeLearningData;
using learning_algorithm::QuestionCalculator;

// Instants in these tests are counted in microseconds, so ages and distances are built from these
// two units.
constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerHour = 3600 * kMicrosPerSecond;
// 2026-03-02 10:00 UTC.
constexpr std::int64_t kNow = 1772445600LL * kMicrosPerSecond;

// The number of compartments is also the number of grades, counted from 0: six compartments give
// the grades 0 to 5 that the tests look for.
std::shared_ptr<models::V2LearningAlgorithm> algorithm(std::size_t compartments, std::int64_t version = 2) {
  auto algo = std::make_shared<models::V2LearningAlgorithm>();
  for (std::size_t i = 0; i < compartments; ++i) {
    auto compartment = std::make_shared<models::V2LearningAlgorithmCompartment>();
    compartment->type = "compartment";
    // Later compartments forget more slowly: with six of them the days are 2, 4, 6, 8, 10 and 12.
    compartment->forgettingDays = static_cast<std::int64_t>(2 * i + 2);
    algo->compartments.push_back(compartment);
  }
  algo->maxLevelUpAmount = 1;
  algo->maxLevelUpDurationDays = 1;
  algo->penaltyAmount = 1;
  algo->penaltyLockDays = 1;
  algo->implementationVersion = version;
  return algo;
}

// Main questions get consecutive ids from firstQuestion. With partners, every fourth one is
// followed directly by an additional question: 40 questions from 100 give the mains 100 to 139 and
// partners for 100, 104 and so on up to 136, which makes 50 entries.
std::shared_ptr<models::V2Topic> topic(std::int64_t id, const std::string& german, std::int64_t firstQuestion,
                                       std::size_t count, bool withPartners = false) {
  auto result = std::make_shared<models::V2Topic>();
  result->id = id;
  result->designations.set("de", german);
  for (std::size_t i = 0; i < count; ++i) {
    auto question = std::make_shared<models::V2Question>();
    question->id = firstQuestion + static_cast<std::int64_t>(i);
    question->number = question->id;
    result->questions.push_back(question);
    // i counts main questions only, so the partners put in between do not shift the pattern of
    // four.
    if (withPartners && i % 4 == 0) {
      auto partner = std::make_shared<models::V2Question>();
      // The offset lets the tests recognise a partner by its id alone, 10104 belonging to 104.
      // Main ids must stay below 10000 for that.
      partner->id = question->id + 10000;
      // The link goes one way; the partner does not point back to its main question.
      question->additionalQuestionID = partner->id;
      result->questions.push_back(partner);
    }
  }
  return result;
}

using test_catalogue::examModel;

// Copies of the results, because the random source and the generator end with build while the
// tests go on reading.
struct Built {
  std::vector<std::string> lines;
  // Keyed by question id, so a question that two models share has one entry.
  std::unordered_map<std::int64_t, int> grades;
  std::set<std::int64_t> answeredToday;
  // The index is the grade, the value the days that go with it.
  std::vector<int> days;
  learning_algorithm::AnswerList answers;
};

// A calculator over the given models, the history built into it at kNow.
Built build(QuestionCalculator& calculator, const std::shared_ptr<models::V2LearningAlgorithm>& algo,
            std::vector<std::shared_ptr<models::V2ExamModel>> models) {
  // The school with its algorithm, the catalogue and the progress are all in the calculator before
  // the generator is built over it.
  auto school = std::make_shared<models::V2DrivingSchool>();
  school->learningAlgorithm = algo;
  calculator.setDrivingSchool(school);
  auto catalog = std::make_shared<models::V2QuestionCatalog>();
  for (auto& m : models) catalog->examModels.push_back(m);
  calculator.updateCatalog({catalog});
  // Starts from an empty progress, so the answers read back at the end are those apply put there.
  calculator.setQuestionProgress(std::make_shared<models::V2QuestionProgress>());
  async::runUntilDone(calculator.updateQuestionAnswers());

  // Every build starts a new source from the same seed, so two builds do not share draws and can
  // be compared.
  FakeDataRandom random(FakeLearningData::kSeed);
  FakeLearningData data(calculator, *algo, random, records::Instant::local(kNow));
  Built built;
  // The grades and the questions answered today are read only after apply has finished.
  built.lines = async::runUntilDone(data.apply());
  built.grades = data.grades();
  built.answeredToday = data.answeredToday();
  built.days = data.daysForGrade();
  // Taken from the calculator and not from the generator, which shows that the history really
  // reached it.
  built.answers = calculator.questionProgress()->questionAnswers.toVector();
  return built;
}

// The first topic is one object in both models, so its 30 questions count in each. Every call
// builds new objects with the same ids, which lets a test call it again just to look up grades.
std::vector<std::shared_ptr<models::V2ExamModel>> twoModels() {
  auto shared = topic(1, "Gefahrenlehre", 1, 30);
  return {examModel(10, {shared, topic(2, "Vorrang und Halten", 100, 40, true)}),
          examModel(20, {shared, topic(3, "Fahrzeugtechnik", 200, 25)})};
}

class FakeLearningDataTest : public ::testing::Test {
 protected:
  // Holds the clock at kNow for the whole test, the same instant that build hands to the
  // generator.
  fixed_clock::Guard clock{kNow};
};

TEST_F(FakeLearningDataTest, theSeedGivesTheSameHistoryEveryTime) {
  QuestionCalculator first, second;
  const Built a = build(first, algorithm(6), twoModels());
  const Built b = build(second, algorithm(6), twoModels());
  // Must be an ASSERT, since the loop uses the first list's size to index the second.
  ASSERT_EQ(a.answers.size(), b.answers.size());
  for (std::size_t i = 0; i < a.answers.size(); ++i) {
    EXPECT_EQ(a.answers[i]->questionID, b.answers[i]->questionID);
    EXPECT_EQ(a.answers[i]->date.micros, b.answers[i]->date.micros);
    EXPECT_EQ(a.answers[i]->answerTimeSeconds, b.answers[i]->answerTimeSeconds);
  }
  EXPECT_EQ(a.lines, b.lines);
  EXPECT_EQ(a.grades, b.grades);
  // Pinned for this generator and seed.
  // Pinned for this generator and seed: both modules in range at once, one round.
  EXPECT_EQ(a.lines, std::vector<std::string>{"fake learning data round 0: 10=63% 20=62%"});
  // The exact count depends on every draw, so a change in the order or number of draws can move it
  // even when the history is still plausible.
  EXPECT_EQ(a.answers.size(), 358u);
}

// Checks properties instead of pinned values, so it still says something useful when the seed or
// the generator changes.
TEST_F(FakeLearningDataTest, modulesEndInRangeWithEveryGradeUsedAndPlausibleAnswers) {
  QuestionCalculator calculator;
  const Built built = build(calculator, algorithm(6), twoModels());
  ASSERT_FALSE(built.lines.empty());
  // Round 0 and at most six more, one line each.
  ASSERT_LE(built.lines.size(), 7u);
  // Only the last round describes the history that was kept.
  const std::string& last = built.lines.back();
  for (const auto& model : {10, 20}) {
    const auto at = last.find(std::to_string(model) + "=");
    ASSERT_NE(at, std::string::npos) << last;
    // Skips the two-digit id and the equals sign; stoi then stops at the percent sign, so "10=63%
    // 20=62%" gives 63 for model 10. An id of another length would need another offset.
    const int percent = std::stoi(last.substr(at + 3));
    // A history that used all seven rounds may end out of range, so the range is required only
    // when it stopped earlier.
    if (built.lines.size() < 7) {
      EXPECT_TRUE(percent >= 60 && percent <= 80) << last;
    }
  }
  for (const auto& model : twoModels()) {
    // Collected anew for each model: every grade has to occur within each module, not just
    // somewhere in the catalogue. Additional questions have no grade and are passed over.
    std::set<int> used;
    for (const auto& t : learning_algorithm::topics(*model))
      for (const auto& q : t->questions)
        if (built.grades.count(q->id)) used.insert(built.grades.at(q->id));
    for (int g = 0; g <= 5; ++g) EXPECT_TRUE(used.count(g)) << "grade " << g << " of model " << model->id;
  }
  // A question can have several answers; its last one decides on which day it was practised.
  std::map<std::int64_t, std::int64_t> newest;
  for (const auto& answer : built.answers) {
    EXPECT_TRUE(answer->correct);
    EXPECT_FALSE(answer->learningSessionID);
    EXPECT_FALSE(answer->clientID);
    EXPECT_GE(answer->answerTimeSeconds, 6);
    EXPECT_LT(answer->answerTimeSeconds, 18);
    EXPECT_LT(answer->date.micros, kNow);
    // A new entry starts at 0, which is below any date here, so the first answer always replaces
    // it.
    auto& slot = newest[answer->questionID];
    slot = std::max(slot, answer->date.micros);
  }
  for (auto [id, date] : newest) {
    if (id >= 10000) continue;  // additional questions follow their main question
    const std::int64_t age = kNow - date;
    if (built.answeredToday.count(id)) {
      // Seen from 10:00 UTC, this runs from 23:00 the evening before up to, but not including,
      // 09:00.
      EXPECT_TRUE(age > kMicrosPerHour && age <= 11 * kMicrosPerHour) << id;
    } else {
      // The same ten-hour window one day earlier, so there is a gap between the two groups and no
      // question fits both.
      EXPECT_TRUE(age > 25 * kMicrosPerHour && age <= 35 * kMicrosPerHour) << id;
    }
  }
}

// Topics the demo favours: their questions start higher, so the module overshoots and is shifted.
std::vector<std::shared_ptr<models::V2ExamModel>> favouredModels() {
  // The second model has just eight questions, so its percentage moves in large steps.
  return {examModel(10, {topic(5, "Fahrtauglichkeit", 1, 60), topic(6, "Halten und Parken", 100, 60)}),
          examModel(20, {topic(7, "Fahrzeugtechnik", 200, 8)})};
}

// The rounds stop at the first line with both modules between 60 and 80, here 73 and 70. A shift
// need not bring a module closer: module 20 falls from 58 to 53 in round 2 before it reaches 70.
TEST_F(FakeLearningDataTest, modulesOffTargetAreShiftedRoundByRoundUntilInRange) {
  QuestionCalculator calculator;
  const Built built = build(calculator, algorithm(6), favouredModels());
  // Pinned for this generator and seed: module 20 starts below 60 and takes three shifts.
  EXPECT_EQ(built.lines, (std::vector<std::string>{
                             "fake learning data round 0: 10=71% 20=50%",
                             "fake learning data round 1: 10=73% 20=58%",
                             "fake learning data round 2: 10=73% 20=53%",
                             "fake learning data round 3: 10=73% 20=70%",
                         }));
}

// Relies on the order of the answer list, where the additional question's answer stands right
// behind that of its main question.
TEST_F(FakeLearningDataTest, anAdditionalQuestionIsAnsweredTwentySecondsAfterItsMainQuestion) {
  QuestionCalculator calculator;
  const Built built = build(calculator, algorithm(6), twoModels());
  std::size_t pairs = 0;
  for (std::size_t i = 0; i < built.answers.size(); ++i) {
    const auto& answer = built.answers[i];
    if (answer->questionID >= 10000) {
      // Keeps the index i - 1 below from wrapping around when a partner comes first.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(built.answers[i - 1]->questionID, answer->questionID - 10000);
      EXPECT_EQ(answer->date.micros - built.answers[i - 1]->date.micros, 20 * kMicrosPerSecond);
      ++pairs;
    } else if (i + 1 < built.answers.size() && answer->questionID >= 100 && answer->questionID < 140 &&
               (answer->questionID - 100) % 4 == 0) {
      // The other direction: each answer to 100, 104 and so on up to 136 must be followed by its
      // partner's, so 104 by 10104.
      EXPECT_EQ(built.answers[i + 1]->questionID, answer->questionID + 10000);
    }
  }
  // Without a single pair the checks above would pass without having tested anything.
  EXPECT_GT(pairs, 0u);
  for (const auto& [id, grade] : built.grades) EXPECT_LT(id, 10000) << "an additional question got a grade";
}

// The smallest number of compartments that still gives a history; with one, the last test expects
// none.
TEST_F(FakeLearningDataTest, twoCompartmentsUseBothGradesInEveryModule) {
  QuestionCalculator calculator;
  const Built built = build(calculator, algorithm(2), twoModels());
  ASSERT_EQ(built.days.size(), 2u);
  EXPECT_EQ(built.days[0], 0);
  for (const auto& model : twoModels()) {
    std::set<int> used;
    for (const auto& t : learning_algorithm::topics(*model))
      for (const auto& q : t->questions)
        if (built.grades.count(q->id)) used.insert(built.grades.at(q->id));
    // Compares the whole set, so a grade beyond the two compartments would fail as well.
    EXPECT_EQ(used, (std::set<int>{0, 1})) << model->id;
  }
}

// The same seed with and without a finished model must give the same dates. If the finished
// model's questions used up a single draw, the draws after it would be shifted.
TEST_F(FakeLearningDataTest, questionsOutsideTheActiveModelsCostNothing) {
  QuestionCalculator plain, withDone;
  const Built a = build(plain, algorithm(6), twoModels());
  auto models = twoModels();
  auto done = examModel(30, {topic(4, "Alt", 500, 20)});
  done->doneSince = records::Instant::utc(kNow - 48 * kMicrosPerHour);
  // Put in front, so that any draw spent on it would come before those of the active models.
  models.insert(models.begin(), done);
  const Built b = build(withDone, algorithm(6), models);
  ASSERT_EQ(a.answers.size(), b.answers.size());
  for (std::size_t i = 0; i < a.answers.size(); ++i) EXPECT_EQ(a.answers[i]->date.micros, b.answers[i]->date.micros);
  // at throws for an unknown id, so the 20 questions must be listed with grade 0 and not simply be
  // missing.
  for (std::int64_t id = 500; id < 520; ++id) EXPECT_EQ(b.grades.at(id), 0);
}

// The two models hold 30 + 40 + 25 = 95 different main questions, the shared topic counted once
// and the partners not graded, which is below 142.
TEST_F(FakeLearningDataTest, fewerThan142GradedQuestionsAreAllAnsweredToday) {
  QuestionCalculator calculator;
  const Built built = build(calculator, algorithm(6), twoModels());
  std::size_t graded = 0;
  // The comparison adds 1 for a grade above 0 and nothing for grade 0.
  for (const auto& [id, grade] : built.grades) graded += grade > 0;
  // Guards the test's own premise: a larger catalogue would make the comparison below meaningless.
  ASSERT_LT(graded, 142u);
  EXPECT_EQ(built.answeredToday.size(), graded);
}

// The days per grade are ready once the generator is constructed, so neither a catalogue nor apply
// is needed.
TEST_F(FakeLearningDataTest, gradesOutOfReachWithinNinetyDaysUseNinety) {
  QuestionCalculator calculator;
  FakeDataRandom random(FakeLearningData::kSeed);
  auto algo = algorithm(150);
  FakeLearningData data(calculator, *algo, random, records::Instant::local(kNow));
  const auto& days = data.daysForGrade();
  ASSERT_EQ(days.size(), 150u);
  EXPECT_EQ(days.back(), 90);
  // The limit may make neighbouring grades equal, but a higher grade never takes fewer days.
  for (std::size_t g = 1; g < days.size(); ++g) EXPECT_GE(days[g], days[g - 1]);
  // Shows that the limit applies only where it is reached and not to every grade.
  EXPECT_LT(days[1], 90);
}

// Both the report and the calculator's answers stay empty, so apply must stop before its first
// round.
TEST_F(FakeLearningDataTest, anAlgorithmWithOneCompartmentLeavesTheStateUntouched) {
  QuestionCalculator calculator;
  const Built built = build(calculator, algorithm(1), twoModels());
  EXPECT_TRUE(built.lines.empty());
  EXPECT_TRUE(built.answers.empty());
}

}  // namespace
