// The stored signature picture: the store's bytes when it has them, else the network picture of
// the URL; one load per URL however often the view is given it again.
#include "widgets/mydrivingschool/L17/stored_signature_image.h"

#include <gtest/gtest.h>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "server_process.h"
#include "ui_harness.h"

namespace mydrivingschool {
namespace {

TEST(StoredSignatureImage, showsTheStoredPictureElseFallsBackToTheNetworkPicture) {
  ui_test::UiHarness h(320, 240);
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 0);
  h.show(column);
  using Showing = StoredSignatureImage::Showing;
  const struct {
    const char* name;
    std::optional<std::string> stored;
    Showing shown;
  } cases[] = {
      {"stored bytes", server_test::tinyPng(), Showing::storedPicture},
      {"store unavailable or the download failed", std::nullopt, Showing::networkPicture},
      {"stored bytes that do not decode", std::string("<html>not a picture</html>"), Showing::networkPicture},
  };
  for (const auto& c : cases) {
    std::vector<std::string> loads;
    StoredSignatureImageOptions options;
    options.load = [&loads, stored = c.stored](std::string url) -> async::Task<std::optional<std::string>> {
      loads.push_back(url);
      co_return stored;
    };
    auto* view = Gtk::make_managed<StoredSignatureImage>("https://files.wenlow.invalid/sig-1.png", options);
    column.pack_start(*view, false, false);
    // Stored bytes decode on a worker: an empty box until then.
    if (c.shown == Showing::storedPicture) EXPECT_EQ(view->showing(), Showing::nothing) << c.name;
    ASSERT_TRUE(h.waitUntil([&] { return view->settled(); })) << c.name;
    EXPECT_EQ(view->showing(), c.shown) << c.name;
    view->setUrl("https://files.wenlow.invalid/sig-1.png");  // rebuilt with the same URL
    h.waitForFrame(2);
    EXPECT_EQ(loads, std::vector<std::string>{"https://files.wenlow.invalid/sig-1.png"}) << c.name;
    column.remove(*view);
    delete view;
  }
}

}  // namespace
}  // namespace mydrivingschool
