// A writer process killed at random points of a burst of writes loses nothing it reported as
// committed, and the file opens cleanly afterwards.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <thread>

#include "offline_db_support.h"
#include "time_scale.h"

namespace {

// These two variables are the only link from the parent test to its child. In a normal run of the
// test binary they are unset, and the writer test skips itself instead of looping forever.
constexpr const char* kWriterDir = "TAVIK_CRASH_WRITER_DIR";
constexpr const char* kWriterRun = "TAVIK_CRASH_WRITER_RUN";

// The writer: run in a child process by the test below. Reports each answer after its write
// completed through the store.
TEST(CrashWriter, writesAnswersUntilKilled) {
  const char* dir = g_getenv(kWriterDir);
  if (!dir) GTEST_SKIP() << "runs only as the writer of killedWriterLosesNoCommittedRow";
  std::string runName = g_getenv(kWriterRun);
  offlinedb::LocalDatabase database;
  database.setDirectory(dir);
  database.setScriptLoader(offline_test::loaderOf(offline_test::sourceScripts()));
  async::runUntilDone(database.warmUp());
  ASSERT_TRUE(offline::OfflineStore::isAvailable());
  offline::OfflineStore store;
  // There is no exit condition: the parent's kill ends the loop.
  for (int i = 0;; ++i) {
    std::string id = runName + "-" + std::to_string(i);
    async::runUntilDone(store.insertQuestionAnswer(id, std::nullopt, {{"question_id", i}, {"text", std::string(200, 'x')}}));
    // The id is printed only after the insert has finished, so a printed id stands for a committed
    // row. The reverse does not hold, since the kill can fall between the two.
    std::printf("%s\n", id.c_str());
    // Standard output is a pipe here and therefore fully buffered; without the flush, finished ids
    // would die with the process and the parent would check too few.
    std::fflush(stdout);
  }
}

TEST(CrashSafety, killedWriterLosesNoCommittedRow) {
  offline_test::TempDir dir;
  // The fixed seed repeats the same waiting times in every run, though the write that is hit still
  // depends on the machine.
  std::mt19937 random(20240501);
  std::set<std::string> reported;
  for (int runIndex = 0; runIndex < 15; ++runIndex) {
    // All 15 writers share one database, so the run name keeps their ids apart: run0-0 and run1-0
    // are different rows.
    std::string runName = "run" + std::to_string(runIndex);
    // The child is this same test binary, narrowed by the filter to the writer test.
    gchar* link = g_file_read_link("/proc/self/exe", nullptr);
    std::string self = link;
    g_free(link);
    std::vector<std::string> argv = {self, "--gtest_filter=CrashWriter.writesAnswersUntilKilled"};
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, kWriterDir, dir.path().c_str(), TRUE);
    env = g_environ_setenv(env, kWriterRun, runName.c_str(), TRUE);
    GPid pid;
    int out = -1;
    GError* error = nullptr;
    // The flag leaves the child for waitpid below; without it GLib would reap the child itself.
    ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, args.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                                         nullptr, &out, nullptr, &error))
        << (error ? error->message : "");
    g_strfreev(env);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(150, 600)(random) * test_timing::kSlowdown));
    // SIGKILL cannot be caught, so the writer gets no chance to close the database or finish a
    // transaction.
    kill(pid, SIGKILL);
    int status = 0;
    // Waiting makes sure that the old writer is gone before the next one opens the same file.
    waitpid(pid, &status, 0);
    g_spawn_close_pid(pid);
    // Every line the writer finished printing was committed before it was printed.
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(out);
    // Text after the last newline is a line cut off by the kill and is ignored. The prefix check
    // below drops what the test framework prints to the same pipe.
    std::size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
      std::string line = text.substr(start, end - start);
      if (line.rfind("run", 0) == 0) reported.insert(line);
      start = end + 1;
    }
  }
  ASSERT_GT(reported.size(), 15u) << "the writer never got going";

  auto session = sqlite::openDirect(dir.file("tavik_offlinedb.sqlite"));
  EXPECT_EQ(std::get<std::string>(session->query("PRAGMA integrity_check").at(0)[0]), "ok");
  std::set<std::string> stored;
  for (const auto& row : session->query("SELECT client_id FROM question_answer")) {
    stored.insert(std::get<std::string>(row[0]));
  }
  // Only this direction is checked; extra stored rows are fine.
  for (const auto& id : reported) EXPECT_TRUE(stored.count(id)) << id << " was committed and is gone";
}

// Caps the database at the pages it has now, so that further growth fails as on a full disk.
// SQLite keeps this limit per connection and not in the file, so it has to be set on the
// database's own connection.
async::Task<void> limitToCurrentSize(std::shared_ptr<offlinedb::OfflineDatabase> db) {
  auto limit = [](sqlite::Session& session) {
    auto pages = std::get<std::int64_t>(session.query("PRAGMA page_count").at(0)[0]);
    session.query("PRAGMA max_page_count = " + std::to_string(pages));
  };
  co_await db->connection().run(std::move(limit));
}

// A full disk: the write fails with SQLite's own "full" error, and what was committed stays.
TEST(DiskFull, aFullDatabaseRefusesTheWriteAndKeepsTheCommittedRows) {
  offline_test::FreshDatabase fresh;
  offline::OfflineStore store;
  for (int i = 0; i < 3; ++i) async::runUntilDone(store.insertQuestionAnswer("kept" + std::to_string(i), std::nullopt, {}));
  auto db = async::runUntilDone(fresh.database.database());
  async::runUntilDone(limitToCurrentSize(db));
  bool full = false;
  // The first writes may still fit into free room of existing pages, so the loop goes on until one
  // is refused; 2000 is only a bound against running forever.
  for (int i = 0; i < 2000 && !full; ++i) {
    try {
      async::runUntilDone(
          store.insertQuestionAnswer("more" + std::to_string(i), std::nullopt, {{"blob", std::string(4000, 'x')}}));
    } catch (const sqlite::Error& error) {
      EXPECT_EQ(error.primaryCode(), 13);  // SQLITE_FULL
      EXPECT_NE(std::string(error.what()).find("full"), std::string::npos);
      full = true;
    }
  }
  ASSERT_TRUE(full);
  auto answers = async::runUntilDone(store.allQuestionAnswers());
  ASSERT_GE(answers.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(answers[static_cast<std::size_t>(i)].clientId, "kept" + std::to_string(i));
  auto session = sqlite::openDirect(fresh.path());
  EXPECT_EQ(std::get<std::string>(session->query("PRAGMA integrity_check").at(0)[0]), "ok");
}

}  // namespace
