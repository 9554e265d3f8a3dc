// The settings list of the real program window against the platform server: every entry opens
// its working page (light and dark, with screenshots), the feedback bodies reach the server as
// sent, and the settings changed on the pages reach the server once it answers again after a
// failure and survive a restart of the program.
#include "screens/homepage/settings_tab/settings_pages.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "brand_support.h"
#include "frame/appearance.h"
#include "frame/routes.h"
#include "frame/tavik_app.h"
#include "frame/theme.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/map/map_view.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "platform/toolkit/snapshot.h"
#include "provider/api/api_provider.h"
#include "screens/fetcher/data_fetcher_screen.h"
#include "screens/profile/profile_screen.h"
#include "utils/assets/asset_bundle.h"
#include "provider/help/help_notifier.h"
#include "screens/homepage/desktop_navigator.h"
#include "screens/homepage/home_page_screen.h"
#include "screens/homepage/settings_tab/driving_school_info.h"
#include "screens/homepage/settings_tab/driving_school_info_screen.h"
#include "screens/homepage/settings_tab/feedback_pages.h"
#include "widgets/tavik/app_banner.h"
#include "widgets/tavik/dynamic_whitelabel_app_bar.h"
#include "widgets/tavik/mail_actions.h"
#include "screens/homepage/settings_tab/settings_options_list.h"
#include "screens/homepage/settings_tab/settings_rules.h"
#include "screens/question/question_screen_preferences.h"
#include "server_process.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"
#include "ui/widgets/kit_inputs.h"
#include "ui_harness.h"
#include "utils/env/environment.h"
#include "utils/network/dio.h"
#include "widgets/tavik/qr_code_view.h"

namespace homepage::settings_tab {
namespace {

using frame::NavigationRoute;
using frame::TavikApp;
namespace json = boost::json;

// SetUp() stores the token under this key before the program starts, which is why start() can wait
// for the home page without signing in.
const ui::StringPreference kAuthToken("auth_token");

// The shipped help bundle, loaded once.
provider::HelpNotifier& shippedHelp() {
  // Neither object is ever deleted: the notifier is built on the bundle, and the settings list
  // receives a plain pointer to the notifier. The first call blocks until the German texts are
  // loaded, later calls return at once.
  static assets::AssetBundle* bundle = new assets::AssetBundle(TAVIK_SOURCE_DIR);
  static provider::HelpNotifier* help = [] {
    auto* notifier = new provider::HelpNotifier(*bundle);
    async::runUntilDone(notifier->loadConfig("de"));
    return notifier;
  }();
  return *help;
}

// Each test has its own server, preference directory and secret store, and these outlast a single
// run of the program. A test can therefore call stop() and start() again and see what was really
// kept, since start() makes a fresh data provider each time.
class SettingsPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui_test::openDisplayWithBrand(); }

