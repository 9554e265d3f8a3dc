// The booking screen's states without a display: which body shows for what is cached, the
// service step and back, the instructor chip, and the note the sheet sends.
#include "screens/homepage/drivingschool_tab/booking_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "screens/homepage/drivingschool_tab/booking_sheet.h"

#include "new_york_zone.h"
#include "record_from_json.h"

namespace {

using namespace homepage::drivingschool_tab;

// Nothing reads this constant; it ties the file to the New York zone, and the attribute stops the
// warning about an unused variable.
[[maybe_unused]] const bool kBookingRulesZone = new_york_zone::kNewYorkZone;
constexpr intl::TextLookup kAsWritten = intl::kTextsAsWritten;

using record_from_json::read;

// Holds the data that a BookingSource points to, so it has to outlive any source taken from it.
// Unset services mean that nothing has been loaded, while an empty list means that the school
// offers none; the two lead to different bodies.
struct Fixture {
  std::optional<records::List<models::V2BookingService>> services;
  SlotCache slots;
  // Hands out addresses and not copies, so services and entries added afterwards are seen through
  // the source too. The preload counts as completed unless a case says otherwise.
  BookingSource source() {
    BookingSource s;
    s.services = &services;
    s.slots = &slots;
    s.preloadCompleted = true;
    return s;
  }
  // Puts the JSON together from plain text without escaping, so the names must not contain quotes
  // or backslashes. The first call creates the list.
  void service(std::int64_t id, const std::string& designation, const std::string& position) {
    if (!services) services.emplace();
    services->push_back(read<models::V2BookingService>(R"({"id": )" + std::to_string(id) + R"(, "designation": ")" +
                                                       designation + R"(", "position": ")" + position + R"("})"));
  }
  // The second half of the key stays empty, so there is one entry per service, and a second call
  // for the same id replaces the first.
  void entry(std::int64_t id, const std::string& json) { slots[{id, std::nullopt}] = read<models::V2BookingSlots>(json); }
};

// The answer of a service that can be booked. It holds one slot, two instructors for the chip, and
// stray blanks around "Maria" and "Berger" for the trimming.
constexpr const char* kFree =
    R"({"available": true, "instructor_choice_enabled": true, "note_enabled": true,
        "employees": [{"id": 1, "firstname": " Maria", "surname": "Berger "}, {"id": 2, "firstname": "Tobias", "surname": "Reiter"}],
        "slots": [{"key": "k", "start": "2026-07-01T08:00:00Z", "end": "2026-07-01T08:50:00Z"}]})";

