// A student answers 1,000 questions, records trips, finishes sessions, saves questions and sends
// feedback while the server fails in every way it can (errors, HTML pages, lost and cut answers,
// oversized ones, creates answered without an id, connections that never answer or trickle), and
// the program is killed and started again between the failures, once also during its last
// drain. The file is checked after every kill, and once a table page of it is overwritten.
// Afterwards everything the program had kept is on the server exactly once (the server knows a
// repetition by its request id alone), and each item reached it after what it refers to.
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
#include "models/models/booking.h"
#include "models/models/communication.h"
#include "models/models/education.h"
#include "models/models/office_staff.h"
#include "time_scale.h"
#include "utils/env/environment.h"
#include "utils/network/command.h"
#include "utils/network/dio_parser.h"
#include "utils/offline/offline_queue.h"

namespace sync_test {
namespace {

namespace json = boost::json;

constexpr const char* kDirVar = "TAVIK_RELIABILITY_DIR";
constexpr const char* kServerVar = "TAVIK_RELIABILITY_SERVER";
constexpr const char* kRunVar = "TAVIK_RELIABILITY_RUN";
constexpr const char* kCountVar = "TAVIK_RELIABILITY_COUNT";
constexpr int kAnswers = 1000;
constexpr int kAnswersPerTrip = 25;
constexpr int kAnswersPerSession = 30;
constexpr int kAnswersPerRun = 120;
constexpr int kAnswersPerMark = 20;
constexpr int kAnswersPerFeedback = 30;

void report(const char* kind, const std::string& id) {
  std::printf("%s %s\n", kind, id.c_str());
  std::fflush(stdout);
}

// The student: run in a child process by the test below. Reports each item once its local write
// has returned (answers A, sessions S, finishes F, trips T, cars C, saved marks M) and each
// feedback post that was sent or kept in the queue (Q; X when the caller learnt it was lost);
// synchronisation passes and the queue's replay run meanwhile on a clock moved by hand.
TEST(ReliabilityStudent, answersAndRecordsTripsUntilKilled) {
  const char* dir = g_getenv(kDirVar);
  if (!dir) GTEST_SKIP() << "runs only as the student of everyAnswerAndTripReachesTheServerExactlyOnce";
  const std::string base = g_getenv(kServerVar);
  const std::string runName = g_getenv(kRunVar);
  const int count = std::atoi(g_getenv(kCountVar));
  const std::int64_t runIndex = runName.starts_with("r") ? std::atoll(runName.c_str() + 1) : 0;

  // Every request of the program's clients has a deadline for its whole answer.
  env::loadEnvironmentFromText("BACKGROUND_RECEIVE_TIMEOUT=1\n");
  offlinedb::LocalDatabase database;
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
  auto client = network::buildBaseDio();
  client->addInterceptor(std::make_shared<network::CustomDioOfflineQueueInterceptor>());
  provider::ApiProvider provider(std::make_shared<network::DioParser>(client, bases), clock);
  offline::SyncSettings settings;
  settings.baseUrls = bases;
  settings.receiveTimeout = 500ms;
  SyncService service(provider, settings, clock);
  service.attachToHost();
  offline::QueueReplaySettings replay;
  replay.client = client;
  replay.clock = &clock;
  replay.receiveTimeout = 500ms;
  const auto turn = [&] {
    clock.advance(200ms);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  };
  const auto flushQueue = [&] {
    auto flushing = offline::flushOfflineQueue(replay);
    flushing.start();
    // The replay pauses 200 ms on the hand-moved clock after each row it settled.
    while (!flushing.done()) {
      clock.advance(200ms);
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
  };

  std::string carId;
  std::shared_ptr<models::V2LearningSession> session;
  std::string sessionClientId;
  for (int i = 0; i < count; ++i) {
    if (carId.empty()) {
      auto put = std::make_shared<models::V2LogbookCarPut>();
      put->clientID = "rel-car-" + runName;
      put->name = "Golf " + runName;
      put->licensePlate = "G-" + runName;
      carId = run(provider.postV2StudentLogbookCar(put))->id;
      report("C", put->clientID.value_or(carId));
    }
    if (i % kAnswersPerSession == 0) {
      if (session) {
        auto end = std::make_shared<models::V2StudentLearningSessionPatchEnd>();
        end->finishedAt = records::now(clock);
        run(provider.patchV2StudentLearningSessionFinish(session->id, end));
        report("F", sessionClientId);
      }
      auto put = std::make_shared<models::V2StudentLearningSessionPut>();
      sessionClientId = "rel-session-" + runName + "-" + std::to_string(i);
      put->clientID = sessionClientId;
      put->type = "learning";
      put->languageID = "de";
      session = run(provider.postV2StudentLearningSession(put));
      report("S", sessionClientId);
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
    if (i % kAnswersPerMark == kAnswersPerMark / 2) {
      const std::int64_t question = 900000 + runIndex * 1000 + i;
      auto mark = std::make_shared<models::V2SavedQuestionPut>();
      mark->savedAt = records::now(clock);
      run(provider.putV2StudentQuestionSave(question, mark));
      report("M", std::to_string(question));
    }
    if (i % kAnswersPerFeedback == kAnswersPerFeedback - 1) {
      auto feedback = std::make_shared<models::V2FeedbackPost>();
      feedback->rating = 4;
      feedback->userNote = "rel-feedback-" + runName + "-" + std::to_string(i);
      auto send = [&]() -> async::Task<bool> {
        try {
          co_await provider.postV2StudentFeedback(feedback);
        } catch (const http::RequestFailure& failure) {
          co_return network::CustomDioOfflineQueueInterceptor::isQueued(failure);
        }
        co_return true;
      };
      report(run(send()) ? "Q" : "X", feedback->userNote);
      flushQueue();
    }
    turn();
  }
  // Until everything is on the server (the last run, without failures).
  for (int i = 0; i < 600; ++i) {
    flushQueue();
    if (!run(provider.offlineStore().hasUnsyncedData())) break;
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
    else result.reported.emplace_back(kind, line.substr(blank + 1));
  }
  return result;
}

// "ok", or what the integrity check found in the file the killed program left.
std::string integrityOf(const std::string& path) {
  try {
    auto session = sqlite::openDirect(path, {});
    const auto rows = session->query("PRAGMA integrity_check");
    return rows.empty() ? std::string("no answer") : std::get<std::string>(rows.front()[0]);
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Of one kind of item: how many the program kept, how many the server holds, how many of those
// it lacks and how many it holds more than once.
struct Tally {
  const char* kind;
  std::size_t written = 0, onServer = 0;
  std::int64_t lost = 0, twice = 0;
};

Tally tally(const char* kind, const std::set<std::string>& written, const std::map<std::string, int>& stored) {
  Tally t{kind, written.size(), 0, 0, 0};
  for (const auto& id : written) {
    const auto found = stored.find(id);
    if (found == stored.end() || found->second == 0) {
      ++t.lost;
      continue;
    }
    ++t.onServer;
    if (found->second > 1) ++t.twice;
  }
  return t;
}

TEST(Reliability, everyAnswerAndTripReachesTheServerExactlyOnce) {
  server_test::ServerProcess server;
  offline_test::TempDir dir;
  const std::string file = dir.path() + "/" + offlinedb::LocalDatabase::kFileName;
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
      {{{"route", "postV2StudentQuestionAnswers"}, {"truncate", true}, {"times", 3}},
       {{"route", "postV2StudentLogbookEntry"}, {"truncate", true}, {"times", 2}},
       {{"route", "patchV2StudentLearningSessionFinish"}, {"drop", true}, {"apply", true}, {"times", 2}}},
      {{{"route", "postV2StudentLearningSession"}, {"oversizeBytes", 40 << 20}, {"apply", true}, {"times", 2}},
       {{"route", "putV2StudentQuestionSave"}, {"drop", true}, {"apply", true}, {"times", 2}}},
      {{{"route", "*"}, {"html", true}, {"status", 502}, {"times", 6}}},
      {{{"route", "postV2StudentLogbookCar"}, {"status", 200}, {"body", json::object{}}, {"times", 2}},
       {{"route", "postV2StudentLearningSession"}, {"status", 200}, {"body", {{"id", ""}}}, {"times", 2}}},
      {{{"route", "postV2StudentQuestionAnswers"}, {"blackHole", true}, {"apply", true}, {"times", 2}},
       {{"route", "postV2StudentFeedback"}, {"blackHole", true}, {"apply", true}, {"times", 2}}},
      {{{"route", "postV2StudentLogbookEntry"}, {"trickleMs", 200}, {"times", 2}},
       {{"route", "postV2StudentLearningSession"}, {"trickleMs", 200}, {"times", 2}},
       {{"route", "postV2StudentFeedback"}, {"trickleMs", 200}, {"times", 1}}},
  };
  std::map<std::string, std::set<std::string>> kept;  // kind → ids the program reported
  int runs = 0, damaged = 0;
  std::vector<std::string> integrity;
  const auto note = [&](const RunResult& result) {
    for (const auto& [kind, id] : result.reported) kept[kind].insert(id);
    if (g_file_test(file.c_str(), G_FILE_TEST_EXISTS)) {
      const std::string found = integrityOf(file);
      if (found != "ok") integrity.push_back(found);
    }
  };
  while (static_cast<int>(kept["A"].size()) < kAnswers && runs < 60) {
    server.clearFaults();
    for (const auto& fault : troubles[static_cast<std::size_t>(runs) % troubles.size()]) server.setFault(fault);
    // A run writes part of the answers and is killed at a random point, mostly while it writes.
    const int share = std::min(kAnswersPerRun, kAnswers - static_cast<int>(kept["A"].size()));
    note(runStudent(dir.path(), server.url(""), "r" + std::to_string(runs), share,
                    std::chrono::milliseconds(std::uniform_int_distribution<int>(150, 900)(random) *
                                              test_timing::kSlowdown)));
    ++runs;
    // Halfway, once everything so far is on the server, a page of the sessions' table is
    // overwritten: the next start finds the damage and keeps the rest of the file.
    if (runs == 12 && !damaged) {
      server.clearFaults();
      note(runStudent(dir.path(), server.url(""), "before-damage", 0, std::nullopt));
      damageTable(file, "learning_session");
      ++damaged;
      // The start after the damage repairs the file; it runs to its end, so that a kill before
      // the repair on a slow machine does not leave the planted damage to be counted as ours.
      note(runStudent(dir.path(), server.url(""), "after-damage", 0, std::nullopt));
    }
  }
  ASSERT_GE(static_cast<int>(kept["A"].size()), kAnswers);
  // The last drain is killed once on its way, then runs to its end.
  server.clearFaults();
  server.setFault({{"route", "*"}, {"delayMs", 300}, {"apply", true}});
  note(runStudent(dir.path(), server.url(""), "drain-killed", 0, std::chrono::milliseconds(700 * test_timing::kSlowdown)));
  server.clearFaults();
  const auto last = runStudent(dir.path(), server.url(""), "drain", 0, std::nullopt);
  note(last);
  ASSERT_TRUE(last.drained) << "the last run did not get every row to the server";

  // What the server keeps.
  std::map<std::string, std::map<std::string, int>> stored;  // kind → id → times
  const auto progress = server.get("v2/student/question/progress", std::string(server_test::kLukasToken)).json();
  std::int64_t withoutSession = 0;
  std::int64_t nameless = 0;  // answers the server got without a client id: none were written
  for (const auto& a : progress.at("question_answers").as_array()) {
    const auto& id = a.at("client_id");
    if (id.is_null()) ++nameless;
    if (!id.is_string() || !id.get_string().starts_with("rel-")) continue;
    ++stored["A"][std::string(id.get_string())];
    if (a.at("learning_session_id").is_null()) ++withoutSession;
  }
  for (const auto& m : progress.at("saved_questions").as_array())
    ++stored["M"][std::to_string(m.at("question_id").to_number<std::int64_t>())];
  const auto documents = server.get("__control/documents").json().as_object();
  for (const auto& [key, doc] : documents) {
    if (!key.starts_with("learning_sessions@")) continue;
    for (const auto& session : doc.as_array()) {
      const auto& id = session.at("client_id");
      if (!id.is_string()) continue;
      ++stored["S"][std::string(id.get_string())];
      if (!session.at("end").is_null()) ++stored["F"][std::string(id.get_string())];
    }
  }
  const auto logbook = server.get("v2/student/logbook", std::string(server_test::kLukasToken)).json();
  std::set<std::string> carIds;
  for (const auto& c : logbook.at("cars").as_array()) {
    if (c.at("client_id").is_string()) ++stored["C"][std::string(c.at("client_id").get_string())];
    carIds.insert(std::string(c.at("id").as_string()));
  }
  std::int64_t tripsWithoutCar = 0;
  for (const auto& e : logbook.at("entries").as_array()) {
    const auto& id = e.at("client_id");
    if (!id.is_string() || !id.get_string().starts_with("rel-")) continue;
    ++stored["T"][std::string(id.get_string())];
    if (!e.at("car_id").is_string() || !carIds.count(std::string(e.at("car_id").get_string()))) ++tripsWithoutCar;
  }
  for (const auto& write : server.writes()) {
    const auto& w = write.as_object();
    if (w.at("route") != json::value("postV2StudentFeedback") || w.at("status").to_number<int>() >= 300) continue;
    ++stored["Q"][std::string(w.at("body").at("user_note").as_string())];
  }
  // The feedback posts whose callers learnt they were lost (no store room, a refusal) count
  // nowhere; a kept one must arrive.
  std::printf(
      "reliability: %d runs killed, the file checked after each, a table page overwritten %d time(s); repeats "
      "answered from the ledger %lld; feedback posts reported as not kept %zu\n",
      runs + 1, damaged, static_cast<long long>(server.counters().at("duplicates").to_number<std::int64_t>()),
      kept["X"].size());
  const std::pair<const char*, const char*> kinds[] = {{"A", "answers"},      {"S", "sessions"}, {"F", "finishes"},
                                                       {"T", "trips"},        {"C", "cars"},     {"M", "saved marks"},
                                                       {"Q", "queued writes"}};
  for (const auto& [key, name] : kinds) {
    const Tally t = tally(name, kept[key], stored[key]);
    std::printf("reliability: %-13s written %5zu, on the server %5zu, lost %lld, stored twice %lld\n", name, t.written,
                t.onServer, static_cast<long long>(t.lost), static_cast<long long>(t.twice));
    EXPECT_EQ(t.lost, 0) << name;
    EXPECT_EQ(t.twice, 0) << name;
    EXPECT_GT(t.written, 0u) << name;
  }
  EXPECT_TRUE(integrity.empty()) << ::testing::PrintToString(integrity);
  EXPECT_EQ(nameless, 0);
  // Every answer went out after its session, every trip after its car.
  EXPECT_EQ(withoutSession, 0);
  EXPECT_EQ(tripsWithoutCar, 0);
}

// The person's commands (bookings, cancellations, confirmations, payment mails, votes, feedback,
// ratings, the employee's writes) through the data provider as the screens call it, one table:
// route × the way the answer is lost (drop, reset, cut, oversize, no answer, a byte now and then)
// × whether the server applied the write → what the first press is told, and, after a second
// press of the same command once the connection is back, what the server keeps. The server
// knows a repetition by its request id alone: a second press stores twice unless it goes under
// the first one's id. All routes of one account run at once under each fault.
TEST(Reliability, aCommandWhoseAnswerWasLostIsStoredOnceAfterASecondPress) {
  env::loadEnvironmentFromText("BACKGROUND_RECEIVE_TIMEOUT=1\n");
  network::resendPolicy().firstPause = std::chrono::milliseconds(20);
  // Small answers may be small: an oversize answer needs no 32 MiB body.
  const auto limits = network::answerSizeLimits();
  network::answerSizeLimits().standard = 64 << 10;
  server_test::ServerProcess server;
  offline_test::FreshDatabase fresh;
  async::ManualClock clock;
  using Send = std::function<async::Task<void>(provider::ApiProvider&)>;
  struct Route {
    const char* name;
    Send send;
  };
  const auto vote = [] {
    auto post = std::make_shared<models::V2StudentVotePost>();
    post->answersSelection = {true, false};
    post->date = records::parseIso8601("2026-12-15T08:00:00.000Z");
    return post;
  };
  // clang-format off
  const std::vector<Route> student = {
      {"postV2StudentBookingServicesBook", [](provider::ApiProvider& p) -> async::Task<void> {
         auto request = std::make_shared<models::V2BookingRequest>();
         request->key = "51-20270120-1400-1";
         co_await p.postV2StudentBookingServicesBook(51, request); }},
      {"postV2StudentBookingPlanningsCancel", [](provider::ApiProvider& p) -> async::Task<void> {
         co_await p.postV2StudentBookingPlanningsCancel(3202); }},
      {"postV2StudentBookingPlanningsConfirm", [](provider::ApiProvider& p) -> async::Task<void> {
         auto request = std::make_shared<models::V2BookingConfirmRequest>();
         request->start = records::parseIso8601("2027-01-02T19:00:00.000Z");
         co_await p.postV2StudentBookingPlanningsConfirm(3203, request); }},
      {"postV2StudentShopPaymentsConfirmation", [](provider::ApiProvider& p) -> async::Task<void> {
         co_await p.postV2StudentShopPaymentsConfirmation("pay-2026-0117"); }},
      {"postV2StudentVote", [vote](provider::ApiProvider& p) -> async::Task<void> { co_await p.postV2StudentVote(vote()); }},
      {"postV2StudentFeedback", [](provider::ApiProvider& p) -> async::Task<void> {
         auto post = std::make_shared<models::V2FeedbackPost>();
         post->rating = 4;
         post->userNote = "Gut erklärt";
         co_await p.postV2StudentFeedback(post); }},
      {"postV2StudentFeedbackDrivingSchool", [](provider::ApiProvider& p) -> async::Task<void> {
         auto post = std::make_shared<models::V2FeedbackDrivingSchoolPost>();
         post->rating = 5;
         co_await p.postV2StudentFeedbackDrivingSchool(post); }},
      {"postV2StudentFeedbackLastDrivingLesson", [](provider::ApiProvider& p) -> async::Task<void> {
         auto post = std::make_shared<models::V2FeedbackDrivingLessonPost>();
         post->rating = 4;
         post->note = "zu kurz";
         co_await p.postV2StudentFeedbackLastDrivingLesson(post); }},
      {"postV2StudentFeedbackLastCourseLesson", [](provider::ApiProvider& p) -> async::Task<void> {
         auto post = std::make_shared<models::V2FeedbackCourseLessonPost>();
         post->rating = 3;
         co_await p.postV2StudentFeedbackLastCourseLesson(post); }},
  };
  const std::vector<Route> employee = {
      {"putEmployeeStudentTrainingCard", [](provider::ApiProvider& p) -> async::Task<void> {
         auto post = std::make_shared<models::EmployeeStudentTrainingCardPost>();
         post->amount = 2;
         post->note = "sicher";
         co_await p.putEmployeeStudentTrainingCard("stu-anna", "dl-1003", "tct-7", post); }},
      {"putEmployeeCourseLessonStudent", [](provider::ApiProvider& p) -> async::Task<void> {
         auto patch = std::make_shared<models::CourseLessonPatch>();
         patch->present = true;
         co_await p.putEmployeeCourseLessonStudent("cl-2002", "stu-anna", patch); }},
      {"patchEmployeeCourseLessonStudentSignature", [](provider::ApiProvider& p) -> async::Task<void> {
         auto patch = std::make_shared<models::SignaturePatch>();
         patch->signatureImageID = "img-sig-1";
         co_await p.patchEmployeeCourseLessonStudentSignature("cl-2002", "stu-anna", patch); }},
      {"patchEmployeeDrivingLessonEmployeeSignature", [](provider::ApiProvider& p) -> async::Task<void> {
         auto patch = std::make_shared<models::SignaturePatch>();
         patch->signatureImageID = "img-sig-2";
         co_await p.patchEmployeeDrivingLessonEmployeeSignature("dl-1003", "emp-maria", patch); }},
      {"patchEmployeeDrivingLessonStudentSignature", [](provider::ApiProvider& p) -> async::Task<void> {
         auto patch = std::make_shared<models::SignaturePatch>();
         patch->signatureImageID = "img-sig-3";
         co_await p.patchEmployeeDrivingLessonStudentSignature("dl-1003", "stu-anna", patch); }},
  };
  // clang-format on
  struct Fault {
    const char* name;
    json::object fault;
    bool apply;
  };
  std::vector<Fault> faults;
  for (bool apply : {false, true}) {
    faults.push_back({"drop", {{"drop", true}}, apply});
    faults.push_back({"reset", {{"reset", true}}, apply});
    faults.push_back({"oversize", {{"oversizeBytes", 100000}}, apply});
    faults.push_back({"black hole", {{"blackHole", true}}, apply});
  }
  // These two always run the handler.
  faults.push_back({"truncate", {{"truncate", true}}, true});
  faults.push_back({"trickle", {{"trickleMs", 400}}, true});

  // What one press was told: "done", "connection failed" (the command's own banner), or another failure.
  const auto told = [](std::exception_ptr failure) -> std::string {
    if (!failure) return "done";
    try {
      std::rethrow_exception(failure);
    } catch (const network::CommandFailure&) {
      return "connection failed";
    } catch (const std::exception& error) {
      return std::string("other: ") + error.what();
    }
  };
  // Presses every route at once; with `only`, those whose earlier press was not told "done"
  // (a form told "done" has closed: nobody presses it again).
  const auto pressAll = [&](provider::ApiProvider& p, const std::vector<Route>& routes,
                            const std::vector<std::string>* only = nullptr) {
    std::vector<async::Task<void>> tasks;
    std::vector<std::exception_ptr> failures(routes.size());
    for (std::size_t i = 0; i < routes.size(); ++i) {
      if (only && (*only)[i] == "done") continue;
      tasks.push_back([](Send send, provider::ApiProvider& p, std::exception_ptr* failure) -> async::Task<void> {
        try {
          co_await send(p);
        } catch (...) {
          *failure = std::current_exception();
        }
      }(routes[i].send, p, &failures[i]));
      tasks.back().start();
    }
    for (auto& task : tasks)
      while (!task.done()) g_main_context_iteration(nullptr, TRUE);
    std::vector<std::string> said;
    for (const auto& failure : failures) said.push_back(told(failure));
    return said;
  };
  int cells = 0, storedTwice = 0, lost = 0, toldWrongly = 0;
  for (const auto& f : faults) {
    server.reset();
    for (const auto* routes : {&student, &employee}) {
      provider::ApiProvider p(server_test::signedInExecutor(server, routes == &student ? server_test::kLukasToken
                                                                                       : server_test::kEmployeeToken),
                              clock);
      for (const auto& route : *routes) {
        json::object fault = f.fault;
        fault["route"] = route.name;
        if (f.apply) fault["apply"] = true;
        server.setFault(fault);
      }
      const auto storedOf = [](const json::object& counters, const char* name) -> std::int64_t {
        const auto* writes = counters.at("writesByRoute").as_object().if_contains(name);
        return writes ? writes->to_number<std::int64_t>() : 0;
      };
      const auto first = pressAll(p, *routes);
      const auto afterFirst = server.counters();
      server.clearFaults();
      const auto second = pressAll(p, *routes, &first);
      const auto counters = server.counters();
      for (std::size_t i = 0; i < routes->size(); ++i) {
        const char* name = (*routes)[i].name;
        SCOPED_TRACE(std::string(name) + " under " + f.name + (f.apply ? " (applied)" : ""));
        const std::int64_t stored = storedOf(counters, name);
        ++cells;
        if (stored > 1) ++storedTwice;
        if (stored == 0) ++lost;
        // "done" only for what the server stored; a cut or trickled answer without a body (204)
        // arrives whole, every other lost answer is told as the failed connection it was.
        const bool bodyless = first[i] == "done" && (f.fault.contains("truncate") || f.fault.contains("trickleMs"));
        const bool truthful = (first[i] == "connection failed" || (bodyless && storedOf(afterFirst, name) == 1)) &&
                              second[i] == "done";
        if (!truthful) ++toldWrongly;
        EXPECT_TRUE(truthful) << first[i] << " / " << second[i];
        EXPECT_EQ(stored, 1);
      }
    }
  }
  std::printf("commands: %d cells (%zu routes × %zu faults), stored twice %d, lost %d, told wrongly %d\n", cells,
              student.size() + employee.size(), faults.size(), storedTwice, lost, toldWrongly);
  EXPECT_EQ(network::CommandIds::instance().openCount(), 0u);
  network::answerSizeLimits() = limits;
  network::resendPolicy() = network::ResendPolicy{};
  network::resetRequestStamps();
}

}  // namespace
}  // namespace sync_test
