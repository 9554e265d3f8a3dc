// The training cards of a driving lesson's student, apart from their widgets: which topics a
// student's education asks for, the value a card shows, and how changed values are held back
// briefly and sent.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "models/schemas/students.h"
#include "platform/async/clock.h"
#include "platform/async/timer.h"

namespace teacher {

// The education path definition of a lesson: walking the student's purchases, offerings and
// education paths in order, the path with `educationPathID` whose earliest definition began
// before `at` and has steps. Throws NoDefinitionBeforeLesson when such a path has definitions
// but none began before `at`; none when no path fits. Sorts the path's definitions in place and
// links the chosen one back to its path.
struct NoDefinitionBeforeLesson : std::runtime_error {
  using std::runtime_error::runtime_error;
};
std::shared_ptr<schemas::EducationPathDefinition> getDrivingLessonEducationPathDefinition(const schemas::Student& student,
                                                                                          const std::string& educationPathID,
                                                                                          const records::Instant& at);

// The training-card topics of all steps, steps and topics in list order. A topic without a list
// of recorded values gets an empty one, so that answers can be added to it.
records::List<schemas::EducationPathStepTrainingCardTopic> mappedEducationPath(
    const schemas::EducationPathDefinition& definition);

// The value reached so far: the newest recorded amount, 0 without one.
std::int64_t currentTrainingValue(const schemas::EducationPathStepTrainingCardTopic& topic);
// The control type of a topic: "slider", "rating_bar", "counter", "check" or anything else.
std::string trainingCardType(const schemas::EducationPathStepTrainingCardTopic& topic);
// Designations shorter than 10 characters stand beside the control, longer ones above it.
bool controlBesideDesignation(const std::string& designation);
// A slider position as the amount sent: the fraction dropped.
std::int64_t sliderAmount(double position);
// What a slider sends when the pointer or a key lets go: its amount when that differs from the
// last one shown or sent (`last`, which then becomes it), else nothing, so that a key that only
// moves the focus onto the slider sends nothing.
std::optional<std::int64_t> sliderChange(std::int64_t& last, double position);
// A counter steps by one either way, without a bound.
std::int64_t counterAmount(std::int64_t value, int step);
// The server's answer replaces the recorded value of the same id, or goes in front.
void applyTrainingCardAnswer(schemas::EducationPathStepTrainingCardTopic& topic,
                             std::shared_ptr<schemas::TrainingCardTopicStudent> answer);

// Holds back a burst of changes: while ready, an action runs at once and clears the flag;
// otherwise it waits until `kDelay` passes without another action, and only the last one runs
// and sets the flag again. A pending action still runs after its owner went away.
class Debouncer : public std::enable_shared_from_this<Debouncer> {
 public:
  static constexpr async::Duration kDelay = std::chrono::milliseconds(100);
  static std::shared_ptr<Debouncer> create(async::Clock& clock = async::defaultClock());
  void run(std::function<void()> action);
  bool pending() const { return _timer.isActive(); }

 private:
  explicit Debouncer(async::Clock& clock) : _timer(clock) {}
  async::Timer _timer;
  bool _ready = true;
};

// One debouncer per topic of a student section: a held change of one topic is only ever
// replaced by a newer change of the same topic, so changing two topics quickly sends both.
class TrainingCardDebouncers {
 public:
  explicit TrainingCardDebouncers(async::Clock& clock = async::defaultClock()) : _clock(clock) {}
  void run(const std::string& trainingCardTopicID, std::function<void()> action);

 private:
  async::Clock& _clock;
  std::map<std::string, std::shared_ptr<Debouncer>> _byTopic;
};

}  // namespace teacher
