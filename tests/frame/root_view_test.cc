// The root view, its routes, the window frame and the choice dialog in a real window.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "frame/data_provider.h"
#include "frame/locked_modes.h"
#include "frame/native_dialog.h"
#include "frame/routes.h"
#include "frame/tavik_app.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/async/clock.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/exam/question_result_screen.h"
#include "screens/question/question_screen.h"
#include "ui/preferences/secret_store.h"
#include "ui_harness.h"

namespace {

using frame::AppNavigator;
using frame::NavigationRoute;
using frame::routeName;
using frame::TavikApp;

// Stands in for the real window and records the calls in order. maximize and unmaximize also flip
// the flag, so isMaximized answers as a window would.
class FakeFacility : public frame::WindowFacility {
 public:
  void minimize() override { calls.push_back("minimize"); }
  void maximize() override {
    calls.push_back("maximize");
    maximized = true;
  }
  void unmaximize() override {
    calls.push_back("unmaximize");
    maximized = false;
  }
  void close() override { calls.push_back("close"); }
  void startMove() override { calls.push_back("startMove"); }
  void show() override { calls.push_back("show"); }
  void setMinimumSize(int, int) override { calls.push_back("setMinimumSize"); }
  bool isMaximized() const override { return maximized; }
  std::vector<std::string> calls;
  bool maximized = false;
};

// Connectivity under the test's control: the first check can be made to fail, and change plays a
// network event to the registered listeners.
class FakeConnectivity : public frame::Connectivity {
 public:
  async::Task<Kinds> checkConnectivity() override {
    // The co_return below makes this a coroutine, so the exception goes to the task's promise
    // instead of straight out of the call.
    if (!available) throw std::runtime_error("no connectivity service");
    co_return Kinds{"wifi"};
  }
  void onConnectivityChanged(std::function<void(const Kinds&)> listener) override { listeners.push_back(listener); }
  // Listeners run at once, in the order they registered, before change returns.
  void change(const Kinds& kinds) {
    for (auto& listener : listeners) listener(kinds);
  }
  bool available = true;
  std::vector<std::function<void(const Kinds&)>> listeners;
};

// Tests that open real windows. The display, preference file and texts are set up once for the
// suite, while the window facility and exam state are put back around each test.
class RootView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui_test::openDisplay();
    // The process id keeps parallel runs apart. The tests of one run do share this file, which is
    // why they remove the keys they set.
    static std::string dir =
        (std::filesystem::temp_directory_path() / ("root-view-test-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(dir);
    ui::Preference::resetForTesting({dir + "/preferences.json", std::make_shared<ui::MemorySecretStore>()});
    // Needs the reset above first, so that it reads the temporary file and not the user's own
    // preferences.
    async::runUntilDone(ui::Preference::init());
    intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  }
  void SetUp() override {
    frame::WindowFacility::setCurrent(&facility);
    frame::Exam::setActivated(false);
    frame::resetLinuxWindowForTesting();
  }
  void TearDown() override {
    // The facility is a member of the fixture and dies with it, so the global pointer must be
    // cleared here.
    frame::WindowFacility::setCurrent(nullptr);
    frame::Exam::setActivated(false);
    frame::Exam::setExitRule({});
    frame::resetLinuxWindowForTesting();
    // The theme mode is process-wide and also stored, so without this a test that chose light or
    // dark would decide the theme of the next one.
    async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::system));
  }
  // Returns false if the page transition does not end in time. Callers assert it, because they
  // look at the stack and the visible page afterwards.
  static bool settled(ui_test::UiHarness& h) {
    return h.waitUntil([] { return !TavikApp::navigator().isTransitioning(); });
  }
  FakeFacility facility;
};

