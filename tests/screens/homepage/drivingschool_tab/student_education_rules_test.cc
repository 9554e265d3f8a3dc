// The rules of the theory, to-do and practical sub-tabs and of the detail pages, without a
// display, read in New York so that Vienna and received dates differ from the device's.
#include "screens/homepage/drivingschool_tab/student_education_rules.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "intl/text_lookup.h"
#include "models/records/json.h"
#include "screens/homepage/drivingschool_tab/student_appointments.h"

#include "new_york_zone.h"

namespace {

using namespace homepage::drivingschool_tab;

using new_york_zone::at;
// Nothing reads this constant, hence maybe_unused. Its initialiser refers to kNewYorkZone, the
// device zone that the date and time expectations below presuppose.
[[maybe_unused]] const bool kStudentEducationRulesZone = new_york_zone::kNewYorkZone;

// The text must hold a JSON object at its top level, since as_object accepts nothing else. Tests
// leave out the fields they don't care about, and several rely on what an absent field then means,
// for example a unit without "done" counting as not done.
std::shared_ptr<models::V2StudentEducation> education(const char* json) {
  return models::V2StudentEducation::fromJson(records::parseJson(json).as_object());
}

// A description stands alone in two cases: it contains the unit's own abbreviation, or it contains
// a code such as B01 with a word boundary after it, even if the abbreviation is a different one.
// Otherwise the abbreviation and a blank go in front. In "B012 Zusatz" the 2 directly follows B01,
// so there is no boundary and GW is added. Blanks are dropped only for the test: the title keeps
// the description as written, leading blank included.
TEST(StudentEducationRules, aUnitIsTitledByItsDescriptionWhenThatAlreadyNamesIt) {
  const struct {
    const char* abbreviation;
    const char* description;
    const char* title;
  } cases[] = {
      // clang-format off
      {"GW", "B01 Grundlagen", "GW B01 Grundlagen"},  // blanks gone: "B01Grundlagen" has no boundary after the code
      {"GW", "B01 - Grundlagen", "B01 - Grundlagen"},
      {"GW", "Grundwissen", "GW Grundwissen"},
      {"B01", "B01 Grundlagen", "B01 Grundlagen"},
      {"", "Grundlagen", "Grundlagen"},
      {"G W", " Kurs GW 1", " Kurs GW 1"},  // blanks removed on both sides before the test
      {"GW", "b01-Grundlagen", "GW b01-Grundlagen"},  // the code is case-sensitive
      {"GW", "B01", "B01"},
      {"GW", "B012 Zusatz", "GW B012 Zusatz"},
      // clang-format on
  };
  for (const auto& c : cases) {
    models::V2StudentEducationCurriculum unit;
    unit.abbreviation = c.abbreviation;
    unit.description = c.description;
    EXPECT_EQ(mappedTitle(unit), c.title) << c.abbreviation << " / " << c.description;
  }
}

TEST(StudentEducationRules, unitsListNotDoneFirstThenByAbbreviationAndLeaveTheServerListAlone) {
  // Units 2, 3 and 5 lack "done" and so form the first group, sorted A, A, C. Units 1 and 4 follow
  // as B, a. The two units with abbreviation "A" are there to show that equal keys keep their
  // received order.
  auto e = education(R"({"curricula": [
      {"id": 1, "abbreviation": "B", "done": true}, {"id": 2, "abbreviation": "A"},
      {"id": 3, "abbreviation": "C"}, {"id": 4, "abbreviation": "a", "done": true},
      {"id": 5, "abbreviation": "A"}]})");
  std::vector<std::int64_t> ids;
  for (const auto& unit : sortedUnits(e->curricula)) ids.push_back(unit->id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 5, 3, 1, 4}));  // byte order: "B" before "a"; ties stay
  // The sorting has to work on a copy. Sorted in place, the education's list would now begin with
  // id 2.
  EXPECT_EQ(e->curricula[0]->id, 1);
}

