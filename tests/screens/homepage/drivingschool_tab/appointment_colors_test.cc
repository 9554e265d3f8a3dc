// The card colours: the contrast rule that picks a readable text colour, the state colours in
// the school's signal colours, white-label colours and their harmonisation, pending bookings.
#include "screens/homepage/drivingschool_tab/appointment_colors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace homepage::drivingschool_tab;
using toolkit::Color;

// WCAG contrast divides the lighter luminance plus 0.05 by the darker plus 0.05. White on black is
// therefore 1.05 / 0.05 = 21, and a colour against itself is 1. The order of the arguments must
// not matter, which the third check holds.
TEST(AppointmentColors, contrastFollowsWcagLuminance) {
  EXPECT_NEAR(contrastRatio(Color(0xFFFFFFFF), Color(0xFF000000)), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(Color(0xFF777777), Color(0xFF777777)), 1.0, 1e-9);
  EXPECT_NEAR(contrastRatio(Color(0xFF000000), Color(0xFF777777)), contrastRatio(Color(0xFF777777), Color(0xFF000000)),
              1e-12);
  // The three channel weights add up to one, so a grey's luminance is its linearised channel: 0x80
  // is 128 / 255 = 0.502, and ((0.502 + 0.055) / 1.055)^2.4 gives 0.2159.
  EXPECT_NEAR(relativeLuminance(Color(0xFF808080)), 0.2158605, 1e-6);
}

// White is kept as soon as it reaches 1.5:1, far below the 4.5:1 that WCAG asks of body text. On
// the orange 0xFFFF9500, with a luminance of about 0.43, white has 1.05 / 0.48 = 2.2 and stays. In
// the last row, lightness 0.15 and saturation 0.3 at hue 0 give red 0.15 × 1.3 × 255 = 50 (0x32)
// and green and blue 0.15 × 0.7 × 255 = 27 (0x1B).
TEST(AppointmentColors, textOnABackgroundReachesTheLowThreshold) {
  const Color onSurface(0xFF1D1B20);
  const struct {
    const char* why;
    Color background;
    Color expected;
  } cases[] = {
      {"dark enough for white", Color(0xFF1E88E5), Color(0xFFFFFFFF)},
      {"the default orange takes white", Color(0xFFFF9500), Color(0xFFFFFFFF)},
      {"transparent gives the fallback", Color(0x00FFFFFF), onSurface},
      // White fails against white: the hue kept, saturation clamped up to 0.3, lightness 0.15.
      {"white becomes a dark grey-red of lightness 0.15", Color(0xFFFFFFFF), Color(0xFF321B1B)},
  };
  for (const auto& c : cases) EXPECT_EQ(foregroundFor(c.background, onSurface).argb, c.expected.argb) << c.why;
  // Whatever the background, the answer reaches 1.5 or is the better of fallback and black.
  for (std::uint32_t rgb : {0xFFFFFFu, 0xFFFF00u, 0xE0F7FAu, 0x9E9E9Eu, 0xB0B0B0u, 0x00FF00u}) {
    // The listed values carry no alpha. Without the opaque byte they would be transparent,
    // foregroundFor would answer with the fallback, and the check below would hold for any colour.
    const Color background(0xFF000000 | rgb);
    const Color text = foregroundFor(background, onSurface);
    EXPECT_TRUE(contrastRatio(background, text) >= 1.5 || text == Color(0xFF000000) || text == onSurface) << std::hex << rgb;
  }
}