  void SetUp() override {
    // gettext gives LANGUAGE precedence over LC_ALL, so it is emptied to let the German locale
    // count. Several checks look for German words literally, such as "Nie" or "Fehler".
    setenv("LANGUAGE", "", 1);
    setenv("LC_ALL", "de_AT.UTF-8", 1);
    // The process number keeps test programs running side by side apart. What an earlier process
    // with the same number may have left is removed first.
    dir = std::filesystem::temp_directory_path() / ("settings-pages-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Has to come before the token is stored below, or the token would go into the preferences
    // that were open before.
    openPreferences();
    intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
    env::loadEnvironmentFromText("BASE_URL=" + server.url("") + "\n");
    network::resetRequestStamps();
    TavikApp::resetFirstBuildForTesting();
    async::runUntilDone(kAuthToken.set(server_test::kLukasToken));
    savedOpener = tavik::linkOpener();
    // Links are recorded instead of opened. The list grows through the whole test, so callers
    // compare its size or look at its end.
    tavik::linkOpener() = [this](const std::string& link) {
      opened.push_back(link);
      return true;
    };
  }

  // The window goes first, so no widget is left to react to the resets. The opener and the
  // preference providers are shared by the process and would otherwise carry this test's choices
  // into the next. The directory goes last, after the resets have been stored.
  void TearDown() override {
    h.reset();
    tavik::linkOpener() = savedOpener;
    async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::system));
    async::runUntilDone(frame::themeFontPreferenceProvider().setPreference(frame::AppFont::byDefault));
    async::runUntilDone(
        frame::desktopLayoutOptionsProvider().setPreference(frame::DesktopLayoutOptions::ONLY_OFFICIAL_EXAM));
    std::filesystem::remove_all(dir);
  }

  // The preference file of this test, read again as a new start reads it.
  void openPreferences() {
    // The file is reopened but `secrets` is the same object each time. A restart thus finds both
    // the stored settings and whatever was put in the secret store.
    ui::Preference::resetForTesting({(dir / "preferences.json").string(), secrets});
    async::runUntilDone(ui::Preference::init());
  }

  // The program: a new data provider, the root view, the home page, then its settings tab.
  void start(int width = 1280, int height = 720) {
    // Earlier providers stay in the list until the fixture ends, so that anything still referring
    // to one after a restart does not dangle. `provider` names the newest.
    providers.push_back(std::make_unique<provider::ApiProvider>());
    provider = providers.back().get();
    fetcher::registerSignInPages(*provider);
    // The callback captures the fixture and not the provider: it reads `provider` when the page is
    // built, which is after it was set above. The learning and logbook pages are mere labels,
    // because these tests stay in the settings.
    homepage::registerHomePage(*provider, [this] {
      homepage::HomePageServices services;
      services.pages.learning = [] { return Gtk::manage(new Gtk::Label("Lernseite")); };
      services.pages.logbook = [] { return Gtk::manage(new Gtk::Label("Fahrtenbuchseite")); };
      // The program's settings page, with the help centre of the shipped assets.
      services.pages.settings = [this] {
        // The inner callback asks for the theme whenever the list is built, so the colours follow
        // the mode in force: fixed white and light grey in the light theme, the theme's own card
        // and outline colours otherwise.
        return Gtk::manage(new profile::ProfileAvatarScreen(*provider, [this]() -> Gtk::Widget* {
          const auto theme = frame::themeInForce();
          const bool light = theme.brightness == toolkit::Brightness::light;
          SettingsListServices services;
          services.help = &shippedHelp();
          return Gtk::manage(new SettingsOptionsList(*provider, light ? toolkit::Color(0xFFFFFFFF) : theme.cardColor,
                                                     light ? toolkit::Color(0xFFF2F2F7) : theme.scheme.outlineVariant,
                                                     services));
        }));
      };
      return services;
    });
    h = std::make_unique<ui_test::UiHarness>(width, height);
    h->show(*Gtk::manage(new TavikApp()));
    // Waits for the home page to be the first route and for the transition to end, as a click
    // during the transition could miss the tab.
    ASSERT_TRUE(h->waitUntil(
        [] {
          const auto names = TavikApp::navigator().routeNames();
          return names.front() == frame::routeName(NavigationRoute::homepage) && !TavikApp::navigator().isTransitioning();
        },
        20000));
    h->click(intl::intl("Einstellungen"));
    ASSERT_TRUE(h->waitUntil([&] { return !ui_test::shownAll<SettingsOptionsList>(h->window()).empty(); }));
    settle();
  }

  // Ends the program but leaves the server, the preference file and the secrets as they are, which
  // makes the next start() a restart.
  void stop() {
    h.reset();
    TavikApp::resetFirstBuildForTesting();
  }

  void settle() {
    // Pages can slide in on the root navigator or on the nested one, so both have to be at rest.
    // The frames after that leave time for smaller animations before a screenshot or a click.
    h->waitUntil([] { return !TavikApp::navigator().isTransitioning() && !nested().isTransitioning(); });
    h->waitForFrame(20);
  }
  // Pages opened from the settings list are stacked here: depth 1 is the list alone, depth 2 an
  // open page. Routes pushed by name land on TavikApp::navigator() instead, which has a depth of
  // its own.
  static toolkit::Navigator& nested() { return HomePageScreen::desktopNavigatorProvider()->navigator(); }
  // Needs a list on screen, which start() has waited for; with none shown, front() would have
  // nothing to return.
  SettingsOptionsList& list() { return *ui_test::shownAll<SettingsOptionsList>(h->window()).front(); }
  // The root view's host of dialogs.
  toolkit::OverlayHost& host() {
    // Searched anew at each call, because a restart replaces the window and its host.
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* found = dynamic_cast<toolkit::OverlayHost*>(widget)) return *found;
    throw std::runtime_error("no overlay host");
  }

  // The first (or the last) shown control of this accessible name inside `root`.
  Gtk::Widget* named(Gtk::Widget& root, const std::string& name, bool last = false) {
    // Hidden controls are passed over and the name must match exactly. With `last` the search runs
    // to the end, which picks the later of two controls that share a name. The result is null when
    // nothing matches, so callers can poll with it.
    Gtk::Widget* found = nullptr;
    for (auto* widget : toolkit::descendants(root))
      if (widget->get_mapped() && toolkit::accessibleName(*widget) == name) {
        found = widget;
        if (!last) break;
      }
    return found;
  }
  // Scrolls the nearest scrolled window around `target` so that it shows, a third down.
  static void scrollIntoView(Gtk::Widget* target) {
    for (auto* up = target->get_parent(); up; up = up->get_parent()) {
      auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(up);
      if (!scroller || !scroller->get_child()) continue;
      int x = 0, y = 0;
      if (target->translate_coordinates(*scroller->get_child(), 0, 0, x, y)) {
        auto adjustment = scroller->get_vadjustment();
        const double visible = adjustment->get_page_size();
        // Moves only if part of the target lies outside the view. From the top of a page with 600
        // visible, a target at 900 with height 40 ends at 940, so the value becomes 900 - 200 =
        // 700 and the target shows 200 below the edge. The lower bound of 0 serves targets near
        // the top.
        if (y < adjustment->get_value() || y + target->get_allocated_height() > adjustment->get_value() + visible)
          adjustment->set_value(std::max(0.0, y - visible / 3));
      }
      // Ends the walk at the first scrolled window that has a child; any further out keep their
      // position.
      break;
    }
  }
  // Scrolls the named control into view and clicks it near its start.
  void press(const std::string& name, bool last = false) {
    Gtk::Widget* target = nullptr;
    ASSERT_TRUE(h->waitUntil([&] { return (target = named(h->window(), name, last)) != nullptr; })) << name;
    scrollIntoView(target);
    // A rebuild meanwhile replaces the control: take the one shown now.
    h->waitForFrame(3);
    ASSERT_TRUE(h->waitUntil([&] { return (target = named(h->window(), name, last)) != nullptr; })) << name;
    // Half the height limits the click on low controls: one of height 16 is hit at 8, one of
    // height 40 at 12.
    h->clickAt(*target, 12, std::min(12, target->get_allocated_height() / 2));
    h->waitForFrame(2);
  }

  // The student as the server keeps it now.
  json::object serverStudent() { return server.get("v2/student", server_test::kLukasToken).json().as_object(); }
  // Filters the server's log and keeps its order. The log covers the whole test, so an index
  // counts from the server's start: the second write to a route is at [1], however long ago the
  // first was. A request refused by a set fault does not appear, as the course vote below checks.
  std::vector<json::object> writesTo(const std::string& route) {
    std::vector<json::object> found;
    for (const auto& write : server.writes())
      if (write.as_object().at("route").as_string() == route) found.push_back(write.as_object());
    return found;
  }
  bool waitForWrites(const std::string& route, std::size_t count) {
    // Fetches the log again on each try. "At least" is enough here; the callers then check the
    // body of the write they mean.
    return h->waitUntil([&] { return writesTo(route).size() >= count; }, 10000);
  }
  // An unknown topic throws, so a misspelt name cannot pass for an unsubscribed one.
  bool topicSubscribed(const std::string& topic) {
    const auto student = serverStudent();
    for (const auto& item : student.at("notification_topics").as_array())
      if (item.as_object().at("topic").as_string() == topic) return item.as_object().at("subscribed").as_bool();
    throw std::runtime_error("no topic " + topic);
  }
  // Expects the list alone on the nested navigator. With a page already open the depth would be 2
  // before the press had any effect.
  void openPage(const std::string& label) {
    press(label);
    ASSERT_TRUE(h->waitUntil([&] { return nested().depth() == 2; })) << label;
    settle();
  }
  // For failures that are reported in a dialog. The frames before and after let it finish
  // appearing and disappearing, so that the next press meets the page and not the dialog.
  void closeBanner() {
    ASSERT_TRUE(h->waitUntil([&] { return host().openDialogs() > 0; })) << "the failure is reported";
    h->waitForFrame(10);
    host().closeDialog();
    h->waitForFrame(10);
  }

  // Declared first, so it runs before the other members exist and is destroyed after them, the
  // providers included.
  server_test::ServerProcess server;
  std::filesystem::path dir;
  std::shared_ptr<ui::MemorySecretStore> secrets = std::make_shared<ui::MemorySecretStore>();
  std::vector<std::unique_ptr<provider::ApiProvider>> providers;
  provider::ApiProvider* provider = nullptr;
  std::unique_ptr<ui_test::UiHarness> h;
  tavik::LinkOpener savedOpener;
  std::vector<std::string> opened;
};

