/*
 * Builds the settings list: a card with the name, the QR tile and the main entries, then the
 * entries below it, the sign-out and the version text. `entries` describes the rows as data, and
 * `_rebuild` turns them into widgets, once at construction and again when the provider reports a
 * change. An action gets the widget that was clicked and finds the navigator from there. Actions
 * that the caller may replace sit in `_services`, which the constructor fills with defaults. The
 * entries that open a page by name rely on `registerSettingsPages` having run before.
 */
#include "screens/homepage/settings_tab/settings_options_list.h"

#include <gtkmm/button.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <handy.h>

#include "frame/native_dialog.h"
#include "frame/theme.h"
#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/async/task.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "provider/api/api_provider.h"
#include "screens/debug/debug_screen.h"
#include "screens/homepage/drivingschool_tab/driving_school_tabs.h"
#include "screens/homepage/settings_tab/driving_school_info.h"
#include "screens/homepage/settings_tab/driving_school_info_screen.h"
#include "screens/homepage/settings_tab/feedback_pages.h"
#include "screens/homepage/settings_tab/help_screens.h"
#include "widgets/tavik/mail_actions.h"
#include "screens/homepage/settings_tab/settings_pages.h"
#include "screens/homepage/settings_tab/settings_rules.h"
#include "screens/live_voting/live_voting_list.h"
#include "ui/log/logger.h"
#include "ui/widgets/page_routes.h"
#include "widgets/home/practice_areas.h"
#include "screens/fetcher/sign_out.h"
#include "screens/profile/profile_rules.h"
#include "screens/profile/profile_screen.h"
#include "ui/platform/platform.h"
#include "utils/network/dialogs.h"
#include "widgets/tavik/dialogs.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/simple_app_bar.h"
#include "platform/toolkit/theme.h"

#ifndef TAVIK_VERSION
// Stands in when the build sets no version; the text then begins with "Version: 0.0.0". This macro
// and the next are passed on as strings, so a build that sets them has to include the quotes.
#define TAVIK_VERSION "0.0.0"
#endif
#ifndef TAVIK_BUILD_NUMBER
#define TAVIK_BUILD_NUMBER "0"
#endif

namespace homepage::settings_tab {

using tavik::linkOpener;
using tavik::openPreparedMail;

namespace {

using frame::NavigationRoute;

// The system red of the sign-out entry.
// The system red, deepened in light where it is a text on white.
const char* red() { return frame::isLightMode() ? "#D70015" : "#FF453A"; }

std::string rgba(toolkit::Color color) {
  // With channels up to 255 the longest result is "rgba(255,255,255,1.000)", 23 characters and the
  // closing zero, so the buffer has room to spare.
  char text[48];
  std::snprintf(text, sizeof text, "rgba(%d,%d,%d,%.3f)", int(color.red()), int(color.green()), int(color.blue()),
                color.alpha() / 255.0);
  return text;
}

// The entries' grey; on the dark scheme a lighter one, the light theme's grey falls under 3:1 there.
toolkit::Color entryIconGrey() { return toolkit::Color(frame::isLightMode() ? 0xFF5F6368 : 0xFFAAAFB4); }

// An empty `colour` gives a plain row with a grey icon. Any other value colours the label, while
// the icon then takes one fixed red, whatever the colour is. A further coloured row that isn't red
// would need a change here.
Gtk::Button* entryRow(const std::string& label, const std::string& icon, const std::string& colour = {}) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  row->set_margin_top(6);
  row->set_margin_bottom(6);
  row->pack_start(*tavik::iconImage(icon, 24, colour.empty() ? entryIconGrey() : toolkit::Color(0xFFFF3B30)), false, false);
  auto* text = Gtk::manage(new Gtk::Label(label));
  text->set_xalign(0);
  if (!colour.empty()) toolkit::addCss(*text, "label { color: " + colour + "; }");
  row->pack_start(*text, true, true);
  button->add(*row);
  toolkit::setAccessible(*button, label, ATK_ROLE_PUSH_BUTTON);
  return button;
}

// Opens a page by its route name, so the page's builder is looked up at the time of the click.
// Outside a navigator the click does nothing.
void pushRoute(Gtk::Widget& context, NavigationRoute route) {
  auto* navigator = toolkit::Navigator::of(context);
  if (!navigator) return;
  navigator->push(frame::RouteGenerator::generateRoute(frame::routeName(route)));
}

// Takes a builder and not a finished widget, so that the page is made for the route and nothing is
// built, or left over, when there is no navigator.
void pushPage(Gtk::Widget& context, std::function<Gtk::Widget*()> build) {
  if (auto* navigator = toolkit::Navigator::of(context))
    navigator->push(std::make_unique<ui::FadePageRoute>(std::move(build)));
}

// The profile is a page of its own, coming in over the settings.
class ProfileRoute : public toolkit::Route {
 public:
  // Unlike the pages of `pushPage`, this one is made beforehand. `buildPage` hands out the same
  // widget at each call, so a route serves for one showing and a new one is needed for the next.
  explicit ProfileRoute(Gtk::Widget* page) : _page(page) {}
  Gtk::Widget* buildPage(toolkit::Navigator&) override { return _page; }