TEST(AppointmentColors, harmonisingTurnsTheHueAtMostFifteenDegreesAndKeepsLightness) {
  auto hueOf = [](Color c) {
    // The hue as the harmonisation measures it: the angle of a* and b* in L*a*b*.
    const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
    // Undoes the sRGB transfer curve; the matrix rows that follow expect linear light.
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double x = (0.4124564 * lin(r) + 0.3575761 * lin(g) + 0.1804375 * lin(b)) / 0.95047;
    const double y = 0.2126729 * lin(r) + 0.7151522 * lin(g) + 0.0721750 * lin(b);
    const double z = (0.0193339 * lin(r) + 0.1191920 * lin(g) + 0.9503041 * lin(b)) / 1.08883;
    // The L*a*b* curve is a cube root with a straight piece below 216/24389 (about 0.0089), where
    // the root would be too steep. x and z were divided by the D65 white point, so a neutral grey
    // has a* and b* near zero and no meaningful hue.
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16) / 116; };
    return std::atan2(200 * (f(y) - f(z)), 500 * (f(x) - f(y))) * 180 / M_PI;
  };
  auto turn = [&](Color from, Color to) {
    // The signed shortest turn, from -180 up to 180. From 170 to -170 the difference is -340; plus
    // 540 is 200, and minus 180 is a turn of 20. Adding 540 keeps the argument of fmod from going
    // negative, where fmod would return a negative remainder.
    double d = std::fmod(hueOf(to) - hueOf(from) + 540.0, 360.0) - 180.0;
    return d;
  };
  const Color red(0xFFE53935), blue(0xFF1E88E5);
  const Color turned = harmonize(red, blue);
  EXPECT_NEAR(std::abs(turn(red, turned)), 15.0, 1.5);  // far apart: the full 15 degrees
  // The check above takes the absolute value and would accept a turn the wrong way; here the
  // turned red has to lie closer to blue than the plain red does.
  EXPECT_LT(std::abs(turn(turned, blue)), std::abs(turn(red, blue)));
  EXPECT_NEAR(relativeLuminance(turned), relativeLuminance(red), 0.02);
  const Color near(0xFFE54A35);
  EXPECT_NEAR(std::abs(turn(near, harmonize(near, red))), std::abs(turn(near, red)) / 2, 1.5);  // half the way
  // With no difference in hue the colour has to come back bit for bit, without a rounding step
  // from the trip through L*a*b*.
  EXPECT_EQ(harmonize(red, red).argb, red.argb);
}