TEST(StudentEducationRules, theNextReservedLessonIsTheFirstReservedOrCompletedOneStillAhead) {
  const char* now = "2027-01-10T12:00:00Z";
  // The lessons are listed by ascending start, so the first match in the list is also the earliest
  // one. The last lesson would match as well, which shows that the search stops at the completed
  // one before it.
  auto e = education(R"({"course_lessons": [
      {"type": "reserved", "start": "2027-01-10T10:00:00Z", "end": "2027-01-10T11:00:00Z", "curriculaIDs": [7]},
      {"type": "suggested", "start": "2027-01-11T16:00:00Z", "end": "2027-01-11T17:40:00Z", "curriculaIDs": [7]},
      {"type": "reserved", "start": "2027-01-12T16:00:00Z", "curriculaIDs": [7]},
      {"type": "completed", "start": "2027-01-13T16:00:00Z", "end": "2027-01-13T17:40:00Z", "curriculaIDs": [8, 7]},
      {"type": "reserved", "start": "2027-01-14T16:00:00Z", "end": "2027-01-14T17:40:00Z", "curriculaIDs": [7]}]})");
  // Ended an hour ago, suggested, and without an end: none counts; the completed one does.
  auto next = nextReservedLesson(*e, 7, at(now));
  // The lines below dereference next, so an empty result has to end the test here.
  ASSERT_TRUE(next);
  EXPECT_EQ(next->type, "completed");
  // No lesson carries unit 9, so the result is empty although lessons still lie ahead for other
  // units.
  EXPECT_FALSE(nextReservedLesson(*e, 9, at(now)));
  // 16:00 UTC is 17:00 in Vienna, 11:00 in New York; the fixed words stay German in English.
  EXPECT_EQ(reservedSubtitle(*next, "de"), "Reserviert am Mi. 13.01.2027 ab 17:00");
  // Only the weekday follows the language; the date keeps its day.month.year form.
  EXPECT_EQ(reservedSubtitle(*next, "en"), "Reserviert am Wed 13.01.2027 ab 17:00");

  // Unlike nextReservedLesson, this selects by unit id alone, so the ended, the suggested and the
  // endless lesson all count. Unit 8 occurs just once, in the lesson that lists both 8 and 7.
  EXPECT_EQ(unitLessons(*e, 7).size(), 5u);
  EXPECT_EQ(unitLessons(*e, 8).size(), 1u);
  // The derived education carries the lessons handed in and not those of its source: one here,
  // against five in e.
  auto derived = unitEducation(*e, unitLessons(*e, 8));
  EXPECT_EQ(derived->courseLessons.size(), 1u);
  EXPECT_FALSE(derived->showAlternativeCourseLessons);
}

TEST(StudentEducationRules, aCourseLessonsUnitsKeepTheEducationsOrder) {
  // The lesson names 2, 3 and 9, but the result follows the curricula, which run 3, 1, 2. That
  // gives 3, 2. Id 9 has no unit in the education and is dropped without an error.
  auto e = education(R"({"curricula": [{"id": 3}, {"id": 1}, {"id": 2}],
      "course_lessons": [{"curriculaIDs": [2, 3, 9]}]})");
  std::vector<std::int64_t> ids;
  for (const auto& unit : lessonUnits(*e, *e->courseLessons[0])) ids.push_back(unit->id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 2}));
}

TEST(StudentEducationRules, detailPageLinesJoinTheirParts) {
  auto e = education(R"({"exams": [{"employees": [{"firstname": "Maria", "surname": "Berger"},
      {"firstname": "Tobias", "surname": "Reiter"}], "vehicles": [{"name": "VW Golf", "license_plate": "G-471 WL"},
      {"name": "Anhänger"}]}], "course_lessons": [
      {"designation": "  ", "location": {"name": " Fahrschule ", "room": "  "}},
      {"designation": " Grundkurs ", "location": {"name": "", "room": "Kursraum 1"}}]})");
  EXPECT_EQ(employeesText(e->exams[0]->employees), "Maria Berger, Tobias Reiter");
  // The brackets belong to the licence plate, so a vehicle without one shows its bare name and no
  // empty pair.
  EXPECT_EQ(vehiclesText(e->exams[0]->vehicles), "VW Golf (G-471 WL), Anhänger");
  // Both parts are trimmed before joining, and a part of blanks only counts as absent. No
  // separator is left behind, whichever of name and room is missing.
  EXPECT_EQ(locationText(e->courseLessons[0]->location.get()), "Fahrschule");
  EXPECT_EQ(locationText(e->courseLessons[1]->location.get()), "Kursraum 1");
  EXPECT_EQ(locationText(nullptr), "");
  // A designation made of blanks counts as none and gives way to "Kurs".
  EXPECT_EQ(courseLessonTitle(*e->courseLessons[0], intl::kTextsAsWritten), "Kurs");
  EXPECT_EQ(courseLessonTitle(*e->courseLessons[1], intl::kTextsAsWritten), "Grundkurs");
  // The stand-in title is a text of the chosen language (looked up); the school's designation is not.
  static const intl::TextLookup english{[](intl::IntlText text) { return "en:" + std::string(text.text()); }};
  EXPECT_EQ(courseLessonTitle(*e->courseLessons[0], english), "en:Kurs");
  EXPECT_EQ(courseLessonTitle(*e->courseLessons[1], english), "Grundkurs");

  // Midnight in Vienna shows no time, whatever the device's zone.
  const struct {
    // Vienna is one hour ahead of UTC in February and two in July, so 23:00Z and 22:00Z are both
    // midnight there. 05:00Z in February is midnight in New York but 06:00 in Vienna, so a check
    // against the device's zone would fail on that row.
    const char* instant;
    bool time;
  } times[] = {{"2027-02-19T23:00:00Z", false},
               {"2027-02-20T07:30:00Z", true},
               {"2027-07-01T22:00:00Z", false},
               {"2027-02-20T05:00:00Z", true}};
  for (const auto& c : times) EXPECT_EQ(showsTime(timeToAustria(records::parseIso8601(c.instant))), c.time) << c.instant;
}

