// The home page of the seeded student Lukas in the real program window against the platform
// server: every tab by pointer and keyboard in a narrow and a wide window, the destination a
// page belongs to, question links and quick actions, the profile from the settings list and
// the sign-out back to the sign-in. Screenshots of each tab go to the test output.
#include "screens/homepage/home_page_screen.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "flavors/whitelabel.h"
#include "frame/confetti.h"
#include "frame/locked_modes.h"
#include "frame/routes.h"
#include "frame/tavik_app.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "models/schemas/core_users.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/app_links/app_link_navigation.h"
#include "screens/fetcher/data_fetcher_screen.h"
#include "screens/homepage/desktop_navigator.h"
#include "screens/homepage/destination_provider.h"
#include "screens/homepage/drivingschool_tab/booking_screen.h"
#include "screens/homepage/drivingschool_tab/booking_slot_list.h"
#include "screens/homepage/drivingschool_tab/booking_sheet.h"
#include "screens/homepage/drivingschool_tab/driving_school_tab.h"
#include "screens/homepage/drivingschool_tab/student_driving_lesson_screen.h"
#include "widgets/tavik/banner_dialog.h"
#include "widgets/tavik/shop_purchase.h"
#include "ui/widgets/month_calendar.h"
#include "ui/widgets/simple_text_field.h"
#include "screens/homepage/drivingschool_tab/education_calendar.h"
#include "screens/homepage/settings_tab/contact_mail.h"
#include "screens/homepage/settings_tab/driving_school_info_screen.h"
#include "widgets/tavik/mail_actions.h"
#include "frame/appearance.h"
#include "provider/api/question_pictures.h"
#include "ui/widgets/simple_network_image.h"
#include "platform/toolkit/navigator.h"
#include "screens/homepage/home_services.h"
#include "screens/homepage/learning_tab/learning_tab.h"
#include "widgets/questions/question_overview_screen.h"
#include "screens/homepage/settings_tab/settings_options_list.h"
#include "screens/live_voting/live_voting_list.h"
#include "screens/live_voting/live_voting_question_card.h"
#include "platform/toolkit/snapshot.h"
#include "screens/live_voting/live_voting_screen.h"
#include "utils/notifications/notifications_service.h"
#include "ui/widgets/dropdowns.h"
#include "ui/widgets/streamable_badge.h"
#include "provider/live_voting/live_voting_api.h"
#include <gtkmm/button.h>
#include "screens/profile/profile_screen.h"
#include "screens/question/question_screen.h"
#include "screens/exam/question_result_screen.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/rive_tab_icon.h"
#include "program_state.h"
#include "server_process.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"
#include "brand_support.h"
#include "ui_harness.h"
#include "utils/env/environment.h"
#include "utils/network/dio.h"
#include "utils/offline/offline_queue.h"
#include "utils/network/websockets/handoff_socket.h"

namespace {

using frame::NavigationRoute;
using frame::TavikApp;
using homepage::Destination;
using homepage::DestinationProvider;
using homepage::HomePageScreen;

const ui::StringPreference kAuthToken("auth_token");

std::string topRoute() { return TavikApp::navigator().routeNames().back(); }

// The page of type T on top of the navigator, or null.
template <typename T>
T* onTop(toolkit::Navigator& navigator) {
  Gtk::Widget* top = navigator.topPage();
  if (!top) return nullptr;
  for (auto* widget : toolkit::descendants(*top))
    if (auto* page = dynamic_cast<T*>(widget)) return page;
  return nullptr;
}

// The button of this name (a dialog's title may read the same).
Gtk::Widget& buttonNamed(Gtk::Widget& root, const std::string& name) {
  for (auto* widget : toolkit::descendants(root))
    if (dynamic_cast<Gtk::Button*>(widget) && widget->get_mapped() && toolkit::accessibleName(*widget) == name)
      return *widget;
  throw std::runtime_error("no button " + name);
}

// A link facility of the test: the starting link and later links as the test hands them in.
class TestLinks : public app_links::AppLinkFacility {
 public:
  std::optional<std::string> initial;
  int initialAsked = 0;
  async::Task<std::optional<std::string>> initialLink() override {
    ++initialAsked;
    co_return initial;
  }
  async::Subscription listen(std::function<void(const std::string&)> onLink,
                             std::function<void(const std::string&)>) override {
    const int id = _next++;
    _listeners[id] = std::move(onLink);
    return async::Subscription([this, id] { _listeners.erase(id); });
  }
  void deliver(const std::string& link) {
    auto listeners = _listeners;
    for (auto& [id, listener] : listeners) listener(link);
  }
  std::size_t listening() const { return _listeners.size(); }

 private:
  std::map<int, std::function<void(const std::string&)>> _listeners;
  int _next = 0;
};

// A stand-in tab page that says which tab it is.
Gtk::Widget* standIn(const std::string& text) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  toolkit::setAccessibleName(*label, text);
  label->show();
  return label;
}

class HomePage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui_test::openDisplayWithBrand(); }

  void SetUp() override {
    state = std::make_unique<ui_test::ProgramState>("home-page", server.url(""));
    app_links::AppLinkNavigationService::resetForTesting();
    async::runUntilDone(kAuthToken.set(server_test::kLukasToken));
  }

  void TearDown() override {
    h.reset();
    state.reset();
  }

  // The program's root view; the data fetcher signs Lukas in and opens the home page.
  void openHome(int width, int height = 720, std::function<homepage::HomePageServices()> programServices = {}) {
    h = std::make_unique<ui_test::UiHarness>(width, height);
    fetcher::registerSignInPages(provider);
    homepage::registerHomePage(provider, [this, programServices] {
      if (programServices) return programServices();
      homepage::HomePageServices services;
      services.pages.learning = [] { return standIn("Lernseite"); };
      services.pages.logbook = [] { return standIn("Fahrtenbuchseite"); };
      services.links = &links;
      services.pendingQuickActions = &pendingQuickActions;
      services.quickActions.practice = [this](int count) { practised.push_back(count); };
      services.quickActions.exam = [this] { ++exams; };
      return services;
    });
    h->show(*Gtk::manage(new TavikApp()));
    ASSERT_TRUE(h->waitUntil(
        [] {
          const auto names = TavikApp::navigator().routeNames();
          return names.front() == frame::routeName(NavigationRoute::homepage) && !TavikApp::navigator().isTransitioning();
        },
        20000));
    settle();
  }
  HomePageScreen& home() {
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* page = dynamic_cast<HomePageScreen*>(widget)) return *page;
    throw std::runtime_error("no home page");
  }
  bool shows(const std::string& text, int timeoutMs = 8000) { return h->shows(text, timeoutMs); }
  // The destination of the tab page shown now.
  std::optional<std::string> shownDestination() {
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* provider = dynamic_cast<DestinationProvider*>(widget);
          provider && provider->get_mapped() && provider->get_opacity() > 0.99)
        return provider->destination().id;
    return std::nullopt;
  }
  void settle() { h->settle(TavikApp::navigator(), 30); }
  // The header of the settings list (the tab bar's avatar bears the same name).
  Gtk::Widget& settingsHeader() {
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* list = dynamic_cast<homepage::settings_tab::SettingsOptionsList*>(widget))
        for (auto* inner : toolkit::descendants(*list))
          if (dynamic_cast<Gtk::Button*>(inner) && toolkit::accessibleName(*inner) == "Lukas Gruber") return *inner;
    throw std::runtime_error("no settings header");
  }
  void makeEmployee() {
    if (!provider.user) provider.user = std::make_shared<schemas::User>();
    provider.user->edges.employee = std::make_shared<schemas::Employee>();
    provider.tellListeners();
    ASSERT_TRUE(h->waitUntil([&] {
      return home().destinations().size() >= 3 && home().destinations()[home().destinations().size() - 2].id == "calendar";
    }));
    h->waitForFrame(5);
  }

  server_test::ServerProcess server;
  std::unique_ptr<ui_test::ProgramState> state;
  provider::ApiProvider provider;
  TestLinks links;
  app_links::FrameQuickActions pendingQuickActions;
  std::vector<int> practised;
  int exams = 0;
  std::unique_ptr<ui_test::UiHarness> h;
};

