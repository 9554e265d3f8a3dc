// A temporary home for the preference store, with a secret store the test controls.
#pragma once

#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/log/logger.h"
#include "ui/preferences/preference.h"
#include "platform/async/task.h"

// Counts lookups (one round per load) and can play a missing Secret Service.
class TestSecretStore : public ui::SecretStore {
 public:
  // The count rises before the availability check, so failed lookups count too. The suspension
  // lets a second open begin while the first is still loading.
  async::Task<std::optional<std::string>> lookup(std::string key) override {
    ++lookups;
    co_await async::nextTurn();
    if (!available) throw ui::SecretServiceUnavailable("no service");
    co_return co_await items.lookup(key);
  }
  async::Task<void> store(std::string key, std::string value) override {
    if (!available) throw ui::SecretServiceUnavailable("no service");
    co_await items.store(key, value);
  }
  async::Task<void> clear(std::string key) override {
    if (!available) throw ui::SecretServiceUnavailable("no service");
    co_await items.clear(key);
  }
  // The tests read this directly to see what was really stored. The fixture keeps the same object
  // across restarts, as a real keyring would outlive the process.
  ui::MemorySecretStore items;
  bool available = true;
  int lookups = 0;
};

class CapturePrinter : public ui::LogPrinter {
 public:
  // Keeps only the formatted message line, so error texts and traces do not reach the captured
  // lines.
  void onLog(const ui::LogRecord& record) override { lines.push_back(ui::CustomPrettyPrinter::formatLine(record)); }
  std::vector<std::string> lines;
};

class PreferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char templ[] = "/tmp/prefs-test-XXXXXX";
    dir = mkdtemp(templ);
    // The store directory does not exist yet, so the first write has to create it. Path and
    // secrets must be set before restart() passes them on.
    path = dir + "/store/preferences.json";
    secrets = std::make_shared<TestSecretStore>();
    log = std::make_shared<CapturePrinter>();
    ui::Logger::setRootPrinter(log);
    restart();
  }
  void TearDown() override {
    ui::Logger::setRootPrinter(std::make_shared<ui::CustomPrettyPrinter>());
    std::string command = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  // A new process as far as the store is concerned: same file, same secret service.
  void restart() { ui::Preference::resetForTesting({path, secrets}); }
  void writeFile(const std::string& text) {
    g_mkdir_with_parents((dir + "/store").c_str(), 0700);
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // next call.
    std::ofstream(path) << text;
  }
  // A missing file reads as an empty string.
  std::string fileText() const {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  template <typename T>
  T run(async::Task<T> task) {
    // Runs the task to its end on this thread; an exception from it reaches the caller, which the
    // failure tests rely on.
    return async::runUntilDone(std::move(task));
  }

  std::string dir, path;
  std::shared_ptr<TestSecretStore> secrets;
  std::shared_ptr<CapturePrinter> log;
};
