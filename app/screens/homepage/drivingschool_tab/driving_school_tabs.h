// The driving-school tab's rules, without a display: the seven candidate sub-tabs and when each
// is offered, the holder through which another page asks for a sub-tab, and the small tests of
// the education and the shop they read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/models/account.h"
#include "models/models/communication.h"
#include "models/models/booking.h"
#include "models/models/education.h"
#include "platform/async/change_notifier.h"

namespace provider {
class ApiProvider;
}

namespace homepage::drivingschool_tab {

// Which page a sub-tab shows; the view maps each to its page.
enum class TabPage {
  studentAppointments,
  employeeAppointments,
  studentMessages,
  studentTodo,
  studentPayments,
  studentPractical,
  studentTheoretical
};

struct TabLabel {
  std::string text;  // looked up when shown
  std::string icon;  // a design icon name
};

struct TabInfo {
  std::optional<std::string> key;  // "appointments" and "messages" only
  std::function<TabLabel()> label;
  TabPage page;
  // Whether the sub-tab is offered; the tests consult the data provider, not the school.
  std::function<bool(const models::V2DrivingSchool* school)> isVisible;
};

inline constexpr const char* kAppointmentsTabKey = "appointments";
inline constexpr const char* kMessagesTabKey = "messages";

// The seven candidates in their fixed order. The tests read `provider` when called, so it must
// outlive the list.
std::vector<TabInfo> buildTabs(const provider::ApiProvider& provider);
// The candidates whose test holds for the student's school.
std::vector<TabInfo> visibleTabs(const provider::ApiProvider& provider);
// The sub-tabs shown before the first shop request has ended: the visible ones without those the
// shop decides (payments, and to-do by the open balance alone), so that a slow shop holds back
// none of the others.
std::vector<TabInfo> tabsBeforeShop(const provider::ApiProvider& provider);
// `shown` with the sub-tabs the shop now makes visible added in their places of the fixed order;
// none is removed, and those shown keep their order. When the shop could not be read and none is
// cached, the payments sub-tab still comes for a student, to say so where the payments would be.
std::vector<TabInfo> tabsWithShop(std::vector<TabInfo> shown, const provider::ApiProvider& provider,
                                  bool shopFailed = false);

// An open balance is present and not negative (exactly 0 counts).
bool hasOpenBalance(const models::V2StudentEducation& education);
// The payments sub-tab: a cached shop with a balance, top-ups or payments.
bool studentPaymentsTabIsAvailable(const provider::ApiProvider& provider);

// The sub-tab another page asks for, by its key; the tab selects it and clears the value.
class DrivingSchoolTargetTab : public async::ChangeNotifier {
 public:
  const std::optional<std::string>& value() const { return _value; }
  void set(std::optional<std::string> key);

 private:
  std::optional<std::string> _value;
};
// The program's one holder, for the life of the program.
DrivingSchoolTargetTab& drivingSchoolTargetTabProvider();

// Which visible tab a target selects: the first whose key equals it; none for an absent target
// or one no visible tab carries.
std::optional<std::size_t> targetTabIndex(const std::vector<TabInfo>& tabs, const std::optional<std::string>& target);

// The name under which the program shows a school: the white label's name in the app when it
// is not blank (kept as stored), else the school's name.
std::string displayName(const models::V2DrivingSchool& school);

}  // namespace homepage::drivingschool_tab
