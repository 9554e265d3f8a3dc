// The appointment list in a real window, with more appointments than fit: the keyboard walks it
// row by row in its order, and every row that takes the focus stands wholly in the view.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <algorithm>
#include <cmath>

#include "models/records/instant.h"
#include "platform/toolkit/accessibility.h"
#include "program_state.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/education_calendar.h"
#include "screens/homepage/drivingschool_tab/student_appointments.h"
#include "ui_harness.h"

namespace {

namespace ds = homepage::drivingschool_tab;

constexpr std::int64_t kHour = 3'600'000'000;
// An appointment's card; its row is 8 higher, the gap to the next.
constexpr int kCard = 50;

// Four driving lessons a day from tomorrow on, each titled by its number (after `prefix`).
std::shared_ptr<models::V2StudentEducation> lessons(int count, const std::string& prefix = "Fahrstunde ") {
  auto education = std::make_shared<models::V2StudentEducation>();
  const std::int64_t tomorrow = records::now().micros + 24 * kHour;
  for (int i = 0; i < count; ++i) {
    auto lesson = std::make_shared<models::V2StudentEducationDrivingLesson>();
    lesson->description = prefix + std::to_string(i + 1);
    lesson->start = records::Instant::utc(tomorrow + std::int64_t(i / 4) * 24 * kHour + std::int64_t(i % 4) * 2 * kHour);
    lesson->end = records::Instant::utc(lesson->start.micros + kHour);
    education->drivingLessons.push_back(lesson);
  }
  return education;
}

class EducationCalendarKeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui_test::openDisplay(); }

  void SetUp() override {
    state = std::make_unique<ui_test::ProgramState>("education-calendar-keys", "http://127.0.0.1:9/");
    h = std::make_unique<ui_test::UiHarness>(640, 480);
    box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    before = Gtk::manage(new Gtk::Button("Davor"));
    after = Gtk::manage(new Gtk::Button("Danach"));
    list = Gtk::manage(new ds::EducationCalendar(provider, lessons(kLessons)));
    box->pack_start(*before, false, false);
    box->pack_start(*list, true, true);
    box->pack_start(*after, false, false);
    h->show(*box);
    h->waitForFrame(3);
    // The names of the rows in the list's order, as the keyboard should meet them.
    for (const auto& row : list->layout().rows) {
      if (row.kind != ds::CalendarRow::Kind::appointment) continue;
      const auto& appointment = list->groups()[row.section].second[row.index];
      if (appointment.type == ds::AppointmentType::todayNothing) continue;
      const auto second = ds::appointmentSecondLine(appointment);
      order.push_back(appointment.title + (second ? ", " + *second : std::string()));
    }
  }
  void TearDown() override {
    h.reset();
    state.reset();
  }

  // The jump-down button, while it is shown.
  Gtk::Widget* jump() { return h->tryFind("Nach unten springen"); }

  std::string focusedName() { return h->focused() ? toolkit::accessibleName(*h->focused()) : std::string(); }

  // The focused row lies wholly inside the list's view and below the pinned month heading.
  ::testing::AssertionResult focusInView() {
    Gtk::Widget* focus = h->focused();
    if (!focus || !focus->is_ancestor(*list)) return ::testing::AssertionFailure() << "the focus is not in the list";
    int x = 0, y = 0;
    focus->translate_coordinates(list->scroller(), 0, 0, x, y);
    const int top = list->pinnedHeading().empty() ? 0 : ds::headingHeight(false);
    const int bottom = list->scroller().get_allocated_height();
    if (y < top || y + kCard > bottom)
      return ::testing::AssertionFailure()
             << "\"" << focusedName() << "\" at " << y << ".." << y + kCard << ", the view shows " << top << ".." << bottom;
    return ::testing::AssertionSuccess();
  }

  static constexpr int kLessons = 40;
  std::unique_ptr<ui_test::ProgramState> state;
  provider::ApiProvider provider;
  std::unique_ptr<ui_test::UiHarness> h;
  Gtk::Box* box = nullptr;
  Gtk::Button *before = nullptr, *after = nullptr;
  ds::EducationCalendar* list = nullptr;
  std::vector<std::string> order;
};

// Tab goes through the rows in view and then out of the list; Down goes on through every row,
// each brought into view before it takes the focus, and Up and Shift+Tab come back the same way.
TEST_F(EducationCalendarKeys, theKeysWalkTheRowsInOrderAndEachFocusedRowIsInView) {
  ASSERT_EQ(order.size(), std::size_t(kLessons));
  ASSERT_GT(list->layout().height, list->scroller().get_allocated_height() * 3) << "the rows must not all fit";
  before->grab_focus();
  h->waitForFrame();
  std::size_t i = 0;
  for (; i < order.size(); ++i) {
    h->pressKey(GDK_KEY_Tab);
    h->waitForFrame();
    if (h->focused() == after || h->focused() == jump()) break;
    ASSERT_EQ(focusedName(), order[i]) << "Tab number " << i + 1;
    ASSERT_TRUE(focusInView()) << "Tab number " << i + 1;
  }
  // Out of the rows, Tab comes to the jump-down button over the list, then to what follows.
  ASSERT_EQ(h->focused(), jump()) << "Tab stayed in the list";
  h->pressKey(GDK_KEY_Tab);
  h->waitForFrame();
  ASSERT_EQ(h->focused(), after);
  ASSERT_GT(i, 2u) << "Tab passed the rows in view by";
  const std::size_t shown = i;
  h->pressKey(GDK_KEY_Tab, GDK_SHIFT_MASK);
  h->pressKey(GDK_KEY_Tab, GDK_SHIFT_MASK);
  h->waitForFrame();
  ASSERT_EQ(focusedName(), order[shown - 1]);
  for (i = shown; i < order.size(); ++i) {
    h->pressKey(GDK_KEY_Down);
    h->waitForFrame();
    ASSERT_EQ(focusedName(), order[i]) << "Down number " << i - shown + 1;
    ASSERT_TRUE(focusInView()) << "Down number " << i - shown + 1;
  }
  // At the end Tab leaves the list; back in it, Up and Shift+Tab go up row by row in view.
  h->pressKey(GDK_KEY_Tab);
  h->waitForFrame();
  EXPECT_EQ(h->focused(), after);
  h->pressKey(GDK_KEY_Tab, GDK_SHIFT_MASK);
  h->waitForFrame();
  EXPECT_EQ(focusedName(), order.back());
  EXPECT_TRUE(focusInView());
  for (i = order.size() - 1; i-- > 0;) {
    h->pressKey(GDK_KEY_Up);
    h->waitForFrame();
    ASSERT_EQ(focusedName(), order[i]) << "Up to row " << i + 1;
    ASSERT_TRUE(focusInView()) << "Up to row " << i + 1;
  }
  h->pressKey(GDK_KEY_Tab, GDK_SHIFT_MASK);
  h->waitForFrame();
  EXPECT_EQ(h->focused(), before);
}