TEST_F(HomePage, everyTabIsReachableByPointerAndByKeyboardInNarrowAndWideWindows) {
  struct Case {
    const char* name;
    int width;
    bool rail;
  };
  for (const Case c : {Case{"narrow", 600, false}, Case{"wide", 1200, true}}) {
    SCOPED_TRACE(c.name);
    openHome(c.width);
    makeEmployee();
    ASSERT_TRUE(h->waitUntil([&] { return home().showsRail() == c.rail; }));
    settle();
    EXPECT_EQ(HomePageScreen::desktopNavigatorProvider() != nullptr, c.rail);
    const auto destinations = home().destinations();
    ASSERT_EQ(destinations.front().id, "learning");
    ASSERT_EQ(destinations.back().id, "settings");
    for (const auto& destination : destinations) {
      h->click(intl::intl(intl::IntlText(std::string_view(destination.label))));
      ASSERT_TRUE(h->waitUntil([&] { return shownDestination() == destination.id; })) << destination.id;
      EXPECT_EQ(home().selectedTab(), destination.id);
      EXPECT_EQ(tavik::HomeTabSelection::maybeOf(home())->selectedTabId(), destination.id);
      settle();
      h->screenshot(std::string(c.name) + "-" + destination.id);
    }
    // By keyboard: Tab to each tab, Return selects it and the tab keeps the keyboard; the tabs go
    // in their order.
    for (auto it = destinations.rbegin(); it != destinations.rend(); ++it) {
      const std::string label = intl::intl(intl::IntlText(std::string_view(it->label)));
      h->tabTo(label, 60);
      h->pressKey(GDK_KEY_Return);
      ASSERT_TRUE(h->waitUntil([&] { return shownDestination() == it->id; })) << it->id;
      // The keyboard stays on the tab, so Tab and the arrows go on from there.
      settle();
      EXPECT_EQ(h->focusedName(), label);
    }
    settle();
    if (c.rail) {
      // Switching tabs replaces the nested navigator's pages: nothing to go back to.
      EXPECT_EQ(HomePageScreen::desktopNavigatorProvider()->navigator().depth(), 1u);
      EXPECT_FALSE(HomePageScreen::desktopNavigatorProvider()->canPop());
    }
    h.reset();
    TavikApp::resetFirstBuildForTesting();
  }
}

TEST_F(HomePage, theProgramsLearningTabOpensTheQuestionSearchAndTheLogbookTabListsTheTrips) {
  openHome(1200, 720, [this] {
    auto services = homepage::homePageServices(provider);
    services.links = &links;
    return services;
  });
  ASSERT_TRUE(h->waitUntil([&] {
    for (auto* widget : toolkit::descendants(h->window()))
      if (dynamic_cast<homepage::learning_tab::LearningTab*>(widget) && widget->get_mapped()) return true;
    return false;
  }));
  // The seeded catalogue has two versions: the home page asks once which one to learn, in the
  // catalogue settings' compact form (no info card, the catalogue's name over its versions).
  ASSERT_TRUE(shows(intl::intl("Wähle aus mit welchem Katalog du lernst")));
  EXPECT_TRUE(shows(intl::intl("Aktuelle Prüfungsfragen")));
  EXPECT_TRUE(shows(intl::intl("Frühere Prüfungsfragen")));
  EXPECT_TRUE(shows(provider.questionCatalogs.front()->designation));
  EXPECT_FALSE(shows(intl::intl("Info"), 200));
  settle();
  h->screenshot("question-catalog-dialog");
  h->click(intl::intl("Schließen"));
  ASSERT_TRUE(h->waitUntil([&] { return !shows(intl::intl("Wähle aus mit welchem Katalog du lernst"), 50); }));
  settle();
  h->screenshot("learning");
  h->click("Frage suchen");
  ASSERT_TRUE(h->waitUntil([] { return onTop<questions::QuestionOverviewScreen>(TavikApp::navigator()) != nullptr; }));
  settle();
  auto* overview = onTop<questions::QuestionOverviewScreen>(TavikApp::navigator());
  EXPECT_EQ(overview->toPractise().size(), provider.questionCalculator.catalogQuestions().size())
      << "every question of the catalogue";
  h->screenshot("question-search");
  TavikApp::navigator().pop();
  settle();
  const auto destinations = home().destinations();
  if (std::any_of(destinations.begin(), destinations.end(), [](const Destination& d) { return d.id == "logbook"; })) {
    home().selectTab("logbook");
    ASSERT_TRUE(h->waitUntil([&] { return shownDestination() == "logbook"; }));
    settle();
    h->screenshot("logbook");
  }
}

// The exam road from the learning tab: the model selection is a page of the window's navigator,
// the session one over it; when the exam ends the result is the page in front, beside the rail,
// and the selection is gone with the session.
TEST_F(HomePage, aSimulatedExamOpenedFromTheLearningTabEndsWithItsResultInFront) {
  openHome(1280, 720, [this] {
    auto services = homepage::homePageServices(provider);
    services.links = &links;
    return services;
  });
  ASSERT_TRUE(h->waitUntil([&] { return shows(intl::intl("Prüfung simulieren"), 100); }, 15000));
  // A first home with two catalogues asks which one is learnt, over the page.
  ASSERT_TRUE(h->waitUntil([&] { return shows(intl::intl("Wähle aus mit welchem Katalog du lernst"), 50); }, 10000));
  settle();
  h->click(intl::intl("Schließen"));
  ASSERT_TRUE(h->waitUntil([&] { return !shows(intl::intl("Wähle aus mit welchem Katalog du lernst"), 50); }));
  settle();
  // The seeded school's minimum would keep the student from the exam.
  provider.questionCalculator.drivingSchool()->minSimulatedExamPercentage = std::nullopt;
  h->click(intl::intl("Prüfung"));
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind(intl::intl("Prüfung starten")) != nullptr; }));
  settle();
  h->click(intl::intl("Prüfung starten"));
  // The gate asks first when few questions were practised.
  ASSERT_TRUE(
      h->waitUntil([&] { return h->tryFind(intl::intl("Trotzdem prüfen")) || h->tryFind(intl::intl("Simulierte Prüfung")); },
                   10000))
      << (h->screenshot("exam-gate"), "neither the gate's question nor the choice");
  h->waitForFrame(20);
  if (h->tryFind(intl::intl("Trotzdem prüfen"))) h->click(intl::intl("Trotzdem prüfen"));
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind(intl::intl("Simulierte Prüfung")) != nullptr; }));
  h->waitForFrame(20);
  h->click(intl::intl("Simulierte Prüfung"));
  ASSERT_TRUE(h->waitUntil([] { return onTop<screens::question::QuestionScreen>(TavikApp::navigator()) != nullptr; }));
  auto* session = onTop<screens::question::QuestionScreen>(TavikApp::navigator());
  ASSERT_TRUE(h->waitUntil([&] { return session->controller().learningSession() && session->pageView(); }, 10000));
  settle();
  ASSERT_GT(session->controller().questions().size(), 1u);
  // The student ends the exam ("Beenden" in its exit question): the result comes as after the
  // last answer, through the same hand-over.
  session->controller().backToHomePressed();
  ASSERT_TRUE(h->waitUntil([&] { return session->controller().resultShown(); }, 5000));
  settle();
  ASSERT_TRUE(h->waitUntil([] { return TavikApp::navigator().depth() == 1; }))
      << "the selection page is left on the window's navigator";
  auto* nested = HomePageScreen::desktopNavigatorProvider();
  ASSERT_NE(nested, nullptr);
  ASSERT_TRUE(h->waitUntil([&] {
    auto* result = onTop<screens::exam::QuestionResultScreen>(nested->navigator());
    return result && result->get_is_drawable() && !nested->navigator().isTransitioning();
  }));
  EXPECT_EQ(h->tryFind(intl::intl("Prüfung starten")), nullptr);
  h->screenshot("exam-result-in-front");
}

TEST_F(HomePage, theDestinationOfAPageIsFoundInsideItAndFailsOutside) {
  openHome(600);
  ASSERT_TRUE(shows("Lernseite"));
  Gtk::Widget& page = h->find("Lernseite");
  EXPECT_EQ(DestinationProvider::of(page).id, "learning");
  EXPECT_EQ(DestinationProvider::of(page).label, "Lernen");
  Gtk::Label outside("nirgends");
  EXPECT_THROW(DestinationProvider::of(outside), std::logic_error);
  EXPECT_EQ(DestinationProvider::maybeOf(home()), nullptr);
}

