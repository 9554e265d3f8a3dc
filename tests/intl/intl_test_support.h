// Shared set-up of the localisation tests: a display, a fresh configuration, a known locale.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/async/main_context.h"

namespace intl::testing {

inline void setPlatformLocaleName(const char* name) {
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANGUAGE");
  setenv("LANG", name, 1);
}

// Starts the runtime with a new configuration under the given system locale name and lets the
// stream deliver what init pushed.
inline void startRuntime(const char* localeName = "de_AT.UTF-8") {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "the tests need a display";
  Gtk::Main::init_gtkmm_internals();
  setPlatformLocaleName(localeName);
  IntlLocalizations::init(std::make_shared<IntlConfig>());
  async::runPending();
}

// What the code under test printed to standard output.
class ConsoleCapture {
 public:
  ConsoleCapture() { ::testing::internal::CaptureStdout(); }
  std::string take() { return ::testing::internal::GetCapturedStdout(); }
};

}  // namespace intl::testing