 private:
  Gtk::Widget* _page;
};

}  // namespace

// Three lines, for example "Version: 1.2", "Build: 7" and "Fahrschule Nord". An empty school
// leaves the word "Fahrschule" standing alone in the last line.
std::string versionText(const std::string& version, const std::string& build, const std::string& school) {
  return "Version: " + version + "\nBuild: " + build + "\nFahrschule " + school;
}

// The order here is the order on screen within the card and below it. The closures keep references
// to the provider, and some keep `this`, so the entries must not be used after the list is gone.
// Labels are the German source texts; `_rebuild` looks them up.
std::vector<SettingsEntry> SettingsOptionsList::entries() {
  auto& provider = _provider;
  std::vector<SettingsEntry> list;
  const auto* student = provider.student.get();
  if (student && student->drivingSchool)
    list.push_back({drivingschool_tab::displayName(*student->drivingSchool), "contact-new-symbolic",
                    [&provider](Gtk::Widget& at) {
                      pushPage(at, [&provider] { return makeDrivingSchoolInfoScreen(provider, false); });
                    },
                    true, false});
  switch (practiceAreaEntry(provider.education.get())) {
    case PracticeAreaEntry::none: break;
    case PracticeAreaEntry::one: {
      // Relies on `practiceAreaEntry` answering `one` only when the education is there and holds
      // an area. The element is copied into the closure, so the click doesn't index a list that
      // may have changed since. With a single area the click skips the overview and goes straight
      // to the details.
      auto area = provider.education->practiceAreas[0];
      list.push_back(
          {"Übungsplatz", "find-location-symbolic",
           [&provider, area](Gtk::Widget& at) { home::PracticeAreas::showPracticeAreaDetails(at, provider, area); }, true});
      break;
    }
    case PracticeAreaEntry::many:
      list.push_back({"Übungsplätze", "find-location-symbolic",
                      [&provider](Gtk::Widget& at) {
                        pushPage(at, [&provider] { return Gtk::manage(new home::PracticeAreas(provider)); });
                      },
                      true});
      break;
  }
  list.push_back(
      {"Kurs Abstimmung", "checkbox-checked-symbolic",
       [&provider](Gtk::Widget& at) { pushPage(at, [&provider] { return Gtk::manage(new VotingScreen(provider)); }); },
       true});
  list.push_back({"Live-Voting", "emblem-ok-symbolic",
                  [&provider](Gtk::Widget& at) {
                    pushPage(at, [&provider] { return Gtk::manage(new live_voting::LiveVotingListScreen(provider)); });
                  },
                  true});
  list.push_back({"Sprache", "preferences-desktop-locale-symbolic",
                  [](Gtk::Widget& at) { pushRoute(at, NavigationRoute::languageSettingTab); }, true});
  list.push_back({"Benachrichtigungen", "preferences-system-notifications-symbolic",
                  [](Gtk::Widget& at) { pushRoute(at, NavigationRoute::notificationSettingTab); }, true});
  list.push_back({"Prüfungsfragen", "dialog-question-symbolic",
                  [&provider](Gtk::Widget& at) { pushPage(at, [&provider] { return makeCatalogSettingsTab(provider); }); },
                  true});
  list.push_back(
      {"Design", "display-brightness-symbolic", [](Gtk::Widget& at) { pushRoute(at, NavigationRoute::themeSettingsTab); }});
  // Marks the entry just added, so it has to follow its `push_back` directly. Entries without this
  // mark are left out for an instructor's account.
  list.back().withoutStudent = true;
  list.push_back({"Feedback", "mail-message-new-symbolic", [&provider](Gtk::Widget& at) { startFeedback(at, provider); }});
  list.push_back({"Kontakt zu Tavik", "mail-send-symbolic", [this](Gtk::Widget&) { writeToMaker(); }});
  // A help centre given in the services wins over the shared one. The closure keeps just the
  // pointer, so the object must live at least as long as the rows.
  auto* help = _services.help ? _services.help : &provider::helpProvider();
  list.push_back({"Hilfe", "help-browser-symbolic", [&provider, help](Gtk::Widget& at) {
                    if (auto* navigator = toolkit::Navigator::of(at))
                      navigator->push(helpScreenRoute(provider, provider::HelpArticleViewType::signedIn, *help));
                  }});
  list.back().withoutStudent = true;
  list.push_back({"Datenschutz", "security-high-symbolic", [this](Gtk::Widget&) { openPrivacyPage(); }});
  list.back().withoutStudent = true;
  return list;
}

