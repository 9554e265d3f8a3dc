#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "models/records/instant.h"

namespace {

// 2024-01-15T12:00:00Z: Vienna is an hour ahead, Kolkata five and a half.
constexpr std::int64_t kJanuaryNoon = 1'705'320'000'000'000;
constexpr std::int64_t kMicrosPerHour = 3'600'000'000;

class LocalZone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) _saved = tz;
  }
  void TearDown() override {
    if (_saved) setenv("TZ", _saved->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  static void use(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  std::optional<std::string> _saved;
};

// The zone is held between conversions, yet a change of TZ is seen by the very next one.
TEST_F(LocalZone, conversionsFollowAChangedZoneAtOnce) {
  struct Case {
    const char* zone;
    std::int64_t offset;
  };
  const Case cases[] = {{"Europe/Vienna", kMicrosPerHour},
                        {"UTC", 0},
                        {"Asia/Kolkata", 11 * kMicrosPerHour / 2},
                        {"Europe/Vienna", kMicrosPerHour}};
  for (const auto& c : cases) {
    use(c.zone);
    EXPECT_EQ(records::utcToLocalMicros(kJanuaryNoon), kJanuaryNoon + c.offset) << c.zone;
    EXPECT_EQ(records::localToUtcMicros(kJanuaryNoon + c.offset), kJanuaryNoon) << c.zone;
  }
}

}  // namespace
