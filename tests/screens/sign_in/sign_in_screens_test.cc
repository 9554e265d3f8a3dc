// The sign-in road in a real window against the platform server: typed by keyboard and
// pointer from the welcome card to the home route, its failures with their dialogs, the QR
// hand-off from socket messages and the language choice. Screenshots of every screen and
// dialog go to the test output.
#include <gtest/gtest.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>

#include <cstdlib>
#include <filesystem>

#include "flavors/whitelabel.h"
#include "frame/appearance.h"
#include "frame/locked_modes.h"
#include "frame/routes.h"
#include "frame/tavik_app.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/fetcher/data_fetcher_screen.h"
#include "screens/sign_in/auth_background.h"
#include "screens/sign_in/license_confirm_screen.h"
#include "screens/sign_in/license_sign_in_screen.h"
#include "screens/sign_in/splash_screen.h"
#include "screens/homepage/settings_tab/help_screens.h"
#include "screens/update/update_app_screen.h"
#include "program_state.h"
#include "server_process.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"
#include "brand_support.h"
#include "ui_harness.h"
#include "utils/env/environment.h"
#include "utils/network/dio.h"
#include "utils/network/websockets/handoff_socket.h"
#include "utils/assets/asset_bundle.h"
#include "widgets/tavik/app_banner.h"

namespace {

using frame::AppNavigator;
using frame::NavigationRoute;
using frame::TavikApp;
using server_test::ServerProcess;

const ui::StringPreference kAuthToken("auth_token");

std::vector<Gtk::Widget*> everything(Gtk::Widget& root) { return toolkit::descendants(root); }

// A label showing exactly this text somewhere in the window.
bool showsText(Gtk::Widget& root, const std::string& text) {
  for (auto* widget : everything(root))
    if (auto* label = dynamic_cast<Gtk::Label*>(widget);
        label && label->get_text() == text && label->is_visible() && label->get_mapped())
      return true;
  return false;
}

std::string topRoute() { return TavikApp::navigator().routeNames().back(); }
std::string routesText() {
  std::string out;
  for (const auto& name : TavikApp::navigator().routeNames()) out += "[" + name + "]";
  return out;
}

class SignInScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui_test::openDisplayWithBrand(); }

  void SetUp() override { prepare("de_AT.UTF-8"); }

  void prepare(const char* language) {
    state.reset();
    state = std::make_unique<ui_test::ProgramState>("sign-in-screens", server.url(""), language);
  }

  void TearDown() override {
    h.reset();
    state.reset();
  }

  // The program's root view with the sign-in pages on its routes.
  void openProgram(int width = 900, int height = 700) {
    h = std::make_unique<ui_test::UiHarness>(width, height);
    fetcher::registerSignInPages(provider);
    h->show(*Gtk::manage(new TavikApp()));
  }

  // Waits are generous: the suite starts these programs and their servers side by side, and on
  // a loaded machine the first route has taken over 10 s.
  bool reaches(NavigationRoute route, int timeoutMs = 30000) {
    return h->waitUntil([&] { return topRoute() == frame::routeName(route) && !TavikApp::navigator().isTransitioning(); },
                        timeoutMs);
  }
  bool shows(const std::string& text, int timeoutMs = 20000) {
    return h->waitUntil([&] { return showsText(h->window(), text); }, timeoutMs);
  }
  // The code field, by its element key (its accessible name is in the chosen language).
  Gtk::Entry* shownCodeField() {
    for (auto* widget : toolkit::descendants(h->window()))
      if (widget->get_name() == "ticket_sign_in_input" && widget->get_mapped()) return dynamic_cast<Gtk::Entry*>(widget);
    return nullptr;
  }
  Gtk::Entry& codeField() {
    Gtk::Entry* found = nullptr;
    h->waitUntil([&] { return (found = shownCodeField()) != nullptr; });
    if (!found) throw std::runtime_error("no code field shown");
    return *found;
  }
  // Waits until the code field shows `code`.
  bool codeFieldShows(const std::string& code) {
    return h->waitUntil(
        [&] {
          auto* field = shownCodeField();
          return field && field->get_text() == code;
        },
        20000);
  }
  void enterCode(const std::string& typed) {
    auto& field = codeField();
    h->clickAt(field, field.get_allocated_width() / 2, field.get_allocated_height() / 2);
    h->type(typed);
  }
  void settle() { h->settle(TavikApp::navigator(), 60); }
  void closeDialog() {
    h->pressKey(GDK_KEY_Escape);
    h->waitForFrame(20);
  }
  void openSignIn() {
    openProgram();
    ASSERT_TRUE(reaches(NavigationRoute::intro)) << routesText();
    h->click("splash_next");
    ASSERT_TRUE(reaches(NavigationRoute::introLicenseSignIn)) << routesText();
  }

  ServerProcess server;
  std::unique_ptr<ui_test::ProgramState> state;
  provider::ApiProvider provider;
  std::unique_ptr<ui_test::UiHarness> h;
};

