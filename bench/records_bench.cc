// Reading answers into records and writing them, each against a baseline run side by side on the
// same bytes: the "x..." counters are ratios (our time over the baseline's), the figures to watch.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <chrono>
#include <simdjson.h>
#include <string>

#include "models/records/all.h"
#include "models/records/json.h"
#include "models/records/records.h"

namespace bj = boost::json;

namespace {

// Written by hand as text, with a comma before every entry but the first, so n = 0 gives "[]". The
// language comes from i % 4: localizations(4) has each of the four languages exactly once, and a
// larger n would start again at "de".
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
const std::string& users() {
  // Built on the first call and kept for the whole run, so repeated calls hand out the same bytes
  // without building them again.
  static const std::string text = [] {
    std::string out = "[";
    for (int i = 0; i < 4000; ++i) {
      if (i) out += ',';
      out +=
          R"({"id":"user-)" + std::to_string(i) +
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

// A question catalogue of about 13 MB: two exam models, thousands of questions in four languages
// with answers, pictures and statistics.
const char* const kLanguages[] = {"de", "en", "hr", "sl"};

// One entry per language, with the language in the text: names("Thema 5") gives "de": "Thema 5
// (de)", "en": "Thema 5 (en)" and so on.
bj::object names(const std::string& base) {
  bj::object out;
  for (const char* language : kLanguages) out[language] = base + " (" + language + ")";
  return out;
}

bj::value image(int id) {
  return bj::object{{"id", "img-" + std::to_string(id)},
                    {"url", "https://cdn.example.test/q/" + std::to_string(id) + ".webp"},
                    {"width", 800},
                    {"height", 600},
                    {"blur_hash", "LEHV6nWB2yk8pyo0adR*.7kCMdnj"},
                    {"size", 48213}};
}

// Which optional parts a question has follows from its id alone, so every run sees the same mix of
// nulls and values. With ids of topic * 1000 + q and q from 0 to 129, id % 1000 gives q back as
// the number. The additional question id + 1 is always in the same topic too: the last q that has
// one is 120, which points to 121.
bj::object question(int id, int topic) {
  bj::array contents;
  for (const char* language : kLanguages) {
    bj::array answers;
    // Only the answer with index 1 is correct, so each question has exactly one right answer out
    // of three.
    for (int a = 0; a < 3; ++a)
      answers.push_back(bj::object{{"correct", a == 1},
                                   {"text", "Antwort " + std::to_string(a) + " auf die Frage"},
                                   {"original_index", a}});
    // The answers can be moved out because the array is declared anew for each language.
    contents.push_back(
        bj::object{{"languageID", language},
                   // clang-format off
                                  {"question", "Frage " + std::to_string(id) + " " + language + ": Wie verhalten Sie sich hier?"},
                                  {"hint", nullptr},
                                  {"answers", std::move(answers)},
                   // clang-format on
                   {"generated", std::string(language) != "de"}});
  }
  return bj::object{
      {"id", id},
      {"number", id % 1000},
      {"question_contents", std::move(contents)},
      {"image", id % 3 == 0 ? bj::value(nullptr) : image(id)},
      {"image_alternating", id % 7 == 0 ? image(id + 1) : bj::value(nullptr)},
      {"topic_id", topic},
      {"difficulty_id", 1 + id % 3},
      {"additional_question_id", id % 10 == 0 ? bj::value(id + 1) : bj::value(nullptr)},
      {"statistic", bj::object{{"attempts", bj::array{0.81, 0.9, 0.93, 0.95, 0.96, 0.97, 0.98}},
                               {"times", bj::array{8.5, 12.25, 19.0, 9.5, 8.0, 7.5, 7.0}}}},
      {"saved_at", id % 50 == 0 ? bj::value("2024-03-05T14:07:09.120Z") : bj::value(nullptr)},
  };
}

// Each model holds 4 parts of 8 topics with 130 questions, which makes 4,160 questions. firstTopic
// shifts the topic numbers, so two models share no topic or question as long as their values lie
// at least 32 apart.
bj::object examModel(int id, const std::string& abbreviation, int firstTopic) {
  bj::array parts;
  for (int p = 0; p < 4; ++p) {
    bj::array topics;
    for (int t = 0; t < 8; ++t) {
      // Topics count from firstTopic + 1 across the parts: with firstTopic 32, the last one (p =
      // 3, t = 7) is 32 + 24 + 7 + 1 = 64.
      const int topic = firstTopic + p * 8 + t + 1;
      bj::array questions;
      // Each topic has a thousand ids to itself: topic 2 takes 2000 to 2129. The loop must stay at
      // 1,000 questions or fewer, or the ids would run into those of the next topic.
      for (int q = 0; q < 130; ++q) questions.push_back(question(topic * 1000 + q, topic));
      topics.push_back(bj::object{{"id", topic},
                                  {"designations", names("Thema " + std::to_string(topic))},
                                  {"questions", std::move(questions)}});
    }
    parts.push_back(bj::object{{"id", id * 10 + p}, {"count", 5}, {"position", p}, {"topics", std::move(topics)}});
  }
  return bj::object{{"id", id},
                    {"order", id},
                    {"abbreviations", bj::object{{"de", abbreviation}}},
                    {"designations", names("Modul " + abbreviation)},
                    {"total_time", 1800},
                    {"difficulty_question_count", bj::object{{"1", 10}, {"2", 8}, {"3", 2}}},
                    {"official_language_ids", bj::array{"de", "en"}},
                    {"exam_model_parts", std::move(parts)}};
}

// The outer array is needed although it holds a single catalogue, because the benchmarks read the
// text as a list of records. The second model starts at 32, just after the 32 topics of the first.
const std::string& catalogue() {
  static const std::string text = records::writeJson(bj::array{bj::object{
      {"id", 1},
      {"abbreviation", "TK"},
      {"designation", "Theoriekatalog"},
      {"exam_models", bj::array{examModel(1, "GW", 0), examModel(2, "B", 32)}},
  }});
  return text;
}

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The baseline's time for as many runs as the measured loop made.
template <class Run>
double baselineSeconds(benchmark::State& state, Run run) {
  // Call this after the measured loop: only then is state.iterations() the full number of runs.
  // Both totals then cover equally many runs and can be divided directly.
  const auto start = Clock::now();
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) run();
  return secondsOf(Clock::now() - start);
}

double boostDomSeconds(benchmark::State& state, const std::string& text) {
  return baselineSeconds(state, [&] { benchmark::DoNotOptimize(bj::parse(text)); });
}

// Bytes to records against simdjson's DOM parse (target: within 5x) and Boost.JSON's, run in
// turn within each iteration so that a machine whose speed drifts slows both alike. Freeing the
// records is not reading them (simdjson's baseline reuses its parser's memory): it is timed apart
// and reported as its own figure.
template <class T>
void readRecordsFromText(benchmark::State& state, const std::string& text) {
  // The parsed elements point into this parser's memory and are valid only until its next parse,
  // so root must not be kept from one iteration to the next.
  simdjson::dom::parser parser;
  // Both parsers' buffers grown once, unmeasured: later runs reuse them.
  simdjson::dom::element warm;
  if (parser.parse(text).get(warm)) state.SkipWithError("simdjson refused the text");
  benchmark::DoNotOptimize(records::listFromText<T>(text));
  // The braces matter: they start the sums at zero, while a plain local duration would hold an
  // indeterminate value.
  Clock::duration reading{}, freeing{}, simd{}, boost{};
  for (auto _ : state) {
    auto start = Clock::now();
    simdjson::dom::element root;
    if (parser.parse(text).get(root)) state.SkipWithError("simdjson refused the text");
    benchmark::DoNotOptimize(root);
    auto end = Clock::now();
    simd += end - start;

    start = Clock::now();
    auto list = records::listFromText<T>(text);
    benchmark::DoNotOptimize(list);
    end = Clock::now();
    reading += end - start;
    { auto gone = std::move(list); }
    // The block above moved the list into a local that ended at its brace, so the time since the
    // end of reading is the time to free the records.
    freeing += Clock::now() - end;

    start = Clock::now();
    benchmark::DoNotOptimize(bj::parse(text));
    boost += Clock::now() - start;
  }
  const double runs = static_cast<double>(state.iterations());
  // The library's own time spans everything in the loop, so the reading's share comes from its own
  // sum: 2 s over 10 runs gives 200 ms.
  state.counters["readMsPerRun"] = 1000 * secondsOf(reading) / runs;
  state.counters["freeMsPerRun"] = 1000 * secondsOf(freeing) / runs;
  state.counters["xSimdjsonDom"] = secondsOf(reading) / secondsOf(simd);
  state.counters["xBoostDom"] = secondsOf(reading) / secondsOf(boost);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The text is built while the argument is evaluated, before the loop starts, so generating it is
// not measured.
void catalogueBytesToRecords(benchmark::State& state) { readRecordsFromText<models::V2QuestionCatalog>(state, catalogue()); }
// With no fixed iteration count the library chooses one, and may call the function several times
// to find it. The setup before the loop then runs again, but the static text does not.
BENCHMARK(catalogueBytesToRecords)->Unit(benchmark::kMillisecond);

void usersBytesToRecords(benchmark::State& state) { readRecordsFromText<schemas::User>(state, users()); }
BENCHMARK(usersBytesToRecords)->Unit(benchmark::kMillisecond);

// The generic reader (JSON values with exact numbers) against Boost.JSON's own parse.
void catalogueGenericParse(benchmark::State& state) {
  const auto& text = catalogue();
  const auto start = Clock::now();
  // The parsed value is a temporary, so freeing it is part of the time here, just as it is in the
  // Boost.JSON baseline.
  for (auto _ : state) benchmark::DoNotOptimize(records::parseJson(text));
  // Taken before the baseline runs, which would otherwise be counted as our time.
  const double ours = secondsOf(Clock::now() - start);
  state.counters["xBoostDom"] = ours / boostDomSeconds(state, text);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(catalogueGenericParse)->Unit(benchmark::kMillisecond);

// The writer against boost::json::serialize of the same value (target: within 2x).
void catalogueWriter(benchmark::State& state) {
  // Parsed once, outside the timing; both writers are given this same value.
  const bj::value value = records::parseJson(catalogue());
  const auto start = Clock::now();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out = records::writeJson(value);
    // The string is gone after each turn, so its size is kept for the byte count. Every turn
    // writes the same value, so the last size stands for all.
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  const double ours = secondsOf(Clock::now() - start);
  state.counters["xBoostSerialize"] = ours / baselineSeconds(state, [&] { benchmark::DoNotOptimize(bj::serialize(value)); });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(catalogueWriter)->Unit(benchmark::kMillisecond);

// Records to text against boost::json::serialize of a value holding the same JSON (target: within
// 2x), so both write the same bytes: straight from the records (toJsonText), and through their
// JSON values (toJson, then the writer) for comparison.
template <class T>
void recordsToText(benchmark::State& state, const std::string& text) {
  const auto list = records::listFromText<T>(text);
  // Brackets and commas are placed exactly as in throughValues, so a difference between the two
  // texts can only come from the records themselves.
  const auto direct = [&] {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i) out += ',';
      records::appendText(out, *list.ptr(i));
    }
    out += ']';
    return out;
  };
  const auto throughValues = [&] {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i) out += ',';
      // The JSON value is a temporary freed after each record, so building and freeing it count
      // towards this way's time.
      records::appendJson(out, list.ptr(i)->toJson());
    }
    out += ']';
    return out;
  };
  const std::string expected = throughValues();
  // Compared byte for byte, so the order of keys and the spelling of numbers must agree as well,
  // not just the meaning.
  if (direct() != expected) state.SkipWithError("the two writers differ");
  // Parsed from what the records wrote and not from the input text, so anything the records leave
  // out or write differently is the same on both sides.
  const bj::value same = records::parseJson(expected);
  Clock::duration ours{}, values{}, boost{};
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(direct());
    auto end = Clock::now();
    ours += end - start;

    start = Clock::now();
    benchmark::DoNotOptimize(throughValues());
    end = Clock::now();
    values += end - start;

    start = Clock::now();
    benchmark::DoNotOptimize(bj::serialize(same));
    boost += Clock::now() - start;
  }
  // Ratios of sums over the same iterations: 3 s against 2 s gives 1.5, which is within the target
  // of 2.
  state.counters["xBoostSerialize"] = secondsOf(ours) / secondsOf(boost);
  state.counters["xBoostSerializeViaValues"] = secondsOf(values) / secondsOf(boost);
  state.counters["msPerRun"] = 1000 * secondsOf(ours) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * expected.size()));
}

void catalogueRecordsToText(benchmark::State& state) { recordsToText<models::V2QuestionCatalog>(state, catalogue()); }
BENCHMARK(catalogueRecordsToText)->Unit(benchmark::kMillisecond);

// This list has 4,000 small records where the catalogue has a single large one, so here the loop
// over the records and its commas are exercised too.
void usersRecordsToText(benchmark::State& state) { recordsToText<schemas::User>(state, users()); }
BENCHMARK(usersRecordsToText)->Unit(benchmark::kMillisecond);

}  // namespace
