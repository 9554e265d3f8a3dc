// Question lists with their solutions and a practise button that practises exactly what the list
// shows, in that order; and the list of the questions the student saved ("Markierte Fragen").
#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

#include "widgets/home/learn_action_button.h"
#include "widgets/questions/search_screen.h"

namespace questions {

struct QuestionOverviewOptions {
  QuestionList questions;
  std::string title;
  bool showGrades = false;
  std::string heroTagPrefix;
  std::optional<QuestionSort> initialSort;
  std::function<Gtk::Widget*(const QuestionList&)> gradeCards;
  // What the practise button opens; the defaults open the session screen and the mix dialog.
  home::LearnActionUi learnUi;
  std::shared_ptr<randomness::RandomSource> random;
};

class QuestionOverviewScreen : public Gtk::Box {
 public:
  QuestionOverviewScreen(provider::ApiProvider& provider, QuestionOverviewOptions options);

  SearchScreen& searchScreen() { return *_screen; }
  home::LearnActionButton& learnButton() { return *_button; }
  // What the practise button practises now.
  const QuestionList& toPractise() const { return _toPractise; }

 private:
  QuestionList _toPractise;
  SearchScreen* _screen = nullptr;
  home::LearnActionButton* _button = nullptr;
  async::PendingCall _endOfFrame;
  async::Liveness _liveness;
};

// The saved questions, newest first, opened in the order of the learning percentage.
class SavedQuestionOverviewScreen : public Gtk::Box {
 public:
  explicit SavedQuestionOverviewScreen(provider::ApiProvider& provider, home::LearnActionUi learnUi = {});
  QuestionOverviewScreen& overview() { return *_overview; }

 private:
  QuestionOverviewScreen* _overview = nullptr;
};

}  // namespace questions
