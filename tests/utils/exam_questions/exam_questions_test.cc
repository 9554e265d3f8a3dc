#include "utils/exam_questions/exam_questions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "catalogue_fixture.h"
#include "models/models/extensions/exam_question.h"

namespace {

using exam_questions::ExamQuestions;
using fixture::part;
using fixture::question;
using fixture::questions;
using fixture::topic;
using randomness::SeededRandomSource;

std::vector<std::shared_ptr<models::V2Question>> join(std::vector<std::shared_ptr<models::V2Question>> a,
                                                      const std::vector<std::shared_ptr<models::V2Question>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Two parts, two difficulties; question 101 has the additional question 199 in the same topic.
std::shared_ptr<models::V2ExamModel> feasibleModel() {
  auto t1 = topic(1, join(join(questions(1, 1, 4), questions(1, 2, 2, 5)), {question(199, 1, 1)}));
  t1->questions[0]->additionalQuestionID = 199;
  auto t2 = topic(2, join(questions(2, 1, 3), questions(2, 2, 3, 4)));
  auto t3 = topic(3, join(questions(3, 2, 3), questions(3, 1, 1, 4)));
  return fixture::examModel(7, {part(10, 3, {t1}), part(20, 4, {t2, t3})}, {{1, 4}, {2, 3}});
}

TEST(ExamQuestions, feasibleModelYieldsTheDemandedSetWithPartnersGroupedByTopic) {
  auto model = feasibleModel();
  fixture::Learning learning;
  learning.addModel(*model);
  bool sawPartner = false;
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    SeededRandomSource random(seed);
    auto exam = ExamQuestions(learning, random).calculateExamQuestions(model);

    records::List<models::V2Question> mains;
    std::map<std::int64_t, int> byDifficulty, byTopic;
    std::set<std::int64_t> seen;
    std::int64_t lastTopic = 0;
    for (std::size_t i = 0; i < exam.size(); ++i) {
      const auto& q = exam[i];
      ASSERT_EQ(q->examModel, model);
      ASSERT_TRUE(seen.insert(q->id).second) << "seed " << seed;
      ASSERT_GE(q->topicID, lastTopic) << "seed " << seed;
      lastTopic = q->topicID;
      if (q->id == 199) {
        ASSERT_GT(i, 0u);
        EXPECT_EQ(exam[i - 1]->id, 101) << "seed " << seed;
        sawPartner = true;
        continue;
      }
      ++byDifficulty[q->difficultyID];
      ++byTopic[q->topicID];
    }
    EXPECT_EQ(byDifficulty, (std::map<std::int64_t, int>{{1, 4}, {2, 3}})) << "seed " << seed;
    EXPECT_EQ(byTopic[1], 3) << "seed " << seed;
    EXPECT_EQ(byTopic[2] + byTopic[3], 4) << "seed " << seed;
    EXPECT_EQ(seen.count(101), seen.count(199)) << "seed " << seed;
  }
  EXPECT_TRUE(sawPartner);
}

TEST(ExamQuestions, everyAcceptedTryPassesValidation) {
  auto model = feasibleModel();
  fixture::Learning learning;
  learning.addModel(*model);
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    SeededRandomSource random(seed);
    auto drawn = ExamQuestions(learning, random)._calculateExamQuestions(*model);
    EXPECT_NO_THROW(ExamQuestions::validate(*model, drawn)) << "seed " << seed;
    EXPECT_EQ(drawn.size(), 7u);
    for (const auto& q : drawn) EXPECT_NE(q->id, 199) << "additional questions never enter the pools";
  }
}

struct FailureCase {
  const char* name;
  std::shared_ptr<models::V2ExamModel> model;
  std::string text;
};

std::vector<FailureCase> failureCases() {
  std::vector<FailureCase> cases;
  cases.push_back(
      {"difficulty supply",
       fixture::examModel(1, {part(10, 3, {topic(1, questions(1, 1, 2))}), part(20, 2, {topic(2, questions(2, 2, 3))})},
                          {{1, 3}, {2, 2}}),
       "Need 3 q’s of difficulty 1, only 2 available in part topics"});
  {
    // The only questions of difficulty 2 are additional questions.
    auto t = topic(1, join(questions(1, 1, 2), {question(150, 1, 2), question(151, 1, 2)}));
    t->questions[0]->additionalQuestionID = 150;
    t->questions[1]->additionalQuestionID = 151;
    cases.push_back({"additional questions are no supply", fixture::examModel(2, {part(10, 3, {t})}, {{1, 2}, {2, 1}}),
                     "Need 1 q’s of difficulty 2, only 0 available in part topics"});
  }
  cases.push_back(
      {"part supply",
       fixture::examModel(3, {part(10, 1, {topic(1, questions(1, 1, 4))}), part(20, 3, {topic(2, questions(2, 1, 2))})},
                          {{1, 4}}),
       "Part 20 needs 3 q’s, only 2 available in its topics"});
  // Each difficulty and each part is supplied, but part 10 holds only difficulty 1, of which the
  // exam wants one, so one of its two questions cannot be placed.
  cases.push_back(
      {"wrong combination",
       fixture::examModel(4, {part(10, 2, {topic(1, questions(1, 1, 3))}), part(20, 2, {topic(2, questions(2, 2, 3))})},
                          {{1, 1}, {2, 3}}),
       "Impossible – unmet needs remain (flow 3 < 4)"});
  cases.push_back({"part counts below demand",
                   fixture::examModel(5, {part(10, 2, {topic(1, questions(1, 1, 5))})}, {{1, 3}}),
                   "Impossible – unmet needs remain (flow 2 < 3)"});
  cases.push_back(
      {"part counts above demand",
       fixture::examModel(6, {part(10, 3, {topic(1, questions(1, 1, 4))}), part(20, 3, {topic(2, questions(2, 1, 4))})},
                          {{1, 4}}),
       "Mismatch for topics 2:\nexpected 3, found 1."});
  cases.push_back(
      {"parts sharing an id draw from the later part's topics",
       fixture::examModel(7, {part(10, 2, {topic(1, questions(1, 1, 4))}), part(10, 2, {topic(2, questions(2, 1, 4))})},
                          {{1, 4}}),
       "Mismatch for topics 1:\nexpected 2, found 0."});
  cases.push_back(
      {"empty difficulty demand", fixture::examModel(8, {part(10, 1, {topic(1, questions(1, 1, 2))})}, {}), "No element"});
  return cases;
}

