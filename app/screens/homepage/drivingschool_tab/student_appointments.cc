/*
 * Turns a student's education record into a flat list of display entries, narrows that list to the
 * course lessons worth showing and splits it under month headings. parseAppointmentsInTurns is the
 * one builder: it walks the four source lists, then goes over the finished entries once more for
 * colours and state, and both parseAppointments overloads end in it. applyCourseLessonVisibility
 * and groupAppointments take such entries by value and hand back new lists. The current time
 * travels through them as a UTC microsecond parameter, so one pass judges its entries at one
 * instant, and one LocalMidnights per pass spares repeated time zone reads.
 */
#include "screens/homepage/drivingschool_tab/student_appointments.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>

#include "flavors/whitelabel.h"
#include "provider/api/api_provider.h"
#include "ui/format/formats.h"
#include "widgets/home/exam_model_info.h"

namespace homepage::drivingschool_tab {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
// The day is 86,400,000,000 microseconds, more than 32 bits hold; the 64-bit factor on the right
// makes the multiplication 64-bit.
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

// to_unix counts whole seconds, so the fraction is added back: second 10 with 250,000 microseconds
// gives 10,250,000. The result is an instant, which lets times from different zones be compared
// directly.
std::int64_t utcMicrosOf(const Glib::DateTime& time) { return time.to_unix() * kMicrosPerSecond + time.get_microsecond(); }

std::string lowered(std::string text) {
  // tolower is undefined for negative values other than EOF, and a UTF-8 byte is negative where
  // char is signed, hence the cast before the call.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Lower-cases ASCII and the German capitals, enough for the words the titles test for.
std::string loweredUtf8(const std::string& text) {
  // GLib takes the length in bytes and returns a newly allocated string, which is copied into
  // `out` and then has to be released with g_free.
  gchar* folded = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
  std::string out(folded);
  g_free(folded);
  return out;
}

bool contains(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

// An absent text gives no colour; a present one gives whatever parseColor makes of it.
std::optional<toolkit::Color> colorOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return flavors::parseColor(*text);
}

// Ignores the time on purpose of its callers' rules: a reserved seat that was missed still counts
// here, whereas covers() leaves it out.
bool isReservedOrDone(const models::V2StudentEducationCourseLesson& lesson) {
  return lesson.type == "reserved" || lesson.type == "completed" || lesson.done;
}

// The device's midnights of Vienna dates, in the device's zone read once per pass: reading it
// for each date read the zone's file again each time.
class LocalMidnights {
 public:
  // Takes the calendar date from the Vienna time but builds midnight in the device's zone. A
  // lesson at 00:30 on 3 May in Vienna gives the device's 3 May 00:00, even where the device's own
  // date at that moment is still 2 May.
  std::int64_t of(const Glib::DateTime& viennaStart) {
    // A default-constructed TimeZone wraps no GLib object, so gobj() is null until the first call
    // fills it.
    if (!_zone.gobj()) _zone = Glib::TimeZone::create_local();
    return utcMicrosOf(Glib::DateTime::create(_zone, viennaStart.get_year(), viennaStart.get_month(),
                                              viennaStart.get_day_of_month(), 0, 0, 0));
  }

 private:
  Glib::TimeZone _zone;
};

// A reserved lesson at 18:00 on 10 January is not missed at 23:59 that evening; it is from 00:00
// on 11 January, device time, which is that date's midnight plus 24 hours. The `midnights` object
// is shared by the caller's whole pass.
bool isMissed(const models::V2StudentEducationCourseLesson& lesson, std::int64_t nowUtcMicros, LocalMidnights& midnights) {
  if (lesson.type != "reserved" || lesson.done) return false;
  return nowUtcMicros >= midnights.of(timeToAustria(lesson.start)) + kMicrosPerDay;
}

// The lesson holds the student's unit: done, completed, or a reserved seat not yet missed.
bool covers(const models::V2StudentEducationCourseLesson& lesson, std::int64_t now, LocalMidnights& midnights) {
  // A missed seat covers nothing, so its unit can be suggested again while isReservedOrDone still
  // keeps the missed entry in the list.
  return lesson.done || lesson.type == "completed" || (lesson.type == "reserved" && !isMissed(lesson, now, midnights));
}

// Sorts indices by each start's instant, read once, and moves every entry once: a school year's
// entries are large, and sorting them in place moved each of them a dozen times.
void sortByStart(std::vector<Appointment>& list) {
  // Pairs compare by instant first and index second. Starts 30, 10, 10 become (30,0), (10,1),
  // (10,2) and sort to the indices 1, 2, 0.
  std::vector<std::pair<std::int64_t, std::size_t>> order;
  order.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) order.emplace_back(utcMicrosOf(list[i].start), i);
  std::sort(order.begin(), order.end());  // the index keeps equal starts in their order
  std::vector<Appointment> sorted;
  sorted.reserve(list.size());
  // Each index occurs once in `order`, so no entry is moved from twice; the emptied originals are
  // replaced right after.
  for (const auto& [start, index] : order) sorted.push_back(std::move(list[index]));
  list = std::move(sorted);
}

// Builds one entry for either end of a training; the caller adds the training itself where it is
// wanted. The info state set here is what later keeps applyState from turning a past deadline into
// a done one.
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

// Where the lookup gives "Kurs", one unit described as "Vorrang" becomes "Kurs (Vorrang)", and two
// units abbreviated "B2" and "A1" become "Kurs (A1, B2)". A description such as "Grundkurs" stays
// as it is, because it already contains the word. With no matching unit the title is just the
// word.
std::string courseLessonTitle(const models::V2StudentEducationCourseLesson& lesson,
                              const models::V2StudentEducation& education, intl::TextLookup lookup) {
  // Walks the education's units, not the lesson's ids, so an id without a unit in the education
  // simply adds nothing.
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
    // Plain text order: "A10" comes before "A2".
    std::sort(abbreviations.begin(), abbreviations.end());
    for (std::size_t i = 0; i < abbreviations.size(); ++i) title += (i ? ", " : "") + abbreviations[i];
  }
  const std::string course = lookup("Kurs");
  if (title.empty()) title = course;
  // Both sides are lower-cased first, so "kurs" inside a longer word counts as well.
  if (!contains(loweredUtf8(title), loweredUtf8(course))) title = course + " (" + title + ")";
  return title;
}