TEST(StudentEducationRules, documentsTheSchoolNeedsAsOriginalsAreFoundWhateverTheirSpelling) {
  // Case, including that of Ä, and hyphens don't matter: "Gut-Achten" is found as "gutachten". The
  // bare word "Pass" is not enough, as "Pass kopieren" shows; it takes the compound with Foto or
  // Bild.
  const struct {
    const char* text;
    bool original;
  } cases[] = {
      // clang-format off
      {"ÄRZTLICHES Gutachten", true}, {"Pass-Foto abgeben", true}, {"Lichtbild", true},
      {"Attest über Sehtest", true},  {"Arztbrief", true},         {"Gut-Achten", true},
      {"Erste-Hilfe-Kurs", false},    {"Pass kopieren", false},    {"", false},
      {"Pass Bild", true},  // the blank is removed too
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(needsOriginal(c.text), c.original) << c.text;
}

TEST(StudentEducationRules, openToDosComeFirstAndDatesShowAsReceived) {
  auto e = education(R"({"todos": [
      {"text": "a", "done": true, "finished_on": "2026-11-20T23:30:00Z"},
      {"text": "b", "valid_until": "2027-02-28T23:30:00Z"},
      {"text": "c", "done": true},
      {"text": "d", "valid_until": "2027-02-28T23:30:00", "finished_on": "2026-01-01T00:00:00Z"}]})");
  // The result holds positions in the received list, not the to-dos themselves. Entry d has a
  // finished_on but no "done", so it counts as open and stays behind b; within each group the
  // received order is kept.
  EXPECT_EQ(todoOrder(e->toDos), (std::vector<std::size_t>{1, 3, 0, 2}));
  // A date with a zone is the UTC date (Vienna would say 21.11. and 01.03.); one without is as written.
  EXPECT_EQ(todoSubtitle(*e->toDos[0], "Gültig bis", "Gemacht am"), "Gemacht am 20.11.2026");
  EXPECT_EQ(todoSubtitle(*e->toDos[1], "Gültig bis", "Gemacht am"), "Gültig bis 28.02.2027");
  // A finished to-do without a date gives an empty text, not a label with nothing after it.
  EXPECT_EQ(todoSubtitle(*e->toDos[2], "Gültig bis", "Gemacht am"), "");
  // This to-do carries both dates, and valid_until is the one shown. The labels come from the
  // caller, so the function itself needs no language.
  EXPECT_EQ(todoSubtitle(*e->toDos[3], "Valid until", "Done on"), "Valid until 28.02.2027");
}

TEST(StudentEducationRules, documentMailsNameTheDocumentAndTheStudent) {
  models::V2Student student;
  student.firstname = "Lukas";
  student.surname = "Gruber";
  EXPECT_EQ(documentMailSubject(std::nullopt, student), "Dokument von Lukas Gruber");
  // The name goes in unchanged; characters with a meaning in a URL, such as & and #, are not
  // escaped at this stage.
  EXPECT_EQ(documentMailSubject("Foto & #2", student), "Foto & #2 von Lukas Gruber");
  EXPECT_FALSE(documentMailReason(std::nullopt));
  EXPECT_EQ(*documentMailReason("Foto & #2"), "Anbei übermittle ich Ihnen \u201DFoto & #2\"");

  // The sign is turned round: a balance of 12.5 shows as -12,50 €. Zero must not pick up a minus
  // in the process, and an absent balance reads like zero. Amounts are rounded to cents and have
  // no thousands separator.
  const struct {
    std::optional<double> balance;
    const char* text;
  } balances[] = {{12.5, "-12,50 €"}, {0.0, "0,00 €"}, {std::nullopt, "0,00 €"}, {1234.567, "-1234,57 €"}};
  for (const auto& c : balances) EXPECT_EQ(openBalanceAmount(c.balance), c.text);

  // The school's name is the only input, and a further word after the matching part does not
  // prevent the match.
  EXPECT_TRUE(offersExamSignUp("FAHRSCHULE DROSMELTA Süd"));
  EXPECT_FALSE(offersExamSignUp("Fahrschule Wenlow Graz"));
}