TEST(ExamQuestions, unmeetableModelsFailEveryTryWithTheirTextAndYieldNothing) {
  for (const auto& c : failureCases()) {
    SCOPED_TRACE(c.name);
    fixture::Learning learning;
    learning.addModel(*c.model);
    SeededRandomSource random(42);
    ExamQuestions exams(learning, random);
    try {
      exams._calculateExamQuestions(*c.model);
      ADD_FAILURE() << "the try succeeded";
    } catch (const std::exception& error) {
      EXPECT_EQ(error.what(), c.text);
    }
    EXPECT_TRUE(exams.calculateExamQuestions(c.model).empty());
  }
}

TEST(ExamQuestions, zeroDemandsAndUndemandedDifficultiesAreIgnored) {
  auto model = fixture::examModel(1, {part(10, 3, {topic(1, join(questions(1, 1, 4), questions(1, 9, 4, 5)))})},
                                  {{1, 3}, {2, 0}});
  fixture::Learning learning;
  learning.addModel(*model);
  for (std::uint64_t seed = 0; seed < 50; ++seed) {
    SeededRandomSource random(seed);
    auto exam = ExamQuestions(learning, random).calculateExamQuestions(model);
    ASSERT_EQ(exam.size(), 3u);
    for (const auto& q : exam) EXPECT_EQ(q->difficultyID, 1);
  }
}

TEST(ExamQuestions, aTopicListedUnderTwoPartsIsNeverDrawnTwiceInOneExam) {
  // Both parts list the same topic, so its pools hold every question twice.
  auto shared = topic(1, questions(1, 1, 3));
  auto model = fixture::examModel(1, {part(10, 2, {shared}), part(20, 2, {shared})}, {{1, 2}});
  fixture::Learning learning;
  learning.addModel(*model);
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    SeededRandomSource random(seed);
    auto exam = ExamQuestions(learning, random).calculateExamQuestions(model);
    ASSERT_EQ(exam.size(), 2u) << "seed " << seed;
    EXPECT_NE(exam[0]->id, exam[1]->id) << "seed " << seed;
  }
}

TEST(ExamQuestions, validationNamesBothDistributions) {
  auto model = fixture::examModel(1, {part(10, 2, {topic(1, {}), topic(2, {})})}, {{1, 2}, {3, 0}});
  records::List<models::V2Question> drawn{question(1, 1, 1), question(2, 2, 2)};
  try {
    ExamQuestions::validate(*model, drawn);
    ADD_FAILURE() << "validation passed";
  } catch (const exam_questions::ValidationError& error) {
    EXPECT_STREQ(error.what(), "Mismatch in difficulty distribution:\nexpected {1: 2}, found {1: 1, 2: 1}.");
  }
  records::List<models::V2Question> tooFew{question(1, 1, 1), question(2, 3, 1)};
  try {
    ExamQuestions::validate(*model, tooFew);
    ADD_FAILURE() << "validation passed";
  } catch (const exam_questions::ValidationError& error) {
    EXPECT_STREQ(error.what(), "Mismatch for topics 1, 2:\nexpected 2, found 1.");
  }
}

TEST(ExamQuestions, sortsByAscendingTopicKeepingOrderInsideATopic) {
  auto model = fixture::examModel(1, {}, {});
  records::List<models::V2ExamQuestion> list;
  for (auto [id, topicID] : std::vector<std::pair<int, int>>{{5, 3}, {1, 2}, {9, 3}, {4, 1}, {2, 2}})
    list.push_back(models::fromV2Question(*question(id, topicID, 1), model));
  EXPECT_EQ(fixture::ids(ExamQuestions::sortQuestionsByTopics(list)), (std::vector<std::int64_t>{4, 1, 2, 5, 9}));
}

TEST(MaxFlow, augmentsAlongReverseEdgesAndCapsEachPath) {
  // The first path found (0-1-2-3) must be partly undone through the reverse edge 2→1.
  exam_questions::Graph graph(4);
  exam_questions::addEdge(graph, 0, 1, 1);
  exam_questions::addEdge(graph, 0, 2, 1);
  exam_questions::addEdge(graph, 1, 2, 1);
  exam_questions::addEdge(graph, 1, 3, 1);
  exam_questions::addEdge(graph, 2, 3, 1);
  EXPECT_EQ(exam_questions::maxFlow(graph, 3), 2);

  // One path of capacity above 2^30 needs two augmentations.
  exam_questions::Graph wide(2);
  exam_questions::addEdge(wide, 0, 1, (1 << 30) + 5);
  EXPECT_EQ(exam_questions::maxFlow(wide, 1), (1 << 30) + 5);
  EXPECT_EQ(wide[0][0].capacity, 0);
  EXPECT_EQ(wide[1][0].capacity, (1 << 30) + 5);
}

}  // namespace
