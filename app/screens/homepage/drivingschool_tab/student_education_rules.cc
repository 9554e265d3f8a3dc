/*
 * Turns a student's education records into the orders, groups and finished texts that views can
 * lay out. The functions take their input as const and keep nothing between calls apart from one
 * date pattern, so they can be called in any order. One membership test, offers(), links course
 * lessons and units in both directions, for the reserved lesson, a unit's lessons and a lesson's
 * units. Times follow two paths: course lesson starts are converted to Vienna time before
 * formatting, while to-do dates stay in the zone they arrived in. The mean of the practical card
 * is a plain number that the text, star and colour functions can each take.
 */
#include "screens/homepage/drivingschool_tab/student_education_rules.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "screens/homepage/drivingschool_tab/student_appointments.h"
#include "ui/format/formats.h"

namespace homepage::drivingschool_tab {

namespace {

// Only ASCII blanks count; a UTF-8 no-break space is kept as text.
bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Text made only of blanks gives an empty string: the first loop stops at the end, and the second
// then has nothing left to take.
std::string trimmed(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && isBlankChar(text[first])) ++first;
  while (last > first && isBlankChar(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string withoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!isBlankChar(c)) out += c;
  return out;
}

// Takes an unsigned char because std::isalnum is undefined for negative values, which bytes of
// UTF-8 letters can be where char is signed.
bool isAsciiWordChar(unsigned char c) { return std::isalnum(c) || c == '_'; }

// "^[A-Z]\d{2}\b": a capital, two digits, then the end or a character that is not an ASCII
// word character.
bool beginsWithUnitCode(const std::string& text) {
  // Guards the three reads below; the fourth character is read only after the size has been found
  // to be more than 3.
  if (text.size() < 3) return false;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (at(0) < 'A' || at(0) > 'Z' || !std::isdigit(at(1)) || !std::isdigit(at(2))) return false;
  return text.size() == 3 || !isAsciiWordChar(at(3));
}

// Gives the instant as a calendar time, in UTC when it is marked so and otherwise in the device's
// zone. Each GLib step returns a new object, so the previous one is released by hand; the last is
// handed to Glib::wrap, which takes over the reference without adding one.
Glib::DateTime inZoneOf(const records::Instant& instant) {
  std::int64_t seconds = instant.micros / 1'000'000;
  std::int64_t rest = instant.micros % 1'000'000;
  // Division rounds towards zero, so an instant before 1970 leaves a negative rest. Borrowing one
  // second fixes that: -1 microsecond becomes second -1 plus 999,999 microseconds.
  if (rest < 0) seconds -= 1, rest += 1'000'000;
  GDateTime* utc = g_date_time_new_from_unix_utc(seconds);
  if (!utc) throw std::runtime_error("instant outside the calendar's range");
  GDateTime* exact = g_date_time_add(utc, rest);
  g_date_time_unref(utc);
  if (instant.isUtc) return Glib::wrap(exact, false);
  GDateTime* local = g_date_time_to_local(exact);
  g_date_time_unref(exact);
  return Glib::wrap(local, false);
}

}  // namespace

// Blanks are dropped only for the comparison; the returned text keeps its own. Abbreviation "B 01"
// is thus found in "B01: Recht", which is shown unchanged. An empty abbreviation is found in every
// description, so no leading blank is ever added.
std::string mappedTitle(const models::V2StudentEducationCurriculum& unit) {
  const std::string d = withoutBlanks(trimmed(unit.description));
  const std::string a = withoutBlanks(trimmed(unit.abbreviation));
  if (d.find(a) != std::string::npos) return unit.description;
  if (beginsWithUnitCode(d)) return unit.description;
  return unit.abbreviation + " " + unit.description;
}

// The stable sort keeps units with equal state and abbreviation in server order. Byte order puts
// "Ä" after "Z".
std::vector<std::shared_ptr<models::V2StudentEducationCurriculum>> sortedUnits(
    const records::List<models::V2StudentEducationCurriculum>& curricula) {
  auto units = curricula.toVector();
  std::stable_sort(units.begin(), units.end(), [](const auto& a, const auto& b) {
    if (a->done != b->done) return !a->done;
    return a->abbreviation < b->abbreviation;
  });
  return units;
}

namespace {

bool offers(const models::V2StudentEducationCourseLesson& lesson, std::int64_t unitId) {
  return std::find(lesson.curriculaIDs.begin(), lesson.curriculaIDs.end(), unitId) != lesson.curriculaIDs.end();
}

}  // namespace

std::shared_ptr<models::V2StudentEducationCourseLesson> nextReservedLesson(const models::V2StudentEducation& education,
                                                                           std::int64_t unitId, std::int64_t nowUtcMicros) {
  for (const auto& lesson : education.courseLessons) {
    // The end decides, not the start, so a lesson still running counts; one ending exactly now
    // does not.
    if (!lesson->end || lesson->end->micros <= nowUtcMicros) continue;
    if (!offers(*lesson, unitId)) continue;
    if (lesson->type == "reserved" || lesson->type == "completed") return lesson;
  }
  return nullptr;
}

std::string reservedSubtitle(const models::V2StudentEducationCourseLesson& lesson, const std::string& languageCode) {
  const Glib::DateTime start = timeToAustria(lesson.start);
  // Both fixed parts are shown as written in every language.
  return "Reserviert am " + pageDate(start, languageCode) + " ab " + pageTime(start);
}

std::vector<std::shared_ptr<models::V2StudentEducationCourseLesson>> unitLessons(const models::V2StudentEducation& education,
                                                                                 std::int64_t unitId) {
  std::vector<std::shared_ptr<models::V2StudentEducationCourseLesson>> out;
  for (const auto& lesson : education.courseLessons)
    if (offers(*lesson, unitId)) out.push_back(lesson);
  return out;
}

// Walks the education's units rather than the lesson's ids, so an id without a matching unit is
// skipped and a repeated id does not list its unit twice.
std::vector<std::shared_ptr<models::V2StudentEducationCurriculum>> lessonUnits(
    const models::V2StudentEducation& education, const models::V2StudentEducationCourseLesson& lesson) {
  std::vector<std::shared_ptr<models::V2StudentEducationCurriculum>> out;
  for (const auto& unit : education.curricula)
    if (offers(lesson, unit->id)) out.push_back(unit);
  return out;
}

// Starts from an empty education and fills in only what is wanted, so exams or other lists added
// to the model later stay out unless copied here.
std::shared_ptr<models::V2StudentEducation> unitEducation(
    const models::V2StudentEducation& education,
    const std::vector<std::shared_ptr<models::V2StudentEducationCourseLesson>>& lessons) {
  auto derived = std::make_shared<models::V2StudentEducation>();
  for (const auto& lesson : lessons) derived->courseLessons.push_back(lesson);
  derived->curricula = education.curricula;
  // Set here so that the source education's own setting is not carried over.
  derived->showAlternativeCourseLessons = false;
  return derived;
}

std::string pageDate(const Glib::DateTime& vienna, const std::string& languageCode) {
  static const ui::DatePattern pattern("E dd.MM.yyyy");
  return pattern.format(vienna, languageCode);
}

std::string pageTime(const Glib::DateTime& vienna) { return vienna.format("%H:%M"); }

bool showsTime(const Glib::DateTime& vienna) { return vienna.get_hour() != 0 || vienna.get_minute() != 0; }

std::string employeesText(const records::List<models::V2StudentEducationEmployee>& employees) {
  std::string out;
  for (const auto& employee : employees) {
    if (!out.empty()) out += ", ";
    out += employee->firstname + " " + employee->surname;
  }
  return out;
}

std::string vehiclesText(const records::List<models::V2StudentEducationVehicle>& vehicles) {
  std::string out;
  for (const auto& vehicle : vehicles) {
    if (!out.empty()) out += ", ";
    out += vehicle->licensePlate ? vehicle->name + " (" + *vehicle->licensePlate + ")" : vehicle->name;
  }
  return out;
}

// Without a location, or with name and room both blank, the result is empty. The separator is
// added only once something has been written, so a missing name leaves no leading comma.
std::string locationText(const models::V2Location* location) {
  if (!location) return {};
  std::string out;
  for (const std::string& part : {trimmed(location->name), trimmed(location->room.value_or(""))}) {
    if (part.empty()) continue;
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

std::string courseLessonTitle(const models::V2StudentEducationCourseLesson& lesson, intl::TextLookup lookup) {
  const std::string title = trimmed(lesson.designation);
  return title.empty() ? lookup("Kurs") : title;
}

// Reducing the text to bare letters lets spelling variants match: "Pass-Foto" becomes "passfoto".
// The words are also found inside longer ones, such as "Hausarzt". Both "arzt" and "ärzt" are
// listed because umlauts are kept.
bool needsOriginal(const std::string& text) {
  gchar* folded = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
  std::string prepared;
  for (const gchar* p = folded; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if ((c >= 'a' && c <= 'z') || c == 0xE4 || c == 0xF6 || c == 0xFC || c == 0xDF) {
      // g_unichar_to_utf8 writes up to six bytes and no terminator, so the returned length must be
      // passed to append.
      char bytes[6];
      prepared.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(c, bytes)));
    }
  }
  g_free(folded);
  static const char* const kWords[] = {"arzt", "ärzt", "gutacht", "attest", "passbild", "passfoto", "lichtbild"};
  for (const char* word : kWords)
    if (prepared.find(word) != std::string::npos) return true;
  return false;
}

// Returns positions instead of the to-dos, so a caller can still reach the entry in the original
// list.
std::vector<std::size_t> todoOrder(const records::List<models::V2StudentEducationToDo>& todos) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < todos.size(); ++i)
    if (!todos.ptr(i)->done) order.push_back(i);
  for (std::size_t i = 0; i < todos.size(); ++i)
    if (todos.ptr(i)->done) order.push_back(i);
  return order;
}

