// The exam computer's screens outside a running exam: the setup that links the computer, the
// home with the open exams as large cards, the greeting before an exam and the settings.
#pragma once

#include "screens/exam_computer/exam_greeting_screen.h"
#include "screens/exam_computer/exam_home_controller.h"
#include "screens/exam_computer/exam_home_screen.h"
#include "screens/exam_computer/exam_settings_screen.h"
#include "screens/exam_computer/exam_setup_screen.h"
#include "screens/exam_computer/open_exam_grid.h"

namespace provider {
class ApiProvider;
}

namespace exam_computer {

// Where the data fetcher leads an exam computer; both replace the fetcher in a page route.
void openExamSetup(provider::ApiProvider& provider);
void openExamHome(provider::ApiProvider& provider);
// The screens of others the home opens; the program sets them once at start.
void setExamHomeRoutes(ExamHomeRoutes routes);

}  // namespace exam_computer
