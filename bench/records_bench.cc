// Reading a large answer into records, against the JSON library's own parse of the same bytes.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <string>

#include "models/records/json.h"
#include "models/schemas/core_users.h"

namespace {

std::string localizations(int n) {
  std::string out = "[";
  const char* languages[] = {"de", "en", "hr", "sl"};
  for (int i = 0; i < n; ++i) {
    if (i) out += ',';
    out += R"({"id":)" + std::to_string(i) + R"(,"value":"Bezeichnung )" + std::to_string(i) +
           R"(","created_at":"2024-03-01T08:00:00.000Z","updated_at":null,"language_id":")" + languages[i % 4] + "\"}";
  }
  return out + "]";
}

// A user list of a few MB with nested edges on three levels.
const std::string& answer() {
  static const std::string text = [] {
    std::string out = "[";
    for (int i = 0; i < 4000; ++i) {
      if (i) out += ',';
      out += R"({"id":"user-)" + std::to_string(i) +
             R"(","mail":"u@example.at","uid":"x","goal_date":"2024-06-01T10:00:00+02:00","goal_percentage":87.5,)"
             R"("last_signed_in_at":"2024-05-01T08:00:00.123456Z","created_at":"2024-01-01T00:00:00Z","updated_at":null,)"
             R"("edges":{"language":{"id":"de","active":true,"code":"de","emoji":"x","edges":{"designations":)" +
             localizations(4) +
             R"(}},"auth_tokens":[{"id":"t1","token":"abc","used_qr_code":false,"activated":true,"created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-01T00:00:00Z","current":true},)"
             R"({"id":"t2","token":"def","used_qr_code":true,"activated":false,"created_at":"2024-01-02T00:00:00Z","updated_at":"2024-01-02T00:00:00Z","current":false}],)"
             R"("goal_notification_weekdays":[{"id":1,"weekday":"monday","edges":{"designations":)" +
             localizations(4) + R"(}},{"id":3,"weekday":"wednesday","edges":{"designations":)" + localizations(4) + "}}]}}";
    }
    return out + "]";
  }();
  return text;
}

void jsonParseOnly(benchmark::State& state) {
  const auto& text = answer();
  for (auto _ : state) benchmark::DoNotOptimize(records::parseJson(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(jsonParseOnly)->Unit(benchmark::kMillisecond);

void recordsFromParsedJson(benchmark::State& state) {
  const auto value = records::parseJson(answer());
  const auto& array = value.as_array();
  for (auto _ : state) benchmark::DoNotOptimize(schemas::User::parseList(array));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer().size()));
}
BENCHMARK(recordsFromParsedJson)->Unit(benchmark::kMillisecond);

void parseAndReadRecords(benchmark::State& state) {
  const auto& text = answer();
  for (auto _ : state) benchmark::DoNotOptimize(schemas::User::parseList(records::parseJson(text).as_array()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parseAndReadRecords)->Unit(benchmark::kMillisecond);

void writeRecords(benchmark::State& state) {
  const auto users = schemas::User::parseList(records::parseJson(answer()).as_array());
  for (auto _ : state) {
    std::string out;
    out.reserve(2 * answer().size());
    for (const auto& user : users) records::appendJson(out, user->toJson());
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(writeRecords)->Unit(benchmark::kMillisecond);

}  // namespace
