// Public learning: a shared computer (a driving school's classroom) on which any student signs
// in. Nothing a student does may stay on the machine for the next one, so in this mode the
// preferences, the response cache, the picture cache, the offline database and the trip draft
// live in memory only, and a student who walks away is signed out after 15 minutes without input.
// On a computer that is also an exam computer, the exam computer's own state stays stored.
//
// The mode is on when the marker file exists at start: the application-support directory's path
// with "\public" appended (a file beside that directory). The program never creates or deletes it.
#pragma once

#include <gdk/gdk.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"

namespace offlinedb {
class LocalDatabase;
}
namespace provider {
class ApiProvider;
}

namespace public_learning {

inline constexpr int kIdleMinutes = 15;
inline constexpr std::chrono::seconds kIdleLimit{kIdleMinutes * 60};
inline constexpr std::chrono::seconds kIdleCheckInterval{1};

std::string markerPath(const std::string& supportDirectory);
// A marker whose existence cannot be established counts as absent.
bool markerExists(const std::string& supportDirectory);

// Pointer releases, hovering (movement with no button held) and keys count as input; presses
// alone, drags and wheel scrolling do not.
bool countsAsActivity(const GdkEvent& event);

// The program builds one at start, over its offline database, and hands it to the start step;
// tests build their own.
class PublicLearningMode {
 public:
  // `database` is kept in memory in this mode; `provider` is the one the default sign-out signs
  // out of; `clock` times the idle check.
  PublicLearningMode(offlinedb::LocalDatabase& database, provider::ApiProvider& provider,
                     async::Clock& clock = async::defaultClock());
  // Stops the idle check and gives the toolkit's event handler back; a mode that was entered
  // takes its switches back (the program's lasts the process, a test's ends with the test).
  ~PublicLearningMode();
  PublicLearningMode(const PublicLearningMode&) = delete;
  PublicLearningMode& operator=(const PublicLearningMode&) = delete;

  // The start-up step, after the preferences were opened and before anything else is stored:
  // with the marker, empties the stored preferences, then keeps every store in memory and starts
  // the idle check. Without it nothing changes.
  async::Task<void> initialize(std::string supportDirectory);

  // The sign-out the idle check runs; by default the settings' sign-out back to the data fetcher.
  // The preferences are cleared once more only after it has finished: cleared earlier, its
  // requests (the push token's removal) would go without the student's token.
  void configure(std::function<async::Task<void>()> signOut);
  // Whether a sign-in token is stored; by default the "auth_token" preference.
  void setTokenCheck(std::function<bool()> tokenStored);

  void addActivity();
  std::optional<async::MonotonicTime> lastActivity() const { return _lastActivity; }
  // One idle check: signs out when a token is stored and the last input is older than the limit.
  void idleCheck();
  int signOuts() const { return _signOuts; }

 private:
  static void _recordActivity(GdkEvent* event, gpointer mode);
  void _startGlobalObserver();
  void _scheduleTick();
  void _installActivityRecorder();

  offlinedb::LocalDatabase& _database;
  provider::ApiProvider& _provider;
  async::Clock* _clock;
  std::optional<async::MonotonicTime> _lastActivity;
  std::function<async::Task<void>()> _signOut;
  std::function<bool()> _tokenStored;
  async::Clock::TimerId _timer = 0;
  bool _recording = false;
  int _signOuts = 0;
  bool _signingOut = false;
  bool _entered = false;
  async::Liveness _liveness;
};

}  // namespace public_learning