std::string dayAsReceived(const records::Instant& instant) { return ui::kGermanDayFormat.format(inZoneOf(instant)); }

// A to-do with both dates shows only the validity.
std::string todoSubtitle(const models::V2StudentEducationToDo& todo, const std::string& validUntilWord,
                         const std::string& doneOnWord) {
  if (todo.validUntil) return validUntilWord + " " + dayAsReceived(*todo.validUntil);
  if (todo.finishedOn) return doneOnWord + " " + dayAsReceived(*todo.finishedOn);
  return {};
}

std::string documentMailSubject(const std::optional<std::string>& name, const models::V2Student& student) {
  return name.value_or("Dokument") + " von " + student.firstname + " " + student.surname;
}

std::optional<std::string> documentMailReason(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  return "Anbei übermittle ich Ihnen \u201D" + *name + "\"";
}

std::string openBalanceAmount(const std::optional<double>& openBalance) {
  const double value = openBalance.value_or(0);
  char number[64];
  std::snprintf(number, sizeof number, "%.2f", std::fabs(value));
  std::string text = number;
  // The C locale may already print a comma; the replacement then finds nothing and the result is
  // the same.
  std::replace(text.begin(), text.end(), '.', ',');
  return (value == 0 ? "" : "-") + text + " €";
}

