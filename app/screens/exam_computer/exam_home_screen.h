// The exam computer's home: the open exams as large cards, the supervisor's buttons in the app
// bar and the manual exam.
#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "screens/exam_computer/exam_home_controller.h"
#include "screens/exam_computer/open_exam_grid.h"

namespace provider {
class ApiProvider;
}

namespace exam_computer {

class ExamHomeScreen : public Gtk::Box {
 public:
  ExamHomeScreen(provider::ApiProvider& provider, ExamHomeRoutes routes,
                 std::optional<ExamHomeServices> services = std::nullopt);
  ~ExamHomeScreen() override;
  ExamHomeController& controller() { return *_controller; }
  OpenExamGrid* grid() const { return _grid; }

 protected:
  void on_map() override;

 private:
  class ScreenUi;
  void _build();
  provider::ApiProvider& _provider;
  std::shared_ptr<ScreenUi> _ui;
  std::shared_ptr<ExamHomeController> _controller;
  Gtk::Box _body{Gtk::ORIENTATION_VERTICAL, 0};
  OpenExamGrid* _grid = nullptr;
  async::Subscription _providerListener;
  bool _firstBuild = true;
  async::Liveness _liveness;
};

}  // namespace exam_computer
