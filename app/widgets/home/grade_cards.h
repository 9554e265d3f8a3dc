// The grade cards of a list of questions: one card per grade of the school's learning algorithm,
// best first, in the grade's colour, with how many of the questions are in it and their share.
// A card opens the overview of its questions. The cards follow the data provider.
#pragma once

#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/toolkit/state_view.h"
#include "utils/learning_algorithm/grades.h"
#include "widgets/home/learning_tab_links.h"

namespace provider {
class ApiProvider;
}

namespace home {

// The grades of `questions` (each id once) by their learning percentages among `gradeCount`
// grades, best first; shares rounded to add up to 100.
std::vector<learning_algorithm::Grade> gradeQuestions(const learning_algorithm::QuestionList& questions,
                                                      const std::unordered_map<std::int64_t, double>& percentages,
                                                      std::size_t gradeCount);

// A grade card's accessible name: its number of questions and their share, "12 Fragen · 30 %".
std::string gradeCardName(const learning_algorithm::Grade& grade);

struct GradeCardsOptions {
  // None: every unique question of the student's catalogue, as it is when the cards build.
  std::optional<learning_algorithm::QuestionList> questions;
  bool hideHeading = false;
  std::optional<std::string> title;
  LearningTabLinks links;
};

class GradeCards : public Gtk::Box {
 public:
  // `provider` must outlive the cards.
  GradeCards(provider::ApiProvider& provider, GradeCardsOptions options = {});

  // The grades shown now (empty without a student or an algorithm).
  const std::vector<learning_algorithm::Grade>& grades() const { return _grades; }
  toolkit::StateView& view() { return _view; }

 protected:
  // The colours follow the theme of the root view the cards come to stand in.
  void on_hierarchy_changed(Gtk::Widget* previous) override;

 private:
  Gtk::Widget* _build();

  provider::ApiProvider& _provider;
  GradeCardsOptions _options;
  std::vector<learning_algorithm::Grade> _grades;
  toolkit::StateView _view;
};

}  // namespace home
