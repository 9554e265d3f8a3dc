// The goal pages behind their routes, and the key of the one-time catalogue dialog.
#include "screens/homepage/goal_tab/goal_tab.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "widgets/home/learn_recommended_card.h"
#include "ui_harness.h"

namespace {

using homepage::goal_tab::selectedQuestionCatalogKey;

// Versions keep the order of the days passed in, and an empty list gives a catalogue without
// versions.
std::shared_ptr<models::V2QuestionCatalog> catalog(std::string designation, std::vector<records::Instant> days) {
  auto c = std::make_shared<models::V2QuestionCatalog>();
  c->designation = std::move(designation);
  for (const auto& day : days) {
    auto v = std::make_shared<models::V2QuestionCatalogVersion>();
    v->validFrom = day;
    c->versions.push_back(v);
  }
  return c;
}

TEST(SelectedQuestionCatalogKey, joinsEachDesignationWithItsVersionsDaysByBlanks) {
  // Local instants carry their wall time: no zone changes the day.
  const auto march = records::Instant::local(1'772'323'200'000'000 + 12 * 3'600'000'000LL);  // 1 Mar 2026, noon
  // This count already falls at noon: 1,782,820,800 seconds are 20634.5 days. The one for march is
  // a whole 20513 days, hence its added twelve hours.
  const auto july = records::Instant::local(1'782'820'800'000'000);                          // 30 Jun 2026, noon
  struct Case {
    records::List<models::V2QuestionCatalog> catalogs;
    std::string key;
  };
  // The last row fixes the order: a designation, its versions' days as day.month.year, then the
  // next catalogue, with one blank between parts. The second row shows that a catalogue without
  // versions leaves no trailing blank.
  const std::vector<Case> cases = {
      {{}, ""},
      {{catalog("Theorie B", {})}, "Theorie B"},
      {{catalog("Theorie B", {march, july}), catalog("Moped", {july})}, "Theorie B 01.03.2026 30.06.2026 Moped 30.06.2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(selectedQuestionCatalogKey(c.catalogs), c.key);
}

// The names are spelled out so that a changed key fails here; a value stored under the old name
// would not be found under a new one.
TEST(SeenDialogKeys, keepTheirStoredNames) {
  EXPECT_EQ(homepage::goal_tab::dialogHomescreen.key(), "dialog_homescreen");
  EXPECT_EQ(homepage::goal_tab::dialogNotificationPermission.key(), "dialog_notification_permission");
  EXPECT_EQ(homepage::goal_tab::dialogGoalSettings.key(), "dialog_goal_settings");
  EXPECT_EQ(homepage::goal_tab::dialogProgressScreen.key(), "dialog_progress_screen");
  EXPECT_EQ(homepage::goal_tab::dialogSelectedQuestionCatalog.key(), "dialog_selected_question_catalog");
}

TEST(GoalRoutes, openTheGoalPageAndTheGoalSettings) {
  // Created on the first run and never deleted, so both routes are shown one after the other in
  // the same window.
  static ui_test::UiHarness* display = new ui_test::UiHarness(700, 700);
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  auto student = std::make_shared<models::V2Student>();
  student->goal = std::make_shared<models::V2Goal>();
  student->goal->percentage = 90;
  provider::ApiProvider provider;
  provider.student = student;
  // Shows that the registration below is what adds the page. It holds only while nothing earlier
  // in the process has registered that route.
  EXPECT_FALSE(frame::RouteGenerator::hasPage(frame::NavigationRoute::homepageOverview));
  homepage::goal_tab::registerGoalPages(provider);
  EXPECT_TRUE(frame::RouteGenerator::hasPage(frame::NavigationRoute::homepageOverview));
  EXPECT_TRUE(frame::RouteGenerator::hasPage(frame::NavigationRoute::goalSettingTab));
  struct Case {
    frame::NavigationRoute route;
    std::string name;
  };
  for (const auto& c : std::vector<Case>{{frame::NavigationRoute::homepageOverview, "Ziele"},
                                         {frame::NavigationRoute::goalSettingTab, "Lernziel festlegen"}}) {
    toolkit::Navigator navigator;
    navigator.push(frame::RouteGenerator::generateRoute(frame::routeName(c.route)));
    display->show(navigator);
    EXPECT_TRUE(display->waitUntil([&] { return display->tryFind(c.name) != nullptr; }, 3000)) << c.name;
    display->screenshot(c.name == "Ziele" ? "goal_tab" : "goal_settings_tab");
    // A window holds one child, so it is emptied before the next navigator is shown and while this
    // one still exists.
    display->window().remove();
  }
}

// Returns the first card found under the root, or null. Callers look it up again after a data
// change, because the tab then builds a new card.
home::LearnRecommendedCard* practiceCard(Gtk::Widget& root) {
  for (auto* widget : toolkit::descendants(root))
    if (auto* card = dynamic_cast<home::LearnRecommendedCard*>(widget)) return card;
  return nullptr;
}

TEST(GoalTab, aDataChangeKeepsTheChosenPractice) {
  static ui_test::UiHarness* display = new ui_test::UiHarness(700, 900);
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  provider::ApiProvider provider;
  homepage::goal_tab::GoalTab tab(provider);
  display->show(tab);
  display->waitForFrame(2);
  auto* before = practiceCard(tab);
  ASSERT_NE(before, nullptr);
  display->click("30 Fragen");
  // A copy, taken while the card surely exists. After the listeners are told, the old pointer is
  // only compared, not dereferenced.
  const auto chosen = before->choice();
  // Makes sure the click took effect; otherwise the last comparison could hold without any choice
  // having been made.
  ASSERT_EQ(chosen.count, 30);
  provider.tellListeners();
  // A different address means the tab was rebuilt. Without this wait the old card could be
  // compared with its own choice.
  ASSERT_TRUE(display->waitUntil([&] { return practiceCard(tab) != before; }));
  EXPECT_EQ(practiceCard(tab)->choice(), chosen);
  display->window().remove();
}

}  // namespace