TEST_F(SignInScreens, aTypedTicketCodeIsConfirmedAndOpensTheHomeRoute) {
  openProgram();
  ASSERT_TRUE(reaches(NavigationRoute::intro)) << routesText();
  EXPECT_TRUE(shows("Willkommen!"));
  settle();
  h->screenshot("01-welcome");
  h->click("splash_next");
  ASSERT_TRUE(reaches(NavigationRoute::introLicenseSignIn)) << routesText();
  settle();
  h->screenshot("02-ticket-code");

  // Typed in lower case without hyphens, with a blank and a dot that never get in.
  enterCode("wnlw a7k3.q9px2m4t");
  EXPECT_EQ(codeField().get_text(), "WNLW-A7K3-Q9PX-2M4T");
  EXPECT_EQ(codeField().get_position(), 19);
  ASSERT_TRUE(h->waitUntil([&] { return h->find("valid").get_visible(); }));
  settle();
  h->screenshot("03-code-valid");

  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(shows("Hallo Anna!"));
  settle();
  h->screenshot("04-confirmation");

  h->click("Das ist nicht mein Name");
  ASSERT_TRUE(shows("Das bist nicht du?"));
  h->waitForFrame(20);
  h->screenshot("05-not-my-name");
  h->click("Mit diesem Ticket fortfahren");
  h->waitForFrame(20);

  h->click("ticket_confirm");
  ASSERT_TRUE(reaches(NavigationRoute::homepage)) << routesText();
  settle();
  h->screenshot("06-home");
  EXPECT_FALSE(kAuthToken.value().value_or("").empty());
  EXPECT_EQ(TavikApp::navigator().routeNames(), std::vector<std::string>{frame::routeName(NavigationRoute::homepage)});
  ASSERT_TRUE(provider.student);
  EXPECT_EQ(provider.student->firstname, "Anna");
  // Pressing "Jetzt starten" sent the ticket once.
  EXPECT_EQ(server.counters().at("requests").as_object().at("postV2AuthAuthToken").as_int64(), 1);
}

