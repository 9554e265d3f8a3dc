#include "screens/homepage/drivingschool_tab/student_appointments.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

#include "flavors/whitelabel.h"
#include "provider/api/api_provider.h"
#include "ui/format/formats.h"
#include "widgets/home/exam_model_info.h"

namespace homepage::drivingschool_tab {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

std::int64_t utcMicrosOf(const Glib::DateTime& time) { return time.to_unix() * kMicrosPerSecond + time.get_microsecond(); }

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Lower-cases ASCII and the German capitals, enough for the words the titles test for.
std::string loweredUtf8(const std::string& text) {
  gchar* folded = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
  std::string out(folded);
  g_free(folded);
  return out;
}

bool contains(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

std::optional<toolkit::Color> colorOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return flavors::parseColor(*text);
}

bool isReservedOrDone(const models::V2StudentEducationCourseLesson& lesson) {
  return lesson.type == "reserved" || lesson.type == "completed" || lesson.done;
}

// The lesson holds the student's unit: done, completed, or a reserved seat not yet missed.
bool covers(const models::V2StudentEducationCourseLesson& lesson, std::int64_t now) {
  return lesson.done || lesson.type == "completed" || (lesson.type == "reserved" && !isMissed(lesson, now));
}

void sortByStart(std::vector<Appointment>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const Appointment& a, const Appointment& b) { return a.start.compare(b.start) < 0; });
}

Appointment deadline(const models::V2StudentMultiphaseTraining& training, const records::Instant& at, const char* label) {
  Appointment entry;
  entry.type = AppointmentType::mpa;
  entry.label = label;  // shown as written in every language
  entry.title = training.description;
  entry.start = timeToAustria(at);
  if (!training.drivingLicenseClass.empty()) entry.icon = home::examModelInfoIcon(training.drivingLicenseClass);
  entry.state = AppointmentState::info;
  return entry;
}

std::string courseLessonTitle(const models::V2StudentEducationCourseLesson& lesson,
                              const models::V2StudentEducation& education, intl::TextLookup lookup) {
  std::vector<std::shared_ptr<models::V2StudentEducationCurriculum>> units;
  for (const auto& unit : education.curricula)
    if (unit && std::find(lesson.curriculaIDs.begin(), lesson.curriculaIDs.end(), unit->id) != lesson.curriculaIDs.end())
      units.push_back(unit);
  std::string title;
  if (units.size() == 1) {
    title = units.front()->description;
  } else if (units.size() > 1) {
    std::vector<std::string> abbreviations;
    for (const auto& unit : units) abbreviations.push_back(unit->abbreviation);
    std::sort(abbreviations.begin(), abbreviations.end());
    for (std::size_t i = 0; i < abbreviations.size(); ++i) title += (i ? ", " : "") + abbreviations[i];
  }
  const std::string course = lookup("Kurs");
  if (title.empty()) title = course;
  if (!contains(loweredUtf8(title), loweredUtf8(course))) title = course + " (" + title + ")";
  return title;
}

void applyColors(Appointment& entry, const models::V2WhiteLabelAppointmentsColorScheme& scheme) {
  if (scheme.useLessonSpecificColors) {
    if (entry.courseLesson && entry.courseLesson->backgroundColor) {
      entry.backgroundColor = colorOf(entry.courseLesson->backgroundColor);
      entry.foregroundColor = colorOf(entry.courseLesson->foregroundColor);
      return;
    }
    if (entry.drivingLesson && entry.drivingLesson->backgroundColor) {
      entry.backgroundColor = colorOf(entry.drivingLesson->backgroundColor);
      entry.foregroundColor = colorOf(entry.drivingLesson->foregroundColor);
      return;
    }
    if (entry.exam && entry.exam->backgroundColor) {
      entry.backgroundColor = colorOf(entry.exam->backgroundColor);
      return;
    }
  }
  if (entry.state == AppointmentState::info) return;
  if (entry.drivingLesson) {
    entry.backgroundColor = colorOf(scheme.defaultDrivingLessonColor);
  } else if (entry.courseLesson) {
    entry.backgroundColor = colorOf(scheme.defaultCourseLessonColor);
  } else if (entry.exam) {
    entry.backgroundColor = colorOf(isTheoretical(*entry.exam) ? scheme.defaultTheoreticalExamColor
                                                               : scheme.defaultPracticalExamColor);
  }
}

