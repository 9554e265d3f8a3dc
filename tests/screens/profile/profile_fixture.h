// The profile's tests: the provider over the platform server, signed in as the seeded student
// Lukas, the texts set up, and a window with a dialog layer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "offline_db_support.h"
#include "platform/async/clock.h"
#include "platform/toolkit/overlay_host.h"
#include "platform/toolkit/theme.h"
#include "provider/api/api_provider.h"
#include "server_process.h"
#include "signed_in_executor.h"
#include "ui/widgets/kit_theme.h"
#include "ui_harness.h"
#include "utils/network/dialogs.h"
#include "utils/network/dio.h"

namespace profile_test {

template <typename T>
T run(async::Task<T> task) {
  return async::runUntilDone(std::move(task));
}

inline void initTexts() {
  ui_test::openDisplay();
  static bool initialised = false;
  if (!std::exchange(initialised, true)) intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  intl::IntlLocalizations::setLocale(intl::Locale("de"));
}

class SignedIn : public ::testing::Test {
 protected:
  SignedIn() : provider(executor(), clock) {}
  ~SignedIn() override { network::resetRequestStamps(); }

  static void SetUpTestSuite() { initTexts(); }
  void SetUp() override { intl::IntlLocalizations::setLocale(intl::Locale("de")); }

  std::shared_ptr<network::DioParser> executor() { return server_test::signedInExecutor(server); }

  // How often the server saw the route since the start.
  std::int64_t requests(const std::string& route) const {
    const auto counters = server.counters();
    const auto& byRoute = counters.at("requests").as_object();
    const auto* count = byRoute.if_contains(route);
    return count ? count->as_int64() : 0;
  }
  bool studentStillThere() const { return server.get("v2/student", std::string(server_test::kLukasToken)).status == 200; }

  server_test::ServerProcess server;
  offline_test::FreshDatabase fresh;
  async::ManualClock clock;
  provider::ApiProvider provider;
};

}  // namespace profile_test