// The first screens fit the window at every size a desktop gives: the welcome card's "Weiter"
// and the sign-in's "Weiter" with both help links lie inside it, without scrolling. Below 600
// in height the splash puts the banner at the top (at most the height ÷ 2.5) and its card at
// the bottom, with the small paddings.
// The brand's banner in the shipped pictures (the test program lives outside the bundle): the
// logo painted in near-white shows its letter as the backdrop through it, never a white square.
TEST_F(SignInScreens, theBannerShowsTheBrandsMarkOverTheBackdropNotABlankSquare) {
  const std::string programsBundle = assets::rootBundle().root();
  const auto themeMode = frame::themePreferenceProvider().state();
  assets::useRootBundleForTesting(TAVIK_BUNDLE_DIR "/data");
  for (auto mode : {frame::AppThemeMode::light, frame::AppThemeMode::dark}) {
    const std::string suffix = mode == frame::AppThemeMode::dark ? "-dark" : "-light";
    SCOPED_TRACE(suffix);
    async::runUntilDone(frame::themePreferenceProvider().setPreference(mode));
    openSignIn();
    settle();
    Gtk::DrawingArea* picture = nullptr;
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* banner = dynamic_cast<tavik::AppBanner*>(widget); banner && banner->get_mapped()) {
        for (auto* inner : toolkit::descendants(*banner))
          if ((picture = dynamic_cast<Gtk::DrawingArea*>(inner))) break;
        break;
      }
    ASSERT_NE(picture, nullptr);
    ASSERT_GT(picture->get_allocated_height(), 100) << "the picture has its height";
    int x0 = 0, y0 = 0;
    ASSERT_TRUE(picture->translate_coordinates(h->window(), 0, 0, x0, y0));
    auto shot = Gdk::Pixbuf::create_from_file(h->screenshot("sign-in-banner" + suffix));
    const int scale = shot->get_width() / h->window().get_allocated_width();
    const int width = picture->get_allocated_width() * scale, height = picture->get_allocated_height() * scale;
    int white = 0;
    for (int y = y0 * scale; y < y0 * scale + height; ++y)
      for (int x = x0 * scale; x < x0 * scale + width; ++x) {
        const guint8* p = shot->get_pixels() + y * shot->get_rowstride() + x * shot->get_n_channels();
        if (p[0] >= 240 && p[1] >= 240 && p[2] >= 240) ++white;
      }
    const double share = double(white) / (width * height);
    EXPECT_GT(share, 0.3) << "the mark shows";
    EXPECT_LT(share, 0.85) << "and its letter shows the backdrop through it";
    h.reset();
    TavikApp::resetFirstBuildForTesting();
    prepare("de_AT.UTF-8");
  }
  async::runUntilDone(frame::themePreferenceProvider().setPreference(themeMode));
  assets::useRootBundleForTesting(programsBundle);
}

TEST_F(SignInScreens, theFirstScreensControlsLieInsideTheWindowAtEverySize) {
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1024, 600}, Size{1280, 720}, Size{1920, 1080}, Size{800, 1280}, Size{800, 500}}) {
    const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
    SCOPED_TRACE(name);
    openProgram(size.width, size.height);
    ASSERT_TRUE(reaches(NavigationRoute::intro)) << routesText();
    settle();
    ASSERT_EQ(h->window().get_allocated_height(), size.height);
    auto inside = [&](const std::string& control) {
      Gtk::Widget& widget = h->find(control);
      int x = 0, y = 0;
      if (!widget.translate_coordinates(h->window(), 0, 0, x, y)) return false;
      return x >= 0 && y >= 0 && x + widget.get_allocated_width() <= size.width &&
             y + widget.get_allocated_height() <= size.height;
    };
    EXPECT_TRUE(inside("splash_next"));
    auto* background = [&]() -> sign_in::AuthBackground* {
      for (auto* widget : toolkit::descendants(h->window()))
        if (auto* found = dynamic_cast<sign_in::AuthBackground*>(widget); found && found->get_mapped()) return found;
      return nullptr;
    }();
    ASSERT_NE(background, nullptr);
    if (size.height < 600) {
      EXPECT_LE(background->header().get_allocated_height(), sign_in::smallScreenBannerCap(size.height));
      // The card at the bottom: its button ends near the window's lower edge.
      Gtk::Widget& next = h->find("splash_next");
      int x = 0, y = 0;
      next.translate_coordinates(h->window(), 0, 0, x, y);
      const auto padding = sign_in::nextCardPadding(false);
      EXPECT_GE(y + next.get_allocated_height() + 16 + padding.bottom, size.height - 2);
    }
    h->screenshot("first-screens-splash-" + name);
    h->click("splash_next");
    ASSERT_TRUE(reaches(NavigationRoute::introLicenseSignIn)) << routesText();
    settle();
    EXPECT_TRUE(inside("ticket_sign_in_next"));
    if (size.height >= 600) {
      EXPECT_TRUE(inside("Woher bekomme ich ein Ticket?"));
      EXPECT_TRUE(inside("Ich benötige Hilfe"));
    }
    h->screenshot("first-screens-sign-in-" + name);
    h.reset();
    TavikApp::resetFirstBuildForTesting();
    prepare("de_AT.UTF-8");
  }
}

