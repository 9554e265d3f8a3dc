#include "frame/data_provider.h"

#include <gtest/gtest.h>

#include "flavors/whitelabel.h"

namespace {

using toolkit::Brightness;

std::shared_ptr<models::V2ColorScheme> scheme(const char* primary) {
  auto item = std::make_shared<models::V2ColorScheme>();
  item->primary = primary;
  return item;
}

TEST(ProviderThemes, theSchoolsColoursComeFromTheStudentElseFromTheKeptSchemesAndWhitelabelOffIgnoresBoth) {
  async::ManualClock clock;
  provider::ApiProvider provider(clock);
  const auto defaultLight = frame::buildLightTheme().scheme.primary;
  const auto defaultDark = frame::buildDarkTheme().scheme.primary;
  EXPECT_EQ(frame::lightTheme(provider).scheme.primary, defaultLight);

  // No student yet: the schemes kept from the last run.
  provider.whiteLabelLightScheme = scheme("#112233");
  provider.whiteLabelDarkScheme = scheme("#223344");
  EXPECT_EQ(frame::lightTheme(provider).scheme.primary,
            frame::buildLightTheme(flavors::toMaterial(*scheme("#112233"))).scheme.primary);
  EXPECT_EQ(frame::darkTheme(provider).scheme.primary,
            frame::buildDarkTheme(flavors::toMaterial(*scheme("#223344"), Brightness::dark)).scheme.primary);
  EXPECT_EQ(frame::lightTheme(provider, std::nullopt, false).scheme.primary, defaultLight);
  EXPECT_EQ(frame::darkTheme(provider, std::nullopt, false, false).scheme.primary, defaultDark);

  // A student whose school has no white label: the default colours, not the kept ones.
  provider.student = std::make_shared<models::V2Student>();
  provider.student->drivingSchool = std::make_shared<models::V2DrivingSchool>();
  EXPECT_EQ(frame::whitelabelScheme(provider, Brightness::light), nullptr);
  EXPECT_EQ(frame::lightTheme(provider).scheme.primary, defaultLight);

  // The school's own white label, and only its dark scheme.
  provider.student->drivingSchool->whiteLabel = std::make_shared<models::V2WhiteLabel>();
  provider.student->drivingSchool->whiteLabel->darkColorScheme = scheme("#334455");
  EXPECT_EQ(frame::whitelabelScheme(provider, Brightness::dark),
            provider.student->drivingSchool->whiteLabel->darkColorScheme);
  EXPECT_EQ(frame::lightTheme(provider).scheme.primary, defaultLight);
  EXPECT_EQ(
      frame::darkTheme(provider, std::nullopt, true).scheme.primary,
      frame::buildDarkTheme(flavors::toMaterial(*scheme("#334455"), Brightness::dark), std::nullopt, true).scheme.primary);
  EXPECT_EQ(frame::darkTheme(provider, std::nullopt, false, false).scheme.primary, defaultDark);

  // The root view's key changes with the colours, not with each read of the same ones.
  const auto key = frame::whitelabelSchemes(provider).key;
  EXPECT_EQ(frame::whitelabelSchemes(provider).key, key);
  provider.student->drivingSchool->whiteLabel->darkColorScheme = scheme("#334456");
  EXPECT_NE(frame::whitelabelSchemes(provider).key, key);
}

}  // namespace
