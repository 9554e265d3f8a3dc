/*
 * Turns a tapped calendar entry into a page push: the entry's target picks the page, and the
 * opener binds the provider so that a calendar hands over only a widget and the entry. A null
 * entry, a context without a navigator or an entry without a target ends quietly with nothing
 * pushed.
 */
#include "screens/teacher/appointment_details.h"

#include "platform/toolkit/navigator.h"
#include "screens/teacher/course_lesson_screen.h"
#include "screens/teacher/legacy_lesson_screens.h"
#include "ui/widgets/page_routes.h"
#include "widgets/calendar/tavik_calendar_rules.h"

namespace teacher {

void openAppointmentDetails(Gtk::Widget& context, provider::ApiProvider& provider,
                            const std::shared_ptr<calendar::TavikAppointment>& appointment) {
  if (!appointment) return;
  auto* navigator = toolkit::Navigator::of(context);
  if (!navigator) return;
  switch (calendar::appointmentTarget(*appointment)) {
    case calendar::AppointmentTarget::courseLesson:
      // The route's builder shares ownership of the appointment but holds the provider by
      // reference, so the provider must outlive the route.
      navigator->push(std::make_unique<ui::FadePageRoute>([appointment, &provider] {
        return Gtk::manage(new LegacyCourseLessonScreen(appointment->courseLesson, appointment, provider));
      }));
      break;
    case calendar::AppointmentTarget::drivingLesson:
      navigator->push(std::make_unique<ui::FadePageRoute>([appointment, &provider] {
        return Gtk::manage(new LegacyDrivingLessonScreen(appointment->drivingLesson, appointment, provider));
      }));
      break;
    case calendar::AppointmentTarget::none: break;
  }
}

calendar::AppointmentOpener appointmentDetailsOpener(provider::ApiProvider& provider) {
  return [&provider](Gtk::Widget& context, const std::shared_ptr<calendar::TavikAppointment>& appointment) {
    openAppointmentDetails(context, provider, appointment);
  };
}

}  // namespace teacher