TEST_F(SignInScreens, eachFailureOfTheCodeAndTheConfirmationShowsItsDialog) {
  openSignIn();

  // Typing stops at 19 characters.
  enterCode("ABCD1234EFGH5678WXYZ");
  EXPECT_EQ(codeField().get_text(), "ABCD-1234-EFGH-5678");
  codeField().set_text("");

  // Too short: no request is sent.
  enterCode("WNLW-A7K3");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(shows("Code ist zu kurz"));
  EXPECT_TRUE(shows("Bitte gib einen gültigen Code ein."));
  h->screenshot("01-code-too-short");
  closeDialog();

  // Unknown (the lookup answers 500): "Weiter" asks again and names it.
  codeField().set_text("");
  enterCode("AAAABBBBCCCCDDDD");
  h->waitForFrame(20);
  h->click("ticket_sign_in_next");
  ASSERT_TRUE(shows("Ticket nicht gefunden"));
  EXPECT_TRUE(shows("Dieses Ticket existiert nicht. Überprüfe ob du deinen Code richtig eingegeben hast."));
  h->screenshot("02-ticket-unknown");
  closeDialog();

  // Another failure of the lookup: the shared error dialog.
  server.setFault({{"route", "getV2AuthTicket"}, {"status", 503}, {"body", {{"error", "busy"}}}});
  codeField().set_text("");
  enterCode("WNLWS2E4XP7VK8NQ");
  h->waitForFrame(20);
  h->click("ticket_sign_in_next");
  ASSERT_TRUE(shows("Unbekannter Fehler"));
  h->screenshot("03-lookup-failed");
  closeDialog();
  server.clearFaults();

  // An activated ticket is found, but activating it again answers 409.
  codeField().set_text("");
  enterCode(server_test::kActivatedTicket);
  ASSERT_TRUE(h->waitUntil([&] { return h->find("valid").get_visible(); }));
  h->click("ticket_sign_in_next");
  ASSERT_TRUE(shows("Hallo Lukas!"));
  settle();
  h->click("ticket_confirm");
  ASSERT_TRUE(shows("Ticket bereits aktiviert"));
  h->screenshot("04-ticket-already-activated");
  closeDialog();

  // A ticket gone between lookup and activation: 404.
  server.setFault({{"route", "postV2AuthAuthToken"}, {"status", 404}, {"body", {{"error", "not found"}}}});
  h->click("ticket_confirm");
  ASSERT_TRUE(shows("Ticket nicht gefunden"));
  h->screenshot("05-ticket-not-found-on-activation");
  closeDialog();
  server.clearFaults();
  EXPECT_TRUE(h->tryFind("ticket_confirm"));  // the confirmation page stays

  // "Das ist nicht mein Name" → "Anderes Ticket eingeben" goes back with the code still there.
  h->click("Das ist nicht mein Name");
  ASSERT_TRUE(shows("Das bist nicht du?"));
  h->waitForFrame(20);
  h->screenshot("06-not-my-name");
  h->click("Anderes Ticket eingeben");
  ASSERT_TRUE(h->waitUntil([&] { return TavikApp::navigator().depth() == 1 && !TavikApp::navigator().isTransitioning(); }))
      << TavikApp::navigator().depth() << " dialogs " << TavikApp::navigator().routeNames().size();
  EXPECT_EQ(codeField().get_text(), server_test::kActivatedTicket);

  h->click("Woher bekomme ich ein Ticket?");
  ASSERT_TRUE(shows("Verstanden"));
  h->screenshot("07-where-do-i-get-a-ticket");
  h->click("Verstanden");
}