TEST_F(RootView, opensTheFirstRouteInTheLightAndTheDarkTheme) {
  ui_test::UiHarness h(1000, 700);
  // Gtk::manage hands the widget's lifetime to its container, so no test deletes it.
  auto* app = Gtk::manage(new TavikApp());
  h.show(*app);
  h.find("Platzhalter " + routeName(NavigationRoute::fetcher));
  EXPECT_EQ(TavikApp::navigator().routeNames(), std::vector<std::string>{"NavigationRoute.fetcher"});
  async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::light));
  // The new theme is looked at after two frames have gone by, not right after the preference is
  // stored.
  h.waitForFrame(2);
  EXPECT_EQ(app->currentTheme().brightness, toolkit::Brightness::light);
  EXPECT_TRUE(frame::isLightMode());
  h.screenshot("light");

  async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::darkOled));
  h.waitForFrame(2);
  EXPECT_EQ(app->currentTheme().brightness, toolkit::Brightness::dark);
  // darkOled is told from an ordinary dark theme by its fully black background.
  EXPECT_EQ(app->currentTheme().scaffoldBackground, toolkit::Color(0xFF000000));
  EXPECT_FALSE(frame::isLightMode());
  h.screenshot("dark");

  // An exam computer is always light; the themes are not computed again for that.
  const int computed = app->themeComputations();
  frame::Exam::setActivated(true);
  // Called by hand so that the switch is in force for the next check. Since the count stays the
  // same, the light theme computed earlier is used again.
  app->updateTheme();
  EXPECT_EQ(app->currentTheme().brightness, toolkit::Brightness::light);
  EXPECT_EQ(app->themeComputations(), computed);
}

TEST_F(RootView, theSystemModeFollowsTheDesktopsDarkStyle) {
  ui_test::UiHarness h(800, 600);
  auto* app = Gtk::manage(new TavikApp());
  h.show(*app);
  // The rest means something only in system mode, which the TearDown of earlier tests restores.
  ASSERT_EQ(frame::themePreferenceProvider().state(), frame::AppThemeMode::system);
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_application_prefer_dark_theme() = true;
  // The desktop setting reaches the view through a notification, so the test waits for the new
  // brightness instead of reading it at once.
  EXPECT_TRUE(h.waitUntil([&] { return app->currentTheme().brightness == toolkit::Brightness::dark; }));
  // Checks the way back and also leaves the setting, shared by the whole process, off for later
  // tests.
  settings->property_gtk_application_prefer_dark_theme() = false;
  EXPECT_TRUE(h.waitUntil([&] { return app->currentTheme().brightness == toolkit::Brightness::light; }));
}

TEST_F(RootView, everyNamedRouteOpensAndUnknownNamesShowTheErrorPage) {
  // The session and result routes stay registered after the test: their provider lasts as long.
  static provider::ApiProvider provider;
  screens::question::registerQuestionRoutePages(provider);
  ui_test::UiHarness h(1000, 700);
  auto* app = Gtk::manage(new TavikApp());
  h.show(*app);
  for (auto route : frame::allNavigationRoutes()) {
    SCOPED_TRACE(routeName(route));
    // Pages are pushed without being popped, so the stack grows and the new route is found at its
    // end.
    AppNavigator::pushNamed(route);
    ASSERT_TRUE(settled(h));
    EXPECT_EQ(TavikApp::navigator().routeNames().back(), routeName(route));
    if (route == NavigationRoute::questionResult) {
      // The result page opens without an argument too (on the empty record).
      std::function<bool(Gtk::Widget*)> holdsResult = [&](Gtk::Widget* widget) {
        // Searches the widget tree depth first. The lambda is held in a std::function because it
        // has to call itself.
        if (dynamic_cast<screens::exam::QuestionResultScreen*>(widget)) return true;
        auto* container = dynamic_cast<Gtk::Container*>(widget);
        // A widget that is not a container has no children, so the search ends here on this
        // branch.
        if (!container) return false;
        for (auto* child : container->get_children())
          if (holdsResult(child)) return true;
        return false;
      };
      EXPECT_TRUE(holdsResult(TavikApp::navigator().topPage()));
      EXPECT_EQ(h.tryFind("Platzhalter " + routeName(route)), nullptr);
      // The result route shows a real page, so the placeholder text looked for below would not be
      // found.
      continue;
    }
    h.find("Platzhalter " + routeName(route));
  }
  // Takes the whole pile of pages from the loop away at once; a single route is left.
  AppNavigator::clearAllAndNavigateNamed(NavigationRoute::homepage);
  ASSERT_TRUE(settled(h));
  EXPECT_EQ(TavikApp::navigator().routeNames(), std::vector<std::string>{"NavigationRoute.homepage"});

  // Differs from the registered name by one capital letter, which is enough to make it unknown.
  TavikApp::navigator().pushNamed("NavigationRoute.Homepage");
  ASSERT_TRUE(settled(h));
  h.find("Unbekannte Seite\n\nNavigationRoute.Homepage");
  // A sign-in link whose code cannot be taken out falls through to the error page.
  TavikApp::navigator().pushNamed("https://example.invalid/dl?c=abcd");
  ASSERT_TRUE(settled(h));
  h.find("Unbekannte Seite\n\nhttps://example.invalid/dl?c=abcd");
}

