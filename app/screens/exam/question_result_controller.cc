/*
 * Turns a finished session into everything its result page shows and offers. The constructor runs
 * the calculation once, collects the wrong questions and picks the headline; the text and
 * visibility methods afterwards only read that stored state. The free functions hold the wording
 * and the thresholds, so they can be used without a controller. Button presses become fresh
 * session inputs that go out through the QuestionResultUi, and the repeated exam waits for a newly
 * drawn question set before it starts.
 */
#include "screens/exam/question_result_controller.h"

#include "intl/intl_localizations.h"
#include "utils/learning_algorithm/question_calculator.h"

namespace screens::exam {

// Only the result data is converted; the remaining fields are copied across. The learning session
// stays a shared pointer, so a later exam repeat refers to the same record that the finished
// session used.
QuestionResultInputs resultInputsOf(const question::SessionResult& session) {
  QuestionResultInputs inputs;
  inputs.resultData = resultDataOf(session);
  inputs.isExam = session.isExam;
  inputs.finishedSession = session.finishedSession;
  inputs.currentTry = session.currentTry;
  inputs.learningSession = session.learningSession;
  inputs.examModels = session.examModels;
  return inputs;
}

// Entries must stay in descending order of minPercent, because headlineFor takes the first one
// that fits. The 0 at the end catches the rest.
const std::vector<ResultHeadline>& learningHeadlines() {
  using I = ResultHeadline::Icon;
  // clang-format off
  static const std::vector<ResultHeadline> list = {
      {100, I::emoji, "🤩", "Super!"},
      {80, I::emoji, "🚀", "Toll!"},
      {50, I::emoji, "👍", "Gut gemacht"},
      {20, I::emoji, "😐", "Okay"},
      {0, I::emoji, "😔", "Das wird schon"},
  };
  // clang-format on
  return list;
}

// Built anew on each call because the pass mark belongs to the session. The failed entry must stay
// last: the controller's constructor fetches it with back().
std::vector<ResultHeadline> examHeadlines(std::int64_t passedPercentage) {
  using I = ResultHeadline::Icon;
  using C = ResultHeadline::TitleColor;
  return {{passedPercentage, I::passedBadge, "", "Bestanden", C::green}, {0, I::failedBadge, "", "Nicht bestanden", C::red}};
}

// Walks the list from the highest threshold down. For learning, 79 misses 100 and 80 and reaches
// 50, giving "Gut gemacht"; for an exam with a pass mark of 90, 89 falls through to the failed
// badge.
ResultHeadline headlineFor(bool isExam, std::int64_t shownPercent, std::int64_t passedPercentage) {
  const auto list = isExam ? examHeadlines(passedPercentage) : learningHeadlines();
  for (const auto& entry : list)
    if (entry.minPercent <= shownPercent) return entry;
  // A pass mark of 0 or below leaves no percentage without an entry; the last one stands in.
  return list.back();
}

namespace {
std::string joined(const std::vector<std::string>& labels) {
  std::string text;
  for (const auto& label : labels) {
    if (!text.empty()) text += ", ";
    text += label;
  }
  return text;
}
}  // namespace

// Models are counted as passed or failed before their label is looked at, so a model without a
// label still decides which of the three sentences is chosen, even though the mixed sentence
// cannot name it.
std::string getExamResultText(const ExamResult& result,
                              const std::function<std::string(const models::V2ExamModel&)>& labelOf) {
  std::vector<std::string> passed, failed;
  bool anyPassed = false, anyFailed = false;
  for (const auto& model : result.examModelResults) {
    // The sentence uses the summary test, which takes no pass mark from the session, while the
    // cards use modelCardPassed with passedPercentage. The two verdicts come from separate rules.
    const bool ok = modelPassedInSummary(model);
    (ok ? anyPassed : anyFailed) = true;
    const std::string label = labelOf(*model.examModel);
    if (label.empty()) continue;
    (ok ? passed : failed).push_back(label);
  }
  // Shown as composed, in German: it describes the real exam.
  std::string text = "Bei einer echten Prüfung hättest du " + std::to_string(result.points) + " von " +
                     std::to_string(result.totalPoints) + " Punkten erreicht. Mit " + std::to_string(result.percent);
  if (!anyPassed) return text + "% hättest du leider in allen Modulen nicht bestanden 😢";
  if (!anyFailed) return text + "% hättest du alle Module bestanden! 🎉";
  return text + "% hast du " + joined(passed) + " bestanden und " + joined(failed) + " nicht bestanden 📊";
}

std::string modelCardTitle(const std::string& label, const ExamModelResult& result, std::int64_t passedPercentage) {
  const bool passed = modelCardPassed(result, passedPercentage);
  return label + " " + intl::intl("mit") + " " + std::to_string(result.percent()) + "% " +
         (passed ? intl::intl("bestanden") : intl::intl("nicht bestanden"));
}

std::string modelCardPoints(const ExamModelResult& result) {
  return intl::intl("{points} von {totalPoints} Punkten erreicht",
                    {{"points", std::to_string(result.points)}, {"totalPoints", std::to_string(result.totalPoints)}});
}

// The calculator is needed only while constructing and is not kept. Everything below reads
// `_inputs`, since the parameter has already been moved from.
QuestionResultController::QuestionResultController(QuestionResultInputs inputs,
                                                   const learning_algorithm::QuestionCalculator& calculator,
                                                   Environment environment, std::shared_ptr<QuestionResultUi> ui)
    : _inputs(std::move(inputs)), _env(environment), _ui(std::move(ui)) {
  _result = _inputs.resultData.calculate(calculator);
  const auto& data = _inputs.resultData;
  // Stops at the shorter of the two lists, so a question without an answer entry is not collected;
  // neither is one in the notAnswered state. Only these wrong ones are offered for practice.
  for (std::size_t i = 0; i < data.questions.size() && i < data.answers.size(); ++i)
    if (data.answers[i].state == AnswerState::wrong) _wrong.push_back(data.questions[i]);
  // Needs `_result` to be filled already, because shownPercent() reads it. An exam at 92% with a
  // pass mark of 90 first gets the passed badge here and loses it below if one module card has
  // failed.
  _headline = headlineFor(_inputs.isExam, shownPercent(), data.passedPercentage);
  // An exam is passed only when every module is: the headline never contradicts a failed card.
  if (_inputs.isExam)
    for (const auto& model : _result.examModelResults)
      if (!modelCardPassed(model, data.passedPercentage)) _headline = examHeadlines(data.passedPercentage).back();
}

std::int64_t QuestionResultController::shownPercent() const {
  return _inputs.isExam ? _result.percent : _result.answeredPercent;
}

std::string QuestionResultController::title() const {
  return _result.examModelResults.size() <= 1 ? "Resultat" : "Resultate";
}

// The total is the sum of right and wrong answers, not the number of questions: 7 right and 3
// wrong read as "7 von 10". The plural form follows the right answers.
std::string QuestionResultController::learningText() const {
  return intl::IntlLocalizations::i18nPlural(
      "Du hast {percent}% der möglichen Punkte erreicht.\n{correctAnswers} von {totalAnswers} Antworten die du gegeben "
      "hast sind richtig.",
      {{"percent", std::to_string(shownPercent())},
       {"correctAnswers", std::to_string(_result.correctAnswers)},
       {"totalAnswers", std::to_string(_result.correctAnswers + _result.wrongAnswers)}},
      _result.correctAnswers);
}

// Nine questions keep the button in view from the start; with ten or more, a window that is no
// tablet or desktop has to be scrolled first.
bool QuestionResultController::practiceButtonInView(bool scrolledDown, bool tabletOrDesktop) const {
  return scrolledDown || _inputs.resultData.questions.size() < 10 || tabletOrDesktop;
}

std::string QuestionResultController::practiceButtonLabel() const {
  const auto amount = static_cast<std::int64_t>(_wrong.size());
  return intl::IntlLocalizations::i18nPlural("{amount} Falsche Fragen nochmal üben", {{"amount", std::to_string(amount)}},
                                             amount);
}

std::string QuestionResultController::retryExamLabel() const {
  return intl::intl("Erneut versuchen ({currentTry}/{totalTries})", {{"currentTry", std::to_string(_inputs.currentTry)},
                                                                     {"totalTries", std::to_string(_env.retryExamsCount)}});
}

// All four conditions must hold, and the bounds differ: 90 percent is enough, but it takes at
// least 21 questions and 501 stored answers. It reads answeredPercent for exams too, not the
// percentage shown.
bool QuestionResultController::asksForFeedback() const {
  return _inputs.finishedSession && _result.answeredPercent >= 90 && _inputs.resultData.questions.size() > 20 &&
         _env.storedAnswers > 500;
}

void QuestionResultController::afterFirstBuild() {
  if (celebrates(_result, _inputs.resultData.passedPercentage, _inputs.finishedSession)) _ui->playConfetti();
  if (asksForFeedback()) async::spawn(_ui->askForFeedback());
}

void QuestionResultController::retryWrongQuestions() {
  question::QuestionSessionInputs inputs;
  inputs.mode = question::QuestionScreenMode::tavik;
  inputs.learningSessionType = "learning";
  inputs.shuffle = true;
  inputs.withAdditionalQuestions = false;
  // The second field is the exam model, which retryExam fills from the question. Practice belongs
  // to no exam, so it stays null.
  for (const auto& q : _wrong) inputs.questions.push_back({q.question, nullptr});
  _ui->restartSession(std::move(inputs));
}

void QuestionResultController::retryExamPressed() {
  // With a limit of 3, a finished try 2 may still start try 3; after try 3 the limit notice
  // appears.
  if (_inputs.currentTry < _env.retryExamsCount) {
    async::spawn(retryExam());
    return;
  }
  _ui->showLimitReached();
}

async::Task<void> QuestionResultController::retryExam() {
  // A second press while the new set is drawn starts nothing more.
  if (_retrying) co_return;
  _retrying = true;
  // Everything needed after the wait is copied into locals first. The local `ui` also keeps the
  // interface object alive if the controller is destroyed meanwhile.
  auto ui = _ui;
  const auto examModels = _inputs.examModels;
  const int nextTry = _inputs.currentTry + 1;
  const auto session = _inputs.learningSession;
  // The language is switched before the questions are drawn, so the draw and the new session both
  // run in it.
  if (session && !session->languageID.empty()) ui->setLanguage(session->languageID);
  auto questions = co_await ui->assembleExam(examModels);
  question::QuestionSessionInputs inputs;
  inputs.mode = question::QuestionScreenMode::officialExam;
  inputs.learningSessionType = "simulated_exam";
  inputs.shuffle = true;
  inputs.withAdditionalQuestions = false;
  inputs.examModels = examModels;
  inputs.currentTry = nextTry;
  // The exam computer records the repeat against the finished session.
  inputs.retryLearningSession = session;
  for (const auto& q : questions) inputs.questions.push_back({q, q->examModel});
  // The screen may be gone by now (the routes above the first were popped): only `ui` is used.
  ui->restartSession(std::move(inputs));
}

}  // namespace screens::exam
