// The signed-in student's settings list (the body of the home page's settings destination):
// the profile header, the student's card, every settings page and action, "Debug" with
// DEBUG_LICENSE, "Abmelden" and the version line; and the pages of the settings routes.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/toolkit/color.h"

namespace provider {
class ApiProvider;
class HelpNotifier;
}  // namespace provider

namespace homepage::settings_tab {

struct SettingsListServices {
  // The sign-out after the confirmation (fetcher::logout, then the data fetcher, when not given).
  std::function<async::Task<void>()> logout;
  // The profile's own sign-out after a deleted account (the same logout when not given).
  std::function<async::Task<void>()> profileSignOut;
  // The help centre "Hilfe" opens (the program's when not given).
  provider::HelpNotifier* help = nullptr;
};

// One entry of the list as data: its label (German, looked up, unless `lookedUp` is false),
// icon, whether it stands in the upper card, and what a tap does.
struct SettingsEntry {
  std::string label;
  std::string icon;
  std::function<void(Gtk::Widget& context)> action;
  bool inCard = false;
  bool lookedUp = true;
  bool withoutStudent = false;  // offered to an instructor's account, which has no student
};

// "Version: {version}\nBuild: {build}\nFahrschule {school}".
std::string versionText(const std::string& version, const std::string& build, const std::string& school);

class SettingsOptionsList : public Gtk::Box {
 public:
  SettingsOptionsList(provider::ApiProvider& provider, toolkit::Color cardColor, toolkit::Color dividerColor,
                      SettingsListServices services = {});

  // The entries the student's data and the school's features show now, in their order (without
  // the header, the card tile, "Debug" and "Abmelden").
  std::vector<SettingsEntry> entries();
  // Opens the mail to the maker; its address goes to the clipboard when no mail program takes it.
  void writeToMaker();
  void openPrivacyPage();
  // Asks "Möchtest du dich wirklich abmelden?"; confirming runs the logout.
  void confirmLogout();
  const std::string& version() const { return _version; }

 protected:
  void on_map() override;

 private:
  void _rebuild();
  void _openProfile();

  provider::ApiProvider& _provider;
  toolkit::Color _cardColor, _dividerColor;
  SettingsListServices _services;
  std::string _version;
  bool _versionRead = false;
  Gtk::Label* _versionLabel = nullptr;
  async::Subscription _listening;
  async::Liveness _liveness;
};

// The pages of the routes feedback, languageSettingTab, notificationSettingTab,
// themeSettingsTab and myQrCode, over `provider`.
void registerSettingsPages(provider::ApiProvider& provider);

}  // namespace homepage::settings_tab
