// The texts of the employee's page of one student: address, birthday, invoices and the steps of
// an education path.
#include "screens/teacher/student_view_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "models/schemas/communication_documents.h"
#include "ui_harness.h"

namespace teacher {
namespace {

// The birthday test below depends on this zone. It is set during static initialization, before any
// test converts a UTC time into a local day.
const bool kViennaZone = [] {
  setenv("TZ", "Europe/Vienna", 1);
  tzset();
  return true;
}();

using Opt = std::optional<std::string>;

TEST(StudentViewRules, theAddressJoinsTheStreetAndTheTownOfWhatIsSet) {
  struct Case {
    Opt street, apartment, postalCode, city;
    std::optional<std::string> address;
  };
  // A missing part takes its separator with it: without a postal code the town part is "Graz"
  // alone, and without a street no comma is left in front.
  for (const Case& c : {Case{"Griesgasse", "8", "8020", "Graz", "Griesgasse 8, 8020 Graz"},
                        Case{"Griesgasse", std::nullopt, std::nullopt, "Graz", "Griesgasse, Graz"},
                        Case{std::nullopt, std::nullopt, "8020", std::nullopt, "8020"},
                        Case{std::nullopt, "8", "8020", "Graz", "8020 Graz"},  // no number without a street
                        Case{std::nullopt, "8", std::nullopt, std::nullopt, std::nullopt}}) {
    schemas::Student s;
    s.street = c.street, s.apartmentNumber = c.apartment, s.postalCode = c.postalCode, s.city = c.city;
    // The comparison is between optionals, so a student with nothing usable must give no address
    // at all; an empty string would fail the last case.
    EXPECT_EQ(studentAddress(s), c.address) << c.address.value_or("none");
  }
}

TEST(StudentViewRules, theMapLinkKeepsCommasButCannotGainQueryKeys) {
  EXPECT_EQ(addressSearchLink("Griesgasse 8, 8020 Graz"), "https://www.google.com/maps?q=Griesgasse%208,%208020%20Graz");
  // The ampersand, equals sign and hash become %26, %3D and %23. Left raw, the ampersand would
  // start a second query parameter and the hash would cut the rest off as a fragment. The ß is
  // escaped as its two UTF-8 bytes, C3 and 9F.
  EXPECT_EQ(addressSearchLink("Große Gasse&x=1#y"), "https://www.google.com/maps?q=Gro%C3%9Fe%20Gasse%26x%3D1%23y");
}

TEST(StudentViewRules, aStudentWithoutBirthdayShowsADashNotToday) {
  schemas::Student s;
  EXPECT_EQ(birthdayText(s), "–");
  // 22:00 UTC on 17 April is 00:00 on 18 April in Vienna, which is two hours ahead in summer, so
  // formatting the UTC day would show the 17th.
  s.birthday = records::parseIso8601("2008-04-17T22:00:00.000Z");
  EXPECT_EQ(birthdayText(s), "18.04.2008");  // the local day in Vienna
}

TEST(StudentViewRules, picturePathsGetTheContentServerOnlyWhenTheyAreNoFullAddress) {
  EmployeeAreaSettings settings;
  settings.contentServerAddress = "https://cdn.example";
  // The stored path has no leading slash, so the join has to put one between server and path. The
  // next case shows that plain http with a port counts as a full address too.
  EXPECT_EQ(contentServerUrl("files/a.png", settings), "https://cdn.example/files/a.png");
  EXPECT_EQ(contentServerUrl("http://127.0.0.1:5/files/a.png", settings), "http://127.0.0.1:5/files/a.png");
}

// Builds a step with only the fields the rules look at. An empty type leaves the step type edge
// untouched, which stands for a step whose type is unknown, and done sets systemChecked but not
// manuallyChecked.
std::shared_ptr<schemas::EducationPathStep> step(std::string type, std::int64_t number = 0, bool done = false) {
  auto s = std::make_shared<schemas::EducationPathStep>();
  s->number = number;
  s->systemChecked = done;
  if (!type.empty()) {
    s->edges.educationPathStepType = std::make_shared<schemas::EducationPathStepType>();
    s->edges.educationPathStepType->type = type;
  }
  return s;
}

TEST(StudentViewRules, aStepSaysWhatItAsksForByItsType) {
  // The static local runs the display and text setup once per process, even when the test is
  // repeated.
  static const bool initialised = [] {
    ui_test::openDisplay();
    intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
    return true;
  }();
  (void)initialised;
  struct Case {
    const char* type;
    std::optional<std::int64_t> years, months, courseMinutes;
    const char* text;
  };
  // Course minutes become hours with at most one decimal: 45 / 60 = 0.75 is shown as 0,8h, while
  // 120 gives 2h without a decimal. Missing minutes count as 0. An age of 0 years and 0 months is
  // treated like a missing one. The last two cases carry 120 minutes as well, but only the course
  // type turns them into text.
  for (const Case& c :
       {Case{"minimum_age", 17, std::nullopt, std::nullopt, "17 Jahre"},
        Case{"minimum_age", 17, 6, std::nullopt, "17 Jahre 6 Monate"},
        Case{"minimum_age", 1, 1, std::nullopt, "1 Jahr 1 Monat"},
        Case{"minimum_age", std::nullopt, std::nullopt, std::nullopt, "?"}, Case{"minimum_age", 0, 0, std::nullopt, "?"},
        Case{"course", {}, {}, 45, "0,8h"}, Case{"course", {}, {}, 90, "1,5h"}, Case{"course", {}, {}, 120, "2h"},
        Case{"course", {}, {}, std::nullopt, "0h"}, Case{"driving_lesson", {}, {}, 120, ""}, Case{"", {}, {}, 120, ""}}) {
    auto s = step(c.type);
    s->minimumAgeYears = c.years, s->minimumAgeMonths = c.months, s->courseLessonAmount = c.courseMinutes;
    EXPECT_EQ(stepToValidate(*s), c.text) << c.type;
  }
  // The text of this type comes from the linked document type. Until that edge is set the result
  // is an empty string, so the step can be shown before its document is known.
  auto document = step("document_hand_in");
  EXPECT_EQ(stepToValidate(*document), "");
  document->edges.documentType = std::make_shared<schemas::DocumentType>();
  document->edges.documentType->type = "Sehtest";
  EXPECT_EQ(stepToValidate(*document), "Sehtest");
  EXPECT_EQ(educationPathStepIcon(*step("course")), "slideshow");
  // A type the icon table does not know falls back to the check mark, while a step without any
  // type gets a different icon.
  EXPECT_EQ(educationPathStepIcon(*step("something_new")), "check");
  EXPECT_EQ(educationPathStepIcon(*step("")), "view-more-horizontal-symbolic");
}

TEST(StudentViewRules, aStepIsReachableOnceEveryRequiredStepIsDone) {
  // Only number 1 is done; numbers 2 and 3 are open.
  records::List<schemas::EducationPathStep> steps{step("course", 1, true), step("pre_exam", 2, false), step("x", 3)};
  auto requiring = [](std::vector<std::int64_t> numbers) {
    auto s = step("theoretical_exam", 9);
    s->edges.requiredSteps.emplace();
    // The required steps carry just a number and are themselves not done. The answer for {1} can
    // therefore be true only if the rule looks the number up in the full list and reads the state
    // there.
    for (auto n : numbers) s->edges.requiredSteps->push_back(step("", n));
    return s;
  };
  EXPECT_TRUE(hasAllRequiredSteps(steps, *requiring({1})));
  EXPECT_FALSE(hasAllRequiredSteps(steps, *requiring({1, 2})));
  EXPECT_TRUE(hasAllRequiredSteps(steps, *requiring({})));
  EXPECT_TRUE(hasAllRequiredSteps(steps, *requiring({7})));  // a number no step has asks nothing
  auto manual = step("x");
  // systemChecked is still false here, so either flag alone is enough to count a step as checked.
  manual->manuallyChecked = true;
  EXPECT_TRUE(checked(*manual));
}

TEST(StudentViewRules, onlyInvoicesNotFullyPaidAreListedWithGroupedAmounts) {
  schemas::Purchase purchase;
  purchase.edges.invoices.emplace();
  // The first invoice is paid in full, 100 of 100, and must drop out; the second still lacks 1150
  // and stays.
  for (auto [paid, total] : {std::pair{100.0, 100.0}, std::pair{50.0, 1200.0}}) {
    auto invoice = std::make_shared<schemas::Invoice>();
    invoice->paidAmount = paid, invoice->totalPriceGross = total;
    purchase.edges.invoices->push_back(invoice);
  }
  auto open = openInvoices(purchase);
  // This has to stop the test on failure, because the lines below index the first element.
  ASSERT_EQ(open.size(), 1u);
  // Without an invoice date the text in front is empty but the dash stays, so the subtitle begins
  // with a space.
  EXPECT_EQ(invoiceSubtitle(*open[0]), " - € 50,00 / € 1 200,00");
  open[0]->invoiceDate = records::parseIso8601("2026-11-03T00:00:00.000Z");
  EXPECT_EQ(invoiceSubtitle(*open[0]), "3. November 2026 - € 50,00 / € 1 200,00");
  // Rounding to two decimals comes before grouping: 999.999 becomes 1000.00 and only then gets its
  // thousands gap. Grouping first would see three digits and miss it.
  for (auto [amount, text] : {std::pair{1234.5, "1 234,50"}, std::pair{0.0, "0,00"}, std::pair{999.999, "1 000,00"},
                              std::pair{1234567.0, "1 234 567,00"}})
    EXPECT_EQ(formatGroupedAmount(amount), text);
}

TEST(StudentViewRules, aLogbookTileShowsRoundedKilometresAndTheInspectionTrip) {
  schemas::LogbookList list;
  EXPECT_EQ(logbookSubtitle(list), "0 km");
  EXPECT_EQ(inspectionTripSuffix(list), "");
  // 1234.6 is rounded to 1235, not cut to 1234, and unlike the invoice amounts it gets no
  // thousands gap.
  list.drivenKilometers = 1234.6;
  list.finishedInspectionTrip = records::parseIso8601("2026-10-01T10:00:00.000Z");
  EXPECT_EQ(logbookSubtitle(list), "1235 km");
  EXPECT_EQ(inspectionTripSuffix(list), "(01.10.2026)");
}

}  // namespace
}  // namespace teacher
