/*
 * Turns one slots answer into what the slot list shows, keeping no state between calls apart from
 * one date pattern. Slots pass through groupSlotsByDay, which filters and sorts them, and a day's
 * slots can then go to splitDaySlots, which relies on that start order. Slots and the student's
 * own appointments are keyed by the same Vienna day, so the two can be matched. The text functions
 * take their translations from the lookup passed in.
 */
#include "screens/homepage/drivingschool_tab/booking_slot_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>

#include "screens/homepage/drivingschool_tab/student_appointments.h"
#include "ui/format/formats.h"
#include "widgets/tavik/text_params.h"

namespace homepage::drivingschool_tab {

namespace {

// A slot without a ranking counts as infinity, so it sorts last and can't pass the limit in
// splitDaySlots.
double rankingOf(const models::V2BookingSlot& slot) {
  return slot.ranking ? *slot.ranking : std::numeric_limits<double>::infinity();
}

bool byStart(const SlotPtr& a, const SlotPtr& b) { return a->start.micros < b->start.micros; }

}  // namespace

DayKey viennaDay(const records::Instant& instant) {
  const Glib::DateTime vienna = timeToAustria(instant);
  return {vienna.get_year(), vienna.get_month(), vienna.get_day_of_month()};
}

std::vector<SlotDay> groupSlotsByDay(const records::List<models::V2BookingSlot>& slots, const records::Instant& now) {
  std::unordered_set<std::int64_t> starts;
  std::vector<SlotDay> days;
  for (const auto& slot : slots) {
    // The order of the tests matters: null is ruled out before the slot is read, and a start is
    // recorded only for a slot that has not passed. A slot starting exactly at `now` stays.
    if (!slot || slot->start.micros < now.micros || !starts.insert(slot->start.micros).second) continue;
    const DayKey day = viennaDay(slot->start);
    auto it = std::find_if(days.begin(), days.end(), [&](const SlotDay& d) { return d.day == day; });
    // Inserting may move the vector's storage, so `it` is taken anew from the insert.
    if (it == days.end()) it = days.insert(days.end(), SlotDay{day, {}});
    it->slots.push_back(slot);
  }
  for (auto& day : days) std::stable_sort(day.slots.begin(), day.slots.end(), byStart);
  std::sort(days.begin(), days.end(), [](const SlotDay& a, const SlotDay& b) { return a.day < b.day; });
  return days;
}

DaySlots splitDaySlots(const std::vector<SlotPtr>& daySlots) {
  std::vector<SlotPtr> ranked = daySlots;
  // Sorts a copy, and stably: equal rankings keep the start order of the input, which the rest
  // below needs as well.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const SlotPtr& a, const SlotPtr& b) { return rankingOf(*a) < rankingOf(*b); });
  DaySlots split;
  for (const auto& slot : ranked) {
    // The first slot that fails ends the loop because rankings only rise from here. Rankings
    // 10100, 10150 and 10200 give two preferred slots, as the limit itself is excluded.
    if (split.preferred.size() == kMostPreferred || !(rankingOf(*slot) < kPreferredRankingLimit)) break;
    split.preferred.push_back(slot);
  }
  // With only 10300 and an unranked slot, 10300 is preferred alone; when none has a ranking, the
  // earliest is. An empty day leaves both lists empty.
  if (split.preferred.empty() && !ranked.empty()) split.preferred.push_back(ranked.front());
  // Slots are matched by pointer, not by content.
  for (const auto& slot : daySlots)
    if (std::find(split.preferred.begin(), split.preferred.end(), slot) == split.preferred.end()) split.rest.push_back(slot);
  std::stable_sort(split.preferred.begin(), split.preferred.end(), byStart);
  return split;
}

std::set<DayKey> busyDays(const models::V2StudentEducation* education) {
  std::set<DayKey> days;
  if (!education) return days;
  for (const auto& lesson : education->drivingLessons)
    if (lesson) days.insert(viennaDay(lesson->start));
  for (const auto& lesson : education->courseLessons)
    if (lesson && (lesson->type == "reserved" || lesson->type == "completed" || lesson->done))
      days.insert(viennaDay(lesson->start));
  for (const auto& exam : education->exams)
    if (exam) days.insert(viennaDay(exam->start));
  for (const auto& training : education->multiphaseTrainings)
    if (training && training->appointment) days.insert(viennaDay(*training->appointment));
  return days;
}

double dayTintOpacity(std::size_t count, std::size_t most) {
  // Also keeps the division from meeting a zero `most`. Otherwise 1 slot of at most 4 gives 0.25 *
  // 0.43 + 0.12 = 0.2275, and 4 of 4 give 0.55.
  if (count < 1 || most < 1) return 0;
  return static_cast<double>(count) / static_cast<double>(most) * 0.43 + 0.12;
}

std::string formatPrice(double amount) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", amount);
  std::string out(text);
  std::replace(out.begin(), out.end(), '.', ',');
  return out;
}

std::optional<SlotPriceInfo> slotPriceInfo(const models::V2BookingSlot& slot, intl::TextLookup lookup) {
  if (!slot.price) return std::nullopt;
  const double price = *slot.price;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  const double covered = std::clamp(slot.openPackageAmount.value_or(0.0), 0.0, std::max(slot.amount, 0.0));
  const double remaining = slot.amount - covered;
  const double standard = slot.standardPrice.value_or(price);
  // Price and surcharge are per unit. With price 50, standard price 45, amount 2 and 1 unit
  // covered, this is 5 and the text below reads "55,00 €"; with both covered it is 10, shown as
  // "+10,00 €". Differences up to half a cent count as none.
  const double surcharge = price - standard > 0.005 ? (price - standard) * covered : 0.0;
  if (remaining > 0.001) return SlotPriceInfo{formatPrice(price * remaining + surcharge) + " €", std::nullopt};
  if (surcharge > 0) {
    std::string label = lookup("Aufpreis");
    if (slot.priceDesignation) label += " " + *slot.priceDesignation;
    return SlotPriceInfo{"+" + formatPrice(surcharge) + " €", label};
  }
  return std::nullopt;
}

std::string slotDetails(const models::V2BookingSlot& slot, const std::optional<std::string>& name, intl::TextLookup lookup) {
  std::vector<std::string> parts{lookup("bis") + " " + timeToAustria(slot.end).format("%H:%M")};
  if (name && !name->empty()) parts.push_back(*name);
  if (slot.planningID) parts.push_back(lookup("Gruppentermin"));
  if (const auto price = slotPriceInfo(slot, lookup))
    parts.push_back(price->label ? price->text + " " + *price->label : price->text);
  std::string joined;
  for (const auto& part : parts) joined += (joined.empty() ? "" : " · ") + part;
  return joined;
}

std::string dayTitle(DayKey day, DayKey today, const std::string& language, intl::TextLookup lookup) {
  static const ui::DatePattern pattern("EEEE, d. MMMM");
  // Noon in UTC is built from the day's own fields and formatted without a zone change, so the
  // date can't shift.
  const std::string text = pattern.format(Glib::DateTime::create_utc(day.year, day.month, day.day, 12, 0, 0), language);
  if (day == today) return lookup("Heute") + ", " + text;
  if (day == calendar_view::addDays(today, 1)) return lookup("Morgen") + ", " + text;
  return text;
}

std::string moreTimesLabel(std::size_t count, intl::TextLookup lookup) {
  if (count == 1) return lookup("1 weitere Uhrzeit");
  return tavik::lookUpWithParams(lookup, "{count} weitere Uhrzeiten", {{"count", std::to_string(count)}});
}

}  // namespace homepage::drivingschool_tab
