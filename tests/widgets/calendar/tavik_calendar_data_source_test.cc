// The employee calendars' data source: which ranges it fetches and when, how it merges what comes
// back, and how it turns the four kinds of records into entries. Fetches are fakes that answer
// when the test says so; the device's zone is New York's.
#include "widgets/calendar/tavik_calendar_data_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "fixed_clock.h"
#include "models/records/json.h"
#include "platform/async/one_shot.h"

namespace {

using namespace calendar;

// Runs during static initialization, before main starts any test, so every conversion to local
// time in this program sees New York. The value itself is never read; only the side effect counts,
// and tzset makes the C library pick up the new TZ.
const bool kNewYorkZone = [] {
  setenv("TZ", "America/New_York", 1);
  tzset();
  return true;
}();

// The literals in this file all end in Z, so the instants built here are UTC ones. Tests that need
// a local instant wrap the micros in Instant::local themselves.
records::Instant at(const char* iso) { return records::parseIso8601(iso); }
// Midnight UTC of a day of March 2026; day 0 is the last of February.
records::Instant march(int day) {
  // Counts whole 24-hour days in UTC, so New York's change to summer time on 8 March does not
  // shift any boundary. march(10) is 9 * 86,400,000,000 microseconds after the first; the LL keeps
  // the product in 64 bits.
  return records::Instant::utc(at("2026-03-01T00:00:00Z").micros + (day - 1) * 86'400'000'000LL);
}
DateRange days(int from, int to) { return {march(from), march(to)}; }

// Writes ranges as day numbers counted from march(0), so days(1, 5) reads "(1-5)" and an empty
// list reads "". The division drops any part of a day, so this is exact only for ranges that start
// and end at midnight UTC.
std::string describe(const std::vector<DateRange>& ranges) {
  std::string out;
  for (const auto& r : ranges) {
    out += "(" + std::to_string((r.start.micros - march(0).micros) / 86'400'000'000LL) + "-" +
           std::to_string((r.end.micros - march(0).micros) / 86'400'000'000LL) + ")";
  }
  return out;
}

// The id sits on the attached driving lesson, which is where the merge by id finds it. The entry
// has no length, since from and to are equal, and a test that gives no name can recognise the
// entry by its id.
std::shared_ptr<TavikAppointment> entry(const std::string& id, records::Instant from, const std::string& name = "") {
  auto lesson = std::make_shared<schemas::DrivingLesson>();
  lesson->id = id;
  auto e = std::make_shared<TavikAppointment>();
  e->drivingLesson = lesson;
  e->from = from;
  e->to = from;
  e->eventName = name.empty() ? id : name;
  return e;
}

// A source whose fetches wait until the test answers them, one call per fetched range.
class ScriptedSource : public TavikCalendarDataSource {
 public:
  // One fetch as the test sees it. The list of calls and the suspended fetch share it, so it
  // outlives a calls.clear() while the fetch is still waiting.
  struct Call {
    DateRange range;
    std::shared_ptr<async::OneShot> answered = std::make_shared<async::OneShot>();
    bool fail = false;
    Appointments answer;
    void succeed(Appointments with = {}) {
      // The answer has to be stored before the event fires: firing resumes the waiting fetch at
      // once, inside this call, and the fetch then reads the answer.
      answer = std::move(with);
      answered->fire();
    }
    void failWith() {
      // Set before firing for the same reason: the resumed fetch looks at this flag first.
      fail = true;
      answered->fire();
    }
  };

  ScriptedSource() : TavikCalendarDataSource(intl::kTextsAsWritten) {
    // Keeps only the kind and the length of the list for each notification. The listener holds
    // this, so the source must stay where it was constructed.
    setChangeListener([this](ChangeKind kind, const Appointments& list) { changes.emplace_back(kind, list.size()); });
  }
  // Read at the moment a fetch begins. While true, a fetch returns its empty answer without
  // waiting; changing it later does not release a fetch that already waits.
  bool answerAtOnce = true;
  std::vector<std::shared_ptr<Call>> calls;
  std::vector<std::pair<ChangeKind, std::size_t>> changes;

  // Lists the ranges in the order they were asked for, without merging them, so a range fetched
  // twice shows up twice.
  std::string fetched() const {
    std::vector<DateRange> ranges;
    for (const auto& call : calls) ranges.push_back(call->range);
    return describe(ranges);
  }

 protected:
  async::Task<Appointments> fetchAppointments(DateRange range) override {
    auto call = std::make_shared<Call>();
    call->range = range;
    // Recorded before any waiting, so the test can find the call and answer it while the fetch is
    // suspended.
    calls.push_back(call);
    if (!answerAtOnce) co_await async::untilFired(call->answered);
    // Thrown after the wait, so the failure reaches the source through the awaited task, as a lost
    // connection would.
    if (call->fail) throw std::runtime_error("connection lost");
    co_return call->answer;
  }
};

std::vector<std::string> names(const Appointments& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e->eventName);
  return out;
}

// The fourth case holds the trap: 2-4 lies inside 1-8 and must not pull the end back to 4, or 7-12
// would no longer join. The result runs to 12, and 14-15 stays apart because it starts after that.
TEST(CalendarRanges, mergeJoinsOverlappingAndTouchingRangesInOrder) {
  const struct {
    std::vector<DateRange> in;
    const char* merged;
  } cases[] = {
      {{}, ""},
      {{days(1, 5), days(5, 9)}, "(1-9)"},
      {{days(6, 9), days(1, 3)}, "(1-3)(6-9)"},
      {{days(1, 8), days(2, 4), days(7, 12), days(14, 15)}, "(1-12)(14-15)"},
      {{days(3, 4), days(3, 4)}, "(3-4)"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(mergeRanges(c.in)), c.merged) << describe(c.in);
}

// The known ranges may come unsorted: for 0-10 with 6-9 and 1-3 known, the gaps are 0-1, 3-6 and
// 9-10. Known ranges outside the request must add nothing, and one that only touches its end, such
// as 5-9 for 1-5, takes nothing away.
TEST(CalendarRanges, missingPartsAreTheGapsInsideTheRequest) {
  const struct {
    DateRange request;
    std::vector<DateRange> known;
    const char* missing;
  } cases[] = {
      {days(5, 20), {days(1, 10)}, "(10-20)"},
      {days(2, 8), {days(1, 10)}, ""},
      {days(0, 10), {days(6, 9), days(1, 3)}, "(0-1)(3-6)(9-10)"},
      {days(0, 10), {}, "(0-10)"},
      {days(4, 5), {days(1, 3), days(6, 9)}, "(4-5)"},
      {days(1, 5), {days(1, 5)}, ""},
      {days(1, 5), {days(5, 9)}, "(1-5)"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(missingRanges(c.request, c.known)), c.missing) << describe({c.request});
}

TEST(CalendarDataSource, fetchesOnlyTheGapsOneAfterAnother) {
  ScriptedSource source;
  async::runUntilDone(source.handleLoadMore(march(1), march(3)));
  async::runUntilDone(source.handleLoadMore(march(6), march(9)));
  EXPECT_EQ(describe(source.loadedRanges()), "(1-3)(6-9)");

  source.answerAtOnce = false;
  // Drops the two calls that set up the loaded ranges, so the indexes and fetched() below speak of
  // the gaps alone.
  source.calls.clear();
  auto request = source.handleLoadMore(march(0), march(10));
  request.start();
  // The second gap is asked for only when the first has come back.
  ASSERT_EQ(source.fetched(), "(0-1)");
  // All three gaps are marked as loading as soon as the request starts, though only the first has
  // been asked for. That keeps another request from fetching the later ones meanwhile.
  EXPECT_EQ(describe(source.loadingRanges()), "(0-1)(3-6)(9-10)");
  // Answering resumes the request within this call, which goes on to ask for 3-6. So calls[1]
  // exists only after this line, and calls[2] only after calls[1] is answered.
  source.calls[0]->succeed({entry("a", march(0))});
  ASSERT_EQ(source.fetched(), "(0-1)(3-6)");
  source.calls[1]->succeed();
  source.calls[2]->succeed({entry("b", march(9))});
  ASSERT_TRUE(request.done());
  // The gaps close the holes between 1-3 and 6-9, so the five touching pieces merge into one
  // range.
  EXPECT_EQ(describe(source.loadedRanges()), "(0-10)");
  EXPECT_TRUE(source.loadingRanges().empty());
  EXPECT_EQ(names(source.entries()), (std::vector<std::string>{"a", "b"}));

  // Inside what is loaded: no fetch, and the view hears of no new entries.
  source.changes.clear();
  // answerAtOnce is still false, so a fetch made here would be left waiting for an answer; the
  // request can finish because it makes none. The view still gets one notification, an add of zero
  // entries, as the reply to its request.
  async::runUntilDone(source.handleLoadMore(march(2), march(8)));
  EXPECT_EQ(source.calls.size(), 3u);
  ASSERT_EQ(source.changes.size(), 1u);
  EXPECT_EQ(source.changes[0], std::make_pair(TavikCalendarDataSource::ChangeKind::add, std::size_t(0)));
}

TEST(CalendarDataSource, aRangeBeingFetchedIsNotFetchedTwiceAndAFailedOneIsFetchedAgain) {
  ScriptedSource source;
  source.answerAtOnce = false;
  auto first = source.handleLoadMore(march(1), march(10));
  first.start();
  // The view asks again while the first fetch runs: only what it does not cover, touching it.
  auto second = source.handleLoadMore(march(5), march(20));
  second.start();
  // The second request covers 5-20, but 5-10 is already on its way, which leaves 10-20.
  EXPECT_EQ(source.fetched(), "(1-10)(10-20)");
  EXPECT_EQ(describe(source.loadingRanges()), "(1-20)");

  source.changes.clear();
  source.calls[0]->failWith();
  // The exception ends the request normally: the task is done and nothing is rethrown to the
  // view's side.
  EXPECT_TRUE(first.done());
  EXPECT_TRUE(source.changes.empty());  // a failed range tells the view nothing
  // The failed range leaves the loading list without entering the loaded one, which is what makes
  // it count as missing later. The other request's range is untouched.
  EXPECT_EQ(describe(source.loadingRanges()), "(10-20)");
  source.calls[1]->succeed({entry("late", march(12))});
  EXPECT_TRUE(second.done());
  EXPECT_EQ(describe(source.loadedRanges()), "(10-20)");
  EXPECT_TRUE(source.loadingRanges().empty());

  // The failed part is missing again, and only it.
  auto retry = source.handleLoadMore(march(1), march(20));
  retry.start();
  // 10-20 is loaded by now, so a request for 1-20 asks only for 1-10 again.
  EXPECT_EQ(source.fetched(), "(1-10)(10-20)(1-10)");
  source.calls[2]->succeed();
  EXPECT_TRUE(retry.done());
  EXPECT_EQ(describe(source.loadedRanges()), "(1-20)");
}

TEST(CalendarDataSource, clearForgetsEverythingAndDropsAnswersToEarlierRequests) {
  ScriptedSource source;
  async::runUntilDone(source.handleLoadMore(march(1), march(10)));
  source.answerAtOnce = false;
  auto pending = source.handleLoadMore(march(10), march(20));
  pending.start();
  // Called while 10-20 is still being fetched, so that its answer arrives in a source that has
  // since been emptied.
  source.clear();
  EXPECT_TRUE(source.loadedRanges().empty());
  EXPECT_TRUE(source.loadingRanges().empty());
  // The view is told with a reset of an empty list, not with an add, so it drops what it shows.
  EXPECT_EQ(source.changes.back(), std::make_pair(TavikCalendarDataSource::ChangeKind::reset, std::size_t(0)));

  // The late answer lets the request run to its end, but neither its entry nor its range may be
  // taken in. Otherwise an entry from before the clear would reappear and its range would count as
  // loaded.
  source.calls[1]->succeed({entry("stale", march(11))});
  EXPECT_TRUE(pending.done());
  EXPECT_TRUE(source.entries().empty());
  EXPECT_TRUE(source.loadedRanges().empty());

  // The same range again after clear is fetched again.
  source.answerAtOnce = true;
  async::runUntilDone(source.handleLoadMore(march(1), march(10)));
  EXPECT_EQ(source.fetched(), "(1-10)(10-20)(1-10)");
}

TEST(CalendarDataSource, mergeByIdKeepsTheLastFetchedInItsStartsPlace) {
  ScriptedSource source;
  // Given out of order on purpose: the held list is sorted by start, so day 2 comes before 10 and
  // 12.
  source.addAppointments({entry("x", march(10), "x first"), entry("a", march(2)), entry("c", march(12))});
  EXPECT_EQ(names(source.entries()), (std::vector<std::string>{"a", "x first", "c"}));
  source.addAppointments({entry("b", march(5)), entry("x", march(11), "x again")});
  // The newer x replaces the held one and moves from day 10 to day 11, which is still between b on
  // day 5 and c on day 12.
  EXPECT_EQ(names(source.entries()), (std::vector<std::string>{"a", "b", "x again", "c"}));
  // An answer that replaces a held entry is reported as a reset with the whole list, here four
  // entries, since an add could not tell the view that one has changed.
  EXPECT_EQ(source.changes.back(), std::make_pair(TavikCalendarDataSource::ChangeKind::reset, std::size_t(4)));

  // Entries without an id all share the empty one.
  auto idless = [](int day) {
    // None of the four records is attached, so there is nothing to take an id from.
    auto e = std::make_shared<TavikAppointment>();
    e->from = march(day);
    e->eventName = "idless " + std::to_string(day);
    return e;
  };
  source.addAppointments({idless(1), idless(3)});
  // The two collide within a single batch and the later one wins, so only day 3 remains, between a
  // on day 2 and b on day 5.
  EXPECT_EQ(names(source.entries()), (std::vector<std::string>{"a", "idless 3", "b", "x again", "c"}));

  // One answer moving a held entry twice, beside another held one replaced in place.
  source.addAppointments(
      {entry("x", march(4), "x third"), entry("c", march(12), "c again"), entry("x", march(6), "x last")});
  // Starting from day 11, x goes to day 4 and then to day 6, and must appear once, after b on day
  // 5. The replacement of c between the two moves must not be lost or misplaced.
  EXPECT_EQ(names(source.entries()), (std::vector<std::string>{"a", "idless 3", "b", "x last", "c again"}));
}

// The result takes the start's date and the end's hour, minute and second, while the fraction
// comes from the start: 09:00:00.250 with an end at 10:30:15 gives 10:30:15.250. In the midnight
// case 00:30 on 1 March would lie before 23:00, so the end is kept as it is. In the local case,
// taking 48 hours off the end would give 15:00 UTC, the start itself, so the clock time has to be
// read in the zone.
TEST(CalendarDataSource, remapEndToStartDayKeepsTheStartsDateUnlessThatEndsBeforeTheStart) {
  const struct {
    records::Instant start;
    records::Instant end;
    const char* expected;
  } cases[] = {
      {at("2026-03-01T09:00:00.250Z"), at("2026-03-03T10:30:15Z"), "2026-03-01T10:30:15.250Z"},
      {at("2026-03-01T09:00:00Z"), at("2026-03-01T10:00:00Z"), "2026-03-01T10:00:00.000Z"},
      // Over midnight: the real end stays.
      {at("2026-03-01T23:00:00Z"), at("2026-03-02T00:30:00Z"), "2026-03-02T00:30:00.000Z"},
      // Local instants are read on the device's clock: 10:00 on 7 March (EST) and 11:00 on
      // 9 March (EDT) in New York give 11:00 on 7 March, 16:00 UTC.
      {records::Instant::local(at("2026-03-07T15:00:00Z").micros),
       records::Instant::local(at("2026-03-09T15:00:00Z").micros), "2026-03-07T16:00:00.000Z"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(records::CustomDateTimeConverter::toJson(remapEndToStartDay(c.start, c.end)), c.expected)
        << records::CustomDateTimeConverter::toJson(c.start);
  // The start decides the kind of the result: a local start with a UTC end gives a local instant.
  EXPECT_FALSE(
      remapEndToStartDay(records::Instant::local(at("2026-03-07T15:00:00Z").micros), at("2026-03-07T18:00:00Z")).isUtc);
}

template <class T>
records::List<T> listOf(const char* json) {
  // The parsed JSON is a temporary that lives until the end of this statement, long enough for
  // parseList to build the records from it.
  return T::parseList(records::parseJson(json).as_array());
}

TEST(CalendarMappers, drivingLessonsNameTheirTypesParticipantsAndPlace) {
  // The colours depend on the current time, so the clock stands at noon on 10 March for as long as
  // this guard is in scope.
  fixed_clock::Guard clock(at("2026-03-10T12:00:00Z").micros);
  TavikCalendarDataSource source(intl::kTextsAsWritten);
  const auto lessons = listOf<schemas::DrivingLesson>(R"([
    {"id": "d1", "start": "2026-03-10T08:00:00Z", "end": "2026-03-10T09:40:00Z", "edges": {
      "start_location": {"id": "l", "name": "Fahrschule Mitte"},
      "driving_lesson_students": [
        {"id": "p1", "numbers": [3, 4], "edges": {
          "student": {"id": "s1", "firstname": "Anna", "surname": "Berger"},
          "education_path": {"id": "e", "name": "b", "display_name": "B"},
          "driving_lesson_types": [{"id": "t1", "designation": " Autobahn"}, {"id": "t2", "designation": "Nacht "}]}},
        {"id": "p2", "numbers": [7], "edges": {"student": {"id": "s2", "firstname": "Ben", "surname": "Crn"}}},
        {"id": "p3", "numbers": [1]}]}},
    {"id": "d2", "start": "2026-03-10T23:00:00Z", "end": "2026-03-11T00:30:00Z"},
    {"id": "d3", "start": "2026-03-10T10:00:00Z", "end": "2026-03-10T11:00:00Z",
     "edges": {"driving_lesson_students": [{"id": "p", "edges": {"driving_lesson_types": []}}]}}
  ])");
  const auto entries = source.mapDrivingLessons(lessons);
  ASSERT_EQ(entries.size(), 3u);
  // The types' designations are trimmed before they are joined: " Autobahn" and "Nacht " come
  // without their outer spaces.
  EXPECT_EQ(entries[0]->eventName, "Autobahn, Nacht");
  // One line for each participant with a student. Ben has no education path, so only his number is
  // in the brackets, and p3 has no student and gets no line.
  EXPECT_EQ(entries[0]->notes, "Anna Berger (B 3, 4)\nBen Crn (7)");
  EXPECT_EQ(entries[0]->location, "Fahrschule Mitte");
  // Green because the lesson ended at 09:40, before the fixed noon; d2 starts at 23:00 and is
  // orange.
  EXPECT_EQ(entries[0]->background, kAppointmentGreen);
  // Compares pointers: the entry shares the record it was made from and does not hold a copy.
  EXPECT_EQ(entries[0]->drivingLesson, lessons[0]);
  EXPECT_EQ(entries[0]->id(), "d1");
  EXPECT_FALSE(entries[0]->isAllDay);

  EXPECT_EQ(entries[1]->eventName, "Fahrstunde");
  EXPECT_EQ(entries[1]->notes, "");
  EXPECT_FALSE(entries[1]->location);
  // A lesson that runs past midnight keeps its end on the next day.
  EXPECT_EQ(records::CustomDateTimeConverter::toJson(entries[1]->to), "2026-03-11T00:30:00.000Z");
  EXPECT_EQ(entries[1]->background, kAppointmentOrange);
  // A participant with an empty list of types leads to the same fallback name as a lesson with no
  // participants at all.
  EXPECT_EQ(entries[2]->eventName, "Fahrstunde");
}

TEST(CalendarMappers, courseLessonsExamListsAndTimeEntries) {
  fixed_clock::Guard clock(at("2026-03-10T12:00:00Z").micros);
  TavikCalendarDataSource source(intl::kTextsAsWritten);
  const auto lessons = listOf<schemas::CourseLesson>(R"([
    {"id": "c1", "start": "2026-03-09T17:00:00Z", "end": "2026-03-09T19:00:00Z",
     "edges": {"course_lesson_students": [{"id": "a", "present": false}, {"id": "b", "present": true}]}},
    {"id": "c2", "start": "2026-03-09T17:00:00Z", "end": "2026-03-09T19:00:00Z",
     "edges": {"course_lesson_students": [{"id": "a", "present": true}]}},
    {"id": "c3", "start": "2026-03-09T17:00:00Z", "end": "2026-03-09T19:00:00Z"},
    {"id": "c4", "start": "2026-03-10T11:00:00Z", "end": "2026-03-10T12:00:00Z"}
  ])");
  const auto courses = source.mapCourseLessons(lessons);
  std::vector<toolkit::Color> colors;
  for (const auto& e : courses) colors.push_back(e->background);
  // For lessons that are over, one absent student (c1) or no students at all (c3) gives red, and
  // green needs everyone present (c2). c4 ends exactly at the fixed noon and is still orange, so
  // an end equal to the current time does not count as past.
  EXPECT_EQ(colors, (std::vector<toolkit::Color>{kAppointmentRed, kAppointmentGreen, kAppointmentRed, kAppointmentOrange}));
  EXPECT_EQ(courses[0]->eventName, "Kursstunde");
  // Notes stay unset here, unlike those of a driving lesson without participants, which are an
  // empty string.
  EXPECT_FALSE(courses[0]->notes);

  const auto exams = source.mapExamLists(listOf<schemas::ExamList>(R"([
    {"id": "e1", "start": "2026-03-12T08:00:00Z", "end": "2026-03-12T12:00:00Z", "edges": {"exam_list_type": {"id": 1,
      "edges": {"designations": [{"id": 1, "value": "Theoretical", "language_id": "en"},
                                 {"id": 2, "value": "Theoretisch", "language_id": "de"}]}}}},
    {"id": "e2", "edges": {"exam_list_type": {"id": 2, "edges": {"designations": [{"id": 3, "value": "Practical", "language_id": "en"}]}}}}
  ])"));
  // The name is the German designation with "e Prüfung" appended, wherever it stands in the list:
  // "Theoretisch" is second in e1 and is still the one used. e2 has only an English one, so the
  // suffix stands alone.
  EXPECT_EQ(names(exams), (std::vector<std::string>{"Theoretische Prüfung", "e Prüfung"}));
  EXPECT_EQ(exams[0]->background, kAppointmentOrange);

  const auto times = source.mapEmployeeTimeEntries(listOf<schemas::EmployeeTimeEntry>(R"([
    {"id": "t1", "name": "Nachtdienst", "start": "2026-03-10T22:00:00Z", "end": "2026-03-11T06:00:00Z",
     "edges": {"time_entry_type": {"id": "x", "name": "Bereitschaft"}}},
    {"id": "t2", "start": "2026-03-10T08:00:00Z", "end": "2026-03-10T09:00:00Z"}
  ])"));
  // An entry's own name comes first, and "Zeiteintrag" stands in for a missing one. The name of
  // the type goes into the notes.
  EXPECT_EQ(names(times), (std::vector<std::string>{"Nachtdienst", "Zeiteintrag"}));
  EXPECT_EQ(times[0]->notes, "Bereitschaft");
  EXPECT_EQ(records::CustomDateTimeConverter::toJson(times[0]->to), "2026-03-11T06:00:00.000Z");
  EXPECT_EQ(times[1]->background, kAppointmentGreen);
  EXPECT_FALSE(times[1]->notes);
}

using AppointmentsAnswer = async::Task<std::shared_ptr<models::EmployeeAppointments>>;
// Takes the pointer by value, so the coroutine's frame owns the answer until the task is awaited.
AppointmentsAnswer answered(std::shared_ptr<models::EmployeeAppointments> answer) { co_return answer; }
// The co_return that is never reached is what makes this a coroutine. Without it the exception
// would leave the call to fetch itself instead of being delivered through the task.
AppointmentsAnswer failing() {
  throw std::runtime_error("server error");
  co_return nullptr;
}

TEST(EmployeeCalendarDataSource, asksForTheRangesDaysAndMapsTheAnswerInCalendarOrder) {
  fixed_clock::Guard clock(at("2026-03-10T12:00:00Z").micros);
  std::vector<std::string> asked;
  auto fetch = [&asked](std::string id, std::string start, std::string end) {
    asked.push_back(id + " " + start + " " + end);
    // The request is noted before this, so the failed range appears in asked but not among the
    // loaded ranges.
    if (start == "21.03.2026") return failing();
    // Both answers hold the lesson of the 10th, the second with a new type.
    const std::string type = start == "01.03.2026" ? "Stadt" : "Autobahn";
    // The start date goes into the ids of the exam list, course lesson and time entry, so these
    // differ between the two answers. The driving lesson is d10 in both, so the second answer has
    // to replace it.
    return answered(models::EmployeeAppointments::fromJson(records::parseJson(R"({
      "driving_lessons": [{"id": "d10", "start": "2026-03-10T08:00:00Z", "end": "2026-03-10T09:00:00Z",
        "edges": {"driving_lesson_students": [{"id": "p", "edges": {"driving_lesson_types": [{"id": "t", "designation": ")" +
                                                                              type + R"("}]}}]}}],
      "exam_lists": [{"id": "e)" + start + R"(", "start": "2026-03-10T07:00:00Z", "end": "2026-03-10T11:00:00Z"}],
      "courses": [{"id": "k", "name": "Intensivkurs", "edges": {"course_lessons": [
        {"id": "c)" + start + R"(", "start": "2026-03-10T06:00:00Z", "end": "2026-03-10T07:00:00Z"}]}}],
      "employee_time_entries": [{"id": "t)" + start + R"(", "start": "2026-03-10T05:00:00Z", "end": "2026-03-10T06:00:00Z"}]
    })")
                                                               .as_object()));
  };
  auto employee = std::make_shared<schemas::Employee>();
  employee->id = "emp-7";
  EmployeeCalendarDataSource source(fetch, employee, intl::kTextsAsWritten);
  EXPECT_TRUE(source.loadsLazily());

  async::runUntilDone(source.handleLoadMore(march(1), march(10)));
  async::runUntilDone(source.handleLoadMore(march(10), march(21)));
  async::runUntilDone(source.handleLoadMore(march(21), march(25)));
  // Days are sent as dd.mm.yyyy. The bounds are midnight UTC and must be written by their UTC
  // date: in New York, march(1) is still the evening of 28 February.
  EXPECT_EQ(asked, (std::vector<std::string>{"emp-7 01.03.2026 10.03.2026", "emp-7 10.03.2026 21.03.2026",
                                             "emp-7 21.03.2026 25.03.2026"}));
  EXPECT_EQ(describe(source.loadedRanges()), "(1-21)");

  const auto& entries = source.entries();
  std::vector<std::string> ids;
  for (const auto& e : entries) ids.push_back(e->id());
  // Sorted by start across the kinds, from the time entries at 05:00 to the lesson at 08:00. Where
  // the starts are equal, the entry fetched first stays first.
  EXPECT_EQ(ids, (std::vector<std::string>{"t01.03.2026", "t10.03.2026", "c01.03.2026", "c10.03.2026", "e01.03.2026",
                                           "e10.03.2026", "d10"}));
  EXPECT_EQ(entries.back()->eventName, "Autobahn");  // the lesson of the 10th once, as fetched last
  EXPECT_EQ(entries[2]->notes, "Intensivkurs");
  // This source turns the records' UTC times into local ones. Only the flag changes, not the
  // moment: the view's item below still starts at 08:00 UTC.
  for (const auto& e : entries) EXPECT_FALSE(e->from.isUtc || e->to.isUtc) << e->id();

  // What the calendar view reads at a position.
  ASSERT_EQ(source.count(), entries.size());
  const calendar_view::CalendarItem last = source.item(entries.size() - 1);
  EXPECT_EQ(last.subject, "Autobahn");
  EXPECT_EQ(last.start, at("2026-03-10T08:00:00Z").micros);
  EXPECT_EQ(last.end, at("2026-03-10T09:00:00Z").micros);
  // The item carries the plain ARGB number of the entry's colour, green here because the lesson
  // was over at 09:00.
  EXPECT_EQ(last.color, kAppointmentGreen.argb);
  EXPECT_FALSE(last.allDay);
}

TEST(StudentCalendarDataSource, holdsItsRecordsFromTheStartAndFetchesNothing) {
  fixed_clock::Guard clock(at("2026-03-10T12:00:00Z").micros);
  // The records go in by kind, with course lessons first, but come out by start: the 11th, the
  // 12th, the 13th.
  StudentCalendarDataSource source(
      listOf<schemas::CourseLesson>(R"([{"id": "c", "start": "2026-03-12T17:00:00Z", "end": "2026-03-12T19:00:00Z"}])"),
      listOf<schemas::DrivingLesson>(R"([{"id": "d", "start": "2026-03-11T08:00:00Z", "end": "2026-03-11T09:00:00Z"}])"),
      listOf<schemas::ExamList>(R"([{"id": "e", "start": "2026-03-13T08:00:00Z", "end": "2026-03-13T09:00:00Z"}])"),
      intl::kTextsAsWritten);
  EXPECT_FALSE(source.loadsLazily());
  std::vector<std::string> ids;
  for (const auto& e : source.entries()) ids.push_back(e->id());
  EXPECT_EQ(ids, (std::vector<std::string>{"d", "c", "e"}));
  EXPECT_TRUE(source.entries()[0]->from.isUtc);  // as the records hold them

  // The request still ends normally and its range is booked as loaded, although the entries stay
  // the three given at construction.
  async::runUntilDone(source.handleLoadMore(march(1), march(31)));
  EXPECT_EQ(describe(source.loadedRanges()), "(1-31)");
  EXPECT_EQ(source.entries().size(), 3u);
}

}  // namespace
