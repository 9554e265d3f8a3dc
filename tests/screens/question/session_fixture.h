// A signed-in student's data provider over the platform server (no offline store: every write
// goes over the network), with the seeded catalogue loaded, and helpers to read what the server
// received.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "frame/locked_modes.h"
#include "intl/intl_localizations.h"
#include "platform/async/clock.h"
#include "platform/randomness/random_source.h"
#include "provider/api/api_provider.h"
#include "screens/question/audio_player.h"
#include "screens/question/question_session_controller.h"
#include "server_process.h"
#include "signed_in_executor.h"
#include "ui_harness.h"
#include "ui/preferences/preference.h"
#include "utils/network/dio.h"

namespace question_test {

using namespace screens::question;

// Lets code that is not a coroutine, such as the fixture's constructor, use a task's result in a
// plain expression. The task is moved in, so it cannot be used again afterwards.
template <typename T>
T run(async::Task<T> task) {
  return async::runUntilDone(std::move(task));
}

inline void pump() { ui_test::drainPending(); }

// Runs the main loop until `condition` holds or `ms` of real time passed.
inline bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
  // The monotonic clock counts microseconds, so 5000 ms becomes 5,000,000. The cast comes before
  // the multiplication, which keeps a large `ms` from overflowing int.
  const gint64 end = g_get_monotonic_time() + gint64(ms) * 1000;
  // The condition is tested before the deadline, so one that already holds returns true even with
  // `ms` at 0.
  while (!condition()) {
    if (g_get_monotonic_time() > end) return false;
    // FALSE means the iteration does not block when nothing is ready, so the deadline is still
    // checked on a quiet loop. The 1 ms sleep keeps the wait from spinning.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// Records what it was asked to play; the test says when a clip starts and ends.
class FakePlayer : public AudioPlayer {
 public:
  // Kept outside the player, so a test can still read what was played after the player is gone.
  struct Log {
    std::vector<std::string> played;
    std::vector<double> rates;
    int stops = 0;
    FakePlayer* last = nullptr;
  };
  // The player holds a reference to the log, so the log has to outlive it.
  explicit FakePlayer(Log& log) : _log(log) { _log.last = this; }
  ~FakePlayer() override {
    // Clears the pointer only if it still names this player. If B is created before A is
    // destroyed, `last` stays on B.
    if (_log.last == this) _log.last = nullptr;
  }
  void setRate(double rate) override { _log.rates.push_back(rate); }
  void play(const std::string& address) override { _log.played.push_back(address); }
  void stop() override { ++_log.stops; }

 private:
  Log& _log;
};

// Takes effect once per process: a later call returns at once, even with a different name.
inline void openPreferences(const std::string& name) {
  static bool done = false;
  if (done) return;
  done = true;
  ui_test::openDisplay();
  // The process id keeps test processes running side by side out of each other's directory. The
  // removal below clears what an earlier process with the same id may have left.
  const std::string dir = (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))).string();
  std::filesystem::remove_all(dir);
  ui::Preference::resetForTesting({dir + "/preferences.json", std::make_shared<ui::MemorySecretStore>()});
  run(ui::Preference::init());
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
}

class Session : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { openPreferences("question-session-test"); }

  // The provider is built from `server` and `clock`, so both must stay declared above it. Each
  // load finishes before the next starts, and googletest creates a new fixture for each test, so
  // these loads are repeated every time.
  Session() : provider(executor(), clock) {
    run(provider.getV2Student());
    run(provider.getV2Languages());
    run(provider.getV2StudentQuestionCatalogs());
    run(provider.getV2StudentQuestionProgress());
  }
  ~Session() override { network::resetRequestStamps(); }

  std::shared_ptr<network::DioParser> executor() { return server_test::signedInExecutor(server); }

  // Throws for an unknown id instead of returning null, so a wrong id shows up here and not at a
  // later dereference.
  QuestionPtr question(std::int64_t id) const {
    auto found = provider.questionCalculator.questionsByID().find(id);
    if (found == provider.questionCalculator.questionsByID().end())
      throw std::runtime_error("no question " + std::to_string(id));
    return found->second;
  }
  // Catalogue questions that are neither main nor additional questions of a pair.
  std::vector<QuestionPtr> plainQuestions(std::size_t count) const {
    // Keeps catalogue order and may return fewer than `count`. The size is compared after a push,
    // so a count of 0 never stops the loop and yields all plain questions.
    std::vector<QuestionPtr> found;
    for (const auto& q : provider.questionCalculator.catalogQuestions()) {
      if (q->additionalQuestionID || provider.questionCalculator.isAdditionalQuestion(*q)) continue;
      found.push_back(q);
      if (found.size() == count) break;
    }
    return found;
  }
  static std::vector<SessionQuestion> tagged(const std::vector<QuestionPtr>& questions, ExamModelPtr model = nullptr) {
    std::vector<SessionQuestion> list;
    for (const auto& q : questions) list.push_back({q, model});
    return list;
  }

  // The result holds raw pointers and lambdas that capture the fixture, so a controller built from
  // it must not outlive the test. `speed` is read at each call, so a test can change it midway.
  QuestionSessionController::Dependencies dependencies() {
    QuestionSessionController::Dependencies deps;
    deps.provider = &provider;
    deps.clock = &clock;
    deps.random = &random;
    deps.audioPlayers = [this] { return std::make_unique<FakePlayer>(audio); };
    deps.ttsSpeed = [this] { return speed; };
    deps.lockedMode = &lockedMode;
    deps.reportFailure = [this](std::exception_ptr failure) { unattended.push_back(failure); };
    return deps;
  }

  // The JSON bodies the server received on a route, in order.
  std::vector<boost::json::object> bodies(const std::string& route) const {
    std::vector<boost::json::object> found;
    for (const auto& entry : server.writes()) {
      const auto& write = entry.as_object();
      if (write.at("route").as_string() != route) continue;
      // Refused writes are left out: 299 still counts, 300 does not.
      if (write.at("status").to_number<std::int64_t>() >= 300) continue;
      // Writes without an object body are dropped too, so the list can be shorter than the number
      // of successful writes.
      if (const auto* body = write.if_contains("body"); body && body->is_object()) found.push_back(body->as_object());
    }
    return found;
  }
  std::int64_t requests(const std::string& route) const {
    // Held in a local because `byRoute` and `n` point into it.
    auto counters = server.counters();
    const auto& byRoute = counters.at("requests").as_object();
    const auto* n = byRoute.if_contains(route);
    return n ? n->as_int64() : 0;
  }

  server_test::ServerProcess server;
  async::ManualClock clock;
  provider::ApiProvider provider;
  // A fixed seed gives each test the same random sequence on every run.
  randomness::SeededRandomSource random{1949};
  FakePlayer::Log audio;
  double speed = 1.0;
  frame::FixedLockedMode lockedMode;
  // Failures reported when no screen took them any more.
  std::vector<std::exception_ptr> unattended;
};

}  // namespace question_test