void SettingsOptionsList::writeToMaker() {
  // The mail's text is made from the student's data, so without one there is nothing to prepare.
  if (!_provider.student) return;
  const std::string address = contactSettings().makerContactMail;
  // Shown as written.
  openPreparedMail(*this, makerMailLink(address, makerMailBody(_provider, *_provider.student)), address, "Mail kopiert");
}

void SettingsOptionsList::openPrivacyPage() {
  const std::string address = contactSettings().privacyPage;
  // Nothing is shown to the student when no browser takes it.
  if (!linkOpener()(address)) ui::Logger().error("Could not launch " + address);
}

namespace {

// Rows not yet on the server would go with the sign-out: the student chooses between waiting
// (staying signed in) and signing out without them.
async::Task<bool> confirmDiscardUnsent(Gtk::Widget& context, std::int64_t unsent) {
  // Stays false unless the student picks the option to sign out anyway, so cancelling means
  // waiting. It is shared because both the option's action and this coroutine hold it.
  auto answer = std::make_shared<bool>(false);
  frame::NativeDialogParams params;
  params.cancel = intl::intl("Warten");
  params.message = intl::intl(
      "{count} Einträge (Lernfortschritte, Fahrten oder Änderungen) sind noch nicht an den Server übertragen. Wenn du dich "
      "jetzt abmeldest, gehen sie verloren. Warte, bis die Verbindung wieder steht, um sie zu behalten.",
      {{"count", std::to_string(unsent)}});
  std::vector<frame::NativeDialogOption> options;
  options.push_back({intl::intl("Trotzdem abmelden"), [answer] { *answer = true; }});
  co_await frame::showNativeDialog(context, std::move(options), intl::intl("Nicht übertragene Daten"), std::move(params));
  // The chosen option's action runs once the dialog has closed.
  co_await async::nextTurn();
  co_return *answer;
}

}  // namespace

SettingsOptionsList::SettingsOptionsList(provider::ApiProvider& provider, toolkit::Color cardColor,
                                         toolkit::Color dividerColor, SettingsListServices services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      _provider(provider),
      _cardColor(cardColor),
      _dividerColor(dividerColor),
      _services(std::move(services)) {
  // The default sign-out reports failures in a dialog, goes to the fetcher page when done, and
  // asks through `confirmDiscardUnsent` about rows not yet sent. That question is shown over this
  // list, which is why the closure needs `this`.
  if (!_services.logout) {
    _services.logout = [this, &provider]() -> async::Task<void> {
      // Named, not temporaries of the awaited call: this compiler may destroy those twice.
      std::function<void(std::exception_ptr)> showFailure = [](std::exception_ptr failure) {
        network::DialogExtension::handle(failure);
      };
      std::function<void()> signedOut = [] { frame::AppNavigator::clearAllAndNavigateNamed(NavigationRoute::fetcher); };
      fetcher::ConfirmDiscardUnsent confirm = [this](std::int64_t unsent) { return confirmDiscardUnsent(*this, unsent); };
      co_await fetcher::logout(provider, std::move(showFailure), std::move(signedOut), std::move(confirm));
    };
  }
  // Must come after the default above, or the profile page would be handed an empty function when
  // the caller gave neither.
  if (!_services.profileSignOut) _services.profileSignOut = _services.logout;
  set_margin_top(12);
  set_margin_bottom(12);
  set_margin_start(12);
  set_margin_end(12);
  _listening = _provider.addListener([this] { _rebuild(); });
  // The first build is done by hand, as the listener is there for later changes.
  _rebuild();
}

// The scrolled window around the list isn't known in the constructor, so it is searched for here,
// from the nearest parent upwards.
void SettingsOptionsList::on_map() {
  Gtk::Box::on_map();
  // The list is taller than small windows: the row that takes the keyboard focus scrolls in.
  for (auto* up = get_parent(); up; up = up->get_parent())
    if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(up)) {
      set_focus_vadjustment(scroller->get_vadjustment());
      break;
    }
  // The version is read once per list, after its first build.
  if (std::exchange(_versionRead, true)) return;
  // Runs in a later turn and, through the guard, not at all once the list is destroyed. The label
  // may be missing by then, after a build that ended in an error screen; the text is kept in
  // `_version`, and the next build uses it.
  async::post(_liveness.guard(), [this] {
    const auto& student = _provider.student;
    const std::string school = student && student->drivingSchool ? student->drivingSchool->name : "";
    _version = versionText(TAVIK_VERSION, TAVIK_BUILD_NUMBER, school);
    if (_versionLabel) _versionLabel->set_text(_version);
  });
}

