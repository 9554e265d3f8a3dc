// Task<T>: the one way to write an asynchronous operation in this program.
//
// An operation that waits (for I/O, a timer, a lock, another operation) is a coroutine
// returning Task<T>, run on the GLib main context of the thread (the GTK main loop):
//
//   async::Task<std::string> loadGreeting(std::shared_ptr<Store> store, std::string name) {
//     auto guard = co_await store->lock.lock();       // AsyncLock: FIFO, not re-entrant
//     co_await async::sleepFor(std::chrono::milliseconds(10));  // timers read a Clock
//     std::string text = co_await readFile(store->path(name));  // another Task
//     co_return "Hallo " + text;
//   }
//
// Rules:
//  - A task is lazy: it runs when awaited (`co_await task`), started (`task.start()`, the
//    Task object keeps the frame) or spawned (`async::spawn(std::move(task))`, the frame owns
//    itself and logs an escaping exception). Destroying a Task destroys its suspended frame;
//    awaiters then cancel their timers, locks and GIO calls, so nothing resumes a dead frame.
//  - Parameters are taken by value (or shared_ptr): a reference parameter dangles after the
//    caller's first suspension. Coroutine lambdas capture nothing; pass what they need as
//    parameters.
//  - Failures are exceptions; they travel through `co_await` to the awaiting task. A coroutine
//    cannot co_await inside a catch handler: to act on a failure with an await, take it as a
//    value with `auto [value, failure] = co_await async::tryAwait(task);` and act after it.
//    Fire-and-forget work whose failure only needs a log line is `async::spawnLogged(what, task)`.
//    Inside a template (or a lambda with `auto` parameters) name the outcome before reading a
//    member: GCC 12 rejects `(co_await async::tryAwait(task)).error` there.
//  - GIO calls are awaited with async::gio(...) (gio_async.h); blocking work goes to a worker
//    thread with async::runOnWorker(...), and its result comes back on the main context.
//  - Owners that queue plain callbacks keep an async::Liveness member and post through it
//    (main_context.h); listeners hold their async::Subscription.
//  - Never write a lambda that captures something with a destructor (a string, a shared_ptr)
//    inside a co_await expression: GCC 12 destroys that closure twice. Name it first:
//      auto job = [path] { return readFileOnWorker(path); };
//      auto text = co_await async::runOnWorker(std::move(job));
//  - Never use a statement expression `({ ... })` around co_await/co_return (GCC 12 ICE).
#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/async/main_context.h"

namespace async {

template <typename T = void>
class Task;

namespace detail {

struct PromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr error;
  bool detached = false;
  // Set when the body first runs: a started task is never resumed again from outside, only by
  // what it awaits.
  bool started = false;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <typename Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept {
      PromiseBase& promise = handle.promise();
      if (promise.detached) {
        if (promise.error) reportUnhandled(promise.error, "spawned task");
        handle.destroy();
        return std::noop_coroutine();
      }
      if (promise.continuation) return promise.continuation;
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };

