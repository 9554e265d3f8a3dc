/*
 * Builds the detail pages for exams, multi-phase trainings and course lessons, and picks the page
 * for an appointment. Each screen keeps its record, converts its time to Vienna once in the
 * constructor and hands _build to ProviderPage::start, so a change in the watched provider parts
 * or the theme makes the content anew from the same record. A build starts with pageFrame,
 * collects icon lines in DetailLines and packs their card into the frame's column, followed by
 * whatever else the page shows.
 */
#include "screens/homepage/drivingschool_tab/student_appointment_pages.h"

#include <glibmm/markup.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "flavors/whitelabel.h"
#include "frame/appearance.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/education_list_view.h"
#include "screens/homepage/drivingschool_tab/student_education_rules.h"
#include "screens/homepage/drivingschool_tab/student_driving_lesson_screen.h"
#include "screens/homepage/drivingschool_tab/student_theoretical_tab.h"
#include "ui/widgets/optimal_width.h"
#include "ui/widgets/simple_card.h"
#include "widgets/home/driving_school_colors.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/qr_code_view.h"
#include "widgets/tavik/simple_app_bar.h"

namespace homepage::drivingschool_tab {

namespace {

using toolkit::Color;

// Falls back to German when the provider has no language.
std::string languageOf(const provider::ApiProvider& provider) {
  const auto language = provider.language();
  return language ? language->id : "de";
}

// The page frame: the app bar with its title over a scrolling, centred column.
struct Page {
  // What _build returns; `column` lies inside it and takes the cards.
  Gtk::Box* page;
  Gtk::Box* column;
};

// The bar is packed outside the scroller and so stays in place while the column scrolls. The
// widgets are managed: the caller must put `page` into a container.
Page pageFrame(const std::string& title) {
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  tavik::SimpleAppBarOptions bar;
  auto* label = Gtk::manage(new Gtk::Label(title));
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  toolkit::setAccessible(*label, title, ATK_ROLE_HEADING);
  bar.title = label;
  page->pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
  auto [scroller, column] = makeScrollingColumn(16);
  page->pack_start(*scroller, true, true);
  return {page, column};
}

// The lines of a "Details" card, each an icon and a text.
class DetailLines {
 public:
  explicit DetailLines(Color headline) : _headline(headline) {}
  void add(const std::string& icon, const std::string& text) {
    _lines.push_back(makeAppointmentIconRow(icon, text, std::nullopt, _headline));
  }
  // Call this once, after the last add: a widget can have only one parent, so the same lines
  // cannot go into a second card.
  Gtk::Widget* card() { return makeFilledCard(intl::intl("Details"), _lines); }

