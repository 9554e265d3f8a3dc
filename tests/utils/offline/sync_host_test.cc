// The synchronisation service over a host of the test's own in place of the data provider: what
// the service asks of its host and hands to it, seen from the host's side.
#include <string>
#include <vector>

#include "sync_fixture.h"

namespace sync_test {
namespace {

using offline::LogbookTable;
using offline::OfflineOperation;

// Records what the service hands over; the owner and the logbook are set by the test.
class RecordingHost : public offline::SyncHost {
 public:
  struct Applied {
    std::string kind;
    std::string clientId;
    std::string serverId;
    bool operator==(const Applied&) const = default;
  };
  explicit RecordingHost(async::Clock& clock) : store(clock) {}

  std::optional<std::string> syncOwnerId() const override { return owner; }
  std::shared_ptr<models::V2Logbook> cachedLogbook() const override { return logbook; }
  offline::OfflineStore& offlineStore() const override { return store; }
  async::Task<void> applyOfflineLogbookEntrySynced(std::string clientId,
                                                   std::shared_ptr<models::V2LogbookEntry> entry) override {
    applied.push_back({"entry", std::move(clientId), entry->id});
    co_return;
  }
  async::Task<void> applyOfflineLogbookCompanionSynced(std::string clientId,
                                                       std::shared_ptr<models::V2LogbookCompanion> companion) override {
    applied.push_back({"companion", std::move(clientId), companion->id});
    co_return;
  }
  async::Task<void> applyOfflineLogbookCarSynced(std::string clientId, std::shared_ptr<models::V2LogbookCar> car) override {
    applied.push_back({"car", std::move(clientId), car->id});
    co_return;
  }

  std::optional<std::string> owner;
  std::shared_ptr<models::V2Logbook> logbook;
  std::vector<Applied> applied;
  mutable offline::OfflineStore store;
};

class SyncHostTest : public ::testing::Test {
 protected:
  SyncHostTest() {
    server_test::signedInExecutor(server);
    offline::SyncSettings settings;
    settings.baseUrls = {server.url("")};
    service = std::make_unique<SyncService>(host, settings, clock);
  }
  ~SyncHostTest() override {
    service->stop();
    network::resetRequestStamps();
  }
  OfflineStore& store() { return host.store; }
  std::string serverIdOf(LogbookTable table, const std::string& clientId) {
    auto row = run(store().logbookRowByAnyID(table, clientId));
    return row && row->serverId ? *row->serverId : std::string();
  }

  server_test::ServerProcess server;
  offline_test::FreshDatabase fresh;
  async::ManualClock clock;
  RecordingHost host{clock};
  std::unique_ptr<SyncService> service;
};

// Only creates are handed over, each once, in the pass's order (cars, companions, entries) and
// with the id the row was marked with; a refused create and an update hand over nothing.
TEST_F(SyncHostTest, theHostGetsEachCreatedLogbookRowWithItsClientIdAndTheServersId) {
  offline::LogbookRowExtras refs;
  refs.carClientId = "car-1";
  refs.companionClientId = "comp-1";
  run(store().saveLogbookRow(LogbookTable::entry, "entry-1", OfflineOperation::create,
                             {{"client_id", "entry-1"},
                              {"car_client_id", "car-1"},
                              {"companion_client_id", "comp-1"},
                              {"date", "2026-12-10T08:00:00.000Z"}},
                             refs));
  run(store().saveLogbookRow(LogbookTable::companion, "comp-1", OfflineOperation::create,
                             {{"client_id", "comp-1"}, {"firstname", "Eva"}, {"surname", "Maier"}}));
  run(store().saveLogbookRow(LogbookTable::car, "car-1", OfflineOperation::create,
                             {{"client_id", "car-1"}, {"name", "Golf"}, {"license_plate", "G-1"}}));
  offline::LogbookRowExtras known;
  known.serverId = "lbc-known";
  run(store().saveLogbookRow(LogbookTable::car, "car-2", OfflineOperation::update, {{"name", "x"}, {"license_plate", "y"}},
                             known));
  server.setFault({{"route", "postV2StudentLogbookCar"}, {"status", 422}, {"body", {{"error", "no"}}}, {"times", 1}});
  run(service->sync());
  // The car was refused once: its entry waits, and only the companion reached the host.
  ASSERT_EQ(host.applied.size(), 1u);
  EXPECT_EQ(host.applied[0], (RecordingHost::Applied{"companion", "comp-1", serverIdOf(LogbookTable::companion, "comp-1")}));
  run(service->sync());
  const std::vector<RecordingHost::Applied> expected = {{"companion", "comp-1",
                                                         serverIdOf(LogbookTable::companion, "comp-1")},
                                                        {"car", "car-1", serverIdOf(LogbookTable::car, "car-1")},
                                                        {"entry", "entry-1", serverIdOf(LogbookTable::entry, "entry-1")}};
  EXPECT_EQ(host.applied, expected);
  for (const auto& applied : host.applied) EXPECT_FALSE(applied.serverId.empty()) << applied.kind;
}

// The owner is read from the host at every pass: rows of the file's owner go out only while the
// host names that student.
TEST_F(SyncHostTest, rowsGoOutOnlyWhileTheHostNamesTheFilesOwner) {
  ASSERT_TRUE(run(store().claimOwner("stu-owner")));
  run(store().insertQuestionAnswer("a", std::nullopt, answerPayload(1, "a")));
  for (const std::optional<std::string>& owner : {std::optional<std::string>(), std::optional<std::string>("stu-other")}) {
    host.owner = owner;
    run(service->sync());
    EXPECT_TRUE(writesOn(server, "postV2StudentQuestionAnswers").empty()) << owner.value_or("nobody");
  }
  host.owner = "stu-owner";
  run(service->sync());
  EXPECT_EQ(writesOn(server, "postV2StudentQuestionAnswers").size(), 1u);
}

}  // namespace
}  // namespace sync_test
