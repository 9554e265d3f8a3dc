// The brand title: which picture it shows as a table of cases, and the title following the
// data provider's student in a real window.
#include <gtest/gtest.h>

#include <memory>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/snapshot.h"
#include "utils/assets/asset_bundle.h"
#include "ui/widgets/kit_theme.h"
#include "ui_harness.h"
#include "widgets/tavik/dynamic_whitelabel_app_bar.h"

namespace tavik {
namespace {

using flavors::Flavor;
using flavors::WhitelabelImageMode;

// The school is present in each student. The logo flag counts only together with whiteLabel,
// because the logo hangs on the white label: (false, true) gives the same as (false, false).
std::shared_ptr<models::V2Student> student(bool whiteLabel, bool logo) {
  auto s = std::make_shared<models::V2Student>();
  s->drivingSchool = std::make_shared<models::V2DrivingSchool>();
  if (whiteLabel) {
    s->drivingSchool->whiteLabel = std::make_shared<models::V2WhiteLabel>();
    if (logo) {
      s->drivingSchool->whiteLabel->logo = std::make_shared<models::V2Image>();
      s->drivingSchool->whiteLabel->logo->url = "https://cdn.test/schule.png";
    }
  }
  return s;
}

TEST(BrandTitleChoice, schoolLogoOnlyWithEverythingInPlaceElseTheFlavoursPicture) {
  // Held here for the whole test, since the table below keeps only raw pointers to the students.
  const auto withLogo = student(true, true);
  const auto withoutLogo = student(true, false);
  const auto plain = student(false, false);
  // The true flag belongs to the flavour's SVG alone; the product's picture has it false although
  // its name ends in .svg too.
  const BrandTitle logo{BrandTitle::Kind::schoolLogo, "https://cdn.test/schule.png", false, 1.0};
  const BrandTitle product{BrandTitle::Kind::asset, "assets/logo_orange.svg", false, 1.0};
  const BrandTitle svg{BrandTitle::Kind::asset, "assets/flavor/Banner.svg", true, 1.0};
  const BrandTitle png{BrandTitle::Kind::asset, "assets/flavor/Banner.png", false, 1.0};
  const BrandTitle pngDark{BrandTitle::Kind::asset, "assets/flavor/BannerDark.png", false, 1.0};
  // darkBanner says that the flavour has a dark banner and dark that the scheme is dark.
  // BannerDark.png needs both; with only one of them the ordinary banner is expected.
  struct Case {
    const models::V2Student* student;
    bool preference;
    WhitelabelImageMode mode;
    bool darkBanner, dark;
    Flavor flavor;
    BrandTitle expected;
    const char* why;
  };
  // clang-format off
  const Case cases[] = {
      {withLogo.get(), true, WhitelabelImageMode::tavik, false, false, Flavor::wenlow, logo, "all in place"},
      {withLogo.get(), false, WhitelabelImageMode::tavik, false, false, Flavor::wenlow, product, "preference off"},
      {withLogo.get(), true, WhitelabelImageMode::svg, false, false, Flavor::wenlow, svg, "the flavour brings a banner"},
      {withoutLogo.get(), true, WhitelabelImageMode::tavik, false, false, Flavor::wenlow, product, "white label without logo"},
      {plain.get(), true, WhitelabelImageMode::tavik, false, false, Flavor::wenlow, product, "no white label"},
      {nullptr, true, WhitelabelImageMode::tavik, false, false, Flavor::wenlow, product, "nobody signed in"},
      {nullptr, true, WhitelabelImageMode::png, true, true, Flavor::wenlow, pngDark, "dark banner in a dark scheme"},
      {nullptr, true, WhitelabelImageMode::png, true, false, Flavor::wenlow, png, "dark banner, light scheme"},
      {nullptr, true, WhitelabelImageMode::png, false, true, Flavor::wenlow, png, "no dark banner"},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(chooseBrandTitle(c.student, c.preference, c.mode, c.darkBanner, c.dark, c.flavor), c.expected) << c.why;
  // The scale depends on the flavour and applies to its own banner: 2.0 for startup and 2.6 for
  // nalvoria. With a school logo nalvoria goes back to 1.0.
  EXPECT_EQ(chooseBrandTitle(nullptr, true, WhitelabelImageMode::svg, false, false, Flavor::startup).scale, 2.0);
  EXPECT_EQ(chooseBrandTitle(nullptr, true, WhitelabelImageMode::svg, false, false, Flavor::nalvoria).scale, 2.6);
  EXPECT_EQ(chooseBrandTitle(withLogo.get(), true, WhitelabelImageMode::tavik, false, false, Flavor::nalvoria).scale, 1.0)
      << "the school's logo is never scaled";
}

TEST(BrandTitleView, followsTheSignedInStudent) {
  ui_test::openDisplay();
  ui_test::UiHarness ui(480, 120);
  ui::KitTheme kit;
  kit.apply(toolkit::ColorScheme{});
  // Starts without a student, so the first title has to be one of the program's pictures.
  provider::ApiProvider provider;
  frame::ThemeUseWhitelabelPreferenceNotifier preference;
  DynamicWhitelabelAppBar title(provider, preference, false, toolkit::Color(0xFF1D1B20), false);
  ui.show(title);
  EXPECT_EQ(title.shown().kind, BrandTitle::Kind::asset);
  // Remembered before the change, because the rebuild may come only with a later frame; a count
  // above this one shows that the title was built anew.
  const int builds = title.view().buildCount();
  provider.student = student(true, true);
  // Setting the field tells nobody by itself, so the title would go on showing the old picture
  // without this call.
  provider.tellListeners();
  ASSERT_TRUE(ui.waitUntil([&] { return title.view().buildCount() > builds; }));
  EXPECT_EQ(title.shown().kind, BrandTitle::Kind::schoolLogo);
  // The school's picture is found under its address, which serves as its name in the widget tree.
  EXPECT_TRUE(ui.tryFind("https://cdn.test/schule.png"));
  EXPECT_EQ(ui.find("https://cdn.test/schule.png").get_allocated_height(), DynamicWhitelabelAppBar::kHeight);
  ui.screenshot("school-light");
  provider.student.reset();
  provider.tellListeners();
  // Signing out must lead back to the program's picture, so a logo does not stay behind for the
  // next student.
  ASSERT_TRUE(ui.waitUntil([&] { return title.shown().kind == BrandTitle::Kind::asset; }));

  toolkit::ColorScheme dark;
  dark.brightness = toolkit::Brightness::dark;
  kit.apply(dark);
  // The program's own picture, centred in a bar much wider than it: as wide as it is drawn, so
  // that the title slot of an app bar gives it room.
  const std::string testsBundle = assets::rootBundle().root();
  // Set before the title is built, so that the real picture is found and not the tests' own
  // assets.
  assets::useRootBundleForTesting(TAVIK_BUNDLE_DIR "/data");
  ui_test::UiHarness darkUi(480, 120);
  DynamicWhitelabelAppBar darkTitle(provider, preference, true, toolkit::Color(0xFFE6E0E9), true);
  // Without expansion and with centred alignment the title gets its natural width. Filling the
  // window would make it 480 wide and fail the check below.
  darkTitle.set_hexpand(false);
  darkTitle.set_halign(Gtk::ALIGN_CENTER);
  darkTitle.set_valign(Gtk::ALIGN_CENTER);
  darkUi.show(darkTitle);
  // Put back before the ASSERT further down, which could otherwise leave the test early with the
  // wrong root still set.
  assets::useRootBundleForTesting(testsBundle);
  darkUi.waitForFrame(2);
  EXPECT_EQ(darkTitle.get_allocated_height(), DynamicWhitelabelAppBar::kHeight);
  // Together with the next line this keeps the width between the bar's height and the window:
  // wider than a square, yet not stretched.
  EXPECT_GT(darkTitle.get_allocated_width(), DynamicWhitelabelAppBar::kHeight) << "the picture is wider than high";
  EXPECT_LT(darkTitle.get_allocated_width(), 480);
  auto shot = toolkit::snapshot(darkTitle);
  ASSERT_TRUE(shot);
  // Counts the pixels whose top byte, the alpha of ARGB32, is not zero. Rows are reached through
  // the stride, as they may be longer than the width times 4.
  int inked = 0;
  for (int y = 0; y < shot->get_height(); ++y)
    for (int x = 0; x < shot->get_width(); ++x)
      inked += (*reinterpret_cast<const std::uint32_t*>(shot->get_data() + y * shot->get_stride() + x * 4) >> 24) > 0;
  // A tenth of the area is enough: a shot of 200 by 50 would need more than 1000 inked pixels. An
  // empty title has none and fails, while the exact shape of the picture does not matter.
  EXPECT_GT(inked, shot->get_width() * shot->get_height() / 10) << "the picture is drawn";
  darkUi.screenshot("dark");
}

}  // namespace
}  // namespace tavik