TEST_F(HomePage, aQuestionLinkOpensTheSessionScreenAndTheStartingLinkIsHandledOncePerRun) {
  // The catalogue's numbers, read as the home page will have them.
  provider::ApiProvider reader;
  async::runUntilDone(reader.getV2Student());
  async::runUntilDone(reader.getV2StudentQuestionCatalogs());
  const auto& catalogue = reader.questionCalculator.catalogQuestions();
  ASSERT_GE(catalogue.size(), 2u);
  const std::int64_t first = catalogue[0]->number, second = catalogue[1]->number;
  links.initial = "tavik://fragen/" + std::to_string(second) + "," + std::to_string(first) + "/ohneZusatz";
  openHome(900);
  auto session = [] { return onTop<screens::question::QuestionScreen>(TavikApp::navigator()); };
  auto numbers = [&] {
    std::vector<std::int64_t> out;
    for (const auto& question : session()->controller().questions()) out.push_back(question.question->number);
    return out;
  };
  ASSERT_TRUE(h->waitUntil([&] { return session() != nullptr; }));
  settle();
  h->screenshot("initial-link");
  EXPECT_EQ(numbers(), (std::vector<std::int64_t>{second, first}));
  EXPECT_EQ(links.initialAsked, 1);

  // Back on the home page, a link that matches no pattern shows the snack bar.
  TavikApp::navigator().pop();
  settle();
  auto snackBar = [] { return toolkit::OverlayHost::of(TavikApp::navigator())->currentSnackBarText(); };
  links.deliver("tavik://Frage/" + std::to_string(first));
  ASSERT_TRUE(h->waitUntil([&] { return !snackBar().empty(); }));
  EXPECT_EQ(snackBar(), "Dieser Link konnte nicht geöffnet werden.");
  h->waitForFrame(10);
  h->screenshot("link-not-opened");
  links.deliver("tavik://question/" + std::to_string(first));
  ASSERT_TRUE(h->waitUntil([&] { return session() != nullptr; }));
  EXPECT_EQ(numbers().front(), first);
  TavikApp::navigator().pop();
  settle();

  // A new home page (a later sign-in) listens again but leaves the starting link alone.
  frame::AppNavigator::clearAllAndNavigateNamed(NavigationRoute::homepage);
  settle();
  EXPECT_EQ(links.initialAsked, 1);
  EXPECT_EQ(session(), nullptr);
  EXPECT_EQ(links.listening(), 1u);
  // Gone with the home page: later links reach nobody.
  h.reset();
  EXPECT_EQ(links.listening(), 0u);
}

TEST_F(HomePage, aQuickActionIsCarriedOutOnlyWhileItIsAvailable) {
  openHome(900);
  auto& actions = pendingQuickActions;
  // Lukas is no employee: the appointments action is consumed and ignored.
  actions.deliver("action_appointments");
  h->waitForFrame(10);
  EXPECT_EQ(home().selectedTab(), "learning");
  actions.deliver("action_practice");
  ASSERT_TRUE(h->waitUntil([&] { return !practised.empty(); }));
  EXPECT_EQ(practised, std::vector<int>{homepage::practiceQuestionCount(provider.questionCalculator.totalPercentage(
                           provider.student->goal->examModelSettings.toVector()))});
  // The messages are the driving-school tab's sub-tab: the page selects the tab and asks for it.
  actions.deliver("action_messages");
  ASSERT_TRUE(h->waitUntil([&] { return home().selectedTab() == "education"; }));
  settle();
  h->screenshot("messages-action");
  makeEmployee();
  actions.deliver("action_appointments");
  ASSERT_TRUE(h->waitUntil([&] { return home().selectedTab() == "calendar"; }));
  settle();
  h->screenshot("appointments-action");
  // Consumed: a home page built later does not carry it out again.
  frame::AppNavigator::clearAllAndNavigateNamed(NavigationRoute::homepage);
  settle();
  EXPECT_EQ(home().selectedTab(), "learning");
  EXPECT_EQ(practised.size(), 1u);
}

// Push messages of a live-voting round as a push service would hand them in: each one makes the
// open-rounds card of the driving-school tab ask the server again; one that names a round offers
// it while the home page is in front, and one that opened the program opens the round at once.
TEST_F(HomePage, aPushMessageOfAVotingRoundReloadsTheCardAndLeadsIntoTheRound) {
  using notifications::NotificationsService;
  using notifications::ParsedRemoteMessage;
  using notifications::ParsedRemoteMessageTopic;
  auto message = [](ParsedRemoteMessageTopic type, std::optional<std::string> round) {
    ParsedRemoteMessage m;
    m.type = type;
    m.round = std::move(round);
    return m;
  };
  auto& refresh = provider::liveVotingRefreshProvider();
  openHome(1280);
  h->click(intl::intl("Ausbildung"));
  live_voting::LiveVotingOpenRoundsCard* card = nullptr;
  ASSERT_TRUE(h->waitUntil(
      [&] {
        for (auto* widget : toolkit::descendants(h->window()))
          if (auto* found = dynamic_cast<live_voting::LiveVotingOpenRoundsCard*>(widget);
              found && !found->openRounds().empty())
            card = found;
        return card != nullptr;
      },
      15000));
  settle();
  auto prompted = [&] { return shows(intl::intl("Im Kurs läuft gerade ein Live-Voting. Jetzt abstimmen?"), 3000); };
  auto roundOnTop = [&]() -> live_voting::LiveVotingScreen* {
    auto* screen = onTop<live_voting::LiveVotingScreen>(TavikApp::navigator());
    return screen && screen->controller().round() ? screen : nullptr;
  };

  // The presentation closes the round; the card keeps it until a message arrives.
  ASSERT_EQ(server.post("__control/voting/rounds/lv-round-1/advance", "").status, 200u);
  const auto before = refresh.value();
  NotificationsService::deliverMessage(message(ParsedRemoteMessageTopic::chat, "lv-round-1"));
  h->waitForFrame(10);
  EXPECT_EQ(refresh.value(), before) << "another topic";
  EXPECT_FALSE(card->openRounds().empty());
  NotificationsService::deliverMessage(message(ParsedRemoteMessageTopic::presentationVote, std::nullopt));
  EXPECT_EQ(refresh.value(), before + 1);
  ASSERT_TRUE(h->waitUntil([&] { return card->openRounds().empty(); }));
  EXPECT_FALSE(prompted()) << "a message without a round offers none";

  // Named: the prompt; "Später" only closes it.
  NotificationsService::deliverMessage(message(ParsedRemoteMessageTopic::presentationVote, "lv-round-1"));
  EXPECT_EQ(refresh.value(), before + 2);
  ASSERT_TRUE(prompted());
  ASSERT_TRUE(shows(intl::intl("Live-Voting gestartet")));
  h->waitForFrame(20);
  h->screenshot("voting-prompt");
  h->clickAt(buttonNamed(h->window(), intl::intl("Später")), 10, 10);
  ASSERT_TRUE(h->waitUntil([&] { return !shows(intl::intl("Live-Voting gestartet"), 0); }));
  settle();
  EXPECT_EQ(TavikApp::navigator().depth(), 1u);
  // "Jetzt abstimmen" opens the named round over the home page.
  NotificationsService::deliverMessage(message(ParsedRemoteMessageTopic::presentationVote, "lv-round-1"));
  ASSERT_TRUE(prompted());
  h->waitForFrame(20);
  h->clickAt(buttonNamed(h->window(), intl::intl("Jetzt abstimmen")), 10, 10);
  ASSERT_TRUE(h->waitUntil([&] { return roundOnTop() != nullptr; }, 10000));
  EXPECT_EQ(roundOnTop()->controller().round()->id, "lv-round-1");
  settle();
  h->screenshot("voting-round-from-the-prompt");

  // Under the round's page the home page is hidden: the card is told, the student is not asked.
  const auto depth = TavikApp::navigator().depth();
  NotificationsService::deliverMessage(message(ParsedRemoteMessageTopic::presentationVote, "lv-round-1"));
  EXPECT_EQ(refresh.value(), before + 4);
  EXPECT_FALSE(prompted());
  TavikApp::navigator().pop();
  settle();

  // A message that opened the program opens its round without asking.
  NotificationsService::deliverMessageOpenedApp(message(ParsedRemoteMessageTopic::presentationVote, "lv-round-1"));
  ASSERT_TRUE(h->waitUntil([&] { return roundOnTop() != nullptr; }, 10000));
  EXPECT_EQ(TavikApp::navigator().depth(), depth);
  EXPECT_FALSE(prompted());
  EXPECT_EQ(refresh.value(), before + 4);
  TavikApp::navigator().pop();
  settle();

  // Gone with the home page: later messages reach nobody.
  h.reset();
  NotificationsService::deliverMessage(message(ParsedRemoteMessageTopic::presentationVote, "lv-round-1"));
  EXPECT_EQ(refresh.value(), before + 4);
}

