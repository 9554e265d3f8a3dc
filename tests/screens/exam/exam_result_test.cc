// The numbers of a finished session and the texts the result screen makes of them.
#include "screens/exam/exam_result.h"

#include <gtest/gtest.h>

#include "exam_fixture.h"
#include "screens/exam/question_result_controller.h"

namespace exam_test {
namespace {

using S = AnswerState;

// The expected values multiply before dividing and drop the remainder: 2 of 3 is 200 / 3 = 66,
// which reaches a mark of 66 and misses 67.
TEST(ExamArithmetic, percentagesAndPassMarksAreWholeNumberArithmetic) {
  struct Case {
    std::int64_t points, total, mark;
    std::int64_t percent;
    bool passes;
  } cases[] = {
      // clang-format off
      {57, 100, 57, 57, true},   // 57 / 100 * 100 in double precision would read 56
      {29, 50, 58, 58, true},
      {58, 100, 58, 58, true},
      {80, 100, 80, 80, true},   // exactly at the mark
      {79, 100, 80, 79, false},  // one point below
      {4, 5, 80, 80, true},
      {2, 3, 66, 66, true},
      {2, 3, 67, 66, false},
      {0, 0, 0, 0, false},       // a zero total never passes, not even a mark of 0
      {0, 0, 80, 0, false},
      {0, 10, 0, 0, true},
      {10, 10, 100, 100, true},
      // clang-format on
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, which would otherwise show only the two numbers
    // compared.
    SCOPED_TRACE(std::to_string(c.points) + "/" + std::to_string(c.total) + " mark " + std::to_string(c.mark));
    EXPECT_EQ(percentOf(c.points, c.total), c.percent);
    EXPECT_EQ(reachesMark(c.points, c.total, c.mark), c.passes);
    // The shown percentage and the decision never disagree.
    if (c.total > 0) {
      EXPECT_EQ(c.percent >= c.mark, c.passes);
    }
  }
}

// The text layer is opened once for the suite, while the calculator and the catalogue are new for
// each test, so question ids can start from 1 again without meeting those of another test.
class ResultCalculation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { openTexts(); }
  learning_algorithm::QuestionCalculator calculator;
  Catalogue catalogue;
};

TEST_F(ResultCalculation, anEmptyRecordYieldsZerosAndNoModelResults) {
  // Loading without models puts the questions under model 900, which the fixture makes; it must
  // not turn up among the results, because they are built from the record and not from the
  // catalogue.
  catalogue.load(calculator, {});
  const auto result = ExamQuestionResultData().calculate(calculator);
  EXPECT_EQ(result.points, 0);
  EXPECT_EQ(result.totalPoints, 0);
  EXPECT_EQ(result.percent, 0);
  EXPECT_EQ(result.answeredPercent, 0);
  EXPECT_EQ(result.correctAnswers + result.wrongAnswers, 0);
  EXPECT_TRUE(result.examModelResults.empty());
  EXPECT_EQ(ExamQuestionResultData().passedPercentage, 80);
}

TEST_F(ResultCalculation, pointsFollowTheDifficultyAndThePairUnansweredQuestionsCountOnlyInTheTotal) {
  auto main = catalogue.question(1, 1, 2);   // a main question with a pair: 5
  auto extra = catalogue.question(2, 1);     // its additional question: 3
  auto plain = catalogue.question(3, 2);     // without a pair: 1
  auto free = catalogue.question(4, 99);     // no difficulty: 0, still counted as correct
  // No question 77 exists here. Carrying the id of an additional question is enough to be rated as
  // a main one, hence 2 points and not the 1 that difficulty 2 gives the plain question.
  auto open = catalogue.question(5, 2, 77);  // unanswered main question: 2
  catalogue.load(calculator, {});
  ExamQuestionResultData data;
  // Questions and answers are matched by position, so both lists must have the same order. The
  // null beside each question means that it was not asked as part of an exam model.
  data.questions = {{main, nullptr}, {extra, nullptr}, {plain, nullptr}, {free, nullptr}, {open, nullptr}};
  data.answers = {answer(S::correct), answer(S::wrong), answer(S::correct), answer(S::correct), answer(S::notAnswered)};
  const auto result = data.calculate(calculator);
  // 5 for the main question, 0 for the wrong one, 1 for the plain one and 0 for the one without
  // difficulty make 6. The total adds the ratings of all five: 5 + 3 + 1 + 0 + 2 = 11.
  EXPECT_EQ(result.points, 6);
  EXPECT_EQ(result.totalPoints, 11);
  EXPECT_EQ(result.correctAnswers, 3);
  EXPECT_EQ(result.wrongAnswers, 1);
  EXPECT_EQ(result.percent, 54);                 // 600 / 11
  // The unanswered question's 2 points leave the total for this share: 11 - 2 = 9.
  EXPECT_EQ(result.answeredPercent, 66);         // 600 / 9
  EXPECT_TRUE(result.examModelResults.empty());  // plain questions add to no model
}

TEST_F(ResultCalculation, onlyUnansweredQuestionsGiveZeroPercent) {
  auto a = catalogue.question(1, 2), b = catalogue.question(2, 2);
  catalogue.load(calculator, {});
  ExamQuestionResultData data;
  data.questions = {{a, nullptr}, {b, nullptr}};
  data.answers = {answer(S::notAnswered), answer(S::notAnswered)};
  const auto result = data.calculate(calculator);
  EXPECT_EQ(result.totalPoints, 2);
  EXPECT_EQ(result.percent, 0);
  // With no answers the total of the answered questions is 0, and the share must come out as 0
  // instead of dividing by it.
  EXPECT_EQ(result.answeredPercent, 0);
  EXPECT_EQ(result.correctAnswers + result.wrongAnswers, 0);
}

TEST_F(ResultCalculation, interleavedModelsAreOrderedByTheirOrderAndEqualOrdersKeepTheirFirstAppearance) {
  auto later = model(1, 5), first = model(2, 1), noOrder = model(3, std::nullopt), alsoZero = model(4, 0);
  std::vector<std::shared_ptr<models::V2Question>> q;
  for (int i = 1; i <= 6; ++i) q.push_back(catalogue.question(i, 2));  // 1 point each
  // The catalogue is loaded with none of the four models above; the grouping rests on the model
  // paired with each question in the record.
  catalogue.load(calculator, {});
  ExamQuestionResultData data;
  // The models first appear as 1, 2, 4, 3. Models 4 and 3 both sort as order 0, so 4 stays ahead
  // of 3, which a sort that is not stable could turn round.
  data.questions = {{q[0], later}, {q[1], first}, {q[2], later}, {q[3], alsoZero}, {q[4], noOrder}, {q[5], first}};
  data.answers = {answer(S::correct), answer(S::wrong), answer(S::correct),
                  answer(S::correct), answer(S::wrong), answer(S::correct)};
  const auto result = data.calculate(calculator);
  ASSERT_EQ(result.examModelResults.size(), 4u);
  std::vector<std::int64_t> ids;
  for (const auto& r : result.examModelResults) ids.push_back(r.examModel->id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{4, 3, 2, 1}));  // orders 0 (first seen), 0 (absent), 1, 5
  // Index 2 is model 2, with q[1] wrong and q[5] right: 1 of 2 points. Index 3 is model 1, with
  // both its questions right.
  EXPECT_EQ(result.examModelResults[2].points, 1);
  EXPECT_EQ(result.examModelResults[2].totalPoints, 2);
  EXPECT_EQ(result.examModelResults[3].points, 2);
}

