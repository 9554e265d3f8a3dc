// What the logbook computes from its own lists: which entries fall into which inspection period,
// and the kilometres of an entry and of a period.
#pragma once

#include <memory>
#include <vector>

#include "models/models/logbook.h"

namespace models {

// One inspection trip and the entries of the period that ends with it.
struct LogbookPeriod {
  std::shared_ptr<V2LogbookInspectionTrip> trip;
  std::vector<std::shared_ptr<V2LogbookEntry>> entries;  // latest first
};

// `entries` split over the logbook's inspection trips: an entry belongs to the first trip
// (by date; a trip without a date counts as dated in the year 3000) dated after it. Entries on or
// after the last trip's date belong to none, and trips without entries are left out. The periods
// come latest trip first.
std::vector<LogbookPeriod> splitLogbookEntriesIntoLists(const V2Logbook& logbook,
                                                        const std::vector<std::shared_ptr<V2LogbookEntry>>& entries);

// The kilometres driven on one entry; 0 while either reading is missing.
double totalKilometers(const V2LogbookEntry& entry);

// Sets each inspection trip's kilometres to the sum over the valid entries of its period; a trip
// whose period holds no entry keeps its value.
void recalculateLogbookKilometers(V2Logbook& logbook);

}  // namespace models
