#include "screens/teacher/legacy_lesson_screens.h"

#include <gtkmm/label.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "widgets/calendar/tavik_calendar_rules.h"
#include "widgets/tavik/simple_app_bar.h"

namespace teacher {

namespace {

void buildPage(Gtk::Box& page, const std::string& kind, const calendar::TavikAppointment& appointment) {
  page.set_orientation(Gtk::ORIENTATION_VERTICAL);
  page.get_style_context()->add_class("tavik-scaffold");
  tavik::SimpleAppBarOptions bar;
  bar.title = Gtk::manage(new Gtk::Label(appointment.eventName));
  page.pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  column->set_margin_top(24);
  column->set_margin_start(24);
  column->set_margin_end(24);
  for (const std::string& line : {kind, calendar::cardTimes(appointment), appointment.location.value_or("")}) {
    if (line.empty()) continue;
    auto* label = Gtk::manage(new Gtk::Label(line));
    label->set_halign(Gtk::ALIGN_START);
    column->pack_start(*label, false, false);
  }
  page.pack_start(*column, true, true);
  page.show_all();
}

}  // namespace

LegacyDrivingLessonScreen::LegacyDrivingLessonScreen(std::shared_ptr<schemas::DrivingLesson> lesson,
                                                     std::shared_ptr<calendar::TavikAppointment> appointment)
    : _lesson(std::move(lesson)), _appointment(std::move(appointment)) {
  buildPage(*this, intl::intl("Fahrstunde"), *_appointment);
}

LegacyCourseLessonScreen::LegacyCourseLessonScreen(std::shared_ptr<schemas::CourseLesson> lesson,
                                                   std::shared_ptr<calendar::TavikAppointment> appointment)
    : _lesson(std::move(lesson)), _appointment(std::move(appointment)) {
  buildPage(*this, intl::intl("Kurs"), *_appointment);
}

}  // namespace teacher
