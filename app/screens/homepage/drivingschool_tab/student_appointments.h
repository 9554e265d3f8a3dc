// The student's appointments as one list: driving lessons, course lessons, exams and the deadlines
// of multi-phase trainings from the education overview, each typed, titled, in Vienna time, with
// a state and the school's white-label colours; which course lessons the student sees; the
// grouping by month; and the small record rules the driving-school pages share. No toolkit.
//
// The entries are derived copies: they point at the records they were made from, but nothing
// here changes those records (the data provider's cached education stays as the server sent it;
// Vienna times live in the entries only).
#pragma once

#include <glibmm/datetime.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "intl/text_lookup.h"
#include "models/models/account.h"
#include "models/models/education.h"
#include "models/records/instant.h"
#include "platform/async/task.h"
#include "platform/toolkit/color.h"
#include "utils/learning_algorithm/slice_budget.h"
#include "widgets/mydrivingschool/lesson_record_rules.h"

namespace provider {
class ApiProvider;
}

namespace homepage::drivingschool_tab {

// Vienna time and the confirmation rule live below, with the chat that shows them too.
using mydrivingschool::needsStudentConfirmation;
using mydrivingschool::timeToAustria;

// The start (a Vienna wall time) falls on the current date in Vienna. Starts are shown in
// Vienna time, so "today" is Vienna's too: a device in another zone, or one that has passed
// Vienna's midnight before its own, still finds today's row.
bool isViennaToday(const Glib::DateTime& start, std::int64_t nowUtcMicros);

// The exam's type, trimmed and lower-cased, is "theorie" or "moped".
bool isTheoretical(const models::V2StudentExam& exam);
// A reserved seat not marked done, once a full day has passed since midnight (device time) of
// the lesson's Vienna start date.
bool isMissed(const models::V2StudentEducationCourseLesson& lesson, std::int64_t nowUtcMicros);
bool isMissed(const models::V2StudentEducationCourseLesson& lesson);

enum class AppointmentType { todayNothing, exam, drivingLesson, courseLesson, mpa };
enum class AppointmentState { done, open, missed, info };

struct Appointment {
  AppointmentType type = AppointmentType::todayNothing;
  std::optional<std::string> icon;  // a design icon name
  std::string title;
  std::optional<std::string> label;       // "Frist Beginn", "Frist Ende"
  std::optional<std::string> statusText;  // "Reserviert", "Wartet auf Bestätigung", "Bitte bestätigen"
  std::optional<std::string> missedText;  // "Verpasst"
  Glib::DateTime start;                   // in Vienna
  std::optional<Glib::DateTime> end;      // in Vienna
  AppointmentState state = AppointmentState::open;
  std::optional<toolkit::Color> backgroundColor;
  std::optional<toolkit::Color> foregroundColor;
  std::shared_ptr<const models::V2StudentEducationCourseLesson> courseLesson;
  std::shared_ptr<const models::V2StudentEducationDrivingLesson> drivingLesson;
  std::shared_ptr<const models::V2StudentExam> exam;
  // Set on the start deadline only (the one that opens the training).
  std::shared_ptr<const models::V2StudentMultiphaseTraining> multiphaseTraining;
};

// What the list reads besides the education: the school's appointment colours (none without a
// white label), whether course lessons show their end, and the time the states are judged at.
struct AppointmentContext {
  std::shared_ptr<const models::V2WhiteLabelAppointmentsColorScheme> colorScheme;
  bool showCourseLessonEndTime = false;
  std::int64_t nowUtcMicros = 0;
  intl::TextLookup lookup = intl::kProgramTexts;
};
// From the signed-in student's school and features, at the time of the default clock.
AppointmentContext appointmentContextOf(const provider::ApiProvider& provider);

// The entries of every list of the education, in the order deadlines, driving lessons, course
// lessons, exams (the list sorts them).
std::vector<Appointment> parseAppointments(const AppointmentContext& context, const models::V2StudentEducation& education,
                                           bool showReserved);
std::vector<Appointment> parseAppointments(const provider::ApiProvider& provider,
                                           const models::V2StudentEducation& education, bool showReserved);
// The same entries made over turns of the main loop: the pass yields once `budget` is spent (with
// none it never yields). The education's lists are read again after each turn.
async::Task<std::vector<Appointment>> parseAppointmentsInTurns(AppointmentContext context,
                                                               std::shared_ptr<const models::V2StudentEducation> education,
                                                               bool showReserved, learning_algorithm::SliceBudget* budget);

// Which course lessons the list shows. Without `showAll` only reserved and done ones; with
// `collapseSuggestions` also, for every unit not yet covered, the earliest suggested lesson that
// offers it (one entry per distinct lesson), the whole list then sorted by start.
std::vector<Appointment> applyCourseLessonVisibility(std::vector<Appointment> appointments,
                                                     const models::V2StudentEducation& education, bool showAll,
                                                     bool collapseSuggestions, std::int64_t nowUtcMicros);

// The entries sorted by start under "<month name> <year>" headings in the language given, months
// in order; a placeholder for today (at `nowUtcMicros`) when no entry falls on today's local date.
using AppointmentGroups = std::vector<std::pair<std::string, std::vector<Appointment>>>;
AppointmentGroups groupAppointments(const std::string& languageCode, std::vector<Appointment> appointments,
                                    std::int64_t nowUtcMicros);

}  // namespace homepage::drivingschool_tab
