/*
 * Opens the failure banners and the info, message and confirm dialogs in a real window, reads
 * their labels back and works them by pointer and keyboard. A shared fixture places a page inside
 * an overlay host and offers that host through the navigator context, so a failure passed to
 * handle() ends as a dialog the host can count. The context has to be set before a failure is
 * handled and cleared before the host goes away. Dialogs left open would spoil the next count, so
 * cases that share a test close theirs first.
 */
#include "widgets/tavik/dialogs.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/async/clock.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "platform/toolkit/theme.h"
#include "ui_harness.h"
#include "utils/network/dialogs.h"

namespace {

using namespace toolkit;

// Carries a status and a body but no request; the test on echoed values attaches one itself.
http::RequestFailure answered(int status, std::string body) {
  http::Response response;
  response.status = status;
  response.body = std::move(body);
  return http::RequestFailure::badResponse(std::move(response));
}

// SetUpTestSuite runs before the first fixture is built, so the display is open by the time the
// members create their widgets.
class Dialogs : public ::testing::Test {
 protected:
  // Must stay above the host, which is built from it; members are constructed in the order they
  // are declared.
  async::ManualClock clock;
  ui_test::UiHarness ui;
  ThemeProvider theme;
  OverlayHost host{clock};
  Gtk::Label page{"Startseite"};

  static void SetUpTestSuite() {
    ui_test::openDisplay();
    static bool initialised = false;
    // exchange returns the old value and leaves true behind, so only the first call in the process
    // initialises the texts.
    if (!std::exchange(initialised, true)) intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  }
  void SetUp() override {
    theme.apply(ColorScheme{});
    host.setContent(page);
    ui.show(host);
    // The failure handling gets no widget from its caller and finds the host through this
    // function. The lambda holds the fixture's address and must not outlive it.
    tavik::setNavigatorContext([this] { return static_cast<Gtk::Widget*>(&host); });
  }
  // Without this the context would still point to the destroyed fixture when the next dialog looks
  // for its host.
  void TearDown() override { tavik::setNavigatorContext({}); }

