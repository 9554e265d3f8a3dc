/*
 * Turns the state of the data provider into the home page's tabs and quick actions, without
 * touching a widget. destinationInputsFromApi and quickActionInputsFromApi reduce the provider to
 * plain flags, and the list of tabs is decided from those flags alone. Nothing is cached, so a
 * caller that wants to notice a change has to ask again and compare. carryOutQuickAction maps a
 * delivered type text to one of the handlers supplied by the page.
 */
#include "screens/homepage/home_destinations.h"

#include <algorithm>

#include "flavors/flavor.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/driving_school_tabs.h"

namespace homepage {

using app_links::AppQuickAction;

DestinationInputs destinationInputsFromApi(const provider::ApiProvider& provider) {
  DestinationInputs inputs;
  inputs.drivingSchoolTab = provider.isFeatureEnabled(provider::features::students);
  inputs.logbook = provider.isFeatureEnabled(provider::features::logbook);
  inputs.employee = provider.isEmployee();
  inputs.student = provider.student != nullptr;
  return inputs;
}

std::vector<Destination> buildDestinations(const DestinationInputs& inputs) {
  std::vector<Destination> out;
  // An employee who also has a student keeps this tab. With employee true, student false and both
  // features on, the result is education, logbook, calendar, settings.
  if (inputs.student || !inputs.employee) out.push_back({kLearningTab, "Lernen", "school"});
  if (inputs.drivingSchoolTab) out.push_back({kEducationTab, "Ausbildung", "directions_car"});
  if (inputs.logbook) out.push_back({kLogbookTab, "Fahrten", "menu_book"});
  if (inputs.employee) out.push_back({kCalendarTab, "Kalender", "calendar_today"});
  // Added without a condition, so the list is never empty; the home page calls front() on it
  // unchecked.
  out.push_back({kSettingsTab, "Einstellungen", "emblem-system-symbolic"});
  return out;
}

namespace {

bool partnerLearning(const provider::ApiProvider& provider) {
  // The flavor is read only once one is set, and the student only once there is one.
  if (!flavors::F::isSet() || !provider.student) return false;
  const auto flavor = flavors::F::appFlavor();
  if (flavor == flavors::Flavor::startup) return provider.student->ubriID.has_value();
  if (flavor == flavors::Flavor::nalvoria) return provider.isFeatureEnabled(provider::features::nalvoriaLink);
  return false;
}

}  // namespace

app_links::QuickActionInputs quickActionInputsFromApi(const provider::ApiProvider& provider) {
  app_links::QuickActionInputs inputs;
  inputs.partnerLearning = partnerLearning(provider);
  const auto models = provider.questionCalculator.examModels();
  inputs.activeExamModels = std::any_of(models.begin(), models.end(), [](const auto& model) {
    return model && !model->doneSince && !model->expiredSince;
  });
  inputs.drivingSchoolTab = provider.isFeatureEnabled(provider::features::students);
  // The driving-school tab's own test of its messages sub-tab.
  inputs.messagesTab = false;
  for (const auto& tab : drivingschool_tab::buildTabs(provider))
    if (tab.key == std::string(drivingschool_tab::kMessagesTabKey))
      inputs.messagesTab = tab.isVisible(provider.student ? provider.student->drivingSchool.get() : nullptr);
  inputs.lessonBooking = provider.isFeatureEnabled(provider::features::drivingLessonBooking);
  // Stricter than the logbook tab, which needs the feature alone: the tab can be shown while this
  // is false.
  inputs.logbook = provider.isFeatureEnabled(provider::features::logbook) && provider.logbook != nullptr;
  inputs.employee = provider.isEmployee();
  return inputs;
}

int practiceQuestionCount(double goalPercentage) {
  // A bound belongs to the larger set: 29.9 gives 10, 30 gives 20 and 60 gives 30.
  if (goalPercentage < 30) return 10;
  if (goalPercentage < 60) return 20;
  return 30;
}

std::optional<AppQuickAction> carryOutQuickAction(const std::string& type, const std::vector<AppQuickAction>& available,
                                                  double goalPercentage, const QuickActionHandlers& handlers) {
  const auto action = app_links::quickActionFromType(type);
  // An unknown text and a known action that is not available end alike: nullopt, and no handler
  // runs.
  if (!action || std::find(available.begin(), available.end(), *action) == available.end()) return std::nullopt;
  auto call = [](const std::function<void()>& handler) {
    if (handler) handler();
  };
  switch (*action) {
    case AppQuickAction::practice:
      if (handlers.practice) handlers.practice(practiceQuestionCount(goalPercentage));
      break;
    case AppQuickAction::learnExternal:
      if (handlers.selectTabOverFirstRoute) handlers.selectTabOverFirstRoute(kLearningTab);
      break;
    case AppQuickAction::book: call(handlers.book); break;
    case AppQuickAction::messages: call(handlers.messages); break;
    case AppQuickAction::logbookEntry: call(handlers.logbookEntry); break;
    case AppQuickAction::exam: call(handlers.exam); break;
    case AppQuickAction::employeeAppointments:
      if (handlers.selectTabOverFirstRoute) handlers.selectTabOverFirstRoute(kCalendarTab);
      break;
  }
  // Returned even if the matching handler was empty: a value means the action was accepted, not
  // that something ran.
  return action;
}

}  // namespace homepage