TEST_F(RootView, theNavigationHelpersLeaveTheStacksTheyPromise) {
  ui_test::UiHarness h(1000, 700);
  auto* app = Gtk::manage(new TavikApp());
  h.show(*app);
  // A function and not a value, because the stack is read again after each step.
  auto names = [] { return TavikApp::navigator().routeNames(); };
  AppNavigator::pushNamed(NavigationRoute::homepage);
  AppNavigator::pushNamed(NavigationRoute::myQrCode);
  ASSERT_TRUE(settled(h));
  // Just the top page is exchanged: fetcher, homepage, myQrCode becomes fetcher, homepage,
  // fetcher.
  AppNavigator::replaceRouteNamed(NavigationRoute::fetcher);
  ASSERT_TRUE(settled(h));
  EXPECT_EQ(names(),
            (std::vector<std::string>{"NavigationRoute.fetcher", "NavigationRoute.homepage", "NavigationRoute.fetcher"}));
  AppNavigator::pushNamed(NavigationRoute::debug);
  ASSERT_TRUE(settled(h));
  // Four routes lie on the stack here. The lowest stays, the three above it go, and intro is put
  // on top.
  AppNavigator::clearUntilFirstAndNavigate(frame::RouteGenerator::generateRoute(routeName(NavigationRoute::intro)));
  ASSERT_TRUE(settled(h));
  EXPECT_EQ(names(), (std::vector<std::string>{"NavigationRoute.fetcher", "NavigationRoute.intro"}));
}

