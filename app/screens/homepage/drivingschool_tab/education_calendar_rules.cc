/*
 * Works out what the appointment list shows and where, from its arguments alone and without
 * touching a widget or keeping state between calls. Lessons and booking services are joined into
 * rows, whose number layoutCalendar takes together with the month groups to stack everything from
 * top to bottom. rowsInView then searches that stack for the part in view. todayOffset adds up the
 * same heights without building a layout, and initialJumpOffset turns such an offset into a scroll
 * position. The remaining functions produce the texts on the cards and lesson rows.
 */
#include "screens/homepage/drivingschool_tab/education_calendar_rules.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>

#include "models/records/instant.h"
#include "ui/format/formats.h"

namespace homepage::drivingschool_tab {

namespace {

std::string withoutOuterBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\n\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1);
}

// The folded text is for comparing only, since folding can change letters: "ß" becomes "ss". GLib
// allocates the result, so it is copied before being freed.
std::string folded(const std::string& text) {
  gchar* lower = g_utf8_casefold(text.c_str(), static_cast<gssize>(text.size()));
  std::string out(lower);
  g_free(lower);
  return out;
}

}  // namespace

bool bookingServiceMatches(const models::V2BookingService& service, const std::string& description) {
  const std::string wanted = folded(withoutOuterBlanks(description));
  return wanted == folded(withoutOuterBlanks(service.position)) || wanted == folded(withoutOuterBlanks(service.designation));
}

// Lessons come first, in their own order, then the services that no lesson names. A lesson without
// a matching service still gets a row, not bookable and without a note.
std::vector<OpenDrivingLessonRow> openDrivingLessonRows(
    const models::V2StudentEducation& education, const std::vector<std::shared_ptr<models::V2BookingService>>& services,
    const std::function<bool(const models::V2BookingService&)>& hasSlots) {
  std::vector<OpenDrivingLessonRow> rows;
  std::vector<const models::V2BookingService*> matched;
  for (const auto& lesson : education.openDrivingLessons) {
    if (!lesson || lesson->amount <= 0.001) continue;
    OpenDrivingLessonRow row{lesson->description, lesson->amount, false, std::nullopt};
    for (const auto& service : services) {
      if (!service || !bookingServiceMatches(*service, lesson->description)) continue;
      matched.push_back(service.get());
      row.bookable = hasSlots(*service);
      if (!row.bookable) row.note = "keine freien Termine";
      // The first matching service decides, even if a later one has free slots.
      break;
    }
    rows.push_back(std::move(row));
  }
  for (const auto& service : services) {
    if (!service) continue;
    // Looks through all lessons, also those skipped above for an amount of 0.001 or less, so a
    // service named by such a lesson gets no row of its own.
    const bool anyLesson = std::any_of(education.openDrivingLessons.begin(), education.openDrivingLessons.end(),
                                       [&](const auto& lesson) {
                                         return lesson && bookingServiceMatches(*service, lesson->description);
                                       });
    if (anyLesson) continue;
    OpenDrivingLessonRow row{service->designation, service->openAmount, hasSlots(*service), std::nullopt};
    if (!row.bookable) row.note = "keine freien Termine";
    rows.push_back(std::move(row));
  }
  return rows;
}

// One decimal with a comma, and none for whole amounts: 1.5 gives "1,5", while 2.0 becomes "2,0"
// and then "2".
std::string formatLessonAmount(double amount) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", amount);
  std::string out(text);
  std::replace(out.begin(), out.end(), '.', ',');
  for (auto at = out.find(",0"); at != std::string::npos; at = out.find(",0")) out.erase(at, 2);
  return out;
}

std::string shortLessonDescription(const std::string& description) {
  std::string out = description;
  if (const auto at = out.find("Fahrlektion "); at != std::string::npos) out.erase(at, 12);
  return out;
}