// Goes through the list twice, each time in a newly started program. The mode is stored before the
// start, so the pages are built in it from the beginning.
TEST_F(SettingsPages, everyEntryOpensItsWorkingPageInLightAndDark) {
  for (auto mode : {frame::AppThemeMode::light, frame::AppThemeMode::dark}) {
    const std::string theme = mode == frame::AppThemeMode::light ? "light" : "dark";
    SCOPED_TRACE(theme);
    async::runUntilDone(frame::themePreferenceProvider().setPreference(mode));
    start();
    h->screenshot(theme + "-list");
    // The page's title is the app bar's brand title in the page's ink, not the sign-in's
    // near-white banner, which a light page hides.
    EXPECT_EQ(ui_test::shownAll<tavik::DynamicWhitelabelAppBar>(h->window()).size(), 1u);
    EXPECT_TRUE(ui_test::shownAll<tavik::AppBanner>(h->window()).empty());

    // The card tile opens in place and shows the student's card.
    press(intl::intl("Mein Fahrschulausweis"));
    ASSERT_TRUE(h->waitUntil([&] { return !ui_test::shownAll<tavik::QrCodeView>(list()).empty(); }));
    EXPECT_EQ(ui_test::shownAll<tavik::QrCodeView>(list()).front()->text(),
              *qrTileContent(provider->student.get(), studentCardPayload(provider->student.get())));
    settle();
    h->screenshot(theme + "-card-tile");
    // Pressed again to fold the tile before the walk through the entries begins.
    press(intl::intl("Mein Fahrschulausweis"));

    int index = 0;
    for (const auto& entry : list().entries()) {
      // Some entries hold a text to be looked up in the program's language, the others hold the
      // label as shown; press() needs what is on screen.
      const std::string label = entry.lookedUp ? intl::intl(intl::IntlText(std::string_view(entry.label))) : entry.label;
      SCOPED_TRACE(label);
      const std::size_t links = opened.size();
      press(label);
      // An entry may answer in three ways: a page, a dialog or an opened link. The link count is
      // taken before the press, because the list still holds the links of earlier entries and of
      // the light pass.
      ASSERT_TRUE(h->waitUntil([&] { return nested().depth() == 2 || host().openDialogs() > 0 || opened.size() > links; }));
      settle();
      char name[96];
      // The two-digit number makes the screenshots sort in the order of the list, as in
      // `light-01-`, `light-02-`.
      std::snprintf(name, sizeof name, "%s-%02d-%s", theme.c_str(), ++index, entry.label.c_str());
      h->screenshot(name);
      // Puts the list back as it was for the next entry. An entry that merely opened a link leaves
      // nothing to undo.
      if (host().openDialogs() > 0) {
        host().closeDialog();
      } else if (nested().depth() == 2) {
        // A page that works shows more than its app bar: no placeholder, no error.
        EXPECT_EQ(named(*nested().topPage(), "Fehler"), nullptr);
        nested().pop();
      }
      settle();
    }
    // The mail link and the privacy page are the last two links of each pass, in this order.
    // Counting from the end works for the dark pass too, whose links follow those of the light
    // one.
    ASSERT_GE(opened.size(), 2u);
    EXPECT_TRUE(opened[opened.size() - 2].starts_with("mailto:kontakt@tavik.invalid?subject=Kontakt%20zu%20Tavik&body="));
    EXPECT_EQ(opened.back(), contactSettings().privacyPage);

    press(intl::intl("Abmelden"));
    ASSERT_TRUE(h->waitUntil([&] { return host().openDialogs() > 0; }));
    settle();
    h->screenshot(theme + "-sign-out-question");
    // The question is closed unanswered, so the student stays signed in for the routes below.
    host().closeDialog();

    // The two routes without an entry of their own.
    for (auto route : {NavigationRoute::feedback, NavigationRoute::myQrCode}) {
      // These routes go to the root navigator, so its depth is checked and not that of the nested
      // one. A route without a page would show a placeholder named after it.
      frame::AppNavigator::pushNamed(route);
      ASSERT_TRUE(h->waitUntil([] { return TavikApp::navigator().depth() == 2; }));
      settle();
      EXPECT_TRUE(frame::RouteGenerator::hasPage(route));
      EXPECT_EQ(named(*TavikApp::navigator().topPage(), "Platzhalter " + frame::routeName(route)), nullptr);
      h->screenshot(theme + "-route-" + frame::routeName(route));
      if (route == NavigationRoute::myQrCode) {
        // The page encodes the card payload, never the server's code, in the theme's ink.
        auto codes = ui_test::shownAll<tavik::QrCodeView>(*TavikApp::navigator().topPage());
        ASSERT_EQ(codes.size(), 1u);
        EXPECT_EQ(codes[0]->text(), studentCardPayload(provider->student.get()));
        EXPECT_EQ(codes[0]->looks().modules, toolkit::Color(mode == frame::AppThemeMode::light ? 0xFF000000 : 0xFFFFFFFF));
      }
      TavikApp::navigator().pop();
      settle();
    }
    // The next mode needs a new start.
    stop();
  }
}