 private:
  Color _headline;
  std::vector<Gtk::Widget*> _lines;
};

// Returns null for a missing or empty text, which callers test before packing.
Gtk::Widget* conditions(const std::optional<std::string>& text) {
  if (!text || text->empty()) return nullptr;
  auto* label = coloredLabel(*text, Color(0xFF9E9E9E));
  // Overrides the left alignment set by coloredLabel. xalign centres the text as a block, the
  // justification centres its lines once it wraps.
  label->set_xalign(0.5);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  return label;
}

Gtk::Widget* topicsColumn(std::vector<Gtk::Widget*> cards) {
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  for (auto* card : cards) box->pack_start(*card, false, false);
  return box;
}

}  // namespace

// _exam is declared before _start and so is set first; the time is read from the member because
// the parameter has been moved from by then. `exam` must not be null.
StudentExamScreen::StudentExamScreen(provider::ApiProvider& provider, std::shared_ptr<const models::V2StudentExam> exam)
    : ProviderPage(provider, true), _exam(std::move(exam)), _start(timeToAustria(_exam->start)) {
  start([this] { return _build(); }, {&provider.studentState, &provider.educationState});
}

Gtk::Widget* StudentExamScreen::_build() {
  using namespace provider::features;
  const auto theme = home::themeAround(*this);
  const std::string language = languageOf(_provider);
  auto frame = pageFrame(isTheoretical(*_exam) ? intl::intl("Theoretische Prüfung") : intl::intl("Praktische Prüfung"));
  DetailLines lines(theme.headlineSmall);
  lines.add("calendar_today", pageDate(_start, language));
  if (showsTime(_start)) lines.add("schedule", pageTime(_start));
  std::string classes;
  // Joins the names with commas: "A" and "B" become "A, B".
  for (const auto& name : _exam->drivingLicenseClasses) classes += (classes.empty() ? "" : ", ") + name;
  lines.add("badge", classes);
  // Employees, vehicles and location each need both a value and their feature switched on;
  // otherwise the line is left out.
  if (!_exam->employees.empty() && _provider.isFeatureEnabled(examEmployees))
    lines.add("person", employeesText(_exam->employees));
  if (!_exam->vehicles.empty() && _provider.isFeatureEnabled(examVehicles))
    lines.add("directions_car", vehiclesText(_exam->vehicles));
  if (_exam->location && !_exam->location->name.empty() && _provider.isFeatureEnabled(examLocation))
    lines.add("place", _exam->location->name);
  frame.column->pack_start(*lines.card(), false, false);
  // Without education data the page is still shown, just without the conditions.
  if (_provider.education)
    if (auto* text = conditions(_provider.education->cancellationConditionsExams))
      frame.column->pack_start(*text, false, false);
  return frame.page;
}

namespace {

// Lets the constructor's initialiser list convert an optional time: none stays none, and the page
// then has no date.
std::optional<Glib::DateTime> viennaOf(const std::optional<records::Instant>& instant) {
  if (!instant) return std::nullopt;
  return timeToAustria(*instant);
}

}  // namespace

StudentMultiphaseTrainingScreen::StudentMultiphaseTrainingScreen(
    provider::ApiProvider& provider, std::shared_ptr<const models::V2StudentMultiphaseTraining> training)
    : ProviderPage(provider, true), _training(std::move(training)), _appointment(viennaOf(_training->appointment)) {
  start([this] { return _build(); }, {&provider.studentState, &provider.educationState});
}

// A training without an appointment shows its licence class alone. This page adds no cancellation
// conditions.
Gtk::Widget* StudentMultiphaseTrainingScreen::_build() {
  const auto theme = home::themeAround(*this);
  auto frame = pageFrame(_training->description);
  DetailLines lines(theme.headlineSmall);
  if (_appointment) {
    lines.add("event", pageDate(*_appointment, languageOf(_provider)));
    if (showsTime(*_appointment)) lines.add("schedule", pageTime(*_appointment));
  }
  lines.add("badge", _training->drivingLicenseClass);
  frame.column->pack_start(*lines.card(), false, false);
  return frame.page;
}

StudentCourseLessonScreen::StudentCourseLessonScreen(provider::ApiProvider& provider,
                                                     std::shared_ptr<const models::V2StudentEducationCourseLesson> lesson)
    : ProviderPage(provider, true), _lesson(std::move(lesson)), _start(timeToAustria(_lesson->start)) {
  // The topics shown are those the learning state knows.
  start([this] { return _build(); }, {&provider.studentState, &provider.educationState, &provider.learningState});
}

Gtk::Widget* StudentCourseLessonScreen::_build() {
  using namespace provider::features;
  const auto education = _provider.education;
  // The units are looked up in the education, so without it the error page stands in until a
  // watched change builds again.
  if (!education) return Gtk::manage(new tavik::ErrorScreen("education is null"));
  const auto theme = home::themeAround(*this);
  const auto units = lessonUnits(*education, *_lesson);
  const bool showTopics = _provider.isFeatureEnabled(courseLessonTopics);
  // True as soon as the question calculator knows one of the unit's topics. It decides on both
  // kinds of topic card, so a unit with no known topic does not get an empty one.
  const auto hasTopics = [this](const models::V2StudentEducationCurriculum& unit) {
    for (const auto& topic : unit.topics)
      if (_provider.questionCalculator.topicByID(topic->id)) return true;
    return false;
  };
  const bool anyTopics = std::any_of(units.begin(), units.end(), [&](const auto& unit) { return hasTopics(*unit); });

  auto frame = pageFrame(courseLessonTitle(*_lesson));
  DetailLines lines(theme.headlineSmall);
  // The suggestion and the missed notice are shown as written in every language.
  const bool suggested = _lesson->type == "suggested";
  if (suggested) lines.add("warning", "Vorschlag, kein reservierter Termin");
  lines.add("calendar_today", pageDate(_start, languageOf(_provider)));
  lines.add("schedule", pageTime(_start));
  // A suggestion is not a reserved appointment, so it is not marked as missed even when isMissed
  // holds.
  if (!suggested && isMissed(*_lesson)) lines.add("error", "Verpasst");
  if (!_lesson->employees.empty() && _provider.isFeatureEnabled(courseLessonEmployees))
    lines.add("person", employeesText(_lesson->employees));
  if (const std::string where = locationText(_lesson->location.get());
      !where.empty() && _provider.isFeatureEnabled(courseLessonLocation))
    lines.add("place", where);
  // With the topics feature off the units appear as plain title lines; with it on, units with
  // known topics get cards of their own further down.
  if (!showTopics)
    for (const auto& unit : units) lines.add("book", mappedTitle(*unit));
  frame.column->pack_start(*lines.card(), false, false);

  if (anyTopics) {
    // Gathers the topic cards of all units, in unit order, into a single card.
    std::vector<Gtk::Widget*> all;
    for (const auto& unit : units)
      for (auto* card : unitTopicCards(_provider, *unit)) all.push_back(card);
    frame.column->pack_start(*makeFilledCard(intl::intl("Themen"), {topicsColumn(all)}), false, false);
  }
  // The brightness is passed in at build time; a theme change builds the page again, so the code's
  // background follows it.
  if (_provider.student && _provider.student->identificationQrCode)
    frame.column->pack_start(*makeStudentQrCard(*_provider.student->identificationQrCode,
                                                theme.brightness == toolkit::Brightness::dark),
                             false, false);
  // The same topics once more, under their units: a view stands in one place only, so the
  // cards are made again.
  if (showTopics)
    for (const auto& unit : units)
      if (hasTopics(*unit))
        frame.column->pack_start(*makeFilledCard(unit->description, {topicsColumn(unitTopicCards(_provider, *unit))}), false,
                                 false);
  if (auto* text = conditions(education->cancellationConditionsCourseLessons)) frame.column->pack_start(*text, false, false);
  return frame.page;
}

Gtk::Widget* makeStudentQrCard(const std::string& identification, bool dark) {
  tavik::QrCodeLooks looks;
  // QR readers need contrast between the modules and their ground, so the dark theme gets a white
  // ground; in the light theme none is set.
  looks.background = dark ? std::optional<Color>(Color(0xFFFFFFFF)) : std::nullopt;
  looks.cornerRadius = 12;
  auto* code = Gtk::manage(new tavik::QrCodeView(identification, 200, looks));
  // makeFilledCard stretches just the children aligned to the start, so the code stays centred.
  code->set_halign(Gtk::ALIGN_CENTER);
  toolkit::setAccessibleName(*code, intl::intl("Mein Fahrschulausweis"));
  auto* caption = Gtk::manage(new Gtk::Label());
  // Escaped because a character such as & or < in the translated text would break the markup.
  caption->set_markup("<small>" + Glib::Markup::escape_text(intl::intl("Bei Aufforderung bitte kurz herzeigen")) +
                      "</small>");
  caption->get_style_context()->add_class("dim-label");
  caption->set_justify(Gtk::JUSTIFY_CENTER);
  caption->set_line_wrap(true);
  return makeFilledCard(intl::intl("Mein Fahrschulausweis"), {code, caption});
}

// The first record set decides, in the order driving lesson, course lesson, exam, training; with
// none set the returned function is empty. Each builder holds its own pointer to the record, so it
// still works once `appointment` is gone, but the provider must outlive the builder and its pages.
// Each call makes a new managed page for the caller to place.
std::function<Gtk::Widget*()> appointmentPage(provider::ApiProvider& provider, const Appointment& appointment) {
  // Capturing the reference by value would copy the provider itself, so the closures take its
  // address.
  provider::ApiProvider* p = &provider;
  if (appointment.drivingLesson)
    return [p, lesson = appointment.drivingLesson]() -> Gtk::Widget* {
      return Gtk::manage(new StudentDrivingLessonScreen(*p, lesson));
    };
  if (appointment.courseLesson)
    return [p, lesson = appointment.courseLesson]() -> Gtk::Widget* {
      return Gtk::manage(new StudentCourseLessonScreen(*p, lesson));
    };
  if (appointment.exam)
    return [p, exam = appointment.exam]() -> Gtk::Widget* { return Gtk::manage(new StudentExamScreen(*p, exam)); };
  if (appointment.multiphaseTraining)
    return [p, training = appointment.multiphaseTraining]() -> Gtk::Widget* {
      return Gtk::manage(new StudentMultiphaseTrainingScreen(*p, training));
    };
  return {};
}

}  // namespace homepage::drivingschool_tab
