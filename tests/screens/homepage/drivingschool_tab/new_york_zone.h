// The appointment tests read their instants in New York, so that every Vienna date and time
// differs from the device's.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "models/records/instant.h"

namespace new_york_zone {

inline const bool kNewYorkZone = [] {
  setenv("TZ", "America/New_York", 1);
  tzset();
  return true;
}();

inline std::int64_t at(const char* iso) { return records::parseIso8601(iso).micros; }

}  // namespace new_york_zone