void SettingsOptionsList::_rebuild() {
  // `get_children` returns a list of its own, so taking children out during the loop doesn't
  // disturb it.
  for (auto* child : get_children()) remove(*child), delete child;
  // The label was among the widgets just deleted. It stays null through the early returns below,
  // and the code that sets the version text tests for that.
  _versionLabel = nullptr;
  const auto& student = _provider.student;
  // An instructor's account has no student: it keeps what needs none (the design, help, privacy,
  // signing out), so it can still sign out.
  const bool instructorOnly = !student && _provider.isEmployee();
  if (!student && !instructorOnly) {
    pack_start(*Gtk::manage(new tavik::ErrorScreen("student is null")), true, true);
    show_all_children();
    return;
  }
  // Applies to an instructor's account too: without a language neither kind of account gets the
  // list, nor its sign-out row.
  if (!_provider.language()) {
    pack_start(*Gtk::manage(new tavik::ErrorScreen("language is null")), true, true);
    show_all_children();
    return;
  }

  auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  card->get_style_context()->add_class("tavik-settings-card");
  toolkit::addCss(*card, "box { background-color: " + rgba(_cardColor) + "; border-radius: 12px; }");

  const auto& employee = _provider.user ? _provider.user->edges.employee : nullptr;
  // The employee is read only when there is no student. The check above lets that case through
  // only if `isEmployee()` holds, so that must imply a loaded user with an employee. A student's
  // names are capitalised, an employee's stay as stored.
  const std::string name = student ? profile::capitalizeWords(student->firstname) + " " +
                                         profile::capitalizeWords(student->surname)
                                   : employee->firstname + " " + employee->surname;
  auto* header = Gtk::manage(new Gtk::Button());
  header->set_relief(Gtk::RELIEF_NONE);
  auto* headerRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  headerRow->set_margin_top(12);
  headerRow->set_margin_bottom(12);
  headerRow->pack_start(*profile::makeAvatarCircle(name, 56), false, false);
  auto* nameLabel = Gtk::manage(new Gtk::Label(name));
  nameLabel->set_xalign(0);
  nameLabel->set_lines(2);
  nameLabel->set_line_wrap(true);
  nameLabel->set_ellipsize(Pango::ELLIPSIZE_END);
  toolkit::addCss(*nameLabel, "label { font-size: 24px; }");
  headerRow->pack_start(*nameLabel, true, true);
  header->add(*headerRow);
  toolkit::setAccessible(*header, name, ATK_ROLE_PUSH_BUTTON);
  // An instructor's header looks the same but leads nowhere, since the profile page needs a
  // student.
  if (student) header->signal_clicked().connect([this] { _openProfile(); });
  card->pack_start(*header, false, false);

  auto* divider = Gtk::manage(new Gtk::Separator());
  toolkit::addCss(*divider, "separator { min-height: 2px; background-color: " + rgba(_dividerColor) + "; }");
  card->pack_start(*divider, false, false);
  if (_provider.isFeatureEnabled(provider::features::studentAppointments))
    card->pack_start(*Gtk::manage(new QrCodeExpandableTile(_provider, _dividerColor)), false, false);
  for (auto& entry : entries()) {
    if (instructorOnly && !entry.withoutStudent) continue;
    // Some labels are data, not texts of the app; these are shown unchanged instead of being
    // looked up for a translation.
    const std::string label = entry.lookedUp ? intl::intl(intl::IntlText(std::string_view(entry.label))) : entry.label;
    auto* row = entryRow(label, entry.icon);
    // The action is copied into the handler because the list returned by `entries` ends with this
    // loop. The row passes itself along, so that the action can find the navigator above it.
    row->signal_clicked().connect([row, action = entry.action] { action(*row); });
    if (entry.inCard) {
      card->pack_start(*row, false, false);
    } else {
      // The card goes into the list just before the first entry that belongs below it; a missing
      // parent tells that this hasn't happened yet. For a student "Design" is that entry, and the
      // card lands above it. An entry for the card that came later would still join it.
      if (card->get_parent() == nullptr) pack_start(*card, false, false);
      pack_start(*row, false, false);
    }
  }
  // Covers a list in which no entry stands below the card, which would otherwise never be shown.
  if (card->get_parent() == nullptr) pack_start(*card, false, false);

  // A null result means there is no debug entry to show.
  if (Gtk::Widget* debugEntry = debug::makeDebugSettingsEntry()) pack_start(*debugEntry, false, false);
  auto* logout = entryRow(intl::intl("Abmelden"), "system-log-out-symbolic", red());
  logout->signal_clicked().connect([this] { confirmLogout(); });
  pack_start(*logout, false, false);

  // Empty at the first build, since the text is set after the list has been mapped; later builds
  // have it at once.
  _versionLabel = Gtk::manage(new Gtk::Label(_version));
  // Dimmed, yet readable: at half opacity the grey fell to 2.5:1.
  _versionLabel->set_opacity(0.8);
  _versionLabel->set_justify(Gtk::JUSTIFY_CENTER);
  toolkit::addCss(*_versionLabel, "label { color: @tk_on_surface_variant; }");
  pack_start(*_versionLabel, false, false);
  show_all_children();
}