  // Whether a shown label of the open dialogs reads exactly `text`.
  bool shows(const std::string& text) { return ui_test::showsLabel(host, text); }
  // Hands the failure on together with a screen's own handlers and confirm action, then lets two
  // frames pass so that a banner is in the widget tree before the caller looks for it.
  void handle(std::exception_ptr failure, std::vector<network::ErrorHandler> handlers = {},
              std::function<void()> confirm = {}) {
    network::DialogExtension::handle(std::move(failure), std::move(handlers), std::move(confirm));
    ui.waitForFrame(2);
  }
  void closeAll() {
    // closeDialog reports whether it closed one, so the loop also clears several stacked dialogs
    // and ends at once when there are none.
    while (host.closeDialog()) {
    }
    ui.waitForFrame();
  }
};

TEST_F(Dialogs, eachFailureShowsItsBannerWithDetails) {
  struct Case {
    const char* name;
    std::exception_ptr failure;
    std::string title;
    std::string message;  // empty: not checked
    // Empty means not checked here too; it does not claim that the banner has no details.
    std::string detailsHeading;
  };
  const std::string offline = "Bitte überprüfe deine Internetverbindung. Manche Funktionen gehen ohne Internet nicht.";
  // A 500 gets the server banner only when its body is JSON and its error, if present, is a text;
  // a missing error reads "unknown error". An HTML page or the number 5 falls back to the general
  // banner. The plain exception shows how the heading is made: blank lines are passed over, and
  // "Bad state: no element" is cut at the colon to "Bad state".
  const std::vector<Case> cases = {
      {"409 without a handler", std::make_exception_ptr(answered(409, R"({"reason":"taken"})")), "Unbekannter Fehler",
       "Ein unerwarteter Fehler trat auf.", "Status 409"},
      {"500 with an error text", std::make_exception_ptr(answered(500, R"({"error":"db down"})")), "Server Fehler",
       "Beim Bearbeiten Deiner Anfrage ist auf dem Server ein Fehler aufgetreten (db down).", ""},
      {"500 without an error text", std::make_exception_ptr(answered(500, R"({"other":1})")), "Server Fehler",
       "Beim Bearbeiten Deiner Anfrage ist auf dem Server ein Fehler aufgetreten (unknown error).", ""},
      {"500 with an HTML page", std::make_exception_ptr(answered(500, "<html>Bad Gateway</html>")), "Unbekannter Fehler",
       "Ein unerwarteter Fehler trat auf.", ""},
      {"500 whose error is no text", std::make_exception_ptr(answered(500, R"({"error":5})")), "Unbekannter Fehler", "", ""},
      {"403", std::make_exception_ptr(answered(403, "")), "Aktion nicht erlaubt", "Diese Aktion kannst du nicht ausführen.",
       ""},
      {"socket failure",
       std::make_exception_ptr(
           http::RequestFailure(http::FailureKind::ConnectionError, "refused", "", http::InnerError::Socket)),
       "Keine Internetverbindung", offline, ""},
      {"other connection error",
       std::make_exception_ptr(http::RequestFailure(http::FailureKind::ConnectionError, "x", "", http::InnerError::Other)),
       "Server nicht erreichbar", offline, ""},
      {"plain exception", std::make_exception_ptr(std::runtime_error("\n  \nBad state: no element\nat main")),
       "Unbekannter Fehler", "", "Bad state"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    handle(each.failure);
    // Exactly one, which holds for later cases only because closeAll ends each pass.
    ASSERT_EQ(host.openDialogs(), 1u);
    EXPECT_TRUE(shows(each.title));
    if (!each.message.empty()) {
      EXPECT_TRUE(shows(each.message));
    }
    if (!each.detailsHeading.empty()) {
      EXPECT_NE(ui.tryFind("Details (" + each.detailsHeading + ")"), nullptr);
    }
    closeAll();
  }
}

TEST_F(Dialogs, badResponseGoesToTheScreensHandlerOrShowsStatusAndBody) {
  int ran = 0;
  // A handler with the matching status takes the failure even though the body is empty, and no
  // banner opens.
  handle(std::make_exception_ptr(answered(409, "")), {{409, {}, [&](const boost::json::value&) { ++ran; }}});
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(host.openDialogs(), 0u);

  // A screen's 400 handler wins over the default one.
  handle(std::make_exception_ptr(answered(400, "{}")), {{400, {}, [&](const boost::json::value&) { ran = 400; }}});
  EXPECT_EQ(ran, 400);
  EXPECT_EQ(host.openDialogs(), 0u);

  // Without a body the details read "{}"; the tile opens by pointer and the dialog closes by Escape.
  handle(std::make_exception_ptr(answered(409, "")));
  ASSERT_EQ(host.openDialogs(), 1u);
  // The closed tile keeps its text out of sight, so finding it later proves that the click opened
  // the tile.
  EXPECT_FALSE(shows("{}"));
  ui.click("Details (Status 409)");
  ui.waitForFrame(3);
  // Passing frames do not move the manual clock, so it is pushed on by 400 ms before the wait for
  // the opened text.
  clock.advance(std::chrono::milliseconds(400));
  ui.waitUntil([&] { return shows("{}"); }, 2000);
  EXPECT_TRUE(shows("{}"));
  ui.screenshot("409-details-light");
  ColorScheme dark;
  dark.brightness = Brightness::dark;
  dark.surface = Color(0xFF141218);
  dark.onSurface = Color(0xFFE6E0E9);
  // Applied while the dialog is open, so the second picture shows the same tile restyled and not a
  // new one.
  theme.apply(dark);
  ui.waitForFrame(2);
  ui.screenshot("409-details-dark");
  theme.apply(ColorScheme{});
  ui.pressKey(GDK_KEY_Escape);
  ui.waitForFrame(2);
  EXPECT_EQ(host.openDialogs(), 0u);
}

TEST_F(Dialogs, continueButtonClosesOrRunsTheConfirmActionByKeyboard) {
  // Without a confirm action the button simply closes the banner.
  handle(std::make_exception_ptr(std::runtime_error("boom")));
  ui.tabTo("Weiter");
  ui.pressKey(GDK_KEY_Return);
  ui.waitForFrame(2);
  EXPECT_EQ(host.openDialogs(), 0u);

  int confirmed = 0;
  handle(std::make_exception_ptr(std::runtime_error("boom")), {}, [&] { ++confirmed; });
  ui.tabTo("Weiter");
  ui.pressKey(GDK_KEY_Return);
  ui.waitForFrame(2);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(host.openDialogs(), 1u) << "the confirm action closes the dialog itself if it wants";
  closeAll();
}

TEST_F(Dialogs, withoutNavigatorContextNothingOpensAndHandleDoesNotThrow) {
  // Undoes what SetUp installed. One answered and one plain failure follow, so that both kinds are
  // tried without a host.
  tavik::setNavigatorContext({});
  EXPECT_NO_THROW(handle(std::make_exception_ptr(answered(403, ""))));
  EXPECT_NO_THROW(handle(std::make_exception_ptr(std::runtime_error("boom"))));
  EXPECT_EQ(host.openDialogs(), 0u);
}

TEST_F(Dialogs, infoDialogRunsConfirmAfterClosingButNotWhenDismissed) {
  int confirmed = 0;
  // The check inside the callback is what proves the order: when the action runs, the dialog must
  // already be gone.
  auto task = tavik::infoDialog(page, "Gespeichert.", std::nullopt, [&] {
    EXPECT_EQ(host.openDialogs(), 0u);
    ++confirmed;
  });
  task.start();
  ui.waitForFrame(2);
  // No title was passed, so this is the one the dialog falls back to.
  EXPECT_TRUE(shows("Info"));
  // This task lasts until the dialog is closed, unlike the one of confirmDialog, which ends as
  // soon as the dialog is open.
  EXPECT_FALSE(task.done());
  ui.screenshot("info-light");
  ui.click("Bestätigen");
  ui.waitUntil([&] { return task.done(); }, 2000);
  EXPECT_TRUE(task.done());
  EXPECT_EQ(confirmed, 1);

  auto dismissed = tavik::messageDialog(page, {"Hinweis", "Text der Nachricht"}, [&] { ++confirmed; });
  dismissed.start();
  ui.waitForFrame(2);
  EXPECT_TRUE(shows("Hinweis"));
  EXPECT_TRUE(shows("Text der Nachricht"));
  // A tap on the scrim beside the dialog.
  ui.clickAt(host, 5, 5);
  ui.waitUntil([&] { return dismissed.done(); }, 2000);
  EXPECT_TRUE(dismissed.done());
  // Still the 1 from the first dialog: dismissing the second one ended its task without running
  // the action.
  EXPECT_EQ(confirmed, 1);
}

TEST_F(Dialogs, confirmDialogKeepsFocusInsideAndRunsTheChosenAction) {
  std::string chosen;
  // The cancel action comes first and the confirm action second. Both write to the same string, so
  // a swapped pair would show up as the wrong word.
  auto task = tavik::confirmDialog([&] { chosen = "cancel"; }, [&] { chosen = "confirm"; }, page, "Wirklich löschen?",
                                   std::string("Löschen"), std::string("Ja, löschen"));
  task.start();
  ui.waitForFrame(2);
  EXPECT_TRUE(task.done()) << "ends once the dialog is open";
  // Tab cycles among the dialog's buttons and never reaches the page below.
  for (int i = 0; i < 6; ++i) {
    // Six steps over two buttons go round three times, so the wrap from the last button to the
    // first is covered as well.
    ui.pressKey(GDK_KEY_Tab);
    const std::string name = ui.focusedName();
    EXPECT_TRUE(name == "Abbrechen" || name == "Ja, löschen") << name;
  }
  ui.tabTo("Ja, löschen");
  ui.pressKey(GDK_KEY_Return);
  // The task has long ended by now, so the wait is for the action's own mark.
  ui.waitUntil([&] { return !chosen.empty(); }, 2000);
  EXPECT_EQ(chosen, "confirm");
  EXPECT_EQ(host.openDialogs(), 0u);

  chosen.clear();
  auto cancelled = tavik::confirmDialog([&] { chosen = "cancel"; }, [&] { chosen = "confirm"; }, page, "Abbrechen?");
  cancelled.start();
  ui.waitForFrame(2);
  // With no label given, the confirm button carries the default one.
  EXPECT_TRUE(shows("Bestätigen"));
  ui.click("Abbrechen");
  ui.waitUntil([&] { return !chosen.empty(); }, 2000);
  EXPECT_EQ(chosen, "cancel");

  chosen.clear();
  auto escaped = tavik::confirmDialog([&] { chosen = "cancel"; }, [&] { chosen = "confirm"; }, page, "Escape?");
  escaped.start();
  ui.waitForFrame(2);
  ui.pressKey(GDK_KEY_Escape);
  // Escape runs neither action, so there is no mark to wait for and a few frames have to do.
  ui.waitForFrame(3);
  EXPECT_EQ(host.openDialogs(), 0u);
  EXPECT_EQ(chosen, "");
}

}  // namespace

namespace {

// Both parameter values in the text must become ***, in the tile's heading as well as in its body.
// The heading again stops at the first colon that ends a phrase, so ": refused" appears only in
// the body.
TEST_F(Dialogs, theDetailsTileNeverShowsTheSecretsOfARequestAddress) {
  handle(std::make_exception_ptr(std::runtime_error(
      "GET v2/exam-computer?examComputerToken=wl-exam-pc-1-d93b02f4: refused\nactivate?connectionCode=PC-4711-GRAZ")));
  ASSERT_EQ(host.openDialogs(), 1u);
  ui.click("Details (GET v2/exam-computer?examComputerToken=***)");
  ui.waitForFrame(3);
  const std::string shown = "GET v2/exam-computer?examComputerToken=***: refused\nactivate?connectionCode=***";
  clock.advance(std::chrono::milliseconds(400));
  ui.waitUntil([&] { return shows(shown); }, 2000);
  EXPECT_TRUE(shows(shown));
  for (auto* widget : descendants(host))
    if (auto* label = dynamic_cast<Gtk::Label*>(widget)) {
      // Looks for the tail of the token and the middle of the code, so a value that was only
      // partly masked is caught too.
      const std::string text = label->get_text();
      EXPECT_EQ(text.find("d93b02f4"), std::string::npos) << text;
      EXPECT_EQ(text.find("4711"), std::string::npos) << text;
    }
  ui.screenshot("details-redacted");
  closeAll();
}

// A server may echo what it was sent: the texts of every banner, the server's own words in the
// message among them, are redacted with the values the failed request carried.
TEST_F(Dialogs, noBannerTextShowsTheSecretsTheFailedRequestCarried) {
  auto request = std::make_shared<http::Request>();
  // One value travels in the address and the other in a header; both have to be known to the
  // redaction.
  request->url = "http://127.0.0.1:1/v2/exam-computer?examComputerToken=wl-exam-pc-1-d93b02f4";
  request->headers.set("Authorization", "AuthToken wl-seed-lukas-3f9c2e71");
  // The first body repeats the values in plain prose, where no parameter name marks them, so they
  // can be found only by comparing with the request. The second has the parameter form, and the
  // third hides the value in a field other than error.
  for (const char* body : {R"x({"error":"no computer for wl-exam-pc-1-d93b02f4 (student wl-seed-lukas-3f9c2e71)"})x",
                           R"x({"error":"GET /v2/exam-computer?examComputerToken=wl-exam-pc-1-d93b02f4"})x",
                           R"x({"other":"wl-exam-pc-1-d93b02f4"})x"}) {
    SCOPED_TRACE(body);
    auto failure = answered(500, body);
    // Set before make_exception_ptr, which copies the failure; a request attached afterwards would
    // not reach the banner.
    failure.setRequest(request);
    handle(std::make_exception_ptr(failure));
    ASSERT_EQ(host.openDialogs(), 1u);
    for (auto* widget : descendants(host))
      if (auto* label = dynamic_cast<Gtk::Label*>(widget)) {
        const std::string text = label->get_text();
        EXPECT_EQ(text.find("d93b02f4"), std::string::npos) << text;
        EXPECT_EQ(text.find("3f9c2e71"), std::string::npos) << text;
      }
    ui.screenshot("server-echo-redacted");
    closeAll();
  }
}

}  // namespace