TEST(StudentEducationRules, cardEntriesGroupBySectionInTheOrderTheyFirstOccur) {
  auto e = education(R"({"education_card_entries": [
      {"designation": "1", "description": "Stadt"}, {"designation": "2"},
      {"designation": "3", "description": "Land"}, {"designation": "4", "description": "Stadt"},
      {"designation": "5"}]})");
  const auto sections = cardSections(e->educationCardEntries, "Unkategorisiert");
  // The loop indexes expected by the position in sections, so a surplus section would read past
  // its end. The entry counts are asserted below for the same reason.
  ASSERT_EQ(sections.size(), 3u);
  // A section stands where its first entry stood: entry 2 has no description and opens the
  // fallback section before "Land" appears. Entries 4 and 5 join sections that already exist.
  const std::pair<const char*, std::vector<const char*>> expected[] = {{"Stadt", {"1", "4"}},
                                                                       {"Unkategorisiert", {"2", "5"}},
                                                                       {"Land", {"3"}}};
  for (std::size_t s = 0; s < sections.size(); ++s) {
    EXPECT_EQ(sections[s].title, expected[s].first);
    ASSERT_EQ(sections[s].entries.size(), expected[s].second.size());
    for (std::size_t i = 0; i < sections[s].entries.size(); ++i)
      EXPECT_EQ(*sections[s].entries[i]->designation, expected[s].second[i]);
  }
}

TEST(StudentEducationRules, ratingsTakeTheirGradeColourPosition) {
  // Grades of 4 and above take the first colour, 1 and below the last. Between them, 3 and 2 lie
  // one and two thirds of the way to the last index, rounded down: with five colours 4/3 gives 1
  // and 8/3 gives 2, with seven they give 2 and 4. 3.9 is placed like 3. Without colours there is
  // no index.
  const struct {
    std::size_t count;
    double value;
    std::optional<std::size_t> index;
  } cases[] = {
      {4, 5, 0}, {4, 4, 0}, {4, 3.9, 1}, {4, 3, 1}, {4, 2, 2}, {4, 1, 3}, {4, 0, 3},
      {5, 3, 1}, {5, 2, 2}, {7, 3, 2},   {7, 2, 4}, {1, 3, 0}, {1, 0, 0}, {0, 4, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ratingColorIndex(c.count, c.value), c.index) << c.count << " " << c.value;
}

TEST(StudentEducationRules, theOverallGradeIsTheMeanOfTheGivenRatings) {
  // Zero and missing ratings count as not given and stay out of the divisor: 4, 3 and 0 give 7 / 2
  // = 3.5. With none given the mean is 0, not a division by zero. 4.9 enters as 4, so (4 + 2) / 2
  // = 3.
  const struct {
    const char* json;
    double mean;
    const char* text;
  } cases[] = {
      {R"([{"rating": 5}, {"rating": 4}, {"rating": 3}])", 4.0, "4"},
      {R"([{"rating": 4}, {"rating": 3}, {"rating": 0}])", 3.5, "3,5"},
      {R"([{"rating": 0}, {}])", 0.0, "0"},
      {R"([{"rating": 4.9}, {"rating": 2}])", 3.0, "3"},  // a JSON real is cut to an integer
      {R"([{"rating": 5}, {"rating": 5}, {"rating": 4}])", 14.0 / 3, "4,7"},
  };
  for (const auto& c : cases) {
    // The joined string is a temporary that lives until the end of this statement, long enough for
    // education to parse it.
    auto e = education((std::string(R"({"education_card_entries": )") + c.json + "}").c_str());
    EXPECT_DOUBLE_EQ(practicalMean(e->educationCardEntries), c.mean) << c.json;
    EXPECT_EQ(practicalMeanText(practicalMean(e->educationCardEntries)), c.text) << c.json;
  }
  // Only a zero after the decimal comma may be dropped; the one in 10 belongs to the number.
  EXPECT_EQ(practicalMeanText(10.0), "10");
}

TEST(StudentEducationRules, starsAreFullHalfOrEmpty) {
  using S = StarShape;
  // A star is full once the value reaches its number, and half if the value gets at least 0.5 into
  // it. So 3.5 halves the fourth star, while the 0.4 left over from 4.4 leaves the fifth empty.
  const struct {
    double value;
    std::array<StarShape, 5> shapes;
  } cases[] = {
      // clang-format off
      {0, {S::empty, S::empty, S::empty, S::empty, S::empty}},
      {3, {S::full, S::full, S::full, S::empty, S::empty}},
      {3.5, {S::full, S::full, S::full, S::half, S::empty}},
      {4.4, {S::full, S::full, S::full, S::full, S::empty}},
      {0.5, {S::half, S::empty, S::empty, S::empty, S::empty}},
      {5, {S::full, S::full, S::full, S::full, S::full}},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(starShapes(c.value), c.shapes) << c.value;
}

}  // namespace