// The server's log is compared with the exact bodies. The dialogs and the page are driven partly
// by clicks and partly by their own methods, such as submit() and send().
TEST_F(SettingsPages, theFeedbackRequestsCarryTheBodiesAsSentAndEachPromptIsLogged) {
  start();
  press(intl::intl("Feedback"));
  ASSERT_TRUE(h->waitUntil([&] { return named(h->window(), intl::intl("Zur Fahrschule allgemein")) != nullptr; }));
  settle();
  press(intl::intl("Zur Fahrschule allgemein"));
  ASSERT_TRUE(h->waitUntil([&] { return !ui_test::shownAll<FeedbackDialog>(h->window()).empty(); }));
  settle();
  h->screenshot("school-dialog");
  // Sent without touching anything, which shows the defaults: five stars and an empty note.
  ui_test::shownAll<FeedbackDialog>(h->window()).front()->submit();
  ASSERT_TRUE(waitForWrites("postV2StudentFeedbackDrivingSchool", 1));
  EXPECT_EQ(writesTo("postV2StudentFeedbackDrivingSchool")[0].at("body"), (json::object{{"rating", 5}, {"note", ""}}));

  // The lesson dialogs: the stars and the note as given, each to its own route.
  struct LessonCase {
    const char* button;
    const char* stars;
    const char* note;
    const char* route;
    int rating;
  };
  for (const auto& c :
       {LessonCase{"Zur letzten Fahrstunde", "2 von 5 Sternen", "zu kurz", "postV2StudentFeedbackLastDrivingLesson", 2},
        LessonCase{"Zur letzten Kursstunde", "1 von 5 Sternen", "", "postV2StudentFeedbackLastCourseLesson", 1}}) {
    SCOPED_TRACE(c.button);
    // The choice of dialogs is opened again for each dialog.
    press(intl::intl("Feedback"));
    ASSERT_TRUE(
        h->waitUntil([&] { return named(h->window(), intl::intl(intl::IntlText(std::string_view(c.button)))) != nullptr; }));
    settle();
    press(intl::intl(intl::IntlText(std::string_view(c.button))));
    ASSERT_TRUE(h->waitUntil([&] { return !ui_test::shownAll<FeedbackDialog>(h->window()).empty(); }));
    settle();
    press(c.stars);
    if (*c.note) {
      Gtk::Widget* field = named(h->window(), intl::intl("Was können wir verbessern? Hast du ein Anliegen?"));
      ASSERT_NE(field, nullptr);
      // The typed keys go to the focused widget, so the field takes the focus first and gets two
      // frames to settle.
      field->grab_focus();
      h->waitForFrame(2);
      h->type(c.note);
      h->waitForFrame(5);
    }
    press(intl::intl("Absenden"));
    ASSERT_TRUE(waitForWrites(c.route, 1));
    EXPECT_EQ(writesTo(c.route)[0].at("body"), (json::object{{"rating", c.rating}, {"note", c.note}}));
  }

  // The app dialog: four stars and a note with blanks, sent as typed.
  press(intl::intl("Feedback"));
  ASSERT_TRUE(h->waitUntil([&] { return named(h->window(), intl::intl("Zu unserer App")) != nullptr; }));
  settle();
  press(intl::intl("Zu unserer App"));
  ASSERT_TRUE(h->waitUntil([&] { return !ui_test::shownAll<FeedbackDialog>(h->window()).empty(); }));
  settle();
  press("4 von 5 Sternen");
  h->waitForFrame(5);
  Gtk::Widget* note = named(h->window(), intl::intl("Was können wir verbessern? Hast du ein Anliegen?"));
  ASSERT_NE(note, nullptr);
  note->grab_focus();
  h->waitForFrame(2);
  h->type(" mehr Fragen ");
  h->waitForFrame(5);
  h->screenshot("app-dialog");
  press(intl::intl("Absenden"));
  ASSERT_TRUE(waitForWrites("postV2StudentFeedback", 1));
  // The app's feedback names its fields differently from the school's and lessons': the text is
  // `user_note`, and a list of options is sent even when empty. The blanks around the note arrive
  // untrimmed.
  EXPECT_EQ(writesTo("postV2StudentFeedback")[0].at("body"),
            (json::object{{"rating", 4}, {"user_note", " mehr Fragen "}, {"feedback_options", json::array{}}}));

  // The page: options in the order chosen, B then A then B again leaves A.
  frame::AppNavigator::pushNamed(NavigationRoute::feedback);
  ASSERT_TRUE(h->waitUntil([&] { return !ui_test::shownAll<FeedbackScreen>(h->window()).empty(); }));
  settle();
  auto& page = *ui_test::shownAll<FeedbackScreen>(h->window()).front();
  press("Zu langsam");
  press("Zu wenige Fragen");
  press("Zu langsam");
  // The list holds the identifiers meant for the server, not the labels on the buttons. It goes
  // from one entry to two and back to one, and the wait ends when the later choice alone remains.
  ASSERT_TRUE(h->waitUntil([&] { return page.chosen() == std::vector<std::string>{"too_few_questions"}; }));
  settle();
  h->screenshot("feedback-page");
  page.send();
  // The page uses the same route as the app dialog, so its write is the second one and its body is
  // at [1].
  ASSERT_TRUE(waitForWrites("postV2StudentFeedback", 2));
  EXPECT_EQ(writesTo("postV2StudentFeedback")[1].at("body"),
            (json::object{{"rating", 5}, {"user_note", ""}, {"feedback_options", json::array{"too_few_questions"}}}));

  // Every dialog and the page said it appeared, whatever the student did then.
  ASSERT_TRUE(waitForWrites("postV2StudentEventLogEntry", 5));
  for (const auto& write : writesTo("postV2StudentEventLogEntry"))
    EXPECT_EQ(write.at("body"), (json::object{{"type", "feedback_dialog_appeared"}}));
}

