/*
 * Puts the setup or the home screen in place of the navigator's page, each inside a fade route
 * that builds it through a factory. The home takes its outgoing routes from one process-wide
 * object, so setExamHomeRoutes has to run before the home is built.
 */
#include "screens/exam_computer/exam_computer_screens.h"

#include <memory>
#include <utility>

#include "frame/routes.h"
#include "platform/toolkit/navigator.h"

namespace exam_computer {

namespace {

using frame::AppNavigator;

ExamHomeRoutes& homeRoutes() {
  static ExamHomeRoutes routes;
  return routes;
}

}  // namespace

void openExamSetup(provider::ApiProvider& provider) {
  AppNavigator::navigator().replace(
      std::make_unique<toolkit::FadeRoute>([&provider] { return Gtk::manage(new ExamSetupScreen(provider, true)); }));
}

void openExamHome(provider::ApiProvider& provider) {
  AppNavigator::navigator().replace(
      std::make_unique<toolkit::FadeRoute>([&provider] { return Gtk::manage(new ExamHomeScreen(provider, homeRoutes())); }));
}

void setExamHomeRoutes(ExamHomeRoutes routes) { homeRoutes() = std::move(routes); }

}  // namespace exam_computer
