// The slot list's rules, read in New York so that every Vienna day differs from the device's:
// slots per day and their split, prices, busy days, tints and day titles.
#include "screens/homepage/drivingschool_tab/booking_slot_rules.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "new_york_zone.h"
#include "record_from_json.h"

namespace {

using namespace homepage::drivingschool_tab;

// Ties the file to the New York zone. A rule that used the device's zone by mistake would put
// slots near midnight on another day and fail below.
[[maybe_unused]] const bool kBookingSlotRulesZone = new_york_zone::kNewYorkZone;
constexpr intl::TextLookup kAsWritten = intl::kTextsAsWritten;

using record_from_json::read;

// The end equals the start, since grouping and splitting go by the start alone. The ranking is set
// on the finished record, so nullopt leaves it out.
std::shared_ptr<models::V2BookingSlot> slot(const std::string& key, const std::string& start,
                                            std::optional<double> ranking = std::nullopt) {
  std::string json = R"({"key": ")" + key + R"(", "start": ")" + start + R"(", "end": ")" + start + R"("})";
  auto made = read<models::V2BookingSlot>(json);
  made->ranking = ranking;
  return made;
}

// Reduces slots to their keys, so that a comparison checks both which slots are there and their
// order.
std::vector<std::string> keys(const std::vector<SlotPtr>& slots) {
  std::vector<std::string> out;
  for (const auto& s : slots) out.push_back(s->key);
  return out;
}

TEST(BookingSlots, slotsFallOnTheirViennaDayInStartOrderAndARepeatedStartIsShownOnce) {
  records::List<models::V2BookingSlot> slots{
      slot("b", "2026-07-02T06:00:00Z"),
      slot("late", "2026-07-01T23:30:00Z"),  // 01:30 on the 2nd in Vienna, 19:30 on the 1st in New York
      slot("a", "2026-07-01T08:00:00Z"),
      slot("again", "2026-07-02T06:00:00Z"),   // the same start as "b": the first one wins
      slot("winter", "2026-12-31T23:30:00Z"),  // 00:30 on New Year's Day in Vienna
  };
  // The moment lies before all the slots, so none is left out for having passed.
  const auto days = groupSlotsByDay(slots, records::parseIso8601("2026-06-30T12:00:00Z"));
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(days[0].day, (DayKey{2026, 7, 1}));
  EXPECT_EQ(keys(days[0].slots), (std::vector<std::string>{"a"}));
  EXPECT_EQ(days[1].day, (DayKey{2026, 7, 2}));
  // "late" was listed after "b" but starts at 01:30 in Vienna against 08:00, so it comes first.
  // "again" is missing because its start was already taken.
  EXPECT_EQ(keys(days[1].slots), (std::vector<std::string>{"late", "b"}));
  // Vienna is one hour ahead of UTC in winter and two in summer, so 23:30 UTC on 31 December is
  // already the next day and the next year.
  EXPECT_EQ(days[2].day, (DayKey{2027, 1, 1}));
}

// At 14:00 in Vienna the morning's slots and the one that began an hour ago are not offered; the
// one starting at this moment and the rest of the day are.
TEST(BookingSlots, aSlotWhoseStartHasPassedIsNotOffered) {
  records::List<models::V2BookingSlot> slots{
      slot("morning", "2026-12-17T06:00:00Z"),   // 07:00 in Vienna
      slot("hourAgo", "2026-12-17T12:00:00Z"),   // 13:00
      slot("now", "2026-12-17T13:00:00Z"),       // 14:00, the moment of reading
      slot("soon", "2026-12-17T13:01:00Z"),      // 14:01
      slot("tomorrow", "2026-12-18T06:00:00Z"),  // 07:00 the next day
  };
  const records::Instant now = records::parseIso8601("2026-12-17T13:00:00Z");
  const auto days = groupSlotsByDay(slots, now);
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].day, (DayKey{2026, 12, 17}));
  EXPECT_EQ(keys(days[0].slots), (std::vector<std::string>{"now", "soon"}));
  EXPECT_EQ(keys(days[1].slots), (std::vector<std::string>{"tomorrow"}));
  // A local reading of the same moment (the program's clock) draws the same line.
  const auto local = groupSlotsByDay(slots, records::Instant::local(now.micros + 1));
  // This reading is one microsecond later, which is enough for "now" to have begun and drop out.
  // The limit is therefore exact: a start equal to the moment is kept, an earlier one is not.
  EXPECT_EQ(keys(local[0].slots), (std::vector<std::string>{"soon"}));
}

