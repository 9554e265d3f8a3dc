/*
 * Decides which sub-tabs the driving-school page offers, in what order, and which one another page
 * has asked for. The candidates are built with tests that read the provider, and the visible ones
 * are filtered from them. Before the shop has answered, the entries that depend on it are held
 * back; afterwards they are merged into the list already shown. A requested key waits in one
 * shared holder, whose listeners are told of a change, and is then matched against the visible
 * tabs.
 */
#include "screens/homepage/drivingschool_tab/driving_school_tabs.h"

#include <algorithm>
#include <cmath>

#include "provider/api/api_provider.h"

namespace homepage::drivingschool_tab {

namespace {

// An empty text has no such character either, so it counts as blank.
bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\n\r\f\v") == std::string::npos; }

}  // namespace

bool hasOpenBalance(const models::V2StudentEducation& education) {
  return education.openBalance && !std::isnan(*education.openBalance) && *education.openBalance >= 0;
}

bool studentPaymentsTabIsAvailable(const provider::ApiProvider& provider) {
  const auto& shop = provider.shop;
  if (!shop) return false;
  return shop->balance.has_value() || shop->topUpEnabled || !shop->payments.empty();
}

std::vector<TabInfo> buildTabs(const provider::ApiProvider& provider) {
  using provider::features::students;
  const provider::ApiProvider* p = &provider;
  // The closure keeps the two pointers, not copies of the text, so it may only be given string
  // literals.
  auto label = [](const char* text, const char* icon) { return [text, icon] { return TabLabel{text, icon}; }; };
  std::vector<TabInfo> tabs;
  tabs.push_back({kAppointmentsTabKey, label("Termine", "event"), TabPage::studentAppointments,
                  [p](const models::V2DrivingSchool*) { return p->isFeatureEnabled(students); }});
  tabs.push_back(
      {std::nullopt, label("Termine", "event"), TabPage::employeeAppointments,
       [p](const models::V2DrivingSchool*) { return p->isFeatureEnabled(provider::features::employeeAppointments); }});
  tabs.push_back(
      {kMessagesTabKey, label("Nachrichten", "event"), TabPage::studentMessages, [p](const models::V2DrivingSchool*) {
         // Existing chats keep the tab even when the messages feature is off.
         return p->isFeatureEnabled(provider::features::messages) || !p->chats.empty();
       }});
  tabs.push_back({std::nullopt, label("Aufgaben", "school"), TabPage::studentTodo, [p](const models::V2DrivingSchool*) {
                    if (!p->isFeatureEnabled(students)) return false;
                    const auto& education = p->education;
                    if (education && !education->toDos.empty()) return true;
                    // A balance known from the shop overrides the education's: with no to-dos and
                    // an open balance of 0, the tab shows while the shop has no balance and goes
                    // once it has one.
                    const bool noShopBalance = !p->shop || !p->shop->balance;
                    return education && hasOpenBalance(*education) && noShopBalance;
                  }});
  tabs.push_back(
      {std::nullopt, label("Zahlungen", "account_balance_wallet_outlined"), TabPage::studentPayments,
       [p](const models::V2DrivingSchool*) { return p->isFeatureEnabled(students) && studentPaymentsTabIsAvailable(*p); }});
  tabs.push_back({std::nullopt, label("Praxis", "school"), TabPage::studentPractical, [p](const models::V2DrivingSchool*) {
                    return p->isFeatureEnabled(students) && p->education && !p->education->educationCardEntries.empty();
                  }});
  tabs.push_back({std::nullopt, label("Theorie", "book"), TabPage::studentTheoretical, [p](const models::V2DrivingSchool*) {
                    return p->isFeatureEnabled(students) && p->education && !p->education->curricula.empty();
                  }});
  return tabs;
}

std::vector<TabInfo> visibleTabs(const provider::ApiProvider& provider) {
  const models::V2DrivingSchool* school = provider.student && provider.student->drivingSchool
                                              ? provider.student->drivingSchool.get()
                                              : nullptr;
  std::vector<TabInfo> out;
  for (auto& tab : buildTabs(provider))
    if (tab.isVisible(school)) out.push_back(std::move(tab));
  return out;
}

std::vector<TabInfo> tabsBeforeShop(const provider::ApiProvider& provider) {
  std::vector<TabInfo> out;
  for (auto& tab : visibleTabs(provider)) {
    if (tab.page == TabPage::studentPayments) continue;
    // Without to-dos the tab rests on the open balance alone, which a shop balance could still
    // overrule.
    if (tab.page == TabPage::studentTodo && !(provider.education && !provider.education->toDos.empty())) continue;
    out.push_back(std::move(tab));
  }
  return out;
}

std::vector<TabInfo> tabsWithShop(std::vector<TabInfo> shown, const provider::ApiProvider& provider, bool shopFailed) {
  const bool unknownShop = shopFailed && !provider.shop && provider.isFeatureEnabled(provider::features::students);
  for (auto& tab : buildTabs(provider)) {
    if (tab.page != TabPage::studentPayments && tab.page != TabPage::studentTodo) continue;
    // The null school is harmless, as no test built above reads its argument.
    const bool wanted = tab.isVisible(nullptr) || (tab.page == TabPage::studentPayments && unknownShop);
    if (!wanted) continue;
    // A page already shown is skipped, so merging twice adds no duplicate.
    if (std::any_of(shown.begin(), shown.end(), [&](const TabInfo& t) { return t.page == tab.page; })) continue;
    // The pages are listed in the candidates' order.
    auto at = std::find_if(shown.begin(), shown.end(), [&](const TabInfo& t) { return t.page > tab.page; });
    // This relies on TabPage being declared in the order buildTabs uses. With pages 0, 2, 5 shown,
    // to-do (3) goes before 5, then payments (4) between them: 0, 2, 3, 4, 5. With no later page
    // it goes to the end.
    shown.insert(at, std::move(tab));
  }
  return shown;
}

void DrivingSchoolTargetTab::set(std::optional<std::string> key) {
  // Setting the same key again notifies nobody, so the value must be cleared before a repeated
  // request is noticed.
  if (key == _value) return;
  _value = std::move(key);
  notifyListeners();
}

DrivingSchoolTargetTab& drivingSchoolTargetTabProvider() {
  static DrivingSchoolTargetTab holder;
  return holder;
}

std::optional<std::size_t> targetTabIndex(const std::vector<TabInfo>& tabs, const std::optional<std::string>& target) {
  // Without this, an absent target would equal the first tab that has no key.
  if (!target) return std::nullopt;
  for (std::size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i].key == target) return i;
  return std::nullopt;
}

std::string displayName(const models::V2DrivingSchool& school) {
  if (school.whiteLabel && !isBlank(school.whiteLabel->nameInApp)) return school.whiteLabel->nameInApp;
  return school.name;
}

}  // namespace homepage::drivingschool_tab
