// What the live-voting tests share: the display with the texts, a client signed in as the seeded
// student, and pumping the main loop until a condition holds.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <functional>
#include <memory>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "provider/live_voting/live_voting_api.h"
#include "server_process.h"
#include "signed_in_executor.h"
#include "ui_harness.h"
#include "utils/network/dio_parser.h"

namespace live_voting_test {

inline ui_test::UiHarness& display() {
  static ui_test::UiHarness* harness = [] {
    auto* h = new ui_test::UiHarness(1280, 720);
    intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
    intl::IntlLocalizations::setLocale(intl::Locale("de"));
    return h;
  }();
  return *harness;
}

// Runs the main loop until `condition` holds, at most about 10 s.
inline bool pumpUntil(const std::function<bool()>& condition) {
  const gint64 end = g_get_monotonic_time() + 10'000'000;
  while (!condition()) {
    if (g_get_monotonic_time() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// Runs the main loop for `ms` of real time.
inline void pumpFor(int ms) {
  const gint64 end = g_get_monotonic_time() + ms * 1000;
  while (g_get_monotonic_time() < end) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
}

inline std::int64_t requestsOf(const server_test::ServerProcess& server, const char* route) {
  const auto counters = server.counters();
  const auto* n = counters.at("requests").as_object().if_contains(route);
  return n ? n->as_int64() : 0;
}

}  // namespace live_voting_test
