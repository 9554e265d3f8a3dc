// Awaiting GIO-style asynchronous calls and work on a worker thread.
#pragma once

#include <gio/gio.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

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

}  // namespace async
