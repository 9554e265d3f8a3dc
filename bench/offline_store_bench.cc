// One answer written through the offline store against a bare SQLite insert of the same row on
// the same file, and the longest time one write holds the main loop (the worker does the work).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "offline_db_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// The main thread's own processor time: a wall-clock maximum on a shared machine is mostly the
// thread waiting for a core, which this leaves out.
double threadCpuMicros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

boost::json::object answerPayload(std::int64_t i) {
  return {{"question_id", i},
          {"answer_ids", boost::json::array{1, 2}},
          {"time", 12.5},
          {"correct", true},
          {"answered_at", "2026-01-01T00:00:00.000Z"}};
}

void BM_BareSqliteInsert(benchmark::State& state) {
  offline_test::FreshDatabase fresh;
  sqlite3* db = nullptr;
  sqlite3_open(fresh.path().c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT OR REPLACE INTO question_answer (created_at, client_id, learning_session_client_id, "
                     "payload) VALUES (?, ?, ?, ?)",
                     -1, &insert, nullptr);
  std::int64_t i = 0;
  std::string payload = offlinedb::JsonMapConverter::toSql(answerPayload(0));
  for (auto _ : state) {
    std::string id = "bare-" + std::to_string(i++);
    sqlite3_bind_text(insert, 1, "2026-01-01T00:00:00.000Z", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, "session", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, payload.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteInsert)->Unit(benchmark::kMicrosecond);

void BM_StoreAnswerWrite(benchmark::State& state) {
  offline_test::FreshDatabase fresh;
  offline::OfflineStore store;
  GMainContext* context = g_main_context_default();
  std::int64_t i = 0;
  // The longest stretch the main loop was held per write: a shared machine's outliers show in
  // the maximum, the write's own cost in the median and the 99th percentile.
  std::vector<double> blocks;
  double longestCpu = 0;
  for (auto _ : state) {
    auto write = store.insertQuestionAnswer("store-" + std::to_string(i), std::string("session"), answerPayload(i));
    ++i;
    auto start = Clock::now();
    const double cpuStart = threadCpuMicros();
    write.start();  // up to the hand-over to the worker
    double longestBlock = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    longestCpu = std::max(longestCpu, threadCpuMicros() - cpuStart);
    while (!write.done()) {
      auto turn = Clock::now();
      // Without blocking, so that only dispatching is timed, never the wait for the worker.
      const double cpuTurn = threadCpuMicros();
      bool dispatched = g_main_context_iteration(context, FALSE);
      if (dispatched) {
        longestBlock = std::max(longestBlock, std::chrono::duration<double, std::micro>(Clock::now() - turn).count());
        longestCpu = std::max(longestCpu, threadCpuMicros() - cpuTurn);
      }
    }
    write.result();
    blocks.push_back(longestBlock);
  }
  std::sort(blocks.begin(), blocks.end());
  const auto at = [&](double share) {
    return blocks[static_cast<std::size_t>(share * static_cast<double>(blocks.size() - 1))];
  };
  state.counters["mainLoopBlock_p50_us"] = at(0.5);
  state.counters["mainLoopBlock_p99_us"] = at(0.99);
  state.counters["mainLoopBlock_max_us"] = blocks.back();
  state.counters["mainLoopCpu_max_us"] = longestCpu;
}
BENCHMARK(BM_StoreAnswerWrite)->Unit(benchmark::kMicrosecond);

// Writes given back to back, as the question screen does while the worker is busy.
void BM_StoreAnswerWriteBurst(benchmark::State& state) {
  offline_test::FreshDatabase fresh;
  offline::OfflineStore store;
  std::int64_t i = 0;
  for (auto _ : state) {
    std::vector<async::Task<void>> writes;
    for (int k = 0; k < 100; ++k) {
      std::int64_t n = i++;
      writes.push_back(store.insertQuestionAnswer("burst-" + std::to_string(n), std::string("session"), answerPayload(n)));
      writes.back().start();
    }
    for (auto& write : writes) {
      while (!write.done()) g_main_context_iteration(nullptr, TRUE);
      write.result();
    }
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_StoreAnswerWriteBurst)->Unit(benchmark::kMicrosecond);

}  // namespace