TEST(AppointmentColors, cardsTakeTheirStatesSignalColourTheirOwnColourOrThePendingTint) {
  // The three signal colours differ from each other and from the theme's colours, so an equal
  // background shows which source was used.
  const SchoolColors school{Color(0xFFFF3B30), Color(0xFFFF9500), Color(0xFF34C759)};
  const CardTheme theme{Color(0xFF1D1B20), Color(0xFFFFFFFF), Color(0xFF1E88E5)};
  // A null booking leaves bookingStatus unset, which is an ordinary lesson; a text sets it and can
  // turn the card into a pending one.
  auto lesson = [](AppointmentState state, const char* booking) {
    Appointment entry;
    entry.type = AppointmentType::drivingLesson;
    entry.state = state;
    auto record = std::make_shared<models::V2StudentEducationDrivingLesson>();
    if (booking) record->bookingStatus = booking;
    entry.drivingLesson = record;
    return entry;
  };
  EXPECT_EQ(displayColors(lesson(AppointmentState::done, nullptr), theme, school, nullptr).background, school.green);
  EXPECT_EQ(displayColors(lesson(AppointmentState::open, nullptr), theme, school, nullptr).background, school.orange);
  Appointment exam;
  exam.type = AppointmentType::exam;
  exam.exam = std::make_shared<models::V2StudentExam>();
  // An exam has no signal colour of its own and takes the midpoint of the school's orange and red.
  EXPECT_EQ(displayColors(exam, theme, school, nullptr).background, toolkit::lerpColor(school.orange, school.red, 0.5));
  Appointment deadline;
  deadline.type = AppointmentType::mpa;
  deadline.state = AppointmentState::info;
  const auto info = displayColors(deadline, theme, school, nullptr);
  // An info entry has a fully transparent background, so its text stands on whatever lies beneath
  // and takes the theme's onSurface.
  EXPECT_EQ(info.background.alpha(), 0);
  EXPECT_EQ(info.foreground, theme.onSurface);

  const auto pending = displayColors(lesson(AppointmentState::open, "pending"), theme, school, nullptr);
  EXPECT_EQ(pending.border, std::optional<Color>(school.orange));
  EXPECT_EQ(pending.foreground, theme.onSurface);
  // A pending booking shows the orange as a border and just 14 percent of it over the card colour.
  // The background stays close to the card, which is why onSurface serves as its text colour.
  EXPECT_EQ(pending.background, toolkit::lerpColor(theme.cardColor, school.orange, 0.14));
  // The icon keeps the border's colour where it stands out; a dark green on its own dark tint
  // (2.8:1) takes the text colour.
  EXPECT_EQ(iconColorOf({theme.onSurface, Color(0xFFFFFFFF), Color(0xFF1F7A4D)}), Color(0xFF1F7A4D));
  EXPECT_EQ(iconColorOf({Color(0xFFE6E1E5), Color(0xFF162B1F), Color(0xFF1F7A4D)}), Color(0xFFE6E1E5));
  // Without a border colour the icon takes the text colour.
  EXPECT_EQ(iconColorOf({Color(0xFFFFFFFF), school.green, std::nullopt}), Color(0xFFFFFFFF));

  models::V2WhiteLabelAppointmentsColorScheme scheme;
  // With this flag set, an open lesson's own backgroundColor replaces the school's orange.
  scheme.useLessonSpecificColors = true;
  Appointment own = lesson(AppointmentState::open, nullptr);
  own.backgroundColor = Color(0xFFFFFFFF);
  const auto white = displayColors(own, theme, school, &scheme);
  EXPECT_EQ(white.background, Color(0xFFFFFFFF));
  EXPECT_EQ(white.foreground, Color(0xFF321B1B));
  own.foregroundColor = Color(0xFF000000);
  // A foreground given with the lesson is taken as it is and replaces the computed 0xFF321B1B.
  EXPECT_EQ(displayColors(own, theme, school, &scheme).foreground, Color(0xFF000000));
  own.state = AppointmentState::done;
  // Under the lesson-specific scheme a done lesson turns grey, halfway between the two greys,
  // instead of the school's green or its own colour.
  EXPECT_EQ(displayColors(own, theme, school, &scheme).background,
            toolkit::lerpColor(Color(0xFFBDBDBD), Color(0xFF9E9E9E), 0.5));
  own.state = AppointmentState::missed;
  // A missed lesson takes the school's red even though it has a background colour of its own.
  EXPECT_EQ(displayColors(own, theme, school, &scheme).background, school.red);
}

// Red is the first grade, orange the second and green the last. Of the four grades here the third,
// 0xFF330000, is given to no signal.
TEST(AppointmentColors, schoolSignalColoursComeFromTheGradesOrTheSystemColours) {
  const std::vector<Color> grades = {Color(0xFF110000), Color(0xFF220000), Color(0xFF330000), Color(0xFF440000)};
  const auto fromGrades = schoolColors(grades, false);
  EXPECT_EQ(fromGrades.red, grades[0]);
  EXPECT_EQ(fromGrades.orange, grades[1]);
  EXPECT_EQ(fromGrades.green, grades[3]);
  // Without grades the three colours come from a fixed set, one for light and one for dark mode.
  const auto light = schoolColors({}, false), dark = schoolColors({}, true);
  EXPECT_EQ(light.red.argb, 0xFFFF3B30u);
  EXPECT_EQ(light.orange.argb, 0xFFFF9500u);
  EXPECT_EQ(light.green.argb, 0xFF34C759u);
  EXPECT_EQ(dark.red.argb, 0xFFFF453Au);
  EXPECT_EQ(dark.orange.argb, 0xFFFF9F0Au);
  EXPECT_EQ(dark.green.argb, 0xFF30D158u);
  const auto one = schoolColors({Color(0xFF123456)}, false);
  EXPECT_EQ(one.red, Color(0xFF123456));
  EXPECT_EQ(one.green, Color(0xFF123456));
  // A single grade is first and last at once and so serves as red and green. There is no second
  // grade, so orange falls back to the light system colour.
  EXPECT_EQ(one.orange.argb, 0xFFFF9500u);
}

}  // namespace
