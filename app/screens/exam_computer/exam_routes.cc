/*
 * Registers the session screen's password prompt and hands the home its two routes. A manual exam
 * goes through a pushed model selection, whose choice is passed on to the general exam start; a
 * scheduled one goes straight to a session screen. The stored functions hold the provider by
 * reference, so it must outlive them.
 */
#include "screens/exam_computer/exam_routes.h"

#include <memory>

#include "frame/routes.h"
#include "platform/async/task.h"
#include "platform/toolkit/navigator.h"
#include "screens/exam/exam_models_selection.h"
#include "screens/exam/exam_start.h"
#include "screens/exam_computer/exam_computer_screens.h"
#include "screens/exam_computer/password_dialog.h"
#include "screens/question/question_screen.h"

namespace exam_computer {

namespace {

// The route makes its page by calling build, so what build captures must stay valid until then.
void pushPage(std::function<Gtk::Widget*()> build) {
  frame::AppNavigator::navigator().push(std::make_unique<toolkit::FadeRoute>(std::move(build)));
}

}  // namespace

void connectExamComputer(provider::ApiProvider& provider) {
  screens::question::QuestionScreen::setExamPasswordPrompt(
      [](Gtk::Widget& over) -> async::Task<bool> { co_return co_await askPassword(over); });

  ExamHomeRoutes routes;
  routes.chooseModelsAndStart = [&provider](records::List<models::V2ExamModel> models) {
    pushPage([models, &provider]() -> Gtk::Widget* {
      screens::exam::ExamModelsSelectionOptions options;
      options.showPasswordDialog = [](Gtk::Widget& context, std::function<void()> onCorrect) {
        async::spawn(showPasswordDialog(context, std::move(onCorrect)));
      };
      return Gtk::manage(new screens::exam::ExamModelsSelection(
          provider,
          [&provider](screens::exam::ExamModelList chosen, screens::exam::ExamQuestionList questions, Gtk::Widget& context) {
            screens::exam::callback(chosen, questions, context, provider);
          },
          models, false, std::move(options)));
    });
  };
  routes.startOfficialExam = [&provider](OfficialExamStart start) {
    auto inputs = screens::exam::examSessionInputs(screens::exam::ExamKind::officialExam, start.examModels, start.questions);
    // The server holds the session open already: the exam starts it instead of creating one.
    inputs.openLearningSession = start.openLearningSession;
    // Replacing instead of pushing takes the greeting off the stack, so leaving the exam does not
    // lead back to it. The inputs are captured by value because they are local to this call.
    frame::AppNavigator::navigator().replace(std::make_unique<toolkit::FadeRoute>([inputs, &provider]() -> Gtk::Widget* {
      return Gtk::manage(new screens::question::QuestionScreen(provider, inputs));
    }));
  };
  setExamHomeRoutes(std::move(routes));
}

}  // namespace exam_computer
