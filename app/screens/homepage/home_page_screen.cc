/*
 * Builds the home page widget and keeps its tabs, pages and shortcuts in step with the data
 * provider. The constructor fills in missing services, selects the first tab and builds the
 * chrome; after that, provider changes arrive through _update and width changes through
 * on_size_allocate, and both may rebuild the chrome. The selected tab lives in the
 * HomeTabSelection provided by the page, so it survives such a rebuild. Pages are owned by
 * _keptPages and only lent to short-lived holders. Listening for links, quick actions and push
 * messages starts after the first map.
 */
#include "screens/homepage/home_page_screen.h"

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <algorithm>

#include "frame/theme.h"
#include "frame/routes.h"
#include "screens/calendar/employee_appointments_tab.h"
#include "screens/exam/exam_timeout_notice.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "provider/api/api_provider.h"
#include "provider/live_voting/live_voting_api.h"
#include "screens/homepage/desktop_navigator.h"
#include "screens/homepage/drivingschool_tab/driving_school_tab.h"
#include "screens/homepage/question_catalog_dialog.h"
#include "screens/homepage/drivingschool_tab/driving_school_tabs.h"
#include "screens/homepage/destination_provider.h"
#include "screens/homepage/settings_tab/settings_options_list.h"
#include "screens/live_voting/live_voting_list.h"
#include "utils/notifications/notifications_service.h"
#include "screens/profile/profile_screen.h"
#include "widgets/tavik/rive_tab_icon.h"
#include "widgets/tavik/simple_app_bar.h"

namespace homepage {

namespace {

using app_links::AppQuickAction;

// Returns a reference to the pointer, so the same call serves for reading and assigning. It is
// shared by all home pages, hence the check against _desktop before one of them clears it.
DesktopNavigatorProvider*& shownDesktopNavigator() {
  static DesktopNavigatorProvider* value = nullptr;
  return value;
}

const char* kTabCss =
    ".home-tab { border-radius: 16px; padding: 4px 12px; }"
    ".home-tab.selected { background-image: none; background-color: alpha(@tk_primary, 0.18); }"
    ".home-bar { border-top: 1px solid alpha(@tk_onSurface, 0.12); padding: 4px; }"
    ".home-rail { border-right: 1px solid alpha(@tk_onSurface, 0.12); padding: 12px 4px; }";

void addTabCss(Gtk::Widget& widget) {
  // Parsed once, on the first call, and shared by the bar and its buttons. A provider added to a
  // style context covers that widget only and not its children, so the buttons need their own
  // call.
  static Glib::RefPtr<Gtk::CssProvider> provider = [] {
    auto css = Gtk::CssProvider::create();
    try {
      css->load_from_data(kTabCss);
    } catch (const Glib::Error&) {
      // Without the theme's colour names (tests with no theme) the tabs keep GTK's look.
      css->load_from_data(".home-tab { border-radius: 16px; }");
    }
    return css;
  }();
  widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// A titled page without a back button. The body may be null, which leaves the title bar alone;
// _makePage uses it that way for a tab that has no page.
Gtk::Widget* plainPage(const std::string& title, Gtk::Widget* body) {
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  page->get_style_context()->add_class("tavik-scaffold");
  tavik::SimpleAppBarOptions bar;
  bar.title = Gtk::manage(new Gtk::Label(title));
  bar.automaticallyImplyLeading = false;
  page->pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
  if (body) page->pack_start(*body, true, true);
  page->show_all();
  return page;
}

// Shows a kept destination page: takes it from the holder that showed it before, and lets it go
// when it is destroyed itself, before GTK destroys its children (a navigator deletes the pages it
// removes; a kept page outlives them).
class KeptPageHolder : public Gtk::Box {
 public:
  explicit KeptPageHolder(Gtk::Widget& page) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    // A widget can have one parent only, and the previous holder may still exist when the new one
    // is built. Detaching does not delete the page, because it is not managed and _keptPages owns
    // it.
    if (auto* parent = page.get_parent()) parent->remove(page);
    pack_start(page, true, true);
    page.show();
    g_signal_connect(gobj(), "destroy", G_CALLBACK(+[](GtkWidget* holder, gpointer) {
                       // The list is a copy, so removing children while walking it is fine;
                       // g_list_free releases the list and not the widgets.
                       GList* children = gtk_container_get_children(GTK_CONTAINER(holder));
                       for (GList* at = children; at; at = at->next)
                         gtk_container_remove(GTK_CONTAINER(holder), GTK_WIDGET(at->data));
                       g_list_free(children);
                     }),
                     nullptr);
  }
};

// A route of the root navigator whose page was built by the caller.
class BuiltPageRoute : public toolkit::Route {
 public:
  explicit BuiltPageRoute(std::function<Gtk::Widget*()> build) : _build(std::move(build)) {}
  Gtk::Widget* buildPage(toolkit::Navigator&) override { return _build(); }

