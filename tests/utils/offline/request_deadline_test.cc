// Every HTTP client of the program gives a request up at the configured deadline for its whole
// answer: with the server taking every connection and never answering, each client's request
// fails with a receive time-out about BACKGROUND_RECEIVE_TIMEOUT after it started, never later.
#include <glib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "provider/live_voting/live_voting_api.h"
#include "sync_fixture.h"
#include "utils/env/environment.h"
#include "utils/network/image_cache_manager.h"
#include "utils/offline/offline_queue.h"

namespace sync_test {
namespace {

using Clock = std::chrono::steady_clock;

// One road of one client; returns what it failed with ("" when it got an answer).
struct Road {
  const char* client;
  std::function<async::Task<std::string>()> send;
};

// The failure kind's name of a RequestFailure, "offline" for the live voting's own failure.
template <typename T>
async::Task<std::string> failureOf(async::Task<T> send) {
  try {
    co_await std::move(send);
  } catch (const http::RequestFailure& failure) {
    co_return std::string(http::failureKindName(failure.kind()));
  } catch (const provider::LiveVotingException& failure) {
    co_return failure.offline ? "offline" : failure.what();
  } catch (const std::exception& failure) {
    co_return failure.what();
  }
  co_return "";
}

TEST_F(Sync, everyClientGivesARequestUpAtTheConfiguredDeadline) {
  env::loadEnvironmentFromText("BACKGROUND_RECEIVE_TIMEOUT=1\n");
  const std::string base = server.url("");
  // The environment file names its own addresses; the program's stamps stay on the server.
  auto& stamps = network::requestStamps();
  stamps.apiEndpoints = [base] { return std::vector<std::string>{base}; };
  gchar* folder = g_dir_make_tmp("deadline-XXXXXX", nullptr);
  ASSERT_TRUE(folder);
  network::ImageCacheManager::Options pictureOptions;
  pictureOptions.directory = folder;
  network::ImageCacheManager pictures(pictureOptions);
  provider::LiveVotingApi voting(executor());
  offline::SyncSettings syncSettings = SyncService::defaultSettings();
  syncSettings.baseUrls = {base};
  offline::SyncApi sync(syncSettings);
  auto mapClient = std::make_shared<http::HttpClient>(std::make_shared<http::Transport>());
  run(store().saveOfflineRequest(std::string(R"({"token":"t"})"), {}, "PUT", "v2/student/fcm-token", {}, "queued-1"));
  server.setFault({{"route", "*"}, {"blackHole", true}});

  const std::vector<Road> roads = {
      {"application client", [&] { return failureOf(provider.getV2Student()); }},
      {"sign-in exchange",
       [&] {
         auto post = std::make_shared<models::V2AuthPost>();
         post->ticket = "ABCD-EFGH-IJKL-MNOP";
         return failureOf(provider.postV2AuthAuthToken(post));
       }},
      {"live voting rounds", [&] { return failureOf(voting.rounds()); }},
      {"live voting answer",
       [&] {
         return failureOf(voting.answer("lv-round-1", {{7, {true, false}}}));
       }},
      {"synchronisation",
       [&] {
         std::function<async::Task<std::shared_ptr<models::V2Student>>()> call = [&] { return sync.getV2Student(); };
         return failureOf(sync.send(std::move(call), 0));
       }},
      {"queue replay",
       [&]() -> async::Task<std::string> {
         offline::QueueReplaySettings replay;
         replay.client = network::buildBaseDio();
         co_await offline::flushOfflineQueue(replay);
         const auto rows = co_await store().offlineRequests();
         co_return rows.size() == 1 && rows[0].lastError ? std::string("receiveTimeout") : std::string("");
       }},
      {"pictures", [&] { return failureOf(pictures.getBytes(server.url("files/picture.png"))); }},
      // The maps' clients: a transport of their own with no settings.
      {"bare transport",
       [&] {
         auto request = std::make_shared<http::Request>();
         request->url = server.url("v2/languages");
         return failureOf(mapClient->send(request));
       }},
  };
  struct Outcome {
    std::optional<async::Task<std::string>> task;
    Clock::time_point started;
    std::optional<Clock::duration> took;
  };
  std::vector<Outcome> outcomes(roads.size());
  // All at once: the whole table costs one deadline (the exchange's three tries, three).
  for (std::size_t i = 0; i < roads.size(); ++i) {
    outcomes[i].started = Clock::now();
    outcomes[i].task.emplace(roads[i].send());
    outcomes[i].task->start();
  }
  const auto end = Clock::now() + std::chrono::seconds(20);
  for (bool all = false; !all && Clock::now() < end;) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
    all = true;
    for (auto& outcome : outcomes) {
      if (!outcome.took && outcome.task->done()) outcome.took = Clock::now() - outcome.started;
      all = all && outcome.took;
    }
  }
  for (std::size_t i = 0; i < roads.size(); ++i) {
    SCOPED_TRACE(roads[i].client);
    ASSERT_TRUE(outcomes[i].took) << "still waiting after 20 s";
    const std::string failure = outcomes[i].task->result();
    EXPECT_TRUE(failure == "receiveTimeout" || (std::string(roads[i].client).starts_with("live") && failure == "offline"))
        << failure;
    // The exchange is a command: three tries, with 0.5 s and then 1 s of back-off between them.
    const bool command = std::string(roads[i].client) == "sign-in exchange";
    const int tries = command ? 3 : 1;
    const int backOff = command ? 1500 : 0;
    EXPECT_GE(*outcomes[i].took, std::chrono::milliseconds(900 * tries + backOff));
    // What a loaded machine adds to each deadline, never a second deadline.
    EXPECT_LT(*outcomes[i].took, std::chrono::milliseconds(1000 * tries + backOff + 900));
  }
  std::filesystem::remove_all(folder);
  g_free(folder);
}

}  // namespace
}  // namespace sync_test