TEST_F(ResultCalculation, modelCardsAndTheSummarySentenceUseTheirOwnMarks) {
  // With a pass mark of 70: 75 % passes on the card but not in the sentence (mark 80); a model
  // worth 0 points shows 0 % and fails both.
  auto b = model(1, 1, "B"), a = model(2, 2, "A"), gw = model(3, 3, "GW");
  std::vector<std::shared_ptr<models::V2Question>> q;
  for (int i = 1; i <= 4; ++i) q.push_back(catalogue.question(i, 2));
  // Difficulty 2 without a pair is worth 1 point, so the nine questions of B and A make the 9
  // points of the sentence; question 10 has difficulty 3 and adds nothing.
  for (int i = 5; i <= 9; ++i) q.push_back(catalogue.question(i, 2));
  auto zero = catalogue.question(10, 3);
  catalogue.load(calculator, {});
  ExamQuestionResultData data;
  data.passedPercentage = 70;
  for (int i = 0; i < 4; ++i) data.questions.push_back({q[i], b});
  for (int i = 4; i < 9; ++i) data.questions.push_back({q[i], a});
  data.questions.push_back({zero, gw});
  data.answers = {answer(S::correct), answer(S::correct), answer(S::correct), answer(S::wrong),  // B 3/4
                  answer(S::correct), answer(S::correct), answer(S::correct), answer(S::correct),
                  answer(S::correct),   // A 5/5
                  answer(S::correct)};  // GW 0/0
  const auto result = data.calculate(calculator);
  ASSERT_EQ(result.examModelResults.size(), 3u);
  const auto& rb = result.examModelResults[0];
  const auto& rgw = result.examModelResults[2];
  // B has 300 / 4 = 75 %. The card is given the mark of 70 and passes; the summary takes no mark
  // as argument and holds B to 80.
  EXPECT_TRUE(modelCardPassed(rb, 70));
  EXPECT_FALSE(modelPassedInSummary(rb));
  EXPECT_FALSE(modelCardPassed(rgw, 70));
  EXPECT_FALSE(modelPassedInSummary(rgw));
  EXPECT_EQ(modelCardTitle("B", rb, 70), "B mit 75% bestanden");
  EXPECT_EQ(modelCardTitle("GW", rgw, 70), "GW mit 0% nicht bestanden");
  EXPECT_EQ(modelCardPoints(rb), "3 von 4 Punkten erreicht");

  // An empty label keeps a model out of the sentence: GW, id 3, failed as well, but only A and B
  // are named below.
  auto label = [](const models::V2ExamModel& m) { return m.id == 3 ? std::string() : m.abbreviations.begin()->second; };
  // The percentage is that of the whole exam, 800 / 9 = 88, and not that of A, which has 5 of 5.
  EXPECT_EQ(getExamResultText(result, label),
            "Bei einer echten Prüfung hättest du 8 von 9 Punkten erreicht. Mit 88% hast du A bestanden und B nicht "
            "bestanden 📊");
}

