#include "platform/sqlite/sqlite.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <thread>

#include "platform/async/task.h"

namespace {

class TempDir {
 public:
  TempDir() {
    gchar* dir = g_dir_make_tmp("sqlite-test-XXXXXX", nullptr);
    _path = dir;
    g_free(dir);
  }
  ~TempDir() { [[maybe_unused]] int status = std::system(("rm -rf '" + _path + "'").c_str()); }
  std::string file(const std::string& name) const { return _path + "/" + name; }

 private:
  std::string _path;
};

async::Task<std::pair<std::thread::id, std::thread::id>> threadsOf(sqlite::Connection* connection) {
  auto job = [](sqlite::Session&) { return std::this_thread::get_id(); };
  std::thread::id worker = co_await connection->run(std::move(job));
  co_return std::make_pair(worker, std::this_thread::get_id());
}

TEST(SqliteConnection, runsJobsOnItsWorkerAndResumesOnTheMainThread) {
  TempDir dir;
  sqlite::Connection connection(dir.file("a.sqlite"));
  auto [worker, resumed] = async::runUntilDone(threadsOf(&connection));
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_EQ(resumed, std::this_thread::get_id());
}

std::vector<sqlite::Value> everyKind() {
  return {sqlite::Value(),
          std::int64_t{-9'000'000'000'000},
          2.5,
          std::string("it's \"quoted\"; DROP TABLE t; --"),
          sqlite::Blob{0, 1, 255},
          sqlite::Blob{}};
}

async::Task<std::vector<sqlite::Row>> roundTrip(sqlite::Connection* connection) {
  co_await connection->execute("CREATE TABLE t (v)");
  std::vector<sqlite::Value> values = everyKind();
  for (const auto& value : values) {
    std::vector<sqlite::Value> params(1, value);
    co_await connection->execute("INSERT INTO t (v) VALUES (?)", std::move(params));
  }
  co_return co_await connection->query("SELECT v, typeof(v) AS kind FROM t ORDER BY rowid");
}

TEST(SqliteConnection, bindsEveryKindOfValueAndReadsItBackUnchanged) {
  TempDir dir;
  sqlite::Connection connection(dir.file("a.sqlite"));
  auto rows = async::runUntilDone(roundTrip(&connection));
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_TRUE(sqlite::isNull(rows[0].at("v")));
  EXPECT_EQ(std::get<std::int64_t>(rows[1].at("v")), -9'000'000'000'000);
  EXPECT_EQ(std::get<double>(rows[2].at("v")), 2.5);
  EXPECT_EQ(std::get<std::string>(rows[3].at("v")), "it's \"quoted\"; DROP TABLE t; --");
  EXPECT_EQ(std::get<sqlite::Blob>(rows[4].at("v")), (sqlite::Blob{0, 1, 255}));
  // An empty blob stays a blob, not NULL.
  EXPECT_EQ(std::get<std::string>(rows[5].at("kind")), "blob");
}

TEST(SqliteSession, rollsBackANestedTransactionAloneAndTheOuterOneWhole) {
  TempDir dir;
  auto session = sqlite::openDirect(dir.file("a.sqlite"));
  session->execute("CREATE TABLE t (v INTEGER)");
  session->transaction([&] {
    session->execute("INSERT INTO t VALUES (1)");
    EXPECT_THROW(session->transaction([&] {
      session->execute("INSERT INTO t VALUES (2)");
      throw std::runtime_error("inner");
    }),
                 std::runtime_error);
  });
  EXPECT_THROW(session->transaction([&] {
    session->execute("INSERT INTO t VALUES (3)");
    session->execute("INSERT INTO missing VALUES (4)");
  }),
               sqlite::Error);
  auto rows = session->query("SELECT v FROM t");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::get<std::int64_t>(rows[0][0]), 1);
}

TEST(SqliteSession, reportsTheSqliteCodeOfAFailure) {
  TempDir dir;
  auto session = sqlite::openDirect(dir.file("a.sqlite"));
  session->execute("CREATE TABLE t (v INTEGER NOT NULL CHECK (v IN (0, 1)))");
  try {
    session->execute("INSERT INTO t VALUES (?)", {std::int64_t{2}});
    FAIL() << "the check let 2 through";
  } catch (const sqlite::Error& error) {
    EXPECT_EQ(error.primaryCode(), SQLITE_CONSTRAINT);
  }
  EXPECT_THROW(session->execute("INSERT INTO t VALUES (?)", {}), sqlite::Error);  // parameter count
}

TEST(SqliteConnection, aFileThatIsNoDatabaseFailsEveryJobWithNotADatabase) {
  TempDir dir;
  std::ofstream(dir.file("junk.sqlite")) << std::string(4096, 'x');
  sqlite::Connection connection(dir.file("junk.sqlite"));
  try {
    async::runUntilDone(connection.query("SELECT 1"));
    FAIL() << "opened a file of junk";
  } catch (const sqlite::Error& error) {
    EXPECT_EQ(error.primaryCode(), SQLITE_NOTADB);
  }
}

async::Task<void> slowJob(sqlite::Connection* connection) {
  auto job = [](sqlite::Session&) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
  co_await connection->run(std::move(job));
  ADD_FAILURE() << "a destroyed task was resumed";
}

TEST(SqliteConnection, aDestroyedAwaiterIsNotResumedWhenItsJobFinishes) {
  TempDir dir;
  sqlite::Connection connection(dir.file("a.sqlite"));
  {
    auto task = slowJob(&connection);
    task.start();
  }
  // The next job runs after the abandoned one; its completion comes after.
  auto rows = async::runUntilDone(connection.query("SELECT 1"));
  EXPECT_EQ(rows.size(), 1u);
  async::runPending();
}

}  // namespace
