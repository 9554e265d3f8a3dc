#pragma once

// Helpers shared by the staff and student entity tests: fixture files, a fixed clock and JSON
// comparisons that also check the order of keys.

#include <boost/json.hpp>
#include <string>

#include "models/records/instant.h"

namespace staff_test {

std::string readData(const std::string& name);

// Every "instant of reading" default reads this instant until the clock is reset.
void fixedClockAt(const records::Instant& instant);

// Equal values, objects with the same keys in the same order; `why` names the first difference.
bool sameInOrder(const boost::json::value& expected, const boost::json::value& actual, std::string& why);

// `expected`'s keys are all in `actual` with contained values; lists have the same length and
// contain item by item; other values are equal.
bool contains(const boost::json::value& expected, const boost::json::value& actual, std::string& why);

}  // namespace staff_test
