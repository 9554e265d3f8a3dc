/*
 * Keeps the given topics unsorted and derives the shown list from them whenever the order changes,
 * then builds the topic cards anew from it. The sort button steps through the orders by way of
 * setSort(), which leads to the same refill as the constructor. The exam button either passes the
 * exam models on for selection or assembles one exam and hands it to the links.
 */
#include "widgets/home/topics_card.h"

#include <gtkmm/label.h>

#include <algorithm>
#include <unordered_set>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "utils/exam_questions/exam_questions.h"
#include "utils/learning_algorithm/question_ordering.h"
#include "widgets/home/topic_card.h"

namespace home {

std::string topicSortLabel(TopicSort sort) {
  switch (sort) {
    case TopicSort::percentAsc: return intl::intl("Prozent") + " ↑";
    case TopicSort::percentDesc: return intl::intl("Prozent") + " ↓";
    case TopicSort::questionAsc: return intl::intl("Fragen") + " ↑";
    case TopicSort::questionDesc: return intl::intl("Fragen") + " ↓";
  }
  return {};
}

// Steps by numeric value, so the order of the enumerators is the order of the button. The 4 must
// match their number: questionDesc is 3, and (3 + 1) % 4 leads back to percentAsc.
TopicSort nextTopicSort(TopicSort sort) { return TopicSort((int(sort) + 1) % 4); }

learning_algorithm::TopicList sortTopics(learning_algorithm::TopicList topics, TopicSort sort,
                                         const std::unordered_map<std::int64_t, double>& percentages,
                                         const std::unordered_map<std::int64_t, std::int64_t>& questionCounts) {
  // A topic without a recorded percentage sorts as 0, together with those not yet learned.
  const auto percent = [&](const models::V2Topic& topic) {
    auto found = percentages.find(topic.id);
    return found == percentages.end() ? 0.0 : found->second;
  };
  // Falls back to the topic's own question list when the calculator has no count for it.
  const auto count = [&](const models::V2Topic& topic) {
    auto found = questionCounts.find(topic.id);
    return found == questionCounts.end() ? std::int64_t(topic.questions.size()) : found->second;
  };
  // The stable sort keeps ties in their given order. The comparisons must stay strict, since the
  // algorithm requires false for equal elements: two topics at 50 percent compare false both ways.
  std::stable_sort(topics.begin(), topics.end(), [&](const auto& a, const auto& b) {
    switch (sort) {
      case TopicSort::percentAsc: return percent(*a) < percent(*b);
      case TopicSort::percentDesc: return percent(*a) > percent(*b);
      case TopicSort::questionAsc: return count(*a) < count(*b);
      case TopicSort::questionDesc: return count(*a) > count(*b);
    }
    return false;
  });
  return topics;
}

learning_algorithm::TopicList topicsOfExamModels(const std::vector<std::shared_ptr<models::V2ExamModel>>& models) {
  learning_algorithm::TopicList topics;
  std::unordered_set<std::int64_t> seen;
  // A topic shared by several models stays at its first place; the later ones are dropped by id,
  // even if they are different objects.
  for (const auto& model : models)
    for (const auto& topic : learning_algorithm::topics(*model))
      if (seen.insert(topic->id).second) topics.push_back(topic);
  return topics;
}

TopicsCard::TopicsCard(provider::ApiProvider& provider, learning_algorithm::TopicList topics,
                       std::vector<std::shared_ptr<models::V2ExamModel>> examModels, LearningTabLinks links,
                       randomness::RandomSource& random)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      _provider(provider),
      _topics(std::move(topics)),
      _examModels(std::move(examModels)),
      _links(std::move(links)),
      _random(random) {
  get_style_context()->add_class("topics-card");
  auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* heading = Gtk::manage(new Gtk::Label(intl::intl("Themen")));
  heading->set_xalign(0);
  heading->get_style_context()->add_class("title-4");
  header->pack_start(*heading, true, true);
  _sortButton.signal_clicked().connect([this] { setSort(nextTopicSort(_sort)); });
  header->pack_start(_sortButton, false, false);
  // Without exam models there is nothing to simulate, so the button is left out.
  if (!_examModels.empty()) {
    auto* exam = Gtk::manage(new Gtk::Button(intl::intl("Prüfung simulieren")));
    toolkit::setAccessible(*exam, intl::intl("Prüfung simulieren"), ATK_ROLE_PUSH_BUTTON);
    exam->signal_clicked().connect([this] { startExam(); });
    header->pack_start(*exam, false, false);
  }
  pack_start(*header, false, false);
  pack_start(_list, false, false);
  _fill();
}

void TopicsCard::setSort(TopicSort sort) {
  _sort = sort;
  _fill();
}

// Sorts from _topics and not from the last shown list, so ties fall back to the original order
// however often the student switches. Percentages and counts are read from the calculator on each
// call, so a refill also picks up new progress.
void TopicsCard::_fill() {
  _sortButton.set_label(topicSortLabel(_sort));
  toolkit::setAccessible(_sortButton, topicSortLabel(_sort), ATK_ROLE_PUSH_BUTTON);
  const auto& calculator = _provider.questionCalculator;
  _shown = sortTopics(_topics, _sort, calculator.topicPercentages(), calculator.topicQuestionCounts());
  // get_children() returns a separate vector, so removing children does not disturb the loop.
  for (auto* child : _list.get_children()) {
    _list.remove(*child);
    delete child;
  }
  for (const auto& topic : _shown)
    _list.pack_start(*Gtk::manage(new TopicCard(_provider, topic, std::nullopt, _links)), false, false);
  // Widgets added after the card was first shown stay hidden until they are shown themselves.
  _list.show_all();
}

void TopicsCard::startExam() {
  // The choice is left to the student when there are several models, and no questions are
  // calculated yet.
  if (_examModels.size() > 1) {
    records::List<models::V2ExamModel> offered;
    for (const auto& model : _examModels) offered.push_back(model);
    if (_links.openExamModelsSelection) _links.openExamModelsSelection(std::move(offered), true);
    return;
  }
  // Also guards the front() calls below, and avoids assembling an exam that no link would take.
  if (_examModels.empty() || !_links.startExam) return;
  learning_algorithm::CalculatorOrdering ordering(_provider.questionCalculator);
  exam_questions::ExamQuestions exams(ordering, _random);
  auto questions = exams.calculateExamQuestions(_examModels.front());
  _links.startExam({_examModels.front()}, std::move(questions));
}

}  // namespace home
