/*
 * Builds the goal overview and the goal settings as pages that redraw through a StateView watching
 * the provider. The shared page helper sets the app bar above a scroller holding that view, and
 * each _build returns a fresh column for it. The overview carries one thing from build to build,
 * the choice made on its practice card, by way of _recommended. The settings page only displays
 * the goal and changes nothing. The catalogue key and the target date share localDay, so their
 * days are worked out alike.
 */
#include "screens/homepage/goal_tab/goal_tab.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cmath>

#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/learning_tab/learning_tab.h"
#include "ui/format/formats.h"
#include "screens/question/practice_sessions.h"
#include "widgets/home/grade_cards.h"
#include "widgets/home/learn_recommended_card.h"
#include "widgets/tavik/simple_app_bar.h"

namespace homepage::goal_tab {

namespace {

// Whole seconds are enough for a day, so the microseconds are cut off. Reading a local instant as
// UTC keeps its wall time: a local 23:30, converted again in a zone two hours ahead, would become
// 01:30 of the next day.
Glib::DateTime localDay(const records::Instant& instant) {
  const gint64 seconds = instant.micros / 1000000;
  // A local instant carries its wall time already; a UTC one is shown in the local zone.
  return instant.isUtc ? Glib::DateTime::create_now_local(seconds) : Glib::DateTime::create_now_utc(seconds);
}

// Wraps long text and aligns it left; without a style class the label keeps the theme's plain
// look.
Gtk::Label* line(const std::string& text, const char* style = nullptr) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0);
  label->set_line_wrap(true);
  if (style) label->get_style_context()->add_class(style);
  return label;
}

// The view is a member of the calling widget and is only placed here, so it must live as long as
// that widget. Horizontal scrolling is off, which makes the labels wrap to the page's width.
Gtk::Widget* page(const std::string& title, toolkit::StateView& view) {
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  tavik::SimpleAppBarOptions options;
  options.title = line(title, "title-3");
  box->pack_start(*Gtk::manage(new tavik::SimpleAppBar(options)), false, false);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(view);
  box->pack_start(*scroller, true, true);
  return box;
}

// Expects a value already in percent, not a fraction. Halves round away from zero: 72.5 gives "73
// %", while 0.725 would give "1 %".
std::string percentText(double value) { return std::to_string(static_cast<long>(std::lround(value))) + " %"; }

}  // namespace

// The order of catalogues and versions is part of the key, so a mere reordering changes it too. A
// catalogue "B" with two versions gives, for example, "B 01.04.2024 01.10.2024"; no catalogues
// give an empty key.
std::string selectedQuestionCatalogKey(const records::List<models::V2QuestionCatalog>& catalogs) {
  std::string key;
  const auto add = [&key](const std::string& part) {
    // The blank goes before a part only once the key has text, so the key never starts with one.
    if (!key.empty()) key += ' ';
    key += part;
  };
  for (const auto& catalog : catalogs) {
    add(catalog->designation);
    for (const auto& version : catalog->versions) add(ui::kGermanDayFormat.format(localDay(version->validFrom)));
  }
  return key;
}

// _view comes last among the members, so the provider, the links and the card pointer that _build
// uses are set before it.
GoalTab::GoalTab(provider::ApiProvider& provider, home::LearningTabLinks links)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _links(std::move(links)),
      _view([this] { return _build(); }) {
  _view.watch(_provider);
  pack_start(*page(intl::intl("Ziele"), _view), true, true);
  toolkit::setAccessible(*this, intl::intl("Ziele"), ATK_ROLE_PANEL);
}