// Rows are added with rising y, which the binary searches in rowsInView rely on. The open lessons
// form one more section, numbered groups.size(), so sectionStarts has an entry for it only when
// there are such rows.
CalendarLayout layoutCalendar(const AppointmentGroups& groups, std::size_t openLessonRows,
                              const CalendarLayoutOptions& options) {
  CalendarLayout layout;
  const int heading = headingHeight(options.compactHeaders);
  int y = 0;
  for (std::size_t s = 0; s < groups.size(); ++s) {
    layout.sectionStarts.push_back(y);
    layout.rows.push_back({CalendarRow::Kind::monthHeading, y, heading, s, 0, true});
    y += heading + kSectionTopGap;
    const auto& entries = groups[s].second;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // The year is compared too, because the day of the year repeats. Only the entry just before
      // is looked at, so entries of one day must stand together.
      const bool firstOfDay = i == 0 || entries[i].start.get_year() != entries[i - 1].start.get_year() ||
                              entries[i].start.get_day_of_year() != entries[i - 1].start.get_day_of_year();
      layout.rows.push_back({CalendarRow::Kind::appointment, y, kAppointmentRowHeight, s, i, firstOfDay});
      y += kAppointmentRowHeight;
    }
    y += kSectionBottomGap;
  }
  if (openLessonRows > 0) {
    const std::size_t section = groups.size();
    layout.sectionStarts.push_back(y);
    layout.rows.push_back({CalendarRow::Kind::openHeading, y, heading, section, 0, true});
    y += heading + kOpenLessonsGap;
    const int rowHeight = openLessonRowHeight(options.bookingServices);
    for (std::size_t i = 0; i < openLessonRows; ++i) {
      layout.rows.push_back({CalendarRow::Kind::openLesson, y, rowHeight, section, i, true});
      y += rowHeight;
    }
    y += kOpenLessonsGap;
  }
  if (options.bookingFeature) y += kBookingButtonSpace;
  layout.height = y;
  return layout;
}

// Gives a half-open range of row indices. A row ending exactly at `top` or starting exactly at
// `bottom` is left out, and a view that lies within a gap gives an empty range.
std::pair<std::size_t, std::size_t> rowsInView(const CalendarLayout& layout, int top, int bottom) {
  const auto& rows = layout.rows;
  auto first = std::partition_point(rows.begin(), rows.end(),
                                    [top](const CalendarRow& row) { return row.y + row.height <= top; });
  auto last = std::partition_point(first, rows.end(), [bottom](const CalendarRow& row) { return row.y < bottom; });
  return {static_cast<std::size_t>(first - rows.begin()), static_cast<std::size_t>(last - rows.begin())};
}

// Must add the same heights and gaps as layoutCalendar, or the jump misses the row. The result is
// the y of today's first entry, or 0 if there is none.
int todayOffset(const AppointmentGroups& groups, bool compactHeaders, std::int64_t nowUtcMicros) {
  const int heading = headingHeight(compactHeaders);
  int sum = 0;
  for (const auto& [title, entries] : groups) {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (isViennaToday(entries[i].start, nowUtcMicros))
        return sum + heading + kSectionTopGap + static_cast<int>(i) * kAppointmentRowHeight;
    sum += heading + kSectionTopGap + static_cast<int>(entries.size()) * kAppointmentRowHeight + kSectionBottomGap;
  }
  return 0;
}

// With today at 1000, a heading of 50 and ample scroll range, a view of 600 gives 940 + 8 = 948,
// which leaves the row 52 below the top. A view of 400 gives 968, where the heading would cover
// the row, so 950 is taken. An offset of 0 ends at 0 for any heading with a height.
double initialJumpOffset(int today, double viewHeight, double maxScroll, int pinnedHeading) {
  double target = std::clamp(today - viewHeight * 0.1, 0.0, std::max(0.0, maxScroll)) + 8;
  // In a view lower than ten headings the tenth left above today is less than the heading that
  // covers it once scrolled.
  if (today < target + pinnedHeading) {
    target = today - pinnedHeading;
    // As the keyboard's scrolling does: near the top no heading is pinned.
    if (target < pinnedHeading) target = 0;
  }
  return target;
}

std::optional<std::string> appointmentSecondLine(const Appointment& appointment) {
  // A start at 0:00 counts as having no time, so only the label is given, if there is one.
  if (appointment.start.get_hour() != 0 || appointment.start.get_minute() != 0) {
    const std::string range = ui::formatTimeRange(appointment.start, appointment.end ? *appointment.end : appointment.start);
    // Trimming removes the blank left in front when there is no label.
    return withoutOuterBlanks(appointment.label.value_or("") + " " + range);
  }
  return appointment.label;
}

std::optional<AppointmentChip> appointmentChip(const Appointment& appointment, bool showAllCourseLessons) {
  if (appointment.missedText) return AppointmentChip{*appointment.missedText, true};
  const bool suggested = appointment.courseLesson && appointment.courseLesson->type == "suggested";
  // Past this line an entry that is not suggested must have a status text, so the dereference
  // below holds. A suggested one with a status text still shows "Vorschlag", even when
  // `showAllCourseLessons` is set.
  if (!appointment.statusText && !(suggested && !showAllCourseLessons)) return std::nullopt;
  // "Vorschlag" is shown as written in every language.
  return AppointmentChip{suggested ? std::string("Vorschlag") : *appointment.statusText, false};
}

}  // namespace homepage::drivingschool_tab
