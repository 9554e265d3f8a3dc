// The practice areas page and its details sheet over the seeded education and shop, the purchase
// of an offer in the shop's frame, and how long an access lasts.
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include "frame/theme.h"

#include "home_fixture.h"
#include "platform/async/one_shot.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "utils/network/image_cache_manager.h"
#include "widgets/home/practice_areas.h"
#include "widgets/home/precache_topic_preview_images.h"
#include "widgets/tavik/practice_area_shop.h"
#include "widgets/tavik/shop_purchase.h"

namespace home_test {
namespace {

class PracticeAreasShown : public SignedIn {};

TEST_F(PracticeAreasShown, listsTheSchoolsAreasAndOpensOnesDetailsInASheet) {
  // The first area is used below, so a missing education or an empty list has to stop the test
  // here.
  ASSERT_TRUE(provider.education);
  ASSERT_FALSE(provider.education->practiceAreas.empty());
  const auto area = provider.education->practiceAreas.front();
  frame::ThemeInstaller theme;
  theme.apply(frame::buildLightTheme());
  toolkit::OverlayHost host;
  home::PracticeAreas page(provider);
  host.setContent(page);
  display().show(host);
  display().screenshot("list");
  display().click(area->name);
  EXPECT_EQ(host.openDialogs(), 1u);
  // The address belongs to the details, so finding it shows that the sheet's content is there, and
  // not only that a dialog was counted.
  EXPECT_TRUE(display().waitUntil([&] { return display().tryFind(area->addrOrGPS) != nullptr; }, 2000));
  display().waitForFrame(2);
  // The sheet spans the window's width along its bottom edge.
  Gtk::Widget* card = nullptr;
  // The host's dialog layer is an event box with the sheet as its child. If several match, the
  // last one is taken.
  for (auto* child : host.get_children())
    if (auto* scrim = dynamic_cast<Gtk::EventBox*>(child); scrim && scrim->get_child()) card = scrim->get_child();
  ASSERT_NE(card, nullptr);
  const auto sheet = card->get_allocation();
  EXPECT_EQ(sheet.get_y() + sheet.get_height(), host.get_allocated_height());
  EXPECT_EQ(sheet.get_width(), host.get_allocated_width());
  display().screenshot("details_sheet");
  display().pressKey(GDK_KEY_Escape);
  // The dialog doesn't have to be gone at once after Escape, so the count is waited for.
  EXPECT_TRUE(display().waitUntil([&] { return host.openDialogs() == 0; }, 2000));

  // A widget outside any overlay host opens nothing.
  Gtk::Label outside("x");
  EXPECT_FALSE(home::PracticeAreas::showPracticeAreaDetails(outside, provider, area));
}

// The road of a purchase: the list, an area's sheet with its offers, the purchase page in the
// shop's frame, the terms, and the pay step, which on this desktop only says where to pay.
TEST_F(PracticeAreasShown, anOfferLeadsToThePurchasePageWhosePayStepSaysToPayInTheApp) {
  frame::ThemeInstaller theme;
  theme.apply(frame::buildLightTheme());
  toolkit::OverlayHost host;
  toolkit::Navigator navigator;
  // The navigator is the host's content, so a sheet lies over the pages, while the purchase page
  // is pushed inside the navigator.
  host.setContent(navigator);
  navigator.push(std::make_unique<toolkit::FadeRoute>([this] { return Gtk::manage(new home::PracticeAreas(provider)); }));
  display().show(host);
  ASSERT_TRUE(display().waitUntil([&] { return !navigator.isTransitioning(); }));

  // Bought before and still valid: the sheet says until when (the shop is loaded for it).
  display().click("Übungsplatz Graz-Süd");
  ASSERT_TRUE(display().waitUntil([&] { return display().tryFind("Zugang gültig bis 30.06.2027") != nullptr; }, 5000));
  EXPECT_NE(display().tryFind("7 Tage Zugang · 25,00 €"), nullptr);
  display().screenshot("sheet_with_access");
  display().pressKey(GDK_KEY_Escape);
  // Each sheet must be gone before the next area is clicked, because an open one lies over the
  // list.
  ASSERT_TRUE(display().waitUntil([&] { return host.openDialogs() == 0; }));

  // No barrier: nothing to buy.
  display().click("Parkplatz Messe Graz");
  ASSERT_TRUE(display().waitUntil([&] { return host.openDialogs() == 1; }));
  EXPECT_EQ(display().tryFind("Du hast noch keinen Zugang"), nullptr);
  display().pressKey(GDK_KEY_Escape);
  ASSERT_TRUE(display().waitUntil([&] { return host.openDialogs() == 0; }));

  display().click("Übungsplatz Wundschuh");
  ASSERT_TRUE(display().waitUntil([&] { return display().tryFind("Du hast noch keinen Zugang") != nullptr; }));
  EXPECT_NE(display().tryFind("1 Tage Zugang · 12,50 €"), nullptr);
  // The sheet takes no press before its entrance has ended.
  display().waitForFrame(30);
  display().click("30 Tage Zugang · 45,00 €");
  // Choosing an offer does two things: it pushes the purchase page and closes the sheet, which is
  // checked right after.
  ASSERT_TRUE(display().waitUntil([&] { return navigator.depth() == 2 && !navigator.isTransitioning(); }));
  EXPECT_EQ(host.openDialogs(), 0u);
  EXPECT_NE(display().tryFind("Zugang kaufen"), nullptr);
  EXPECT_NE(display().tryFind("30 Tage gültig ab heute"), nullptr);
  EXPECT_NE(display().tryFind("45,00 €"), nullptr);
  home::PracticeAreaPurchaseScreen* page = nullptr;
  for (auto* widget : toolkit::descendants(host))
    if (auto* found = dynamic_cast<home::PracticeAreaPurchaseScreen*>(widget)) page = found;
  ASSERT_NE(page, nullptr);
  // A plain pointer to a button owned by the page; it is valid as long as the page stays on the
  // navigator, which holds to the end of this test.
  Gtk::Button* pay = &page->scaffold().payButton();
  EXPECT_EQ(toolkit::accessibleName(*pay), "45,00 € bezahlen");
  // Paying needs the consent to an early start.
  EXPECT_FALSE(pay->get_sensitive());
  // The text is looked up like the page's own, since the click finds the consent by its full
  // wording.
  const std::string consent = intl::intl(
      "Ich verlange ausdrücklich, dass die Fahrschule vor Ablauf der 14-tägigen Rücktrittsfrist mit der Leistung beginnt. "
      "Mir ist bekannt, dass ich mein Rücktrittsrecht bei vollständiger Vertragserfüllung verliere.");
  display().click(consent);
  ASSERT_TRUE(display().waitUntil([&] { return pay->get_sensitive(); }));
  display().screenshot("purchase");
  display().click("45,00 € bezahlen");
  ASSERT_TRUE(display().waitUntil([&] { return display().tryFind("Nur in der App möglich") != nullptr; }));
  display().waitForFrame(3);
  display().screenshot("pay_in_the_app");
  // No payment: the page stays, and is not busy.
  EXPECT_EQ(navigator.depth(), 2u);
  EXPECT_TRUE(pay->get_sensitive());
}

// The signal is passed by value so that the suspended coroutine holds its own share of it; a
// reference could outlive what it refers to.
async::Task<void> waitFor(std::shared_ptr<async::OneShot> release) { co_await async::untilFired(release); }

// The payment is held open by a signal that the test fires itself, so the busy state lasts exactly
// as long as the checks need it.
TEST_F(PracticeAreasShown, whileThePageBusyPaysACardCoversItAndBackIsBlocked) {
  frame::ThemeInstaller theme;
  theme.apply(frame::buildLightTheme());
  auto release = std::make_shared<async::OneShot>();
  toolkit::Navigator navigator;
  // A first page below the purchase page, so that going back has somewhere to lead and the depth
  // can fall from 2 to 1.
  navigator.push(std::make_unique<toolkit::FadeRoute>([] { return Gtk::manage(new Gtk::Label("Übungsplätze")); }));
  // Set when the route builds its page. The widget is managed and belongs to the page, so the
  // pointer must not be used once the page has been closed.
  tavik::ShopPurchaseScaffold* scaffold = nullptr;
  int payments = 0;
  navigator.push(std::make_unique<toolkit::FadeRoute>([&] {
    return scaffold = Gtk::manage(new tavik::ShopPurchaseScaffold(provider, "Zugang kaufen",
                                                                  Gtk::manage(new Gtk::Label("Angebot")), "45,00 € bezahlen",
                                                                  true,
                                                                  [&](tavik::PayProgress progress) -> async::Task<void> {
                                                                    ++payments;
                                                                    progress("Zahlung läuft");
                                                                    co_await waitFor(release);
                                                                  }));
  }));
  display().show(navigator);
  ASSERT_TRUE(display().waitUntil([&] { return !navigator.isTransitioning(); }));
  // The terms come first: without the consent the pay button takes no press.
  scaffold->terms().setAccepted(true);
  display().click("45,00 € bezahlen");
  ASSERT_TRUE(scaffold->busy());
  EXPECT_EQ(scaffold->progressText(), std::optional<std::string>("Zahlung läuft"));
  ASSERT_TRUE(display().waitUntil([&] { return display().tryFind("Bitte schließe die App nicht.") != nullptr; }));
  display().waitForFrame(3);
  display().screenshot("busy");
  // Both calls must be without effect while busy: a second pay would raise the count to 2, and a
  // close would take the page away from under the running payment.
  scaffold->pay();
  scaffold->close();
  EXPECT_EQ(payments, 1);
  EXPECT_EQ(navigator.depth(), 2u);
  release->fire();
  // Firing the signal only lets the payment go on; draining runs the waiting work, after which the
  // page is no longer busy.
  display().drain();
  EXPECT_FALSE(scaffold->busy());
  // The same call that was ignored before now closes the page.
  scaffold->close();
  EXPECT_TRUE(display().waitUntil([&] { return navigator.depth() == 1; }));
}

TEST(PracticeAreaAccess, lastsUntilTheLatestDayNotPast) {
  // 15 Dec 2026, noon UTC.
  const auto now = records::Instant::utc(1'797'336'000'000'000);
  // Without a date validUntil stays unset, which stands for an offer that gives no access.
  auto offer = [](std::optional<const char*> until) {
    auto o = std::make_shared<models::V2PracticeAreaOffer>();
    if (until) o->validUntil = records::parseIso8601(*until);
    return o;
  };
  struct Case {
    std::vector<std::optional<const char*>> untils;
    std::optional<std::string> shown;
  };
  // Days are compared, not instants: midnight of 15 December lies before noon of that day and
  // still counts, while 23:00 UTC on the day before is past. Among the dates left the latest wins,
  // so the first case shows 15 January. Offers without a date are passed over, and an empty list
  // gives nothing.
  const std::vector<Case> cases = {
      {{"2026-12-14T10:00:00Z", "2026-12-15T08:00:00Z", "2027-01-15T00:00:00Z"}, "15.01.2027"},
      {{"2026-12-15T00:00:00Z", std::nullopt}, "15.12.2026"},
      {{"2026-12-14T23:00:00Z", "2026-11-01T00:00:00Z"}, std::nullopt},
      {{std::nullopt}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<std::shared_ptr<models::V2PracticeAreaOffer>> offers;
    for (const auto& until : c.untils) offers.push_back(offer(until));
    const auto day = tavik::practiceAreaAccessValidUntil(offers, now);
    const auto shown = day ? std::optional<std::string>(tavik::formatAccessDate(*day)) : std::optional<std::string>();
    EXPECT_EQ(shown, c.shown);
  }
}

class TopicPreviews : public SignedIn {};

TEST_F(TopicPreviews, loadsEveryPreviewOfTheCurrentModelsAndSkipsOneThatFails) {
  // A set, because several topics or models may use the same picture.
  std::set<std::string> addresses;
  std::shared_ptr<models::V2Image> broken;
  for (const auto& model : provider.questionCalculator.examModels())
    for (const auto& topic : learning_algorithm::topics(*model))
      if (topic->previewImage) {
        // The first picture met becomes the one that fails. At least two addresses are needed, so
        // that one is left to load after it is taken out.
        if (!broken) broken = topic->previewImage;
        addresses.insert(topic->previewImage->url);
      }
  ASSERT_GE(addresses.size(), 2u);
  // One picture the server does not have.
  addresses.erase(broken->url);
  // This changes the image the provider's models hold, so the loading sees the new address. The
  // old one must be erased first, because it is looked up through this same field.
  broken->url = server.url("files/no_such_picture.png");

  // g_autofree frees the string with the name, not the directory itself.
  g_autofree char* made = g_dir_make_tmp("home-previews-XXXXXX", nullptr);
  network::ImageCacheManager::Options options;
  options.directory = made;
  // Kept for the whole program, like the shared cache.
  auto* cache = new network::ImageCacheManager(options);
  // The failing picture must not end the run: an exception passed on from here would fail the test
  // before the other pictures are checked.
  run(home::precacheTopicPreviewImages(provider, *cache));
  for (const auto& address : addresses) EXPECT_TRUE(cache->cachedFile(address)) << address;
  EXPECT_FALSE(cache->cachedFile(broken->url));
}

}  // namespace
}  // namespace home_test
