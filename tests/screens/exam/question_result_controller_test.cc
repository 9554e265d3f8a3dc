// The result page's rules without a window: what it shows for a session and what its two next
// steps open, with a recording stand-in for the window's side.
#include "screens/exam/question_result_controller.h"

#include <gtest/gtest.h>

#include "exam_fixture.h"

namespace exam_test {
namespace {

using S = AnswerState;
using screens::question::QuestionScreenMode;

// Lists keep what was passed and counters how often a call came, so a test can also prove that a
// press did nothing.
class RecordingResultUi : public QuestionResultUi {
 public:
  void restartSession(screens::question::QuestionSessionInputs inputs) override { sessions.push_back(std::move(inputs)); }
  void showLimitReached() override { ++limitShown; }
  void setLanguage(const std::string& id) override { languages.push_back(id); }
  // The coroutine awaits nothing, so its list needs no outside event to be ready. The retry test
  // relies on that when it looks at `sessions` right after the press.
  async::Task<records::List<models::V2ExamQuestion>> assembleExam(records::List<models::V2ExamModel> models) override {
    // One entry per call, holding the number of models. The list's size is therefore the number of
    // exams drawn.
    assembled.push_back(models.size());
    records::List<models::V2ExamQuestion> list;
    for (const auto& m : models) {
      auto q = std::make_shared<models::V2ExamQuestion>();
      // The offset keeps drawn questions apart from those of session(), which count from 1: model
      // 3 yields question 503.
      q->id = 500 + m->id;
      q->examModel = m;
      list.push_back(q);
    }
    co_return list;
  }
  void playConfetti() override { ++confetti; }
  async::Task<void> askForFeedback() override {
    ++feedback;
    co_return;
  }

  std::vector<screens::question::QuestionSessionInputs> sessions;
  std::vector<std::size_t> assembled;
  std::vector<std::string> languages;
  int limitShown = 0, confetti = 0, feedback = 0;
};

class ResultRules : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { openTexts(); }

  // `states` in order, one question worth 1 point per state, tagged with `examModel` if given.
  QuestionResultInputs session(const std::vector<S>& states, std::shared_ptr<models::V2ExamModel> examModel = nullptr) {
    QuestionResultInputs inputs;
    for (std::size_t i = 0; i < states.size(); ++i) {
      // Ids are the index plus one, so the state at index 6 belongs to question 7. The expected
      // ids in the tests follow from this.
      inputs.resultData.questions.push_back({catalogue.question(static_cast<std::int64_t>(i + 1), 2), examModel});
      // Answers pair with questions by position, so both lists must grow together.
      inputs.resultData.answers.push_back(answer(states[i]));
    }
    // Both branches of the conditional need one type, which is why the empty list is spelled out
    // in full. The load comes after the loop that creates the questions.
    catalogue.load(calculator, examModel ? std::vector{examModel} : std::vector<std::shared_ptr<models::V2ExamModel>>{});
    // Passing a model is what turns the session into an exam; without one it is a learning session
    // and `examModels` stays empty.
    inputs.isExam = examModel != nullptr;
    if (examModel) inputs.examModels.push_back(examModel);
    return inputs;
  }

