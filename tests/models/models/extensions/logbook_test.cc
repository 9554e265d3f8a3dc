/*
 * Checks how logbook entries are divided into periods, each closed by an inspection trip, and how
 * kilometres are summed per period. Small builders create trips and entries from plain dates, and
 * a whole split is flattened into one string so that a table of cases can compare grouping and
 * order together. The later tests cover the distance of a single entry and then the recalculation,
 * which writes sums into the trips of a logbook.
 */
#include "models/models/extensions/logbook.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace models {
namespace {

// Takes a plain YYYY-MM-DD date and places it at midnight UTC, so a trip and an entry given the
// same date are exactly equal. The boundary cases depend on that.
records::Instant at(const std::string& date) { return records::parseIso8601(date + "T00:00:00.000Z"); }

std::shared_ptr<V2LogbookInspectionTrip> trip(const char* designation, std::optional<std::string> date,
                                              std::optional<double> kilometres = std::nullopt) {
  auto t = std::make_shared<V2LogbookInspectionTrip>();
  t->designation = designation;
  if (date) t->date = at(*date);
  t->totalKilometers = kilometres;
  return t;
}

// The readings default to 0 and 0 because the split cases look only at dates. Passing nullopt
// leaves a reading missing, which is not the same as a reading of zero.
std::shared_ptr<V2LogbookEntry> entry(const char* id, const std::string& date, std::optional<double> start = 0,
                                      std::optional<double> end = 0, bool invalid = false) {
  auto e = std::make_shared<V2LogbookEntry>();
  e->id = id;
  e->date = at(date);
  e->startKilometers = start;
  e->endKilometers = end;
  e->invalid = invalid;
  return e;
}

// "trip: entry entry | trip: entry" for comparing whole splits at a glance.
std::string describe(const std::vector<LogbookPeriod>& periods) {
  std::string out;
  for (const auto& period : periods) {
    if (!out.empty()) out += " | ";
    out += period.trip->designation + ":";
    for (const auto& e : period.entries) out += " " + e->id;
  }
  return out;
}

// One row of the split table. The name is printed on failure, and expected uses the format of
// describe, where an empty string means no periods at all.
struct SplitCase {
  const char* name;
  std::vector<std::shared_ptr<V2LogbookInspectionTrip>> trips;
  std::vector<std::shared_ptr<V2LogbookEntry>> entries;
  std::string expected;
};

// A period runs from the previous trip's date, inclusive, to its own trip's date, exclusive. With
// trips on 1 June and 1 September, the July and August entries go to the second trip, and those of
// April and May to the first. Periods and the entries inside them both come out latest first.
TEST(LogbookSplit, entriesGoToTheFirstTripAfterThemLatestFirst) {
  // clang-format off
  const std::vector<SplitCase> cases = {
      {"sorted by date whatever the input order",
       {trip("second", "2026-09-01"), trip("first", "2026-06-01")},
       {entry("aug", "2026-08-01"), entry("may", "2026-05-01"), entry("jul", "2026-07-01"), entry("apr", "2026-04-01")},
       "second: aug jul | first: may apr"},
      {"a trip without a date closes the last period as if dated in the year 3000",
       {trip("undated", std::nullopt), trip("first", "2026-06-01")},
       {entry("may", "2026-05-01"), entry("late", "2999-12-31")},
       "undated: late | first: may"},
      {"entries on or after the last trip belong to no trip",
       {trip("first", "2026-06-01")},
       {entry("on", "2026-06-01"), entry("after", "2026-07-01"), entry("before", "2026-05-31")},
       "first: before"},
      {"an entry on a trip's date starts the next period",
       {trip("first", "2026-06-01"), trip("second", "2026-09-01")},
       {entry("on-first", "2026-06-01")},
       "second: on-first"},
      {"trips without entries are left out", {trip("first", "2026-06-01"), trip("second", "2026-09-01")},
       {entry("jul", "2026-07-01")}, "second: jul"},
      {"invalid entries are split like any other",
       {trip("first", "2026-06-01")},
       {entry("bad", "2026-05-01", 0, 10, true)},
       "first: bad"},
      {"no trips: no periods", {}, {entry("may", "2026-05-01")}, ""},
      {"no entries: no periods", {trip("first", "2026-06-01")}, {}, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The logbook supplies only the trips here; the entries to split are passed as a separate
    // argument.
    V2Logbook logbook;
    for (const auto& t : c.trips) logbook.inspectionTrips.push_back(t);
    EXPECT_EQ(describe(splitLogbookEntriesIntoLists(logbook, c.entries)), c.expected) << c.name;
  }
}

TEST(LogbookSplit, entryKilometresAreZeroWhileAReadingIsMissing) {
  struct Case {
    std::optional<double> start, end;
    double expected;
  };
  for (const Case& c : std::vector<Case>{
           {100, 142.5, 42.5}, {std::nullopt, 50, 0}, {50, std::nullopt, 0}, {std::nullopt, std::nullopt, 0}, {0, 0, 0}}) {
    // A missing reading makes the distance 0 instead of counting as zero itself: no start with an
    // end of 50 gives 0, not 50. In the failure message -1 stands for a missing reading.
    EXPECT_EQ(totalKilometers(*entry("e", "2026-01-01", c.start, c.end)), c.expected)
        << c.start.value_or(-1) << " → " << c.end.value_or(-1);
  }
}

TEST(LogbookSplit, tripKilometresSumTheValidEntriesOfTheirPeriodOnly) {
  V2Logbook logbook;
  // Each trip starts with a total that differs from any sum computed for it, so an overwritten
  // value can be told from one left alone.
  auto first = trip("first", "2026-06-01", 7);
  auto second = trip("second", "2026-09-01", 9);
  auto onlyInvalid = trip("only-invalid", "2026-10-01", 5);
  auto untouched = trip("untouched", "2026-12-01", 11);
  auto undated = trip("undated", std::nullopt, 13);
  // The logbook shares these trip objects with the local pointers, which is why the checks below
  // see the recalculated totals. The trips are added out of date order on purpose.
  for (const auto& t : {undated, second, onlyInvalid, first, untouched}) logbook.inspectionTrips.push_back(t);
  for (const auto& e :
       {entry("a", "2026-05-01", 0, 100), entry("b", "2026-05-02", 100, 150), entry("c", "2026-05-03", 150, 400, true),
        entry("d", "2026-07-01", 10, std::nullopt), entry("e", "2026-08-01", 10, 40), entry("f", "2026-09-15", 0, 80, true),
        entry("g", "2027-01-01", 1000, 1012)})
    logbook.entries.push_back(e);

  recalculateLogbookKilometers(logbook);
  EXPECT_EQ(first->totalKilometers, 150.0);
  // Entry d has no end reading and adds 0, so only e counts, with 40 - 10 = 30. For the first
  // trip, a and b give 100 + 50 = 150 while the invalid c is left out.
  EXPECT_EQ(second->totalKilometers, 30.0);
  EXPECT_EQ(onlyInvalid->totalKilometers, 0.0);  // its period holds entries, none of them valid
  EXPECT_EQ(untouched->totalKilometers, 11.0);   // its period holds no entry
  // The undated trip collects g, which lies after the last dated trip: 1012 - 1000 = 12 replaces
  // the initial 13.
  EXPECT_EQ(undated->totalKilometers, 12.0);

  // Recomputing changes nothing: the sums do not accumulate.
  recalculateLogbookKilometers(logbook);
  EXPECT_EQ(first->totalKilometers, 150.0);
  EXPECT_EQ(undated->totalKilometers, 12.0);
}

}  // namespace
}  // namespace models
