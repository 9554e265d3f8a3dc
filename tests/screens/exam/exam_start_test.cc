// The exam start of the learning tab: the readiness gate's three outcomes and the start itself,
// with a recording stand-in for its dialogs and pages.
#include "screens/exam/exam_start.h"

#include <gtest/gtest.h>

#include "exam_fixture.h"

namespace exam_test {
namespace {

using screens::question::QuestionScreenMode;

// Records what the exam start shows and opens; the test decides what the student chooses.
class RecordingStartUi : public ExamStartUi {
 public:
  // Message and title are pushed together here and in confirmDialog, but choiceDialog pushes a
  // title alone. `messages[i]` therefore belongs to `shown[i]` only as long as no choice dialog
  // came earlier.
  void infoDialog(const std::string& title, const std::string& message) override {
    shown.push_back(title);
    messages.push_back(message);
  }
  void confirmDialog(const std::string& title, const std::string& message, const std::string& stay, const std::string& goOn,
                     std::function<void()> onGoOn) override {
    shown.push_back(title);
    messages.push_back(message);
    buttons = {stay, goOn};
    // The string parameter `goOn` is the button's label and hides the field of the same name, so
    // the callback can only be reached through `this->`.
    this->goOn = std::move(onGoOn);
  }
  void choiceDialog(const std::string& title, std::vector<std::string> options,
                    std::function<void(std::size_t)> chosen) override {
    shown.push_back(title);
    buttons = options;
    // The callback is kept, not run. An empty `choose` is thus how a test sees that the choice
    // between the exams was not offered.
    choose = std::move(chosen);
  }
  void pushQuestionScreen(screens::question::QuestionSessionInputs inputs) override { pushed.push_back(std::move(inputs)); }
  // A dialog lets go of its callbacks when it closes; the recorder keeps them until told, and
  // they hold the recorder.
  void forget() {
    // The recorder owns these callbacks and they own the recorder, a cycle of shared pointers.
    // Without clearing them its use count would never reach zero and it would outlive the test.
    goOn = nullptr;
    choose = nullptr;
  }

  std::vector<std::string> shown, messages, buttons;
  std::function<void()> goOn;
  std::function<void(std::size_t)> choose;
  std::vector<screens::question::QuestionSessionInputs> pushed;
};

// Ten questions of one model, of which the student answered the first `answered`, at a school
// with the given minimum.
struct Learned {
  Learned(int answered, std::optional<double> minimum) {
    examModel = model(1, 1, "B");
    for (int i = 1; i <= 10; ++i) catalogue.question(i, 2);
    catalogue.load(calculator, {examModel});
    auto progress = std::make_shared<models::V2QuestionProgress>();
    // All given answers are correct and cover ids 1 to `answered`: 6 gives ids 1 to 6, six of ten
    // or 60%. With 0 the loop adds nothing and the progress stays empty.
    for (int i = 1; i <= answered; ++i) {
      auto a = std::make_shared<models::V2QuestionAnswer>();
      a->questionID = i;
      a->correct = true;
      progress->questionAnswers.push_back(a);
    }
    auto school = std::make_shared<models::V2DrivingSchool>();
    // An empty optional is a school without a minimum; 0.0 is a minimum that is set. The tests use
    // both.
    school->minSimulatedExamPercentage = minimum;
    calculator.setDrivingSchool(school);
    calculator.setQuestionProgress(progress);
    // Run to its end here, after school and progress are set, so that no test asks the gate while
    // the update is still under way.
    async::runUntilDone(calculator.updateQuestionAnswers());
    models.push_back(examModel);
    for (int i = 0; i < 2; ++i) {
      auto q = std::make_shared<models::V2ExamQuestion>();
      // Ids 100 and 101 lie outside the catalogue's 1 to 10, so a test can tell the exam's
      // questions from the learned ones.
      q->id = 100 + i;
      q->examModel = examModel;
      questions.push_back(q);
    }
  }

