/*
 * Draws the student's practical teaching plan: a card with the overall grade, then the entries
 * grouped into sections, each a coloured row with its stars. Ratings become colours through the
 * school's learning algorithm, with grey where that gives none. Student, education and entries are
 * checked in turn, and the first one missing decides what is shown instead. The page is built anew
 * from the provider when the student or education state changes, so its widgets hold values and do
 * not follow the data themselves.
 */
#include "screens/homepage/drivingschool_tab/student_practical_tab.h"

#include <gtkmm/scrolledwindow.h>

#include <cmath>

#include "frame/appearance.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/cairo_shapes.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/student_education_rules.h"
#include "ui/widgets/optimal_width.h"
#include "widgets/home/driving_school_colors.h"
#include "widgets/tavik/error_card.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/tavik_empty_view.h"

namespace homepage::drivingschool_tab {

namespace {

using toolkit::Color;

constexpr Color kWhite(0xFFFFFFFF);
// The colour of a rating outside the algorithm's colours, and of the rows when there is no
// algorithm.
constexpr Color kGrey(0xFF9E9E9E);

// A five-pointed star inside the square at (x, y) of side `size`.
void starPath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size) {
  // With one point up, the star reaches 0.48 of the size above its centre but only about 0.39
  // below it. Lowering the centre by 0.04 makes it look centred in the square.
  const double cx = x + size / 2, cy = y + size / 2 + size * 0.04;
  const double outer = size * 0.48, inner = outer * 0.4;
  cr->begin_new_sub_path();
  // Ten corners, 36 degrees apart, alternate between the outer and inner radius. Cairo's y axis
  // points down, so -90 degrees is straight up: i = 0 is the top point, i = 1 the notch at -54
  // degrees.
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? outer : inner;
    const double angle = -M_PI / 2 + i * M_PI / 5;
    if (i == 0) cr->move_to(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    else cr->line_to(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
  }
  cr->close_path();
}

// The pointer is borrowed from the provider's student, so use it within one build and do not store
// it.
const models::V2LearningAlgorithm* learningAlgorithmOf(const provider::ApiProvider& provider) {
  const auto& student = provider.student;
  if (!student || !student->drivingSchool) return nullptr;
  return student->drivingSchool->learningAlgorithm.get();
}

}  // namespace

// The index is empty when no colour fits the value, and the size is passed along so that it can be
// kept within the list.
Color ratingColor(const models::V2LearningAlgorithm& algorithm, const frame::ThemeData& theme, double value) {
  const auto colors = home::DrivingSchoolColors::regularCompartmentsColors(algorithm, theme);
  const auto index = ratingColorIndex(colors.size(), value);
  return index ? colors[*index] : kGrey;
}

// "%g" drops trailing zeros, so the spoken name says 4 and not 4.000000, yet keeps the half in
// 3.5.
StarRating::StarRating(double value, Color color, int size) : _value(value), _color(color), _size(size) {
  set_size_request(5 * size, size);
  set_valign(Gtk::ALIGN_CENTER);
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  toolkit::setAccessibleName(*this, intl::intl("{count} von 5 Sternen", {{"count", std::string(text)}}));
}

// Each star has its own square of _size, inset by 1 on each side to leave room for the 1.2 wide
// outline. With a size of 20 the third star's square starts at x = 40 and its path is 18 wide from
// 41. A star neither full nor half gets just the outline.
bool StarRating::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto shapes = starShapes(_value);
  toolkit::setSourceColor(cr, _color);
  cr->set_line_width(1.2);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const double x = static_cast<double>(i) * _size;
    starPath(cr, x + 1, 1, _size - 2);
    if (shapes[i] == StarShape::full) {
      cr->fill();
      continue;
    }
    if (shapes[i] == StarShape::half) {
      // Filling is clipped to the left half of the square. fill() uses up the path, and the clip
      // has to be lifted by restore(), so the star is traced again for a whole outline.
      cr->save();
      cr->rectangle(x, 0, _size / 2.0, _size);
      cr->clip();
      starPath(cr, x + 1, 1, _size - 2);
      cr->fill();
      cr->restore();
      starPath(cr, x + 1, 1, _size - 2);
    }
    cr->stroke();
  }
  return true;
}

