// Awaiting GIO-style asynchronous calls and work on a worker thread.
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/async/one_shot.h"

namespace async {

// The result of a finished GIO call, to be passed to its _finish() function exactly once.
class AsyncResult {
 public:
  AsyncResult() = default;
  explicit AsyncResult(GAsyncResult* result) : _result(result) {}  // takes a reference
  AsyncResult(AsyncResult&& other) noexcept : _result(std::exchange(other._result, nullptr)) {}
  AsyncResult& operator=(AsyncResult&& other) noexcept {
    std::swap(_result, other._result);
    return *this;
  }
  ~AsyncResult() {
    if (_result) g_object_unref(_result);
  }
  GAsyncResult* get() const { return _result; }

 private:
  GAsyncResult* _result = nullptr;
};

namespace detail {

// Shared by the awaiter and the GIO callback: GIO always calls back, even when cancelled, and
// the awaiting frame may be gone by then.
struct GioCall {
  std::coroutine_handle<> handle;
  GAsyncResult* result = nullptr;
  bool finished = false;  // stays set after await_resume hands the result on
  bool abandoned = false;

  static void ready(GObject*, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<GioCall*>(data);
    if (call->abandoned) {
      delete call;
      return;
    }
    call->result = G_ASYNC_RESULT(g_object_ref(result));
    call->finished = true;
    call->handle.resume();
  }
};

template <typename Start>
class GioAwaiter {
 public:
  GioAwaiter(Start start, GCancellable* cancellable) : _start(std::move(start)), _cancellable(cancellable) {
    if (_cancellable) g_object_ref(_cancellable);
  }
  GioAwaiter(const GioAwaiter&) = delete;
  GioAwaiter& operator=(const GioAwaiter&) = delete;
  ~GioAwaiter() {
    if (_call && !_call->finished) {
      // Destroyed while the call runs: cancel it; the callback frees the shared state.
      _call->abandoned = true;
      if (_cancellable) g_cancellable_cancel(_cancellable);
    } else {
      delete _call;
    }
    if (_cancellable) g_object_unref(_cancellable);
  }
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    _call = new GioCall;
    _call->handle = handle;
    _start(&GioCall::ready, _call);
  }
  AsyncResult await_resume() { return AsyncResult(std::exchange(_call->result, nullptr)); }

 private:
  Start _start;
  GCancellable* _cancellable;
  GioCall* _call = nullptr;
};

}  // namespace detail

// Awaits one GIO asynchronous call. `start(callback, userData)` begins the call, passing the
// two as its GAsyncReadyCallback and user data; the awaited AsyncResult goes to _finish():
//
//   auto result = co_await async::gio([&](GAsyncReadyCallback cb, gpointer data) {
//     g_file_load_contents_async(file, cancellable, cb, data);
//   }, cancellable);
//   g_file_load_contents_finish(file, result.get(), &contents, &length, nullptr, &error);
//
// Pass the call's cancellable so that destroying the awaiting task cancels the call.
template <typename Start>
detail::GioAwaiter<Start> gio(Start start, GCancellable* cancellable = nullptr) {
  return detail::GioAwaiter<Start>(std::move(start), cancellable);
}

namespace detail {

template <typename T>
struct WorkerJob {
  std::function<T()> work;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;
  std::coroutine_handle<> handle;
  bool abandoned = false;

  void runOnWorker() {
    try {
      if constexpr (std::is_void_v<T>) {
        work();
        value.emplace(true);
      } else {
        value.emplace(work());
      }
    } catch (...) {
      error = std::current_exception();
    }
  }
};

template <typename T>
class WorkerAwaiter {
 public:
  explicit WorkerAwaiter(std::function<T()> work) : _job(new WorkerJob<T>) { _job->work = std::move(work); }
  WorkerAwaiter(const WorkerAwaiter&) = delete;
  WorkerAwaiter& operator=(const WorkerAwaiter&) = delete;
  ~WorkerAwaiter() {
    if (_started && !_finished) {
      _job->abandoned = true;  // the completion callback frees it
    } else {
      delete _job;
    }
  }
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    _job->handle = handle;
    _started = true;
    GTask* task = g_task_new(nullptr, nullptr, &WorkerAwaiter::completed, this);
    g_task_set_task_data(task, _job, nullptr);
    g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer data, GCancellable*) {
      static_cast<WorkerJob<T>*>(data)->runOnWorker();
      g_task_return_boolean(running, TRUE);  // delivers the completion on the main context
    });
    g_object_unref(task);
  }
  T await_resume() {
    if (_job->error) std::rethrow_exception(_job->error);
    if constexpr (!std::is_void_v<T>) return std::move(*_job->value);
  }

 private:
  static void completed(GObject*, GAsyncResult* result, gpointer data) {
    auto* job = static_cast<WorkerJob<T>*>(g_task_get_task_data(G_TASK(result)));
    if (job->abandoned) {
      delete job;
      return;
    }
    static_cast<WorkerAwaiter*>(data)->_finished = true;
    job->handle.resume();
  }
  WorkerJob<T>* _job;
  bool _started = false;
  bool _finished = false;
};

}  // namespace detail

