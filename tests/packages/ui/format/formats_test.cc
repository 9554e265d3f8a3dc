/*
 * Checks the exact text that byte counts, euro amounts, dates and time ranges turn into, and on
 * which side of a width limit a screen falls; the tests share no state.
 */
#include "ui/format/formats.h"

#include <gtest/gtest.h>

#include "ui/platform/platform.h"

namespace {

// The unit is chosen before rounding, so 1048575 bytes stay in KB although 1023.999 rounds up to
// 1024. 2560 bytes are exactly 2.5 KB and must give 3, where rounding halves to even would give 2.
TEST(FormatBytes, choosesTheUnitByIntegerComparisonAndRoundsHalvesAway) {
  struct Case {
    std::int64_t bytes;
    int decimals;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {0, 2, "0 Bytes"},
      {-5, 0, "0 Bytes"},
      {1023, 2, "1023.00 Bytes"},
      {1024, 2, "1.00 KB"},
      {1536, 2, "1.50 KB"},
      {1536, 0, "2 KB"},
      {1152, 2, "1.13 KB"},  // 1.125 exactly: a half, away from zero
      {2560, 0, "3 KB"},
      {1048575, 0, "1024 KB"},
      {1048576, 0, "1 MB"},
      {1099511627776LL, 1, "1.0 TB"},
      {INT64_MAX, 2, "8.00 EB"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(ui::formatBytes(c.bytes, c.decimals), c.text) << c.bytes << "/" << c.decimals;
}

TEST(FormatEuro, groupsThousandsWithBlanksAndUsesADecimalComma) {
  EXPECT_EQ(ui::formatEuro(1234.5), "\u20AC 1 234,50");
  EXPECT_EQ(ui::formatEuro(1000000.0), "\u20AC 1 000 000,00");
  EXPECT_EQ(ui::formatEuro(999.99), "\u20AC 999,99");
  EXPECT_EQ(ui::formatEuro(0), "\u20AC 0,00");
}

// 23:07 in Vienna is 22:07 UTC on this date, so a formatter that converted to UTC first would show
// the wrong hour.
TEST(FormatDates, patternsReadTheDateInItsOwnZone) {
  auto vienna = Glib::TimeZone::create("Europe/Vienna");
  auto date = Glib::DateTime::create(vienna, 2025, 3, 5, 23, 7, 0);
  EXPECT_EQ(ui::formatDateToLocalString(date, "de"), "5. M\u00E4rz 2025");
  EXPECT_EQ(ui::formatDateToLocalString(date, "en"), "5. March 2025");
  EXPECT_EQ(ui::kGermanDateFormat.format(date), "05.03.2025 23:07");
  EXPECT_EQ(ui::kGermanDayFormat.format(date), "05.03.2025");
}

TEST(FormatTimeRange, joinsWithAnEnDashUnlessBothAreTheSame) {
  auto utc = Glib::TimeZone::create_utc();
  auto nine = Glib::DateTime::create(utc, 2025, 1, 2, 9, 0, 0);
  auto halfPastTen = Glib::DateTime::create(utc, 2025, 1, 2, 10, 30, 0);
  EXPECT_EQ(ui::formatTimeRange(nine, nine), "09:00 Uhr");
  EXPECT_EQ(ui::formatTimeRange(nine, halfPastTen), "09:00\u201310:30 Uhr");
}

TEST(ScreenWidth, limitsThemselvesCountAsNarrow) {
  EXPECT_FALSE(ui::isALittleWiderScreen(1000));
  EXPECT_TRUE(ui::isALittleWiderScreen(1001));
  EXPECT_FALSE(ui::isWideScreen(1400));
  EXPECT_TRUE(ui::isWideScreen(1401));
  EXPECT_EQ(ui::optimalMaxScreenWidth(), 768.0);
  // These constants are checked while compiling, so a wrong value stops the build instead of
  // failing a test run.
  static_assert(!ui::kSupportsFirebase && ui::kIsLinux && ui::kIsDesktop);
}

}  // namespace
