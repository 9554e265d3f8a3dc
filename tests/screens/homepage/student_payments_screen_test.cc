// The driving-school tab's payments of the seeded student Lukas, in the real program window
// against the platform server: the open balance and the payments, a payment's confirmation sheet
// and the confirmation mail, answered as sent, as not sent and as failed, in light and dark at
// 1280×720, with screenshots.
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include "brand_support.h"
#include "frame/appearance.h"
#include "frame/routes.h"
#include "frame/tavik_app.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "home_page_window.h"
#include "program_state.h"
#include "provider/api/api_provider.h"
#include "screens/app_links/app_link_navigation.h"
#include "screens/fetcher/data_fetcher_screen.h"
#include "screens/homepage/drivingschool_tab/driving_school_tab.h"
#include "screens/homepage/drivingschool_tab/student_payments_tab.h"
#include "screens/homepage/home_page_screen.h"
#include "screens/homepage/home_services.h"
#include "server_process.h"
#include "ui_harness.h"
#include "widgets/tavik/shop_purchase.h"

namespace {

namespace ds = homepage::drivingschool_tab;
using frame::TavikApp;

const ui::StringPreference kAuthToken("auth_token");

class StudentPayments : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui_test::openDisplayWithBrand(); }

  void SetUp() override {
    state = std::make_unique<ui_test::ProgramState>("payments", server.url(""));
    app_links::AppLinkNavigationService::resetForTesting();
    async::runUntilDone(kAuthToken.set(server_test::kLukasToken));
  }
  void TearDown() override {
    async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::system));
    h.reset();
    state.reset();
  }

  void openPayments() {
    h = std::make_unique<ui_test::UiHarness>(1280, 720);
    ASSERT_NO_FATAL_FAILURE(ui_test::showHomePage(*h, provider));
    settle();
    h->click(intl::intl("Ausbildung"));
    // The payments sub-tab is offered once the shop is loaded.
    ASSERT_TRUE(h->waitUntil([&] { return named(intl::intl("Zahlungen")) != nullptr; }, 15000));
    settle();
    h->click(intl::intl("Zahlungen"));
    settle();
    ASSERT_TRUE(find<ds::StudentPaymentsTab>());
  }
  void settle() { h->settle(TavikApp::navigator(), 20); }
  template <typename T>
  T* find() {
    return h->findShown<T>();
  }
  Gtk::Widget* named(const std::string& name) {
    for (auto* widget : toolkit::descendants(h->window()))
      if (widget->get_mapped() && toolkit::accessibleName(*widget) == name) return widget;
    return nullptr;
  }
  bool shows(const std::string& text) { return h->shows(text); }
  toolkit::OverlayHost& host() { return *toolkit::OverlayHost::of(TavikApp::navigator()); }
  std::vector<std::string> confirmationPaths() {
    std::vector<std::string> out;
    for (const auto& w : server.writes())
      if (w.at("route").as_string() == "postV2StudentShopPaymentsConfirmation") out.emplace_back(w.at("path").as_string());
    return out;
  }
  ds::PaymentConfirmationSheet* openSheet(const std::string& tile) {
    h->click(tile);
    EXPECT_TRUE(h->waitUntil([&] { return find<ds::PaymentConfirmationSheet>() != nullptr; }));
    h->waitForFrame(10);
    return find<ds::PaymentConfirmationSheet>();
  }

  server_test::ServerProcess server;
  std::unique_ptr<ui_test::ProgramState> state;
  provider::ApiProvider provider;
  std::unique_ptr<ui_test::UiHarness> h;
};

