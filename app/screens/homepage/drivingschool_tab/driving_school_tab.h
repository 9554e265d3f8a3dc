// The student's driving-school page, the home page's destination "education": the school's
// name (beside its logo), the contact and export actions, and a row of sub-tabs made once the
// education is loaded (a loading or failure view before); the sub-tabs the shop decides join
// when the first shop request has ended. A sub-tab's page is built when it is first shown.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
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

  // The sub-tabs offered: made when the education was first there, joined once by those the
  // shop makes visible; empty before.
  const std::vector<TabInfo>& tabs() const { return _tabs; }
  std::size_t selectedTab() const { return _selected; }
  void selectTab(std::size_t index);
  bool retrying() const { return _retrying; }

 private:
  // One button of the tab row, with what a change of the selection recolours.
  struct TabButton {
    TabPage page{};
    Gtk::Button* button = nullptr;
    Gtk::Box* content = nullptr;
    Gtk::Image* icon = nullptr;
    Gtk::Label* name = nullptr;
  };

  void _update();
  void _startLoads();
  void _applyTarget();
  void _buildTabs();
  void _addShopTabs();
  // Builds the page of the selected sub-tab when it is shown for the first time.
  void _ensurePage(std::size_t index);
  void _fillAppBar();
  Gtk::Widget* _title();
  void _fillTabRow();
  void _markSelected();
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
  // Per entry of `_tabs`: its page, once built (null before it is first shown).
  std::vector<Gtk::Widget*> _tabPages;
  std::size_t _selected = 0;
  std::optional<std::string> _shopLoadedFor;
  // The first shop request has ended (and whether it failed); the payments and to-do sub-tabs
  // the shop makes visible are added then, once.
  bool _shopSettled = false;
  bool _shopFailed = false;
  bool _shopTabsAdded = false;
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
  std::vector<TabButton> _tabButtons;
  // The app bar is made again only when its colours change; the title and the export action
  // change in place, so neither the logo's fade nor the keyboard focus on an action is lost.
  std::string _barShown;
  std::string _titleShown;
  Gtk::Box* _titleSlot = nullptr;
  Gtk::Widget* _exportButton = nullptr;
  // What the tab row shows besides the selection (texts, colours, whether the messages tab has a
  // badge): the row is built anew only when that changed, as a new badge slides and fades in
  // again; a new selection only recolours the buttons.
  std::string _tabRowShown;
  async::Subscriptions _subscriptions;
  async::PendingCall _clearTarget;
  async::Liveness _liveness;
};

// The page of the home page's destination "education".
Gtk::Widget* makeDrivingSchoolTab(provider::ApiProvider& provider);

}  // namespace homepage::drivingschool_tab
