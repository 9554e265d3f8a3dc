// Scheduling work on a later turn of the thread's GLib main context, with liveness guards.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

typedef struct _GSource GSource;
typedef struct _GMainContext GMainContext;

namespace async {

class LivenessGuard;

// Held as a member by an object whose callbacks are queued on the main context. Queued work
// carries a LivenessGuard instead of a bare `this` and is skipped once the owner is gone.
class Liveness {
 public:
  Liveness() : _token(std::make_shared<char>(0)) {}
  // A copied object is a new owner with a life of its own.
  Liveness(const Liveness&) : Liveness() {}
  Liveness& operator=(const Liveness&) { return *this; }

  LivenessGuard guard() const;

 private:
  std::shared_ptr<char> _token;
};

class LivenessGuard {
 public:
  LivenessGuard() = default;
  bool alive() const { return !_token.expired(); }
  explicit operator bool() const { return alive(); }

 private:
  friend class Liveness;
  explicit LivenessGuard(std::weak_ptr<char> token) : _token(std::move(token)) {}
  std::weak_ptr<char> _token;
};

inline LivenessGuard Liveness::guard() const { return LivenessGuard(_token); }

// How soon posted work runs, in GLib's terms. `prompt`: the default priority, ahead of the
// toolkit's pending layout and drawing. `idle`: the default idle priority, once pending input,
// layout and drawing are done. `low`: after everything else that is ready.
enum class PostPriority { prompt, idle, low };

// Runs `work` on a later turn of the thread-default main context, in the order posted among
// work of its priority, unless the guard's owner has died by then.
void post(LivenessGuard guard, std::function<void()> work, PostPriority priority = PostPriority::prompt);

// One pending call owned by an object (a member): scheduling it twice before it runs is one
// call; destroying the owner drops it. Used to coalesce work to one call per main-loop turn.
class PendingCall {
 public:
  PendingCall() = default;
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall() { cancel(); }

  // Returns false when a call is already pending (the new `work` is then dropped).
  bool schedule(std::function<void()> work);
  void cancel();
  bool pending() const { return _source != nullptr; }

 private:
  static int dispatch(void* self);
  GSource* _source = nullptr;
  std::function<void()> _work;
};

// An exception that escaped a callback of the main loop (a detached task, a listener). It
// cannot travel further, so it is logged as a critical error.
void reportUnhandled(std::exception_ptr error, const char* where) noexcept;

// A failure that was expected to happen now and then (a reload without network) and that
// nobody waits for: logged as a message naming `what`, not as a critical error.
void logFailure(std::exception_ptr error, const char* what) noexcept;

// A failure's reason for a log line: its what() text, or "unknown error".
std::string reasonOf(std::exception_ptr error);

// Runs every source of the thread-default main context that is ready now, including work those
// sources post. For tests and start-up code; the application never blocks on the loop.
void runPending();

}  // namespace async
