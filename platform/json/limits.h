#pragma once

// Element limits of every JSON text read, by the JSON reader and the record reader alike, so that
// a few bytes per element ("[{},{},…]") cannot grow into gigabytes of values and records.

#include <cstddef>

namespace json {

// No list or object holds more: the largest list the data can hold is a student's answer
// history, up to a million answers; twice that is allowed.
constexpr std::size_t kMaxListElements = 2'000'000;
// No text holds more values: a million answers of some ten values each, with headroom.
constexpr std::size_t kMaxElements = 16'000'000;

}  // namespace json
