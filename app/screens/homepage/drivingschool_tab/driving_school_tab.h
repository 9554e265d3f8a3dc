// The student's driving-school page, the home page's destination "education": the school's
// name or logo, the contact and export actions, and a row of sub-tabs chosen once the education
// is loaded (a loading or failure view before). Sub-tabs whose pages belong to later work show
// an empty page.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/toolkit/color.h"
#include "screens/homepage/drivingschool_tab/driving_school_tabs.h"

namespace provider {
class ApiProvider;
class LiveVotingApi;
}  // namespace provider

namespace frame {
class ThemeUseWhitelabelPreferenceNotifier;
}

namespace homepage::drivingschool_tab {

// The app-bar button "Fahrschule kontaktieren": opens the school's contact page.
Gtk::Widget* makeDrivingSchoolContactButton(provider::ApiProvider& provider, toolkit::Color color);

class DrivingSchoolTab : public Gtk::Box {
 public:
  // Both holders must outlive the page.
  DrivingSchoolTab(provider::ApiProvider& provider, frame::ThemeUseWhitelabelPreferenceNotifier& whitelabel,
                   DrivingSchoolTargetTab& target = drivingSchoolTargetTabProvider());
  ~DrivingSchoolTab() override;

  // The sub-tabs offered, fixed once the education was first there; empty before.
  const std::vector<TabInfo>& tabs() const { return _tabs; }
  std::size_t selectedTab() const { return _selected; }
  void selectTab(std::size_t index);
  bool retrying() const { return _retrying; }

 private:
  void _update();
  void _startLoads();
  void _applyTarget();
  void _buildTabs();
  void _fillAppBar();
  void _fillTabRow();
  void _addVotingCard();
  void _showBody();
  Gtk::Widget* _statusView();
  bool _appointmentsCondition() const;
  async::Task<void> _retry();

  provider::ApiProvider& _provider;
  frame::ThemeUseWhitelabelPreferenceNotifier& _whitelabel;
  DrivingSchoolTargetTab& _target;
  bool _retrying = false;
  bool _tabsMade = false;
  std::vector<TabInfo> _tabs;
  std::size_t _selected = 0;
  std::optional<std::string> _shopLoadedFor;
  // The sub-tabs are chosen once the first shop request has ended: the payments and to-do
  // tests read the shop, and an answer arriving after the education would come too late.
  bool _shopSettled = false;
  bool _educationRequested = false;
  // The classroom voting of this page's provider, so the card asks the student's own server;
  // declared before the slots, so it outlives the card.
  std::unique_ptr<provider::LiveVotingApi> _votingApi;
  Gtk::Box _appBarSlot{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box _votingSlot{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box _tabRowSlot{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Overlay _body;
  Gtk::Box _bodySlot{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Stack _pages;
  Gtk::Button _bookingButton;
  std::vector<Gtk::Button*> _tabButtons;
  // What the tab row shows (texts, colours, selection, whether the messages tab has a badge):
  // the row is built anew only when that changed, as a new badge slides and fades in again.
  std::string _tabRowShown;
  async::Subscriptions _subscriptions;
  async::PendingCall _clearTarget;
  async::Liveness _liveness;
};

// The page of the home page's destination "education".
Gtk::Widget* makeDrivingSchoolTab(provider::ApiProvider& provider);

}  // namespace homepage::drivingschool_tab