// A lower ranking is better, and up to three slots below 10200 become cards. If none is below it,
// one card remains: the lowest ranking, or the earliest slot when there are no rankings. In {5, 1,
// 4, 2, 3} the rankings 1, 2 and 3 belong to s1, s3 and s4, which are then shown by start and not
// by rank.
TEST(BookingSlots, aDayShowsItsBestRankedSlotsAsCardsAndTheRestBehindAButton) {
  const struct {
    const char* name;
    std::vector<std::optional<double>> rankings;  // of slots at 08:00, 09:00, … in this order
    std::vector<std::string> preferred, rest;
  } cases[] = {
      {"one slot", {std::nullopt}, {"s0"}, {}},
      {"no rankings: the earliest alone", {std::nullopt, std::nullopt, std::nullopt}, {"s0"}, {"s1", "s2"}},
      {"10200 and above do not count", {10200, 10500, 20000}, {"s0"}, {"s1", "s2"}},
      {"the best of the too high ones", {10500, 10200}, {"s1"}, {"s0"}},
      {"three best of five in start order", {5, 1, 4, 2, 3}, {"s1", "s3", "s4"}, {"s0", "s2"}},
      {"equal rankings keep start order", {7, 7, 7, 7}, {"s0", "s1", "s2"}, {"s3"}},
      {"only those below the limit", {10199.5, 10200, 1}, {"s0", "s2"}, {"s1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SlotPtr> day;
    for (std::size_t i = 0; i < c.rankings.size(); ++i) {
      char start[64];
      // The hours are in UTC, so slot 0 at 06:00 is 08:00 in Vienna. The slots are made in
      // ascending order, as a day from groupSlotsByDay would be.
      std::snprintf(start, sizeof start, "2026-07-01T%02zu:00:00Z", 6 + i);
      day.push_back(slot("s" + std::to_string(i), start, c.rankings[i]));
    }
    const DaySlots split = splitDaySlots(day);
    EXPECT_EQ(keys(split.preferred), c.preferred);
    EXPECT_EQ(keys(split.rest), c.rest);
  }
  // The singular is used for exactly one.
  EXPECT_EQ(moreTimesLabel(1, kAsWritten), "1 weitere Uhrzeit");
  EXPECT_EQ(moreTimesLabel(2, kAsWritten), "2 weitere Uhrzeiten");
}

// Units not covered by the open package cost the full price, covered ones just the surcharge over
// the standard price. In the first row one of two units is covered: 60 + (60 - 55) = 65. With
// three open units and an amount of 1, one unit is covered, leaving 5, shown with a plus sign and
// a label. No expected value means that no price is shown.
TEST(BookingSlots, thePriceCountsTheUncoveredUnitsAndTheSurchargeOnTheCoveredOnes) {
  const struct {
    const char* json;
    std::optional<SlotPriceInfo> expected;
  } cases[] = {
      {R"({"price": 60, "standard_price": 55, "amount": 2, "open_package_amount": 1})",
       SlotPriceInfo{"65,00 €", std::nullopt}},
      {R"({"price": 60, "standard_price": 55, "amount": 1, "open_package_amount": 3, "price_designation": "Abendtarif"})",
       SlotPriceInfo{"+5,00 €", "Aufpreis Abendtarif"}},
      // clang-format off
      {R"({"price": 60, "standard_price": 55, "amount": 1, "open_package_amount": 3})", SlotPriceInfo{"+5,00 €", "Aufpreis"}},
      {R"({"price": 62, "standard_price": 62, "amount": 1, "open_package_amount": 3})", std::nullopt},
      {R"({"price": 62, "amount": 1, "open_package_amount": 1})", std::nullopt},  // no standard price: the price is it
      {R"({"price": 55.8, "standard_price": 62, "amount": 1})", SlotPriceInfo{"55,80 €", std::nullopt}},  // a discount, nothing covered
      {R"({"price": 55.8, "standard_price": 62, "amount": 1, "open_package_amount": 1})", std::nullopt},  // a discount is no surcharge
      {R"({"price": 40, "amount": 1.5, "open_package_amount": -2})", SlotPriceInfo{"60,00 €", std::nullopt}},  // a negative package covers nothing
      {R"({"standard_price": 55, "amount": 1})", std::nullopt},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto s = read<models::V2BookingSlot>(c.json);
    EXPECT_EQ(slotPriceInfo(*s, kAsWritten), c.expected);
  }
  // Two decimals with a comma, rounded (1234.567 becomes 1234,57), and no separator for the
  // thousands.
  EXPECT_EQ(formatPrice(3.5), "3,50");
  EXPECT_EQ(formatPrice(1234.567), "1234,57");

  auto group = read<models::V2BookingSlot>(
      R"({"start": "2026-07-01T08:00:00Z", "end": "2026-07-01T08:50:00Z", "planning_id": 4, "price": 62, "standard_price": 62, "amount": 1})");
  // The end is given in Vienna time, 08:50 UTC being 10:50. The planning_id is what makes it a
  // group appointment.
  EXPECT_EQ(slotDetails(*group, std::string("Maria Berger"), kAsWritten),
            "bis 10:50 · Maria Berger · Gruppentermin · 62,00 €");
  group->planningID.reset();
  group->price.reset();
  // Missing parts leave no stray separator behind, and an empty instructor name counts as missing.
  EXPECT_EQ(slotDetails(*group, std::string(), kAsWritten), "bis 10:50");
}

// The tint grows with the day's share of the fullest day. Both values fit 0.12 + 0.43 × share: a
// full share gives 0.55 and a half gives 0.335. A day without slots gets 0 and not the 0.12, and a
// fullest day of 0 gives 0 instead of a division by zero.
TEST(BookingSlots, theCalendarTintsDaysByTheirShareOfTheFullestAndMarksTheStudentsDays) {
  EXPECT_DOUBLE_EQ(dayTintOpacity(6, 6), 0.55);
  EXPECT_DOUBLE_EQ(dayTintOpacity(3, 6), 0.335);
  EXPECT_DOUBLE_EQ(dayTintOpacity(0, 6), 0);
  EXPECT_DOUBLE_EQ(dayTintOpacity(2, 0), 0);

  const auto education = read<models::V2StudentEducation>(R"({
    "driving_lessons": [{"start": "2026-07-01T22:30:00Z"}],
    "course_lessons": [{"start": "2026-07-03T08:00:00Z", "type": "reserved"},
                       {"start": "2026-07-04T08:00:00Z", "type": "suggested"},
                       {"start": "2026-07-05T08:00:00Z", "type": "suggested", "done": true},
                       {"start": "2026-07-06T08:00:00Z", "type": "completed"}],
    "exams": [{"start": "2026-07-07T08:00:00Z"}],
    "multiple_phase_trainings": [{"appointment": "2026-07-08T08:00:00Z"}, {}]
  })");
  // The driving lesson at 22:30 UTC is at 00:30 on the 2nd in Vienna. The suggested course lesson
  // of the 4th is missing because nothing is fixed yet, while the one of the 5th counts as it is
  // done. The training without an appointment adds no day.
  EXPECT_EQ(busyDays(education.get()),
            (std::set<DayKey>{{2026, 7, 2}, {2026, 7, 3}, {2026, 7, 5}, {2026, 7, 6}, {2026, 7, 7}, {2026, 7, 8}}));
  // Null stands for an education that hasn't been loaded and yields no busy days.
  EXPECT_TRUE(busyDays(nullptr).empty());

  // The second argument is today. The prefix depends on the distance in days between the two
  // dates, so the "Morgen" below also works across the turn of the year, and two days ahead has no
  // prefix.
  EXPECT_EQ(dayTitle({2026, 12, 16}, {2026, 12, 16}, "de", kAsWritten), "Heute, Mittwoch, 16. Dezember");
  EXPECT_EQ(dayTitle({2027, 1, 1}, {2026, 12, 31}, "de", kAsWritten), "Morgen, Freitag, 1. Januar");
  EXPECT_EQ(dayTitle({2027, 1, 2}, {2026, 12, 31}, "de", kAsWritten), "Samstag, 2. Januar");
}

}  // namespace
