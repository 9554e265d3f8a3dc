// The read-only pages the appointment list opens for what is not a driving lesson: an exam, a
// multi-phase training and a theory course lesson, each a "Details" card of icon lines and the
// school's cancellation conditions; the course lesson adds its topics and the student's
// identification QR card. Each shows the record it was opened with.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>

#include "models/models/education.h"
#include "screens/homepage/drivingschool_tab/education_list_view.h"
#include "screens/homepage/drivingschool_tab/student_appointments.h"

namespace provider {
class ApiProvider;
}

namespace homepage::drivingschool_tab {

class StudentExamScreen : public ProviderPage {
 public:
  StudentExamScreen(provider::ApiProvider& provider, std::shared_ptr<const models::V2StudentExam> exam);

 private:
  Gtk::Widget* _build();
  std::shared_ptr<const models::V2StudentExam> _exam;
  Glib::DateTime _start;  // in Vienna, converted once
};

class StudentMultiphaseTrainingScreen : public ProviderPage {
 public:
  StudentMultiphaseTrainingScreen(provider::ApiProvider& provider,
                                  std::shared_ptr<const models::V2StudentMultiphaseTraining> training);

 private:
  Gtk::Widget* _build();
  std::shared_ptr<const models::V2StudentMultiphaseTraining> _training;
  std::optional<Glib::DateTime> _appointment;
};

class StudentCourseLessonScreen : public ProviderPage {
 public:
  StudentCourseLessonScreen(provider::ApiProvider& provider,
                            std::shared_ptr<const models::V2StudentEducationCourseLesson> lesson);

 private:
  Gtk::Widget* _build();
  std::shared_ptr<const models::V2StudentEducationCourseLesson> _lesson;
  Glib::DateTime _start;
};

// The card "Mein Fahrschulausweis" with the QR code of the student's identification text.
Gtk::Widget* makeStudentQrCard(const std::string& identification, bool dark);

// The page an appointment card opens, or none (the card is then not tappable). Driving lessons
// have their own page, which is not built here yet.
std::function<Gtk::Widget*()> appointmentPage(provider::ApiProvider& provider, const Appointment& appointment);

}  // namespace homepage::drivingschool_tab