// The ending depends on each model's own result against 80 %, and not on the overall one: 7 and 9
// of 10 give 16 of 20, which is 80 % overall, yet B is still named as failed. In the first row A
// stands exactly at the mark with 8 of 10 and passes.
TEST(ExamSummary, theSentenceNamesAllNoneOrSomeOfTheModels) {
  openTexts();
  auto b = model(1, 1, "B"), a = model(2, 2, "A");
  auto label = [](const models::V2ExamModel& m) { return m.abbreviations.begin()->second; };
  struct Case {
    std::int64_t bPoints, aPoints;
    std::string ending;
  } cases[] = {
      {10, 8, "% hättest du alle Module bestanden! 🎉"},
      {7, 0, "% hättest du leider in allen Modulen nicht bestanden 😢"},
      {7, 9, "% hast du A bestanden und B nicht bestanden 📊"},
  };
  for (const auto& c : cases) {
    ExamResult result;
    // The result is filled in by hand as model, points and total, so the sentence is tested apart
    // from the calculation.
    result.examModelResults = {{b, c.bPoints, 10}, {a, c.aPoints, 10}};
    result.points = c.bPoints + c.aPoints;
    result.totalPoints = 20;
    result.percent = percentOf(result.points, 20);
    const std::string start = "Bei einer echten Prüfung hättest du " + std::to_string(result.points) +
                              " von 20 Punkten erreicht. Mit " + std::to_string(result.percent);
    EXPECT_EQ(getExamResultText(result, label), start + c.ending);
  }
}

// Practice headlines go by fixed steps whatever the mark, with rows on both sides of 100 and of
// 20. Exam headlines know only the mark: 0 % against a mark of 0 passes here, since headlineFor is
// given no total, unlike reachesMark.
TEST(ResultHeadlines, theFirstHeadlineThePercentageReachesIsShown) {
  struct Case {
    bool exam;
    std::int64_t percent, mark;
    std::string title, emoji;
  } cases[] = {
      // clang-format off
      {false, 100, 80, "Super!", "🤩"}, {false, 99, 80, "Toll!", "🚀"},      {false, 80, 80, "Toll!", "🚀"},
      {false, 70, 80, "Gut gemacht", "👍"}, {false, 49, 80, "Okay", "😐"},  {false, 20, 80, "Okay", "😐"},
      {false, 19, 80, "Das wird schon", "😔"}, {false, 0, 80, "Das wird schon", "😔"},
      {true, 80, 80, "Bestanden", ""},  {true, 79, 80, "Nicht bestanden", ""}, {true, 58, 58, "Bestanden", ""},
      {true, 0, 0, "Bestanden", ""},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title + " " + std::to_string(c.percent));
    const auto headline = headlineFor(c.exam, c.percent, c.mark);
    EXPECT_EQ(headline.title, c.title);
    EXPECT_EQ(headline.emoji, c.emoji);
    // The badge icon is checked for exams alone; practice rows are told apart by their emoji.
    if (c.exam) {
      EXPECT_EQ(headline.icon,
                c.title == "Bestanden" ? ResultHeadline::Icon::passedBadge : ResultHeadline::Icon::failedBadge);
    }
  }
}

TEST(Difficulties, threeLevelsInOrder) {
  // The labels compared below are the German ones, so the text layer has to be open before the
  // list is built.
  openTexts();
  const auto list = buildDifficulties();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].level, 1);
  EXPECT_EQ(list[0].label, "Leicht");
  EXPECT_EQ(list[1].label, "Mittel");
  EXPECT_EQ(list[2].level, 3);
  EXPECT_EQ(list[2].label, "Schwer");
}

}  // namespace
}  // namespace exam_test