// Colours of the record itself win over the scheme's defaults, but only when the scheme allows
// them. Without such a colour the kind of record picks the default, and an exam is split further
// into theoretical and practical.
void applyColors(Appointment& entry, const models::V2WhiteLabelAppointmentsColorScheme& scheme) {
  if (scheme.useLessonSpecificColors) {
    // The background decides: a record with only a foreground falls through to the defaults. The
    // test is on the text being there, so a present background ends the search whatever its
    // parsing gives.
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
    // An exam brings only a background of its own; the foreground stays unset.
    if (entry.exam && entry.exam->backgroundColor) {
      entry.backgroundColor = colorOf(entry.exam->backgroundColor);
      return;
    }
  }
  // Deadlines take no default colour.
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

// Moves an entry out of the open state once its time has passed. Driving lessons and exams then
// become done, while a course lesson needs its done flag for that. A reserved course lesson that
// ended at 18:00 is still open at 20:00 and turns missed when isMissed says so after midnight.
void applyState(Appointment& entry, std::int64_t now, LocalMidnights& midnights) {
  if (entry.state == AppointmentState::info) return;
  // Without an end, as for exams or course lessons whose end is hidden, the start is the moment
  // that counts.
  const Glib::DateTime& reference = entry.end ? *entry.end : entry.start;
  if (utcMicrosOf(reference) >= now) return;
  if (!entry.courseLesson || entry.courseLesson->done) {
    entry.state = AppointmentState::done;
  } else if (isMissed(*entry.courseLesson, now, midnights)) {
    entry.state = AppointmentState::missed;
  }
}

}  // namespace