// Each section sets a fault that refuses exactly one request, then repeats the choice without it.
// The sections build on each other: the values left at the end of each are what the restart at the
// bottom looks for.
TEST_F(SettingsPages, changedSettingsReachTheServerAfterAFailureAndSurviveARestart) {
  start();
  // Languages: the failed PATCH is reported and its choice goes back; the next one reaches the server.
  openPage(intl::intl("Sprache"));
  // Looks up the content at each call, since a change of language can rebuild the page. With no
  // content on screen it counts as not busy.
  auto languageBusy = [&] {
    auto contents = ui_test::shownAll<LanguageSettingsContent>(h->window());
    return !contents.empty() && contents.front()->busy();
  };
  // Taken while the program still speaks its first language. titleOf() is used before the exam
  // language changes, so the titles match what is shown.
  const auto current = provider->language();
  auto titleOf = [&](const std::string& id) {
    for (const auto& row : translationLanguageRows(provider->languages, *current, std::nullopt))
      if (row.value == id) return row.title;
    throw std::runtime_error("no language " + id);
  };
  // Has to be set before the press, which sends the request.
  server.setFault({{"route", "patchV2StudentLanguage"}, {"status", 503}, {"times", 1}});
  // The translation rows follow the exam-language rows of the same names.
  press(titleOf("tr"), true);
  closeBanner();
  EXPECT_EQ(provider->student->secondaryLanguageID, std::nullopt) << "the refused choice goes back";
  EXPECT_TRUE(serverStudent().at("secondary_language_id").is_null());
  // The next choice waits until the page has finished with the refused one.
  ASSERT_TRUE(h->waitUntil([&] { return !languageBusy(); }));
  press(titleOf("sl"), true);
  ASSERT_TRUE(h->waitUntil([&] { return serverStudent().at("secondary_language_id") == "sl"; }, 10000));
  ASSERT_TRUE(h->waitUntil([&] { return !languageBusy(); }));
  settle();
  h->screenshot("language-de");
  // The exam language is the program's: the page in the four languages.
  for (const char* code : {"en", "hr", "sl", "de"}) {
    std::string title;
    // The rows are built anew for each code from the language now in force, as the titles were
    // shown in the previous one. The press takes the first control of the name, which is the exam
    // language.
    for (const auto& row : examLanguageRows(provider->languages, *provider->language()))
      if (row.value == code) title = row.title;
    press(title);
    ASSERT_TRUE(h->waitUntil([&] { return serverStudent().at("language_id") == code && !languageBusy(); }, 10000)) << code;
    settle();
    h->screenshot(std::string("language-") + code);
    if (std::string(code) != "de") {
      // Looks up a known German word: if the text comes back unchanged, the program did not
      // switch.
      EXPECT_NE(intl::intl("Sprache"), "Sprache") << "the program speaks " << code;
    }
  }
  nested().pop();
  settle();

  // Topics: a failed DELETE keeps the switch off; the next tap subscribes again, the third
  // unsubscribes on the server.
  openPage(intl::intl("Benachrichtigungen"));
  server.setFault({{"route", "deleteV2StudentNotificationTopicSubscription"}, {"status", 503}, {"times", 1}});
  auto* reminder = dynamic_cast<Gtk::Switch*>(named(h->window(), "Lernerinnerungen", true));
  ASSERT_NE(reminder, nullptr);
  // The switch is set directly, which triggers its handler just as a tap does, without depending
  // on a position on the screen.
  reminder->set_active(false);
  closeBanner();
  // Server and switch disagree here on purpose: the server still has the subscription while the
  // switch already shows off.
  EXPECT_TRUE(topicSubscribed("learn_reminder"));
  // Looked up again, here and below, since the page may have replaced its controls after the
  // answer.
  reminder = dynamic_cast<Gtk::Switch*>(named(h->window(), "Lernerinnerungen", true));
  EXPECT_FALSE(reminder->get_active()) << "the optimistic value stays after the failure";
  // The server is still subscribed, yet the tap sends a PUT: the page goes by the switch and not
  // by what the server last said.
  reminder->set_active(true);
  ASSERT_TRUE(waitForWrites("putV2StudentNotificationTopicSubscription", 1));
  h->waitForFrame(5);
  reminder = dynamic_cast<Gtk::Switch*>(named(h->window(), "Lernerinnerungen", true));
  reminder->set_active(false);
  ASSERT_TRUE(h->waitUntil([&] { return !topicSubscribed("learn_reminder"); }, 10000));
  settle();
  h->screenshot("notifications");
  nested().pop();
  settle();

  // Catalogue: the failed choice stays marked and the page stays; a later choice closes it.
  openPage(intl::intl("Prüfungsfragen"));
  server.setFault({{"route", "patchV2StudentQuestionCatalog"}, {"status", 503}, {"times", 1}});
  press(intl::intl("Frühere Prüfungsfragen"));
  closeBanner();
  EXPECT_EQ(nested().depth(), 2u) << "the page stays after a failure";
  // 11 is the version of the earlier questions; the program keeps it as chosen although the server
  // refused it.
  EXPECT_EQ(chosenCatalogVersionId(*provider->questionCatalogs[0]), 11);
  press(intl::intl("Aktuelle Prüfungsfragen"));
  ASSERT_TRUE(h->waitUntil([&] { return nested().depth() == 1; }, 10000)) << "a success closes the page";
  settle();
  // Chosen once more, this time with success, so that the restart can find version 11 on the
  // server.
  openPage(intl::intl("Prüfungsfragen"));
  press(intl::intl("Frühere Prüfungsfragen"));
  ASSERT_TRUE(h->waitUntil([&] { return nested().depth() == 1; }, 10000));
  settle();

  // Course vote: a failed send says so and keeps the marks; the next one reaches the server
  // with the flags in answer order and empties the form.
  openPage(intl::intl("Kurs Abstimmung"));
  auto* vote = ui_test::shownAll<VotingScreen>(h->window()).front();
  server.setFault({{"route", "postV2StudentVote"}, {"status", 503}, {"times", 1}});
  press(intl::intl(intl::IntlText("Antwort {number} ist richtig"), {{"number", "2"}}));
  press(intl::intl(intl::IntlText("Antwort {number} ist richtig"), {{"number", "4"}}));
  // The flags are in answer order and count from 0: answers 2 and 4 of four set the second and the
  // fourth flag.
  ASSERT_TRUE(h->waitUntil([&] { return vote->flags() == std::vector<bool>{false, true, false, true}; }));
  press(intl::intl("Absenden"));
  ASSERT_TRUE(h->waitUntil([&] { return named(h->window(), "Konnte Antwort nicht senden") != nullptr; }, 10000));
  EXPECT_EQ(vote->flags(), (std::vector<bool>{false, true, false, true}));
  EXPECT_TRUE(writesTo("postV2StudentVote").empty());
  EXPECT_EQ(host().openDialogs(), 0u) << "the snack bar alone tells of the failure";
  settle();
  h->screenshot("vote-failed");
  // Pressed with the marks untouched, so the body below also proves that the failure left the form
  // intact.
  press(intl::intl("Absenden"));
  ASSERT_TRUE(waitForWrites("postV2StudentVote", 1));
  const auto sent = writesTo("postV2StudentVote")[0].at("body").as_object();
  EXPECT_EQ(sent.at("answers_selection"), (json::array{false, true, false, true}));
  // The final Z marks the time as UTC.
  EXPECT_TRUE(std::string(sent.at("date").as_string()).ends_with("Z"));
  ASSERT_TRUE(h->waitUntil([&] { return named(h->window(), "Deine Antwort wurde gesendet!") != nullptr; }, 10000));
  EXPECT_EQ(vote->flags(), std::vector<bool>(4, false));
  settle();
  h->screenshot("vote-sent");
  // By keyboard: the answer marked keeps the keyboard through the form's rebuild, and Tab goes on
  // to the next answer.
  const std::string first = intl::intl(intl::IntlText("Antwort {number} ist richtig"), {{"number", "1"}});
  const std::string second = intl::intl(intl::IntlText("Antwort {number} ist richtig"), {{"number", "2"}});
  named(h->window(), first)->grab_focus();
  h->pressKey(GDK_KEY_space);
  ASSERT_TRUE(h->waitUntil([&] { return vote->flags() == std::vector<bool>{true, false, false, false}; }));
  // Gives the rebuild time to happen; the focus is worth checking only after it.
  h->waitForFrame(3);
  EXPECT_EQ(h->focusedName(), first) << "the keyboard left the answer it marked";
  h->pressKey(GDK_KEY_Tab);
  EXPECT_EQ(h->focusedName(), second);
  nested().pop();
  settle();

  // Design: stored at once in the preferences.
  openPage(intl::intl("Design"));
  press(intl::intl("Dunkel"));
  press(intl::intl("Für Leseschwäche"));
  auto* symbols = dynamic_cast<Gtk::Switch*>(named(h->window(), intl::intl("Symbole für richtig/falsch"), true));
  ASSERT_NE(symbols, nullptr);
  // Both switches are set to the opposite of their present state, so the stored value is a real
  // change and cannot be mistaken for a default.
  const bool symbolsOn = !screens::question::questionScreenSymbolPreferenceProvider().state();
  symbols->set_active(symbolsOn);
  auto* readAloud = dynamic_cast<Gtk::Switch*>(named(h->window(), intl::intl("Vorlesen"), true));
  ASSERT_NE(readAloud, nullptr);
  const bool readAloudOn = !screens::question::questionScreenTtsProvider().state();
  readAloud->set_active(readAloudOn);
  press("Nie");
  // The program is stopped below and its file read, so the choices have to reach the preference
  // providers first.
  ASSERT_TRUE(
      h->waitUntil([] { return frame::desktopLayoutOptionsProvider().state() == frame::DesktopLayoutOptions::NEVER; }));
  ASSERT_TRUE(h->waitUntil([&] { return screens::question::questionScreenTtsProvider().state() == readAloudOn; }));
  ASSERT_TRUE(h->waitUntil([] { return frame::themeFontPreferenceProvider().state() == frame::AppFont::dyslexic; }));
  settle();
  h->screenshot("design-dark-dyslexic");
  stop();

  // The restart: the stored preferences and the server's student.
  {
    // Read from the file itself, since the providers in memory would give the new values even if
    // nothing had been written. The block closes the file before the preferences are opened again.
    std::ifstream file(dir / "preferences.json");
    const auto stored = json::parse(std::string(std::istreambuf_iterator<char>(file), {})).as_object();
    EXPECT_EQ(stored.at("theme_mode"), 2);
    EXPECT_EQ(stored.at("theme_font_mode"), 2);
    EXPECT_EQ(stored.at("question_screen_symbols"), symbolsOn);
    EXPECT_EQ(stored.at("question_screen_tts"), readAloudOn);
    EXPECT_EQ(stored.at("desktop_layout_option"), static_cast<int>(frame::DesktopLayoutOptions::NEVER));
  }
  // Preferences first, then the program, as in a real start. The new data provider knows nothing
  // of the earlier run, so the language, the topic and the catalogue checked below come from the
  // server.
  openPreferences();
  start();
  EXPECT_EQ(provider->student->secondaryLanguageID, std::optional<std::string>("sl"));
  openPage(intl::intl("Benachrichtigungen"));
  EXPECT_FALSE(dynamic_cast<Gtk::Switch*>(named(h->window(), "Lernerinnerungen", true))->get_active());
  nested().pop();
  settle();
  EXPECT_EQ(chosenCatalogVersionId(*provider->questionCatalogs[0]), 11);
  openPage(intl::intl("Design"));
  h->screenshot("design-after-restart");
}