TEST_F(SignInScreens, theServersSignalsOnTheStartRoad) {
  // An expired ticket: its date as the server sent it; the token stays.
  async::runUntilDone(kAuthToken.set(server_test::kSophieToken));
  openProgram();
  ASSERT_TRUE(shows("Ticket ausgelaufen"));
  EXPECT_TRUE(shows("Du musst dein Ticket in der Fahrschule verlängern lassen. Dein Ticket ist am 31.10.2026 ausgelaufen."));
  settle();
  h->screenshot("01-ticket-expired");
  EXPECT_EQ(kAuthToken.value(), std::optional<std::string>(server_test::kSophieToken));

  // A token the server no longer knows: wiped, and the road starts again on the welcome card.
  async::runUntilDone(kAuthToken.set("no-longer-valid"));
  h->click("Neuladen");
  ASSERT_TRUE(reaches(NavigationRoute::intro)) << routesText();
  EXPECT_FALSE(kAuthToken.value());

  // No exam models: one dialog, and "Neuladen" restarts.
  async::runUntilDone(kAuthToken.set(server_test::kLukasToken));
  server.setFault(
      {{"route", "getV2StudentQuestionCatalogs"}, {"status", 417}, {"body", {{"error", "no exam models"}}}, {"times", 1}});
  AppNavigator::clearAllAndNavigateNamed(NavigationRoute::fetcher);
  ASSERT_TRUE(shows("Keine Prüfungsmodelle"));
  h->waitForFrame(20);
  h->screenshot("02-no-exam-models");
  h->click("Neuladen");
  ASSERT_TRUE(reaches(NavigationRoute::homepage)) << routesText();

  // One of the joined lists fails: the home page, with the failure said over it once.
  server.setFault({{"route", "getV2Chats"}, {"status", 500}, {"body", {{"error", "broken"}}}, {"times", 1}});
  AppNavigator::clearAllAndNavigateNamed(NavigationRoute::fetcher);
  ASSERT_TRUE(shows("Server Fehler"));
  h->waitForFrame(20);
  h->screenshot("03-a-list-failed");
  EXPECT_EQ(topRoute(), frame::routeName(NavigationRoute::homepage));
}

// A sign-in link only fills the ticket in: its holder is shown on the confirmation page, and the
// student signed in now is asked, both named, before anything is signed out or exchanged.
TEST_F(SignInScreens, aSignInLinkFillsTheTicketInAndAsksBeforeItSignsAnyoneOut) {
  async::runUntilDone(kAuthToken.set(server_test::kLukasToken));
  openProgram();
  ASSERT_TRUE(reaches(NavigationRoute::homepage)) << routesText();
  auto exchanges = [&] {
    const auto counters = server.counters();
    const auto* n = counters.at("requests").as_object().if_contains("postV2AuthAuthToken");
    return n ? n->as_int64() : 0;
  };
  // An unknown ticket in the link: the signed-in student stays signed in.
  TavikApp::navigator().clearAndPush(frame::RouteGenerator::generateRoute("/dl?c=AAAABBBBCCCCDDDD"));
  ASSERT_TRUE(codeFieldShows("AAAA-BBBB-CCCC-DDDD")) << routesText();
  h->waitForFrame(60);
  EXPECT_EQ(kAuthToken.value(), std::optional<std::string>(server_test::kLukasToken));
  h->screenshot("01-link-with-unknown-ticket");
  closeDialog();

  // A valid ticket: filled in on the sign-in page, then the holder's confirmation page; nothing
  // exchanged yet.
  TavikApp::navigator().clearAndPush(
      frame::RouteGenerator::generateRoute(std::string("/dl?c=") + server_test::kFreshTicket));
  ASSERT_TRUE(codeFieldShows(server_test::kFreshTicket)) << routesText();
  EXPECT_EQ(exchanges(), 0);
  settle();
  h->waitForFrame(60);
  h->click("ticket_sign_in_next");
  ASSERT_TRUE(shows("Hallo Anna!"));
  settle();
  h->screenshot("02-link-confirmation");
  EXPECT_EQ(exchanges(), 0);
  EXPECT_EQ(kAuthToken.value(), std::optional<std::string>(server_test::kLukasToken));

  // "Jetzt starten" asks first, naming both; declining leaves Lukas signed in.
  h->click("ticket_confirm");
  ASSERT_TRUE(shows("Als Anna Huber anmelden"));
  EXPECT_TRUE(shows("Lukas Gruber\nMöchtest du dich wirklich abmelden?"));
  h->screenshot("03-switch-question");
  h->click("Abbrechen");
  h->waitForFrame(20);
  EXPECT_EQ(exchanges(), 0);
  EXPECT_EQ(kAuthToken.value(), std::optional<std::string>(server_test::kLukasToken));

  // Agreeing signs Lukas out, exchanges the ticket and the fetcher starts again with Anna.
  h->click("ticket_confirm");
  ASSERT_TRUE(shows("Als Anna Huber anmelden"));
  settle();
  h->click("Abmelden");
  ASSERT_TRUE(
      h->waitUntil([&] { return kAuthToken.value() != std::optional<std::string>(server_test::kLukasToken); }, 30000));
  ASSERT_TRUE(reaches(NavigationRoute::homepage)) << routesText();
  ASSERT_TRUE(provider.student);
  EXPECT_EQ(provider.student->firstname, "Anna");
  EXPECT_EQ(exchanges(), 1);
}