  std::suspend_always initial_suspend() noexcept { return {}; }
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T>
struct Promise : PromiseBase {
  std::optional<T> value;
  Task<T> get_return_object();
  template <typename U = T>
  requires std::is_convertible_v<U&&, T>
  void return_value(U&& result) { value.emplace(std::forward<U>(result)); }
  T take() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <>
struct Promise<void> : PromiseBase {
  Task<void> get_return_object();
  void return_void() noexcept {}
  void take() {
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle handle) : _handle(handle) {}
  Task(Task&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      _handle = std::exchange(other._handle, nullptr);
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  bool valid() const { return static_cast<bool>(_handle); }
  bool done() const { return _handle && _handle.done(); }

  // Runs the task up to its first suspension; this Task keeps the frame. For tests and for
  // owners that hold the operation as a member. A task already started is left to run.
  void start() {
    if (_handle && !_handle.promise().started) {
      _handle.promise().started = true;
      _handle.resume();
    }
  }

  // The result of a finished task; rethrows its exception.
  T result() { return _handle.promise().take(); }

  // Awaiting runs the task and resumes the awaiter when it finishes.
  bool await_ready() const noexcept { return !_handle || _handle.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiter) noexcept {
    auto& promise = _handle.promise();
    promise.continuation = awaiter;
    // A task started earlier is suspended on its own awaits: it resumes the awaiter when it ends.
    if (promise.started) return std::noop_coroutine();
    promise.started = true;
    return _handle;
  }
  T await_resume() { return _handle.promise().take(); }

 private:
  friend void spawn(Task<void> task);
  Handle release() { return std::exchange(_handle, nullptr); }
  void reset() {
    if (_handle) std::exchange(_handle, nullptr).destroy();
  }
  Handle _handle;
};

namespace detail {
template <typename T>
Task<T> Promise<T>::get_return_object() {
  return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() {
  return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace detail

// Starts a task that owns itself: it runs to its end unless it throws, which is logged.
// Only for fire-and-forget work whose captured state is owned by the task itself.
inline void spawn(Task<void> task) {
  auto handle = task.release();
  if (!handle) return;
  handle.promise().detached = true;
  if (handle.promise().started) return;  // already running: it frees itself at its end
  handle.promise().started = true;
  handle.resume();
}

// How an awaited task ended: its value (default-constructed after a failure) or its exception.
template <typename T = void>
struct Outcome {
  T value{};
  std::exception_ptr error;
  bool ok() const { return !error; }
  // The value, or the failure thrown again.
  T take() {
    if (error) std::rethrow_exception(error);
    return std::move(value);
  }
};

template <>
struct Outcome<void> {
  std::exception_ptr error;
  bool ok() const { return !error; }
  void take() const {
    if (error) std::rethrow_exception(error);
  }
};

// Catches every exception (the default of tryAwait's first parameter).
struct AnyFailure {};

// Awaits `task` and returns how it ended instead of throwing. With `Caught` given, only
// failures of that type are kept; any other goes on to the awaiter as before.
template <typename Caught = AnyFailure, typename T>
Task<Outcome<T>> tryAwait(Task<T> task) {
  Outcome<T> outcome;
  try {
    if constexpr (std::is_void_v<T>) co_await std::move(task);
    else outcome.value = co_await std::move(task);
  } catch (...) {
    outcome.error = std::current_exception();
  }
  if constexpr (!std::is_same_v<Caught, AnyFailure>) {
    if (outcome.error) {
      try {
        std::rethrow_exception(outcome.error);
      } catch (const Caught&) {
        // Kept in the outcome; any other type leaves this handler-less try and travels on.
      }
    }
  }
  co_return outcome;
}

namespace detail {
template <typename T>
Task<void> loggingFailure(std::string what, Task<T> task) {
  auto outcome = co_await tryAwait(std::move(task));
  if (outcome.error) logFailure(outcome.error, what.c_str());
}
}  // namespace detail

// Spawns `task` for its effect alone; a failure is logged with `what` (logFailure) and goes no
// further. The task's own state must be owned by it, as for spawn.
template <typename T>
void spawnLogged(std::string what, Task<T> task) {
  spawn(detail::loggingFailure(std::move(what), std::move(task)));
}

// Resumes the awaiting coroutine on a later turn of the main context (a zero-delay yield).
struct NextTurn {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    _call.schedule([handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}
  // Owned by the suspended frame: destroying the frame drops the call.
  PendingCall _call;
};
inline NextTurn nextTurn() { return {}; }

// Runs the main context until the task finishes and returns its result. For tests and the
// entry routine only: the application itself never blocks.
template <typename T>
T runUntilDone(Task<T> task);

namespace detail {
void iterateMainContext();
}

template <typename T>
T runUntilDone(Task<T> task) {
  task.start();
  while (!task.done()) detail::iterateMainContext();
  return task.result();
}

}  // namespace async
