/*
 * Sorts questions into grades by learning percentage and shows one button per grade with its
 * question count and rounded percentage. `_view` runs _build, which reads the student, the
 * algorithm and the percentages from the provider afresh each time. The number of colours the
 * algorithm yields is also the number of grades passed to gradeQuestions, which ties each card to
 * its colour. A click hands that grade's questions to the overview link.
 */
#include "widgets/home/grade_cards.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cmath>
#include <unordered_set>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "widgets/home/driving_school_colors.h"
#include "widgets/tavik/error_card.h"

namespace home {

std::vector<learning_algorithm::Grade> gradeQuestions(const learning_algorithm::QuestionList& questions,
                                                      const std::unordered_map<std::int64_t, double>& percentages,
                                                      std::size_t gradeCount) {
  learning_algorithm::GradesContainer container(gradeCount);
  if (gradeCount == 0) return {};
  std::unordered_set<std::int64_t> seen;
  for (const auto& question : questions) {
    // Null questions are skipped, and a question listed twice counts once, because insert reports
    // false for an id already seen.
    if (!question || !seen.insert(question->id).second) continue;
    const auto found = percentages.find(question->id);
    // A question without a percentage counts as 0 and lands in the last grade: with 4 grades, 80
    // gives position 0 and a missing value gives position 3.
    const std::size_t grade = gradeOfPercentage(found == percentages.end() ? 0.0 : found->second, gradeCount);
    // gradeOfPercentage returns `gradeCount` when no bound is reached, as for a negative
    // percentage; that question is left out instead of being written past the end.
    if (grade < gradeCount) container.grades[grade].questions.push_back(question);
  }
  container.updateValues();
  // A member of a local variable is not moved implicitly, so without std::move the whole list
  // would be copied.
  return std::move(container.grades);
}

// Twelve questions at 33.4 percent read "12 Fragen · 33 %" in German; lround takes halves away
// from zero, so 12.5 becomes 13.
std::string gradeCardName(const learning_algorithm::Grade& grade) {
  return intl::intl("{count} Fragen", {{"count", std::to_string(grade.questions.size())}}) + " · " +
         std::to_string(static_cast<long>(std::lround(grade.percentage))) + " %";
}

GradeCards::GradeCards(provider::ApiProvider& provider, GradeCardsOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _options(std::move(options)),
      _view([this] { return _build(); }) {
  _view.watch(_provider);
  pack_start(_view, false, false);
  toolkit::setAccessible(*this, _options.title.value_or(intl::intl("Fortschritt")), ATK_ROLE_PANEL);
}

// themeAround finds the app's theme by walking up the parents, so its answer can change when this
// widget is placed or moved. The rebuild picks up the colours that apply there.
void GradeCards::on_hierarchy_changed(Gtk::Widget* previous) {
  Gtk::Box::on_hierarchy_changed(previous);
  _view.markNeedsRebuild();
}

Gtk::Widget* GradeCards::_build() {
  // Emptied before the early returns, so that a build without a student or an algorithm leaves no
  // grades from the previous one.
  _grades.clear();
  if (!_provider.student) return Gtk::manage(new tavik::ErrorCard("student is null"));
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  // hideHeading suppresses only the default heading; a given title is shown regardless.
  if (_options.title || !_options.hideHeading) {
    auto* heading = Gtk::manage(new Gtk::Label(_options.title.value_or(intl::intl("Fortschritt"))));
    heading->set_xalign(0);
    heading->get_style_context()->add_class("title-4");
    column->pack_start(*heading, false, false);
  }
  const auto& calculator = _provider.questionCalculator;
  const auto algorithm = calculator.algorithm();
  // Without an algorithm there are no grades to show, so the column holds at most the heading.
  if (!algorithm) return column;
  const auto theme = themeAround(*this);
  const auto colors = DrivingSchoolColors::regularCompartmentsColors(*algorithm, theme);
  _grades = gradeQuestions(_options.questions.value_or(calculator.catalogQuestions()), calculator.questionPercentages(),
                           colors.size());

  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->set_homogeneous(true);
  for (std::size_t i = 0; i < _grades.size(); ++i) {
    const auto& grade = _grades[i];
    const std::string count = std::to_string(grade.questions.size());
    const std::string share = std::to_string(static_cast<long>(std::lround(grade.percentage))) + " %";
    auto* card = Gtk::manage(new Gtk::Button());
    auto* lines = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* number = Gtk::manage(new Gtk::Label(count));
    number->get_style_context()->add_class("title-2");
    lines->pack_start(*number, false, false);
    lines->pack_start(*Gtk::manage(new Gtk::Label(share)), false, false);
    card->add(*lines);
    auto css = Gtk::CssProvider::create();
    // White where it reads on the grade's colour, else dark: light grades are pale.
    const toolkit::Color text = frame::readableOn(colors[i], toolkit::Color(0xFFFFFFFF), toolkit::Color(0xFF000000));
    css->load_from_data("button { background: " + colors[i].toCss() + "; border-radius: 8px; color: " + text.toCss() +
                        "; }\nbutton label { color: " + text.toCss() + "; }");
    card->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    toolkit::setAccessible(*card, gradeCardName(grade), ATK_ROLE_PUSH_BUTTON);
    // Copied because `grade` refers into `_grades`, which the next build clears; the click handler
    // must not depend on it.
    const auto questions = grade.questions;
    const std::string title = _options.title.value_or(intl::intl("Fortschritt"));
    card->signal_clicked().connect([this, questions, title] {
      if (_options.links.openQuestionOverview) _options.links.openQuestionOverview({questions, title, false, {}, {}});
    });
    row->pack_start(*card, true, true);
  }
  column->pack_start(*row, false, false);
  return column;
}

}  // namespace home