// Lukas has unread chat messages: the count stands whole beside the end of the messages tab's
// label, neither it nor its shadow over the letters, in the light and the dark theme and in a
// narrow window.
TEST_F(HomePage, theMessagesCountStandsBesideTheTabsLabel) {
  for (auto [width, mode] : {std::pair{1280, frame::AppThemeMode::light}, std::pair{480, frame::AppThemeMode::dark}}) {
    const std::string theme = mode == frame::AppThemeMode::light ? "light" : "dark";
    SCOPED_TRACE(theme);
    async::runUntilDone(frame::themePreferenceProvider().setPreference(mode));
    openHome(width);
    h->click(intl::intl("Ausbildung"));
    ui::StreamableBadge* badge = nullptr;
    ASSERT_TRUE(h->waitUntil(
        [&] {
          for (auto* widget : toolkit::descendants(h->window()))
            if (auto* found = dynamic_cast<ui::StreamableBadge*>(widget);
                found && found->get_mapped() && found->badgeShown() && found->entrance() >= 1.0)
              badge = found;
          return badge != nullptr;
        },
        15000));
    settle();
    // A change of the data that leaves the count keeps the badge where it stands: a badge
    // built anew would slide and fade in again.
    provider.tellListeners();
    settle();
    const auto shown = toolkit::descendants(h->window());
    ASSERT_NE(std::find(shown.begin(), shown.end(), badge), shown.end()) << "the tab row built a new badge";
    EXPECT_GE(badge->entrance(), 1.0);
    EXPECT_DOUBLE_EQ(badge->badge().get_opacity(), 1.0);
    auto* name = dynamic_cast<Gtk::Label*>(badge->get_child());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->get_text(), intl::intl("Nachrichten"));
    // Where the label's letters end and the red circle begins, in the badge's own coordinates.
    int textX = 0, textY = 0;
    name->get_layout_offsets(textX, textY);
    int nameX = 0, nameY = 0;
    ASSERT_TRUE(name->translate_coordinates(*badge, 0, 0, nameX, nameY));
    Pango::Rectangle ink, logical;
    name->get_layout()->get_pixel_extents(ink, logical);
    const int textEnd = textX - name->get_allocation().get_x() + nameX + logical.get_x() + logical.get_width();
    int circleX = 0, circleY = 0;
    ASSERT_TRUE(badge->badge().translate_coordinates(*badge, 0, 0, circleX, circleY));
    // The circle's shadow reaches 4 pixels beyond it.
    EXPECT_LE(textEnd + 4, circleX) << "the count or its shadow covers the label's end";
    EXPECT_LE(circleX + badge->badge().get_allocated_width(), badge->get_allocated_width());
    EXPECT_GE(circleY, 0);
    EXPECT_LE(circleY + badge->badge().get_allocated_height(), badge->get_allocated_height()) << "the row cuts the circle";
    h->screenshot(theme + "-messages-tab-count");
    h.reset();
  }
  async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::system));
}

// Lukas opens his unread messages by keyboard: the count goes once the chat is read, and the
// keyboard stays on the messages tab, so Tab goes on from there rather than from the window's
// first control.
TEST_F(HomePage, theMessagesTabKeepsTheKeyboardWhenItsCountGoes) {
  openHome(1280);
  h->click(intl::intl("Ausbildung"));
  auto shownBadge = [&]() -> ui::StreamableBadge* {
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* found = dynamic_cast<ui::StreamableBadge*>(widget); found && found->get_mapped() && found->badgeShown())
        return found;
    return nullptr;
  };
  ASSERT_TRUE(h->waitUntil([&] { return shownBadge() != nullptr; }, 15000));
  settle();
  auto* tab = dynamic_cast<Gtk::Button*>(shownBadge()->get_ancestor(GTK_TYPE_BUTTON));
  ASSERT_NE(tab, nullptr);
  tab->grab_focus();
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(h->waitUntil([&] { return shownBadge() == nullptr; }, 15000)) << "the chat was not read";
  settle();
  Gtk::Widget* focus = h->focused();
  ASSERT_NE(focus, nullptr) << "the keyboard focus went with the old row";
  EXPECT_TRUE(dynamic_cast<Gtk::Button*>(focus) && toolkit::accessibleName(*focus) == intl::intl("Nachrichten"))
      << "focus on " << h->focusedName();
}

TEST_F(HomePage, theSettingsListOpensTheProfileAndSigningOutReturnsToTheSignIn) {
  openHome(900);
  h->click("Einstellungen");
  ASSERT_TRUE(shows("Abmelden"));
  ASSERT_TRUE(shows("Sprache"));
  settle();
  h->screenshot("settings");
  // On a wide window the settings' pages open beside the rail, in the nested navigator.
  auto& nested = HomePageScreen::desktopNavigatorProvider()->navigator();
  h->clickAt(settingsHeader(), 40, 40);
  ASSERT_TRUE(h->waitUntil([&] { return onTop<profile::ProfileScreen>(nested) != nullptr; }));
  ASSERT_TRUE(shows("Account löschen"));
  EXPECT_TRUE(h->waitUntil([] { return HomePageScreen::desktopNavigatorProvider()->canPop(); }));
  settle();
  h->screenshot("profile");
  nested.pop();
  settle();

  h->click("Design");
  ASSERT_TRUE(h->waitUntil([&] { return nested.depth() == 2; }));
  settle();
  h->screenshot("design-page");
  nested.pop();
  settle();

  // The list runs past the window: the entry is brought in as the keyboard would bring it.
  h->find("Abmelden").grab_focus();
  h->waitForFrame(5);
  h->click("Abmelden");
  ASSERT_TRUE(shows("Möchtest du dich wirklich abmelden?"));
  h->waitForFrame(20);
  h->screenshot("sign-out-question");
  h->clickAt(buttonNamed(h->window(), "Abbrechen"), 10, 10);
  h->waitForFrame(20);
  EXPECT_EQ(kAuthToken.value(), std::optional<std::string>(server_test::kLukasToken));
  h->find("Abmelden").grab_focus();
  h->waitForFrame(5);
  h->click("Abmelden");
  ASSERT_TRUE(shows("Möchtest du dich wirklich abmelden?"));
  h->waitForFrame(20);
  h->clickAt(buttonNamed(h->window(), "Bestätigen"), 10, 10);
  ASSERT_TRUE(h->waitUntil([] { return topRoute() == frame::routeName(NavigationRoute::intro); }, 30000)) << topRoute();
  EXPECT_FALSE(kAuthToken.value());
  settle();
  h->screenshot("signed-out");
}