// The help centre's contact button leads to the school's page and to the maker's; coming back
// from either shows the contact dialog again.
TEST_F(SettingsPages, theHelpCentresContactButtonOpensTheSchoolsAndTheMakersPage) {
  start();
  openPage(intl::intl("Hilfe"));
  for (bool maker : {false, true}) {
    SCOPED_TRACE(maker ? "maker" : "school");
    // In the second turn the dialog is already open, and the button behind it must not be pressed.
    if (host().openDialogs() == 0) press(intl::intl("Kontakt"));
    ASSERT_TRUE(h->waitUntil([&] { return host().openDialogs() == 1; }));
    settle();
    if (!maker) h->screenshot("contact-dialog");
    press(maker ? intl::intl("Entwickler der App") : intl::intl("Deine Fahrschule"));
    DrivingSchoolInfoScreen* page = nullptr;
    ASSERT_TRUE(h->waitUntil([&] {
      // Finding the page is not enough: the dialog also has to be gone. `page` is set by the last
      // try of the wait and is used below.
      auto pages = ui_test::shownAll<DrivingSchoolInfoScreen>(*TavikApp::navigator().topPage());
      page = pages.empty() ? nullptr : pages.front();
      return page && host().openDialogs() == 0;
    }));
    EXPECT_EQ(page->makerMode(), maker);
    settle();
    h->screenshot(maker ? "maker-page" : "school-page");
    TavikApp::navigator().pop();
    ASSERT_TRUE(h->waitUntil([&] { return TavikApp::navigator().depth() == 1 && host().openDialogs() == 1; }))
        << "the dialog is back";
    EXPECT_NE(named(h->window(), intl::intl("Kontakt aufnehmen")), nullptr);
  }
  host().closeDialog();
  settle();
  // Closing the dialog must not take the page under it along.
  EXPECT_EQ(nested().depth(), 2u) << "the help centre stays";
}

