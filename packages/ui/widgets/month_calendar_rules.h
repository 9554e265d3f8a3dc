// The rules of the month calendar that need no display: which months it pages through, the
// cells of a month, the pager's index and height, and the localised month title.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/calendar_view/calendar_layout.h"

namespace ui {

// The calendar view's civil date.
using CalendarDate = calendar_view::Date;

// First days of every month from the month of `first` to the month of `last`; one month when
// `last` lies before `first`.
std::vector<CalendarDate> monthList(CalendarDate first, CalendarDate last);

// The month's cells in a Monday-first grid: empty cells before the first day, then every day.
std::vector<std::optional<CalendarDate>> cellsOf(CalendarDate month);

// The page first shown: the month of `selected`, 0 when the list does not hold it.
int initialPage(const std::vector<CalendarDate>& months, CalendarDate selected);

// The page index for a pager position: rounded half away from zero, clamped to the list.
int currentIndex(double position, int monthCount);

// Height of month `index`'s page for the available width: rows of cells 1.15 times as wide as
// high, 2 apart, seven columns with 2 between them.
double heightOf(const std::vector<CalendarDate>& months, int index, double width);
// The height of one row of day cells for the available width.
double cellHeight(double width);

// The pager box's height at a fractional position: between the two neighbouring pages' heights.
double pagerHeight(const std::vector<CalendarDate>& months, double position, double width);

// "yMMMM" in the locale (a language code such as "de"; the process's locale when empty), e.g.
// "Dezember 2026".
std::string monthTitle(CalendarDate month, const std::string& locale);

}  // namespace ui
