// Every test of this program runs in the Vienna zone, so that local days and daylight-saving
// changes behave as on a student's device.
#include <cstdlib>
#include <ctime>

namespace {
const bool kViennaZone = [] {
  setenv("TZ", "Europe/Vienna", 1);
  tzset();
  return true;
}();
}  // namespace
