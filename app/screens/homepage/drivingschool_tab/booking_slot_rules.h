// What the booking screen's slot list derives from one cached slots answer: the slots per Vienna
// day, each day split into the few the server ranks best and the rest, the student's own busy
// days, the month calendar's tints, and the texts of a slot (details, price). No toolkit.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "intl/text_lookup.h"
#include "models/models/booking.h"
#include "models/models/education.h"
#include "platform/calendar_view/calendar_layout.h"

namespace homepage::drivingschool_tab {

using DayKey = calendar_view::Date;
using SlotPtr = std::shared_ptr<models::V2BookingSlot>;

// The calendar day of `instant` in the "Europe/Vienna" zone.
DayKey viennaDay(const records::Instant& instant);

struct SlotDay {
  DayKey day;
  std::vector<SlotPtr> slots;  // by start, earliest first
};
// The slots under the Vienna day of their start, days in order. A slot whose start has passed at
// `now` is left out (it can no longer be driven), and so is one whose start equals that of one
// seen before (in the server's order): the first one wins.
std::vector<SlotDay> groupSlotsByDay(const records::List<models::V2BookingSlot>& slots, const records::Instant& now);

// Rankings below this count as preferred.
inline constexpr double kPreferredRankingLimit = 10200;
inline constexpr std::size_t kMostPreferred = 3;

struct DaySlots {
  std::vector<SlotPtr> rest;       // by start
  std::vector<SlotPtr> preferred;  // by start
};
// Up to three best ranked slots (lower is better, none ranks last, equal ones by start) whose
// ranking is below the limit; the single best one when none is. The rest keep start order.
DaySlots splitDaySlots(const std::vector<SlotPtr>& daySlots);

// The days the student already has something on: driving lessons, reserved, completed or done
// course lessons, exams, multiphase trainings with an appointment.
std::set<DayKey> busyDays(const models::V2StudentEducation* education);

// The primary colour's opacity over a calendar day: none for an empty day, else from 0.12 for
// the emptiest to 0.55 for the fullest.
double dayTintOpacity(std::size_t count, std::size_t most);

struct SlotPriceInfo {
  std::string text;
  std::optional<std::string> label;
  bool operator==(const SlotPriceInfo&) const = default;
};
// What the slot costs beyond the student's open package: the price of the uncovered units plus
// the surcharge on the covered ones; only the surcharge ("Aufpreis") when the package covers it
// all; none without a price or when nothing is to pay.
std::optional<SlotPriceInfo> slotPriceInfo(const models::V2BookingSlot& slot, intl::TextLookup lookup = intl::kProgramTexts);
// Two decimals, a decimal comma, no thousands separator: 3.5 gives "3,50".
std::string formatPrice(double amount);

// "bis 10:50 · Maria Berger · Gruppentermin · 62,00 €": the end, the name, the group mark and
// the price, the parts that apply.
std::string slotDetails(const models::V2BookingSlot& slot, const std::optional<std::string>& name,
                        intl::TextLookup lookup = intl::kProgramTexts);

// "Heute, Mittwoch, 16. Dezember" and so on: the day in `language`, "Heute" or "Morgen" in front.
std::string dayTitle(DayKey day, DayKey today, const std::string& language, intl::TextLookup lookup = intl::kProgramTexts);

// The label of the button that shows a day's rest: "1 weitere Uhrzeit", "{count} weitere Uhrzeiten".
std::string moreTimesLabel(std::size_t count, intl::TextLookup lookup = intl::kProgramTexts);

}  // namespace homepage::drivingschool_tab