// Lukas opens his appointments in a small and a middle window: the list stands at today with
// today's row whole, never behind the month's heading pinned over the scrolled list.
TEST_F(HomePage, todaysAppointmentStandsClearOfThePinnedMonthInSmallAndMiddleWindows) {
  for (auto [width, height] : {std::pair{1024, 600}, std::pair{1280, 720}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    openHome(width, height);
    h->click(intl::intl("Ausbildung"));
    homepage::drivingschool_tab::EducationCalendar* list = nullptr;
    ASSERT_TRUE(h->waitUntil(
        [&] {
          for (auto* widget : toolkit::descendants(h->window()))
            if (auto* found = dynamic_cast<homepage::drivingschool_tab::EducationCalendar*>(widget);
                found && found->get_mapped() && found->builtRows() > 0)
              list = found;
          return list != nullptr;
        },
        15000));
    settle();
    const int today = homepage::drivingschool_tab::todayOffset(list->groups(), false, records::now().micros);
    const auto adjustment = list->scroller().get_vadjustment();
    const double value = adjustment->get_value();
    const int covered = value > 0 ? homepage::drivingschool_tab::headingHeight(false) : 0;
    EXPECT_GE(today, value + covered) << "today's row lies behind the pinned heading";
    EXPECT_LE(today + 58, value + adjustment->get_page_size());
    h->screenshot("appointments-at-today-" + std::to_string(width));
    h.reset();
  }
}

// Lukas follows the running classroom vote from the driving-school tab's banner by keyboard, in a
// small and a middle window: the round's page fits the window (its controls and the window's own
// buttons stay on screen), and the question's picture takes the page's width up to 945 pixels, in
// its own proportions. Back on the tab by Escape, its foot (the booking button) is inside the
// window again and the keyboard is on the banner, built anew meanwhile.
TEST_F(HomePage, theRunningVoteFitsSmallAndMiddleWindowsWithItsPictureInProportion) {
  // Pictures load through the image cache, as the program installs it.
  ui::setNetworkPictureSource(provider::cachedPictureSource());
  struct SourceRemoved {
    ~SourceRemoved() { ui::setNetworkPictureSource({}); }
  } afterwards;
  openHome(1024, 600);
  h->click(intl::intl("Ausbildung"));
  ASSERT_TRUE(shows(intl::intl("Live-Voting läuft")));
  settle();
  // By keyboard: the banner takes the focus and Return opens the round.
  const std::string banner = intl::intl("Live-Voting läuft") + ", " +
                             intl::intl("Jetzt abstimmen: {title}", {{"title", "Vorrang-Quiz"}});
  h->tabTo(banner, 40);
  ASSERT_EQ(h->focusedName(), banner);
  h->pressKey(GDK_KEY_Return);
  live_voting::LiveVotingQuestionCard* card = nullptr;
  ui::SimpleNetworkImage* picture = nullptr;
  ASSERT_TRUE(h->waitUntil(
      [&] {
        for (auto* widget : toolkit::descendants(h->window()))
          if (auto* found = dynamic_cast<live_voting::LiveVotingQuestionCard*>(widget); found && found->get_mapped())
            card = found;
        if (card)
          for (auto* widget : toolkit::descendants(*card))
            if (auto* found = dynamic_cast<ui::SimpleNetworkImage*>(widget)) picture = found;
        return picture != nullptr;
      },
      15000));
  const auto& catalogue = provider.questionCalculator.catalogQuestions();
  const auto question = std::find_if(catalogue.begin(), catalogue.end(), [&](const auto& q) {
    return (q->image && q->image->url == picture->currentAddress()) ||
           (q->imageAlternating && q->imageAlternating->url == picture->currentAddress());
  });
  ASSERT_NE(question, catalogue.end()) << picture->currentAddress();
  const double w = (*question)->image->width ? double((*question)->image->width) : 1.0;
  const double high = (*question)->image->height ? double((*question)->image->height) : 1.0;
  for (auto [width, height] : {std::pair{1024, 600}, std::pair{1280, 720}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    h->window().resize(width, height);
    settle();
    ASSERT_EQ(h->window().get_allocated_width(), width);
    int x = 0, y = 0;
    ASSERT_TRUE(card->translate_coordinates(h->window(), 0, 0, x, y));
    EXPECT_LE(x + card->get_allocated_width(), width) << "the page is wider than the window";
    EXPECT_EQ(picture->get_allocated_width(), std::min(945, card->get_allocated_width()));
    EXPECT_NEAR(picture->get_allocated_height(), picture->get_allocated_width() * high / w, 1.0);
    h->screenshot("running-vote-" + std::to_string(width));
  }
  // The picture's corners are rounded.
  ASSERT_TRUE(h->waitUntil([&] { return picture->phase() == ui::SimpleNetworkImage::Phase::shown; }, 10000))
      << picture->currentAddress();
  h->waitForFrame(2);
  {
    auto shot = toolkit::snapshot(*picture);
    ASSERT_TRUE(shot);
    const int s = picture->get_scale_factor(), pw = picture->get_allocated_width();
    auto alpha = [&](int x, int y) {
      return *reinterpret_cast<const std::uint32_t*>(shot->get_data() + y * s * shot->get_stride() + x * s * 4) >> 24;
    };
    EXPECT_EQ(alpha(1, 1), 0u) << "a square corner";
    EXPECT_EQ(alpha(pw - 2, 1), 0u) << "a square corner";
    EXPECT_EQ(alpha(pw / 2, 1), 255u) << "the picture's top edge";
  }
  h->window().resize(1024, 600);
  settle();
  h->pressKey(GDK_KEY_Escape);
  ASSERT_TRUE(h->waitUntil([] { return !TavikApp::navigator().isTransitioning(); }, 5000));
  settle();
  auto* booking = h->tryFind(intl::intl("Fahrlektion buchen"));
  ASSERT_NE(booking, nullptr);
  int x = 0, y = 0;
  ASSERT_TRUE(booking->translate_coordinates(h->window(), 0, 0, x, y));
  EXPECT_LE(y + booking->get_allocated_height(), 600) << "the tab is taller than the window after the vote";
  EXPECT_EQ(h->window().get_allocated_height(), 600);
  EXPECT_EQ(h->focusedName(), banner) << "the keyboard is not back on the banner that opened the round";
  h->screenshot("back-from-the-vote");
}

// A new student (the fresh ticket, signed in through the data provider as the sign-in screen
// does) opens the driving-school tab in New York: the list stands at today in Vienna time, the
// contact page shows the school's HTML as text and prepares a byte-exact mail, the export dialog
// shows the feed address. Screenshots at 1280×720, light and dark.
TEST_F(HomePage, aNewStudentSeesTheAppointmentsAtTodayTheContactPageAndTheExport) {
  const char* zone = std::getenv("TZ");
  const std::string savedZone = zone ? zone : "";
  setenv("TZ", "America/New_York", 1);
  tzset();
  async::runUntilDone(kAuthToken.remove());
  auto signIn = std::make_shared<models::V2AuthPost>();
  signIn->ticket = server_test::kFreshTicket;
  ASSERT_FALSE(async::runUntilDone(provider.postV2AuthAuthToken(signIn))->token.empty());
  std::vector<std::string> opened;
  auto savedOpener = tavik::linkOpener();
  tavik::linkOpener() = [&opened](const std::string& link) {
    opened.push_back(link);
    return true;
  };

  ui::setNetworkPictureSource(provider::cachedPictureSource());
  openHome(1280, 720, [this] {
    homepage::HomePageServices services;
    services.pages.learning = [] { return standIn("Lernseite"); };
    services.links = &links;
    return services;
  });
  auto calendar = [this]() -> homepage::drivingschool_tab::EducationCalendar* {
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* list = dynamic_cast<homepage::drivingschool_tab::EducationCalendar*>(widget); list && list->get_mapped())
        return list;
    return nullptr;
  };
  auto find = [this](auto* type) -> decltype(type) {
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* found = dynamic_cast<decltype(type)>(widget); found && found->get_mapped()) return found;
    return nullptr;
  };
  h->click(intl::intl("Ausbildung"));
  ASSERT_TRUE(h->waitUntil([&] { return calendar() && calendar()->builtRows() > 0; }, 15000));
  auto* list = calendar();
  ASSERT_TRUE(h->waitUntil([&] { return list->scroller().get_vadjustment()->get_value() > 0; }));
  settle();
  // Today's row is in view, below the month's heading pinned over it, and only rows near the view
  // were built.
  const int today = homepage::drivingschool_tab::todayOffset(list->groups(), false, records::now().micros);
  const auto adjustment = list->scroller().get_vadjustment();
  EXPECT_GE(today, adjustment->get_value() + homepage::drivingschool_tab::headingHeight(false));
  EXPECT_LE(today + 58, adjustment->get_value() + adjustment->get_page_size());
  EXPECT_LT(list->builtRows(), list->layout().rows.size() / 3);
  const auto appointments = std::count_if(list->layout().rows.begin(), list->layout().rows.end(), [](const auto& row) {
    return row.kind == homepage::drivingschool_tab::CalendarRow::Kind::appointment;
  });
  EXPECT_GT(appointments, 120);
  // Every start is Vienna's wall time, not New York's.
  for (const auto& [month, entries] : list->groups())
    for (const auto& entry : entries) ASSERT_EQ(entry.start.get_timezone_abbreviation().substr(0, 2), "CE") << month;
  EXPECT_TRUE(list->jumpDownShown());
  EXPECT_FALSE(list->pinnedHeading().empty());
  // The classroom round that is open is announced above the sub-tabs.
  EXPECT_TRUE(shows(intl::intl("Live-Voting läuft")));
  h->screenshot("appointments-light");
  // Rows that scroll away are used again for those that come: each shows, and is named by, the
  // appointment of the place it stands at, down and back up.
  {
    using homepage::drivingschool_tab::CalendarRow;
    std::map<int, std::string> expected;  // by the row's offset
    for (const auto& row : list->layout().rows) {
      if (row.kind != CalendarRow::Kind::appointment) continue;
      const auto& entry = list->groups()[row.section].second[row.index];
      const auto second = homepage::drivingschool_tab::appointmentSecondLine(entry);
      expected[row.y] = entry.type == homepage::drivingschool_tab::AppointmentType::todayNothing
                            ? intl::intl("Keine Termine")
                            : entry.title + (second ? ", " + *second : std::string());
    }
    auto* canvas = list->scroller().get_child();
    const double start = adjustment->get_value();
    int checked = 0;
    for (const double offset : {700.0, 1400.0, 2100.0, 1400.0, 0.0, -700.0}) {
      adjustment->set_value(std::max(0.0, start + offset));
      h->waitForFrame(2);
      for (auto* widget : toolkit::descendants(*canvas)) {
        if (widget->get_parent() != canvas || !widget->get_mapped()) continue;
        auto it = expected.find(widget->get_allocation().get_y());
        if (it == expected.end() || toolkit::accessibleName(*widget).empty()) continue;
        EXPECT_EQ(toolkit::accessibleName(*widget), it->second) << "row at " << it->first;
        ++checked;
      }
    }
    EXPECT_GT(checked, 30);
    adjustment->set_value(start);
    h->waitForFrame(2);
  }

  // The export button shows its icon, not an empty square.
  auto* exportButton = dynamic_cast<Gtk::Bin*>(&h->find(intl::intl("Kalender exportieren")));
  ASSERT_TRUE(exportButton && exportButton->get_child());
  EXPECT_TRUE(exportButton->get_child()->get_mapped());
  h->click(intl::intl("Kalender exportieren"));
  ASSERT_TRUE(shows(intl::intl("Anleitung für Outlook")));
  const std::string feed = server.url("calendar/") + server_test::kFreshTicket;  // one "/" before "calendar"
  EXPECT_TRUE(h->tryFind(feed));
  settle();
  h->screenshot("export-light");
  h->click(intl::intl("Schließen"));
  ASSERT_TRUE(h->waitUntil([&] { return !h->tryFind(feed); }));

  h->click(intl::intl("Fahrschule kontaktieren"));
  ASSERT_TRUE(shows(intl::intl("Unser Standort")));
  bool htmlAsText = false;
  for (auto* widget : toolkit::descendants(h->window()))
    if (auto* label = dynamic_cast<Gtk::Label*>(widget);
        label && label->get_text().find("Mo–Do 9–18 Uhr") != Glib::ustring::npos)
      htmlAsText = label->get_text().find("<") == Glib::ustring::npos;
  EXPECT_TRUE(htmlAsText);
  settle();
  h->screenshot("contact-light");
  h->click(intl::intl("E-Mail senden") + " office@wenlow.example.at");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].substr(0, opened[0].find("&body=")),
            "mailto:office@wenlow.example.at?subject=Kontakt%20zu%20Fahrschule%20Wenlow%20Graz");
  EXPECT_EQ(opened[0].substr(opened[0].find("&body=") + 6, 75),
            "Liebes%20Team%20der%20Fahrschule%20Fahrschule%20Wenlow%20Graz%2C%0A%0AUnter");
  EXPECT_NE(opened[0].find("%0ATavik%20Ticket%20WNLW-A7K3-Q9PX-2M4T%0ALernmodule%20"), std::string::npos);

  // Each place's call button is a control of its own: Tab reaches it, and it may be pressed.
  std::vector<Gtk::Button*> calls;
  for (auto* widget : toolkit::descendants(h->window()))
    if (auto* button = dynamic_cast<Gtk::Button*>(widget);
        button && button->get_mapped() && button->get_tooltip_text() == intl::intl("Anrufen"))
      calls.push_back(button);
  ASSERT_FALSE(calls.empty());
  for (auto* call : calls) {
    EXPECT_TRUE(call->is_sensitive());
    bool nested = false;
    for (Gtk::Widget* at = call->get_parent(); at; at = at->get_parent())
      nested |= dynamic_cast<Gtk::Button*>(at) != nullptr;
    EXPECT_FALSE(nested) << "the call button lies inside another button";
  }
  h->tabTo(intl::intl("Anrufen"), 40);
  EXPECT_EQ(h->focusedName(), intl::intl("Anrufen"));
  async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::dark));
  h->waitForFrame(20);
  settle();
  h->screenshot("contact-dark");
  toolkit::Navigator::of(*find(static_cast<homepage::settings_tab::DrivingSchoolInfoScreen*>(nullptr)))->pop();
  ASSERT_TRUE(h->waitUntil([&] { return calendar() != nullptr; }));
  settle();
  h->screenshot("appointments-dark");
  h->click(intl::intl("Kalender exportieren"));
  ASSERT_TRUE(shows(intl::intl("Anleitung für Outlook")));
  settle();
  h->screenshot("export-dark");
  h->click(intl::intl("Schließen"));
  async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::system));
  tavik::linkOpener() = savedOpener;
  ui::setNetworkPictureSource({});
  if (savedZone.empty()) unsetenv("TZ");
  else setenv("TZ", savedZone.c_str(), 1);
  tzset();
}

