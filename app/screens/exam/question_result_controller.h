// The result of a finished session, toolkit-free: the numbers (computed once), the headline,
// the exam's summary sentence and model cards, the wrong questions, where the practice button
// stands, and the two next steps (practise the wrong questions, repeat the exam on an exam
// computer up to its limit). The screen renders this and forwards presses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "screens/exam/exam_result.h"
#include "screens/question/question_session_controller.h"

namespace screens::exam {

// What opened the result screen; fixed for its life.
struct QuestionResultInputs {
  ExamQuestionResultData resultData;
  bool isExam = false;
  bool finishedSession = false;
  int currentTry = 0;
  std::shared_ptr<models::V2LearningSession> learningSession;
  records::List<models::V2ExamModel> examModels;
};
QuestionResultInputs resultInputsOf(const question::SessionResult& session);

// One possible headline: an emoji (learning) or the passed or failed badge (exam), and a title
// (German source text).
struct ResultHeadline {
  std::int64_t minPercent = 0;
  enum class Icon { emoji, passedBadge, failedBadge } icon = Icon::emoji;
  std::string emoji;
  std::string title;
  enum class TitleColor { onSurface, green, red } color = TitleColor::onSurface;
};
const std::vector<ResultHeadline>& learningHeadlines();
std::vector<ResultHeadline> examHeadlines(std::int64_t passedPercentage);
// The first entry of the list whose minPercent the shown percentage reaches.
ResultHeadline headlineFor(bool isExam, std::int64_t shownPercent, std::int64_t passedPercentage);

// "Bei einer echten Prüfung hättest du …": the models split by the summary mark; `labelOf`
// gives a model's label (models with an empty label are left out of the lists).
std::string getExamResultText(const ExamResult& result,
                              const std::function<std::string(const models::V2ExamModel&)>& labelOf);
// "B mit 85% bestanden" and "{points} von {totalPoints} Punkten erreicht", translated.
std::string modelCardTitle(const std::string& label, const ExamModelResult& result, std::int64_t passedPercentage);
std::string modelCardPoints(const ExamModelResult& result);

// What the result screen needs from around it.
class QuestionResultUi {
 public:
  virtual ~QuestionResultUi() = default;
  // Pops every route above the first one of the screen's navigator and pushes the session as a
  // full-window page on the global navigator.
  virtual void restartSession(question::QuestionSessionInputs inputs) = 0;
  // "Limit erreicht" with "Du hast alle Versuche aufgebraucht".
  virtual void showLimitReached() = 0;
  // The app's language, for an exam repeated in the language it was taken in.
  virtual void setLanguage(const std::string& languageID) = 0;
  // A new exam set for the models, joined in their order.
  virtual async::Task<records::List<models::V2ExamQuestion>> assembleExam(records::List<models::V2ExamModel> models) = 0;
  // The celebration, and the feedback page or the store-review request after a very good session.
  virtual void playConfetti() = 0;
  virtual async::Task<void> askForFeedback() = 0;
};

class QuestionResultController {
 public:
  struct Environment {
    // The exam-computer mode is on.
    bool examComputer = false;
    // The exam computer's retryExamsCount (0 outside the mode).
    std::int64_t retryExamsCount = 0;
    // The learning engine's number of stored answers.
    std::size_t storedAnswers = 0;
  };

  QuestionResultController(QuestionResultInputs inputs, const learning_algorithm::QuestionCalculator& calculator,
                           Environment environment, std::shared_ptr<QuestionResultUi> ui);

  const QuestionResultInputs& inputs() const { return _inputs; }
  const ExamResult& result() const { return _result; }
  const std::vector<SessionQuestion>& wrongQuestions() const { return _wrong; }
  std::int64_t shownPercent() const;
  const ResultHeadline& headline() const { return _headline; }
  // "Resultat" with at most one exam-model result, else "Resultate" (German source text).
  std::string title() const;
  // The learning session's sentence, translated.
  std::string learningText() const;
  bool showsRecommendedCard() const { return !_env.examComputer; }

  // The practice button: shown, and whether it stands in view or waits below the edge.
  bool showsPracticeButton() const { return !_wrong.empty() && !_env.examComputer; }
  bool practiceButtonInView(bool scrolledDown, bool tabletOrDesktop) const;
  std::string practiceButtonLabel() const;
  // The scrolled-down flag follows every scroll of the list.
  static bool scrolledDownAt(double offset) { return offset > 300; }

  bool showsRetryExamButton() const { return _env.retryExamsCount != 0; }
  std::string retryExamLabel() const;

  // Once after the first build: the celebration, then (not awaited) the feedback request.
  void afterFirstBuild();
  // Whether a finished session this good asks for feedback.
  bool asksForFeedback() const;

  void retryWrongQuestions();
  // Repeats the exam, or shows "Limit erreicht" once the tries are used up.
  void retryExamPressed();
  async::Task<void> retryExam();

 private:
  QuestionResultInputs _inputs;
  Environment _env;
  std::shared_ptr<QuestionResultUi> _ui;
  ExamResult _result;
  std::vector<SessionQuestion> _wrong;
  ResultHeadline _headline;
  bool _retrying = false;
};

}  // namespace screens::exam