// Rows built ahead of the view take no focus: Tab from above lands on the first row one sees
// whole, and the rows that scrolled away are never reached out of sight.
TEST_F(EducationCalendarKeys, onlyRowsInTheViewTakeTheFocus) {
  list->scroller().get_vadjustment()->set_value(20 * 58);
  h->waitForFrame(2);
  int focusable = 0, hiddenFocusable = 0;
  for (auto* widget : toolkit::descendants(*list)) {
    if (!widget->get_mapped() || !widget->get_can_focus() || toolkit::accessibleRole(*widget) != ATK_ROLE_PUSH_BUTTON)
      continue;
    int x = 0, y = 0;
    widget->translate_coordinates(list->scroller(), 0, 0, x, y);
    ++focusable;
    // Wholly below the pinned heading and above the view's bottom edge.
    const int height = std::min(widget->get_allocated_height(), kCard);
    if (y < ds::headingHeight(false) || y + height > list->scroller().get_allocated_height()) {
      ++hiddenFocusable;
      ADD_FAILURE() << "\"" << toolkit::accessibleName(*widget) << "\" takes the focus at " << y << ".." << y + height
                    << ", the view shows " << ds::headingHeight(false) << ".." << list->scroller().get_allocated_height();
    }
  }
  EXPECT_GT(focusable, 3);
  EXPECT_EQ(hiddenFocusable, 0) << "rows out of sight or cut by the view's edges take the focus";
  const double value = list->scroller().get_vadjustment()->get_value();
  before->grab_focus();
  h->pressKey(GDK_KEY_Tab);
  h->waitForFrame();
  ASSERT_TRUE(focusInView());
  const auto at = std::find(order.begin(), order.end(), focusedName());
  ASSERT_NE(at, order.end());
  EXPECT_GT(at - order.begin(), 12) << "Tab went back to a row scrolled away";
  // At most the row half under the pinned heading is brought down.
  EXPECT_LT(std::abs(list->scroller().get_vadjustment()->get_value() - value), 2 * 58.0);
}

// A school year's entries are made over several turns of the main loop: the list then shows the
// same months, rows and order as entries made at once, and an overview that replaces one still
// being made is the only one ever shown.
TEST(EducationCalendarEntries, entriesMadeOverTurnsMatchThoseMadeAtOnceAndAReplacedOverviewShowsNothing) {
  ui_test::openDisplay();
  ui_test::ProgramState state("education-calendar-entries", "http://127.0.0.1:9/");
  provider::ApiProvider provider;
  ui_test::UiHarness h(640, 480);
  auto titles = [](const ds::AppointmentGroups& groups) {
    std::vector<std::string> out;
    for (const auto& [heading, entries] : groups) {
      out.push_back(heading);
      for (const auto& entry : entries) out.push_back(entry.title);
    }
    return out;
  };

  // Two years of lessons, today halfway through them.
  const auto large = lessons(3000);
  for (const auto& lesson : large->drivingLessons) {
    lesson->start = records::Instant::utc(lesson->start.micros - 375 * 24 * kHour);
    lesson->end = records::Instant::utc(lesson->end.micros - 375 * 24 * kHour);
  }
  auto* list = Gtk::manage(new ds::EducationCalendar(provider, large));
  h.show(*list);
  ASSERT_TRUE(h.waitUntil([&] { return list->builtRows() > 0; }));
  const auto now = records::now().micros;
  const auto atOnce = ds::groupAppointments("de", ds::parseAppointments(provider, *large, false), now);
  EXPECT_EQ(titles(list->groups()), titles(atOnce));
  // The list stands at today, not at its first month.
  h.waitForFrame(3);
  EXPECT_GT(list->scroller().get_vadjustment()->get_value(), list->layout().height / 4);

  // Replaced before its entries are made: its rows never come.
  auto shows = [&](const std::string& prefix) {
    const auto shown = titles(list->groups());
    return std::count_if(shown.begin(), shown.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
  };
  list->setEducation(lessons(3000, "Fahrstunde alt "));
  EXPECT_EQ(shows("Fahrstunde alt "), 0) << "a school year's entries were made within one turn";
  list->setEducation(lessons(3, "Fahrstunde neu "));
  EXPECT_EQ(shows("Fahrstunde neu "), 3) << "a small overview waits for a turn";
  h.waitForFrame(10);
  EXPECT_EQ(shows("Fahrstunde alt "), 0);
  EXPECT_EQ(shows("Fahrstunde neu "), 3);
  EXPECT_GT(list->builtRows(), 0u);
}

}  // namespace