  learning_algorithm::QuestionCalculator calculator;
  Catalogue catalogue;
  std::shared_ptr<models::V2ExamModel> examModel;
  ExamModelList models;
  ExamQuestionList questions;
};

class ExamStart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { openTexts(); }
  // A test's `Learned` is a local and already gone at this point, so the callbacks may be dropped
  // here but not called. This reaches the current recorder only; a test that replaces `ui` must
  // call forget() on the old one first.
  void TearDown() override { ui->forget(); }
  std::shared_ptr<RecordingStartUi> ui = std::make_shared<RecordingStartUi>();
};

// All ten questions have a correct answer and the gate still refuses at 0.8. The minimum is
// therefore not measured against the share of answered questions, which would be 10 of 10.
TEST_F(ExamStart, theGateRefusesAModelBelowTheSchoolsMinimumAndStartsNothing) {
  Learned l(10, 0.8);
  EXPECT_EQ(examNotEnoughLearnedCallback(l.models, l.questions, ui, l.calculator, false), ExamReadiness::notAdmitted);
  ASSERT_EQ(ui->shown, std::vector<std::string>{"Nicht zugelassen"});
  EXPECT_NE(ui->messages[0].find("in dem gewählten Modul mindestens 80%"), std::string::npos) << ui->messages[0];
  EXPECT_TRUE(ui->pushed.empty());
  EXPECT_FALSE(ui->choose);
}

TEST_F(ExamStart, theGateWarnsBelowSixtyPercentAnsweredAndGoesOnOnlyWhenAsked) {
  struct Case {
    int answered;
    std::string message;
  } cases[] = {
      {0, "Du hast bisher von 10 Fragen kaum welche geübt."},
      {5, "Du hast bisher 5 von 10 Fragen geübt."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answered);
    ui->forget();
    ui = std::make_shared<RecordingStartUi>();
    // Without a school minimum a refusal cannot get in the way, and the answered share decides: 0
    // of 10 and 5 of 10 are both below 60%.
    Learned l(c.answered, std::nullopt);
    EXPECT_EQ(examNotEnoughLearnedCallback(l.models, l.questions, ui, l.calculator, false), ExamReadiness::learnFirst);
    ASSERT_EQ(ui->shown, std::vector<std::string>{"Lerne vorher noch etwas!"});
    // rfind from position 0 can match only at the start, so this compares the beginning of the
    // message and leaves the rest of its text open.
    EXPECT_EQ(ui->messages[0].rfind(c.message, 0), 0u) << ui->messages[0];
    EXPECT_EQ(ui->buttons, (std::vector<std::string>{"Passt, mach ich", "Trotzdem prüfen"}));
    EXPECT_FALSE(ui->choose);  // nothing goes on by itself
    // Stands for pressing the second button. The choice dialog must be there as soon as the call
    // returns, since no event loop runs in between.
    ui->goOn();
    EXPECT_EQ(ui->shown.back(), "Wie möchtest du dein Geschick prüfen?");
  }
}

TEST_F(ExamStart, theGateStartsAtOnceFromSixtyPercentAnswered) {
  // 6 of 10 is exactly 60%, so the bound itself counts as enough. The minimum of 0.0 refuses
  // nobody.
  Learned l(6, 0.0);
  EXPECT_EQ(examNotEnoughLearnedCallback(l.models, l.questions, ui, l.calculator, false), ExamReadiness::ready);
  EXPECT_EQ(ui->shown, std::vector<std::string>{"Wie möchtest du dein Geschick prüfen?"});
}

TEST_F(ExamStart, withoutQuestionsTheStartExplainsThatNoExamCouldBeAssembled) {
  Learned l(10, std::nullopt);
  callback(l.models, {}, ui, false);
  ASSERT_EQ(ui->shown, std::vector<std::string>{"Prüfung Zusammenstellung"});
  EXPECT_EQ(ui->messages[0].rfind("Ups! So wie es aussieht", 0), 0u);
  EXPECT_TRUE(ui->pushed.empty());
}

TEST_F(ExamStart, theTwoChoicesOpenTheSimulatedExamOrTheExamInLearningMode) {
  Learned l(10, std::nullopt);
  struct Case {
    std::size_t choice;
    QuestionScreenMode mode;
    std::string type;
    // Tells whether the exam models travel along, both in the session's list and on each question.
    // The simulated exam keeps them, the learning mode drops them in both places.
    bool withModels;
  } cases[] = {
      {0, QuestionScreenMode::tavikExam, "simulated_exam", true},
      {1, QuestionScreenMode::tavik, "learning_exam", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ui->forget();
    ui = std::make_shared<RecordingStartUi>();
    callback(l.models, l.questions, ui, false);
    EXPECT_EQ(ui->buttons, (std::vector<std::string>{"Simulierte Prüfung", "Prüfung im Lernmodus"}));
    EXPECT_TRUE(ui->pushed.empty());
    ui->choose(c.choice);
    // ASSERT rather than EXPECT, because the next line reads the first element and must not run on
    // an empty list.
    ASSERT_EQ(ui->pushed.size(), 1u);
    const auto& inputs = ui->pushed[0];
    EXPECT_EQ(inputs.mode, c.mode);
    EXPECT_EQ(inputs.learningSessionType, c.type);
    EXPECT_EQ(inputs.examModels.size(), c.withModels ? 1u : 0u);
    ASSERT_EQ(inputs.questions.size(), 2u);
    // The second question still has id 101, so the order of the exam's questions survives the
    // handover.
    EXPECT_EQ(inputs.questions[1].question->id, 101);
    EXPECT_EQ(inputs.questions[1].examModel != nullptr, c.withModels);
    EXPECT_TRUE(inputs.withAdditionalQuestions);
  }
}

TEST_F(ExamStart, onAnExamComputerTheOfficialExamOpensAtOnceWithoutAnyDialog) {
  Learned l(0, 0.8);  // the start itself asks neither the minimum nor the answered share
  callback(l.models, l.questions, ui, true);
  EXPECT_TRUE(ui->shown.empty());
  ASSERT_EQ(ui->pushed.size(), 1u);
  // The session type is the same as for the simulated exam chosen by hand; only the mode sets the
  // official exam apart.
  EXPECT_EQ(ui->pushed[0].mode, QuestionScreenMode::officialExam);
  EXPECT_EQ(ui->pushed[0].learningSessionType, "simulated_exam");
  EXPECT_EQ(ui->pushed[0].examModels.size(), 1u);
}

}  // namespace
}  // namespace exam_test
