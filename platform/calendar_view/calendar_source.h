// What the calendar view reads of its entries, by position; no toolkit, so that an application's
// data source can answer it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace calendar_view {

struct CalendarItem {
  std::int64_t start = 0;  // UTC microseconds
  std::int64_t end = 0;
  std::string subject;
  std::uint32_t color = 0xFF2196F3;  // ARGB
  bool allDay = false;
};

class CalendarSource {
 public:
  virtual ~CalendarSource() = default;
  virtual std::size_t count() const = 0;
  virtual CalendarItem item(std::size_t index) const = 0;
};

}  // namespace calendar_view
