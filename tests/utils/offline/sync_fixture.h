// The synchronisation service over a real offline database file and the platform server, with
// the helpers its tests share.
#pragma once

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "offline_db_support.h"
#include "platform/async/clock.h"
#include "platform/async/timer.h"
#include "provider/api/api_provider.h"
#include "server_process.h"
#include "signed_in_executor.h"
#include "ui/log/logger.h"
#include "utils/network/dio.h"
#include "utils/offline/sync_service.h"

namespace sync_test {

using offline::OfflineStore;
using offline::SyncService;
using namespace std::chrono_literals;

template <typename T>
T run(async::Task<T> task) {
  return async::runUntilDone(std::move(task));
}

// Runs the main loop for a while of real time.
inline void pumpFor(std::chrono::milliseconds duration) {
  auto wait = [](std::chrono::milliseconds d) -> async::Task<void> { co_await async::sleepFor(d); };
  run(wait(duration));
}

class LogLines : public ui::LogPrinter {
 public:
  void onLog(const ui::LogRecord& record) override { lines.push_back(record.message); }
  bool has(const std::string& text) const {
    for (const auto& line : lines)
      if (line == text) return true;
    return false;
  }
  std::vector<std::string> lines;
};

inline boost::json::object answerPayload(std::int64_t questionId, const std::string& clientId) {
  return {{"correct", true},
          {"question_id", questionId},
          {"answer_time_seconds", 4.0},
          {"date", "2026-12-15T08:00:00.000Z"},
          {"client_id", clientId}};
}

inline boost::json::object sessionPayload(const std::string& clientId) {
  return {{"client_id", clientId}, {"type", "learning"}, {"start", "2026-12-15T08:00:00.000Z"}, {"language_id", "de"}};
}

// The writes the server saw on one route, in order.
inline std::vector<boost::json::object> writesOn(const server_test::ServerProcess& server, const std::string& route) {
  std::vector<boost::json::object> found;
  for (const auto& write : server.writes())
    if (write.as_object().at("route").as_string() == route) found.push_back(write.as_object());
  return found;
}

inline std::vector<std::string> routesWritten(const server_test::ServerProcess& server) {
  std::vector<std::string> routes;
  for (const auto& write : server.writes()) routes.emplace_back(write.as_object().at("route").as_string());
  return routes;
}

// Overwrites the root page of one table of a file no one holds open, the header left intact:
// only a read of that table shows the damage.
inline void damageTable(const std::string& path, const std::string& table) {
  std::int64_t root = 0, pageSize = 0;
  {
    auto session = sqlite::openDirect(path, {});
    root = std::get<std::int64_t>(session->query("SELECT rootpage FROM sqlite_master WHERE name = ?", {table}).front()[0]);
    pageSize = std::get<std::int64_t>(session->query("PRAGMA page_size").front()[0]);
    session->query("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp((root - 1) * pageSize);
  const std::string garbage(static_cast<std::size_t>(pageSize), '\x5a');
  file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

// One service over the seeded student's sign-in. `useManualClock` drives the service's timers
// by hand; otherwise they run on the real clock (for waits that involve the network).
class Sync : public ::testing::Test {
 protected:
  explicit Sync(bool useManualClock = true, async::Duration receiveTimeout = 120s, async::Duration signOutBound = 15s)
      : provider(executor(), clock) {
    ui::Logger::setRootLevel(ui::LogLevel::debug);
    ui::Logger::setRootPrinter(log);
    offline::SyncSettings settings;
    settings.baseUrls = {server.url("")};
    settings.receiveTimeout = receiveTimeout;
    settings.signOutBound = signOutBound;
    service = std::make_unique<SyncService>(provider, settings,
                                            useManualClock ? static_cast<async::Clock&>(clock) : async::defaultClock());
  }
  ~Sync() override {
    service->stop();
    ui::Logger::setRootPrinter(std::make_shared<ui::CustomPrettyPrinter>());
    ui::Logger::setRootLevel(ui::LogLevel::info);
    network::resetRequestStamps();
  }
  std::shared_ptr<network::DioParser> executor() { return server_test::signedInExecutor(server); }
  OfflineStore& store() { return provider.offlineStore(); }
  void pass() { run(service->sync()); }
  // How long until the pending pass, from now on the manual clock.
  std::optional<async::Duration> dueIn() const {
    auto due = service->dueAt();
    if (!due) return std::nullopt;
    return *due - clock.now();
  }
  std::int64_t answersOnServer() {
    auto progress = server.get("v2/student/question/progress", std::string(server_test::kLukasToken)).json();
    return static_cast<std::int64_t>(progress.at("question_answers").as_array().size());
  }

  server_test::ServerProcess server;
  offline_test::FreshDatabase fresh;
  async::ManualClock clock;
  provider::ApiProvider provider;
  std::shared_ptr<LogLines> log = std::make_shared<LogLines>();
  std::unique_ptr<SyncService> service;
};

class SyncOnRealTime : public Sync {
 protected:
  SyncOnRealTime() : Sync(false, 400ms, 600ms) {}
};

}  // namespace sync_test
