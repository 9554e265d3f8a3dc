// What the socket tests share: a ManualClock as the default clock, the log lines of the
// sockets, and pumping the real main loop until a condition holds.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "ui/log/logger.h"

namespace socket_test {

class CapturedLog : public ui::LogPrinter {
 public:
  void onLog(const ui::LogRecord& record) override { lines.push_back(record.message); }
  std::size_t count(const std::string& prefix) const {
    std::size_t n = 0;
    for (const auto& line : lines)
      if (line.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  std::vector<std::string> starting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& line : lines)
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }
  std::string all() const {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
  }
  std::vector<std::string> lines;
};

// Runs the main context until `done` holds or `limit` of real time has passed; returns `done()`.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const gint64 end = g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
  while (!done()) {
    if (g_get_monotonic_time() > end) return false;
    // A short wake-up, so a condition that no source changes is still seen in time.
    bool woke = false;
    const guint wake = g_timeout_add(
        20,
        [](gpointer flag) {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &woke);
    g_main_context_iteration(nullptr, TRUE);
    if (!woke) g_source_remove(wake);
  }
  return true;
}

// Lets real I/O that is already under way settle, for checks that something did NOT happen.
inline void settle(std::chrono::milliseconds span = std::chrono::milliseconds(300)) {
  pumpUntil([] { return false; }, span);
}

// A ManualClock as the default clock and a captured debug log, for one test.
class SocketFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    async::setDefaultClock(&clock);
    ui::Logger::setRootLevel(ui::LogLevel::debug);
    ui::Logger::setRootPrinter(log);
  }
  void TearDown() override {
    resetSockets();
    settle(std::chrono::milliseconds(50));
    ui::Logger::setRootPrinter(std::make_shared<ui::CustomPrettyPrinter>());
    ui::Logger::setRootLevel(ui::LogLevel::info);
    async::setDefaultClock(nullptr);
  }
  virtual void resetSockets() = 0;

  async::ManualClock clock;
  std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
};

}  // namespace socket_test
