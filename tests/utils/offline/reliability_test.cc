// A student answers 1,000 questions and records trips while the server fails with 500, answers
// too late and drops connections, and the program is killed and started again between the
// failures. Afterwards every answer and trip the program had stored is on the server exactly
// once, and each reached it after what it refers to (its session, its car).
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "sync_fixture.h"
#include "time_scale.h"

namespace sync_test {
namespace {

namespace json = boost::json;

constexpr const char* kDirVar = "TAVIK_RELIABILITY_DIR";
constexpr const char* kServerVar = "TAVIK_RELIABILITY_SERVER";
constexpr const char* kRunVar = "TAVIK_RELIABILITY_RUN";
constexpr const char* kCountVar = "TAVIK_RELIABILITY_COUNT";
constexpr int kAnswers = 1000;
constexpr int kAnswersPerTrip = 25;
constexpr int kAnswersPerSession = 50;
constexpr int kAnswersPerRun = 120;

void report(const char* kind, const std::string& id) {
  std::printf("%s %s\n", kind, id.c_str());
  std::fflush(stdout);
}

// The student: run in a child process by the test below. Reports each answer, trip and car once
// its local write has returned; synchronisation passes run meanwhile on a clock moved by hand.
TEST(ReliabilityStudent, answersAndRecordsTripsUntilKilled) {
  const char* dir = g_getenv(kDirVar);
  if (!dir) GTEST_SKIP() << "runs only as the student of everyAnswerAndTripReachesTheServerExactlyOnce";
  const std::string base = g_getenv(kServerVar);
  const std::string runName = g_getenv(kRunVar);
  const int count = std::atoi(g_getenv(kCountVar));

  auto& database = offlinedb::LocalDatabase::instance();
  database.setDirectory(dir);
  database.setScriptLoader(offline_test::loaderOf(offline_test::sourceScripts()));
  run(database.warmUp());
  ASSERT_TRUE(OfflineStore::isAvailable());

  std::vector<std::string> bases = {base};
  auto& stamps = network::requestStamps();
  stamps.languageCode = [] { return std::string("de"); };
  stamps.authToken = [] { return std::optional<std::string>(server_test::kLukasToken); };
  stamps.appVersion = []() -> async::Task<std::string> { co_return "app 1.0.0 7 linux"; };
  stamps.apiEndpoints = [bases] { return bases; };
  async::ManualClock clock;
  provider::ApiProvider provider(std::make_shared<network::DioParser>(network::buildBaseDio(), bases), clock);
  offline::SyncSettings settings;
  settings.baseUrls = bases;
  settings.receiveTimeout = 500ms;
  SyncService::initialize(provider, settings, clock);
  auto& service = *SyncService::instance();
  const auto turn = [&] {
    clock.advance(200ms);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  };

  std::string carId;
  std::shared_ptr<models::V2LearningSession> session;
  for (int i = 0; i < count; ++i) {
    if (carId.empty()) {
      auto put = std::make_shared<models::V2LogbookCarPut>();
      put->clientID = "rel-car-" + runName;
      put->name = "Golf " + runName;
      put->licensePlate = "G-" + runName;
      carId = run(provider.postV2StudentLogbookCar(put))->id;
      report("C", carId);
    }
    if (i % kAnswersPerSession == 0) {
      auto put = std::make_shared<models::V2StudentLearningSessionPut>();
      put->clientID = "rel-session-" + runName + "-" + std::to_string(i);
      put->type = "learning";
      put->languageID = "de";
      session = run(provider.postV2StudentLearningSession(put));
    }
    auto answer = std::make_shared<models::V2QuestionAnswerPost>();
    answer->clientID = "rel-answer-" + runName + "-" + std::to_string(i);
    answer->questionID = 1 + i % 60;
    answer->correct = i % 3 != 0;
    answer->answerTimeSeconds = 5;
    answer->learningSessionID = session->id;
    auto post = std::make_shared<models::V2QuestionAnswersPost>();
    post->answers.push_back(answer);
    run(provider.postV2StudentQuestionAnswers(post));
    report("A", *answer->clientID);
    if (i % kAnswersPerTrip == kAnswersPerTrip - 1) {
      auto trip = std::make_shared<models::V2LogbookEntryPut>();
      trip->clientID = "rel-trip-" + runName + "-" + std::to_string(i);
      trip->carID = carId;
      trip->startKilometers = 100.0 + i;
      trip->endKilometers = 120.0 + i;
      trip->date = records::parseIso8601("2026-12-10T08:00:00.000Z");
      run(provider.postV2StudentLogbookEntryWithSignatures(trip, std::nullopt, std::string(server_test::tinyPng())));
      report("T", *trip->clientID);
    }
    turn();
  }
  // Until everything is on the server (the last run, without failures).
  for (int i = 0; i < 600 && run(OfflineStore::instance().hasUnsyncedData()); ++i) {
    service.stop();
    run(service.sync());
    turn();
  }
  report("DRAINED", runName);
}

struct RunResult {
  std::vector<std::pair<std::string, std::string>> reported;  // kind, id
  bool drained = false;
};

RunResult runStudent(const std::string& dir, const std::string& server, const std::string& runName, int count,
                     std::optional<std::chrono::milliseconds> killAfter) {
  gchar* link = g_file_read_link("/proc/self/exe", nullptr);
  std::string self = link;
  g_free(link);
  std::vector<std::string> argv = {self, "--gtest_filter=ReliabilityStudent.answersAndRecordsTripsUntilKilled"};
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, kDirVar, dir.c_str(), TRUE);
  env = g_environ_setenv(env, kServerVar, server.c_str(), TRUE);
  env = g_environ_setenv(env, kRunVar, runName.c_str(), TRUE);
  env = g_environ_setenv(env, kCountVar, std::to_string(count).c_str(), TRUE);
  GPid pid;
  int out = -1;
  GError* error = nullptr;
  RunResult result;
  if (!g_spawn_async_with_pipes(nullptr, args.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr, &out,
                                nullptr, &error)) {
    ADD_FAILURE() << (error ? error->message : "spawn failed");
    g_strfreev(env);
    return result;
  }
  g_strfreev(env);
  int status = 0;
  if (killAfter) {
    std::this_thread::sleep_for(*killAfter);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else {
    // The draining run ends by itself; it is given a minute.
    for (int i = 0; i < 600 && waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  g_spawn_close_pid(pid);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  close(out);
  std::size_t start = 0, end;
  while ((end = text.find('\n', start)) != std::string::npos) {
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    const std::string kind = line.substr(0, blank);
    if (kind == "DRAINED") result.drained = true;
    else if (kind == "A" || kind == "T" || kind == "C") result.reported.emplace_back(kind, line.substr(blank + 1));
  }
  return result;
}

TEST(Reliability, everyAnswerAndTripReachesTheServerExactlyOnce) {
  server_test::ServerProcess server;
  offline_test::TempDir dir;
  std::mt19937 random(20261215);
  // One kind of trouble per run of the program, each switched off after some requests so that
  // part of the rows gets through under it.
  const std::vector<std::vector<json::object>> troubles = {
      {{{"route", "*"}, {"status", 500}, {"body", {{"error", "down"}}}, {"times", 6}}},
      {{{"route", "postV2StudentQuestionAnswers"}, {"delayMs", 1500}, {"apply", true}, {"times", 3}},
       {{"route", "postV2StudentLogbookEntry"}, {"delayMs", 1500}, {"apply", true}, {"times", 2}}},
      {{{"route", "*"}, {"drop", true}, {"times", 5}}},
      {{{"route", "postV2StudentQuestionAnswers"}, {"reset", true}, {"apply", true}, {"times", 4}},
       {{"route", "postV2StudentLearningSession"}, {"drop", true}, {"apply", true}, {"times", 2}}},
      {{{"route", "postV2StudentLogbookCar"}, {"status", 503}, {"times", 2}},
       {{"route", "postV2StudentQuestionAnswers"}, {"status", 502}, {"times", 3}}},
  };
  std::set<std::string> answers, trips;
  int runs = 0;
  while (static_cast<int>(answers.size()) < kAnswers && runs < 60) {
    server.clearFaults();
    for (const auto& fault : troubles[static_cast<std::size_t>(runs) % troubles.size()]) server.setFault(fault);
    // A run writes part of the answers and is killed at a random point, mostly while it writes.
    const int share = std::min(kAnswersPerRun, kAnswers - static_cast<int>(answers.size()));
    auto result = runStudent(dir.path(), server.url(""), "r" + std::to_string(runs), share,
                             std::chrono::milliseconds(std::uniform_int_distribution<int>(150, 900)(random) * test_timing::kSlowdown));
    for (const auto& [kind, id] : result.reported) {
      if (kind == "A") answers.insert(id);
      if (kind == "T") trips.insert(id);
    }
    ++runs;
  }
  ASSERT_GE(static_cast<int>(answers.size()), kAnswers);
  server.clearFaults();
  auto last = runStudent(dir.path(), server.url(""), "drain", 0, std::nullopt);
  ASSERT_TRUE(last.drained) << "the last run did not get every row to the server";

  // What the server keeps.
  const auto progress = server.get("v2/student/question/progress", std::string(server_test::kLukasToken)).json();
  std::map<std::string, int> storedAnswers;
  std::int64_t withoutSession = 0;
  for (const auto& a : progress.at("question_answers").as_array()) {
    const auto& id = a.at("client_id");
    if (!id.is_string() || id.get_string().starts_with("rel-") == false) continue;
    ++storedAnswers[std::string(id.get_string())];
    if (a.at("learning_session_id").is_null()) ++withoutSession;
  }
  const auto logbook = server.get("v2/student/logbook", std::string(server_test::kLukasToken)).json();
  std::map<std::string, std::string> carIds;  // client id → server id
  for (const auto& c : logbook.at("cars").as_array())
    if (c.at("client_id").is_string()) carIds[std::string(c.at("client_id").get_string())] = std::string(c.at("id").as_string());
  std::map<std::string, int> storedTrips;
  std::int64_t tripsWithoutCar = 0;
  for (const auto& e : logbook.at("entries").as_array()) {
    const auto& id = e.at("client_id");
    if (!id.is_string() || !id.get_string().starts_with("rel-")) continue;
    ++storedTrips[std::string(id.get_string())];
    const auto& car = e.at("car_id");
    bool known = false;
    for (const auto& [client, serverId] : carIds) known = known || (car.is_string() && car.get_string() == serverId);
    if (!known) ++tripsWithoutCar;
  }

  // What the server received: every answer of every write it handled, repeats included.
  std::int64_t answersReceived = 0, tripsReceived = 0;
  for (const auto& write : server.writes()) {
    const auto& w = write.as_object();
    if (w.at("route") == json::value("postV2StudentQuestionAnswers") && w.at("body").is_object())
      answersReceived += static_cast<std::int64_t>(w.at("body").at("answers").as_array().size());
    if (w.at("route") == json::value("postV2StudentLogbookEntry")) ++tripsReceived;
  }
  const auto counters = server.counters();

  std::int64_t lostAnswers = 0, lostTrips = 0, twice = 0;
  for (const auto& id : answers) {
    const auto found = storedAnswers.find(id);
    if (found == storedAnswers.end()) ++lostAnswers;
    else if (found->second > 1) ++twice;
  }
  for (const auto& id : trips) {
    const auto found = storedTrips.find(id);
    if (found == storedTrips.end()) ++lostTrips;
    else if (found->second > 1) ++twice;
  }
  std::printf(
      "reliability: %d runs killed; answers stored locally %zu, received by the server %lld (repeats %lld), on the "
      "server %zu; trips stored locally %zu, received %lld (repeats %lld), on the server %zu; repeated request ids "
      "answered again %lld; lost answers %lld, lost trips %lld, stored twice %lld\n",
      runs, answers.size(), static_cast<long long>(answersReceived),
      static_cast<long long>(answersReceived - static_cast<std::int64_t>(storedAnswers.size())), storedAnswers.size(),
      trips.size(), static_cast<long long>(tripsReceived),
      static_cast<long long>(tripsReceived - static_cast<std::int64_t>(storedTrips.size())), storedTrips.size(),
      static_cast<long long>(counters.at("duplicates").to_number<std::int64_t>()), static_cast<long long>(lostAnswers),
      static_cast<long long>(lostTrips), static_cast<long long>(twice));
  EXPECT_EQ(lostAnswers, 0);
  EXPECT_EQ(lostTrips, 0);
  EXPECT_EQ(twice, 0);
  EXPECT_GT(trips.size(), 0u);
  // Every answer went out after its session, every trip after its car.
  EXPECT_EQ(withoutSession, 0);
  EXPECT_EQ(tripsWithoutCar, 0);
}

}  // namespace
}  // namespace sync_test
