/*
 * Checks how ISO 8601 texts become instants counted in microseconds and how the converter writes
 * them back in UTC. Most tests run a table of texts through parseIso8601 and compare the written
 * form, the isUtc flag or the error. The fixture sets the process-wide TZ before each test and
 * puts it back afterwards, because texts without a zone depend on it. The later tests go to both
 * ends of the 64-bit range, under a second zone as well, and read the time from the fixed clock,
 * which has to be restored after use.
 */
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
    // The value is copied into saved_ before setenv runs, since changing the environment may
    // invalidate the pointer that getenv returned.
    const char* tz = std::getenv("TZ");
    saved_ = tz ? tz : "";
    hadTz_ = tz != nullptr;
    setenv("TZ", "Europe/Vienna", 1);
    // The C library takes over a changed TZ when tzset is called, so each change of the variable
    // is followed by it.
    tzset();
  }
  // Also undoes the zone that a test sets for itself in its body.
  void TearDown() override {
    if (hadTz_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  // Tells an unset TZ from an empty one, which saved_ alone cannot do; the two are restored
  // differently.
  bool hadTz_ = false;
};

TEST_F(InstantTest, readsEveryFormOfTheGrammar) {
  struct Case {
    const char* text;
    const char* utc;
    bool isUtc;
  };
  // Digits beyond the sixth are cut, not rounded: .1234567 gives .123456. Three digits are written
  // when the rest are zero (.5 gives .500), otherwise six (.12045 gives .120450). An offset is
  // subtracted: 14:07 +0130 is 12:37 UTC.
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

// The server's own shape is read on a short path; texts that only nearly have it must read (or
// fail) exactly as the grammar says.
TEST_F(InstantTest, theServersShapeAndItsNearNeighboursReadAsTheGrammarSays) {
  struct Case {
    const char* text;
    const char* utc;  // nullptr: rejected
  };
  // A five-digit year needs no sign to be read but gets one when written: 20245 becomes +020245. A
  // blank is accepted before the zone, but not after it.
  const Case cases[] = {
      {"2024-05-01T10:00:00.5-01:30", "2024-05-01T11:30:00.500Z"},
      {"2024-05-01T10:00:00 +02:00", "2024-05-01T08:00:00.000Z"},
      {"2024-05-01T10:00:00 Z", "2024-05-01T10:00:00.000Z"},
      {"2024-05-01T10:00:00+02", "2024-05-01T08:00:00.000Z"},
      {"2024-05-01T10:00:00+0200", "2024-05-01T08:00:00.000Z"},
      {"2024-05-01T10:00:00", "2024-05-01T08:00:00.000Z"},  // local, summer time
      {"20245-05-01T10:00:00Z", "+020245-05-01T10:00:00.000Z"},
      {"2024-02-30T10:00:00Z", nullptr},
      {"2024-05-01T24:00:00Z", nullptr},
      {"2024-05-01T10:00:60Z", nullptr},
      {"2024-05-01T10:00:00+23:60", nullptr},
      {"2024-05-01T10:00:00+02:00 ", nullptr},
      {"2024-05-01T10:00:00.+02:00", nullptr},
      {"2024-05-01T1a:00:00Z", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.utc) {
      EXPECT_EQ(CustomDateTimeConverter::toJson(parseIso8601(c.text)), c.utc);
    } else {
      EXPECT_THROW(parseIso8601(c.text), records::FormatError);
    }
  }
}

TEST_F(InstantTest, rejectsOtherFormsWithTheFormatError) {
  // Some entries are well formed but out of range. The last one is 04:01:00 UTC after its offset
  // of 59 minutes is taken off, about five seconds past the last instant.
  for (const char* text : {"01.05.2024",
                           "",
                           "2024",
                           "2024-05",
                           "2024-5-01",
                           "2024-05-01T",
                           "2024-05-01Z",
                           "2024-05-01T10:00:00.Z",
                           "2024-05-01T10:00:00+2",
                           "2024-05-01T10:00:00 Z ",
                           "2024-13-01",
                           "2024-02-30",
                           "2024-05-01T25:00",
                           "2024-05-01T10:60",
                           "999999-01-01T00:00:00Z",
                           "2024-05-01T10:00:00Zx",
                           "x2024-05-01",
                           "2024-05-01T10:00:00+99:99",
                           "2024-05-01T10:00:00+24:00",
                           "2024-05-01T10:00:00-23:60",
                           "2024-05-01T10:00:00+0960",
                           "-290308-12-21T19:59:05.224191Z",
                           "+294247-01-10T04:00:54.775808Z",
                           "+294247-01-10T05:00:00+00:59"}) {
    SCOPED_TRACE(text);
    // Caught by hand instead of with EXPECT_THROW, because the message and the rejected text
    // carried by the error are checked too.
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
  // Years from -9999 to 9999 keep four digits. Instants before 1970 have negative counts:
  // 1969-12-31T23:59:59.999Z is -1000 microseconds, so the split into seconds and fraction must
  // round down, not towards zero.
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

TEST_F(InstantTest, theEndsOfTheMicrosecondRangeReadAndWriteWithoutOverflow) {
  struct Case {
    const char* text;
    const char* utc;
  };
  // In the last case the written clock time lies an hour past the range and fits only once the
  // offset is taken off, so reading has to manage without overflowing in between.
  const Case cases[] = {
      {"-290308-12-21T19:59:05.224192Z", "-290308-12-21T19:59:05.224192Z"},
      {"-290308-12-22T00:00:00+01:00", "-290308-12-21T23:00:00.000Z"},
      {"-290308-12-21T20:59:05.224192+01:00", "-290308-12-21T19:59:05.224192Z"},
      {"+294247-01-10T04:00:54.775807Z", "+294247-01-10T04:00:54.775807Z"},
      {"+294247-01-10T05:00:54.775807+01:00", "+294247-01-10T04:00:54.775807Z"},
  };
  for (const auto& c : cases) {
    const auto instant = parseIso8601(c.text);
    EXPECT_EQ(CustomDateTimeConverter::toJson(instant), c.utc) << c.text;
    EXPECT_EQ(parseIso8601(CustomDateTimeConverter::toJson(instant)).micros, instant.micros) << c.text;
  }
  EXPECT_EQ(parseIso8601("-290308-12-21T19:59:05.224192Z").micros, INT64_MIN);
  EXPECT_EQ(parseIso8601("+294247-01-10T04:00:54.775807Z").micros, INT64_MAX);
  // The largest accepted offset moves the instant to the previous day: 10:00 less 23:59 is 10:01
  // on 30 April.
  EXPECT_EQ(parseIso8601("2024-05-01T10:00:00+23:59").micros, parseIso8601("2024-04-30T10:01:00Z").micros);
}

TEST_F(InstantTest, aLocalTimeBeyondTheRangeInTheDeviceZoneIsRejected) {
  setenv("TZ", "America/New_York", 1);
  tzset();
  // Local 04:00:54 is UTC 09:00:54, five hours beyond the last representable instant.
  EXPECT_THROW(parseIso8601("+294247-01-10T04:00:54"), records::FormatError);
  // West of UTC, going from local to UTC adds hours and so overflows at the top; the other
  // direction subtracts them and overflows at the bottom.
  EXPECT_THROW(records::localToUtcMicros(INT64_MAX), records::FormatError);
  EXPECT_THROW(records::utcToLocalMicros(INT64_MIN), records::FormatError);
  // 23:00 local plus five hours is 04:00:00 UTC, 54 seconds before the end, so this one must still
  // be read.
  const auto nearEnd = parseIso8601("+294247-01-09T23:00:00");
  EXPECT_FALSE(nearEnd.isUtc);
  EXPECT_EQ(CustomDateTimeConverter::toJson(nearEnd), "+294247-01-10T04:00:00.000Z");
}

TEST_F(InstantTest, theInjectedClockGivesTheInstantOfReading) {
  fixed_clock::standAt(std::int64_t{1714550400123456});
  const auto now = records::now();
  fixed_clock::restoreClock();
  // The clock's instant counts as a local time, although its written form is UTC like the others.
  EXPECT_FALSE(now.isUtc);
  EXPECT_EQ(CustomDateTimeConverter::toJson(now), "2024-05-01T08:00:00.123456Z");
}

}  // namespace
