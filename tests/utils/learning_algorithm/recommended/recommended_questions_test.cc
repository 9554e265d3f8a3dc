/*
 * Tests the choice of recommended questions and the entry that opens them or explains in a dialog
 * why it can't. A learner bundles a fixed time, a calculator with a catalogue, and a student with
 * a goal; tests add answers, run the full update and then ask for a number of questions. The draw
 * depends on the time passed in, so loops that add a microsecond per call try different draws and
 * stay repeatable. Results are mostly compared as sets or by rules, because the exact order
 * belongs to the draw.
 */
#include "widgets/home/recommended_questions_entry.h"

#include "utils/learning_algorithm/recommended_questions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "../learning_fixtures.h"
#include "platform/async/task.h"
#include "utils/learning_algorithm/question_calculator.h"

namespace {

using learning_algorithm::QuestionCalculator;
using Ids = std::vector<std::int64_t>;

constexpr std::int64_t kMinute = 60'000'000;
const records::Instant kNow = fixtures::utcDay(fixtures::civilDay(2026, 3, 10), 10);

// Stands in for the screens and records what would have been shown: the dialog's title without its
// text, and the ids of the questions pushed.
class RecordingUi : public home::RecommendedQuestionsUi {
 public:
  void infoDialog(intl::IntlText title, intl::IntlText) override { titles.emplace_back(title.text()); }
  void pushQuestionScreen(records::List<models::V2Question> questions) override { pushed.push_back(fixtureIds(questions)); }
  static Ids fixtureIds(const records::List<models::V2Question>& list) {
    Ids ids;
    for (const auto& q : list) ids.push_back(q->id);
    return ids;
  }
  std::vector<std::string> titles;
  std::vector<Ids> pushed;
};

// One exam model (10) holding the given questions, studied unless told otherwise; a second
// model (20) that is not studied holds question 999.
struct Learner {
  // The version goes into the algorithm; the V1 tests keep 1 and the V2 tests pass 2. Questions
  // must be in the catalogue and the student must share the calculator's school, so that both work
  // with the same algorithm.
  Learner(std::vector<std::shared_ptr<models::V2Question>> questions, std::int64_t version = 1, bool studying = true) {
    clock = std::make_unique<fixtures::FixedClock>(kNow);
    auto algorithm = fixtures::algorithm({1, 3, 7, 14, 30}, 5, 1, 1, 0, version);
    calculator.setDrivingSchool(fixtures::school(algorithm));
    // Gives questions without a difficulty the value 1, so a filter for 1 finds the whole pool and
    // one for 4 finds nothing.
    for (auto& q : questions) q->difficultyID = q->difficultyID ? q->difficultyID : 1;
    calculator.updateCatalog(
        {fixtures::catalog({fixtures::examModel(10, {fixtures::topic(100, questions)}),
                            fixtures::examModel(20, {fixtures::topic(200, {fixtures::question(999)})})})});
    student = std::make_shared<models::V2Student>();
    student->drivingSchool = calculator.drivingSchool();
    student->goal = std::make_shared<models::V2Goal>();
    // The goal ended a day before now, so by default there is nothing left to plan; the test of
    // the goal plan moves this date ahead.
    student->goal->targetDate = records::Instant::utc(kNow.micros - fixtures::kMicrosPerDay);
    student->goal->percentage = 0.9;
    for (auto [id, on] : std::vector<std::pair<std::int64_t, bool>>{{10, studying}, {20, false}}) {
      auto setting = std::make_shared<models::V2GoalExamModelSetting>();
      setting->examModelID = id;
      setting->currentlyStudying = on;
      student->goal->examModelSettings.push_back(setting);
    }
  }
  // Appends to the history alone. The percentages follow when update() is called, while the
  // recommendation also looks at answers appended after that.
  void answer(std::int64_t questionID, std::int64_t minutesAgo, bool correct = true) {
    calculator.questionProgress()->questionAnswers.push_back(
        fixtures::answer(records::Instant::utc(kNow.micros - minutesAgo * kMinute), correct, questionID));
  }
  void update() { async::runUntilDone(calculator.updateQuestionAnswers()); }
  // An empty list of difficulties means no filter. Tests shift now by microseconds to get another
  // draw from the same learner.
  Ids recommend(std::int64_t count, Ids difficulties = {}, records::Instant now = kNow) {
    return RecordingUi::fixtureIds(
        learning_algorithm::calculateRecommendedQuestions(student, calculator, difficulties, count, now));
  }