// Null means there is nothing to grade, and the caller must check for it. The entries come before
// the algorithm, so a student without a plan gets no error card.
Gtk::Widget* makePracticalFeedbackGradeCard(provider::ApiProvider& provider, const models::V2StudentEducation& education,
                                            const frame::ThemeData& theme) {
  if (education.educationCardEntries.empty()) return nullptr;
  const auto* algorithm = learningAlgorithmOf(provider);
  if (!algorithm) return Gtk::manage(new tavik::ErrorCard("learning algorithm is null"));
  const double mean = practicalMean(education.educationCardEntries);
  const std::string title = intl::intl("Praxis Lehrplan Gesamtbewertung");
  const std::string grade = practicalMeanText(mean);
  const Color cardColor = ratingColor(*algorithm, theme, mean);
  // The grade colours can be light: white stays where it reads.
  const Color onCard = frame::readableOn(cardColor, kWhite, Color(0xFF1C1B1F));
  auto* card = Gtk::manage(new CornerBox(Gtk::ORIENTATION_VERTICAL, 4, cardColor, toolkit::CornerRadii{12, 12, 12, 12}));
  auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  inner->set_margin_start(16);
  inner->set_margin_end(16);
  inner->set_margin_top(16);
  inner->set_margin_bottom(16);
  inner->pack_start(*coloredLabel(title, onCard, " weight=\"semibold\""), false, false);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  row->pack_start(*coloredLabel(grade, onCard, " weight=\"bold\" size=\"xx-large\""), false, false);
  // The star as tall as the grade's text.
  auto* star = Gtk::manage(new StarRating(1, onCard, 28));
  // The constructor asked for 5 * 28 = 140 px of width. Cutting that to 28 leaves room for the
  // first star alone, which the value 1 fills; the next would start at x = 28.
  star->set_size_request(28, 28);
  row->pack_start(*star, false, false);
  inner->pack_start(*row, false, false);
  card->pack_start(*inner, true, true);
  toolkit::setAccessibleName(*card, title + " " + grade);
  return card;
}

// The two states named are the ones the page is built from; a change in either leads to a new
// _build().
StudentPracticalTab::StudentPracticalTab(provider::ApiProvider& provider)
    : ProviderPage(provider, false), _refresh(provider) {
  start([this] { return _build(); }, {&provider.studentState, &provider.educationState});
}

Gtk::Widget* StudentPracticalTab::_build() {
  if (!_provider.student) return Gtk::manage(new tavik::ErrorScreen("student is null"));
  const auto education = _provider.education;
  if (!education) return Gtk::manage(new tavik::ErrorScreen("education is null"));
  const auto theme = home::themeAround(*this);
  if (education->educationCardEntries.empty()) {
    auto* empty = Gtk::manage(new tavik::TavikEmptyView("book", intl::intl("Kein Lehrplan vorhanden."), theme.primaryColor));
    empty->set_valign(Gtk::ALIGN_CENTER);
    empty->set_halign(Gtk::ALIGN_CENTER);
    return empty;
  }
  const auto* algorithm = learningAlgorithmOf(_provider);
  // Without an algorithm the rows still show, in grey, below the error card that takes the place
  // of the grade. The lambda refers to locals and is used within this build only.
  auto colorOf = [&](double value) { return algorithm ? ratingColor(*algorithm, theme, value) : kGrey; };

  auto [scroller, content] = makeScrollingColumn(0);
  if (auto* grade = makePracticalFeedbackGradeCard(_provider, *education, theme)) content->pack_start(*grade, false, false);
  for (const auto& section : cardSections(education->educationCardEntries, intl::intl("Unkategorisiert"))) {
    auto* heading = coloredLabel(section.title, theme.scheme.onSurfaceVariant, " weight=\"bold\"");
    heading->set_margin_top(20);
    heading->set_margin_bottom(8);
    toolkit::setAccessible(*heading, section.title, ATK_ROLE_HEADING);
    content->pack_start(*heading, false, false);
    auto* block = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    for (std::size_t i = 0; i < section.entries.size(); ++i) {
      const auto& entry = *section.entries[i];
      const Color c = colorOf(static_cast<double>(entry.rating));
      // A rating below 1 counts as not yet given. Such a row has an alpha of 51, which is 51 / 255
      // = 0.2, and the text colour is chosen against the same 0.2 mix with the page's surface: the
      // two numbers have to change together.
      const bool rated = entry.rating >= 1;
      // Rated rows are filled with their grade colour, the others tinted with it on the page.
      const Color foreground = rated
                                   ? frame::readableOn(c, kWhite, Color(0xFF1C1B1F))
                                   : frame::readableTint(c, toolkit::lerpColor(theme.scheme.surface, c.withAlpha(255), 0.2));
      // The corners depend on the row's place in its section, so the rows of one section form a
      // block.
      auto* row = Gtk::manage(new CornerBox(Gtk::ORIENTATION_HORIZONTAL, 12, rated ? c : c.withAlpha(51),
                                            blockCorners(i, section.entries.size())));
      const std::string title = entry.designation.value_or(intl::intl("Unbenannt"));
      auto* name = coloredLabel(title, foreground, " weight=\"semibold\"");
      name->set_margin_start(16);
      name->set_margin_top(12);
      name->set_margin_bottom(12);
      row->pack_start(*name, true, true);
      auto* stars = Gtk::manage(new StarRating(static_cast<double>(entry.rating), foreground));
      stars->set_margin_end(16);
      row->pack_end(*stars, false, false);
      // Reuses the name the stars gave themselves, so a rating of 3 is read as the title followed
      // by "3 von 5 Sternen".
      toolkit::setAccessibleName(*row, title + ", " + toolkit::accessibleName(*stars));
      block->pack_start(*row, false, false);
    }
    content->pack_start(*block, false, false);
  }

  // A build makes a new scroller, so the pull to refresh has to be attached again here.
  _refresh.attach(*scroller);
  return scroller;
}

Gtk::Widget* makeStudentPracticalTab(provider::ApiProvider& provider) {
  return Gtk::manage(new StudentPracticalTab(provider));
}

}  // namespace homepage::drivingschool_tab
