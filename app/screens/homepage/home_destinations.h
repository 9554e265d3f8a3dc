// The home page's rules, without a display: which destinations (tabs) the signed-in user gets,
// the inputs of the quick actions, and how a delivered quick action is carried out.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screens/app_links/app_links.h"

namespace provider {
class ApiProvider;
}

namespace homepage {

// One tab of the home page: its identifier, German label (looked up when shown) and icon.
struct Destination {
  std::string id;
  std::string label;
  std::string icon;
  bool operator==(const Destination&) const = default;
};

inline constexpr const char* kLearningTab = "learning";
inline constexpr const char* kEducationTab = "education";
inline constexpr const char* kLogbookTab = "logbook";
inline constexpr const char* kCalendarTab = "calendar";
inline constexpr const char* kSettingsTab = "settings";

struct DestinationInputs {
  bool drivingSchoolTab = false;  // "/driving_school_tab/students" for students
  bool logbook = false;           // "/logbook" for students
  bool employee = false;
  bool student = true;  // an instructor's account has no student, and nothing to learn
};
DestinationInputs destinationInputsFromApi(const provider::ApiProvider& provider);

// In their order: learning (not for an employee without a student), driving school, logbook,
// calendar (employees), settings.
std::vector<Destination> buildDestinations(const DestinationInputs& inputs);

// The quick actions' view of the data provider.
app_links::QuickActionInputs quickActionInputsFromApi(const provider::ApiProvider& provider);

// The size of the recommended practice set for the goal's total percentage.
int practiceQuestionCount(double goalPercentage);

// Wide windows show a navigation rail beside the page, narrow ones a bar below it.
inline constexpr int kRailMinWidth = 800;
inline bool usesNavigationRail(int windowWidth) { return windowWidth >= kRailMinWidth; }

// What a quick action does; the home page fills them in (an empty one does nothing).
struct QuickActionHandlers {
  std::function<void(int count)> practice;
  std::function<void(const std::string& tabId)> selectTabOverFirstRoute;
  std::function<void()> book;
  std::function<void()> messages;
  std::function<void()> logbookEntry;
  std::function<void()> exam;
};

// A delivered type text: consumed by the caller first; carried out only when it names one of
// `available`. Returns the action carried out, if any.
std::optional<app_links::AppQuickAction> carryOutQuickAction(const std::string& type,
                                                             const std::vector<app_links::AppQuickAction>& available,
                                                             double goalPercentage, const QuickActionHandlers& handlers);

}  // namespace homepage