  learning_algorithm::QuestionCalculator calculator;
  Catalogue catalogue;
  std::shared_ptr<RecordingResultUi> ui = std::make_shared<RecordingResultUi>();
};

TEST_F(ResultRules, aLearningSessionCountsOnlyTheGivenAnswersAndOffersItsWrongQuestions) {
  // 13 questions: 7 correct, 3 wrong, 3 unanswered.
  auto inputs = session({S::correct, S::wrong, S::correct, S::notAnswered, S::correct, S::correct, S::wrong, S::notAnswered,
                         S::correct, S::correct, S::wrong, S::notAnswered, S::correct});
  QuestionResultController result(inputs, calculator, {}, ui);
  // 7 correct out of the 10 given answers is 70%. If the three unanswered ones counted, it would
  // be 7 of 13, about 53%.
  EXPECT_EQ(result.shownPercent(), 70);
  EXPECT_EQ(result.headline().title, "Gut gemacht");
  EXPECT_EQ(result.headline().emoji, "👍");
  EXPECT_EQ(result.learningText(),
            "Du hast 70% der möglichen Punkte erreicht.\n7 von 10 Antworten die du gegeben hast sind richtig.");
  EXPECT_EQ(result.title(), "Resultat");
  // The wrong states sit at indices 1, 6 and 10, which makes questions 2, 7 and 11, in session
  // order. The unanswered ones are not among them.
  ASSERT_EQ(result.wrongQuestions().size(), 3u);
  EXPECT_EQ(result.wrongQuestions()[0].question->id, 2);
  EXPECT_EQ(result.wrongQuestions()[2].question->id, 11);
  EXPECT_TRUE(result.showsPracticeButton());
  EXPECT_TRUE(result.showsRecommendedCard());
  EXPECT_FALSE(result.showsRetryExamButton());
  EXPECT_EQ(result.practiceButtonLabel(), "3 Falsche Fragen nochmal üben");
  // Thirteen questions on a phone-sized window: in view only once scrolled down.
  EXPECT_FALSE(result.practiceButtonInView(false, false));
  // Either flag alone is enough to bring the button into view.
  EXPECT_TRUE(result.practiceButtonInView(true, false));
  EXPECT_TRUE(result.practiceButtonInView(false, true));
  // The bound is exclusive: at 300 the page does not yet count as scrolled down, at 301 it does.
  EXPECT_FALSE(QuestionResultController::scrolledDownAt(300));
  EXPECT_TRUE(QuestionResultController::scrolledDownAt(301));

  result.retryWrongQuestions();
  ASSERT_EQ(ui->sessions.size(), 1u);
  const auto& practice = ui->sessions[0];
  EXPECT_EQ(practice.mode, QuestionScreenMode::tavik);
  EXPECT_EQ(practice.learningSessionType, "learning");
  // Shuffling is only asked for by this flag. The list itself is handed over in session order, so
  // its second entry is still question 7.
  EXPECT_TRUE(practice.shuffle);
  EXPECT_FALSE(practice.withAdditionalQuestions);
  EXPECT_TRUE(practice.examModels.empty());
  EXPECT_EQ(practice.currentTry, 0);
  ASSERT_EQ(practice.questions.size(), 3u);
  EXPECT_EQ(practice.questions[1].question->id, 7);
}

TEST_F(ResultRules, aSessionWithoutWrongAnswersOrOnAnExamComputerOffersNoPractice) {
  // One correct and one unanswered question: the only given answer is right, which earns the best
  // headline and leaves nothing to practise.
  auto inputs = session({S::correct, S::notAnswered});
  QuestionResultController clean(inputs, calculator, {}, ui);
  EXPECT_FALSE(clean.showsPracticeButton());
  EXPECT_EQ(clean.headline().title, "Super!");

  auto wrong = inputs;
  // Now there is a wrong question that would bring the button at home, so its absence below is due
  // to the exam computer alone.
  wrong.resultData.answers[1] = answer(S::wrong);
  QuestionResultController::Environment computer;
  computer.examComputer = true;
  QuestionResultController onComputer(wrong, calculator, computer, ui);
  EXPECT_FALSE(onComputer.showsPracticeButton());
  EXPECT_FALSE(onComputer.showsRecommendedCard());
}

TEST_F(ResultRules, anExamOnAnExamComputerRepeatsUpToItsLimitInTheLanguageItWasTakenIn) {
  auto examModel = model(3, 1, "B");
  auto inputs = session({S::correct, S::wrong}, examModel);
  inputs.learningSession = std::make_shared<models::V2LearningSession>();
  inputs.learningSession->languageID = "en";
  QuestionResultController::Environment computer;
  computer.examComputer = true;
  computer.retryExamsCount = 2;

  // `currentTry` counts the repeats already used: 0 and 1 are below the limit of 2, and the labels
  // read 0/2 and 1/2.
  for (int tried = 0; tried < 2; ++tried) {
    SCOPED_TRACE(tried);
    inputs.currentTry = tried;
    QuestionResultController result(inputs, calculator, computer, ui);
    EXPECT_TRUE(result.showsRetryExamButton());
    EXPECT_EQ(result.retryExamLabel(), "Erneut versuchen (" + std::to_string(tried) + "/2)");
    result.retryExamPressed();
    // The recorder is shared by both rounds, so its sessions add up: one after the first press,
    // two after the second.
    ASSERT_EQ(ui->sessions.size(), static_cast<std::size_t>(tried + 1));
    const auto& repeat = ui->sessions.back();
    EXPECT_EQ(repeat.mode, QuestionScreenMode::officialExam);
    EXPECT_EQ(repeat.learningSessionType, "simulated_exam");
    // The new session carries the count raised by one. The limit rests on this number being passed
    // from session to session.
    EXPECT_EQ(repeat.currentTry, tried + 1);
    ASSERT_EQ(repeat.examModels.size(), 1u);
    ASSERT_EQ(repeat.questions.size(), 1u);
    EXPECT_EQ(repeat.questions[0].question->id, 503);  // a newly drawn set
    EXPECT_EQ(repeat.questions[0].examModel, examModel);
  }
  EXPECT_EQ(ui->languages, (std::vector<std::string>{"en", "en"}));

  // At the limit the button keeps its label, but a press shows the notice and neither draws an
  // exam nor opens a session, so both sizes stay at 2.
  inputs.currentTry = 2;
  QuestionResultController spent(inputs, calculator, computer, ui);
  EXPECT_EQ(spent.retryExamLabel(), "Erneut versuchen (2/2)");
  spent.retryExamPressed();
  EXPECT_EQ(ui->limitShown, 1);
  EXPECT_EQ(ui->sessions.size(), 2u);
  EXPECT_EQ(ui->assembled.size(), 2u);

  // Outside the exam-computer mode the count is 0 and the button is not there.
  QuestionResultController atHome(inputs, calculator, {}, ui);
  EXPECT_FALSE(atHome.showsRetryExamButton());
}

TEST_F(ResultRules, aFinishedGoodSessionCelebratesAndAVeryGoodLongOneAsksForFeedback) {
  std::vector<S> states(21, S::correct);
  // 20 of 21 is 95.2%, good enough for both reactions, so the cases differ only in their two
  // conditions.
  states[0] = S::wrong;  // 20 of 21: 95 %
  auto inputs = session(states);
  struct Case {
    bool finished;
    std::size_t storedAnswers;
    // Feedback needs more than 500 stored answers, since exactly 500 brings confetti alone. An
    // unfinished session gets neither, however many answers are stored.
    int confetti, feedback;
  } cases[] = {{true, 501, 1, 1}, {true, 500, 1, 0}, {false, 501, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.finished) + " " + std::to_string(c.storedAnswers));
    // A fresh recorder per case starts the counters at zero again; otherwise the counts of earlier
    // cases would add up.
    ui = std::make_shared<RecordingResultUi>();
    inputs.finishedSession = c.finished;
    QuestionResultController::Environment env;
    env.storedAnswers = c.storedAnswers;
    QuestionResultController result(inputs, calculator, env, ui);
    result.afterFirstBuild();
    EXPECT_EQ(ui->confetti, c.confetti);
    EXPECT_EQ(ui->feedback, c.feedback);
  }
}

