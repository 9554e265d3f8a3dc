// A fresh program state for a window test against the local platform server: preferences in a
// folder of their own (secrets in memory), the texts in the given locale, the server's address,
// and the program-wide holders that keep state between tests reset. The folder goes with it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "frame/locked_modes.h"
#include "frame/tavik_app.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_store.h"
#include "utils/env/environment.h"
#include "utils/network/dio.h"
#include "utils/network/websockets/handoff_socket.h"

namespace ui_test {

class ProgramState {
 public:
  ProgramState(const std::string& name, const std::string& serverUrl, const char* locale = "de_AT.UTF-8")
      : _dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    setenv("LANGUAGE", "", 1);
    setenv("LC_ALL", locale, 1);
    std::filesystem::remove_all(_dir);
    std::filesystem::create_directories(_dir);
    ui::Preference::resetForTesting({(_dir / "preferences.json").string(), std::make_shared<ui::MemorySecretStore>()});
    async::runUntilDone(ui::Preference::init());
    intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
    env::loadEnvironmentFromText("BASE_URL=" + serverUrl + "\n");
    network::resetRequestStamps();
    websockets::HandoffSocket::resetForTesting();
    frame::Exam::setActivated(false);
    frame::TavikApp::resetFirstBuildForTesting();
  }
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;
  ~ProgramState() {
    websockets::HandoffSocket::resetForTesting();
    std::filesystem::remove_all(_dir);
  }

  const std::filesystem::path& dir() const { return _dir; }

 private:
  std::filesystem::path _dir;
};

}  // namespace ui_test
