/*
 * Appends a generated question catalogue and a matching answer history to a seed document. The
 * catalogue is built from the inside out: questions fill topics, topics are shared out to exam
 * parts, and parts go into up to two exam models. The answers then refer back to the questions
 * through their consecutive ids. One random engine with a fixed seed feeds both stages, so equal
 * counts give equal data and the order of draws is part of the result.
 */
#include "synthetic.h"

#include <glib.h>

#include <algorithm>
#include <boost/json.hpp>
#include <random>
#include <string>

namespace platform_server {
namespace json = boost::json;

// Whole seconds only, so the milliseconds are a fixed ".000": 0 gives "1970-01-01T00:00:00.000Z".
// The value must lie in GDateTime's range, years 1 to 9999.
std::string isoUtc(std::int64_t unixSeconds) {
  GDateTime* t = g_date_time_new_from_unix_utc(unixSeconds);
  gchar* text = g_date_time_format(t, "%Y-%m-%dT%H:%M:%S.000Z");
  std::string result(text);
  g_free(text);
  g_date_time_unref(t);
  return result;
}

namespace {

// Question ids run on from here without gaps across topics and models, which lets the history pick
// a question by index alone.
constexpr std::int64_t kFirstQuestionId = 900001;
// The length of three is built into the index % 3 below and into the loops over difficulties.
constexpr std::int64_t kDifficultyIds[] = {9201, 9202, 9203};
constexpr std::int64_t kTopicSize = 100;
// Answers lie in the 120 days before this fixed instant (2026-12-01T00:00:00Z), so the history
// does not depend on the day the server runs.
constexpr std::int64_t kHistoryEnd = 1796083200;
constexpr std::int64_t kHistorySeconds = 120 * 86400;

json::object designations(const std::string& de) { return json::object{{"de", de}}; }

json::object question(std::int64_t id, std::int64_t number, std::int64_t topicId, std::int64_t difficultyId,
                      std::optional<std::int64_t> additional, std::mt19937_64& random) {
  // Bit a stands for answer a, so a mask of 5 (binary 0101) marks A and C as correct. This is the
  // one draw per question; another would shift the data generated after it.
  const std::uint64_t correctMask = 1 + random() % 15;  // at least one of four answers is right
  json::array answers;
  for (int a = 0; a < 4; ++a)
    answers.push_back(json::object{{"correct", ((correctMask >> a) & 1) != 0},
                                   {"text", std::string("Antwort ") + char('A' + a) + " zu Frage " + std::to_string(number)},
                                   {"original_index", a}});
  json::object q{{"id", id},
                 {"number", number},
                 {"question_contents", json::array{json::object{{"languageID", "de"},
                                                                // clang-format off
                                           {"question", "Synthetische Frage " + std::to_string(number) + ": Welche Antworten sind richtig?"},
                                           {"hint", nullptr},
                                           {"answers", std::move(answers)},
                                           {"generated", false}}}},
                 {"image", nullptr},
                 {"image_alternating", nullptr},
                 {"topic_id", topicId},
                 {"difficulty_id", difficultyId},
                 {"additional_question_id", additional ? json::value(*additional) : json::value(nullptr)},
                 {"statistic", nullptr},
                 // clang-format on
                 {"saved_at", nullptr}};
  return q;
}

}  // namespace

// The seed must already hold the array "catalogs" and the array "question_answers" inside
// "progress", since at and as_array throw otherwise. A questionCount of 0 adds a catalogue without
// exam models; an answerCount above 0 needs a questionCount above 0, because question indexes are
// taken modulo that count.
void addSyntheticCatalog(json::object& seed, std::uint32_t questionCount, std::uint32_t answerCount) {
  // The raw output of mt19937_64 is fixed by the C++ standard, unlike that of the library's
  // distributions, so reducing it with % gives the same numbers on every standard library.
  std::mt19937_64 random(20260101);
  const std::int64_t total = questionCount;
  // The first model takes the odd question: 5 split into 3 and 2. The 64-bit total keeps the + 1
  // from wrapping at the largest 32-bit count.
  const std::int64_t firstModelCount = (total + 1) / 2;

  json::array examModels;
  std::int64_t nextQuestion = 0;
  // Runs on across both models, so topic ids do not repeat; subtracting 9300 gives the number in
  // the topic's name, starting at 1.
  std::int64_t topicId = 9301;
  for (int m = 0; m < 2; ++m) {
    const std::int64_t modelQuestions = m == 0 ? firstModelCount : total - firstModelCount;
    // Reached for the second model when there is a single question, and for the first when there
    // are none.
    if (modelQuestions == 0) break;
    json::array topics;
    std::int64_t mains = 0;
    for (std::int64_t start = 0; start < modelQuestions; start += kTopicSize) {
      const std::int64_t size = std::min(kTopicSize, modelQuestions - start);
      json::array questions;
      for (std::int64_t i = 0; i < size; ++i) {
        const std::int64_t index = nextQuestion + i;
        const std::int64_t id = kFirstQuestionId + index;
        // Every tenth question of a topic has the next one as its additional question.
        const bool main = i % 10 == 0 && i + 1 < size;
        const bool additional = i % 10 == 1;
        // Counts the questions that are not additional ones, paired or not: a full topic of 100
        // gives 90.
        if (!additional) ++mains;
        questions.push_back(question(id, index + 1, topicId, kDifficultyIds[index % 3],
                                     main ? std::optional<std::int64_t>(id + 1) : std::nullopt, random));
      }
      nextQuestion += size;
      topics.push_back(json::object{{"id", topicId},
                                    {"designations", designations("Synthetisches Thema " + std::to_string(topicId - 9300))},
                                    {"preview_image", nullptr},
                                    {"questions", std::move(questions)}});
      ++topicId;
    }
    // Two parts over the topics; the demands stay within what the pools hold.
    const std::size_t half = (topics.size() + 1) / 2;
    // A sixth of the model's main questions, held between 1 and 15. With 50 questions in the
    // model, 45 are mains and 45 / 6 gives 7; a full topic already reaches 15.
    const std::int64_t partCount = std::max<std::int64_t>(1, std::min<std::int64_t>(15, mains / 6));
    json::array parts;
    json::array firstTopics(topics.begin(), topics.begin() + static_cast<std::ptrdiff_t>(half));
    json::array secondTopics(topics.begin() + static_cast<std::ptrdiff_t>(half), topics.end());
    parts.push_back(
        json::object{{"id", 9400 + m * 2}, {"count", partCount}, {"position", 1}, {"topics", std::move(firstTopics)}});
    std::int64_t demand = partCount;
    // With a single topic the first half takes it, so the model gets one part and the demand is
    // not doubled.
    if (!secondTopics.empty()) {
      parts.push_back(
          json::object{{"id", 9401 + m * 2}, {"count", partCount}, {"position", 2}, {"topics", std::move(secondTopics)}});
      demand += partCount;
    }
    json::object difficultyCounts;
    // Spreads the demand over the three difficulties, the remainder going to the first ones, so
    // the counts add up to it exactly: 7 becomes 3, 2, 2 and 30 becomes 10, 10, 10.
    for (int d = 0; d < 3; ++d) difficultyCounts[std::to_string(kDifficultyIds[d])] = demand / 3 + (d < demand % 3 ? 1 : 0);
    const std::string abbreviation = m == 0 ? "SYN-A" : "SYN-B";
    examModels.push_back(json::object{{"id", 9101 + m},
                                      {"order", m + 1},
                                      {"abbreviations", designations(abbreviation)},
                                      {"designations", designations("Synthetisches Prüfungsmodell " + abbreviation)},
                                      {"total_time", 1800},
                                      {"done_since", nullptr},
                                      {"expired_since", nullptr},
                                      {"difficulty_question_count", std::move(difficultyCounts)},
                                      {"limit", 0},
                                      {"official_language_ids", json::array{"de"}},
                                      {"exam_model_parts", std::move(parts)}});
  }

  // These ids are the ones the questions and the models' difficulty counts refer to, so all three
  // places must use kDifficultyIds.
  json::array difficulties;
  for (int d = 0; d < 3; ++d)
    difficulties.push_back(json::object{{"id", kDifficultyIds[d]},
                                        {"abbreviations", designations(std::to_string(d + 1))},
                                        {"designations", designations("Stufe " + std::to_string(d + 1))},
                                        {"rating_main_question", d + 1},
                                        {"rating_additional_question_one", d + 1},
                                        {"rating_additional_question_two", d + 1}});
  seed.at("catalogs")
      .as_array()
      .push_back(json::object{{"license_information", "Erzeugte Fragen für Messungen"},
                              // clang-format off
                   {"id", kSyntheticCatalogId},
                   {"abbreviation", "SYN"},
                   {"designation", "Synthetischer Katalog (" + std::to_string(questionCount) + " Fragen)"},
                   {"versions", json::array{json::object{{"id", 9001}, {"designation", "1"}, {"valid_from", "2025-01-01T00:00:00.000Z"}, {"selected", true}}}},
                   {"exam_models", std::move(examModels)},
                   {"difficulties", std::move(difficulties)},
                              // clang-format on
                              {"customTopics", json::array{}}});

  json::array& answers = seed.at("progress").as_object().at("question_answers").as_array();
  answers.reserve(answers.size() + answerCount);
  // Dates rise with the index, as a history that grew over time.
  for (std::uint32_t n = 0; n < answerCount; ++n) {
    // Each answer takes three draws in a fixed order: question, seconds, correctness. Reordering
    // them would change the history for the same counts.
    const std::int64_t questionId = kFirstQuestionId + static_cast<std::int64_t>(random() % questionCount);
    // n / answerCount stays below 1, so the first answer falls on the start of the span and the
    // last before its end. With two answers they lie 120 and 60 days before kHistoryEnd.
    const std::int64_t at = kHistoryEnd - kHistorySeconds +
                            static_cast<std::int64_t>((static_cast<long double>(n) / answerCount) * kHistorySeconds);
    // Steps of a tenth from 3.0 to 39.9 seconds.
    const double seconds = 3.0 + static_cast<double>(random() % 370) / 10.0;
    // Remainders 0 to 6 of 10 count as correct, about 70 percent of the answers.
    answers.push_back(json::object{{"correct", random() % 10 < 7},
                                   {"questionID", questionId},
                                   {"answer_time_seconds", seconds},
                                   {"review_time_seconds", nullptr},
                                   {"date", isoUtc(at)},
                                   {"learning_session_id", nullptr},
                                   {"client_id", "syn-" + std::to_string(n + 1)}});
  }
}

}  // namespace platform_server