void SettingsOptionsList::_openProfile() {
  auto* navigator = toolkit::Navigator::of(*this);
  // Checked again at the click, though the header is connected only for a student: the provider
  // may have changed since the build.
  if (!navigator || !_provider.student) return;
  profile::ProfileServices services;
  // Signing out from the profile may differ from doing so in the list; the constructor has made
  // both the same unless the caller chose otherwise.
  services.signOut = _services.profileSignOut;
  auto* page = Gtk::manage(new profile::ProfileScreen(_provider, _provider.student, std::move(services)));
  navigator->push(std::make_unique<ProfileRoute>(page));
}

// Asks first and signs out only after a yes. With the default sign-out a second question can
// follow when rows are still unsent. The function is copied, so the dialog's action doesn't read
// `_services` later.
void SettingsOptionsList::confirmLogout() {
  auto logout = _services.logout;
  async::spawn(tavik::confirmDialog(
      {}, [logout] { async::spawn(logout()); }, *this, intl::intl("Möchtest du dich wirklich abmelden?")));
}

// Ties the route names to their pages and has to run before such a route is opened. The builders
// keep a reference to the provider, which must therefore outlive the registration. Route arguments
// are ignored, as these pages take none.
void registerSettingsPages(provider::ApiProvider& provider) {
  using frame::RouteGenerator;
  RouteGenerator::setPage(NavigationRoute::feedback, [&provider](const std::any&) { return makeFeedbackScreen(provider); });
  RouteGenerator::setPage(NavigationRoute::languageSettingTab,
                          [&provider](const std::any&) { return makeLanguageSettingsTab(provider); });
  RouteGenerator::setPage(NavigationRoute::notificationSettingTab,
                          [&provider](const std::any&) { return makeNotificationSettingsTab(provider); });
  RouteGenerator::setPage(NavigationRoute::themeSettingsTab,
                          [&provider](const std::any&) { return makeThemeSettingsTab(provider); });
  RouteGenerator::setPage(NavigationRoute::myQrCode,
                          [&provider](const std::any&) { return Gtk::manage(new MyQrCodeTab(provider)); });
}

}  // namespace homepage::settings_tab