void applyState(Appointment& entry, std::int64_t now) {
  if (entry.state == AppointmentState::info) return;
  const Glib::DateTime& reference = entry.end ? *entry.end : entry.start;
  if (utcMicrosOf(reference) >= now) return;
  if (!entry.courseLesson || entry.courseLesson->done) {
    entry.state = AppointmentState::done;
  } else if (isMissed(*entry.courseLesson, now)) {
    entry.state = AppointmentState::missed;
  }
}

}  // namespace

bool isViennaToday(const Glib::DateTime& start, std::int64_t nowUtcMicros) {
  const Glib::DateTime today = timeToAustria(records::Instant::utc(nowUtcMicros));
  return start.get_year() == today.get_year() && start.get_month() == today.get_month() &&
         start.get_day_of_month() == today.get_day_of_month();
}

bool isTheoretical(const models::V2StudentExam& exam) {
  std::string type = exam.type;
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  type.erase(type.begin(), std::find_if_not(type.begin(), type.end(), blank));
  type.erase(std::find_if_not(type.rbegin(), type.rend(), blank).base(), type.end());
  type = lowered(type);
  return type == "theorie" || type == "moped";
}

bool isMissed(const models::V2StudentEducationCourseLesson& lesson, std::int64_t nowUtcMicros) {
  if (lesson.type != "reserved" || lesson.done) return false;
  const Glib::DateTime start = timeToAustria(lesson.start);
  const Glib::DateTime midnight = Glib::DateTime::create_local(start.get_year(), start.get_month(), start.get_day_of_month(),
                                                               0, 0, 0);
  return nowUtcMicros >= utcMicrosOf(midnight) + kMicrosPerDay;
}

bool isMissed(const models::V2StudentEducationCourseLesson& lesson) { return isMissed(lesson, records::now().micros); }

AppointmentContext appointmentContextOf(const provider::ApiProvider& provider) {
  AppointmentContext context;
  if (provider.student && provider.student->drivingSchool && provider.student->drivingSchool->whiteLabel)
    context.colorScheme = provider.student->drivingSchool->whiteLabel->appointmentsColorScheme;
  context.showCourseLessonEndTime = provider.isFeatureEnabled(provider::features::courseLessonEndTime);
  context.nowUtcMicros = records::now().micros;
  return context;
}

std::vector<Appointment> parseAppointments(const provider::ApiProvider& provider,
                                           const models::V2StudentEducation& education, bool showReserved) {
  return parseAppointments(appointmentContextOf(provider), education, showReserved);
}

std::vector<Appointment> parseAppointments(const AppointmentContext& context, const models::V2StudentEducation& education,
                                           bool showReserved) {
  const intl::TextLookup lookup = context.lookup;
  std::vector<Appointment> out;
  for (const auto& training : education.multiphaseTrainings) {
    if (!training || !training->start) continue;
    Appointment entry = deadline(*training, *training->start, "Frist Beginn");
    entry.multiphaseTraining = training;
    out.push_back(std::move(entry));
  }
  for (const auto& training : education.multiphaseTrainings)
    if (training && training->end) out.push_back(deadline(*training, *training->end, "Frist Ende"));

  for (const auto& lesson : education.drivingLessons) {
    if (!lesson) continue;
    Appointment entry;
    entry.type = AppointmentType::drivingLesson;
    const std::string description = loweredUtf8(lesson->description);
    entry.title = contains(description, "fahrlektion") || contains(description, "fahrstunde") ||
                          contains(description, "fahrt")
                      ? lesson->description
                      : lookup("Fahrlektion") + " (" + lesson->description + ")";
    entry.icon = home::examModelInfoIcon(lesson->drivingLicenseClass.value_or("B"));
    if (lesson->bookingStatus == "pending") {
      entry.statusText = lookup("Wartet auf Bestätigung");
    } else if (needsStudentConfirmation(*lesson)) {
      entry.statusText = lookup("Bitte bestätigen");
    }
    entry.start = timeToAustria(lesson->start);
    entry.end = timeToAustria(lesson->end);
    entry.drivingLesson = lesson;
    out.push_back(std::move(entry));
  }

  for (const auto& lesson : education.courseLessons) {
    if (!lesson) continue;
    Appointment entry;
    entry.type = AppointmentType::courseLesson;
    entry.title = courseLessonTitle(*lesson, education, lookup);
    if (lesson->type == "reserved" && showReserved) entry.statusText = lookup("Reserviert");
    if (isMissed(*lesson, context.nowUtcMicros)) entry.missedText = lookup("Verpasst");
    entry.start = timeToAustria(lesson->start);
    if (context.showCourseLessonEndTime && lesson->end) {
      const Glib::DateTime end = timeToAustria(*lesson->end);
      if (end.get_hour() != 0 || end.get_minute() != 0) entry.end = end;
    }
    entry.icon = "book";
    entry.courseLesson = lesson;
    out.push_back(std::move(entry));
  }

  for (const auto& exam : education.exams) {
    if (!exam) continue;
    Appointment entry;
    entry.type = AppointmentType::exam;
    entry.title = lookup("Prüfung") + " " + exam->type;
    if (!exam->drivingLicenseClasses.empty()) {
      std::string classes;
      for (std::size_t i = 0; i < exam->drivingLicenseClasses.size(); ++i)
        classes += (i ? ", " : "") + exam->drivingLicenseClasses[i];
      entry.title += " (" + classes + ")";
    }
    entry.start = timeToAustria(exam->start);
    entry.icon = isTheoretical(*exam) ? "computer" : "checklist";
    entry.exam = exam;
    out.push_back(std::move(entry));
  }

  for (Appointment& entry : out) {
    if (context.colorScheme) applyColors(entry, *context.colorScheme);
    applyState(entry, context.nowUtcMicros);
  }
  return out;
}

