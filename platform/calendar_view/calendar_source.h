// What the calendar view reads of its entries, by position; no toolkit, so that an application's
// data source can answer it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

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
  // The entry's start and end alone: the view reads them for every entry when it lays out a
  // range, and a subject copied for each would cost more than the layout.
  virtual std::pair<std::int64_t, std::int64_t> span(std::size_t index) const {
    const CalendarItem entry = item(index);
    return {entry.start, entry.end};
  }
  // What a screen reader says of the entry: its subject unless the source says more.
  virtual std::string accessibleText(std::size_t index) const { return item(index).subject; }
};

}  // namespace calendar_view
