// The exam start of the learning tab: the readiness gate (`examNotEnoughLearnedCallback`) and
// the start itself (`callback`), which opens the question session on an assembled exam. Their
// UI comes as an interface so the rules are tested without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "models/models/catalog.h"
#include "screens/question/question_session_controller.h"

namespace Gtk {
class Widget;
}
namespace learning_algorithm {
class QuestionCalculator;
}
namespace provider {
class ApiProvider;
}

namespace screens::exam {

using ExamModelList = records::List<models::V2ExamModel>;
using ExamQuestionList = records::List<models::V2ExamQuestion>;

// What the exam start shows and opens.
class ExamStartUi {
 public:
  virtual ~ExamStartUi() = default;
  // A dialog with one confirm button; all texts already translated.
  virtual void infoDialog(const std::string& title, const std::string& message) = 0;
  // A dialog with two buttons: `stay` closes it, `goOn` closes it and then runs `onGoOn`.
  virtual void confirmDialog(const std::string& title, const std::string& message, const std::string& stay,
                             const std::string& goOn, std::function<void()> onGoOn) = 0;
  // A choice of options (labels translated) under a title; the chosen index goes to `chosen`.
  virtual void choiceDialog(const std::string& title, std::vector<std::string> options,
                            std::function<void(std::size_t)> chosen) = 0;
  // Opens the question session as a full-window page over the current one.
  virtual void pushQuestionScreen(question::QuestionSessionInputs inputs) = 0;
};

// The session an exam opens with: the mode, the session type and the models it carries.
enum class ExamKind { simulatedExam, learningExam, officialExam };
question::QuestionSessionInputs examSessionInputs(ExamKind kind, const ExamModelList& examModels,
                                                  const ExamQuestionList& questions);

// Starts the exam: on an exam computer at once in the official layout; elsewhere, without
// questions, explains in "Prüfung Zusammenstellung", with questions asks "Wie möchtest du dein
// Geschick prüfen?" between the simulated exam and the exam in learning mode.
void callback(const ExamModelList& examModels, const ExamQuestionList& questions, std::shared_ptr<ExamStartUi> ui,
              bool examComputer);

// The same in the window: dialogs above `context`, the session on the root navigator over
// `provider`, the exam-computer mode as the shell has it. The exam-model page's `onStart` on an
// exam computer.
void callback(const ExamModelList& examModels, const ExamQuestionList& questions, Gtk::Widget& context,
              provider::ApiProvider& provider);

// What the readiness gate decided.
enum class ExamReadiness { notAdmitted, learnFirst, ready };

struct ReadinessCheck {
  ExamReadiness outcome = ExamReadiness::ready;
  // Of the chosen models' questions: answered and all.
  std::int64_t answered = 0;
  std::int64_t total = 0;
  // The school's minimum in whole percent (when it sets one).
  std::int64_t minimumPercent = 0;
};

// Not admitted when the school sets a minimum simulated-exam percentage and a chosen model's
// grade percentage is below it; learn first when less than 60 % of the chosen models' questions
// were answered; else ready.
ReadinessCheck checkExamReadiness(const ExamModelList& examModels, const learning_algorithm::QuestionCalculator& calculator);

// The gate: refuses with "Nicht zugelassen", warns with "Lerne vorher noch etwas!" (going on
// with "Trotzdem prüfen"), or starts at once. Returns what it decided.
ExamReadiness examNotEnoughLearnedCallback(const ExamModelList& examModels, const ExamQuestionList& questions,
                                           std::shared_ptr<ExamStartUi> ui,
                                           const learning_algorithm::QuestionCalculator& calculator, bool examComputer);

// The gate in the window, as `callback` above, over the provider's calculator; for the learning
// tab's direct starts.
ExamReadiness examNotEnoughLearnedCallback(const ExamModelList& examModels, const ExamQuestionList& questions,
                                           Gtk::Widget& context, provider::ApiProvider& provider);

// The window's form of the UI: dialogs in the dialog layer above `context` (which must stay
// while they are open), the session pushed on the root navigator over `provider`.
class ExamStartDialogs : public ExamStartUi {
 public:
  ExamStartDialogs(Gtk::Widget& context, provider::ApiProvider& provider);
  void infoDialog(const std::string& title, const std::string& message) override;
  void confirmDialog(const std::string& title, const std::string& message, const std::string& stay, const std::string& goOn,
                     std::function<void()> onGoOn) override;
  void choiceDialog(const std::string& title, std::vector<std::string> options,
                    std::function<void(std::size_t)> chosen) override;
  void pushQuestionScreen(question::QuestionSessionInputs inputs) override;

 private:
  Gtk::Widget& _host();
  Gtk::Widget* _window;
  provider::ApiProvider& _provider;
};

}  // namespace screens::exam