// The booking road in the program's window: the service step, the slots by day and in the
// month calendar, the sheet with a note, the confirmation, the lesson "pending" in the list, its
// page and the free cancellation; a slot the school holds back; a service refused as a whole;
// and a booking whose answer is a server error or a dropped connection, which ends in a message
// and never books twice.
class BookingRoad : public HomePage {
 protected:
  template <typename T>
  T* shown() {
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* found = dynamic_cast<T*>(widget); found && found->get_mapped()) return found;
    return nullptr;
  }
  // The button of this name inside the open banner dialog (the page under it may have one too).
  void clickInDialog(const std::string& name) {
    auto* dialog = shown<tavik::BannerDialog>();
    ASSERT_TRUE(dialog) << "no dialog open";
    for (auto* widget : toolkit::descendants(*dialog))
      if (dynamic_cast<Gtk::Button*>(widget) && widget->get_mapped() && toolkit::accessibleName(*widget) == name) {
        h->clickAt(*widget, widget->get_allocated_width() / 2, widget->get_allocated_height() / 2);
        return;
      }
    FAIL() << "no button " << name << " in the dialog";
  }
  void openBooking() {
    h->click(intl::intl("Fahrlektion buchen"));
    ASSERT_TRUE(h->waitUntil([&] { return shown<homepage::drivingschool_tab::BookingScreen>() != nullptr; }));
    settle();
  }
  void chooseLessons() {
    ASSERT_TRUE(shows(intl::intl("Was möchtest du buchen?"), 15000));
    settle();
    h->click("Fahrstunde B (50 Minuten)");
    const bool listed = h->waitUntil(
        [&] {
          auto* screen = shown<homepage::drivingschool_tab::BookingScreen>();
          return screen && screen->slotList() && h->tryFind(intl::intl("Buchen") + " 08:00");
        },
        15000);
    if (!listed) h->screenshot("no-slots");
    ASSERT_TRUE(listed);
    settle();
  }
  std::size_t bookingWrites() {
    std::size_t count = 0;
    for (const auto& write : server.writes())
      if (write.at("route") == boost::json::value("postV2StudentBookingServicesBook")) ++count;
    return count;
  }
  // The start of the seed's slot `seedKey` as the server serves it (its days begin tomorrow).
  std::string servedStart(const std::string& seedKey) {
    const boost::json::value start = server_test::servedSlot(server, seedKey)["start"];
    return start.is_string() ? std::string(start.get_string()) : std::string();
  }
  // The student's lessons on the server that start at `start`.
  std::size_t lessonsAt(const std::string& start) {
    std::size_t count = 0;
    const boost::json::value education = server.get("v2/student/education", std::string(server_test::kLukasToken)).json();
    for (const auto& lesson : education.at("driving_lessons").as_array())
      if (lesson.at("start") == boost::json::value(start)) ++count;
    return count;
  }
  void openProgram(int width = 1280, int height = 720) {
    ui::setNetworkPictureSource(provider::cachedPictureSource());
    openHome(width, height, [this] {
      homepage::HomePageServices services;
      services.pages.learning = [] { return standIn("Lernseite"); };
      services.links = &links;
      return services;
    });
    h->click(intl::intl("Ausbildung"));
    ASSERT_TRUE(h->waitUntil(
        [&] { return shown<homepage::drivingschool_tab::EducationCalendar>() != nullptr && provider.bookingServices; },
        15000));
    settle();
  }
  void TearDown() override {
    async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::system));
    ui::setNetworkPictureSource({});
    HomePage::TearDown();
  }
};

// In a portrait window the appointment list is as wide as the page: its jump-down button stands
// above the floating booking button, and Tab meets the list's rows before the booking button.
TEST_F(BookingRoad, inAPortraitWindowTheListsButtonsStandApartAndTabReadsTheRowsFirst) {
  openProgram(800, 1280);
  Gtk::Widget* jump = nullptr;
  ASSERT_TRUE(h->waitUntil([&] { return (jump = h->tryFind(intl::intl("Nach unten springen"))) != nullptr; }, 8000));
  settle();
  auto& booking = h->find(intl::intl("Fahrlektion buchen"));
  auto rect = [&](Gtk::Widget& widget) {
    int x = 0, y = 0;
    widget.translate_coordinates(h->window(), 0, 0, x, y);
    return Gdk::Rectangle(x, y, widget.get_allocated_width(), widget.get_allocated_height());
  };
  const auto jumpRect = rect(*jump), bookingRect = rect(booking);
  EXPECT_LE(jumpRect.get_y() + jumpRect.get_height(), bookingRect.get_y()) << "the jump-down button stands above";
  EXPECT_EQ(jumpRect.get_x() + jumpRect.get_width(), bookingRect.get_x() + bookingRect.get_width()) << "at the same edge";
  h->screenshot("portrait-appointments");

  auto* list = shown<homepage::drivingschool_tab::EducationCalendar>();
  ASSERT_TRUE(list);
  h->window().unset_focus();
  bool rowMet = false;
  for (int i = 0; i < 80 && h->focused() != &booking; ++i) {
    h->pressKey(GDK_KEY_Tab);
    if (auto* focus = h->focused(); focus && focus != jump && focus->is_ancestor(*list)) rowMet = true;
  }
  ASSERT_EQ(h->focused(), &booking);
  EXPECT_TRUE(rowMet) << "Tab reached the booking button before any of the list's rows";
}

