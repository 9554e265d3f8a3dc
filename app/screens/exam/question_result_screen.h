// The page after every learning or exam session: the headline (emoji and praise, or the passed
// or failed badge), the exam's summary sentence and one card per exam model, the session's
// questions with the student's answers, and the next step (practise the wrong questions, or on
// an exam computer repeat the exam).
#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/overlay.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/main_context.h"
#include "platform/toolkit/animation_controller.h"
#include "screens/exam/question_result_controller.h"

namespace provider {
class ApiProvider;
}

namespace screens::exam {

// What the question list of the page is given; the list itself is the search screen's.
struct ResultListInputs {
  const ExamQuestionResultData* resultData = nullptr;
  // Managed; the list shows it above its rows.
  Gtk::Widget* header = nullptr;
  std::string title;
  // "question_result_" followed by the row's position.
  std::function<std::string(std::size_t)> heroTagOf;
  // Managed, or null.
  Gtk::Widget* floatingButton = nullptr;
  // The list scrolls through this adjustment.
  Glib::RefPtr<Gtk::Adjustment> scroll;
  // Leaving the page.
  std::function<void()> closeAction;
  // The result screen's.
  provider::ApiProvider* provider = nullptr;
};
using ResultListBuilder = std::function<Gtk::Widget*(ResultListInputs given)>;
// The plain list: the title in an app bar, the header and one row per question.
Gtk::Widget* plainResultList(ResultListInputs given);
// The program's list: the question search of the session's questions, a card per question
// coloured by the student's answer, with the header above the search field.
Gtk::Widget* searchResultList(ResultListInputs given);

// One model's card: green when passed, red otherwise, with its share and points.
class ExamModelResultCard : public Gtk::Box {
 public:
  ExamModelResultCard(const ExamModelResult& result, const std::string& label, std::int64_t passedPercentage);
  bool passed() const { return _passed; }
  const std::string& titleText() const { return _title; }

 private:
  bool _passed;
  std::string _title;
};

struct QuestionResultOptions {
  std::optional<bool> examComputer;  // default: the shell's exam-computer mode
  // Default: the plain list.
  ResultListBuilder list;
  // The home page's recommended-practice card (compact, without the badge) for a percentage;
  // none: left out.
  std::function<Gtk::Widget*(std::int64_t percent)> recommendedCard;
  // Default: the window's (navigators, dialogs, the app's language, the exam assembly).
  std::shared_ptr<QuestionResultUi> ui;
  // Whether the window counts as a tablet or a desktop (the practice button stays in view).
  bool tabletOrDesktop = true;
};

class QuestionResultScreen : public Gtk::Overlay {
 public:
  using Options = QuestionResultOptions;
  QuestionResultScreen(provider::ApiProvider& provider, QuestionResultInputs inputs, Options options = {});
  ~QuestionResultScreen() override;

  QuestionResultController& controller() { return *_controller; }
  // Null when not shown.
  Gtk::Button* practiceButton() const { return _practice; }
  bool scrolledDown() const { return _scrolledDown; }
  bool practiceButtonInView() const;
  const Glib::RefPtr<Gtk::Adjustment>& scroll() const { return _scroll; }
  std::vector<ExamModelResultCard*> modelCards() const { return _cards; }

 protected:
  void on_map() override;

 private:
  Gtk::Widget* _header();
  void _placePracticeButton();

  provider::ApiProvider& _provider;
  Options _options;
  std::unique_ptr<QuestionResultController> _controller;
  Glib::RefPtr<Gtk::Adjustment> _scroll;
  Gtk::Button* _practice = nullptr;
  Gtk::Button* _retry = nullptr;
  std::vector<ExamModelResultCard*> _cards;
  bool _scrolledDown = false;
  bool _firstShown = false;
  std::unique_ptr<toolkit::AnimationController> _slide;
  async::Liveness _liveness;
};

// What a session hands the result route: its result and the provider it ran on, so the result,
// its repeat and its practice stay on that provider.
struct SessionHandOver {
  question::SessionResult session;
  provider::ApiProvider& provider;
};

// The page of the named route: its argument (the session's hand-over, or the bare session) as
// the result data, or the empty record, and nothing else; over the hand-over's provider, else
// over `provider`.
Gtk::Widget* buildQuestionResultRoutePage(provider::ApiProvider& provider, const std::any& arguments);

}  // namespace screens::exam
