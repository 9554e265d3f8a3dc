// The calendars of one colleague and of one student, opened from the people search. "Neu laden"
// puts a new page for the same person in place of this one, which starts a fresh calendar.
#pragma once

#include <gtkmm/box.h>

#include <memory>

#include "models/schemas/staff.h"
#include "models/schemas/students.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"

namespace provider {
class ApiProvider;
}

namespace calendar {
class TavikSimpleDayCalendar;
}

namespace teacher {

class TeacherAppointmentView : public Gtk::Box {
 public:
  TeacherAppointmentView(provider::ApiProvider& provider, std::shared_ptr<schemas::Employee> employee);
  calendar::TavikSimpleDayCalendar& calendar() { return *_calendar; }

 private:
  calendar::TavikSimpleDayCalendar* _calendar = nullptr;
};

// The student's lessons and exams, read once per page from the student's details.
class TeacherStudentAppointmentView : public Gtk::Box {
 public:
  TeacherStudentAppointmentView(provider::ApiProvider& provider, std::shared_ptr<schemas::Student> student);
  // Null until the details arrived.
  calendar::TavikSimpleDayCalendar* calendar() const { return _calendar; }

 private:
  async::Task<void> _load(async::LivenessGuard alive);
  void _showBody(Gtk::Widget* body);

  provider::ApiProvider& _provider;
  std::shared_ptr<schemas::Student> _student;
  calendar::TavikSimpleDayCalendar* _calendar = nullptr;
  async::Liveness _liveness;
};

}  // namespace teacher
