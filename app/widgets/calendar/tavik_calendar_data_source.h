// The data source behind the employee area's calendars: course lessons, driving lessons, exam
// lists and time entries as one kind of entry, merged by identity, ordered by start, and loaded
// range by range as the calendar asks for the dates it shows. No toolkit; everything runs on the
// main loop.
//
// Ranges: `loadedRanges` is kept merged; the ranges being fetched are held one by one, each
// removed by its own identity when its fetch ends, so a range that failed is missing again and
// the next request that covers it fetches it once more.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "intl/text_lookup.h"
#include "models/models/office_staff.h"
#include "models/records/instant.h"
#include "models/schemas/core.h"
#include "models/schemas/staff.h"
#include "models/schemas/students.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/calendar_view/calendar_source.h"
#include "platform/toolkit/color.h"

namespace calendar {

// One calendar entry, made from exactly one record.
struct TavikAppointment {
  std::string eventName;
  std::optional<std::string> notes;
  std::optional<std::string> location;
  records::Instant from;
  records::Instant to;
  toolkit::Color background;
  bool isAllDay = false;
  std::shared_ptr<schemas::CourseLesson> courseLesson;
  // The course lesson's course: the lesson links it only weakly, so the entry keeps it.
  std::shared_ptr<schemas::Course> course;
  std::shared_ptr<schemas::DrivingLesson> drivingLesson;
  std::shared_ptr<schemas::ExamList> examList;
  std::shared_ptr<schemas::EmployeeTimeEntry> employeeTimeEntry;
  // Stored by the card builders before they build a card: the size the view gave it.
  double width = 0;
  double height = 0;

  // The record's id: the key of merges and of the cards' shared-element transitions.
  const std::string& id() const;
};

using Appointments = std::vector<std::shared_ptr<TavikAppointment>>;

inline constexpr toolkit::Color kAppointmentGreen{0xFF34C759};
inline constexpr toolkit::Color kAppointmentOrange{0xFFFF9500};
inline constexpr toolkit::Color kAppointmentRed{0xFFFF3B30};

// What a screen reader says of an entry: subject, weekday and date, times, names, place, in the
// language of `languageCode` ("de" when empty).
std::string spokenText(const TavikAppointment& appointment, const std::string& languageCode);

// A pair of instants; equal when both ends are the same moments.
struct DateRange {
  records::Instant start;
  records::Instant end;
  friend bool operator==(const DateRange& a, const DateRange& b) {
    return records::sameMoment(a.start, b.start) && records::sameMoment(a.end, b.end);
  }
};

// Sorted by start; ranges that overlap or touch become one.
std::vector<DateRange> mergeRanges(std::vector<DateRange> ranges);
// The gaps of `range` that `ranges` leave, ascending.
std::vector<DateRange> missingRanges(const DateRange& range, std::vector<DateRange> ranges);

// `start`'s date with `end`'s time of day (hours, minutes, seconds, each read in the frame its
// instant was made in); `start`'s sub-second part and frame are kept. A result before `start` (a
// lesson over midnight) gives `end` unchanged.
records::Instant remapEndToStartDay(const records::Instant& start, const records::Instant& end);

// The calendar view reads the entry at a position: its start (`from`), end (`to`), subject
// (`eventName`), colour (`background`) and all-day flag.
class TavikCalendarDataSource : public calendar_view::CalendarSource {
 public:
  // How the view is told of a change: entries added (the list given), or the whole list replaced
  // (the list given is the new one).
  enum class ChangeKind { add, reset };
  using ChangeListener = std::function<void(ChangeKind kind, const Appointments& appointments)>;

  explicit TavikCalendarDataSource(intl::TextLookup lookup = intl::kProgramTexts);
  ~TavikCalendarDataSource() override;
  TavikCalendarDataSource(const TavikCalendarDataSource&) = delete;
  TavikCalendarDataSource& operator=(const TavikCalendarDataSource&) = delete;

  // The view's change notification; one listener, replaced by the next call.
  void setChangeListener(ChangeListener listener) { _listener = std::move(listener); }

