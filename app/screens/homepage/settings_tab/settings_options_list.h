// The signed-in student's settings list (the body of the home page's settings destination):
// the profile header, the settings pages, "Debug" with DEBUG_LICENSE, "Abmelden" and the
// version line; and the thin settings pages of the routes it opens.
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
}

namespace homepage::settings_tab {

struct SettingsListServices {
  // The sign-out after the confirmation (fetcher::logout, then the data fetcher, when not given).
  std::function<async::Task<void>()> logout;
  // The profile's own sign-out after a deleted account (the same logout when not given).
  std::function<async::Task<void>()> profileSignOut;
};

// One entry of the list as data: its German label, icon, and what a tap does.
struct SettingsEntry {
  std::string label;
  std::string icon;
  std::function<void(Gtk::Widget& context)> action;
};

// "Version: {version}\nBuild: {build}\nFahrschule {school}".
std::string versionText(const std::string& version, const std::string& build, const std::string& school);

class SettingsOptionsList : public Gtk::Box {
 public:
  SettingsOptionsList(provider::ApiProvider& provider, toolkit::Color cardColor, toolkit::Color dividerColor,
                      SettingsListServices services = {});

  // The entries down from "Sprache", in their order (without the header, "Debug" and "Abmelden").
  static std::vector<SettingsEntry> pageEntries();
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

// The pages of the routes languageSettingTab, notificationSettingTab and themeSettingsTab.
void registerSettingsPages();
// A settings page: the app bar with its title over a scrolling, centred body (may be null).
Gtk::Widget* makeSettingsPage(const std::string& title, Gtk::Widget* content = nullptr);

}  // namespace homepage::settings_tab