// `start` must already be in Vienna time, as only its calendar fields are compared. At 22:30 UTC
// on 10 July it is 00:30 on 11 July in Vienna, so a start on the 11th matches and one on the 10th
// does not.
bool isViennaToday(const Glib::DateTime& start, std::int64_t nowUtcMicros) {
  const Glib::DateTime today = timeToAustria(records::Instant::utc(nowUtcMicros));
  return start.get_year() == today.get_year() && start.get_month() == today.get_month() &&
         start.get_day_of_month() == today.get_day_of_month();
}

bool isTheoretical(const models::V2StudentExam& exam) {
  std::string type = exam.type;
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  // Trims the front; a text of blanks only becomes empty here, the next step then removes nothing,
  // and the answer is false.
  type.erase(type.begin(), std::find_if_not(type.begin(), type.end(), blank));
  // base() of the reverse iterator points just past the last non-blank character, which is where
  // the tail to erase begins.
  type.erase(std::find_if_not(type.rbegin(), type.rend(), blank).base(), type.end());
  type = lowered(type);
  return type == "theorie" || type == "moped";
}

// For a single question. It reads the device's time zone on each call, so a loop over many lessons
// should share one LocalMidnights as the passes here do.
bool isMissed(const models::V2StudentEducationCourseLesson& lesson, std::int64_t nowUtcMicros) {
  LocalMidnights midnights;
  return isMissed(lesson, nowUtcMicros, midnights);
}

bool isMissed(const models::V2StudentEducationCourseLesson& lesson) { return isMissed(lesson, records::now().micros); }

// If the student, the school or the white label is absent, the colour scheme stays null and the
// builder skips colouring. The clock is read once, so the list cannot be judged at two different
// moments.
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
  // Not owned: the pass runs to its end before this returns.
  std::shared_ptr<const models::V2StudentEducation> borrowed(std::shared_ptr<const models::V2StudentEducation>{},
                                                             &education);
  // The null budget keeps the task from yielding, so it can be run to its result within this call.
  // That also bounds the use of `borrowed`, an aliasing pointer with no reference count behind it.
  return learning_algorithm::inOneGo(parseAppointmentsInTurns(context, std::move(borrowed), showReserved, nullptr));
}

