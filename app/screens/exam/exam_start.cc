/*
 * Decides whether a learner may start an exam on the chosen models and turns the assembled
 * questions into a question session. The gate computes a readiness check from the calculator and
 * then refuses, warns or goes straight to the start; the start picks the kind of exam, by the
 * exam-computer mode or by a dialog, builds the session inputs and pushes the question screen. The
 * rules talk to an ExamStartUi, which dialog handlers share so that it outlives the call that
 * opened the dialog. The overloads taking a widget supply the window's own dialogs and the current
 * exam-computer mode.
 */
#include "screens/exam/exam_start.h"

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <cmath>

#include "frame/locked_modes.h"
#include "frame/native_dialog.h"
#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "provider/api/api_provider.h"
#include "screens/question/question_screen.h"
#include "ui/widgets/page_routes.h"
#include "utils/learning_algorithm/grades.h"
#include "utils/learning_algorithm/question_calculator.h"
#include "widgets/tavik/dialogs.h"

namespace screens::exam {

// The official and the simulated exam share a session type and differ in mode; both carry the
// models. The learning exam leaves examModels empty and its questions untagged, so its results
// have no entries per model.
question::QuestionSessionInputs examSessionInputs(ExamKind kind, const ExamModelList& examModels,
                                                  const ExamQuestionList& questions) {
  question::QuestionSessionInputs inputs;
  switch (kind) {
    case ExamKind::officialExam:
      inputs.mode = question::QuestionScreenMode::officialExam;
      inputs.learningSessionType = "simulated_exam";
      inputs.examModels = examModels;
      break;
    case ExamKind::simulatedExam:
      inputs.mode = question::QuestionScreenMode::tavikExam;
      inputs.learningSessionType = "simulated_exam";
      inputs.examModels = examModels;
      break;
    case ExamKind::learningExam:
      inputs.mode = question::QuestionScreenMode::tavik;
      inputs.learningSessionType = "learning_exam";
      break;
  }
  // The learning-mode exam keeps the set's order; the exams are shuffled by the session.
  inputs.shuffle = kind != ExamKind::learningExam;
  inputs.withAdditionalQuestions = true;
  const bool tagged = kind != ExamKind::learningExam;
  // The tag is what the result calculation groups by. Every entry of the list must be non-null
  // when tagging, since its model is read here.
  for (const auto& question : questions) inputs.questions.push_back({question, tagged ? question->examModel : nullptr});
  return inputs;
}

void callback(const ExamModelList& examModels, const ExamQuestionList& questions, std::shared_ptr<ExamStartUi> ui,
              bool examComputer) {
  if (examComputer) {
    ui->pushQuestionScreen(examSessionInputs(ExamKind::officialExam, examModels, questions));
    return;
  }
  if (questions.empty()) {
    ui->infoDialog(intl::intl("Prüfung Zusammenstellung"),
                   intl::intl("Ups! So wie es aussieht konnten wir gerade keine Prüfung zusammenstellen. Dieses Feature "
                              "wird noch überarbeitet, damit die Prüfungssimulation genau so wie bei der echten "
                              "Fahrprüfung ist, da hier die Fragen nach strengen Regeln zusammengestellt werden."));
    return;
  }
  auto* raw = ui.get();
  // The handler holds its own copies of the list objects and a share of the UI, because the answer
  // can come after this function has returned.
  raw->choiceDialog(intl::intl("Wie möchtest du dein Geschick prüfen?"),
                    {intl::intl("Simulierte Prüfung"), intl::intl("Prüfung im Lernmodus")},
                    [ui, examModels, questions](std::size_t chosen) {
                      // The index follows the order of the labels above: 0 is the simulated exam,
                      // 1 the learning mode. Reordering the labels means changing this test too.
                      const auto kind = chosen == 0 ? ExamKind::simulatedExam : ExamKind::learningExam;
                      ui->pushQuestionScreen(examSessionInputs(kind, examModels, questions));
                    });
}

// The school's minimum is tested first, and a failure returns at once with answered and total
// still 0, so those counts mean nothing for notAdmitted. An empty model list passes both tests: no
// grade is looked at, and 0 < 0 is false, which leaves the outcome ready.
ReadinessCheck checkExamReadiness(const ExamModelList& examModels,
                                  const learning_algorithm::QuestionCalculator& calculator) {
  ReadinessCheck check;
  const auto& school = calculator.drivingSchool();
  if (school && school->minSimulatedExamPercentage) {
    const double minimum = *school->minSimulatedExamPercentage * 100.0;
    // The school's value is a fraction. Rounding serves the message alone, the comparison below
    // uses the exact minimum: 0.625 gives 62.5, shown as 63, and a grade of 62.5 is admitted.
    check.minimumPercent = static_cast<std::int64_t>(std::llround(minimum));
    for (const auto& model : examModels) {
      const double grade = learning_algorithm::ListGrade::totalPercentage(calculator.getExamModelGrades(*model));
      if (grade < minimum) {
        check.outcome = ExamReadiness::notAdmitted;
        return check;
      }
    }
  }
  const auto& answered = calculator.answeredQuestionIDs();
  for (const auto& model : examModels) {
    for (const auto& question : calculator.getExamModelQuestions(*model)) {
      // Counted per model, so a question that belongs to two chosen models adds two to the total,
      // and two to answered once it was answered.
      ++check.total;
      if (answered.count(question->id)) ++check.answered;
    }
  }
  // Below 60 % of the questions answered (the message differs below 10 %).
  if (check.answered * 100 < 60 * check.total) check.outcome = ExamReadiness::learnFirst;
  return check;
}

// Refusal offers no way on, whereas the warning can still lead to the start. The returned outcome
// is the gate's decision and not the learner's: it stays learnFirst even when the learner chooses
// to go on.
ExamReadiness examNotEnoughLearnedCallback(const ExamModelList& examModels, const ExamQuestionList& questions,
                                           std::shared_ptr<ExamStartUi> ui,
                                           const learning_algorithm::QuestionCalculator& calculator, bool examComputer) {
  const ReadinessCheck check = checkExamReadiness(examModels, calculator);
  switch (check.outcome) {
    case ExamReadiness::notAdmitted:
      ui->infoDialog(intl::intl("Nicht zugelassen"),
                     intl::IntlLocalizations::i18nPlural(
                         "Du bist für die Prüfungssimulation noch nicht freigeschaltet. Bitte erreiche zuerst in allen "
                         "gewählten Modulen mindestens {percentage}%.",
                         {{"percentage", std::to_string(check.minimumPercent)}},
                         static_cast<std::int64_t>(examModels.size())));
      break;
    case ExamReadiness::learnFirst: {
      const std::string total = std::to_string(check.total);
      const std::string message =
          check.answered * 100 < 10 * check.total
              ? intl::intl(
                    "Du hast bisher von {total} Fragen kaum welche geübt. Wir empfehlen dir, zuerst alle Fragen "
                    "in den Fächern durchzugehen, bevor du eine Prüfungssimulation startest.",
                    {{"total", total}})
              : intl::intl(
                    "Du hast bisher {amount} von {total} Fragen geübt. Wir empfehlen dir, zuerst alle Fragen in "
                    "den Fächern durchzugehen, bevor du eine Prüfungssimulation startest.",
                    {{"amount", std::to_string(check.answered)}, {"total", total}});
      // Going on runs the start with copies of the lists, and outside the exam computer that opens
      // the next dialog.
      ui->confirmDialog(intl::intl("Lerne vorher noch etwas!"), message, intl::intl("Passt, mach ich"),
                        intl::intl("Trotzdem prüfen"),
                        [examModels, questions, ui, examComputer] { callback(examModels, questions, ui, examComputer); });
      break;
    }
    case ExamReadiness::ready: callback(examModels, questions, ui, examComputer); break;
  }
  return check.outcome;
}

void callback(const ExamModelList& examModels, const ExamQuestionList& questions, Gtk::Widget& context,
              provider::ApiProvider& provider) {
  callback(examModels, questions, std::make_shared<ExamStartDialogs>(context, provider), frame::Exam::activated());
}

ExamReadiness examNotEnoughLearnedCallback(const ExamModelList& examModels, const ExamQuestionList& questions,
                                           Gtk::Widget& context, provider::ApiProvider& provider) {
  return examNotEnoughLearnedCallback(examModels, questions, std::make_shared<ExamStartDialogs>(context, provider),
                                      provider.questionCalculator, frame::Exam::activated());
}

// ---------------------------------------------------------------- the window's dialogs

ExamStartDialogs::ExamStartDialogs(Gtk::Widget& context, provider::ApiProvider& provider)
    : _window(&context), _provider(provider) {}

Gtk::Widget& ExamStartDialogs::_host() { return *_window; }

void ExamStartDialogs::infoDialog(const std::string& title, const std::string& message) {
  // The dialog function takes the message before the title, the reverse of this method's own
  // parameters.
  async::spawn(tavik::infoDialog(_host(), message, title));
}

void ExamStartDialogs::confirmDialog(const std::string& title, const std::string& message, const std::string& stay,
                                     const std::string& goOn, std::function<void()> onGoOn) {
  frame::NativeDialogParams params;
  params.message = message;
  // Staying is the dialog's cancel button and has no handler; the single option in the list
  // carries the action.
  params.cancel = stay;
  async::spawn(frame::showNativeDialog(_host(), {{goOn, std::move(onGoOn)}}, title, params));
}

void ExamStartDialogs::choiceDialog(const std::string& title, std::vector<std::string> options,
                                    std::function<void(std::size_t)> chosen) {
  std::vector<frame::NativeDialogOption> buttons;
  // Each button captures its own index by value, since the loop variable is gone by the time a
  // button is pressed.
  for (std::size_t i = 0; i < options.size(); ++i) buttons.push_back({options[i], [chosen, i] { chosen(i); }});
  async::spawn(frame::showNativeDialog(_host(), std::move(buttons), title));
}

void ExamStartDialogs::pushQuestionScreen(question::QuestionSessionInputs inputs) {
  // The shared pointer lets the page builder move the inputs out: captured by value they would be
  // const inside the lambda and be copied instead. After one run the inputs are moved from, so the
  // builder serves for a single page.
  auto shared = std::make_shared<question::QuestionSessionInputs>(std::move(inputs));
  frame::AppNavigator::navigator().push(std::make_unique<ui::FadePageRoute>(
      [shared, &provider = _provider] { return Gtk::manage(new question::QuestionScreen(provider, std::move(*shared))); }));
}

}  // namespace screens::exam
