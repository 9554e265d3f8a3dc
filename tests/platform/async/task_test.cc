/*
 * Checks the coroutine tasks and what they wait for: timers, GIO calls, worker threads and work
 * posted to the main context. Small coroutines suspend at least once, and the tests drive them
 * with runUntilDone, runPending or a manual clock that moves only when told to. Results and
 * exceptions must reach the awaiting side, on the main thread. Destroying a suspended task must
 * withdraw what it was waiting for.
 */
#include "platform/async/task.h"

#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/gio_async.h"
#include "platform/async/timer.h"

namespace {

async::Task<int> answer() {
  co_await async::nextTurn();
  co_return 42;
}

async::Task<int> failing() {
  // Suspends first, so the exception is thrown on a later resume and not inside the call that
  // started the task.
  co_await async::nextTurn();
  throw std::runtime_error("kaputt");
}

async::Task<std::string> chained() {
  int a = co_await answer();
  try {
    co_await failing();
  } catch (const std::runtime_error& e) {
    // Builds "42 kaputt": the value came from the first await, the text from the exception the
    // second one rethrew here.
    co_return std::to_string(a) + " " + e.what();
  }
  co_return "no error";
}

TEST(Task, resultsAndExceptionsTravelThroughAwait) {
  EXPECT_EQ(async::runUntilDone(chained()), "42 kaputt");
  EXPECT_THROW(async::runUntilDone(failing()), std::runtime_error);
}

TEST(Task, isLazyUntilStarted) {
  bool ran = false;
  // The flag is a parameter, not a capture: parameters are copied into the coroutine's frame,
  // while captures stay in the lambda object and are lost if that goes first.
  auto body = [](bool* flag) -> async::Task<void> {
    *flag = true;
    co_return;
  };
  auto task = body(&ran);
  EXPECT_FALSE(ran);
  task.start();
  // The body awaits nothing, so start() runs it to its end before returning.
  EXPECT_TRUE(ran);
  EXPECT_TRUE(task.done());
}

async::Task<void> sleepThenMark(async::Clock* clock, std::vector<int>* marks, int mark) {
  co_await async::sleepFor(std::chrono::milliseconds(100), *clock);
  marks->push_back(mark);
}

TEST(Task, destroyingASuspendedTaskCancelsItsTimer) {
  async::ManualClock clock;
  std::vector<int> marks;
  {
    // The task owns its coroutine; leaving this block destroys it in the middle of its sleep.
    auto task = sleepThenMark(&clock, &marks, 1);
    task.start();
    EXPECT_EQ(clock.pendingTimers(), 1u);
  }
  EXPECT_EQ(clock.pendingTimers(), 0u);
  // Goes far beyond the 100 ms deadline, so a timer left behind would surely have fired and
  // written the mark.
  clock.advance(std::chrono::seconds(1));
  EXPECT_TRUE(marks.empty());
}

// A started task waits on its own awaits: neither awaiting it nor running it to the end
// resumes it before its timer fires.
TEST(Task, aStartedTaskIsResumedOnlyByWhatItAwaits) {
  async::ManualClock clock;
  std::vector<int> marks;
  auto task = sleepThenMark(&clock, &marks, 1);
  task.start();
  // A second start must do nothing; if it resumed the coroutine, the mark would appear before the
  // 100 ms are over.
  task.start();
  EXPECT_TRUE(marks.empty());
  // Awaits through a pointer, so the inner task stays owned by the test and can be one that is
  // already running.
  auto awaiting = [](async::Task<void>* inner, std::vector<int>* marks) -> async::Task<void> {
    co_await *inner;
    marks->push_back(2);
  };
  auto outer = awaiting(&task, &marks);
  outer.start();
  EXPECT_TRUE(marks.empty());
  EXPECT_FALSE(outer.done());
  clock.advance(std::chrono::milliseconds(100));
  // One advance finishes both: the timer resumes the inner task, whose end resumes the outer one,
  // hence 1 before 2.
  EXPECT_EQ(marks, (std::vector<int>{1, 2}));
  EXPECT_TRUE(outer.done());

  auto later = sleepThenMark(&clock, &marks, 3);
  later.start();
  auto spawned = [](async::Clock* clock) -> async::Task<void> {
    co_await async::sleepFor(std::chrono::milliseconds(50), *clock);
  };
  // Runs an unrelated 50 ms sleep beside the 100 ms one; two pending timers show that spawning it
  // did not resume the other task.
  async::spawn(spawned(&clock));
  EXPECT_EQ(clock.pendingTimers(), 2u);
  clock.advance(std::chrono::milliseconds(100));
  EXPECT_EQ(marks, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(Task, spawnedTaskOwnsItselfAndRunsToTheEnd) {
  async::ManualClock clock;
  std::vector<int> marks;
  // The test keeps no handle; the spawned coroutine must stay alive by itself until its timer
  // fires at 99 + 1 = 100 ms.
  async::spawn(sleepThenMark(&clock, &marks, 7));
  clock.advance(std::chrono::milliseconds(99));
  EXPECT_TRUE(marks.empty());
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(marks, std::vector<int>{7});
}

TEST(Task, tryAwaitCarriesTheValueOrTheFailure) {
  auto kept = async::runUntilDone(async::tryAwait(answer()));
  EXPECT_TRUE(kept.ok());
  EXPECT_EQ(kept.value, 42);
  auto failed = async::runUntilDone(async::tryAwait(failing()));
  ASSERT_FALSE(failed.ok());
  // After a failure the value is a default-constructed int, so ok() has to be asked before the
  // value is used.
  EXPECT_EQ(failed.value, 0);
  // take() throws the kept exception again instead of returning that default.
  EXPECT_THROW(failed.take(), std::runtime_error);
  auto voidFailed = async::runUntilDone(async::tryAwait([]() -> async::Task<void> {
    co_await async::nextTurn();
    throw std::runtime_error("kaputt");
  }()));
  EXPECT_FALSE(voidFailed.ok());
  // A failure of another type than the one asked for is not kept: it reaches the awaiter.
  EXPECT_TRUE(async::runUntilDone(async::tryAwait<std::runtime_error>(failing())).error);
  // logic_error and runtime_error are separate branches below std::exception, so asking for one
  // does not catch the other.
  EXPECT_THROW(async::runUntilDone(async::tryAwait<std::logic_error>(failing())), std::runtime_error);
}

TEST(Task, spawnLoggedLogsAFailureWithItsNameAndThrowsNothing) {
  // Static because the log handler is a plain C callback: its lambda may not capture, but it can
  // reach a static. It is cleared since it survives a repeated run of the test.
  static std::vector<std::string> messages;
  messages.clear();
  const guint handler = g_log_set_handler(
      "tavik", GLogLevelFlags(G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_CRITICAL),
      [](const gchar*, GLogLevelFlags, const gchar* message, gpointer) { messages.emplace_back(message); }, nullptr);
  async::spawnLogged("the shop reload", failing());
  async::spawnLogged("the answer", answer());
  EXPECT_NO_THROW(async::runPending());
  // Handlers are global to the process; left in place, this one would go on swallowing the
  // domain's messages in later tests.
  g_log_remove_handler("tavik", handler);
  // Only the failing task leaves a line; the one that returned 42 is silent.
  EXPECT_EQ(messages, std::vector<std::string>{"the shop reload failed: kaputt"});
}

TEST(Task, realClockSleepResumesOnTheMainLoop) {
  auto body = []() -> async::Task<std::int64_t> {
    auto& clock = async::defaultClock();
    auto before = clock.now();
    co_await async::sleepFor(std::chrono::milliseconds(5));
    co_return (clock.now() - before).count();
  };
  // The clock counts in microseconds, so 5000 is the 5 ms slept. A real sleep may take longer,
  // therefore only the lower bound is checked.
  EXPECT_GE(async::runUntilDone(body()), 5000);
}

// Loads a whole file through GIO's callback API. The path is taken by value, so the frame holds
// its own copy while the task is suspended.
async::Task<std::string> loadFile(std::string path) {
  GFile* file = g_file_new_for_path(path.c_str());
  // The lambda starts the call and hands GIO the callback and data that resume this coroutine. Its
  // reference to `file` stays valid because locals live in the coroutine frame.
  auto result = co_await async::gio(
      [&](GAsyncReadyCallback callback, gpointer data) { g_file_load_contents_async(file, nullptr, callback, data); });
  char* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  bool ok = g_file_load_contents_finish(file, result.get(), &contents, &length, nullptr, &error);
  // Released before the result is looked at, so success and failure both give up the reference.
  g_object_unref(file);
  if (!ok) {
    // The message belongs to the GError and has to be copied before that is freed.
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error(message);
  }
  // Built with the length, so a zero byte in the file would not cut the text short.
  std::string text(contents, length);
  g_free(contents);
  co_return text;
}

TEST(Task, awaitsGioCallsAndReportsTheirErrors) {
  // A writable array, since mkdtemp replaces the X characters in place with the name it chose.
  char dir[] = "/tmp/async-test-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/a.txt";
  ASSERT_TRUE(g_file_set_contents(path.c_str(), "Inhalt", -1, nullptr));
  EXPECT_EQ(async::runUntilDone(loadFile(path)), "Inhalt");
  EXPECT_THROW(async::runUntilDone(loadFile(std::string(dir) + "/missing")), std::runtime_error);
  // The file goes first, because g_rmdir removes only an empty directory.
  g_remove(path.c_str());
  g_rmdir(dir);
}

// Like loadFile, but the cancellable goes both to the GIO call and to the awaiter, which can then
// cancel the call when the task is destroyed. The caller keeps its own reference.
async::Task<std::string> loadFileWith(std::string path, GCancellable* cancellable) {
  GFile* file = g_file_new_for_path(path.c_str());
  auto result = co_await async::gio([&](GAsyncReadyCallback callback,
                                        gpointer data) { g_file_load_contents_async(file, cancellable, callback, data); },
                                    cancellable);
  char* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  bool ok = g_file_load_contents_finish(file, result.get(), &contents, &length, nullptr, &error);
  g_object_unref(file);
  if (!ok) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error(message);
  }
  std::string text(contents, length);
  g_free(contents);
  co_return text;
}

TEST(Task, finishedGioAwaitLeavesItsSharedCancellableUsable) {
  char dir[] = "/tmp/async-test-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/a.txt";
  ASSERT_TRUE(g_file_set_contents(path.c_str(), "Inhalt", -1, nullptr));
  GCancellable* cancellable = g_cancellable_new();
  EXPECT_EQ(async::runUntilDone(loadFileWith(path, cancellable)), "Inhalt");
  EXPECT_FALSE(g_cancellable_is_cancelled(cancellable));
  // A cancelled GCancellable stays cancelled until it is reset, so this second load would fail if
  // the first await had cancelled it on finishing.
  EXPECT_EQ(async::runUntilDone(loadFileWith(path, cancellable)), "Inhalt");
  g_object_unref(cancellable);
  g_remove(path.c_str());
  g_rmdir(dir);
}

TEST(Task, destroyingATaskDuringAGioCallCancelsIt) {
  char dir[] = "/tmp/async-test-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/a.txt";
  ASSERT_TRUE(g_file_set_contents(path.c_str(), "Inhalt", -1, nullptr));
  GCancellable* cancellable = g_cancellable_new();
  {
    auto task = loadFileWith(path, cancellable);
    // Runs as far as the GIO await; the end of the block then destroys the task with the read
    // still pending.
    task.start();
  }
  EXPECT_TRUE(g_cancellable_is_cancelled(cancellable));
  // The callback still arrives and frees the abandoned call.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  // Given up only after the loop above has delivered the late callback of the abandoned call.
  g_object_unref(cancellable);
  g_remove(path.c_str());
  g_rmdir(dir);
}

TEST(Task, workerResultsAndExceptionsComeBackOnTheMainThread) {
  auto body = []() -> async::Task<int> {
    GThread* mainThread = g_thread_self();
    int value = co_await async::runOnWorker([mainThread] {
      EXPECT_NE(g_thread_self(), mainThread);
      return 6 * 7;
    });
    // After the await the coroutine is back on the main thread, though the value was computed on
    // another one.
    EXPECT_EQ(g_thread_self(), mainThread);
    try {
      co_await async::runOnWorker([]() -> void { throw std::runtime_error("worker"); });
    } catch (const std::runtime_error&) {
      value += 1;
    }
    co_return value;
  };
  // 6 * 7 = 42 from the first worker, plus 1 because the second worker's exception was caught at
  // its await.
  EXPECT_EQ(async::runUntilDone(body()), 43);
}

TEST(MainContext, postedWorkIsSkippedOnceItsOwnerDied) {
  std::vector<int> ran;
  auto owner = std::make_unique<async::Liveness>();
  async::post(owner->guard(), [&] { ran.push_back(1); });
  async::Liveness survivor;
  async::post(survivor.guard(), [&] { ran.push_back(2); });
  // Destroying the owner invalidates its guard, so its queued work is dropped; the survivor's
  // still runs.
  owner.reset();
  EXPECT_TRUE(ran.empty());
  async::runPending();
  EXPECT_EQ(ran, std::vector<int>{2});
}

TEST(MainContext, postedWorkRunsByPriorityThenInOrder) {
  std::vector<std::string> ran;
  async::Liveness owner;
  async::post(
      owner.guard(), [&] { ran.push_back("low"); }, async::PostPriority::low);
  async::post(
      owner.guard(), [&] { ran.push_back("idle 1"); }, async::PostPriority::idle);
  async::post(owner.guard(), [&] { ran.push_back("prompt"); });
  async::post(
      owner.guard(), [&] { ran.push_back("idle 2"); }, async::PostPriority::idle);
  auto dying = std::make_unique<async::Liveness>();
  async::post(
      dying->guard(), [&] { ran.push_back("dead"); }, async::PostPriority::idle);
  dying.reset();
  async::runPending();
  // Posted as low, idle 1, prompt, idle 2: priority decides first, and the two idle ones keep
  // their posting order. The piece whose owner died is missing.
  EXPECT_EQ(ran, (std::vector<std::string>{"prompt", "idle 1", "idle 2", "low"}));
}

TEST(WorkerResult, startsAtOnceAndIsAwaitedOrTakenOnTheMainThread) {
  GThread* mainThread = g_thread_self();
  auto started = async::startOnWorker([mainThread] {
    EXPECT_NE(g_thread_self(), mainThread);
    return std::string("gelesen");
  });
  // Taken without the loop: the caller waits for the worker.
  EXPECT_EQ(started.get(), "gelesen");
  EXPECT_TRUE(started.ready());
  // Takes the result by value: copies refer to the same worker result, and reading it does not use
  // it up, so "gelesen" can be fetched again after the get() above.
  auto body = [](async::WorkerResult<std::string> result) -> async::Task<std::string> {
    co_await result.finished();
    co_return result.get();
  };
  // Two tasks wait for one result; both go on once it arrived.
  auto later = async::startOnWorker([] { return 7; });
  auto awaited = [](async::WorkerResult<int> result) -> async::Task<int> {
    co_await result.finished();
    co_return result.get() * 6;
  };
  auto first = awaited(later);
  first.start();
  EXPECT_EQ(async::runUntilDone(awaited(later)), 42);
  // The loop that completed the second waiter must have completed the first as well; an ASSERT,
  // because result() is read next.
  ASSERT_TRUE(first.done());
  EXPECT_EQ(first.result(), 42);
  EXPECT_EQ(async::runUntilDone(body(started)), "gelesen");
  auto failing = async::startOnWorker([]() -> int { throw std::runtime_error("worker"); });
  auto rethrown = [](async::WorkerResult<int> result) -> async::Task<void> {
    co_await result.finished();
    EXPECT_THROW(result.get(), std::runtime_error);
  };
  async::runUntilDone(rethrown(failing));
  // A default-constructed result has no worker behind it and reports itself as not valid.
  EXPECT_FALSE(async::WorkerResult<int>().valid());
}

}  // namespace
