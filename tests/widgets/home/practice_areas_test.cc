// The practice areas page and its details sheet over the seeded education, and the purchase page
// with a stand-in for the shop's payment.
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include "frame/theme.h"

#include "home_fixture.h"
#include "platform/async/one_shot.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "utils/network/image_cache_manager.h"
#include "widgets/home/practice_areas.h"
#include "widgets/home/precache_topic_preview_images.h"

namespace home_test {
namespace {

class PracticeAreasShown : public SignedIn {};

TEST_F(PracticeAreasShown, listsTheSchoolsAreasAndOpensOnesDetailsInASheet) {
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
  EXPECT_TRUE(display().waitUntil([&] { return display().tryFind(area->addrOrGPS) != nullptr; }, 2000));
  display().waitForFrame(2);
  // The sheet spans the window's width along its bottom edge.
  Gtk::Widget* card = nullptr;
  for (auto* child : host.get_children())
    if (auto* scrim = dynamic_cast<Gtk::EventBox*>(child); scrim && scrim->get_child()) card = scrim->get_child();
  ASSERT_NE(card, nullptr);
  const auto sheet = card->get_allocation();
  EXPECT_EQ(sheet.get_y() + sheet.get_height(), host.get_allocated_height());
  EXPECT_EQ(sheet.get_width(), host.get_allocated_width());
  display().screenshot("details_sheet");
  display().pressKey(GDK_KEY_Escape);
  EXPECT_TRUE(display().waitUntil([&] { return host.openDialogs() == 0; }, 2000));

  // A widget outside any overlay host opens nothing.
  Gtk::Label outside("x");
  EXPECT_FALSE(home::PracticeAreas::showPracticeAreaDetails(outside, area));
}

struct PayLog {
  int calls = 0;
  std::shared_ptr<models::V2ShopPaymentResult> answer;
  std::shared_ptr<async::OneShot> release;
};

async::Task<std::shared_ptr<models::V2ShopPaymentResult>> payWith(PayLog* log) {
  ++log->calls;
  if (log->release) co_await async::untilFired(log->release);
  co_return log->answer;
}

TEST_F(PracticeAreasShown, purchasePageShowsTheOfferAndClosesWithThePaymentsResult) {
  ASSERT_TRUE(run(provider.getV2StudentShop()));
  const auto area = provider.education->practiceAreas.front();
  ASSERT_FALSE(provider.shop->practiceAreaOffers.empty());
  const auto offer = provider.shop->practiceAreaOffers.front();

  frame::ThemeInstaller theme;
  theme.apply(frame::buildLightTheme());
  PayLog log;
  log.release = std::make_shared<async::OneShot>();
  toolkit::Navigator navigator;
  navigator.push(std::make_unique<toolkit::FadeRoute>([] { return Gtk::manage(new Gtk::Label("Übungsplätze")); }));
  std::vector<std::any> results;
  navigator.push(std::make_unique<toolkit::FadeRoute>([&] {
                   return Gtk::manage(
                       new home::PracticeAreaPurchaseScreen(area, offer, [&log](auto, auto) { return payWith(&log); }));
                 }),
                 [&](std::any result) { results.push_back(std::move(result)); });
  display().show(navigator);
  ASSERT_TRUE(display().waitUntil([&] { return !navigator.isTransitioning(); }));
  EXPECT_NE(display().tryFind("Zugang kaufen"), nullptr);
  EXPECT_NE(display().tryFind(area->name), nullptr);
  EXPECT_NE(display().tryFind(offer->designation), nullptr);
  EXPECT_NE(display().tryFind("7 Tage gültig ab heute"), nullptr);
  EXPECT_NE(display().tryFind("€ 25,00"), nullptr);
  display().screenshot("purchase");

  // Pressed twice while the shop is busy: one payment. No result: the page stays.
  display().click("€ 25,00 bezahlen");
  display().click("€ 25,00 bezahlen");
  EXPECT_EQ(log.calls, 1);
  log.release->fire();
  display().drain();
  EXPECT_EQ(navigator.depth(), 2u);
  EXPECT_TRUE(results.empty());

  log.release = nullptr;
  log.answer = std::make_shared<models::V2ShopPaymentResult>();
  log.answer->paid = true;
  display().click("€ 25,00 bezahlen");
  EXPECT_EQ(log.calls, 2);
  ASSERT_TRUE(display().waitUntil([&] { return !results.empty(); }));
  EXPECT_EQ(std::any_cast<std::shared_ptr<models::V2ShopPaymentResult>>(results[0]), log.answer);
}

class TopicPreviews : public SignedIn {};

TEST_F(TopicPreviews, loadsEveryPreviewOfTheCurrentModelsAndSkipsOneThatFails) {
  std::set<std::string> addresses;
  std::shared_ptr<models::V2Image> broken;
  for (const auto& model : provider.questionCalculator.examModels())
    for (const auto& topic : learning_algorithm::topics(*model))
      if (topic->previewImage) {
        if (!broken) broken = topic->previewImage;
        addresses.insert(topic->previewImage->url);
      }
  ASSERT_GE(addresses.size(), 2u);
  // One picture the server does not have.
  addresses.erase(broken->url);
  broken->url = server.url("files/no_such_picture.png");

  g_autofree char* made = g_dir_make_tmp("home-previews-XXXXXX", nullptr);
  network::ImageCacheManager::Options options;
  options.directory = made;
  // Kept for the whole program, like the shared cache.
  auto* cache = new network::ImageCacheManager(options);
  run(home::precacheTopicPreviewImages(provider, *cache));
  for (const auto& address : addresses) EXPECT_TRUE(cache->cachedFile(address)) << address;
  EXPECT_FALSE(cache->cachedFile(broken->url));
}

}  // namespace
}  // namespace home_test
