// The card of one training-card topic: the designation with the control for a new value, and
// the history of recorded values in an expandable body.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>

#include "models/schemas/students.h"
#include "platform/async/task.h"

namespace api_base {
class ApiProviderBase;
}

namespace teacher {

using TrainingValueChange = std::function<void(std::int64_t)>;

// The control of a value by the topic's type; read-only without `onChanged`.
Gtk::Widget* buildCurrentValueWidget(const std::string& type, std::int64_t value, TrainingValueChange onChanged);

class TrainingCard : public Gtk::Box {
 public:
  // Read-only without `onChanged`.
  TrainingCard(std::shared_ptr<schemas::EducationPathStepTrainingCardTopic> topic, TrainingValueChange onChanged = {});

 private:
  Gtk::Widget* buildHistoryList();
  std::shared_ptr<schemas::EducationPathStepTrainingCardTopic> _topic;
};

// Sends one value of a topic and puts the answer into the topic's recorded values; `applied`
// runs after that. A failure goes to the error dialog and the values stay as they were.
async::Task<void> sendTrainingCardValue(api_base::ApiProviderBase& api, std::string studentID, std::string drivingLessonID,
                                        std::shared_ptr<schemas::EducationPathStepTrainingCardTopic> topic,
                                        std::int64_t value, std::function<void()> applied);

}  // namespace teacher
