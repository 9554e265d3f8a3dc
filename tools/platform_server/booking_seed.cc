/*
 * Moves the booking slots of a JSON seed by whole days, in place, so that the earliest one falls
 * on the day after the given time. A first pass over all services finds the earliest Vienna day,
 * from which a single shift follows for every slot. The second pass rewrites times and keys and
 * records each old key with its new one. The refusals come last because they are renamed from that
 * record.
 */
#include "booking_seed.h"

#include <glib.h>

#include <boost/json/value.hpp>
#include <cstdio>
#include <algorithm>
#include <limits>
#include <map>
#include <string>

#include "synthetic.h"

namespace platform_server {

namespace json = boost::json;

namespace {

// The zone is looked up once and kept for the life of the process, so callers must not release it.
// Where the system has no such zone, UTC takes its place and days then change at UTC midnight.
GTimeZone* vienna() {
  static GTimeZone* zone = g_time_zone_new_identifier("Europe/Vienna");
  return zone ? zone : g_time_zone_new_utc();
}

// Returns a new reference that the caller must release, or nullptr for anything but a readable
// time. With no default zone given, a text without "Z" or an offset counts as unreadable.
GDateTime* parse(const json::value& text) {
  return text.is_string() ? g_date_time_new_from_iso8601(text.get_string().c_str(), nullptr) : nullptr;
}

std::string isoOf(GDateTime* time) { return isoUtc(g_date_time_to_unix(time)); }

// The Vienna day of `time`, as days since 1 January of year 1.
std::int64_t viennaDayNumber(GDateTime* time) {
  // The conversion comes before the date is taken: 23:30 UTC on 16 December is already 00:30 on
  // the 17th in Vienna. Day numbers run on across months and years, so two of them can simply be
  // subtracted.
  GDateTime* local = g_date_time_to_timezone(time, vienna());
  GDate* date = g_date_new_dmy(static_cast<GDateDay>(g_date_time_get_day_of_month(local)),
                               static_cast<GDateMonth>(g_date_time_get_month(local)),
                               static_cast<GDateYear>(g_date_time_get_year(local)));
  const std::int64_t day = g_date_get_julian(date);
  g_date_free(date);
  g_date_time_unref(local);
  return day;
}

// "51-20261217-0700-1" with the Vienna day of `start`: the parts before and after the date stay.
std::string keyOn(const std::string& key, GDateTime* start) {
  // Only the text between the first two hyphens is replaced: moved to 2 March 2027, the key
  // becomes "51-20270302-0700-1". A key with fewer than two hyphens is returned as it is.
  const auto first = key.find('-');
  const auto second = first == std::string::npos ? std::string::npos : key.find('-', first + 1);
  if (second == std::string::npos) return key;
  GDateTime* local = g_date_time_to_timezone(start, vienna());
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", g_date_time_get_year(local), g_date_time_get_month(local),
                g_date_time_get_day_of_month(local));
  g_date_time_unref(local);
  return key.substr(0, first + 1) + date + key.substr(second);
}

}  // namespace

void rebaseBookingSlots(json::object& seed, std::int64_t nowMicros) {
  json::value* booking = seed.if_contains("booking");
  if (!booking || !booking->is_object()) return;
  json::value* services = booking->as_object().if_contains("slots");
  if (!services || !services->is_object()) return;

  // The seed's first day: that of its earliest slot.
  std::int64_t firstDay = std::numeric_limits<std::int64_t>::max();
  // The minimum must be known across all services before anything moves; a shift per service would
  // pull their days apart.
  for (auto& [id, service] : services->as_object()) {
    const json::value* slots = service.is_object() ? service.as_object().if_contains("slots") : nullptr;
    if (!slots || !slots->is_array()) continue;
    for (const auto& slot : slots->as_array()) {
      if (!slot.is_object() || !slot.as_object().contains("start")) continue;
      if (GDateTime* start = parse(slot.at("start"))) {
        firstDay = std::min(firstDay, viennaDayNumber(start));
        g_date_time_unref(start);
      }
    }
  }
  // Still at its starting value, so no slot had a readable start and there is nothing to measure a
  // shift from.
  if (firstDay == std::numeric_limits<std::int64_t>::max()) return;
  GDateTime* now = g_date_time_new_from_unix_utc(nowMicros / G_USEC_PER_SEC);
  // With a first day of 17 December 2026 and a start on 10 March 2027 the target is 11 March and
  // the shift 84. A start on 1 December 2026 gives -15, so slots can move back as well.
  const std::int64_t shift = viennaDayNumber(now) + 1 - firstDay;
  g_date_time_unref(now);

  // Old key to new key. emplace keeps an existing entry, so a key that occurs again gets the name
  // it was given first, and the refusals find the same one.
  std::map<std::string, std::string> renamed;
  for (auto& [id, service] : services->as_object()) {
    json::value* slots = service.is_object() ? service.as_object().if_contains("slots") : nullptr;
    if (!slots || !slots->is_array()) continue;
    for (auto& value : slots->as_array()) {
      if (!value.is_object()) continue;
      json::object& slot = value.as_object();
      GDateTime* start = slot.contains("start") ? parse(slot.at("start")) : nullptr;
      // A slot without a readable start keeps its times and its keys unchanged.
      if (!start) continue;
      GDateTime* end = slot.contains("end") ? parse(slot.at("end")) : nullptr;
      // Days are added on the Vienna calendar, so a slot keeps its wall time across a change of
      // summer time.
      GDateTime* local = g_date_time_to_timezone(start, vienna());
      // A slot at 08:00 in Vienna is 07:00 UTC in December but 06:00 UTC once moved to July;
      // adding the days in UTC would shift it by an hour.
      GDateTime* moved = g_date_time_add_days(local, static_cast<gint>(shift));
      slot["start"] = isoOf(moved);
      if (end) {
        // The end is the moved start plus the original length, not a day shift of its own, so the
        // length holds even if the clocks change in between.
        GDateTime* movedEnd = g_date_time_add(moved, g_date_time_difference(end, start));
        slot["end"] = isoOf(movedEnd);
        g_date_time_unref(movedEnd);
        g_date_time_unref(end);
      }
      if (json::value* key = slot.if_contains("key"); key && key->is_string()) {
        // Copied first, because the assignment below replaces the string it is read from.
        const std::string old(key->get_string());
        *key = renamed.emplace(old, keyOn(old, moved)).first->second;
      }
      if (json::value* instructors = slot.if_contains("instructors"); instructors && instructors->is_array())
        for (auto& instructor : instructors->as_array()) {
          json::value* key = instructor.is_object() ? instructor.as_object().if_contains("key") : nullptr;
          if (!key || !key->is_string()) continue;
          const std::string old(key->get_string());
          *key = renamed.emplace(old, keyOn(old, moved)).first->second;
        }
      g_date_time_unref(moved);
      g_date_time_unref(local);
      g_date_time_unref(start);
    }
  }

  if (json::value* refusals = booking->as_object().if_contains("refusals"); refusals && refusals->is_object()) {
    // Keys of a JSON object cannot be renamed in place, so the object is built anew; a refusal
    // whose key belongs to no moved slot keeps it.
    json::object moved;
    for (auto& [key, reason] : refusals->as_object()) {
      const auto it = renamed.find(std::string(key));
      moved[it == renamed.end() ? std::string(key) : it->second] = reason;
    }
    *refusals = std::move(moved);
  }
}

}  // namespace platform_server