  // Ordered by `from`; empty until the first merge.
  const Appointments& entries() const { return _entries; }
  std::size_t count() const override { return _entries.size(); }
  calendar_view::CalendarItem item(std::size_t index) const override;
  std::pair<std::int64_t, std::int64_t> span(std::size_t index) const override;
  // The subject, the day, the times, the names (the notes) and the place.
  std::string accessibleText(std::size_t index) const override;
  const std::vector<DateRange>& loadedRanges() const { return _loadedRanges; }
  // The ranges being fetched now, merged.
  std::vector<DateRange> loadingRanges() const;
  // Whether the view should ask it for the ranges it shows.
  virtual bool loadsLazily() const { return false; }

  // The view's load request: fetches, one after another, the parts of the range neither loaded
  // nor being fetched. A range already known is answered with an empty "added" notification.
  // A failed part is logged and stays missing; nothing is thrown.
  async::Task<void> handleLoadMore(records::Instant start, records::Instant end);

  // Merges by id (a new entry replaces the one with its id, in that one's place), sorts by
  // `from` and tells the view that the list was replaced.
  void addAppointments(const Appointments& appointments);
  // Forgets entries and ranges; a fetch still running then adds nothing.
  void clear();

  Appointments mapDrivingLessons(const records::List<schemas::DrivingLesson>& lessons) const;
  virtual Appointments mapCourseLessons(const records::List<schemas::CourseLesson>& lessons) const;
  Appointments mapExamLists(const records::List<schemas::ExamList>& lists) const;
  Appointments mapEmployeeTimeEntries(const records::List<schemas::EmployeeTimeEntry>& entries) const;

 protected:
  // The entries of a range; none unless a variant fetches.
  virtual async::Task<Appointments> fetchAppointments(DateRange range);

 private:
  struct Loading {
    DateRange range;
  };
  async::Task<void> loadRange(std::shared_ptr<Loading> loading, std::int64_t generation);
  void notify(ChangeKind kind, const Appointments& appointments);

  intl::TextLookup _lookup;
  ChangeListener _listener;
  Appointments _entries;
  // The held entries by id; a key views the id of the entry it maps to.
  std::unordered_map<std::string_view, std::shared_ptr<TavikAppointment>> _byId;
  std::vector<DateRange> _loadedRanges;
  std::vector<std::shared_ptr<Loading>> _loading;
  // Raised by clear: an answer to an earlier request is dropped.
  std::int64_t _generation = 0;
  // Expires with the source, so a fetch that ends later touches nothing.
  async::Liveness _liveness;
};

// One employee's appointments, fetched from the server range by range.
class EmployeeCalendarDataSource : public TavikCalendarDataSource {
 public:
  // GET "employee/colleague/<id>/appointments" with the range's first and last day.
  using Fetch = std::function<async::Task<std::shared_ptr<models::EmployeeAppointments>>(
      std::string employeeId, std::string start, std::string end)>;

  EmployeeCalendarDataSource(Fetch fetch, std::shared_ptr<schemas::Employee> employee,
                             intl::TextLookup lookup = intl::kProgramTexts);

  bool loadsLazily() const override { return true; }
  const std::shared_ptr<schemas::Employee>& employee() const { return _employee; }
  // As the base, with the course's name as notes.
  Appointments mapCourseLessons(const records::List<schemas::CourseLesson>& lessons) const override;

 protected:
  async::Task<Appointments> fetchAppointments(DateRange range) override;

 private:
  Fetch _fetch;
  std::shared_ptr<schemas::Employee> _employee;
};

// A student's lessons and exams, held from the start; it fetches nothing. The entries keep the
// times their records hold.
class StudentCalendarDataSource : public TavikCalendarDataSource {
 public:
  StudentCalendarDataSource(const records::List<schemas::CourseLesson>& courseLessons,
                            const records::List<schemas::DrivingLesson>& drivingLessons,
                            const records::List<schemas::ExamList>& examLists,
                            intl::TextLookup lookup = intl::kProgramTexts);
};

}  // namespace calendar
