// The exam computer's set-up: the connection code from the school's dashboard links the
// computer; or the computer leaves the mode.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>

#include <memory>

#include "platform/async/subscription.h"
#include "screens/exam_computer/exam_setup_controller.h"

namespace provider {
class ApiProvider;
}
namespace ui {
class Loadable;
}

namespace exam_computer {

class ExamSetupScreen : public Gtk::Box {
 public:
  ExamSetupScreen(provider::ApiProvider& provider, bool animateIn);
  ~ExamSetupScreen() override;
  const ExamSetupController& controller() const { return *_controller; }

 private:
  class ScreenUi;
  std::shared_ptr<ScreenUi> _ui;
  std::shared_ptr<ExamSetupController> _controller;
  ui::Loadable* _loadable = nullptr;
  Gtk::Entry* _field = nullptr;
  async::Subscription _busyListener;
};

}  // namespace exam_computer