// Runs `work` on a worker thread of GIO's pool and resumes the awaiting task on the main
// context with its result (or exception). `work` must touch nothing the main thread uses:
// give it copies. If the awaiting task is destroyed meanwhile, the work still finishes and its
// result is dropped. Name a capturing lambda before the co_await (see task.h).
template <typename F>
auto runOnWorker(F work) -> detail::WorkerAwaiter<std::invoke_result_t<F>> {
  using T = std::invoke_result_t<F>;
  return detail::WorkerAwaiter<T>(std::function<T()>(std::move(work)));
}

// Work started on a worker thread at once and its result taken later: awaited on the main
// context (`co_await result.finished()`, then `get()`), or taken where the caller cannot wait
// (`get()` blocks until the worker is done). A copy shares the one result; a default-made one
// holds no work.
template <typename T>
class WorkerResult {
 public:
  WorkerResult() = default;

  bool valid() const { return static_cast<bool>(_state); }
  // Whether the worker is done (its result is then there for `get`).
  bool ready() const {
    std::lock_guard lock(_state->mutex);
    return _state->done;
  }
  // Resumes the awaiting task on the main context once the worker is done.
  OneShot::Awaiter finished() const {
    auto shot = std::make_shared<OneShot>();
    if (_state->delivered) shot->fire();
    else _state->waiting.push_back(shot);
    return untilFired(std::move(shot));
  }
  // The result (or the worker's exception), waiting for the worker if it is not done.
  const T& get() const {
    std::unique_lock lock(_state->mutex);
    _state->doneChanged.wait(lock, [this] { return _state->done; });
    if (_state->error) std::rethrow_exception(_state->error);
    return *_state->value;
  }

 private:
  template <typename F>
  friend auto startOnWorker(F work) -> WorkerResult<std::invoke_result_t<F>>;

  struct State {
    std::function<T()> work;
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    // On the main context only: the completion arrived; the tasks that wait for it.
    bool delivered = false;
    std::vector<std::shared_ptr<OneShot>> waiting;
  };

  static WorkerResult start(std::function<T()> work) {
    WorkerResult result;
    result._state = std::make_shared<State>();
    result._state->work = std::move(work);
    GTask* task = g_task_new(nullptr, nullptr, &WorkerResult::completed, nullptr);
    g_task_set_task_data(task, new std::shared_ptr<State>(result._state),
                         [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
    g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer data, GCancellable*) {
      State& state = **static_cast<std::shared_ptr<State>*>(data);
      std::optional<T> value;
      std::exception_ptr error;
      try {
        value.emplace(state.work());
      } catch (...) {
        error = std::current_exception();
      }
      {
        std::lock_guard lock(state.mutex);
        state.value = std::move(value);
        state.error = error;
        state.done = true;
      }
      state.doneChanged.notify_all();
      g_task_return_boolean(running, TRUE);  // delivers the completion on the main context
    });
    g_object_unref(task);
    return result;
  }

  static void completed(GObject*, GAsyncResult* result, gpointer) {
    auto& state = *static_cast<std::shared_ptr<State>*>(g_task_get_task_data(G_TASK(result)));
    state->work = nullptr;  // what it captured goes on the thread that made it
    state->delivered = true;
    for (auto& shot : std::exchange(state->waiting, {})) shot->fire();
  }

  std::shared_ptr<State> _state;
};

// Starts `work` on a worker thread of GIO's pool now; see WorkerResult. `work` must touch
// nothing the main thread uses: give it copies.
template <typename F>
auto startOnWorker(F work) -> WorkerResult<std::invoke_result_t<F>> {
  using T = std::invoke_result_t<F>;
  static_assert(!std::is_void_v<T>, "a result taken later has a value");
  return WorkerResult<T>::start(std::function<T()>(std::move(work)));
}

}  // namespace async
