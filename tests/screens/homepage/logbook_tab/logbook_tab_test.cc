/*
 * Checks the logbook list twice, first as plain rows and then as a page on screen. The row test
 * builds a logbook in memory, recalculates its kilometres and compares the rows flattened into one
 * string. The page test signs a student in, waits for the provider to receive the logbook and
 * holds the tab's row count against the same row function. It then builds a second tab from the
 * loaded logbook to check the layout.
 */
#include "screens/homepage/logbook_tab/logbook_tab.h"

#include <gtest/gtest.h>

#include "profile_fixture.h"
#include "widgets/tavik/simple_app_bar.h"

namespace homepage::logbook_tab {
namespace {

// Flattens rows into one line so that a failure shows the whole list: a heading 2.
// Perfektionsfahrt with 0 km becomes "# 2. Perfektionsfahrt 0 km".
std::string describe(const std::vector<LogbookRow>& rows) {
  std::string out;
  for (const auto& row : rows) {
    if (!out.empty()) out += " | ";
    out += (row.heading ? "# " : "") + row.text + (row.kilometres.empty() ? "" : " " + row.kilometres) +
           (row.invalid ? " (invalid)" : "");
  }
  return out;
}

TEST(LogbookRows, entriesAfterTheLastTripComeFirstThenEachPeriodLatestFirst) {
  models::V2Logbook logbook;
  // Ten o'clock UTC falls on the same calendar day in UTC and in Central European time, so the
  // expected dates do not shift.
  const auto at = [](const char* date) { return records::parseIso8601(std::string(date) + "T10:00:00.000Z"); };
  for (auto [designation, date] : {std::pair{"1. Perfektionsfahrt", "2026-06-01"}, {"2. Perfektionsfahrt", "2026-09-01"}}) {
    auto trip = std::make_shared<models::V2LogbookInspectionTrip>();
    trip->designation = designation;
    trip->date = at(date);
    logbook.inspectionTrips.push_back(trip);
  }
  struct E {
    const char* date;
    std::optional<double> start, end;
    bool invalid;
  };
  for (const E& e : {E{"2026-05-01", 0, 120, false},
                     {"2026-05-20", 120, 160, true},
                     {"2026-07-01", 160, std::nullopt, false},
                     {"2026-10-01", 200, 260, false}}) {
    auto entry = std::make_shared<models::V2LogbookEntry>();
    entry->date = at(e.date);
    entry->startKilometers = e.start;
    entry->endKilometers = e.end;
    entry->invalid = e.invalid;
    logbook.entries.push_back(entry);
  }
  models::recalculateLogbookKilometers(logbook);
  // 260 - 200 gives the 60 km after the last trip, which stand under no heading. The July entry
  // has no end and counts 0, so the second trip shows 0 km. The first trip shows 120 and not 160,
  // because the invalid entry's 40 km are listed but not added.
  EXPECT_EQ(describe(logbookRows(logbook)),
            "01.10.2026 60 km | # 2. Perfektionsfahrt 0 km | 01.07.2026 0 km | # 1. Perfektionsfahrt 120 km | "
            "20.05.2026 40 km (invalid) | 01.05.2026 120 km");
  EXPECT_EQ(describe(logbookRows(models::V2Logbook{})), "");
}

class LogbookTabPage : public profile_test::SignedIn {};

TEST_F(LogbookTabPage, showsTheStudentsLogbookFromTheServer) {
  ui_test::UiHarness ui(480, 640);
  auto* tab = dynamic_cast<LogbookTab*>(makeLogbookTab(provider));
  ASSERT_NE(tab, nullptr);
  ui.show(*tab);
  // Both conditions are needed: the logbook is dereferenced below, and the rows may appear later
  // than the data.
  ASSERT_TRUE(ui.waitUntil([&] { return provider.logbook != nullptr && tab->rowCount() > 0; }, 15000));
  EXPECT_EQ(tab->rowCount(), logbookRows(*provider.logbook).size());
  // Like every tab it carries its title and the window's buttons.
  EXPECT_NE(ui.tryFind("Fahrten"), nullptr);
  ASSERT_NE(tab->appBar().windowButtons(), nullptr);
  EXPECT_TRUE(tab->appBar().windowButtons()->get_mapped());
  // Built again with the logbook already loaded (the tab chosen a second time), the list
  // follows the bar: no empty status line stands between them.
  auto* again = dynamic_cast<LogbookTab*>(makeLogbookTab(provider));
  ui.show(*again);
  ui.waitForFrame(2);
  again->show_all();  // as the home page shows what it holds
  ui.waitForFrame(2);
  auto* first = ui.tryFind("Erste Perfektionsfahrt 91 km");
  ASSERT_NE(first, nullptr);
  int x = 0, y = 0;
  // Translates the heading's top edge into the tab's coordinates, so that y can be compared with
  // the height of the bar.
  ASSERT_TRUE(first->translate_coordinates(*again, 0, 0, x, y));
  EXPECT_LT(y, again->appBar().get_allocated_height() + 40);  // the list's border and a heading's gap
  ui.waitForFrame(2);
  ui.screenshot("logbook_tab");
}

}  // namespace
}  // namespace homepage::logbook_tab
