// The employee's lesson pages as the calendars open them, each given the lesson record and its
// calendar entry. For now a page with the entry's name, kind and times; the lesson's own
// content comes with the lesson screens.
#pragma once

#include <gtkmm/box.h>

#include <memory>

#include "widgets/calendar/tavik_calendar_data_source.h"

namespace teacher {

class LegacyDrivingLessonScreen : public Gtk::Box {
 public:
  LegacyDrivingLessonScreen(std::shared_ptr<schemas::DrivingLesson> lesson, std::shared_ptr<calendar::TavikAppointment> appointment);
  const std::shared_ptr<schemas::DrivingLesson>& lesson() const { return _lesson; }

 private:
  std::shared_ptr<schemas::DrivingLesson> _lesson;
  std::shared_ptr<calendar::TavikAppointment> _appointment;
};

class LegacyCourseLessonScreen : public Gtk::Box {
 public:
  LegacyCourseLessonScreen(std::shared_ptr<schemas::CourseLesson> lesson, std::shared_ptr<calendar::TavikAppointment> appointment);
  const std::shared_ptr<schemas::CourseLesson>& lesson() const { return _lesson; }

 private:
  std::shared_ptr<schemas::CourseLesson> _lesson;
  std::shared_ptr<calendar::TavikAppointment> _appointment;
};

}  // namespace teacher
