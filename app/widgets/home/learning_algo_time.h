// How long a question stays in the last compartment of the school's learning algorithm: the
// value of the Markdown placeholder "learning_algo_time" and the framed line of its embed.
#pragma once

#include <gtkmm/box.h>

#include <string>

#include "platform/toolkit/state_view.h"

namespace provider {
class ApiProvider;
}

namespace home {

// The forgetting days of the last compartment of the signed-in student's school's algorithm as
// decimal text; empty without a student, a compartment or days.
std::string learningAlgoTimeText(const provider::ApiProvider& provider);

class LearningAlgoTime : public Gtk::Box {
 public:
  // `provider` must outlive the view; the view follows its changes.
  explicit LearningAlgoTime(provider::ApiProvider& provider);

 private:
  toolkit::StateView _view;
};

}  // namespace home
