/*
 * Holds the fixed tables behind the question filters and the question and topic orders: the lists
 * of values, menu labels, printable names and the difficulty a filter hides. The only state is
 * constant tables built once, so the functions can be called in any order. Several tables rely on
 * the declaration order of the enums and have to change together with them.
 */
#include "widgets/questions/question_sorts.h"

namespace questions {

const std::vector<QuestionFilter>& allQuestionFilters() {
  // Built on the first call and kept for the process, so the returned reference stays valid.
  static const std::vector<QuestionFilter> values = {QuestionFilter::difficultyHard, QuestionFilter::difficultyMedium,
                                                     QuestionFilter::difficultyEasy, QuestionFilter::savedQuestions,
                                                     QuestionFilter::notSavedQuestions};
  return values;
}

const std::vector<QuestionSort>& allQuestionSorts() {
  // Nothing checks this list against the enum, so a new sort has to be added here by hand.
  static const std::vector<QuestionSort> values = {QuestionSort::defaultSort,   QuestionSort::progressAsc,
                                                   QuestionSort::progressDesc,  QuestionSort::difficultyDesc,
                                                   QuestionSort::difficultyAsc, QuestionSort::questionNrDesc,
                                                   QuestionSort::questionNrAsc};
  return values;
}

const std::vector<TopicSort>& allTopicSorts() {
  static const std::vector<TopicSort> values = {TopicSort::percentAsc, TopicSort::percentDesc, TopicSort::questionAsc,
                                                TopicSort::questionDesc};
  return values;
}

QuestionFilterCategory categoryOf(QuestionFilter filter) {
  // Any filter not named here counts as a difficulty filter, so a new kind of filter needs its own
  // case.
  return filter == QuestionFilter::savedQuestions || filter == QuestionFilter::notSavedQuestions
             ? QuestionFilterCategory::savedQuestions
             : QuestionFilterCategory::difficulty;
}

std::optional<std::int64_t> hiddenDifficultyID(QuestionFilter filter) {
  switch (filter) {
    // These ids are compared directly with a question's difficultyID when the list is filtered.
    case QuestionFilter::difficultyHard: return 3;
    case QuestionFilter::difficultyMedium: return 2;
    case QuestionFilter::difficultyEasy: return 1;
    // None sends QuestionSearch to its saved-question check, where every filter other than
    // savedQuestions hides the unsaved questions.
    default: return std::nullopt;
  }
}

std::string filterLabel(QuestionFilter filter) {
  switch (filter) {
    case QuestionFilter::difficultyHard: return "Schwere Fragen";
    case QuestionFilter::difficultyMedium: return "Mittlere Fragen";
    case QuestionFilter::difficultyEasy: return "Leichte Fragen";
    case QuestionFilter::savedQuestions: return "Markierte Fragen";
    case QuestionFilter::notSavedQuestions: return "Nicht Markierte Fragen";
  }
  // Reached only by a value outside the enum. Without a default case, compilers can warn when a
  // new filter lacks a label.
  return {};
}

SortLabel sortLabel(QuestionSort sort) {
  using A = SortLabel::Arrow;
  switch (sort) {
    case QuestionSort::defaultSort: return {"Standard", A::none};
    case QuestionSort::progressAsc: return {"Lernfortschritt", A::up};
    case QuestionSort::progressDesc: return {"Lernfortschritt", A::down};
    // The label names points because QuestionSearch sorts these two orders by a question's points,
    // not by the difficultyID the filters use.
    case QuestionSort::difficultyDesc: return {"Punkte", A::down};
    case QuestionSort::difficultyAsc: return {"Punkte", A::up};
    case QuestionSort::questionNrDesc: return {"Fragennummer", A::down};
    case QuestionSort::questionNrAsc: return {"Fragennummer", A::up};
  }
  return {};
}

SortLabel sortLabel(TopicSort sort) {
  using A = SortLabel::Arrow;
  switch (sort) {
    // Up stands for ascending, smallest first, as sortTopics compares.
    case TopicSort::percentAsc: return {"Prozent", A::up};
    case TopicSort::percentDesc: return {"Prozent", A::down};
    case TopicSort::questionAsc: return {"Fragen", A::up};
    case TopicSort::questionDesc: return {"Fragen", A::down};
  }
  return {};
}

std::string toString(QuestionFilter value) {
  static const char* names[] = {"difficultyHard", "difficultyMedium", "difficultyEasy", "savedQuestions",
                                "notSavedQuestions"};
  // The enum value is the index, so the names must follow the declaration order: savedQuestions is
  // 3 and gives "QuestionFilter.savedQuestions". A value outside the enum would read past the
  // array.
  return std::string("QuestionFilter.") + names[int(value)];
}

std::string toString(QuestionFilterCategory value) {
  return std::string("QuestionFilterCategory.") +
         (value == QuestionFilterCategory::difficulty ? "difficulty" : "savedQuestions");
}

std::string toString(QuestionSort value) {
  static const char* names[] = {"defaultSort",   "progressAsc",    "progressDesc", "difficultyDesc",
                                "difficultyAsc", "questionNrDesc", "questionNrAsc"};
  // Relies on the declaration order too: questionNrAsc is 6, the last of the names.
  return std::string("QuestionSort.") + names[int(value)];
}

std::string toString(TopicSort value) {
  static const char* names[] = {"percentAsc", "percentDesc", "questionAsc", "questionDesc"};
  return std::string("TopicSort.") + names[int(value)];
}

}  // namespace questions