// Goes through the bodies from the least to the most that is known. The title names a service once
// one is settled on, and otherwise stays the general "Fahrlektion buchen".
TEST(BookingScreenStates, theBodyFollowsWhatIsCachedAndWhatTheServerSaid) {
  const struct {
    const char* name;
    std::function<void(Fixture&, BookingSource&)> setUp;
    BookingBody body;
    const char* title;
  } cases[] = {
      {"nothing loaded", [](Fixture&, BookingSource&) {}, BookingBody::loading, "Fahrlektion buchen"},
      {"services failed with nothing cached", [](Fixture&, BookingSource& s) { s.servicesFailed = true; },
       BookingBody::servicesError, "Fahrlektion buchen"},
      {"no services", [](Fixture& f, BookingSource&) { f.services.emplace(); }, BookingBody::noService,
       "Fahrlektion buchen"},
      {"preload running, one service without an answer yet",
       [](Fixture& f, BookingSource& s) {
         f.service(51, "Fahrstunde", "B-FS");
         f.service(52, "Doppelstunde", "B-FL");
         f.entry(51, kFree);
         // Service 51 could already be booked, but while 52 may still turn out bookable it is open
         // whether a choice is needed, so the screen keeps loading.
         s.preloadCompleted = false;
       },
       BookingBody::loading, "Fahrlektion buchen"},
      {"one bookable service: its slots at once",
       [](Fixture& f, BookingSource&) {
         f.service(51, "Fahrstunde", "B-FS");
         f.service(52, "Doppelstunde", "B-FL");
         f.entry(51, kFree);
         // An answer without slots takes 52 out of the choice. One service is left, and its list
         // opens without the service step.
         f.entry(52, R"({"available": true, "slots": []})");
       },
       BookingBody::slotList, "Fahrstunde buchen"},
      {"two bookable services: the service step",
       [](Fixture& f, BookingSource&) {
         f.service(51, "Fahrstunde", "B-FS");
         f.service(52, "Doppelstunde", "B-FL");
         // Service 52 has no entry at all, yet it counts as bookable: after the preload a missing
         // answer doesn't rule a service out. That makes two, hence the step.
         f.entry(51, kFree);
       },
       BookingBody::serviceStep, "Fahrlektion buchen"},
      {"a preselection by position, ignoring case and blanks",
       [](Fixture& f, BookingSource& s) {
         f.service(51, "Fahrstunde", "B-FS");
         f.service(52, "Doppelstunde", "B-FL");
         // Trimmed and compared without case, "  b-fl " matches the position "B-FL". Neither
         // service has an answer here, so a preselection goes to the slot list without waiting for
         // one.
         s.preselection = "  b-fl ";
       },
       BookingBody::slotList, "Doppelstunde buchen"},
      {"a preselection by designation",
       [](Fixture& f, BookingSource& s) {
         f.service(51, "Fahrstunde", "B-FS");
         f.service(52, "Doppelstunde", "B-FL");
         s.preselection = "FAHRSTUNDE";
       },
       BookingBody::slotList, "Fahrstunde buchen"},
      {"none bookable, the second refused: its message",
       [](Fixture& f, BookingSource&) {
         f.service(51, "Fahrstunde", "B-FS");
         f.service(52, "Doppelstunde", "B-FL");
         f.entry(51, R"({"available": true, "slots": []})");
         // The refusal of 52 outweighs the empty list of 51: its message tells the student more
         // than "nothing free" would.
         f.entry(52, R"({"available": false, "message": "Erst nach der vierten Stunde."})");
       },
       BookingBody::refused, "Fahrlektion buchen"},
      {"every service available but none with slots",
       [](Fixture& f, BookingSource&) {
         f.service(51, "Fahrstunde", "B-FS");
         f.entry(51, R"({"available": true, "slots": []})");
       },
       BookingBody::nothingFree, "Fahrlektion buchen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // The source is taken before setUp fills the fixture, which works because it points into f.
    // setUp also gets the source itself, for the flags and the preselection.
    BookingSource source = f.source();
    c.setUp(f, source);
    const auto d = deriveBooking(source, {}, kAsWritten);
    EXPECT_EQ(d.body, c.body);
    EXPECT_EQ(d.title, c.title);
    if (c.body == BookingBody::refused) {
      // refusedEntry is followed without a check, so it is read just in the row whose body is
      // refused.
      EXPECT_EQ(d.refusedEntry->message, std::optional<std::string>("Erst nach der vierten Stunde."));
    }
  }
}

TEST(BookingScreenStates, backReturnsToTheServiceStepOnlyWhenThereWasAChoice) {
  Fixture f;
  f.service(51, "Fahrstunde", "B-FS");
  f.service(52, "Doppelstunde", "B-FL");
  f.entry(51, kFree);
  f.entry(52, kFree);
  BookingViewState state;
  // Set beforehand so that choosing a service can be seen to clear it; an instructor picked for
  // one service need not teach the next.
  state.instructorFilter = 2;
  auto d = deriveBooking(f.source(), state, kAsWritten);
  ASSERT_EQ(d.body, BookingBody::serviceStep);
  // False tells the caller to handle back itself, and the state stays as it was.
  EXPECT_FALSE(interceptBack(d, state));  // back from the step leaves the screen

  chooseService(state, 52);
  EXPECT_FALSE(state.instructorFilter);
  // The derived value is a snapshot of source and state, so it has to be worked out again after
  // each change of the state.
  d = deriveBooking(f.source(), state, kAsWritten);
  EXPECT_EQ(d.body, BookingBody::slotList);
  EXPECT_EQ(d.current->id, 52);
  EXPECT_EQ(d.title, "Doppelstunde buchen");
  // True means that back was used up here: the call takes the choice back out of the state, and
  // the next derivation shows the service step again.
  EXPECT_TRUE(interceptBack(d, state));
  d = deriveBooking(f.source(), state, kAsWritten);
  EXPECT_EQ(d.body, BookingBody::serviceStep);
  EXPECT_FALSE(interceptBack(d, state));

  // With one service there is no step to go back to.
  Fixture one;
  one.service(51, "Fahrstunde", "B-FS");
  one.entry(51, kFree);
  BookingViewState fresh;
  EXPECT_FALSE(interceptBack(deriveBooking(one.source(), fresh, kAsWritten), fresh));
}

// The chip needs both the school's consent and at least two instructors. Where it is hidden, a
// filter still in the state must not take effect, since the student would have no way to see or
// clear it. An unknown id such as 9 stays in effect and gets the general label.
TEST(BookingScreenStates, theInstructorChipNeedsTheSchoolsConsentAndTwoInstructors) {
  const struct {
    const char* name;
    const char* entry;
    std::optional<std::int64_t> filter;
    bool chip;
    std::optional<std::int64_t> effective;
    const char* label;
  } cases[] = {
      {"no filter", kFree, std::nullopt, true, std::nullopt, "Alle Fahrlehrer"},
      {"a named instructor (trimmed)", kFree, 1, true, 1, "Maria Berger"},
      {"an unknown id", kFree, 9, true, 9, "Fahrlehrer"},
      {"choice off: an earlier filter is not applied",
       R"({"available": true, "instructor_choice_enabled": false, "employees": [{"id": 1}, {"id": 2}], "slots": [{"key": "k"}]})",
       1, false, std::nullopt, "Alle Fahrlehrer"},
      {"one instructor only",
       R"({"available": true, "instructor_choice_enabled": true, "employees": [{"id": 1}], "slots": [{"key": "k"}]})", 1,
       false, std::nullopt, "Alle Fahrlehrer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.service(51, "Fahrstunde", "B-FS");
    f.entry(51, c.entry);
    BookingViewState state;
    state.instructorFilter = c.filter;
    const auto d = deriveBooking(f.source(), state, kAsWritten);
    EXPECT_EQ(d.instructorChipShown, c.chip);
    // state.instructorFilter is what was picked and effectiveFilter is what applies. In the last
    // two rows they differ: 1 was picked, none applies.
    EXPECT_EQ(d.effectiveFilter, c.effective);
    EXPECT_EQ(instructorChipLabel(d, kAsWritten), c.label);
  }
  // Before its answer the service counts as allowing notes and the instructor choice.
  Fixture loading;
  loading.service(51, "Fahrstunde", "B-FS");
  const auto d = deriveBooking(loading.source(), {}, kAsWritten);
  // The service has no entry yet, so both switches start out on and are turned off by an answer
  // that says so.
  EXPECT_TRUE(d.noteEnabled);
  EXPECT_TRUE(d.instructorChoice);
}

TEST(BookingSheetNote, aNoteOfBlanksOrWithNotesOffIsSentAsNone) {
  // Just the outer blanks go; those between the words stay.
  EXPECT_EQ(bookingNote("  bitte beim Bahnhof  ", true), std::optional<std::string>("bitte beim Bahnhof"));
  // Line breaks and tabs count as blanks too, and what is left empty becomes no note at all
  // instead of an empty text.
  EXPECT_EQ(bookingNote(" \n\t ", true), std::nullopt);
  EXPECT_EQ(bookingNote("", true), std::nullopt);
  // With notes off a text already typed is dropped.
  EXPECT_EQ(bookingNote("bitte", false), std::nullopt);
}

}  // namespace
