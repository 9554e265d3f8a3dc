/*
 * Checks which mixes are offered for a list of questions and how each of them reorders it.
 * Questions are built from pairs of id and topic, and lists are reduced to their ids, so orders
 * compare as plain numbers. One seeded random source serves the mixing calls in turn, so adding or
 * moving a call may change the orders that later ones produce.
 */
#include "widgets/home/learn_action_button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using namespace home;

QuestionList questionsOf(const std::vector<std::pair<std::int64_t, std::int64_t>>& idAndTopic) {
  QuestionList list;
  for (auto [id, topic] : idAndTopic) {
    auto q = std::make_shared<models::V2Question>();
    q->id = id;
    q->topicID = topic;
    list.push_back(q);
  }
  return list;
}

std::vector<std::int64_t> ids(const QuestionList& list) {
  std::vector<std::int64_t> out;
  for (const auto& q : list) out.push_back(q->id);
  return out;
}

TEST(LearnActionMix, theTopicMixIsOfferedOnlyForQuestionsOfSeveralTopics) {
  EXPECT_EQ(mixChoices(questionsOf({{1, 7}, {2, 7}})),
            (std::vector<QuestionMix>{QuestionMix::randomQuestions, QuestionMix::keepOrder}));
  EXPECT_EQ(mixChoices(questionsOf({{1, 7}, {2, 8}})),
            (std::vector<QuestionMix>{QuestionMix::randomQuestions, QuestionMix::randomTopics, QuestionMix::keepOrder}));
}

TEST(LearnActionMix, eachMixKeepsTheSameQuestionsInItsOwnOrder) {
  const auto given = questionsOf({{1, 7}, {2, 8}, {3, 7}, {4, 9}, {5, 8}, {6, 9}, {7, 7}, {8, 8}});
  randomness::SeededRandomSource random(1949);

  EXPECT_EQ(ids(mixQuestions(given, QuestionMix::keepOrder, random)), ids(given));

  bool reordered = false;
  for (int round = 0; round < 5; ++round) {
    auto mixed = ids(mixQuestions(given, QuestionMix::randomQuestions, random));
    auto sorted = mixed;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, ids(given));
    // A shuffle may happen to return the given order, so one changed round out of five is enough.
    reordered = reordered || mixed != ids(given);
  }
  EXPECT_TRUE(reordered);

  // Topics come as blocks, each with its questions in the given order.
  std::set<std::vector<std::int64_t>> topicOrders;
  for (int round = 0; round < 12; ++round) {
    auto mixed = mixQuestions(given, QuestionMix::randomTopics, random);
    ASSERT_EQ(mixed.size(), given.size());
    std::vector<std::int64_t> topics;
    std::map<std::int64_t, std::vector<std::int64_t>> within;
    for (const auto& q : mixed) {
      // A topic is noted only where it changes from the question before. Were a topic split into
      // two blocks, it would be noted twice and the count would exceed 3.
      if (topics.empty() || topics.back() != q->topicID) topics.push_back(q->topicID);
      within[q->topicID].push_back(q->id);
    }
    EXPECT_EQ(topics.size(), 3u);
    EXPECT_EQ(within[7], (std::vector<std::int64_t>{1, 3, 7}));
    EXPECT_EQ(within[8], (std::vector<std::int64_t>{2, 5, 8}));
    topicOrders.insert(topics);
  }
  EXPECT_GT(topicOrders.size(), 1u);
}

}  // namespace