boost::json::object socketsState(const ServerProcess& server) {
  return server.get("__control/sockets").json().as_object().at("handoff").as_object();
}

void push(const ServerProcess& server, const boost::json::object& frame) {
  server_test::Request request;
  request.method = "POST";
  request.path = "__control/sockets/handoff/push";
  request.body = boost::json::serialize(frame);
  ASSERT_EQ(server.send(request).status, 200u);
}

TEST_F(SignInScreens, theQrHandOffSignsInFromSocketMessages) {
  openProgram(1280, 760);
  ASSERT_TRUE(reaches(NavigationRoute::intro)) << routesText();
  h->click("splash_next");
  ASSERT_TRUE(reaches(NavigationRoute::introLicenseSignIn)) << routesText();
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("QR-Code") != nullptr; }, 10000));
  settle();
  h->screenshot("01-qr-code-shown");
  const auto greeted = socketsState(server).at("received").as_array();
  ASSERT_FALSE(greeted.empty());
  EXPECT_EQ(greeted[0].at("type").as_string(), "hello");
  EXPECT_EQ(greeted[0].at("payload").at("device").as_string(), "Desktop");

  push(server, {{"type", "login_preview"}, {"payload", {{"firstname", "Lukas"}, {"surname", "Gruber"}}}});
  ASSERT_TRUE(shows("Schau auf dein Handy"));
  EXPECT_TRUE(shows("Als Lukas Gruber anmelden"));
  h->waitForFrame(30);
  h->screenshot("02-qr-preview");
  push(server, {{"type", "clear_login_preview"}});
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("QR-Code") != nullptr; }));

  // An empty token signs nobody in.
  push(server, {{"type", "login_confirmed"}, {"payload", {{"auth_token", ""}}}});
  h->waitForFrame(20);
  EXPECT_EQ(topRoute(), frame::routeName(NavigationRoute::introLicenseSignIn));
  push(server, {{"type", "login_confirmed"}, {"payload", {{"auth_token", server_test::kLukasToken}}}});
  ASSERT_TRUE(reaches(NavigationRoute::homepage)) << routesText();
  EXPECT_EQ(kAuthToken.value(), std::optional<std::string>(server_test::kLukasToken));
  ASSERT_TRUE(provider.student);
  EXPECT_EQ(provider.student->firstname, "Lukas");
  // The sign-in screen has gone, and with it the hand-off connection.
  ASSERT_TRUE(h->waitUntil([&] { return socketsState(server).at("open").as_int64() == 0; }))
      << boost::json::serialize(socketsState(server));
}

