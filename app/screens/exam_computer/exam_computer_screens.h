// The exam computer's screens outside a running exam: the setup that links the computer, the
// home with the open exams as large cards, the greeting before an exam and the settings.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "screens/exam_computer/exam_home_controller.h"
#include "screens/exam_computer/exam_settings_controller.h"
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

// The grid of open exams: cards sized by openExamGridLayout for the space it is given.
class OpenExamGrid : public Gtk::ScrolledWindow {
 public:
  explicit OpenExamGrid(std::vector<Gtk::Widget*> cards);
  const OpenExamGridLayout& layout() const { return _layout; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

 private:
  void _place();
  std::vector<Gtk::Widget*> _cards;
  Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 8};
  OpenExamGridLayout _layout;
  int _width = 0, _height = 0;
  bool _placed = false;
  async::Liveness _liveness;
};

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
  bool _wasShown = false;
  async::Liveness _liveness;
};

class ExamGreetingScreen : public Gtk::Box {
 public:
  ExamGreetingScreen(std::function<void()> onStart, std::string name, records::List<models::V2ExamModel> examModels,
                     provider::ApiProvider& provider);
};

class ExamSettingsScreen : public Gtk::Box {
 public:
  ExamSettingsScreen(provider::ApiProvider& provider, ExamSettingsController::Services services = {});

 private:
  std::shared_ptr<ExamSettingsController> _controller;
};

// Where the data fetcher leads an exam computer; both replace the fetcher in a page route.
void openExamSetup(provider::ApiProvider& provider);
void openExamHome(provider::ApiProvider& provider);
// The screens of others the home opens; the program sets them once at start.
void setExamHomeRoutes(ExamHomeRoutes routes);

}  // namespace exam_computer
