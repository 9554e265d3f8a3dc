// A catalogue answer of realistic size (two exam models sharing topics, thousands of questions with
// four languages of contents, answers, pictures and statistics) reads into the tree and writes back
// to the very same text.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>
#include <string>

#include "models/records/json.h"
#include "models/records/records.h"
#include "models/records/all.h"

namespace bj = boost::json;

namespace {

// Builds a JSON answer from the bottom up, from images and questions through topics and parts to
// exam models in one catalogue, and checks it in two ways. The first test goes through text:
// write, parse, read into records, count and probe the tree, write again and compare. The second
// reads the built value directly, edits the records and looks at what they write. The builders
// hold no state, so the expected counts follow from these constants and the id arithmetic. Keys
// must stand in the order in which the records write them, since the final comparison is on text.
constexpr int kPartsPerModel = 4;
constexpr int kTopicsPerPart = 8;
constexpr int kQuestionsPerTopic = 60;
// The order matters: a question's contents follow it, so index 1 is "en" in the checks below.
const char* const kLanguages[] = {"de", "en", "hr", "sl"};

bj::object names(const std::string& base) {
  bj::object out;
  for (const char* language : kLanguages) out[language] = base + " (" + language + ")";
  return out;
}

bj::value image(int id) {
  return bj::object{{"id", "img-" + std::to_string(id)},
                    // clang-format off
                      {"url", "https://cdn.example.test/q/" + std::to_string(id) + ".webp"},
                      {"width", 800},
                      {"height", 600},
                      {"blur_hash", "LEHV6nWB2yk8pyo0adR*.7kCMdnj"},
                    // clang-format on
                    {"size", 48213}};
}

// Varies the optional fields by id so that both null and filled values occur. For id 1000: number
// 0, an image (1000 % 3 is 1), no alternating image (1000 % 7 is 6), difficulty 2, additional
// question 1001, and a saved_at because 1000 is a multiple of 50.
bj::object question(int id, int topic) {
  bj::array contents;
  for (const char* language : kLanguages) {
    bj::array answers;
    for (int a = 0; a < 3; ++a)
      answers.push_back(bj::object{{"correct", a == 1}, {"text", "Antwort " + std::to_string(a)}, {"original_index", a}});
    // The generated flag wraps the language in std::string because comparing two char pointers
    // would compare addresses, not letters.
    contents.push_back(bj::object{{"languageID", language},
                                  // clang-format off
                                    {"question", "Frage " + std::to_string(id) + " " + language},
                                    {"hint", nullptr},
                                    {"answers", std::move(answers)},
                                  // clang-format on
                                  {"generated", std::string(language) != "de"}});
  }
  const bool main = id % 10 == 0;
  return bj::object{
      // clang-format off
      {"id", id},
      {"number", id % 1000},
      {"question_contents", std::move(contents)},
      {"image", id % 3 == 0 ? bj::value(nullptr) : image(id)},
      {"image_alternating", id % 7 == 0 ? image(id + 1) : bj::value(nullptr)},
      {"topic_id", topic},
      {"difficulty_id", 1 + id % 3},
      {"additional_question_id", main ? bj::value(id + 1) : bj::value(nullptr)},
      {"statistic", bj::object{{"attempts", bj::array{0.81, 0.9, 0.93, 0.95, 0.96, 0.97, 0.98}},
                                 {"times", bj::array{8.5, 12.25, 19.0, 9.5, 8.0, 7.5, 7.0}}}},
      {"saved_at", id % 50 == 0 ? bj::value("2024-03-05T14:07:09.120Z") : bj::value(nullptr)},
      // clang-format on
  };
}

// The second exam model repeats the first model's first part, so those topics and questions occur
// twice in one answer.
bj::object examModel(int id, const std::string& abbreviation, int firstTopic) {
  bj::array parts;
  for (int p = 0; p < kPartsPerModel; ++p) {
    // Model 1 gets topics 1 to 32. Model 2 is called with firstTopic 32, yet its part 0 falls back
    // to base 0 and repeats topics 1 to 8; its other parts run from 41 to 64, so 33 to 40 stay
    // unused.
    const int base = (id == 2 && p == 0) ? 0 : firstTopic + p * kTopicsPerPart;
    bj::array topics;
    for (int t = 0; t < kTopicsPerPart; ++t) {
      const int topic = base + t + 1;
      bj::array questions;
      // Topic 5, question 7 gets id 5007. Ids of different topics stay apart as long as
      // kQuestionsPerTopic is at most 1000, which the count of distinct ids relies on.
      for (int q = 0; q < kQuestionsPerTopic; ++q) questions.push_back(question(topic * 1000 + q, topic));
      topics.push_back(bj::object{{"id", topic},
                                  {"designations", names("Thema " + std::to_string(topic))},
                                  {"preview_image", t == 0 ? image(topic) : bj::value(nullptr)},
                                  {"questions", std::move(questions)}});
    }
    parts.push_back(bj::object{{"id", id * 10 + p}, {"count", 5}, {"position", p}, {"topics", std::move(topics)}});
  }
  return bj::object{{"id", id},
                    // clang-format off
                      {"order", id},
                      {"abbreviations", bj::object{{"de", abbreviation}}},
                      {"designations", names("Modul " + abbreviation)},
                      {"total_time", 1800},
                      {"done_since", nullptr},
                      {"expired_since", id == 2 ? bj::value("2025-01-31T23:00:00.000Z") : bj::value(nullptr)},
                      {"difficulty_question_count", bj::object{{"1", 10}, {"2", 8}, {"3", 2}}},
                      {"limit", 0},
                      {"official_language_ids", bj::array{"de", "en"}},
                    // clang-format on
                    {"exam_model_parts", std::move(parts)}};
}

bj::array catalogueAnswer() {
  bj::array difficulties;
  for (int d = 1; d <= 3; ++d)
    difficulties.push_back(bj::object{{"id", d},
                                      // clang-format off
                                        {"abbreviations", bj::object{{"de", std::to_string(d)}}},
                                        {"designations", names("Stufe " + std::to_string(d))},
                                        {"rating_main_question", d + 2},
                                        {"rating_additional_question_one", d},
                                      // clang-format on
                                      {"rating_additional_question_two", 0}});
  // The timestamps carry three decimals, the form the writer gives whole milliseconds; another
  // spelling of the same instant would break the text comparison.
  bj::object catalogue{
      // clang-format off
      {"license_information", "Beispielkatalog, nur zum Testen"},
      {"id", 1},
      {"abbreviation", "TK"},
      {"designation", "Theoriekatalog"},
      {"versions", bj::array{bj::object{{"id", 11}, {"designation", nullptr}, {"valid_from", "2024-01-01T00:00:00.000Z"}, {"selected", false}},
           // clang-format on
           bj::object{{"id", 12}, {"designation", "2025"}, {"valid_from", "2025-01-01T00:00:00.000Z"}, {"selected", true}}}},
      // clang-format off
      {"exam_models", bj::array{examModel(1, "GW", 0), examModel(2, "B", kPartsPerModel * kTopicsPerPart)}},
      {"difficulties", std::move(difficulties)},
      {"customTopics", bj::array{bj::object{{"id", 900}, {"designations", names("Gefahrenlehre")}, {"question_ids", bj::array{1000, 1001, 2005}}}}},
      // clang-format on
  };
  return bj::array{std::move(catalogue)};
}

TEST(AppCatalogueFixture, RealSizeAnswerReadsTheWholeTreeAndWritesTheSameText) {
  const std::string text = records::writeJson(catalogueAnswer());
  // Guards the size of the fixture: its 3840 questions have to average about 1090 bytes, so
  // smaller constants or contents can fail here before anything is read.
  ASSERT_GT(text.size(), 4u * 1024 * 1024);

  const auto catalogues = models::V2QuestionCatalog::parseList(records::parseJson(text).as_array());
  ASSERT_EQ(catalogues.size(), 1u);
  const auto catalogue = catalogues[0];
  EXPECT_EQ(catalogue->versions.size(), 2u);
  EXPECT_TRUE(catalogue->versions[1]->selected);
  EXPECT_EQ(catalogue->customTopics[0]->questionIDs.size(), 3u);
  ASSERT_EQ(catalogue->examModels.size(), 2u);

  // This local has the name of the namespace, but lookup of a name before :: ignores variables, so
  // records::writeJson further down still compiles.
  std::size_t records = 0;
  std::set<std::int64_t> ids;
  std::shared_ptr<models::V2Question> firstOfModel[2];
  for (std::size_t m = 0; m < 2; ++m) {
    const auto model = catalogue->examModels[m];
    EXPECT_EQ(model->difficultyQuestionsCount.size(), 3u);
    ASSERT_EQ(model->examModelParts.size(), std::size_t(kPartsPerModel));
    for (const auto part : model->examModelParts)
      for (const auto topic : part->topics)
        for (const auto question : topic->questions) {
          ++records;
          ids.insert(question->id);
          ASSERT_EQ(question->questionContents.size(), 4u);
          ASSERT_EQ(question->questionContents[3]->answers.size(), 3u);
        }
    firstOfModel[m] = model->examModelParts[0]->topics[0]->questions[0];
  }
  const std::size_t perModel = std::size_t(kPartsPerModel) * kTopicsPerPart * kQuestionsPerTopic;
  EXPECT_EQ(records, 2 * perModel);
  // 3840 records are read, but the 8 * 60 = 480 questions of the shared part count once in the
  // set, which leaves 3360 ids.
  EXPECT_EQ(ids.size(), 2 * perModel - kTopicsPerPart * kQuestionsPerTopic);
  // A question listed under both models is read into two records with the same id.
  EXPECT_EQ(firstOfModel[0]->id, firstOfModel[1]->id);
  // Compares the shared pointers, so it checks that the two are separate objects; editing one
  // leaves the other model's copy as it was.
  EXPECT_NE(firstOfModel[0], firstOfModel[1]);

  const auto question = catalogue->examModels[0]->examModelParts[0]->topics[0]->questions[0];
  EXPECT_EQ(question->additionalQuestionID, 1001);
  EXPECT_EQ(question->statistic->attempts.size(), 7u);
  EXPECT_EQ(question->questionContents[1]->languageID, "en");
  EXPECT_TRUE(question->questionContents[1]->generated);
  EXPECT_EQ(*catalogue->examModels[0]->designations.find("hr"), "Modul GW (hr)");

  bj::array written;
  for (const auto c : catalogues) written.push_back(c->toJson());
  // Text is compared rather than JSON values because equality of boost::json objects ignores key
  // order, which this test has to cover.
  EXPECT_EQ(records::writeJson(written), text);
}

// The learning engine changes the tree in place after reading; the writer reflects the changes.
TEST(AppCatalogueFixture, TreeChangedInPlaceWritesTheChanges) {
  // auto copies the shared pointer out of the temporary list, so the tree lives on after the list
  // is gone.
  const auto catalogue = models::V2QuestionCatalog::parseList(catalogueAnswer())[0];
  const auto topic = catalogue->examModels[0]->examModelParts[0]->topics[0];
  // Holds its own reference to the question, which keeps it alive once the list has erased it.
  // Take it before the erase, while index 0 still means question 1000.
  const auto moved = topic->questions[0];
  moved->topicID = 900;
  moved->savedAt = records::Instant::utc(0);
  // Descending order turns the original indices 0, 1, 2 into 2, 1, 0, so the last check of the
  // test finds 2 in front.
  moved->questionContents[0]->answers.sort([](const auto& a, const auto& b) { return a.originalIndex > b.originalIndex; });
  catalogue->versions[0]->selected = true;
  topic->questions.erase(0);

  const auto written = catalogue->toJson();
  const auto& firstTopic = written.at("exam_models")
                               .as_array()[0]
                               .as_object()
                               .at("exam_model_parts")
                               .as_array()[0]
                               .as_object()
                               .at("topics")
                               .as_array()[0]
                               .as_object();
  EXPECT_EQ(firstTopic.at("questions").as_array().size(), std::size_t(kQuestionsPerTopic - 1));
  EXPECT_TRUE(written.at("versions").as_array()[0].as_object().at("selected").as_bool());

  // The question has left this topic's list, so its edits are checked by writing it on its own.
  const auto alone = moved->toJson();
  EXPECT_EQ(alone.at("topic_id"), bj::value(900));
  EXPECT_EQ(alone.at("saved_at"), bj::value("1970-01-01T00:00:00.000Z"));
  EXPECT_EQ(
      alone.at("question_contents").as_array()[0].as_object().at("answers").as_array()[0].as_object().at("original_index"),
      bj::value(2));
}

}  // namespace
