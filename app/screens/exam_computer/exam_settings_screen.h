// The exam computer's settings: its record's switches as the server set them, signing off,
// leaving the mode and quitting.
#pragma once

#include <gtkmm/box.h>

#include <memory>

#include "screens/exam_computer/exam_settings_controller.h"

namespace provider {
class ApiProvider;
}

namespace exam_computer {

class ExamSettingsScreen : public Gtk::Box {
 public:
  ExamSettingsScreen(provider::ApiProvider& provider, ExamSettingsController::Services services = {});

 private:
  std::shared_ptr<ExamSettingsController> _controller;
};

}  // namespace exam_computer
