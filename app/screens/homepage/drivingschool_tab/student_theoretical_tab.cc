/*
 * Builds the theory course list from the provider's current education and, in alternatives mode, a
 * separate page for a single unit. The tab turns each sorted unit into a list entry whose builder
 * callback creates either that page or a box of topic cards. Both ways take their cards from
 * unitTopicCards, which joins the unit's topics with the question calculator's. The unit page
 * keeps the unit it was opened with but reads the lessons from the education held by the provider
 * at each build.
 */
#include "screens/homepage/drivingschool_tab/student_theoretical_tab.h"

#include <gtkmm/scrolledwindow.h>

#include "flavors/whitelabel.h"
#include "frame/appearance.h"
#include "intl/intl_localizations.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/education_calendar.h"
#include "screens/homepage/drivingschool_tab/student_education_rules.h"
#include "ui/widgets/optimal_width.h"
#include "ui/widgets/simple_card.h"
#include "widgets/home/driving_school_colors.h"
#include "widgets/home/topic_card.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_empty_view.h"

namespace homepage::drivingschool_tab {

namespace {

// Falls back to German when the provider has no language set; the id goes into the subtitle of the
// reserved lesson.
std::string tabLanguage(const provider::ApiProvider& provider) {
  const auto language = provider.language();
  return language ? language->id : "de";
}

// Stacks the children at their natural height, so the cards don't stretch when the column gets
// more room.
Gtk::Widget* column(const std::vector<Gtk::Widget*>& children, int spacing = 8) {
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing));
  for (auto* child : children) box->pack_start(*child, false, false);
  return box;
}

}  // namespace

bool alternativesMode(const provider::ApiProvider& provider, const models::V2StudentEducation& education) {
  return provider.isFeatureEnabled(provider::features::courseLessonAlternativeAppointments) ||
         education.showAlternativeCourseLessons;
}

// A topic the question calculator doesn't know is skipped, so the result can be shorter than
// unit.topics: three topics with one unknown give two cards. Callers must expect an empty list.
std::vector<Gtk::Widget*> unitTopicCards(provider::ApiProvider& provider, const models::V2StudentEducationCurriculum& unit) {
  std::vector<Gtk::Widget*> cards;
  for (const auto& lessonTopic : unit.topics) {
    auto topic = provider.questionCalculator.topicByID(lessonTopic->id);
    if (!topic) continue;
    cards.push_back(Gtk::manage(new home::TopicCard(provider, topic, flavors::parseColor(lessonTopic->color.value_or("")))));
  }
  return cards;
}

// The build callback is handed over in the body, when _refresh is already constructed, because
// _build attaches its scroller to it.
StudentTheoreticalTab::StudentTheoreticalTab(provider::ApiProvider& provider)
    : ProviderPage(provider, false), _refresh(provider) {
  start([this] { return _build(); });
}