 private:
  std::function<Gtk::Widget*()> _build;
};

}  // namespace

Gtk::Widget* makeEmployeeCalendarTab(provider::ApiProvider& provider) {
  return Gtk::manage(new screens::calendar::EmployeeAppointmentsTab(provider));
}

// The order matters: the selection has to be provided before anything reads it, and a tab has to
// be selected before _buildChrome shows its page. The default factories hold the provider by
// reference, so it must outlive this page.
HomePageScreen::HomePageScreen(provider::ApiProvider& provider, HomePageServices services)
    : _provider(provider), _services(std::move(services)), _root(Gtk::ORIENTATION_VERTICAL, 0) {
  provide(std::make_shared<tavik::HomeTabSelection>());
  auto& pages = _services.pages;
  if (!pages.education) pages.education = [&provider] { return drivingschool_tab::makeDrivingSchoolTab(provider); };
  if (!pages.calendar) pages.calendar = [&provider] { return makeEmployeeCalendarTab(provider); };
  if (!pages.settings) {
    pages.settings = [&provider] {
      // The list is built by a callback, so the theme is read when the list is made and not when
      // the home page is.
      return Gtk::manage(new profile::ProfileAvatarScreen(provider, [&provider]() -> Gtk::Widget* {
        // White cards on the light page; in dark the theme's cards, which its texts are made for.
        const auto theme = frame::themeInForce();
        const bool light = theme.brightness == toolkit::Brightness::light;
        return Gtk::manage(
            new settings_tab::SettingsOptionsList(provider, light ? toolkit::Color(0xFFFFFFFF) : theme.cardColor,
                                                  light ? toolkit::Color(0xFFF2F2F7) : theme.scheme.outlineVariant));
      }));
    };
  }
  if (!_services.goalPercentage) {
    _services.goalPercentage = [&provider] {
      // Without a student or a goal the percentage is 0, which practiceQuestionCount turns into
      // the smallest set, 10 questions.
      if (!provider.student || !provider.student->goal) return 0.0;
      return provider.questionCalculator.totalPercentage(provider.student->goal->examModelSettings.toVector());
    };
  }
  // The page's own holders are members and already constructed when this body runs, so their
  // addresses can be taken here.
  if (!_services.links) _services.links = &_ownLinks;
  if (!_services.pendingQuickActions) _services.pendingQuickActions = &_ownQuickActions;
  get_style_context()->add_class("tavik-home");
  add(_root);
  _root.show();
  _destinations = buildDestinations(destinationInputsFromApi(_provider));
  ProviderScope::of<tavik::HomeTabSelection>(*this).select(_destinations.front().id);
  _buildChrome();
  _subscriptions.add(_provider.addListener([this] { _update(); }));
  // _destinations was filled just above, so unless the provider has changed since, this call finds
  // the tabs equal and only works out the shortcuts.
  _update();
}

// Cancels a rebuild that is still waiting. The shared pointer is cleared only if it is this page's
// navigator, so a newer home page that has registered its own keeps it.
HomePageScreen::~HomePageScreen() {
  _relayout.cancel();
  if (shownDesktopNavigator() == _desktop) shownDesktopNavigator() = nullptr;
}

DesktopNavigatorProvider* HomePageScreen::desktopNavigatorProvider() { return shownDesktopNavigator(); }

// The cast is there because the scope lookup takes a non-const widget; nothing is changed. The
// result refers to the string inside the selection, so callers here copy it before they go on to
// select another tab.
const std::string& HomePageScreen::selectedTab() const {
  return ProviderScope::of<tavik::HomeTabSelection>(const_cast<HomePageScreen&>(*this)).selectedTabId();
}

// Runs at each mapping, but the part after the exchange runs once: std::exchange returns the old
// value, false the first time and true from then on. Without that, each return to the page would
// subscribe again and messages would be handled twice.
void HomePageScreen::on_map() {
  ProviderScope::on_map();
  // Each return to the home page (an exam that ran out of time, say) shows what waited for it.
  async::post(_liveness.guard(), [this] { screens::exam::ExamTimeoutNotice::showPending(*this); });
  if (std::exchange(_firstShowDone, true)) return;
  // On a later turn: the page is mapped while the navigator is still pushing it, and a link's
  // page must come in above it.
  async::post(_liveness.guard(), [this] { _startListening(); });
}

void HomePageScreen::_startListening() {
  // Gives the link code this widget, or null once the page is gone. The guard is needed because
  // the spawned work can finish after the page has been destroyed.
  auto context = [guard = _liveness.guard(), this]() -> Gtk::Widget* { return guard ? this : nullptr; };
  async::spawn(app_links::AppLinkNavigationService::handleInitialUri(context, _provider, *_services.links));
  if (_services.questionCatalogDialog) async::spawn(showQuestionCatalogDialogIfNew(context, &_provider));
  _subscriptions.add(app_links::AppLinkNavigationService::handleIncomingLinks(context, _provider, *_services.links));
  _subscriptions.add(_services.pendingQuickActions->listen([this](const std::string& type) {
    // Carried out on a later turn: the holder is still delivering this value.
    async::post(_liveness.guard(), [this, type] { _onQuickAction(type); });
  }));
  using notifications::NotificationsService;
  using notifications::ParsedRemoteMessageTopic;
  _subscriptions.add(NotificationsService::listenOnMessage({ParsedRemoteMessageTopic::presentationVote},
                                                           [this](const notifications::ParsedRemoteMessage& message) {
                                                             _onVotingStarted(message);
                                                           }));
  // Here the user has opened the message, so the round is opened directly, without the prompt and
  // without asking whether the page is mapped.
  _subscriptions.add(
      NotificationsService::listenOnMessageOpenedApp({ParsedRemoteMessageTopic::presentationVote},
                                                     [this](const notifications::ParsedRemoteMessage& message) {
                                                       if (message.round)
                                                         live_voting::openLiveVotingRound(*this, _provider, *message.round);
                                                     }));
}

// The refresh is triggered even if the message names no round or the page is hidden; only the
// prompt depends on both.
void HomePageScreen::_onVotingStarted(const notifications::ParsedRemoteMessage& message) {
  provider::liveVotingRefreshProvider().bump();
  // Only over the home page itself: a page pushed above it hides it.
  if (message.round && get_mapped()) live_voting::showLiveVotingStartedPrompt(*this, _provider, *message.round);
}

void HomePageScreen::on_size_allocate(Gtk::Allocation& allocation) {
  ProviderScope::on_size_allocate(allocation);
  // _rail starts as false, so a page first allocated 800 or more wide is built with the bar and
  // switched to the rail one turn later.
  const bool rail = usesNavigationRail(allocation.get_width());
  if (rail == _rail) return;
  // Not during the allocation itself: the new chrome is built on the next turn.
  _relayout.schedule([this] {
    // The width is read again because it may have changed before this turn: going from 790 to 810
    // and back leaves nothing to do.
    const bool now = usesNavigationRail(get_allocated_width());
    if (now == _rail) return;
    _rail = now;
    _buildChrome();
  });
}

// Computed afresh from the provider, so a quick action that arrives late is checked against what
// the user may do now.
std::vector<AppQuickAction> HomePageScreen::_availableQuickActions() const {
  return app_links::availableQuickActions(quickActionInputsFromApi(_provider));
}

// Runs at every provider notification, so it has to be cheap when nothing relevant changed: tabs
// are compared by value and shortcuts by their key, and widgets and launcher are touched only on a
// difference.
void HomePageScreen::_update() {
  auto destinations = buildDestinations(destinationInputsFromApi(_provider));
  if (destinations != _destinations) {
    _destinations = std::move(destinations);
    const std::string selected = selectedTab();
    const bool kept = std::any_of(_destinations.begin(), _destinations.end(),
                                  [&](const auto& d) { return d.id == selected; });
    // The new selection must be in place before _buildChrome, which reads it. If an employee's
    // calendar tab disappears while selected, the first remaining tab takes over.
    if (!kept) ProviderScope::of<tavik::HomeTabSelection>(*this).select(_destinations.front().id);
    // Other destinations may want other pages: every page is built again when next shown.
    _keptPages.clear();
    _buildChrome();
  }
  const auto actions = _availableQuickActions();
  auto key = app_links::shortcutKey(actions);
  if (key != _shortcutKey) {
    _shortcutKey = std::move(key);
    if (_services.setShortcuts) _services.setShortcuts(actions);
  }
}

Gtk::Widget* HomePageScreen::_buildPage(const Destination& destination) {
  // On a first visit operator[] inserts an empty pointer, which the next line fills. Later visits
  // find the page and only wrap it in a new holder.
  auto& kept = _keptPages[destination.id];
  if (!kept) kept.reset(_makePage(destination));
  return Gtk::manage(new KeptPageHolder(*kept));
}

// An empty factory and one that returns null both lead to a page with just the tab's label as
// title, so a tab always has something to show.
Gtk::Widget* HomePageScreen::_makePage(const Destination& destination) {
  const auto& pages = _services.pages;
  std::function<Gtk::Widget*()> factory;
  if (destination.id == kLearningTab) factory = pages.learning;
  else if (destination.id == kEducationTab) factory = pages.education;
  else if (destination.id == kLogbookTab) factory = pages.logbook;
  else if (destination.id == kCalendarTab) factory = pages.calendar;
  else if (destination.id == kSettingsTab) factory = pages.settings;
  Gtk::Widget* page = factory ? factory() : nullptr;
  if (!page) page = plainPage(intl::intl(intl::IntlText(std::string_view(destination.label))), nullptr);
  // Deliberately not managed: the unique_ptr in _keptPages takes ownership, and a managed widget
  // would be deleted by its container as well.
  return new DestinationProvider(destination, *page);
}

// Rebuilds everything below _root for the current _rail, _destinations and selection. The kept
// pages survive, since deleting a holder releases its page first.
void HomePageScreen::_buildChrome() {
  // gtkmm keeps a removed widget alive, so it has to be deleted by hand.
  for (auto* child : _root.get_children()) _root.remove(*child), delete child;
  // These pointers refer to the children just deleted and are reset before anything can use them.
  // At most one of _desktop and _pageSlot is set again below, and _showSelectedPage tells the two
  // layouts apart by that.
  if (shownDesktopNavigator() == _desktop) shownDesktopNavigator() = nullptr;
  _desktop = nullptr;
  _pageSlot = nullptr;
  _tabButtons.clear();
  _root.set_orientation(_rail ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL);

  auto* bar = Gtk::manage(new Gtk::Box(_rail ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL, 8));
  bar->get_style_context()->add_class(_rail ? "home-rail" : "home-bar");
  addTabCss(*bar);
  // In the bar the tabs share one width; in the rail each keeps its own height.
  bar->set_homogeneous(!_rail);
  const std::string selected = selectedTab();
  for (const auto& destination : _destinations) {
    const std::string label = intl::intl(intl::IntlText(std::string_view(destination.label)));
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("home-tab");
    addTabCss(*button);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    Gtk::Widget* icon = nullptr;
    // With a student signed in, the settings tab shows the avatar; otherwise it falls back to the
    // icon like the other tabs.
    if (destination.id == kSettingsTab && _provider.student)
      icon = Gtk::manage(new profile::CurrentUserProfileAvatar(*_provider.student));
    else icon = tavik::RiveTabIcon::forIcon(destination.icon, destination.id);
    column->pack_start(*icon, false, false);
    column->pack_start(*Gtk::manage(new Gtk::Label(label)), false, false);
    button->add(*column);
    toolkit::setAccessible(*button, label, ATK_ROLE_PAGE_TAB);
    // The id is copied, because the loop's reference points into _destinations, which _update may
    // replace while the button exists.
    button->signal_clicked().connect([this, id = destination.id] { selectTab(id); });
    if (destination.id == selected) button->get_style_context()->add_class("selected");
    _tabButtons.push_back({destination.id, button});
    bar->pack_start(*button, false, false);
  }

  auto current = std::find_if(_destinations.begin(), _destinations.end(), [&](const auto& d) { return d.id == selected; });
  // Copied for the same reason: the navigator's builder below holds it and may run later.
  const Destination destination = current != _destinations.end() ? *current : _destinations.front();
  // The rail goes in before the page and so stands at its left; the bar goes in after the page and
  // so lies below it.
  if (_rail) {
    _root.pack_start(*bar, false, false);
    _desktop = Gtk::manage(new DesktopNavigatorProvider([this, destination] { return _buildPage(destination); }));
    shownDesktopNavigator() = _desktop;
    _root.pack_start(*_desktop, true, true);
  } else {
    _pageSlot = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    _pageSlot->pack_start(*_buildPage(destination), true, true);
    _root.pack_start(*_pageSlot, true, true);
    _root.pack_start(*bar, false, false);
  }
  _root.show_all();
}

// An id that is not among the current tabs is ignored and the selection stays. Otherwise the
// selection is set first, because _showSelectedPage takes the tab from there. The chrome is not
// rebuilt; only the "selected" class moves.
void HomePageScreen::selectTab(const std::string& tabId) {
  auto it = std::find_if(_destinations.begin(), _destinations.end(), [&](const auto& d) { return d.id == tabId; });
  if (it == _destinations.end()) return;
  ProviderScope::of<tavik::HomeTabSelection>(*this).select(tabId);
  for (auto& [id, button] : _tabButtons) {
    if (id == tabId) button->get_style_context()->add_class("selected");
    else button->get_style_context()->remove_class("selected");
  }
  _showSelectedPage();
}

void HomePageScreen::_showSelectedPage() {
  const std::string selected = selectedTab();
  auto it = std::find_if(_destinations.begin(), _destinations.end(), [&](const auto& d) { return d.id == selected; });
  if (it == _destinations.end()) return;
  const Destination destination = *it;
  if (_desktop) {
    // The new tab page replaces every page of the nested navigator.
    _desktop->pushAndRemoveUntil([this, destination] { return _buildPage(destination); },
                                 [](const std::string&) { return false; });
    return;
  }
  if (!_pageSlot) return;
  // Deletes the old holder and not the page in it, which stays in _keptPages for the next visit.
  for (auto* child : _pageSlot->get_children()) _pageSlot->remove(*child), delete child;
  _pageSlot->pack_start(*_buildPage(destination), true, true);
  _pageSlot->show_all();
}

// The pending value is consumed before it is judged, so an action that is not available is dropped
// and does not wait for a later moment.
void HomePageScreen::_onQuickAction(const std::string& type) {
  _services.pendingQuickActions->consume();
  // A copy, so that the handlers filled in below do not end up in _services.
  QuickActionHandlers handlers = _services.quickActions;
  // Replaces whatever was handed in, since only the page can select its tabs. The pages above go
  // first; otherwise the tab would change unseen beneath them.
  handlers.selectTabOverFirstRoute = [this](const std::string& tabId) {
    // Back to the first route: every page above it goes.
    if (auto* navigator = toolkit::Navigator::of(*this))
      while (navigator->pop()) {
      }
    selectTab(tabId);
  };
  // The messages are a sub-tab of the driving-school tab; the logbook has no trip editor of its
  // own here, so a new entry starts from the logbook tab.
  if (!handlers.messages)
    handlers.messages = [select = handlers.selectTabOverFirstRoute] {
      // Set before the tab is selected, so that a page built by the selection can already find its
      // target.
      drivingschool_tab::drivingSchoolTargetTabProvider().set(std::string("messages"));
      select(kEducationTab);
    };
  if (!handlers.logbookEntry) handlers.logbookEntry = [select = handlers.selectTabOverFirstRoute] { select(kLogbookTab); };
  carryOutQuickAction(type, _availableQuickActions(), _services.goalPercentage(), handlers);
}

void registerHomePage(provider::ApiProvider& provider, std::function<HomePageServices()> services) {
  // The services are asked for each time the route builds a page. An empty function gives default
  // services, and the constructor fills the gaps.
  frame::RouteGenerator::setPage(frame::NavigationRoute::homepage, [&provider, services](const std::any&) {
    return Gtk::manage(new HomePageScreen(provider, services ? services() : HomePageServices{}));
  });
  settings_tab::registerSettingsPages(provider);
}

}  // namespace homepage
