/*
 * Checks two ordering functions against a small fixed catalogue: one puts an additional question
 * directly behind its main question, the other mixes easy and hard questions by their success
 * scores. Each test builds a fresh catalogue, looks questions up by id, passes the list through
 * one of the functions and compares the resulting ids. Scores, percentages and the statistics
 * switch sit in the learning fixture, so a test sets them before it calls the weave.
 */
#include "utils/learning_algorithm/question_ordering.h"

#include <gtest/gtest.h>

#include "../../exam_questions/catalogue_fixture.h"
#include "models/models/extensions/exam_question.h"

namespace {

using fixture::question;
using learning_algorithm::MissingQuestions;
using learning_algorithm::reorderQuestions;
using learning_algorithm::weaveGroupsByStatistics;
using Ids = std::vector<std::int64_t>;

// Main 1 with additional 2, main 5 with additional 6, plain 3, 4 and 7..20.
struct Catalogue {
  Catalogue() {
    std::vector<std::shared_ptr<models::V2Question>> all;
    for (int id = 1; id <= 20; ++id) all.push_back(question(id, 1, 1));
    // Ids start at 1, so all[0] is question 1 and all[4] question 5. The map filled below shares
    // these pointers, so the links show in any list built from it.
    all[0]->additionalQuestionID = 2;
    all[4]->additionalQuestionID = 6;
    for (auto& q : all) byID[q->id] = q;
    learning.setCatalogue(all);
  }
  records::List<models::V2Question> list(const Ids& ids) const {
    records::List<models::V2Question> result;
    for (auto id : ids) result.push_back(byID.at(id));
    return result;
  }
  std::map<std::int64_t, std::shared_ptr<models::V2Question>> byID;
  fixture::Learning learning;
};

// In {3, 6, 1, 5, 3} question 6 stands before its main question, so 5 moves up to that place with
// 6 behind it; the later 5 and the second 3 are dropped as repeats. A partner that the input lacks
// comes in with add, as 2 does behind 1, while leaveOut keeps 1 or 2 alone.
TEST(ReorderQuestions, placesEachAdditionalQuestionBehindItsMain) {
  Catalogue c;
  struct Case {
    Ids input;
    MissingQuestions missing;
    Ids expected;
  };
  for (const auto& [input, missing, expected] : std::vector<Case>{
           {{1, 2, 3}, MissingQuestions::add, {1, 2, 3}},
           {{2, 1}, MissingQuestions::add, {1, 2}},
           {{2}, MissingQuestions::add, {1, 2}},
           {{2}, MissingQuestions::leaveOut, {2}},
           {{1}, MissingQuestions::leaveOut, {1}},
           {{3, 6, 1, 5, 3}, MissingQuestions::leaveOut, {3, 5, 6, 1}},
           {{3, 6, 1, 5, 3}, MissingQuestions::add, {3, 5, 6, 1, 2}},
       }) {
    EXPECT_EQ(fixture::ids(reorderQuestions(c.learning, c.list(input), missing)), expected);
  }
}

// A repeat is the same question with the same exam model: 3 without a model and 3 with model 7
// both stay, the third entry goes. Question 2 then pulls in its main question 1.
TEST(ReorderQuestions, theSameQuestionOfTwoExamModelsStaysTwice) {
  Catalogue c;
  auto model = fixture::examModel(7, {}, {});
  records::List<models::V2ExamQuestion> list{models::fromV2Question(*c.byID[3], nullptr),
                                             models::fromV2Question(*c.byID[3], model),
                                             models::fromV2Question(*c.byID[3], model),
                                             models::fromV2Question(*c.byID[2], model)};
  auto ordered = reorderQuestions(c.learning, list);
  ASSERT_EQ(fixture::ids(ordered), (Ids{3, 3, 1, 2}));
  EXPECT_EQ(ordered[0]->examModel, nullptr);
  EXPECT_EQ(ordered[2]->examModel, model) << "an added main question belongs to the same exam model";
}

// Four units come out as third easiest, hardest, second easiest, easiest, so 0.9 to 0.6 for 7 to
// 10 gives 9, 10, 8, 7. In the pair case 1 and 2 are the easiest unit and close the list together.
TEST(WeaveGroupsByStatistics, interleavesEasyAndHardAndEndsOnTheEasiest) {
  Catalogue c;
  struct Case {
    Ids input;
    std::map<std::int64_t, double> probabilities;
    Ids expected;
  };
  std::map<std::int64_t, double> eight;
  for (int i = 1; i <= 8; ++i) eight[6 + i] = 1.0 - i * 0.1;  // 7 easiest … 14 hardest
  for (const auto& [input, probabilities, expected] : std::vector<Case>{
           {{7, 8, 9, 10}, {{7, 0.9}, {8, 0.8}, {9, 0.7}, {10, 0.6}}, {9, 10, 8, 7}},
           {{7, 8, 9, 10, 11, 12, 13, 14}, eight, {12, 14, 11, 10, 13, 9, 8, 7}},
           // Equal scores: the lower id counts as easier.
           {{10, 9, 8, 7}, {}, {9, 10, 8, 7}},
           // A pair that stands together is one unit with the mean of its two scores.
           {{1, 2, 7, 8, 9}, {{1, 0.9}, {2, 0.9}, {7, 0.8}, {8, 0.7}, {9, 0.6}}, {8, 9, 7, 1, 2}},
       }) {
    c.learning.probabilities = probabilities;
    EXPECT_EQ(fixture::ids(weaveGroupsByStatistics(c.learning, c.list(input))), expected);
  }
}

TEST(WeaveGroupsByStatistics, weavesEachRunOfEqualPercentageOnItsOwn) {
  Catalogue c;
  // These are the scores of the eight-question case above, which moved 11 to 14 as well; here the
  // percentages alone keep them in place.
  for (int id = 7; id <= 14; ++id) c.learning.probabilities[id] = 1.0 - (id - 6) * 0.1;
  for (int id : {7, 8, 9, 10}) c.learning.percentages[id] = 50;
  // 7..10 share 50 %, 11 has 20 % and 12..14 none: three runs, of which only the first is woven.
  c.learning.percentages[11] = 20;
  EXPECT_EQ(fixture::ids(weaveGroupsByStatistics(c.learning, c.list({7, 8, 9, 10, 11, 12, 13, 14}))),
            (Ids{9, 10, 8, 7, 11, 12, 13, 14}));
}

TEST(WeaveGroupsByStatistics, leavesShortListsAndListsWithoutStatisticsAlone) {
  Catalogue c;
  c.learning.probabilities = {{7, 0.9}, {8, 0.8}, {9, 0.7}, {10, 0.6}};
  EXPECT_EQ(fixture::ids(weaveGroupsByStatistics(c.learning, c.list({7, 8, 9}))), (Ids{7, 8, 9}));
  // Four questions are enough to weave, so what keeps this list in order is the switch and not its
  // length.
  c.learning.statistics = false;
  EXPECT_EQ(fixture::ids(weaveGroupsByStatistics(c.learning, c.list({7, 8, 9, 10}))), (Ids{7, 8, 9, 10}));
}

TEST(WeaveGroupsByStatistics, splitsAPairWhoseQuestionsAreApart) {
  Catalogue c;
  c.learning.probabilities = {{1, 0.9}, {7, 0.8}, {2, 0.7}, {8, 0.6}};
  // 1 and 2 are not neighbours, so they are two units and weave like any others.
  EXPECT_EQ(fixture::ids(weaveGroupsByStatistics(c.learning, c.list({1, 7, 2, 8}))), (Ids{2, 8, 7, 1}));
}

}  // namespace