// Runs again for each redraw and creates all widgets anew; only the practice card's choice is
// taken over from the previous build.
Gtk::Widget* GoalTab::_build() {
  auto& calculator = _provider.questionCalculator;
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
  column->set_border_width(16);
  const double percentage = learning_tab::goalPercentage(_provider);
  auto* summary = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  auto* current = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  current->pack_start(*line(intl::intl("Aktuelles Lernziel"), "heading"), false, false);
  current->pack_start(*line(percentText(percentage), "title-1"), false, false);
  summary->pack_start(*current, false, false);
  summary->pack_end(*Gtk::manage(new home::LearningStreakChip(calculator.learningStreakDays(), calculator.hasLearnedToday(),
                                                              calculator.streakNeedsRescue())),
                    false, false);
  column->pack_start(*summary, false, false);
  home::LearnRecommendedCardOptions recommended;
  recommended.makeUi = &screens::question::makeRecommendedQuestionsUi;
  // Must be read before the next statement overwrites the pointer with the new card. On the first
  // build there is no card yet and the option keeps its default.
  if (_recommended) recommended.choice = _recommended->choice();
  _recommended = Gtk::manage(new home::LearnRecommendedCard(_provider, percentage, false, true, recommended));
  column->pack_start(*_recommended, false, false);
  // The grades of the models the goal is about.
  learning_algorithm::QuestionList questions;
  // Without a student or a goal the list stays empty and the grade cards are still created with
  // it.
  if (_provider.student && _provider.student->goal)
    for (const auto& setting : _provider.student->goal->examModelSettings) {
      // Models the student isn't studying at present don't count towards the grades, nor do models
      // for which the calculator has no questions. The others are appended one after another: 30
      // and 20 questions make a list of 50.
      if (!setting->currentlyStudying) continue;
      auto found = calculator.examModelQuestions().find(setting->examModelID);
      if (found != calculator.examModelQuestions().end())
        questions.insert(questions.end(), found->second.begin(), found->second.end());
    }
  home::GradeCardsOptions grades;
  grades.questions = std::move(questions);
  grades.links = _links;
  column->pack_start(*Gtk::manage(new home::GradeCards(_provider, grades)), false, false);
  return column;
}

GoalSettingsTab::GoalSettingsTab(provider::ApiProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _view([this] { return _build(); }) {
  _view.watch(_provider);
  pack_start(*page(intl::intl("Lernziel festlegen"), _view), true, true);
  toolkit::setAccessible(*this, intl::intl("Lernziel festlegen"), ATK_ROLE_PANEL);
}

// Without a student or a goal the page below its app bar is an empty column, not an error screen.
Gtk::Widget* GoalSettingsTab::_build() {
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  column->set_border_width(16);
  if (!_provider.student || !_provider.student->goal) return column;
  const auto& goal = *_provider.student->goal;
  column->pack_start(*line(intl::intl("Aktuelles Lernziel"), "heading"), false, false);
  // Share and target day stand on one line, for example "80 % · 01.06.2024".
  column->pack_start(*line(percentText(goal.percentage) + " · " + ui::kGermanDayFormat.format(localDay(goal.targetDate))),
                     false, false);
  const auto& models = _provider.questionCalculator.examModelsByID();
  // Unlike the overview's grades, this list also names models not being studied: a tick marks the
  // current ones, a dash the others. Models the calculator doesn't know are left out.
  for (const auto& setting : goal.examModelSettings) {
    auto found = models.find(setting->examModelID);
    if (found == models.end()) continue;
    // A model without a usable designation still gets its row, with the mark alone.
    const auto name = _provider.localize(found->second->designations).value_or("");
    column->pack_start(*line((setting->currentlyStudying ? "✓ " : "– ") + name), false, false);
  }
  return column;
}

// The callbacks stay with the route generator and hold the provider by reference, so it must
// outlive the routes. The links are held by value and copied into each new overview. Each call
// creates a new page, and the route's argument is ignored.
void registerGoalPages(provider::ApiProvider& provider, home::LearningTabLinks links) {
  frame::RouteGenerator::setPage(frame::NavigationRoute::homepageOverview,
                                 [&provider, links](const std::any&) { return Gtk::manage(new GoalTab(provider, links)); });
  frame::RouteGenerator::setPage(frame::NavigationRoute::goalSettingTab,
                                 [&provider](const std::any&) { return Gtk::manage(new GoalSettingsTab(provider)); });
}

}  // namespace homepage::goal_tab
