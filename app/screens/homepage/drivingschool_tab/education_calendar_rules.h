// The appointment list's rules, without a display: its rows with fixed heights, so that each
// row's offset is arithmetic and only the rows in view need building; today's offset for the
// first jump; the open lessons still to book; and the texts of a card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "models/models/booking.h"
#include "models/models/education.h"
#include "screens/homepage/drivingschool_tab/student_appointments.h"

namespace homepage::drivingschool_tab {

inline constexpr int kAppointmentRowHeight = 58;  // a card of 50 and a gap of 8
inline constexpr int kSectionTopGap = 16;
inline constexpr int kSectionBottomGap = 8;
inline constexpr int kOpenLessonsGap = 16;
inline constexpr int kBookingButtonSpace = 64;
inline int headingHeight(bool compactHeaders) { return compactHeaders ? 30 : 50; }
inline int openLessonRowHeight(bool bookingServices) { return bookingServices ? 48 : 32; }

struct OpenDrivingLessonRow {
  std::string description;  // as the school wrote it; the row shortens it
  double amount = 0;
  bool bookable = false;
  std::optional<std::string> note;
  bool operator==(const OpenDrivingLessonRow&) const = default;
};

// The description equals the service's position or designation, trimmed and ignoring case.
bool bookingServiceMatches(const models::V2BookingService& service, const std::string& description);

// The open lessons above 0.001 in server order, each with the first matching service; then the
// services no lesson matched. `hasSlots` says whether a service has free slots.
std::vector<OpenDrivingLessonRow> openDrivingLessonRows(
    const models::V2StudentEducation& education, const std::vector<std::shared_ptr<models::V2BookingService>>& services,
    const std::function<bool(const models::V2BookingService&)>& hasSlots);

// One decimal with a decimal comma, ",0" dropped: 2 → "2", 1.5 → "1,5".
std::string formatLessonAmount(double amount);
// The description without its first "Fahrlektion ".
std::string shortLessonDescription(const std::string& description);

struct CalendarRow {
  enum class Kind { monthHeading, appointment, openHeading, openLesson };
  Kind kind;
  int y = 0;
  int height = 0;
  std::size_t section = 0;  // the month (or the open lessons after the last month)
  std::size_t index = 0;    // within the month or the open lessons
  bool firstOfDay = true;   // appointments: the day column shows
};

struct CalendarLayout {
  std::vector<CalendarRow> rows;
  // Where each section's heading starts, months first and then the open lessons (when any).
  std::vector<int> sectionStarts;
  int height = 0;
};

struct CalendarLayoutOptions {
  bool compactHeaders = false;
  bool bookingServices = false;  // open-lesson rows of 48 instead of 32
  bool bookingFeature = false;   // the space for the floating booking button at the end
};

CalendarLayout layoutCalendar(const AppointmentGroups& groups, std::size_t openLessonRows,
                              const CalendarLayoutOptions& options);

// The rows that overlap [top, bottom) as a half-open index range.
std::pair<std::size_t, std::size_t> rowsInView(const CalendarLayout& layout, int top, int bottom);

// The offset of the first appointment on Vienna's today (0 when none is).
int todayOffset(const AppointmentGroups& groups, bool compactHeaders, std::int64_t nowUtcMicros);
// Where the first jump goes: today's offset less a tenth of the view, within the range, plus 8;
// but never so far that today's row lies behind the month's heading pinned over a scrolled list
// (`pinnedHeading` high): it then stands right under it, or the list stays at its top.
double initialJumpOffset(int todayOffset, double viewHeight, double maxScroll, int pinnedHeading);

// The card's second line: the label and the time range unless the start is at midnight, then
// the label alone; none when there is nothing to show.
std::optional<std::string> appointmentSecondLine(const Appointment& appointment);

struct AppointmentChip {
  std::string text;
  bool missed = false;  // on the school's red
};
std::optional<AppointmentChip> appointmentChip(const Appointment& appointment, bool showAllCourseLessons);

}  // namespace homepage::drivingschool_tab