  std::unique_ptr<fixtures::FixedClock> clock;
  QuestionCalculator calculator;
  std::shared_ptr<models::V2Student> student;
};

std::vector<std::shared_ptr<models::V2Question>> plain(std::int64_t first, std::int64_t n) {
  std::vector<std::shared_ptr<models::V2Question>> list;
  for (std::int64_t id = first; id < first + n; ++id) list.push_back(fixtures::question(id));
  return list;
}

// Pairs (1, 2), (3, 4), … : each odd question has the next one as additional question.
std::vector<std::shared_ptr<models::V2Question>> pairs(std::int64_t n) {
  std::vector<std::shared_ptr<models::V2Question>> list;
  for (std::int64_t i = 0; i < n; ++i) {
    list.push_back(fixtures::question(2 * i + 1, 2 * i + 2));
    list.push_back(fixtures::question(2 * i + 2));
  }
  return list;
}

// Reads each odd id as a main question and each even one as its partner: {3, 4, 1, 2} passes, {1,
// 3, 4, 2} fails at once because 3 follows 1. An empty list passes, and plain questions have to be
// taken out first.
bool pairsStandTogether(const Ids& ids) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] % 2 == 1 && (i + 1 == ids.size() || ids[i + 1] != ids[i] + 1)) return false;
    if (ids[i] % 2 == 0 && (i == 0 || ids[i - 1] != ids[i] - 1)) return false;
  }
  return true;
}

TEST(OpenRecommendedQuestionsScreen, explainsAnEmptyOrShortSetAndOpensAFullOne) {
  struct Case {
    const char* name;
    bool studying;
    std::int64_t count;
    Ids difficulties;
    const char* title;  // none: the screen opens
  };
  // The pool holds five questions. Asking for nine is too many, asking for five is allowed, and
  // the three ways to end up with no question at all share one title.
  for (const auto& c : std::vector<Case>{
           {"nothing asked for", true, 0, {}, "Keine Prüfungsmodelle ausgewählt"},
           {"no studied exam model", false, 3, {}, "Keine Prüfungsmodelle ausgewählt"},
           {"no question of the difficulties", true, 3, {4}, "Keine Prüfungsmodelle ausgewählt"},
           {"more than the pool holds", true, 9, {}, "Zu viele Fragen"},
           {"the whole pool", true, 5, {1}, nullptr},
       }) {
    SCOPED_TRACE(c.name);
    Learner learner(plain(1, 5), 1, c.studying);
    learner.update();
    RecordingUi ui;
    bool opened = home::openRecommendedQuestionsScreen(learner.student, learner.calculator, ui, c.difficulties, c.count,
                                                       kNow);
    EXPECT_EQ(opened, c.title == nullptr);
    if (c.title) {
      EXPECT_EQ(ui.titles, std::vector<std::string>{c.title});
      EXPECT_TRUE(ui.pushed.empty());
    } else {
      EXPECT_TRUE(ui.titles.empty());
      ASSERT_EQ(ui.pushed.size(), 1u);
      // Compared as a set, with the difficulty filter 1 matching all five questions; their order
      // is left open.
      EXPECT_EQ(std::set<std::int64_t>(ui.pushed[0].begin(), ui.pushed[0].end()), (std::set<std::int64_t>{1, 2, 3, 4, 5}));
    }
  }
}

// Three plain questions and two pairs make a pool of seven, and seven are asked for, so nothing
// may be missing or doubled in any of the twenty draws.
TEST(RecommendedQuestionsV1, aPoolOfExactlyTheYieldComesWholeWithPairsTogether) {
  auto questions = plain(11, 3);
  for (auto& q : pairs(2)) questions.push_back(q);
  Learner learner(questions);
  learner.update();
  for (int call = 0; call < 20; ++call) {
    auto ids = learner.recommend(7, {}, records::Instant::utc(kNow.micros + call));
    EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()), (std::set<std::int64_t>{1, 2, 3, 4, 11, 12, 13}));
    EXPECT_EQ(ids.size(), 7u);
    Ids paired;
    // Ids 11 to 13 are plain and would be misread as halves of pairs, so they are left out of the
    // check.
    for (auto id : ids)
      if (id < 10) paired.push_back(id);
    EXPECT_TRUE(pairsStandTogether(paired));
  }
}

TEST(RecommendedQuestionsV1, aSmallPoolIsToppedUpAndTheRepeatsDropped) {
  Learner learner(plain(1, 4));
  learner.update();
  auto ids = learner.recommend(10);
  EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()), (std::set<std::int64_t>{1, 2, 3, 4}));
  // Ten are asked for and four exist. The set would hide a repeat, the size shows it.
  EXPECT_EQ(ids.size(), 4u);
}