std::vector<Appointment> applyCourseLessonVisibility(std::vector<Appointment> appointments,
                                                     const models::V2StudentEducation& education, bool showAll,
                                                     bool collapseSuggestions, std::int64_t nowUtcMicros) {
  if (showAll) return appointments;
  std::vector<Appointment> kept;
  std::vector<Appointment> suggestions;
  std::set<std::int64_t> covered;
  for (Appointment& entry : appointments) {
    if (!entry.courseLesson) {
      kept.push_back(std::move(entry));
      continue;
    }
    const auto& lesson = *entry.courseLesson;
    if (covers(lesson, nowUtcMicros)) covered.insert(lesson.curriculaIDs.begin(), lesson.curriculaIDs.end());
    if (isReservedOrDone(lesson)) {
      kept.push_back(std::move(entry));
    } else if (lesson.type == "suggested") {
      suggestions.push_back(std::move(entry));
    }
  }
  if (!collapseSuggestions) return kept;

  sortByStart(suggestions);
  std::set<std::string> picked;
  for (const auto& unit : education.curricula) {
    if (!unit || covered.count(unit->id)) continue;
    for (const Appointment& suggestion : suggestions) {
      const auto& lesson = *suggestion.courseLesson;
      if (std::find(lesson.curriculaIDs.begin(), lesson.curriculaIDs.end(), unit->id) == lesson.curriculaIDs.end()) continue;
      const std::string key = lesson.designation + "|" + records::CustomDateTimeConverter::toJson(lesson.start) + "|" +
                              lesson.description;
      if (picked.insert(key).second) kept.push_back(suggestion);
      break;
    }
  }
  sortByStart(kept);
  return kept;
}

AppointmentGroups groupAppointments(const std::string& languageCode, std::vector<Appointment> appointments,
                                    std::int64_t nowUtcMicros) {
  const bool hasToday = std::any_of(appointments.begin(), appointments.end(),
                                    [&](const Appointment& entry) { return isViennaToday(entry.start, nowUtcMicros); });
  if (!hasToday) {
    Appointment placeholder;
    placeholder.type = AppointmentType::todayNothing;
    placeholder.start = timeToAustria(records::Instant::utc(nowUtcMicros));
    appointments.push_back(std::move(placeholder));
  }
  sortByStart(appointments);

  // The month's name is formatted once per month: a formatting builds a formatter, and a school
  // year holds a thousand appointments in a dozen months.
  const ui::DatePattern monthName("MMMM");
  AppointmentGroups groups;
  int month = -1, year = 0;
  for (Appointment& entry : appointments) {
    if (groups.empty() || entry.start.get_month() != month || entry.start.get_year() != year) {
      month = entry.start.get_month();
      year = entry.start.get_year();
      std::string heading = monthName.format(entry.start, languageCode) + " " + std::to_string(year);
      if (groups.empty() || groups.back().first != heading)
        groups.emplace_back(std::move(heading), std::vector<Appointment>{});
    }
    groups.back().second.push_back(std::move(entry));
  }
  return groups;
}

}  // namespace homepage::drivingschool_tab