TEST_F(StudentPayments, theStudentSeesTheOpenBalanceAndPaymentsAndHasTheConfirmationMailed) {
  openPayments();
  if (HasFatalFailure()) return;
  // The seeded shop: 120 € owed, top-ups offered, three payments in the server's order.
  EXPECT_TRUE(named(intl::intl("Offener Betrag") + " -120,00 €"));
  EXPECT_TRUE(named(intl::intl("Guthaben aufladen")));
  EXPECT_TRUE(shows(intl::intl("Online-Zahlungen")));
  EXPECT_TRUE(shows("03.11.2026, 10:40 · " + intl::intl("Beleg {number}", {{"number", "20260117"}})));
  EXPECT_TRUE(shows("10.12.2026, 09:05"));  // the top-up has no receipt
  EXPECT_TRUE(named("Guthaben aufladen, 50,00 €"));
  h->screenshot("payments-light");

  // A payment's sheet: what, how much, when, the receipt, the seller and the id.
  auto* sheet = openSheet("Zwei Fahrstunden, 124,00 €");
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(shows(intl::intl("Zahlungsbestätigung")));
  EXPECT_TRUE(shows(intl::intl("{amount} inkl. USt.", {{"amount", "124,00 €"}})));
  EXPECT_TRUE(shows(intl::intl("Vertragspartner: {seller}", {{"seller", "Wenlow Fahrschul GmbH"}})));
  EXPECT_TRUE(shows("pay-2026-0188"));
  h->screenshot("sheet-light");

  // The server answers that it sent nothing: a failure notice, and the sheet stays for another try.
  server.setFault({{"route", "postV2StudentShopPaymentsConfirmation"},
                   {"status", 200},
                   {"body", {{"sent", false}, {"mail", "lukas.gruber@example.at"}}},
                   {"times", 1}});
  h->click(intl::intl("Bestätigung per Mail senden"));
  ASSERT_TRUE(h->waitUntil([&] { return !sheet->busy() && !sheet->notice().empty(); }, 10000));
  EXPECT_EQ(sheet->notice(), intl::intl("Die Bestätigung konnte nicht gesendet werden."));
  EXPECT_TRUE(host().currentSnackBarText().empty());
  EXPECT_EQ(host().openDialogs(), 1u);
  h->waitForFrame(10);
  h->screenshot("not-sent-light");

  // A failed request: the shared error banner over the sheet, which stays usable.
  server.setFault(
      {{"route", "postV2StudentShopPaymentsConfirmation"}, {"status", 500}, {"body", {{"error", "mail"}}}, {"times", 1}});
  sheet->sendMail();
  sheet->sendMail();  // ignored while the first runs
  ASSERT_TRUE(h->waitUntil([&] { return host().openDialogs() == 2u && !sheet->busy(); }, 10000));
  EXPECT_TRUE(sheet->notice().empty());  // the earlier notice went with the new request
  h->waitForFrame(10);
  h->screenshot("failed-light");
  host().closeDialog();
  ASSERT_TRUE(h->waitUntil([&] { return host().openDialogs() == 1u; }));

  // Sent: the sheet closes and the snack bar names the address.
  h->click(intl::intl("Bestätigung per Mail senden"));
  ASSERT_TRUE(h->waitUntil([&] { return host().openDialogs() == 0u; }, 10000));
  EXPECT_EQ(host().currentSnackBarText(),
            intl::intl("Die Bestätigung wurde an {mail} gesendet.", {{"mail", "lukas.gruber@example.at"}}));
  EXPECT_EQ(server.counters().at("requests").at("postV2StudentShopPaymentsConfirmation").as_int64(), 3);
  ASSERT_FALSE(confirmationPaths().empty());
  for (const auto& path : confirmationPaths()) EXPECT_EQ(path, "v2/student/shop/payments/pay-2026-0188/confirmation");
  h->waitForFrame(10);
  h->screenshot("sent-light");

  // Dark: the tab and a sheet of a payment without receipt.
  async::runUntilDone(frame::themePreferenceProvider().setPreference(frame::AppThemeMode::dark));
  h->waitForFrame(10);
  settle();
  h->screenshot("payments-dark");
  sheet = openSheet("Guthaben aufladen, 50,00 €");
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(shows(intl::intl("Beleg {number}", {{"number", "0"}})));
  h->screenshot("sheet-dark");
  h->click(intl::intl("Bestätigung per Mail senden"));
  ASSERT_TRUE(h->waitUntil([&] { return host().openDialogs() == 0u; }, 10000));
  h->waitForFrame(10);
  h->screenshot("sent-dark");

  // The balance card's button opens the top-up page.
  h->click(intl::intl("Guthaben aufladen"));
  ASSERT_TRUE(h->waitUntil([&] { return find<tavik::TopUpScreen>() != nullptr; }));
}

TEST_F(StudentPayments, aShopWithoutBalanceOrPaymentsExplainsTheListAndShowsNoBalanceCard) {
  openPayments();
  if (HasFatalFailure()) return;
  provider.shop->balance = std::nullopt;
  provider.shop->topUpEnabled = false;
  provider.shop->payments.clear();
  provider.tellListeners();
  ASSERT_TRUE(shows(intl::intl("Hier siehst du alles, was du in der App bezahlt hast, mit der Zahlungsbestätigung.")));
  EXPECT_FALSE(find<ds::ShopBalanceCard>());
  EXPECT_FALSE(find<ds::PaymentTile>());
  h->screenshot("empty-light");
}

}  // namespace
