#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "fixed_clock.h"
#include "models/records/errors.h"
#include "models/records/instant.h"

namespace {

using records::CustomDateTimeConverter;
using records::parseIso8601;

// Zone-less texts are device-local; the cases below assume Vienna.
class InstantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_ = tz ? tz : "";
    hadTz_ = tz != nullptr;
    setenv("TZ", "Europe/Vienna", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  bool hadTz_ = false;
};

TEST_F(InstantTest, readsEveryFormOfTheGrammar) {
  struct Case {
    const char* text;
    const char* utc;
    bool isUtc;
  };
  const Case cases[] = {
      {"2024-05-01T10:00:00+02:00", "2024-05-01T08:00:00.000Z", true},
      {"2024-05-01T08:00:00.123456Z", "2024-05-01T08:00:00.123456Z", true},
      {"2024-05-01T08:00:00.1234567Z", "2024-05-01T08:00:00.123456Z", true},
      {"2024-03-05T14:07:09.12045Z", "2024-03-05T14:07:09.120450Z", true},
      {"2024-03-05T14:07:09,5z", "2024-03-05T14:07:09.500Z", true},
      {"20240305T140709Z", "2024-03-05T14:07:09.000Z", true},
      {"2024-03-05 14:07 +0130", "2024-03-05T12:37:00.000Z", true},
      {"2024-03-05T14 -05", "2024-03-05T19:00:00.000Z", true},
      {"+002024-03-05T00:00:00Z", "2024-03-05T00:00:00.000Z", true},
      {"2024-05-01", "2024-04-30T22:00:00.000Z", false},           // local midnight, summer time
      {"2024-03-05 14:07", "2024-03-05T13:07:00.000Z", false},     // local, winter time
      {"2024-03-31T02:30:00", "2024-03-31T01:30:00.000Z", false},  // in the spring gap: the offset before it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto instant = parseIso8601(c.text);
    EXPECT_EQ(CustomDateTimeConverter::toJson(instant), c.utc);
    EXPECT_EQ(instant.isUtc, c.isUtc);
  }
}

TEST_F(InstantTest, rejectsOtherFormsWithTheFormatError) {
  for (const char* text : {"01.05.2024", "", "2024", "2024-05", "2024-5-01", "2024-05-01T", "2024-05-01Z",
                           "2024-05-01T10:00:00.Z", "2024-05-01T10:00:00+2", "2024-05-01T10:00:00 Z ",
                           "2024-13-01", "2024-02-30", "2024-05-01T25:00", "2024-05-01T10:60",
                           "999999-01-01T00:00:00Z", "2024-05-01T10:00:00Zx", "x2024-05-01"}) {
    SCOPED_TRACE(text);
    try {
      parseIso8601(text);
      ADD_FAILURE() << "accepted";
    } catch (const records::FormatError& e) {
      EXPECT_STREQ(e.what(), "Invalid date format");
      EXPECT_EQ(e.text(), text);
    }
  }
}

TEST_F(InstantTest, writesYearsOutsideFourDigitsWithSignAndSixDigits) {
  struct Case {
    const char* text;
    const char* utc;
  };
  const Case cases[] = {
      {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00.000Z"},
      {"-0001-12-31T23:59:59.999999Z", "-0001-12-31T23:59:59.999999Z"},
      {"-9999-01-01T00:00:00Z", "-9999-01-01T00:00:00.000Z"},
      {"+010000-01-01T00:00:00Z", "+010000-01-01T00:00:00.000Z"},
      {"-010000-06-15T12:00:00Z", "-010000-06-15T12:00:00.000Z"},
      {"1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(CustomDateTimeConverter::toJson(parseIso8601(c.text)), c.utc) << c.text;
}

TEST_F(InstantTest, theInjectedClockGivesTheInstantOfReading) {
  fixed_clock::standAt(std::int64_t{1714550400123456});
  const auto now = records::now();
  fixed_clock::restoreClock();
  EXPECT_FALSE(now.isUtc);
  EXPECT_EQ(CustomDateTimeConverter::toJson(now), "2024-05-01T08:00:00.123456Z");
}

}  // namespace