TEST_F(ResultRules, anExamAtExactlyThePassMarkIsPassedAndSeveralModelsAreResults) {
  auto b = model(1, 1, "B"), a = model(2, 2, "A");
  // Built by hand because session() tags all its questions with one model. `examModels` stays
  // empty here, so the plural title can only come from the models on the questions.
  QuestionResultInputs inputs;
  for (int i = 1; i <= 10; ++i) {
    inputs.resultData.questions.push_back({catalogue.question(i, 2), i <= 5 ? b : a});
    // One wrong answer falls in each half: 4 of 5 for either model and 8 of 10 in total. All three
    // stand at exactly 80%, so the mark itself is enough to pass.
    inputs.resultData.answers.push_back(answer(i == 3 || i == 8 ? S::wrong : S::correct));
  }
  catalogue.load(calculator, {b, a});
  inputs.isExam = true;
  QuestionResultController result(inputs, calculator, {}, ui);
  EXPECT_EQ(result.shownPercent(), 80);
  EXPECT_EQ(result.headline().title, "Bestanden");
  EXPECT_EQ(result.headline().icon, ResultHeadline::Icon::passedBadge);
  EXPECT_EQ(result.title(), "Resultate");
}

TEST_F(ResultRules, anExamWithAFailedModuleIsNotPassedWhateverItsTotal) {
  // B: ten of ten; A: one of two. The total (11 of 12, 91 %) reaches the mark, A does not.
  auto b = model(1, 1, "B"), a = model(2, 2, "A");
  QuestionResultInputs inputs;
  for (int i = 1; i <= 12; ++i) {
    inputs.resultData.questions.push_back({catalogue.question(i, 2), i <= 10 ? b : a});
    inputs.resultData.answers.push_back(answer(i == 12 ? S::wrong : S::correct));
  }
  catalogue.load(calculator, {b, a});
  inputs.isExam = true;
  QuestionResultController result(inputs, calculator, {}, ui);
  // Makes sure the total really reaches the mark. Otherwise the failed headline could be explained
  // by the total and would say nothing about the single module.
  EXPECT_GE(result.shownPercent(), inputs.resultData.passedPercentage);
  EXPECT_EQ(result.headline().title, "Nicht bestanden");
  EXPECT_EQ(result.headline().icon, ResultHeadline::Icon::failedBadge);
}

}  // namespace
}  // namespace exam_test