// The maker's page shows its place on tiles of the tile server that the environment file names,
// here the platform server itself: the map is more than its grey background, and not one tile
// request carried the token that the program's API requests to the same host do carry. Coming
// back to the page draws the tiles from the cache, without asking again.
TEST_F(SettingsPages, theContactPagesMapShowsTheTileServersTilesWithoutTheToken) {
  // Loaded again because the text from SetUp() names no tile server. The braces are filled in with
  // zoom, column and row of each tile.
  env::loadEnvironmentFromText("BASE_URL=" + server.url("") + "\nMAP_TILE_SERVER=" + server.url("tiles/{z}/{x}/{y}.png") +
                               "\n");
  // Done before the program starts, so that its requests go through a client set up afresh, with a
  // support directory inside this test's own.
  network::resetAppDioForTesting();
  async::runUntilDone(network::registerDioInterceptors((dir / "support").string()));
  start();
  openPage(intl::intl("Hilfe"));
  auto tileRequests = [&] {
    const auto counters = server.counters();
    // The server lists a route only once it has been asked for, so a missing entry means no
    // requests.
    const auto* n = counters.at("requests").as_object().if_contains("getMapTile");
    return n ? n->as_int64() : 0;
  };
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit == 0 ? "first visit" : "second visit");
    // The counter runs on across both visits, so each one compares with its own starting value.
    const std::int64_t before = tileRequests();
    if (host().openDialogs() == 0) press(intl::intl("Kontakt"));
    ASSERT_TRUE(h->waitUntil([&] { return host().openDialogs() == 1; }));
    settle();
    press(intl::intl("Entwickler der App"));
    ui::ClickableDynamicMap* preview = nullptr;
    // Each visit builds a new page, so the map is looked up again after the dialog has closed.
    ASSERT_TRUE(h->waitUntil([&] {
      auto pages = ui_test::shownAll<DrivingSchoolInfoScreen>(*TavikApp::navigator().topPage());
      if (pages.empty() || host().openDialogs() != 0) return false;
      auto maps = ui_test::shownAll<ui::ClickableDynamicMap>(*pages.front());
      preview = maps.empty() ? nullptr : maps.front();
      return preview != nullptr;
    }));
    settle();
    scrollIntoView(preview);
    // Both conditions are needed: before the first request nothing is pending either, and that
    // alone would end the wait with an empty map.
    ASSERT_TRUE(
        h->waitUntil([&] { return preview->mapView().loadedTileCount() > 0 && preview->mapView().pendingTileCount() == 0; },
                     20000));
    h->waitForFrame(3);
    auto shot = toolkit::snapshot(preview->mapView());
    ASSERT_TRUE(shot);
    // Cairo may still hold drawing back; it must be flushed before the pixel memory is read
    // directly.
    shot->flush();
    const int s = preview->mapView().get_scale_factor();
    const int width = preview->mapView().get_allocated_width(), height = preview->mapView().get_allocated_height();
    int grey = 0, all = 0;
    for (int y = 10; y < height - 10; y += 4)
      for (int x = 10; x < width - 10; x += 4) {
        // Positions are in widget units and the picture is in device pixels, four bytes each. At a
        // scale of 2 the point (10, 10) is read from row 20 at byte 80.
        const auto argb = *reinterpret_cast<const std::uint32_t*>(shot->get_data() + y * s * shot->get_stride() + x * s * 4);
        // The mask drops the alpha byte; the comparison adds 1 for a grey point and 0 for another.
        grey += (argb & 0xFFFFFF) == 0xE0E0E0;
        ++all;
      }
    // Less than one sample in a hundred may be grey, since a tile can contain that colour as well.
    // With 4000 samples the limit is 40. A map with fewer than 100 samples has the limit 0 and
    // fails, so a collapsed one does not pass.
    EXPECT_LT(grey, all / 100) << "the tiles cover the grey box";
    if (visit == 0) {
      EXPECT_GT(tileRequests(), before);
      h->screenshot("maker-page-map");
    } else {
      EXPECT_EQ(tileRequests(), before) << "the tiles come from the cache";
    }
    TavikApp::navigator().pop();
    ASSERT_TRUE(h->waitUntil([&] { return TavikApp::navigator().depth() == 1 && host().openDialogs() == 1; }));
    settle();
  }
  const auto counters = server.counters();
  const auto& authorized = counters.at("authorizedRequests").as_object();
  EXPECT_FALSE(authorized.contains("getMapTile")) << "a tile request carried the token";
  // Gives the check above its meaning: the server does notice tokens, and the program did send
  // one.
  EXPECT_FALSE(authorized.empty()) << "the program's API requests to the same host did";
  host().closeDialog();
  // The environment and the network client are shared by the process, so the tile server is taken
  // out again for the tests that follow.
  env::loadEnvironmentFromText("BASE_URL=" + server.url("") + "\n");
  network::resetAppDioForTesting();
}