TEST_F(RootView, firstBuildStartsTheDataLayerOnceAndReplaysTheQueueWhenTheNetworkReturns) {
  async::ManualClock clock;
  FakeConnectivity connectivity;
  std::vector<std::string> calls;
  auto recorder = [&calls](std::string name) -> std::function<async::Task<void>()> {
    // The captures live in the function object, not in the coroutine's frame, so that object must
    // outlive the task it starts.
    return [&calls, name]() -> async::Task<void> {
      calls.push_back(name);
      co_return;
    };
  };
  async::runUntilDone(ui::StringPreference("white_label_color_scheme_light").set("{not json"));
  // This one is readable. It shows that a broken light scheme also keeps a good dark one from
  // being restored.
  async::runUntilDone(ui::StringPreference("white_label_color_scheme_dark").set(R"({"primary": "#112233"})"));
  frame::FirstBuildServices services;
  services.initializeSync = [&] { calls.push_back("sync service"); };
  services.warmUpDatabase = [&] { calls.push_back("warm-up"); };
  services.connectivity = &connectivity;
  services.flushOfflineQueue = recorder("flush");
  services.syncPass = recorder("sync");
  services.resendKeptAnswers = recorder("resend");
  services.restoreWhitelabelScheme = [&](toolkit::Brightness, std::shared_ptr<models::V2ColorScheme>) {
    calls.push_back("scheme");
  };
  services.whitelabelSchemesRestored = [&] { calls.push_back("schemes restored"); };
  services.loadHelpConfig = [&] { calls.push_back("help"); };
  services.clock = &clock;

  // The first build runs once per process, so an earlier test's view would have used it up.
  TavikApp::resetFirstBuildForTesting();
  ui_test::UiHarness h(800, 600);
  auto* app = Gtk::manage(new TavikApp(services));
  h.show(*app);
  h.drain();
  // The stored light scheme is no JSON: neither scheme is restored.
  EXPECT_EQ(calls, (std::vector<std::string>{"sync service", "warm-up", "help"}));
  // Checked before the events below, which would otherwise reach nobody and leave the list empty
  // for the wrong reason.
  ASSERT_EQ(connectivity.listeners.size(), 1u);
  calls.clear();

  app->runFirstBuild();  // a later build starts nothing again
  // Losing the network starts nothing. The two changes that follow report a connection, and each
  // runs flush, sync and resend, which makes the six entries below.
  connectivity.change({"none"});
  connectivity.change({"wifi"});
  connectivity.change({"ethernet"});
  h.drain();
  EXPECT_EQ(calls, (std::vector<std::string>{"flush", "sync", "resend", "flush", "sync", "resend"}));
  calls.clear();
  // The clock has stood still since the start, so 9 seconds fall just short of the replay and the
  // next second reaches it. This replay flushes and syncs but does not resend.
  clock.advance(std::chrono::seconds(9));
  h.drain();
  EXPECT_TRUE(calls.empty());
  clock.advance(std::chrono::seconds(1));
  h.drain();
  EXPECT_EQ(calls, (std::vector<std::string>{"flush", "sync"}));
  // The preference file is shared by the suite, and a later first build would read these schemes.
  async::runUntilDone(ui::StringPreference("white_label_color_scheme_light").remove());
  async::runUntilDone(ui::StringPreference("white_label_color_scheme_dark").remove());
}

TEST_F(RootView, withoutConnectivityTheQueueIsStillReplayedTenSecondsAfterStart) {
  async::ManualClock clock;
  FakeConnectivity connectivity;
  // The first check throws. The start goes on without a listener, and the timed replay is then the
  // way the queue still gets flushed.
  connectivity.available = false;
  int flushes = 0;
  frame::FirstBuildServices services;
  // The other callbacks are left unset, so the first build also has to cope with empty ones.
  services.connectivity = &connectivity;
  services.flushOfflineQueue = [&flushes]() -> async::Task<void> {
    ++flushes;
    co_return;
  };
  services.clock = &clock;
  TavikApp::resetFirstBuildForTesting();
  ui_test::UiHarness h(800, 600);
  h.show(*Gtk::manage(new TavikApp(services)));
  h.drain();
  EXPECT_TRUE(connectivity.listeners.empty());
  clock.advance(std::chrono::seconds(10));
  h.drain();
  EXPECT_EQ(flushes, 1);
}

TEST_F(RootView, aRootViewThatGoesBeforeTheReplayTakesItsTimerWithIt) {
  async::ManualClock clock;
  int flushes = 0;
  frame::FirstBuildServices services;
  services.flushOfflineQueue = [&flushes]() -> async::Task<void> {
    ++flushes;
    co_return;
  };
  services.clock = &clock;
  TavikApp::resetFirstBuildForTesting();
  {
    ui_test::UiHarness h(800, 600);
    h.show(*Gtk::manage(new TavikApp(services)));
    h.drain();
    // The one timer is the replay after ten seconds. Seeing it here gives the zero after the block
    // its meaning.
    EXPECT_EQ(clock.pendingTimers(), 1u);
  }
  // Nothing waits on the clock any more, so nothing can resume into the view that went.
  EXPECT_EQ(clock.pendingTimers(), 0u);
  // Runs past the moment of the replay: a timer that had survived the view would raise the count.
  clock.advance(std::chrono::seconds(10));
  EXPECT_EQ(flushes, 0);
}

TEST_F(RootView, keptColoursGoIntoTheProviderAndTheThemeFollowsTheStudentsSchool) {
  async::ManualClock clock;
  provider::ApiProvider provider(clock);  // outlives the root view that watches it
  async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::light));
  async::runUntilDone(ui::StringPreference("white_label_color_scheme_light").set(R"({"primary": "#112233"})"));
  frame::FirstBuildServices services;
  services.clock = &clock;
  // Fills in the services, so it comes before the root view is built from them.
  frame::connectDataProvider(services, provider);
  int studentTold = 0;
  auto told = provider.studentState.addListener([&] { ++studentTold; });
  TavikApp::resetFirstBuildForTesting();
  {
    ui_test::UiHarness h(800, 600);
    auto* app = Gtk::manage(new TavikApp(services));
    h.show(*app);
    h.drain();
    ASSERT_TRUE(provider.whiteLabelLightScheme);
    EXPECT_EQ(provider.whiteLabelLightScheme->primary, "#112233");
    // No dark scheme was stored. A missing one does not hold back the light one, unlike the
    // unreadable text in the earlier test.
    EXPECT_FALSE(provider.whiteLabelDarkScheme);
    // Restoring the kept colours tells the student listeners once, and this is what lets the theme
    // follow.
    EXPECT_EQ(studentTold, 1);
    EXPECT_EQ(app->currentTheme().scheme.primary, frame::lightTheme(provider).scheme.primary);
    // Guards the line above: if the kept colours were ignored on both sides, the two would still
    // be equal.
    EXPECT_NE(app->currentTheme().scheme.primary, frame::buildLightTheme().scheme.primary);

    // A loaded student's school brings its own colours; the kept ones no longer count.
    auto student = std::make_shared<models::V2Student>();
    student->drivingSchool = std::make_shared<models::V2DrivingSchool>();
    student->drivingSchool->whiteLabel = std::make_shared<models::V2WhiteLabel>();
    student->drivingSchool->whiteLabel->lightColorScheme = std::make_shared<models::V2ColorScheme>();
    student->drivingSchool->whiteLabel->lightColorScheme->primary = "#445566";
    provider.student = student;
    // Read before the listeners are told, while the view still shows the colours of the kept
    // scheme.
    const auto kept = app->currentTheme().scheme.primary;
    provider.tellListeners(provider::Part::student);
    h.drain();
    EXPECT_EQ(app->currentTheme().scheme.primary, frame::lightTheme(provider).scheme.primary);
    EXPECT_NE(app->currentTheme().scheme.primary, kept);
    const int computations = app->themeComputations();
    provider.tellListeners(provider::Part::student);  // the same colours: no new theme
    h.drain();
    EXPECT_EQ(app->themeComputations(), computations);
  }
  // The scheme source is a static setting, so it is emptied before the provider of this test goes
  // out of scope.
  TavikApp::setWhitelabelSchemeSource({});
  async::runUntilDone(ui::StringPreference("white_label_color_scheme_light").remove());
}

TEST_F(RootView, windowButtonsFollowTheLayoutAndActOnTheWindow) {
  // Names before the colon belong to the left side, names after it to the right. The layout is set
  // before the view is built, since the view's frame depends on it.
  frame::initLinuxWindow({"--decoration-layout=close:"});
  // Nothing stands after the colon, so this side yields null and not an empty row.
  EXPECT_EQ(frame::makeWindowButtons(false, toolkit::Color(0xFF000000)), nullptr);
  ui_test::UiHarness h(800, 600);
  auto* app = Gtk::manage(new TavikApp());
  h.show(*app);
  // The frame puts the close button alone at the top left.
  EXPECT_EQ(h.tryFind("Minimieren"), nullptr);
  h.click("Schließen");
  EXPECT_EQ(facility.calls, std::vector<std::string>{"close"});

  // On an exam computer a close needs the exam exit rule: none installed, no close.
  facility.calls.clear();
  frame::Exam::setActivated(true);
  h.click("Schließen");
  // In exam mode the close first waits for the exit rule, so pending work is run before the calls
  // are checked; the plain close above needed no such step.
  h.drain();
  EXPECT_TRUE(facility.calls.empty());
  // The rule answers through a task, and true lets the close go ahead.
  frame::Exam::setExitRule([]() -> async::Task<bool> { co_return true; });
  h.click("Schließen");
  h.drain();
  EXPECT_EQ(facility.calls, std::vector<std::string>{"close"});
}

TEST_F(RootView, theMaximiseButtonSwitchesToRestoreAndTheLooksFollowTheStyle) {
  ui_test::UiHarness h(800, 600);
  auto* row = Gtk::manage(
      new frame::LinuxWindowButtons(toolkit::Color(0xFF000000), ":minimize,maximize,close", frame::WindowStyle::breeze));
  h.show(*row);
  h.click("Maximieren");
  EXPECT_EQ(facility.calls, std::vector<std::string>{"maximize"});
  // The fake facility sends no notice of its new state, so the button is told by hand. That
  // changes its label to "Wiederherstellen".
  row->buttons()[1]->setMaximized(facility.isMaximized());
  h.click("Wiederherstellen");
  EXPECT_EQ(facility.calls, (std::vector<std::string>{"maximize", "unmaximize"}));

  using S = frame::LinuxWindowButton::State;
  // The buttons stand in layout order: 0 is minimize, 1 maximize, 2 close.
  auto* minimize = row->buttons()[0];
  auto* close = row->buttons()[2];
  EXPECT_EQ(close->backgroundColor(S::hovered), toolkit::Color(0xFFDA4453));
  EXPECT_EQ(close->backgroundColor(S::pressed), toolkit::Color(0xFFB0303C));
  EXPECT_EQ(close->iconColor(S::hovered), toolkit::Color(0xFFFFFFFF));
  // The alpha is zero, so a button at rest shows no background of its own.
  EXPECT_EQ(close->backgroundColor(S::normal), toolkit::Color(0x00000000));
  // Black at alpha 0x32, which is 50 of 255 or about a fifth, while the icon keeps its colour. The
  // close button gets a red background and a white icon instead.
  EXPECT_EQ(minimize->backgroundColor(S::hovered), toolkit::Color(0x32000000));
  EXPECT_EQ(minimize->iconColor(S::hovered), toolkit::Color(0xFF000000));
}

TEST_F(RootView, theChoiceDialogEndsBeforeTheChosenActionRuns) {
  // An outer edge gets 12 and an edge next to a neighbour gets 4. With true as the last argument
  // something still follows the final option, so its second corner is 4 instead of 12.
  EXPECT_EQ(frame::optionCorners(0, 1, false), (frame::NativeDialogCorners{12, 12}));
  EXPECT_EQ(frame::optionCorners(0, 2, true), (frame::NativeDialogCorners{12, 4}));
  EXPECT_EQ(frame::optionCorners(1, 2, true), (frame::NativeDialogCorners{4, 4}));
  EXPECT_EQ(frame::optionCorners(1, 2, false), (frame::NativeDialogCorners{4, 12}));

  ui_test::UiHarness h(800, 600);
  auto* app = Gtk::manage(new TavikApp());
  h.show(*app);
  std::vector<std::string> events;
  auto open = [&](std::vector<frame::NativeDialogOption> options, frame::NativeDialogParams params) {
    // The lambda captures nothing and takes what it needs as parameters, which are kept in the
    // coroutine's frame. Captures would be gone once open returned, while the dialog is still
    // waiting.
    auto task = [](Gtk::Widget* context, std::vector<frame::NativeDialogOption> options, frame::NativeDialogParams params,
                   std::vector<std::string>* events) -> async::Task<void> {
      co_await frame::showNativeDialog(*context, std::move(options), "Sitzung beenden?", std::move(params));
      events->push_back("closed");
    };
    // Starts the task without waiting for it: the dialog ends on a click, and that click comes
    // later from this same test.
    async::spawn(task(&TavikApp::navigator(), std::move(options), std::move(params), &events));
    h.waitForFrame(2);
  };
  open({{"Beenden", [&] { events.push_back("Beenden"); }}, {"Pausieren", [&] { events.push_back("Pausieren"); }}}, {});
  h.find("Abbrechen");
  h.screenshot("dialog");
  h.click("Pausieren");
  h.drain();
  h.waitForFrame(1);
  // "closed" is pushed when the awaited dialog returns, so its first place shows that the action
  // ran after the dialog was gone. An action may therefore open a page or another dialog.
  EXPECT_EQ(events, (std::vector<std::string>{"closed", "Pausieren"}));
  EXPECT_EQ(app->overlayHost().openDialogs(), 0u);

  events.clear();
  frame::NativeDialogParams params;
  // Replaces the label of the cancel button, so the usual "Abbrechen" must not appear any more.
  params.cancel = "Schließen";
  params.onCancelPressed = [&] { events.push_back("cancel"); };
  open({}, params);
  EXPECT_EQ(h.tryFind("Abbrechen"), nullptr);
  h.click("Schließen");
  h.drain();
  h.waitForFrame(1);
  // The cancel callback keeps the same order as an option: first the dialog ends, then the
  // callback runs.
  EXPECT_EQ(events, (std::vector<std::string>{"closed", "cancel"}));

  events.clear();
  frame::NativeDialogParams bare;
  // With no option and no cancel button there is nothing to click. Escape still ends the dialog,
  // and the waiting task goes on without an action.
  bare.showCancel = false;
  open({}, bare);
  h.pressKey(GDK_KEY_Escape);
  h.drain();
  h.waitForFrame(1);
  EXPECT_EQ(events, std::vector<std::string>{"closed"});
}

}  // namespace