// Context and education pointer are taken by value so that the coroutine frame keeps them across
// yields; `budget` is a plain pointer and has to outlive the task. The entries come out grouped by
// source, not by time.
async::Task<std::vector<Appointment>> parseAppointmentsInTurns(
    AppointmentContext context, std::shared_ptr<const models::V2StudentEducation> educationPointer, bool showReserved,
    learning_algorithm::SliceBudget* budget) {
  using learning_algorithm::yieldWhenSpent;
  const models::V2StudentEducation& education = *educationPointer;
  const intl::TextLookup lookup = context.lookup;
  LocalMidnights midnights;
  std::vector<Appointment> out;
  // A training can yield two entries, one for its start and one for its end, hence the factor of
  // two.
  out.reserve(2 * education.multiphaseTrainings.size() + education.drivingLessons.size() + education.courseLessons.size() +
              education.exams.size());
  // All start deadlines go in before the end deadlines. These two loops never yield, so plain
  // iteration over the list is enough.
  for (const auto& training : education.multiphaseTrainings) {
    if (!training || !training->start) continue;
    Appointment entry = deadline(*training, *training->start, "Frist Beginn");
    entry.multiphaseTraining = training;
    out.push_back(std::move(entry));
  }
  for (const auto& training : education.multiphaseTrainings)
    if (training && training->end) out.push_back(deadline(*training, *training->end, "Frist Ende"));

  // By index, each element copied out before a yield: the lists are read again after each turn.
  for (std::size_t i = 0; i < education.drivingLessons.size(); ++i) {
    co_await yieldWhenSpent(budget);
    // Other work may have run during the yield and shortened the list, so the index is checked
    // again before use.
    if (i >= education.drivingLessons.size()) break;
    // Copying the shared pointer keeps the lesson alive even if the list drops it.
    const auto lesson = education.drivingLessons[i];
    if (!lesson) continue;
    Appointment entry;
    entry.type = AppointmentType::drivingLesson;
    // "Nachtfahrt" contains "fahrt" and is kept as written; "Einparken" contains none of the three
    // words and becomes "Fahrlektion (Einparken)" where the lookup returns its key.
    const std::string description = loweredUtf8(lesson->description);
    entry.title = contains(description, "fahrlektion") || contains(description, "fahrstunde") ||
                          contains(description, "fahrt")
                      ? lesson->description
                      : lookup("Fahrlektion") + " (" + lesson->description + ")";
    entry.icon = home::examModelInfoIcon(lesson->drivingLicenseClass.value_or("B"));
    // A pending booking is tested first, so it never asks the student to confirm at the same time.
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

  for (std::size_t i = 0; i < education.courseLessons.size(); ++i) {
    co_await yieldWhenSpent(budget);
    if (i >= education.courseLessons.size()) break;
    const auto lesson = education.courseLessons[i];
    if (!lesson) continue;
    Appointment entry;
    entry.type = AppointmentType::courseLesson;
    entry.title = courseLessonTitle(*lesson, education, lookup);
    // This text and the missed text below are independent; a reserved seat that was missed can
    // carry both.
    if (lesson->type == "reserved" && showReserved) entry.statusText = lookup("Reserviert");
    if (isMissed(*lesson, context.nowUtcMicros, midnights)) entry.missedText = lookup("Verpasst");
    entry.start = timeToAustria(lesson->start);
    if (context.showCourseLessonEndTime && lesson->end) {
      const Glib::DateTime end = timeToAustria(*lesson->end);
      // An end at exactly 00:00 in Vienna is taken as no end, and applyState then judges the
      // lesson by its start.
      if (end.get_hour() != 0 || end.get_minute() != 0) entry.end = end;
    }
    entry.icon = "book";
    entry.courseLesson = lesson;
    out.push_back(std::move(entry));
  }

  for (std::size_t i = 0; i < education.exams.size(); ++i) {
    co_await yieldWhenSpent(budget);
    if (i >= education.exams.size()) break;
    const auto exam = education.exams[i];
    if (!exam) continue;
    Appointment entry;
    entry.type = AppointmentType::exam;
    // An exam of type "Theorie" for classes A and B reads "Prüfung Theorie (A, B)"; with no
    // classes the brackets are left out.
    entry.title = lookup("Prüfung") + " " + exam->type;
    if (!exam->drivingLicenseClasses.empty()) {
      std::string classes;
      // This `i` hides the outer loop's index until the inner loop ends.
      for (std::size_t i = 0; i < exam->drivingLicenseClasses.size(); ++i)
        classes += (i ? ", " : "") + exam->drivingLicenseClasses[i];
      entry.title += " (" + classes + ")";
    }
    entry.start = timeToAustria(exam->start);
    entry.icon = isTheoretical(*exam) ? "computer" : "checklist";
    entry.exam = exam;
    out.push_back(std::move(entry));
  }

  // A reference may be held across the yield here, unlike with the education's lists: `out`
  // belongs to the coroutine frame and no longer grows.
  for (Appointment& entry : out) {
    co_await yieldWhenSpent(budget);
    if (context.colorScheme) applyColors(entry, *context.colorScheme);
    applyState(entry, context.nowUtcMicros, midnights);
  }
  co_return out;
}

// Works in two steps: the first sorts entries into kept ones and suggestions while noting the
// units already covered, the second picks one suggestion for each uncovered unit. With `showAll`
// the list comes back untouched and unsorted.
std::vector<Appointment> applyCourseLessonVisibility(std::vector<Appointment> appointments,
                                                     const models::V2StudentEducation& education, bool showAll,
                                                     bool collapseSuggestions, std::int64_t nowUtcMicros) {
  if (showAll) return appointments;
  LocalMidnights midnights;
  std::vector<Appointment> kept;
  kept.reserve(appointments.size());
  std::vector<Appointment> suggestions;
  // Filled over the whole list before the first pick, since a lesson late in the list can cover a
  // unit that an earlier suggestion offers.
  std::set<std::int64_t> covered;
  for (Appointment& entry : appointments) {
    if (!entry.courseLesson) {
      kept.push_back(std::move(entry));
      continue;
    }
    const auto& lesson = *entry.courseLesson;
    // Has to precede the move below only for clarity of reading; the lesson itself stays alive, as
    // the shared pointer moves along with the entry.
    if (covers(lesson, nowUtcMicros, midnights)) covered.insert(lesson.curriculaIDs.begin(), lesson.curriculaIDs.end());
    if (isReservedOrDone(lesson)) {
      kept.push_back(std::move(entry));
    } else if (lesson.type == "suggested") {
      suggestions.push_back(std::move(entry));
    }
  }
  // Without collapsing, suggestions are dropped altogether and the kept entries stay in their
  // incoming order.
  if (!collapseSuggestions) return kept;

  // With the suggestions in time order, the first match in the loop below is the earliest lesson.
  sortByStart(suggestions);
  // Keys of the lessons already added. If units 4 and 5 are both uncovered and the earliest lesson
  // for each offers both, the second insert fails and the lesson appears once.
  std::set<std::string> picked;
  for (const auto& unit : education.curricula) {
    if (!unit || covered.count(unit->id)) continue;
    for (const Appointment& suggestion : suggestions) {
      const auto& lesson = *suggestion.courseLesson;
      if (std::find(lesson.curriculaIDs.begin(), lesson.curriculaIDs.end(), unit->id) == lesson.curriculaIDs.end()) continue;
      const std::string key = lesson.designation + "|" + records::CustomDateTimeConverter::toJson(lesson.start) + "|" +
                              lesson.description;
      // Copied, not moved: a later unit may come upon the same suggestion and still needs to read
      // its lesson.
      if (picked.insert(key).second) kept.push_back(suggestion);
      // Stops even when the key was already there, because the entry added earlier serves this
      // unit too.
      break;
    }
  }
  sortByStart(kept);
  return kept;
}

// An empty list still gives one group, since the placeholder for today is added before grouping.
AppointmentGroups groupAppointments(const std::string& languageCode, std::vector<Appointment> appointments,
                                    std::int64_t nowUtcMicros) {
  const Glib::DateTime today = timeToAustria(records::Instant::utc(nowUtcMicros));
  const int todayYear = today.get_year(), todayMonth = today.get_month(), todayDay = today.get_day_of_month();
  const bool hasToday = std::any_of(appointments.begin(), appointments.end(), [&](const Appointment& entry) {
    return entry.start.get_year() == todayYear && entry.start.get_month() == todayMonth &&
           entry.start.get_day_of_month() == todayDay;
  });
  if (!hasToday) {
    Appointment placeholder;
    placeholder.type = AppointmentType::todayNothing;
    // The placeholder starts at the current moment, so sorting puts it between past and coming
    // entries.
    placeholder.start = timeToAustria(records::Instant::utc(nowUtcMicros));
    appointments.push_back(std::move(placeholder));
  }
  // Grouping opens a new heading whenever the month changes, so unsorted entries would split one
  // month into several groups.
  sortByStart(appointments);

  // Each month's name is formatted once: a formatting builds a formatter, and a school year
  // holds a thousand appointments in a dozen months.
  const ui::DatePattern monthName("MMMM");
  // Keyed by month number alone: January of two school years shares one name, and the year is
  // appended for each heading.
  std::map<int, std::string> monthNames;
  AppointmentGroups groups;
  int month = -1, year = 0;
  for (Appointment& entry : appointments) {
    if (groups.empty() || entry.start.get_month() != month || entry.start.get_year() != year) {
      month = entry.start.get_month();
      year = entry.start.get_year();
      auto name = monthNames.find(month);
      if (name == monthNames.end()) name = monthNames.emplace(month, monthName.format(entry.start, languageCode)).first;
      std::string heading = name->second + " " + std::to_string(year);
      if (groups.empty() || groups.back().first != heading)
        groups.emplace_back(std::move(heading), std::vector<Appointment>{});
    }
    groups.back().second.push_back(std::move(entry));
  }
  return groups;
}

}  // namespace homepage::drivingschool_tab