// The design page and the question screen's chips show the same stored mode: a choice on either
// moves the mark on both.
TEST_F(SettingsPages, theDesignPageAndTheThemeChipsMarkTheSameMode) {
  provider::ApiProvider local;
  local.student = std::make_shared<models::V2Student>();
  provider = &local;
  h = std::make_unique<ui_test::UiHarness>(900, 900);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  // Packed before the chips, so the first control of a mode's name is the row of the page and the
  // last one is the chip. The presses and pageRowOn() rely on this order.
  column->pack_start(*Gtk::manage(new ThemeSettingsContent(local)), false, false);
  std::map<frame::AppThemeMode, ThemeToggle*> chips;
  for (auto mode :
       {frame::AppThemeMode::system, frame::AppThemeMode::light, frame::AppThemeMode::dark, frame::AppThemeMode::darkOled}) {
    chips[mode] = Gtk::manage(new ThemeToggle(mode));
    column->pack_start(*chips[mode], false, false);
  }
  h->show(*column);
  // The shown radio mark inside `root` is on.
  auto marked = [](Gtk::Widget& root) {
    for (auto* radio : ui_test::shownAll<Gtk::RadioButton>(root))
      if (radio->get_active()) return true;
    return false;
  };
  // Takes the first control of the name. If it is missing or not a radio button, the row counts as
  // off, and a wait simply tries again.
  auto pageRowOn = [&](const std::string& label) {
    auto* row = dynamic_cast<Gtk::RadioButton*>(named(h->window(), intl::intl(intl::IntlText(std::string_view(label)))));
    return row && row->get_active();
  };
  press(intl::intl("Dunkel (OLED)"));
  // The stored mode is checked first and the marks after it, which separates a choice that was not
  // stored from one that was not shown.
  ASSERT_TRUE(h->waitUntil([] { return frame::themePreferenceProvider().state() == frame::AppThemeMode::darkOled; }));
  ASSERT_TRUE(h->waitUntil([&] { return marked(*chips[frame::AppThemeMode::darkOled]); }));
  EXPECT_FALSE(marked(*chips[frame::AppThemeMode::light]));
  h->screenshot("oled-on-the-page");
  // The chip is pressed anywhere, not on its mark: the last control of that name is the chip.
  press(intl::intl("Hell"), true);
  ASSERT_TRUE(h->waitUntil([] { return frame::themePreferenceProvider().state() == frame::AppThemeMode::light; }));
  ASSERT_TRUE(h->waitUntil([&] { return pageRowOn("Hell") && marked(*chips[frame::AppThemeMode::light]); }));
  // The mark has to leave the old mode as well, on the page and on the chip.
  EXPECT_FALSE(pageRowOn("Dunkel (OLED)"));
  EXPECT_FALSE(marked(*chips[frame::AppThemeMode::darkOled]));
  h->screenshot("light-from-the-chip");
  // The widgets refer to `local`, which ends with this function and thus before TearDown(), so the
  // window has to go here.
  h.reset();
}

}  // namespace
}  // namespace homepage::settings_tab
