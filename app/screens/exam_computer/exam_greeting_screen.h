// The greeting before an exam on the exam computer: the student's name, the exam models and
// the start.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "models/models/catalog.h"

namespace provider {
class ApiProvider;
}

namespace exam_computer {

class ExamGreetingScreen : public Gtk::Box {
 public:
  ExamGreetingScreen(std::function<void()> onStart, std::string name, records::List<models::V2ExamModel> examModels,
                     provider::ApiProvider& provider);
};

}  // namespace exam_computer