TEST(RecommendedQuestionsV1, passZeroHoldsBackTheNewestAndTheLastFiveMinutes) {
  Learner learner(plain(1, 100));
  // 33 answers within the last five minutes: 30 of them are the newest, the time rule holds back
  // the other three; older answers do not block.
  for (std::int64_t id = 34; id <= 40; ++id) learner.answer(id, (id - 33) * 24 * 60);
  for (std::int64_t id = 1; id <= 33; ++id) learner.answer(id, 4);
  learner.update();
  for (int call = 0; call < 20; ++call) {
    auto ids = learner.recommend(20, {}, records::Instant::utc(kNow.micros + call));
    ASSERT_EQ(ids.size(), 20u);
    for (auto id : ids) EXPECT_GT(id, 33) << "call " << call;
  }
}

// Holding back 30 of 100 leaves 70 to draw from. With 60 drawn per call over ten calls, 31 or 35
// should turn up, which shows that the limit stops at 30 and does not cover the whole instant.
TEST(RecommendedQuestionsV1, amongAnswersOfOneInstantTheEarlierListedCountAsTheNewest) {
  Learner learner(plain(1, 100));
  // 35 answers of the same instant, older than five minutes: the first 30 listed are held back.
  for (std::int64_t id = 1; id <= 35; ++id) learner.answer(id, 10);
  learner.update();
  std::set<std::int64_t> seen;
  for (int call = 0; call < 10; ++call)
    for (auto id : learner.recommend(60, {}, records::Instant::utc(kNow.micros + call))) seen.insert(id);
  for (std::int64_t id = 1; id <= 30; ++id) EXPECT_FALSE(seen.count(id)) << id;
  EXPECT_TRUE(seen.count(31) || seen.count(35));
}

// A pair is never cut: with pairs only, 3 gives one pair and 5 gives two, each one short. A count
// of 1 is the exception and goes over, because falling short would leave an empty set.
TEST(RecommendedQuestionsV1, linkedQuestionsOnlyFallOneShortOfAnOddCountButServeACountOfOne) {
  Learner learner(pairs(4));
  learner.update();
  auto three = learner.recommend(3);
  EXPECT_EQ(three.size(), 2u);
  EXPECT_TRUE(pairsStandTogether(three));
  auto five = learner.recommend(5);
  EXPECT_EQ(five.size(), 4u);
  EXPECT_TRUE(pairsStandTogether(five));

  RecordingUi ui;
  EXPECT_TRUE(home::openRecommendedQuestionsScreen(learner.student, learner.calculator, ui, {}, 1, kNow));
  ASSERT_EQ(ui.pushed.size(), 1u);
  EXPECT_EQ(ui.pushed[0].size(), 2u);
  EXPECT_TRUE(pairsStandTogether(ui.pushed[0]));
}

// Answers that reach the calculator after its full update count among the newest as well:
// posted ones also once the owner has sorted the history by date (a replay of older answers
// lands in the middle of it), appended ones on their own.
TEST(RecommendedQuestionsV1, answersAfterTheFullUpdateCountAmongTheNewest) {
  struct Case {
    const char* name;
    bool posted;
    std::int64_t minutesAgo;  // of the late answers, to questions 1 to 10
    std::int64_t firstBlocked, lastBlocked;
  };
  // Questions 11 to 60 were answered 1 to 50 minutes ago. A replay from 180 minutes ago is older
  // than all of them, so the newest 30 remain 11 to 40. Ten answers from one minute ago join the
  // newest instead, which leaves room for 11 to 30 and blocks 1 to 30. Either way 30 questions
  // stay free for a set of 20.
  for (const auto& c : std::vector<Case>{
           {"a replay posted, then sorted", true, 180, 11, 40},
           {"appended just now", false, 1, 1, 30},
       }) {
    SCOPED_TRACE(c.name);
    Learner learner(plain(1, 60));
    for (std::int64_t k = 1; k <= 50; ++k) learner.answer(10 + k, k);  // question 10 + k, k minutes ago
    learner.update();
    if (c.posted) {
      models::V2QuestionAnswersPost post;
      for (std::int64_t id = 1; id <= 10; ++id) {
        auto item = std::make_shared<models::V2QuestionAnswerPost>();
        item->questionID = id;
        item->correct = true;
        item->date = records::Instant::utc(kNow.micros - c.minutesAgo * kMinute);
        post.answers.push_back(item);
      }
      learner.calculator.updateQuestionAnswersPost(post);
      // Sorting moves the posted answers away from the end of the history, so their position there
      // can't be used to tell which answers came late.
      learner.calculator.questionProgress()->questionAnswers.sort(
          [](const models::V2QuestionAnswer& a, const models::V2QuestionAnswer& b) {
            return a.date.micros < b.date.micros;
          });
    } else {
      // No update follows, so the recommendation has to find these answers in the history itself.
      for (std::int64_t id = 1; id <= 10; ++id) learner.answer(id, c.minutesAgo);
    }
    for (int call = 0; call < 10; ++call) {
      const auto ids = learner.recommend(20, {}, records::Instant::utc(kNow.micros + call));
      ASSERT_EQ(ids.size(), 20u);
      for (auto id : ids) EXPECT_FALSE(id >= c.firstBlocked && id <= c.lastBlocked) << id << " in call " << call;
    }
  }
}