TEST_F(BookingRoad, aStudentBooksASlotSeesItPendingAndCancelsItFreeOfCharge) {
  openProgram();
  openBooking();
  // Two services have free slots: the step asks which one.
  ASSERT_TRUE(shows(intl::intl("Was möchtest du buchen?"), 15000));
  h->screenshot("services-light");
  chooseLessons();
  h->screenshot("slots-light");
  // Back returns to the step, and the choice leads to the slots again.
  ASSERT_TRUE(shows(intl::intl("Fahrstunde B (50 Minuten) buchen")));
  shown<homepage::drivingschool_tab::BookingScreen>()->back();
  ASSERT_TRUE(shows(intl::intl("Was möchtest du buchen?")));
  chooseLessons();

  // The calendar is made while the list is shown; switching shows one and hides the other.
  auto* slots = shown<homepage::drivingschool_tab::BookingScreen>()->slotList();
  ASSERT_TRUE(slots);
  const int builds = slots->buildCount();
  EXPECT_TRUE(slots->otherModeReady());
  h->click(intl::intl("Kalender"));
  ASSERT_TRUE(h->waitUntil([&] { return shown<ui::MonthCalendar>() != nullptr; }));
  settle();
  h->screenshot("calendar-light");
  h->click(intl::intl("Kalender"));
  ASSERT_TRUE(h->waitUntil([&] { return shown<ui::MonthCalendar>() == nullptr; }));
  EXPECT_EQ(slots->buildCount(), builds) << "a switch built the whole list again";

  // The first slot of the first day (tomorrow, whatever today is), 07:00 Vienna time.
  const std::string start = servedStart("51-20261217-0700-1");
  h->click(intl::intl("Buchen") + " 07:00");
  ASSERT_TRUE(h->waitUntil([&] { return shown<homepage::drivingschool_tab::BookingSheet>() != nullptr; }));
  settle();
  auto* sheet = shown<homepage::drivingschool_tab::BookingSheet>();
  ASSERT_TRUE(sheet->noteField());
  sheet->noteField()->setText("  Bitte beim Hauptbahnhof abholen  ");
  h->waitForFrame(5);
  h->screenshot("sheet-light");
  const auto celebrations = frame::confettiControllerLeft().plays();
  h->click(intl::intl("Jetzt verbindlich buchen"));
  ASSERT_TRUE(shows(intl::intl("Fahrlektion gebucht"), 10000));
  // The booking celebrates from both bottom corners.
  EXPECT_EQ(frame::confettiControllerLeft().plays(), celebrations + 1);
  EXPECT_EQ(frame::confettiControllerRight().plays(), celebrations + 1);
  settle();
  h->screenshot("booked-light");
  // The strips fall out of the window and the layer goes (the harness's clicks, unlike the
  // display's, do not pass through it while it shows).
  const frame::TavikApp* root = nullptr;
  for (auto* widget : toolkit::descendants(h->window()))
    if (auto* app = dynamic_cast<frame::TavikApp*>(widget)) root = app;
  ASSERT_TRUE(root);
  ASSERT_TRUE(h->waitUntil([&] { return !root->confettiLayer().running(); }, 15000));
  EXPECT_FALSE(root->confettiLayer().get_visible());
  clickInDialog(intl::intl("Weiter"));
  ASSERT_TRUE(h->waitUntil([&] { return shown<homepage::drivingschool_tab::BookingScreen>() == nullptr; }));
  const auto writes = server.writes();
  ASSERT_EQ(bookingWrites(), 1u);
  EXPECT_EQ(writes.back().at("body").at("note"), boost::json::value("Bitte beim Hauptbahnhof abholen"));
  EXPECT_EQ(lessonsAt(start), 1u);

  // The reloaded list shows the lesson as pending.
  using homepage::drivingschool_tab::EducationCalendar;
  const homepage::drivingschool_tab::Appointment* booked = nullptr;
  ASSERT_TRUE(h->waitUntil(
      [&] {
        auto* list = shown<EducationCalendar>();
        if (!list) return false;
        for (const auto& [month, entries] : list->groups())
          for (const auto& entry : entries)
            if (entry.drivingLesson && entry.drivingLesson->bookingStatus == "pending" &&
                entry.drivingLesson->start.micros == records::parseIso8601(start).micros)
              booked = &entry;
        return booked != nullptr;
      },
      10000));
  // Scrolled to the lesson, so that its row is built.
  {
    auto* list = shown<EducationCalendar>();
    for (std::size_t section = 0; section < list->groups().size(); ++section)
      for (std::size_t index = 0; index < list->groups()[section].second.size(); ++index)
        if (&list->groups()[section].second[index] == booked)
          for (const auto& row : list->layout().rows)
            if (row.kind == homepage::drivingschool_tab::CalendarRow::Kind::appointment && row.section == section &&
                row.index == index)
              list->scroller().get_vadjustment()->set_value(std::max(0, row.y - 200));
  }
  settle();
  h->screenshot("pending-light");
  const std::string card = booked->title + ", " + homepage::drivingschool_tab::appointmentSecondLine(*booked).value_or("");
  h->click(card);
  ASSERT_TRUE(h->waitUntil([&] { return shown<homepage::drivingschool_tab::StudentDrivingLessonScreen>() != nullptr; }));
  ASSERT_TRUE(shows(intl::intl("Wartet auf Bestätigung durch die Fahrschule")));
  settle();
  h->screenshot("lesson-light");
  // The page's button, then the question's.
  h->click(intl::intl("Stornieren"));
  ASSERT_TRUE(shows(intl::intl("Buchung stornieren?")));
  settle();
  h->screenshot("cancel-question-light");
  clickInDialog(intl::intl("Stornieren"));
  ASSERT_TRUE(
      h->waitUntil([&] { return shown<homepage::drivingschool_tab::StudentDrivingLessonScreen>() == nullptr; }, 10000));
  EXPECT_EQ(lessonsAt(start), 0u);
  ASSERT_TRUE(h->waitUntil([&] {
    for (const auto& lesson : provider.education->drivingLessons)
      if (lesson->start.micros == records::parseIso8601(start).micros) return false;
    return true;
  }));

  // The same pages in the dark theme.
  async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::dark));
  h->waitForFrame(10);
  openBooking();
  chooseLessons();
  h->screenshot("slots-dark");
  h->click(intl::intl("Kalender"));
  ASSERT_TRUE(h->waitUntil([&] { return shown<ui::MonthCalendar>() != nullptr; }));
  settle();
  h->screenshot("calendar-dark");
  h->click(intl::intl("Buchen") + " 08:00");
  ASSERT_TRUE(h->waitUntil([&] { return shown<homepage::drivingschool_tab::BookingSheet>() != nullptr; }));
  settle();
  h->screenshot("sheet-dark");
}

// A month of slots: only the rows near the view are built, scrolling builds the rows it reaches,
// and a card is a control of its own that Tab reaches and Return books.
TEST_F(BookingRoad, theSlotCardsAreBuiltNearTheViewAndBookByKeyboard) {
  openProgram();
  openBooking();
  chooseLessons();
  auto* list = shown<homepage::drivingschool_tab::BookingScreen>()->slotList();
  ASSERT_TRUE(list);
  const std::size_t all = list->rowCount();
  EXPECT_GT(all, list->builtRows() * 2) << "more than the view's rows were built";
  Gtk::ScrolledWindow* scroller = nullptr;
  for (auto* widget : toolkit::descendants(*list))
    if (!scroller) scroller = dynamic_cast<Gtk::ScrolledWindow*>(widget);
  ASSERT_TRUE(scroller);
  const std::string first = intl::intl("Buchen") + " 07:00";
  Gtk::Widget* card = h->tryFind(first);
  ASSERT_TRUE(card);
  const int top = card->get_allocation().get_y();
  auto adjustment = scroller->get_vadjustment();
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  settle();
  // The first day's card went to a row of the last days (or waits unshown), and no more rows
  // than the view's are built.
  EXPECT_TRUE(!card->get_visible() || card->get_allocation().get_y() != top);
  EXPECT_GT(list->builtRows(), 0u);
  EXPECT_LT(list->builtRows(), all / 2);
  adjustment->set_value(0);
  settle();
  ASSERT_TRUE(h->tryFind(first));

  h->tabTo(intl::intl("Buchen") + " 08:00");
  ASSERT_EQ(h->focusedName(), intl::intl("Buchen") + " 08:00");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(h->waitUntil([&] { return shown<homepage::drivingschool_tab::BookingSheet>() != nullptr; }));
}

// Lukas narrows the slots to one instructor by keyboard: the chip's menu chosen with Return
// builds the list anew, and the keyboard stays on the instructor chip so that Tab goes on.
TEST_F(BookingRoad, anInstructorChosenByKeyboardKeepsTheKeyboardOnTheFilter) {
  openProgram();
  openBooking();
  chooseLessons();
  auto* chip = shown<ui::DropdownFilterChipBase>();
  ASSERT_TRUE(chip) << "the seed's lessons offer a choice of instructor";
  chip->grab_focus();
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(h->waitUntil([&] { return chip->menu().get_mapped(); }));
  Gtk::Widget* tobias = nullptr;
  for (auto* widget : toolkit::descendants(chip->menu()))
    if (dynamic_cast<Gtk::Button*>(widget) && toolkit::accessibleName(*widget) == "Tobias Reiter") tobias = widget;
  ASSERT_TRUE(tobias);
  tobias->grab_focus();
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(h->waitUntil([&] {
    auto* now = shown<ui::DropdownFilterChipBase>();
    return now && now != chip && toolkit::accessibleName(*now) == "Tobias Reiter";
  }));
  settle();
  EXPECT_EQ(h->focusedName(), "Tobias Reiter") << "the keyboard left the filter it chose";
  h->pressKey(GDK_KEY_Tab);
  EXPECT_EQ(h->focusedName(), intl::intl("Kalender"));
}

