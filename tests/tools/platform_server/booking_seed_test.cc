// The seed's booking slots move with the server's start: their first day is always the day after
// it, each slot keeps its Vienna wall time, length and key pattern, and the held-back slot moves
// with its slot; whatever the day, the hour (just before midnight, at a weekend) or summer time.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json.hpp>
#include <set>
#include <string>

#include "booking_seed.h"
#include "platform_server.h"

namespace {

namespace json = boost::json;

GDateTime* viennaTime(const json::value& iso) {
  GDateTime* at = g_date_time_new_from_iso8601(iso.as_string().c_str(), nullptr);
  GTimeZone* zone = g_time_zone_new_identifier("Europe/Vienna");
  GDateTime* local = g_date_time_to_timezone(at, zone);
  g_time_zone_unref(zone);
  g_date_time_unref(at);
  return local;
}

std::string viennaFormat(GDateTime* local, const char* format) {
  gchar* text = g_date_time_format(local, format);
  std::string out = text;
  g_free(text);
  return out;
}

std::int64_t micros(const char* iso) {
  GDateTime* at = g_date_time_new_from_iso8601(iso, nullptr);
  const std::int64_t out = g_date_time_to_unix(at) * G_USEC_PER_SEC;
  g_date_time_unref(at);
  return out;
}

TEST(BookingSeed, theSlotsBeginTheDayAfterTheServerStarts) {
  const json::object original = platform_server::loadSeed(TAVIK_PLATFORM_SERVER_SEED);
  const struct {
    const char* now;
    const char* firstDay;  // Vienna
  } cases[] = {
      {"2026-12-17T15:00:00Z", "20261218"},  // the day the seed was written for
      {"2026-12-31T22:59:59Z", "20270101"},  // 23:59:59 on New Year's Eve in Vienna
      {"2026-12-31T23:00:00Z", "20270102"},  // midnight in Vienna, 23:00 UTC
      {"2027-01-09T12:00:00Z", "20270110"},  // a Saturday: Sunday is the first day
      {"2027-03-27T22:30:00Z", "20270328"},  // Saturday 23:30: the first day is the one summer time begins
      {"2027-03-26T12:00:00Z", "20270327"},  // summer time begins on the seed's second day
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    json::object seed = original;
    platform_server::rebaseBookingSlots(seed, micros(c.now));
    const json::object& booking = seed.at("booking").as_object();
    std::set<std::string> keys;
    std::string first = "99999999";
    std::size_t count = 0;
    const json::object& seeded = original.at("booking").at("slots").as_object();
    for (const auto& [service, slots] : booking.at("slots").as_object()) {
      const json::array& was = seeded.at(service).at("slots").as_array();
      const json::array& now = slots.at("slots").as_array();
      ASSERT_EQ(now.size(), was.size());
      for (std::size_t i = 0; i < now.size(); ++i) {
        GDateTime* start = viennaTime(now[i].at("start"));
        GDateTime* end = viennaTime(now[i].at("end"));
        GDateTime* seededStart = viennaTime(was[i].at("start"));
        const std::string day = viennaFormat(start, "%Y%m%d");
        first = std::min(first, day);
        EXPECT_EQ(viennaFormat(start, "%H:%M"), viennaFormat(seededStart, "%H:%M")) << now[i].at("key");
        EXPECT_EQ(g_date_time_difference(end, start), 50 * G_TIME_SPAN_MINUTE) << now[i].at("key");
        const std::string seededKey(was[i].at("key").as_string());
        const std::string key(now[i].at("key").as_string());
        EXPECT_EQ(key, seededKey.substr(0, seededKey.find('-') + 1) + day + seededKey.substr(seededKey.find('-') + 9));
        EXPECT_EQ(now[i].at("instructors").at(0).at("key"), now[i].at("key"));
        keys.insert(key);
        ++count;
        g_date_time_unref(seededStart);
        g_date_time_unref(end);
        g_date_time_unref(start);
      }
    }
    EXPECT_EQ(first, c.firstDay);
    EXPECT_EQ(keys.size(), count) << "two slots share a key";
    ASSERT_EQ(booking.at("refusals").as_object().size(), 1u);
    const std::string refused(booking.at("refusals").as_object().begin()->key());
    EXPECT_TRUE(keys.count(refused)) << refused;
    EXPECT_EQ(refused, std::string("51-") + c.firstDay + "-1100-2");
  }
}

}  // namespace
