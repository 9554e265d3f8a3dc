// The home page's rules without a display: destinations per user, the practice set's size and
// which delivered quick actions are carried out.
#include "screens/homepage/home_destinations.h"

#include <gtest/gtest.h>

namespace {

using namespace homepage;
using app_links::AppQuickAction;

// Keeps the order of the destinations, so comparing the result checks their sequence as well as
// their presence.
std::vector<std::string> ids(const std::vector<Destination>& destinations) {
  std::vector<std::string> out;
  for (const auto& destination : destinations) out.push_back(destination.id);
  return out;
}

TEST(HomeDestinations, theTabsFollowTheFeaturesAndTheEmployeeInTheirFixedOrder) {
  struct Case {
    DestinationInputs inputs;
    std::vector<std::string> expected;
  };
  // Rows with fewer than four values leave the fourth input at its default, which keeps the
  // learning tab. Set to false, it drops learning beside the calendar, but with no other feature
  // on, learning stays and settings does not stand alone.
  const std::vector<Case> cases = {
      {{}, {"learning", "settings"}},
      {{true, false, false}, {"learning", "education", "settings"}},
      {{false, true, false}, {"learning", "logbook", "settings"}},
      {{false, false, true}, {"learning", "calendar", "settings"}},
      {{true, true, true}, {"learning", "education", "logbook", "calendar", "settings"}},
      {{false, false, true, false}, {"calendar", "settings"}},
      {{false, false, false, false}, {"learning", "settings"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(buildDestinations(c.inputs)), c.expected);
  const auto all = buildDestinations({true, true, true});
  EXPECT_EQ(all[0].label, "Lernen");
  EXPECT_EQ(all[3].label, "Kalender");
  EXPECT_EQ(all[4].label, "Einstellungen");
}

TEST(HomeDestinations, thePracticeSetGrowsWithTheGoalPercentageAtThirtyAndSixty) {
  // Each threshold belongs to the larger set: 29.99 still gives 10 questions, 30 already gives 20,
  // and 60 gives 30.
  const std::vector<std::pair<double, int>> cases = {{0, 10}, {29.99, 10}, {30, 20}, {59.99, 20}, {60, 30}, {100, 30}};
  for (auto [percentage, count] : cases) EXPECT_EQ(practiceQuestionCount(percentage), count) << percentage;
}

TEST(HomeDestinations, theRailShowsFromEightHundredPixelsOn) {
  EXPECT_FALSE(usesNavigationRail(799));
  EXPECT_TRUE(usesNavigationRail(800));
}

// The handlers only write to the log, so comparing the whole log also catches a wrong handler or a
// second call.
TEST(HomeQuickActions, aDeliveredActionIsCarriedOutOnlyWhenItIsAvailable) {
  std::vector<std::string> log;
  QuickActionHandlers handlers;
  handlers.practice = [&](int count) { log.push_back("practice " + std::to_string(count)); };
  handlers.selectTabOverFirstRoute = [&](const std::string& tab) { log.push_back("tab " + tab); };
  handlers.book = [&] { log.push_back("book"); };
  handlers.messages = [&] { log.push_back("messages"); };
  handlers.logbookEntry = [&] { log.push_back("logbook"); };
  handlers.exam = [&] { log.push_back("exam"); };
  struct Case {
    std::string type;
    std::vector<AppQuickAction> available;
    std::vector<std::string> expected;
  };
  // Leaves out the messages and both tab actions, so the rows below can deliver known types that
  // must be refused.
  const std::vector<AppQuickAction> student = {AppQuickAction::practice, AppQuickAction::book, AppQuickAction::logbookEntry,
                                               AppQuickAction::exam};
  // The appointments type appears twice with different available actions: refused for the student
  // list, it selects the calendar tab once employeeAppointments is offered.
  const std::vector<Case> cases = {
      {"action_practice", student, {"practice 20"}},
      {"action_book", student, {"book"}},
      {"action_logbook_entry", student, {"logbook"}},
      {"action_exam", student, {"exam"}},
      {"action_messages", student, {}},
      {"action_appointments", student, {}},
      {"action_appointments", {AppQuickAction::employeeAppointments}, {"tab calendar"}},
      {"action_learn", {AppQuickAction::learnExternal}, {"tab learning"}},
      {"action_unknown", student, {}},
      {"", student, {}},
  };
  for (const auto& c : cases) {
    log.clear();
    // The goal percentage of 45 lies between 30 and 60, which is why the practice row expects 20
    // questions.
    const auto done = carryOutQuickAction(c.type, c.available, 45.0, handlers);
    EXPECT_EQ(log, c.expected) << c.type;
    // The result holds a value exactly when a handler ran; unavailable, unknown and empty types
    // all come back without one.
    EXPECT_EQ(done.has_value(), !c.expected.empty()) << c.type;
  }
}

}  // namespace