// The slots request fails: the slots preloaded with the tab stay as they are, not built again,
// and once nothing is cached for the service its error stands in their place.
TEST_F(BookingRoad, aFailedSlotsRequestKeepsThePreloadedSlotsAndShowsItsErrorOnlyWithoutThem) {
  openProgram();
  server.setFault({{"route", "getV2StudentBookingServicesSlots"}, {"status", 500}, {"body", {{"error", "maintenance"}}}});
  openBooking();
  chooseLessons();
  auto* list = shown<homepage::drivingschool_tab::BookingScreen>()->slotList();
  ASSERT_TRUE(list);
  ASSERT_TRUE(h->waitUntil([&] { return list->fetchError().has_value(); }, 10000));
  settle();
  EXPECT_EQ(list->buildCount(), 1) << "the failure built the list again over its slots";
  EXPECT_TRUE(h->tryFind(intl::intl("Buchen") + " 08:00"));
  EXPECT_FALSE(shown<tavik::ErrorScreen>());

  // The cached entry goes (as with a sign-out): the failure is what the list shows.
  provider.bookingSlots.clear();
  list->refresh();
  ASSERT_TRUE(h->waitUntil([&] { return shown<tavik::ErrorScreen>() != nullptr; }));
  EXPECT_FALSE(h->tryFind(intl::intl("Buchen") + " 08:00"));
  settle();
  h->screenshot("slots-error-light");
  server.clearFaults();
}

TEST_F(BookingRoad, aHeldBackSlotAndARefusedServiceAreToldAndNothingIsBooked) {
  openProgram();
  openBooking();
  chooseLessons();
  // The first day's fourth slot is one the school holds back; it waits behind the day's button.
  const std::string held = servedStart("51-20261217-1100-2");
  h->click(intl::intl("1 weitere Uhrzeit"));
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("11:00 bis 11:50 · Tobias Reiter") != nullptr; }));
  settle();
  h->screenshot("more-times-light");
  h->click("11:00 bis 11:50 · Tobias Reiter");
  ASSERT_TRUE(h->waitUntil([&] { return shown<homepage::drivingschool_tab::BookingSheet>() != nullptr; }));
  h->click(intl::intl("Jetzt verbindlich buchen"));
  ASSERT_TRUE(shows(intl::intl("Buchung nicht möglich"), 10000));
  ASSERT_TRUE(shows("Diesen Termin hat die Fahrschule gerade für eine Prüfungsfahrt vergeben."));
  settle();
  h->screenshot("held-back-light");
  clickInDialog(intl::intl("Weiter"));
  // The screen stays, with a fresh list.
  EXPECT_TRUE(shown<homepage::drivingschool_tab::BookingScreen>());
  EXPECT_EQ(lessonsAt(held), 0u);
  shown<homepage::drivingschool_tab::BookingScreen>()->back();
  shown<homepage::drivingschool_tab::BookingScreen>()->back();
  ASSERT_TRUE(h->waitUntil([&] { return shown<homepage::drivingschool_tab::BookingScreen>() == nullptr; }));

  // Self-booking refused for every service: the server's reason and the way to the school.
  server.setFault({{"route", "getV2StudentBookingServicesSlots"},
                   {"status", 200},
                   {"body",
                    {{"available", false},
                     {"message", "Selbstbuchung ist nach zwei Absagen gesperrt."},
                     {"slots", boost::json::array()}}}});
  openBooking();
  ASSERT_TRUE(shows("Selbstbuchung ist nach zwei Absagen gesperrt.", 15000));
  EXPECT_TRUE(h->tryFind(intl::intl("Fahrschule kontaktieren")) || h->tryFind(intl::intl("Guthaben aufladen")));
  settle();
  h->screenshot("refused-light");
  // The seeded shop offers top-ups: the page, its amount rules and the desktop's notice.
  h->click(intl::intl("Guthaben aufladen"));
  ASSERT_TRUE(h->waitUntil([&] { return shown<tavik::TopUpScreen>() != nullptr; }));
  settle();
  auto* topUp = shown<tavik::TopUpScreen>();
  EXPECT_FALSE(topUp->scaffold().payButton().get_sensitive());  // the terms are not accepted yet
  topUp->scaffold().terms().setAccepted(true);
  EXPECT_TRUE(topUp->scaffold().payButton().get_sensitive());
  topUp->otherAmount().setText("0");
  EXPECT_FALSE(topUp->valid());
  EXPECT_FALSE(topUp->scaffold().payButton().get_sensitive());
  topUp->otherAmount().setText("25,5");
  EXPECT_EQ(topUp->amount(), 25.5);
  h->waitForFrame(5);
  h->screenshot("top-up-light");
  topUp->scaffold().pay();
  ASSERT_TRUE(shows(intl::intl("Nur in der App möglich")));
  EXPECT_FALSE(topUp->scaffold().busy());
  settle();
  h->screenshot("top-up-notice-light");
  toolkit::OverlayHost::of(*topUp)->closeDialog();
  topUp->scaffold().close();
  ASSERT_TRUE(h->waitUntil([&] { return shown<tavik::TopUpScreen>() == nullptr; }));
  async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::dark));
  h->waitForFrame(10);
  settle();
  h->screenshot("refused-dark");
  h->click(intl::intl("Guthaben aufladen"));
  ASSERT_TRUE(h->waitUntil([&] { return shown<tavik::TopUpScreen>() != nullptr; }));
  settle();
  h->screenshot("top-up-dark");
}

TEST_F(BookingRoad, aServerErrorOrADroppedAnswerEndsInAMessageAndNeverBooksTwice) {
  openProgram();
  openBooking();
  chooseLessons();
  const std::string start = servedStart("51-20261217-0700-1");
  h->click(intl::intl("Buchen") + " 07:00");
  ASSERT_TRUE(h->waitUntil([&] { return shown<homepage::drivingschool_tab::BookingSheet>() != nullptr; }));

  settle();
  // The server fails: the shared error banner over the sheet, which stays for another try;
  // nothing is booked.
  auto* sheet = shown<homepage::drivingschool_tab::BookingSheet>();
  auto* host = toolkit::OverlayHost::of(*sheet);
  ASSERT_TRUE(host);
  ASSERT_EQ(host->openDialogs(), 1u);
  server.setFault(
      {{"route", "postV2StudentBookingServicesBook"}, {"status", 500}, {"body", {{"error", "maintenance"}}}, {"times", 1}});
  h->click(intl::intl("Jetzt verbindlich buchen"));
  ASSERT_TRUE(h->waitUntil([&] { return host->openDialogs() == 2u && !sheet->busy(); }, 10000));
  settle();
  h->screenshot("server-error-light");
  EXPECT_EQ(lessonsAt(start), 0u);
  host->closeDialog();
  ASSERT_TRUE(h->waitUntil([&] { return host->openDialogs() == 1u; }));
  EXPECT_TRUE(shown<homepage::drivingschool_tab::BookingSheet>());

  // The connection drops after the server booked, on every try: the student reads that the
  // connection failed, the sheet stays, and nothing is kept to be sent again later.
  server.setFault({{"route", "postV2StudentBookingServicesBook"}, {"drop", true}, {"apply", true}});
  sheet->book();
  ASSERT_TRUE(h->waitUntil([&] { return host->openDialogs() == 2u && !sheet->busy(); }, 20000));
  ASSERT_TRUE(shows(intl::intl("Verbindung fehlgeschlagen"), 5000));
  settle();
  h->screenshot("dropped-light");
  EXPECT_EQ(lessonsAt(start), 1u);
  host->closeDialog();
  ASSERT_TRUE(h->waitUntil([&] { return host->openDialogs() == 1u; }));

  // The student presses again once the connection is back: the same request id, which the server
  // answers from its ledger, so the booking it kept is the one the student is told of.
  server.clearFaults();
  sheet->book();
  ASSERT_TRUE(shows(intl::intl("Fahrlektion gebucht"), 10000));
  EXPECT_EQ(lessonsAt(start), 1u);
  std::set<std::string> ids;
  for (const auto& write : server.writes())
    if (write.at("route") == boost::json::value("postV2StudentBookingServicesBook") &&
        write.at("status").to_number<int>() < 300)
      ids.insert(std::string(write.at("requestId").as_string()));
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_GE(server.counters().at("duplicates").as_int64(), 1);
  // Nothing waits in the offline queue to be replayed later.
  const std::size_t sent = bookingWrites();
  async::runUntilDone(offline::flushOfflineQueue());
  h->waitForFrame(5);
  EXPECT_EQ(lessonsAt(start), 1u);
  EXPECT_EQ(bookingWrites(), sent);
}

}  // namespace