bool offersExamSignUp(const std::string& schoolName) {
  gchar* folded = g_utf8_strdown(schoolName.c_str(), static_cast<gssize>(schoolName.size()));
  const bool found = std::string(folded).find("drosmelta") != std::string::npos;
  g_free(folded);
  return found;
}

// The map only finds a title's position; the order comes from the vector. Positions stay valid
// when the vector grows, which references into it would not. A description that is present but
// empty keeps a section of its own, and one equal to the fallback title shares that section.
std::vector<CardSection> cardSections(const records::List<models::V2StudentEducationCardEntry>& entries,
                                      const std::string& uncategorised) {
  std::vector<CardSection> sections;
  std::map<std::string, std::size_t> index;
  for (const auto& entry : entries) {
    const std::string key = entry->description.value_or(uncategorised);
    auto [it, added] = index.emplace(key, sections.size());
    if (added) sections.push_back({key, {}});
    sections[it->second].entries.push_back(entry);
  }
  return sections;
}

// Works on whole grades, so 3.7 counts as 3. With 5 colours, 4 and above give position 0, 3 gives
// floor(1/3 * 4) = 1, 2 gives floor(2/3 * 4) = 2, and 1 or less gives the last, 4. The check for
// no colours must come first, since count - 1 would wrap around.
std::optional<std::size_t> ratingColorIndex(std::size_t count, double value) {
  if (count == 0) return std::nullopt;
  const double v = std::floor(value);
  if (v >= 4) return 0;
  if (v <= 1) return count - 1;
  const double position = std::floor((4 - v) / 3 * static_cast<double>(count - 1));
  return static_cast<std::size_t>(std::clamp(position, 0.0, static_cast<double>(count - 1)));
}

// Entries rated 0 or below count neither in the sum nor in the divisor: 4, 0 and 3 give 7 / 2 =
// 3.5.
double practicalMean(const records::List<models::V2StudentEducationCardEntry>& entries) {
  double sum = 0;
  std::size_t rated = 0;
  for (const auto& entry : entries)
    if (entry->rating > 0) sum += static_cast<double>(entry->rating), ++rated;
  return rated == 0 ? 0.0 : sum / static_cast<double>(rated);
}

// Rounding comes before the ",0" is dropped, so 3.96 becomes "4,0" and then "4".
std::string practicalMeanText(double mean) {
  char number[64];
  std::snprintf(number, sizeof number, "%.1f", mean);
  std::string text = number;
  std::replace(text.begin(), text.end(), '.', ',');
  for (std::size_t at; (at = text.find(",0")) != std::string::npos;) text.erase(at, 2);
  return text;
}

// Star i is full from i and half from i - 0.5: 3.5 gives three full, one half and one empty, while
// 3.4 leaves the fourth empty.
std::array<StarShape, 5> starShapes(double value) {
  std::array<StarShape, 5> shapes{};
  for (int i = 1; i <= 5; ++i)
    shapes[i - 1] = value >= i ? StarShape::full : value >= i - 0.5 ? StarShape::half : StarShape::empty;
  return shapes;
}

}  // namespace homepage::drivingschool_tab