// Student and education are checked before anything is read from them. The error screens return
// early and so are not attached to _refresh.
Gtk::Widget* StudentTheoreticalTab::_build() {
  if (!_provider.student) return Gtk::manage(new tavik::ErrorScreen("student is null"));
  const auto education = _provider.education;
  if (!education) return Gtk::manage(new tavik::ErrorScreen("education is null"));
  const bool alternatives = alternativesMode(_provider, *education);
  const std::string language = tabLanguage(_provider);
  // Taken once before the loop, so that the next reserved lesson of each unit is measured against
  // the same moment.
  const std::int64_t now = records::now().micros;

  std::vector<EducationListViewEntry> entries;
  for (const auto& unit : sortedUnits(education->curricula)) {
    EducationListViewEntry entry;
    entry.done = unit->done;
    entry.title = mappedTitle(*unit);
    if (auto lesson = nextReservedLesson(*education, unit->id, now)) entry.subtitle = reservedSubtitle(*lesson, language);
    if (alternatives) {
      // The unit is captured by value: the callback runs after the loop, when the loop's reference
      // is gone. The page then keeps its own share of the unit.
      entry.openBuilder = [this, unit]() -> Gtk::Widget* {
        return Gtk::manage(new StudentCurriculumScreen(_provider, unit));
      };
    } else {
      entry.child = [this, unit]() -> Gtk::Widget* {
        auto cards = unitTopicCards(_provider, *unit);
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        box->set_margin_start(12);
        box->set_margin_end(12);
        for (auto* card : cards) box->pack_start(*card, false, false);
        // The gap below belongs to the cards; a unit without known topics gets a box with no
        // bottom margin.
        if (!cards.empty()) box->set_margin_bottom(12);
        return box;
      };
    }
    entries.push_back(std::move(entry));
  }

  // From here on the name column means this box and hides the helper function of the same name.
  auto [scroller, column] = makeScrollingColumn(0);
  column->set_margin_top(0);  // the list keeps its own gap above
  column->pack_start(*Gtk::manage(new EducationListView(std::move(entries))), false, false);
  _refresh.attach(*scroller);
  return scroller;
}

// Takes over the shared unit, so the page can still show it after the provider's education has
// been replaced.
StudentCurriculumScreen::StudentCurriculumScreen(provider::ApiProvider& provider,
                                                 std::shared_ptr<const models::V2StudentEducationCurriculum> unit)
    : ProviderPage(provider, true), _unit(std::move(unit)) {
  start([this] { return _build(); });
}

// Title and topics come from the kept unit, the appointments from the current education, matched
// by the unit's id. The app bar is packed outside the scroller and stays in place while the
// content scrolls.
Gtk::Widget* StudentCurriculumScreen::_build() {
  const auto education = _provider.education;
  if (!education) return Gtk::manage(new tavik::ErrorScreen("education is null"));
  const auto theme = home::themeAround(*this);
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  tavik::SimpleAppBarOptions bar;
  auto* title = Gtk::manage(new Gtk::Label(_unit->description));
  // A long unit description is cut with an ellipsis at its end instead of widening the page.
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  bar.title = title;
  page->pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);

  auto [scroller, content] = makeScrollingColumn(16);
  page->pack_start(*scroller, true, true);

  if (auto cards = unitTopicCards(_provider, *_unit); !cards.empty())
    content->pack_start(*makeFilledCard(intl::intl("Themen"), {column(cards)}), false, false);

  // With no lesson for this unit the card still appears and holds a notice in place of the
  // calendar.
  const auto lessons = unitLessons(*education, _unit->id);
  Gtk::Widget* appointments;
  if (!lessons.empty()) {
    EducationCalendarOptions options;
    options.showAllCourseLessons = true;
    options.collapseSuggestions = false;
    // The calendar sits inside the page's own scroller, so it must not bring a second one.
    options.scrollable = false;
    options.horizontalPadding = 8;
    options.compactHeaders = true;
    options.showReservedLabel = true;
    appointments = Gtk::manage(new EducationCalendar(_provider, unitEducation(*education, lessons), options));
  } else {
    // Used as written, without a lookup.
    auto* empty = Gtk::manage(new tavik::TavikEmptyView("event_busy",
                                                        "Keine Termine verfügbar. Bitte kontaktiere deine Fahrschule.",
                                                        theme.primaryColor));
    // Only the height gets a minimum, 150; the -1 leaves the width to the layout.
    empty->set_size_request(-1, 150);
    appointments = empty;
  }
  ui::SimpleCardOptions cardOptions;
  cardOptions.contentInset = {0, 0, 0, 16};
  content->pack_start(*makeFilledCard(intl::intl("Nächsten Termine"), {appointments}, cardOptions), false, false);
  return page;
}

Gtk::Widget* makeStudentTheoreticalTab(provider::ApiProvider& provider) {
  return Gtk::manage(new StudentTheoreticalTab(provider));
}

}  // namespace homepage::drivingschool_tab