TEST_F(SignInScreens, onAnEnglishSystemTheLanguageChoiceComesFirstAndChangesTheTextsAtOnce) {
  prepare("en_GB.UTF-8");
  openProgram();
  ASSERT_TRUE(reaches(NavigationRoute::intro)) << routesText();
  h->click("splash_next");
  ASSERT_TRUE(reaches(NavigationRoute::introLicenseSignIn)) << routesText();
  // The sign-in already speaks the system's language.
  ASSERT_TRUE(h->waitUntil([] { return intl::IntlLocalizations::locale().languageCode == "en"; }));
  enterCode(server_test::kFreshTicket);
  ASSERT_TRUE(h->waitUntil([&] { return h->find("valid").get_visible(); }, 10000));
  EXPECT_EQ(toolkit::accessibleName(codeField()), "Ticket code");
  // The pages are named in the language too, for a screen reader.
  auto pageName = [&]<typename Page>() {
    for (auto* widget : toolkit::descendants(h->window()))
      if (auto* page = dynamic_cast<Page*>(widget); page && page->get_mapped()) return toolkit::accessibleName(*page);
    return std::string("<none>");
  };
  EXPECT_EQ(pageName.operator()<sign_in::LicenseSignInScreen>(), "Ticket code");
  settle();
  h->screenshot("01-ticket-code-in-english");
  h->click("ticket_sign_in_next");
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("ticket_confirm") != nullptr; }, 10000));
  settle();
  EXPECT_EQ(pageName.operator()<sign_in::LicenseConfirmScreen>(), "Activate ticket");
  intl::IntlLocalizations::setLocale(intl::Locale("en"));
  sign_in::SplashScreen splash([] {});
  EXPECT_EQ(toolkit::accessibleName(splash), "Welcome!");
  h->click("ticket_confirm");
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("different_language_confirm") != nullptr; }, 10000));
  settle();
  const std::string englishTitle = intl::intl("Sprache wählen");
  EXPECT_NE(englishTitle, "Sprache wählen");
  EXPECT_TRUE(shows(englishTitle));
  h->screenshot("02-language-choice");

  // Choosing Croatian switches the program's texts at once.
  Gtk::RadioButton* croatian = nullptr;
  for (auto* widget : everything(h->window()))
    if (auto* radio = dynamic_cast<Gtk::RadioButton*>(widget);
        radio && radio->get_mapped() && toolkit::accessibleName(*radio).find("🇭🇷") != std::string::npos)
      croatian = radio;
  ASSERT_NE(croatian, nullptr);
  h->clickAt(*croatian, 10, croatian->get_allocated_height() / 2);
  ASSERT_TRUE(h->waitUntil([] { return intl::IntlLocalizations::locale().languageCode == "hr"; }, 10000));
  ASSERT_TRUE(shows(intl::intl("Sprache wählen")));
  EXPECT_NE(intl::intl("Sprache wählen"), englishTitle);
  settle();
  h->screenshot("03-language-choice-in-croatian");

  h->click("different_language_confirm");
  ASSERT_TRUE(reaches(NavigationRoute::homepage)) << routesText();
}

}  // namespace

namespace {

TEST_F(SignInScreens, theLegacySignInAsksForItsFieldsAndLeadsToTheTicketCode) {
  openProgram();
  ASSERT_TRUE(reaches(NavigationRoute::intro));
  AppNavigator::clearAllAndNavigateNamed(NavigationRoute::introLogin);
  ASSERT_TRUE(reaches(NavigationRoute::introLogin));
  settle();
  h->screenshot("01-legacy-sign-in");

  h->click("Login");
  ASSERT_TRUE(shows("Keine E-Mail"));
  EXPECT_TRUE(shows("Gib eine E-Mail Adresse ein."));
  h->screenshot("02-no-mail");
  closeDialog();

  h->click("E-Mail");
  h->type("anna@example.org");
  h->pressKey(GDK_KEY_Return);
  EXPECT_EQ(h->focusedName(), "Passwort");
  h->click("Login");
  ASSERT_TRUE(shows("Kein Passwort"));
  h->screenshot("03-no-password");
  closeDialog();

  // Google's desktop flow cannot reach Google from here: the general failure dialog.
  h->click("Google");
  ASSERT_TRUE(shows("Unbekannter Fehler"));
  h->screenshot("04-google-unreachable");
  closeDialog();

  h->click("Zugangsdaten vergessen");
  ASSERT_TRUE(
      shows("Kommt vor, ist kein Problem! Schau einfach bei deiner Fahrschule vorbei und die drucken dir deinen "
            "Zugang erneut aus."));
  h->screenshot("05-forgotten");
  h->click("Bestätigen");
  ASSERT_TRUE(reaches(NavigationRoute::introLicenseSignIn));
}

}  // namespace

