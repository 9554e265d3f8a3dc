// The signed-in home page: the destinations (learning, driving school, logbook, calendar for
// employees, settings) behind a navigation rail on wide windows or a bar below the page on
// narrow ones; question links, quick actions and the push messages of a live-voting round are
// carried out while it is shown.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "platform/toolkit/provider_scope.h"
#include "screens/app_links/app_link_navigation.h"
#include "screens/homepage/home_destinations.h"

namespace provider {
class ApiProvider;
}
namespace notifications {
struct ParsedRemoteMessage;
}

namespace homepage {

class DesktopNavigatorProvider;

// The page of each destination (managed widgets, built when the tab is first selected and kept
// while the destinations stay the same). The learning and logbook pages are given by their own
// features; the rest have defaults.
struct HomeTabPages {
  std::function<Gtk::Widget*()> learning;
  std::function<Gtk::Widget*()> education;
  std::function<Gtk::Widget*()> logbook;
  std::function<Gtk::Widget*()> calendar;
  std::function<Gtk::Widget*()> settings;
};

struct HomePageServices {
  HomeTabPages pages;
  // practice, book, messages, logbookEntry and exam; the tab selections are the page's own.
  QuickActionHandlers quickActions;
  // The goal's total percentage (default: the learning state over the student's goal).
  std::function<double()> goalPercentage;
  // Where links come from and where the pending quick action waits (the program's, handed in
  // at start); without them the page has holders of its own, which nothing reaches.
  app_links::AppLinkFacility* links = nullptr;
  app_links::FrameQuickActions* pendingQuickActions = nullptr;
  // Once the page is first shown: the question-catalogue dialog, when there is a choice the
  // student has not seen yet (the program's; none by default).
  bool questionCatalogDialog = false;
  // Hands the launcher its shortcuts when they change; this desktop's launcher takes none.
  std::function<void(const std::vector<app_links::AppQuickAction>&)> setShortcuts;
};

class HomePageScreen : public toolkit::ProviderScope {
 public:
  explicit HomePageScreen(provider::ApiProvider& provider, HomePageServices services = {});
  ~HomePageScreen() override;

  // The nested navigator of the home page shown now on a wide window, or null.
  static DesktopNavigatorProvider* desktopNavigatorProvider();

  const std::vector<Destination>& destinations() const { return _destinations; }
  const std::string& selectedTab() const;
  void selectTab(const std::string& tabId);
  bool showsRail() const { return _rail; }
  // The shortcut text last handed to the launcher.
  const std::string& shortcutKey() const { return _shortcutKey; }

 protected:
  void on_map() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void _startListening();
  void _update();
  void _buildChrome();
  void _showSelectedPage();
  // A holder showing the destination's kept page, built first when there is none.
  Gtk::Widget* _buildPage(const Destination& destination);
  // The destination's page in its DestinationProvider (not managed).
  Gtk::Widget* _makePage(const Destination& destination);
  void _onQuickAction(const std::string& type);
  // A push message that a live-voting round started, while the program is in front.
  void _onVotingStarted(const notifications::ParsedRemoteMessage& message);
  std::vector<app_links::AppQuickAction> _availableQuickActions() const;

  provider::ApiProvider& _provider;
  HomePageServices _services;
  std::vector<Destination> _destinations;
  std::string _shortcutKey;
  bool _rail = false;
  bool _firstShowDone = false;
  Gtk::Box _root;
  Gtk::Box* _pageSlot = nullptr;
  DesktopNavigatorProvider* _desktop = nullptr;
  std::vector<std::pair<std::string, Gtk::Widget*>> _tabButtons;
  // Each destination's page once built (not managed: the holders that show it let it go before
  // they are deleted), so a return to a tab shows it as it was left instead of building it again.
  std::map<std::string, std::unique_ptr<Gtk::Widget>> _keptPages;
  // Stand-ins for what was not handed in; they outlive the subscriptions to them.
  app_links::ProgramAppLinks _ownLinks;
  app_links::FrameQuickActions _ownQuickActions;
  async::Subscriptions _subscriptions;
  async::PendingCall _relayout;
  async::Liveness _liveness;
};

// The employee's own calendar (`EmployeeAppointmentsTab`).
Gtk::Widget* makeEmployeeCalendarTab(provider::ApiProvider& provider);

// The home page on the route homepage (and the settings pages its list opens).
void registerHomePage(provider::ApiProvider& provider, std::function<HomePageServices()> services);

}  // namespace homepage