// Both calls use the default time, so the draw starts from the same state and even the order has
// to match.
TEST(RecommendedQuestionsV1, theSameMicrosecondDrawsTheSameSet) {
  Learner learner(plain(1, 50));
  learner.update();
  EXPECT_EQ(learner.recommend(10), learner.recommend(10));
}

// The questions' success probabilities, as the calculator sees them.
std::vector<std::shared_ptr<models::V2Question>> withStatistics(std::int64_t first, std::int64_t n) {
  auto list = plain(first, n);
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto statistic = std::make_shared<models::V2QuestionStatistic>();
    // Spreads the values evenly so that no two questions are alike: for 40 questions the first
    // gets 0.35 and the last 0.935. Without the casts the division would be between integers and
    // give 0 throughout.
    statistic->attempts = {0.35 + 0.6 * static_cast<double>(i) / static_cast<double>(n)};
    statistic->times = {4, 6, 9};
    list[i]->statistic = statistic;
  }
  return list;
}

TEST(RecommendedQuestionsV2, withoutAFutureGoalTheScoredDrawFillsTheSetAndTheEasiestTwoCloseIt) {
  Learner learner(withStatistics(1, 40), 2);
  // Question 5 was answered three times today: it is chosen only when little else is left.
  for (int i = 0; i < 3; ++i) learner.answer(5, 10 + i);
  learner.update();
  for (int call = 0; call < 10; ++call) {
    auto ids = learner.recommend(8, {}, records::Instant::utc(kNow.micros + call));
    ASSERT_EQ(ids.size(), 8u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 5), 0);
    std::vector<double> p;
    for (auto id : ids) p.push_back(learner.calculator.successProbabilityFor(id));
    // The last two places go to the easiest questions of the set, so none of the first six may
    // have a higher probability than the lower of these two.
    double lastTwoMin = std::min(p[6], p[7]);
    for (int i = 0; i < 6; ++i) EXPECT_LE(p[i], lastTwoMin) << "position " << i;
    EXPECT_GE(p[7], p[6]) << "the easiest comes last";
  }
}

// Twelve linked and ten plain questions are mixed. Nine is odd, so at least one plain question is
// needed to reach it, and an exchange must move a pair as a whole or the size or the pairing
// breaks.
TEST(RecommendedQuestionsV2, swapsKeepTheSizeAndPairsTogether) {
  auto questions = pairs(6);
  for (auto& q : withStatistics(20, 10)) questions.push_back(q);
  Learner learner(questions, 2);
  learner.update();
  for (int call = 0; call < 10; ++call) {
    auto ids = learner.recommend(9, {}, records::Instant::utc(kNow.micros + call));
    EXPECT_EQ(ids.size(), 9u);
    Ids paired;
    for (auto id : ids)
      if (id < 20) paired.push_back(id);
    EXPECT_TRUE(pairsStandTogether(paired));
    EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()).size(), ids.size());
  }
}

TEST(RecommendedQuestionsV2, plannedQuestionsComeFromTheGoalPlanWhenTheGoalLiesAhead) {
  Learner learner(plain(1, 30), 2);
  // Thirty days ahead instead of one day back, which makes the goal plan the source of the
  // questions.
  learner.student->goal->targetDate = records::Instant::utc(kNow.micros + 30 * fixtures::kMicrosPerDay);
  learner.update();
  learning_algorithm::GoalSettings settings(learner.student->goal->examModelSettings.begin(),
                                            learner.student->goal->examModelSettings.end());
  // Asks the same calculator for the plan with the student's own goal, so the expected questions
  // come from the same inputs as the recommendation.
  auto plan = learner.calculator.planForGoal(*learner.student->drivingSchool->learningAlgorithm, settings,
                                             learner.student->goal->targetDate, learner.student->goal->percentage);
  ASSERT_FALSE(plan.todayUnits.empty());
  // Asks for no more than the plan has for today, and for five at most, so the set can be filled
  // from the plan alone and must equal its first units. The questions are unlinked, so a unit is
  // one question.
  std::size_t planned = std::min<std::size_t>(plan.todayUnits.size(), 5);
  auto ids = learner.recommend(static_cast<std::int64_t>(planned));
  ASSERT_EQ(ids.size(), planned);
  std::set<std::int64_t> expected;
  for (std::size_t i = 0; i < planned; ++i) expected.insert(plan.todayUnits[i].unit.questionID);
  EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()), expected);
}

}  // namespace
