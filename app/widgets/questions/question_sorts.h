// The orders and filters of question lists and the orders of topics, with the texts the menus
// show for them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace questions {

enum class QuestionFilterCategory { difficulty, savedQuestions };

// The position of a value is its index.
enum class QuestionFilter { difficultyHard, difficultyMedium, difficultyEasy, savedQuestions, notSavedQuestions };

enum class QuestionSort {
  defaultSort,
  progressAsc,
  progressDesc,
  difficultyDesc,
  difficultyAsc,
  questionNrDesc,
  questionNrAsc
};

enum class TopicSort { percentAsc, percentDesc, questionAsc, questionDesc };

const std::vector<QuestionFilter>& allQuestionFilters();
const std::vector<QuestionSort>& allQuestionSorts();
const std::vector<TopicSort>& allTopicSorts();

QuestionFilterCategory categoryOf(QuestionFilter filter);
// The difficulty a filter hides, none for the saved-question filters.
std::optional<std::int64_t> hiddenDifficultyID(QuestionFilter filter);

// The German source text of a filter ("Schwere Fragen").
std::string filterLabel(QuestionFilter filter);

// A menu label: a German source text and, where the order has a direction, an arrow.
struct SortLabel {
  std::string text;
  enum class Arrow { none, up, down } arrow = Arrow::none;
};
SortLabel sortLabel(QuestionSort sort);
SortLabel sortLabel(TopicSort sort);

// "QuestionSort.progressAsc" and the like.
std::string toString(QuestionFilter value);
std::string toString(QuestionFilterCategory value);
std::string toString(QuestionSort value);
std::string toString(TopicSort value);

// Sorts topics (of any kind) by their average learning percentage or their number of questions.
// Equal keys keep their order.
template <typename Topic, typename Percent, typename Count>
void sortTopics(std::vector<Topic>& topics, TopicSort sort, Percent percentOf, Count questionCountOf) {
  std::stable_sort(topics.begin(), topics.end(), [&](const Topic& a, const Topic& b) {
    switch (sort) {
      case TopicSort::percentAsc: return percentOf(a) < percentOf(b);
      case TopicSort::percentDesc: return percentOf(a) > percentOf(b);
      case TopicSort::questionAsc: return questionCountOf(a) < questionCountOf(b);
      case TopicSort::questionDesc: return questionCountOf(a) > questionCountOf(b);
    }
    return false;
  });
}

}  // namespace questions
