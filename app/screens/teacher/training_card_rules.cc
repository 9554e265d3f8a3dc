/*
 * Finds the topics a lesson asks for, derives what a card shows from them, and merges sent values
 * back. The definition found for a lesson is flattened into a topic list whose entries are the
 * same shared records, so a merged answer is visible wherever the topic is held. Recorded values
 * are kept newest first, which reading the current value relies on. The debouncers thin out quick
 * changes separately for each topic.
 */
#include "screens/teacher/training_card_rules.h"

#include <glib.h>

#include "models/schemas/commerce.h"

namespace teacher {

// The comparison with `at` is strict: with `at` = 500, a definition from 300 qualifies and one
// from 500 does not. A chosen definition without steps lets the walk go on to later paths, whereas
// the exception ends it at once, even if a later purchase holds a fitting path.
std::shared_ptr<schemas::EducationPathDefinition> getDrivingLessonEducationPathDefinition(const schemas::Student& student,
                                                                                          const std::string& educationPathID,
                                                                                          const records::Instant& at) {
  if (!student.edges.purchases) return nullptr;
  for (const auto& purchase : *student.edges.purchases) {
    if (!purchase->edges.purchaseOfferings) continue;
    for (const auto& purchaseOffering : *purchase->edges.purchaseOfferings) {
      const auto& offering = purchaseOffering->edges.offering;
      if (!offering || !offering->edges.educationPaths) continue;
      for (const auto& path : *offering->edges.educationPaths) {
        if (path->id != educationPathID || !path->edges.educationPathDefinitions) continue;
        auto& definitions = *path->edges.educationPathDefinitions;
        if (definitions.empty()) continue;
        definitions.sort([](const schemas::EducationPathDefinition& a, const schemas::EducationPathDefinition& b) {
          return a.validFrom.micros < b.validFrom.micros;
        });
        std::shared_ptr<schemas::EducationPathDefinition> chosen;
        for (const auto& definition : definitions)
          if (definition->validFrom.micros < at.micros) {
            chosen = definition;
            break;
          }
        if (!chosen) throw NoDefinitionBeforeLesson("no education path definition began before the lesson");
        if (!chosen->edges.educationPathSteps) continue;
        chosen->edges.educationPath.link(path);
        return chosen;
      }
    }
  }
  return nullptr;
}

records::List<schemas::EducationPathStepTrainingCardTopic> mappedEducationPath(
    const schemas::EducationPathDefinition& definition) {
  records::List<schemas::EducationPathStepTrainingCardTopic> out;
  if (!definition.edges.educationPathSteps) return out;
  for (const auto& step : *definition.edges.educationPathSteps) {
    if (!step->edges.educationPathStepTrainingCardTopics) continue;
    for (const auto& topic : *step->edges.educationPathStepTrainingCardTopics) {
      // Fills the list in the shared record itself, despite the const definition. A topic without
      // a card is still passed on.
      if (topic->edges.trainingCardTopic && !topic->edges.trainingCardTopic->edges.trainingCardTopicStudents)
        topic->edges.trainingCardTopic->edges.trainingCardTopicStudents.emplace();
      out.push_back(topic);
    }
  }
  return out;
}

// Takes the front entry, so it depends on applyTrainingCardAnswer putting new records at index 0.
std::int64_t currentTrainingValue(const schemas::EducationPathStepTrainingCardTopic& topic) {
  const auto& card = topic.edges.trainingCardTopic;
  if (!card || !card->edges.trainingCardTopicStudents || card->edges.trainingCardTopicStudents->empty()) return 0;
  return card->edges.trainingCardTopicStudents->front()->amount;
}

std::string trainingCardType(const schemas::EducationPathStepTrainingCardTopic& topic) {
  const auto& card = topic.edges.trainingCardTopic;
  if (!card || !card->edges.trainingCardTopicType) return {};
  return card->edges.trainingCardTopicType->type;
}

bool controlBesideDesignation(const std::string& designation) {
  // Counts characters, not bytes: "Überholen" has 9 characters in 10 bytes of UTF-8 and so still
  // fits beside the control.
  return g_utf8_strlen(designation.c_str(), static_cast<gssize>(designation.size())) < 10;
}

std::int64_t sliderAmount(double position) { return static_cast<std::int64_t>(position); }

// With `last` = 40, position 40.9 gives 40 and nothing is sent; 41.2 gives 41, which is returned
// and remembered.
std::optional<std::int64_t> sliderChange(std::int64_t& last, double position) {
  const std::int64_t amount = sliderAmount(position);
  if (amount == last) return std::nullopt;
  last = amount;
  return amount;
}

std::int64_t counterAmount(std::int64_t value, int step) { return value + step; }

// With recorded ids 7 and 5, an answer with id 5 keeps its place in the list, while one with id 9
// gives 9, 7, 5 and becomes the current value. Without a card or an answer nothing changes.
void applyTrainingCardAnswer(schemas::EducationPathStepTrainingCardTopic& topic,
                             std::shared_ptr<schemas::TrainingCardTopicStudent> answer) {
  auto& card = topic.edges.trainingCardTopic;
  if (!card || !answer) return;
  if (!card->edges.trainingCardTopicStudents) card->edges.trainingCardTopicStudents.emplace();
  auto& values = *card->edges.trainingCardTopicStudents;
  records::List<schemas::TrainingCardTopicStudent> replaced;
  bool found = false;
  for (const auto& value : values) {
    found = found || value->id == answer->id;
    replaced.push_back(value->id == answer->id ? answer : value);
  }
  if (found) {
    values = std::move(replaced);
    return;
  }
  values.insert(0, std::move(answer));
}

// The constructor is private so that each debouncer is owned by a shared_ptr, which
// shared_from_this in run needs.
std::shared_ptr<Debouncer> Debouncer::create(async::Clock& clock) {
  return std::shared_ptr<Debouncer>(new Debouncer(clock));
}

// For actions at 0, 30 and 60 ms on a ready debouncer, the first runs at once, the second is
// dropped, and the third runs at 160 ms.
void Debouncer::run(std::function<void()> action) {
  if (_ready) {
    _ready = false;
    action();
    return;
  }
  // The timer keeps the debouncer alive until it fires, so a held value is still sent after
  // the page that made it closed.
  _timer.start(kDelay, [self = shared_from_this(), action = std::move(action)] {
    self->_ready = true;
    action();
  });
}

void TrainingCardDebouncers::run(const std::string& trainingCardTopicID, std::function<void()> action) {
  // The lookup inserts a null entry for a topic seen for the first time, which the next line
  // fills.
  auto& debouncer = _byTopic[trainingCardTopicID];
  if (!debouncer) debouncer = Debouncer::create(_clock);
  debouncer->run(std::move(action));
}

}  // namespace teacher
