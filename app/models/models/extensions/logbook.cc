/*
 * Cuts logbook entries into periods by sorting copies of the entries and trips by date and walking
 * both lists in one forward pass. The kilometre recalculation runs that split and writes each sum
 * through the shared trip pointer, which changes the logbook's own trip. The caller's lists keep
 * their order.
 */
#include "models/models/extensions/logbook.h"

#include <algorithm>
#include <cstdint>

namespace models {

namespace {

// An undated trip sorts behind the dated ones before the year 3000 and so collects the entries
// they leave over.
std::int64_t tripMicros(const V2LogbookInspectionTrip& trip) {
  static const std::int64_t year3000 = records::parseIso8601("3000-01-01T00:00:00.000Z").micros;
  return trip.date ? trip.date->micros : year3000;
}

}  // namespace

std::vector<LogbookPeriod> splitLogbookEntriesIntoLists(const V2Logbook& logbook,
                                                        const std::vector<std::shared_ptr<V2LogbookEntry>>& entries) {
  std::vector<std::shared_ptr<V2LogbookEntry>> sorted;
  for (const auto& entry : entries)
    if (entry) sorted.push_back(entry);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a->date.micros < b->date.micros; });
  std::vector<std::shared_ptr<V2LogbookInspectionTrip>> trips;
  for (const auto& trip : logbook.inspectionTrips)
    if (trip) trips.push_back(trip);
  std::stable_sort(trips.begin(), trips.end(), [](const auto& a, const auto& b) { return tripMicros(*a) < tripMicros(*b); });

  std::vector<LogbookPeriod> periods;
  std::size_t next = 0;
  for (const auto& trip : trips) {
    LogbookPeriod period{trip, {}};
    // The comparison is strict: with trips on days 10 and 20 and entries on days 5, 10 and 15, the
    // first period gets 5 and the second gets 15, 10.
    const std::int64_t until = tripMicros(*trip);
    while (next < sorted.size() && sorted[next]->date.micros < until) period.entries.push_back(sorted[next++]);
    // Also drops the second of two trips with the same date, since the first has already taken the
    // entries before it.
    if (period.entries.empty()) continue;
    std::reverse(period.entries.begin(), period.entries.end());
    periods.push_back(std::move(period));
  }
  std::reverse(periods.begin(), periods.end());
  return periods;
}

double totalKilometers(const V2LogbookEntry& entry) {
  if (!entry.startKilometers || !entry.endKilometers) return 0;
  return *entry.endKilometers - *entry.startKilometers;
}

void recalculateLogbookKilometers(V2Logbook& logbook) {
  const std::vector<std::shared_ptr<V2LogbookEntry>> entries(logbook.entries.begin(), logbook.entries.end());
  for (const LogbookPeriod& period : splitLogbookEntriesIntoLists(logbook, entries)) {
    double total = 0;
    for (const auto& entry : period.entries)
      if (!entry->invalid) total += totalKilometers(*entry);
    period.trip->totalKilometers = total;
  }
}

}  // namespace models
