#pragma once

#include <boost/json/object.hpp>
#include <cstdint>

namespace platform_server {

// Moves the seed's booking slots (written from 17 December 2026 on) by whole days so that their
// first day is the Vienna day after `nowMicros`: a student always finds the seed's whole first
// day ahead, whatever day the server starts on. Each slot keeps its Vienna wall time and its
// length; its key ("service-YYYYMMDD-HHMM-instructor"), its instructors' keys and the refusals'
// keys name the new day. The pattern of days follows the first day, not the weekday: a day of the
// seed that had no slots (a Sunday, the holidays) stays empty wherever it falls.
void rebaseBookingSlots(boost::json::object& seed, std::int64_t nowMicros);

}  // namespace platform_server
