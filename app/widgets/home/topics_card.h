// The card of the topics the student studies: one topic card each, in an order the student
// picks (the best-learned first to begin with), and an exam button over the card's exam models.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/randomness/random_source.h"
#include "widgets/home/learning_tab_links.h"

namespace provider {
class ApiProvider;
}

namespace home {

// The orders of a topic list, in the order the sort button steps through them. The percent
// orders go by a topic's average learning percentage, the question orders by its number of
// questions.
enum class TopicSort { percentAsc, percentDesc, questionAsc, questionDesc };

// "Prozent ↑", "Prozent ↓", "Fragen ↑", "Fragen ↓".
std::string topicSortLabel(TopicSort sort);
TopicSort nextTopicSort(TopicSort sort);

// The topics in `sort` order; ties keep their given order.
learning_algorithm::TopicList sortTopics(learning_algorithm::TopicList topics, TopicSort sort,
                                         const std::unordered_map<std::int64_t, double>& percentages,
                                         const std::unordered_map<std::int64_t, std::int64_t>& questionCounts);

// The topics of the given exam models, each id once, in model order.
learning_algorithm::TopicList topicsOfExamModels(const std::vector<std::shared_ptr<models::V2ExamModel>>& models);

class TopicsCard : public Gtk::Box {
 public:
  // `provider` and `random` (for the exam set) must outlive the card.
  TopicsCard(provider::ApiProvider& provider, learning_algorithm::TopicList topics,
             std::vector<std::shared_ptr<models::V2ExamModel>> examModels, LearningTabLinks links,
             randomness::RandomSource& random);

  TopicSort sort() const { return _sort; }
  void setSort(TopicSort sort);
  // The topics as listed now.
  const learning_algorithm::TopicList& shownTopics() const { return _shown; }
  // With one exam model: assembles its exam and starts it; with more: opens their selection.
  void startExam();

 private:
  void _fill();

  provider::ApiProvider& _provider;
  learning_algorithm::TopicList _topics;
  learning_algorithm::TopicList _shown;
  std::vector<std::shared_ptr<models::V2ExamModel>> _examModels;
  LearningTabLinks _links;
  randomness::RandomSource& _random;
  TopicSort _sort = TopicSort::percentDesc;
  Gtk::Button _sortButton;
  Gtk::Box _list{Gtk::ORIENTATION_VERTICAL, 8};
};

}  // namespace home
