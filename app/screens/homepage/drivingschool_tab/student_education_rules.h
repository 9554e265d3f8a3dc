// The rules of the student's theory, to-do and practical sub-tabs and of the detail pages of
// exams, trainings and course lessons, without a display: orders, groupings, titles, the texts
// of lines and the colour positions of grades. The views only lay these out.
#pragma once

#include <glibmm/datetime.h>

#include <array>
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

namespace homepage::drivingschool_tab {

// --- curriculum units (theory tab, course-lesson page) ---

// The title a unit is shown by: its description when that already holds the abbreviation or
// begins with a unit code such as "B01" (blanks removed before both tests), else the
// abbreviation, a blank and the description.
std::string mappedTitle(const models::V2StudentEducationCurriculum& unit);

// The units not done first, then by abbreviation (byte order); the server's list is not touched.
std::vector<std::shared_ptr<models::V2StudentEducationCurriculum>> sortedUnits(
    const records::List<models::V2StudentEducationCurriculum>& curricula);

// The first course lesson in server order of the unit that is reserved or completed and has not
// ended at `nowUtcMicros` (a lesson without an end never counts).
std::shared_ptr<models::V2StudentEducationCourseLesson> nextReservedLesson(const models::V2StudentEducation& education,
                                                                           std::int64_t unitId, std::int64_t nowUtcMicros);

// "Reserviert am Mo. 12.01.2027 ab 17:00": the lesson's Vienna start in the language given.
std::string reservedSubtitle(const models::V2StudentEducationCourseLesson& lesson, const std::string& languageCode);

// Every course lesson of the education that offers the unit, whatever its type or date.
std::vector<std::shared_ptr<models::V2StudentEducationCourseLesson>> unitLessons(const models::V2StudentEducation& education,
                                                                                 std::int64_t unitId);

// The units a course lesson covers, in the education's order.
std::vector<std::shared_ptr<models::V2StudentEducationCurriculum>> lessonUnits(
    const models::V2StudentEducation& education, const models::V2StudentEducationCourseLesson& lesson);

// An education holding only these course lessons and the education's units, every other list
// empty: what the unit page's embedded appointment list shows.
std::shared_ptr<models::V2StudentEducation> unitEducation(
    const models::V2StudentEducation& education,
    const std::vector<std::shared_ptr<models::V2StudentEducationCourseLesson>>& lessons);

// --- detail pages ---

// "E dd.MM.yyyy" and "HH:mm" of a Vienna time, in the language given.
std::string pageDate(const Glib::DateTime& vienna, const std::string& languageCode);
std::string pageTime(const Glib::DateTime& vienna);
// The time shows only when it is not midnight.
bool showsTime(const Glib::DateTime& vienna);

// "Maria Berger, Tobias Reiter".
std::string employeesText(const records::List<models::V2StudentEducationEmployee>& employees);
// "VW Golf (G-471 WL), Anhänger".
std::string vehiclesText(const records::List<models::V2StudentEducationVehicle>& vehicles);
// Name and room, each trimmed, empty ones left out, joined with ", ".
std::string locationText(const models::V2Location* location);
// "Kurs" (looked up) for a blank designation, else the designation trimmed.
std::string courseLessonTitle(const models::V2StudentEducationCourseLesson& lesson,
                              intl::TextLookup lookup = intl::kProgramTexts);

// --- to-dos ---

// The to-do names a document the school needs as the original (a doctor's note, an expert
// opinion, a certificate, a passport photo), found in the text lower-cased and with everything
// but a–z, ä, ö, ü and ß removed.
bool needsOriginal(const std::string& text);

// The to-dos' positions, open ones first, each group in server order.
std::vector<std::size_t> todoOrder(const records::List<models::V2StudentEducationToDo>& todos);

// The date of an instant as it came from the server: in the zone it was written in (UTC for a
// text with a zone, the device's for one without), never converted to another.
std::string dayAsReceived(const records::Instant& instant);

// "Gültig bis 28.02.2027" or "Gemacht am 20.11.2026" (the fixed words given looked up), or
// empty: the to-do's dates as received.
std::string todoSubtitle(const models::V2StudentEducationToDo& todo, const std::string& validUntilWord,
                         const std::string& doneOnWord);

// The document mail's subject (not encoded) and the reason given to the contact body.
std::string documentMailSubject(const std::optional<std::string>& name, const models::V2Student& student);
std::optional<std::string> documentMailReason(const std::optional<std::string>& name);

// "-12,50 €" for an open balance of 12.5, "0,00 €" for 0 or none.
std::string openBalanceAmount(const std::optional<double>& openBalance);
// The school's name holds the client word of the exam sign-up, in any case.
bool offersExamSignUp(const std::string& schoolName);

// --- practical training card ---

struct CardSection {
  std::string title;
  std::vector<std::shared_ptr<models::V2StudentEducationCardEntry>> entries;
};
// Sections in the order their key first occurs, entries in order; an entry without a
// description goes under `uncategorised`.
std::vector<CardSection> cardSections(const records::List<models::V2StudentEducationCardEntry>& entries,
                                      const std::string& uncategorised);

// The position in a grade scale of `count` colours (best first) of a rating or mean; none
// without colours (grey then).
std::optional<std::size_t> ratingColorIndex(std::size_t count, double value);

// The mean of the ratings above 0 (0 when none is).
double practicalMean(const records::List<models::V2StudentEducationCardEntry>& entries);
// One decimal, a decimal comma, ",0" dropped: 4.0 → "4", 3.5 → "3,5".
std::string practicalMeanText(double mean);

enum class StarShape { full, half, empty };
std::array<StarShape, 5> starShapes(double value);

}  // namespace homepage::drivingschool_tab