namespace {

TEST_F(SignInScreens, aSignInLinkAsksBeforeItDropsDataNotYetOnTheServer) {
  async::runUntilDone(kAuthToken.set(server_test::kLukasToken));
  openProgram();
  ASSERT_TRUE(reaches(NavigationRoute::homepage));
  auto linkFetcher = [this](std::string ticket) {
    auto services = fetcher::FetcherServices::standard(provider);
    services.hasUnsyncedData = []() -> async::Task<bool> { co_return true; };
    TavikApp::navigator().clearAndPush(std::make_unique<toolkit::FadeRoute>(
        [this, ticket, services] { return Gtk::manage(new fetcher::DataFetcherScreen(provider, ticket, services)); }));
  };

  // The holder confirms, the signed-in student agrees to be signed out, then the data not yet
  // sent are asked about. Declined: nothing is wiped, the ticket is not exchanged.
  linkFetcher(server_test::kFreshTicket);
  ASSERT_TRUE(codeFieldShows(server_test::kFreshTicket)) << routesText();
  settle();
  h->waitForFrame(60);
  h->click("ticket_sign_in_next");
  ASSERT_TRUE(shows("Hallo Anna!"));
  // The button slides into place last of the staggered entrance: pressed while it still moves,
  // the release can miss it.
  settle();
  ASSERT_TRUE(h->waitUntil([&] { return h->find("ticket_confirm").get_opacity() == 1.0; }));
  auto agreeToSwitch = [&] {
    h->click("ticket_confirm");
    ASSERT_TRUE(shows("Als Anna Huber anmelden"));
    settle();
    h->click("Abmelden");
    ASSERT_TRUE(shows("Nicht übertragene Daten"));
    h->waitForFrame(20);
  };
  ASSERT_NO_FATAL_FAILURE(agreeToSwitch());
  h->screenshot("01-unsynchronised-data");
  h->click("Abbrechen");
  h->waitForFrame(20);
  EXPECT_EQ(kAuthToken.value(), std::optional<std::string>(server_test::kLukasToken));
  EXPECT_FALSE(server.counters().at("requests").as_object().contains("postV2AuthAuthToken"));

  // Accepted: the new ticket signs in.
  ASSERT_NO_FATAL_FAILURE(agreeToSwitch());
  h->click("Trotzdem anmelden");
  ASSERT_TRUE(
      h->waitUntil([&] { return kAuthToken.value() != std::optional<std::string>(server_test::kLukasToken); }, 10000));
  ASSERT_TRUE(reaches(NavigationRoute::homepage));
  ASSERT_TRUE(provider.student);
  EXPECT_EQ(provider.student->firstname, "Anna");
}

TEST_F(SignInScreens, theHelpEntryOpensTheHelpCentreForReadersWhoAreSignedOut) {
  openSignIn();
  h->click("Ich benötige Hilfe");
  using homepage::settings_tab::HelpScreen;
  ASSERT_TRUE(h->waitUntil([] { return dynamic_cast<HelpScreen*>(TavikApp::navigator().topContent()) != nullptr; }));
  settle();
  EXPECT_EQ(dynamic_cast<HelpScreen*>(TavikApp::navigator().topContent())->viewType(),
            provider::HelpArticleViewType::signedOut);
  h->screenshot("help");
}

TEST_F(SignInScreens, focusComingBackToTheCodeFieldAfterADialogKeepsTheCode) {
  openSignIn();
  settle();
  enterCode("WNLW");
  h->click("Woher bekomme ich ein Ticket?");
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Verstanden") != nullptr; }));
  h->waitForFrame(20);
  closeDialog();
  settle();
  // Focus back in the field (as the dialog's close or a Tab brings it): the next key adds to the code.
  codeField().grab_focus();
  h->type("A");
  h->waitForFrame(2);
  EXPECT_EQ(codeField().get_text(), "WNLW-A");
  h->screenshot("code-kept-after-dialog");
}

TEST_F(SignInScreens, aRequiredUpdateHoldsWhenSlowerAnswersArriveAfterIt) {
  update::registerUpdateAppPage();
  server.setFault({{"route", "getAppSettings"}, {"status", 200}, {"body", {{"min_build_number", 2000000000}}}});
  // The languages answer after the update screen is shown; without a token the road would open
  // the welcome card then.
  server.setFault({{"route", "getV2Languages"}, {"delayMs", 1500}});
  openProgram();
  ASSERT_TRUE(reaches(NavigationRoute::updateApp)) << routesText();
  h->waitUntil([] { return false; }, 3000);
  EXPECT_EQ(topRoute(), frame::routeName(NavigationRoute::updateApp)) << routesText();
  h->screenshot("update-holds");
  server.clearFaults();
}

}  // namespace
