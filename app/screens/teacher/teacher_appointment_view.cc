/*
 * Shows one person's appointments in a day calendar, below an app bar that both pages get from the
 * same helper. The colleague's page builds its calendar at once and gives it a function for
 * fetching appointments by id and range. The student's page starts with a spinner, loads the
 * details in a coroutine and then swaps the spinner for the calendar or an error screen. Reloading
 * constructs a new page and replaces the old one, so neither page has to reset its state. The app
 * bar has to be the first child, because _showBody() spares that one and removes the rest.
 */
#include "screens/teacher/teacher_appointment_view.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/hero.h"
#include "platform/toolkit/navigator.h"
#include "provider/api/api_provider.h"
#include "screens/teacher/appointment_details.h"
#include "screens/teacher/people_search_controller.h"
#include "ui/widgets/page_routes.h"
#include "widgets/calendar/tavik_calendar.h"
#include "widgets/calendar/tavik_simple_day_calendar.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/simple_app_bar.h"

namespace teacher {

namespace {

// The app bar with the person's name and "Neu laden", which replaces the page by `rebuild`'s.
void addAppBar(Gtk::Box& page, const std::string& name, bool heroName, std::function<Gtk::Widget*()> rebuild) {
  // A Gtk::Box is horizontal by default, which would put the bar beside the calendar.
  page.set_orientation(Gtk::ORIENTATION_VERTICAL);
  page.get_style_context()->add_class("tavik-scaffold");
  auto* reload = Gtk::manage(new Gtk::Button());
  reload->set_relief(Gtk::RELIEF_NONE);
  reload->set_image(*tavik::iconImage("view-refresh-symbolic", 22, calendar::iconColorOf(page)));
  const std::string tooltip = intl::intl("Neu laden");
  reload->set_tooltip_text(tooltip);
  toolkit::setAccessibleName(*reload, tooltip);
  reload->signal_clicked().connect([&page, rebuild = std::move(rebuild)] {
    // `rebuild` is copied into the route and not moved, so the button still has it on another
    // click.
    if (auto* navigator = toolkit::Navigator::of(page))
      navigator->replace(std::make_unique<ui::NoForwardAnimationMaterialPageRoute>(rebuild));
  });
  tavik::SimpleAppBarOptions bar;
  auto* title = Gtk::manage(new Gtk::Label(name));
  // The cast gives both branches one type, as a Hero pointer and a Label pointer do not convert to
  // each other.
  bar.title = heroName ? static_cast<Gtk::Widget*>(Gtk::manage(new toolkit::Hero("full_name_field", title))) : title;
  bar.actions = {reload};
  page.pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
}

}  // namespace

TeacherAppointmentView::TeacherAppointmentView(provider::ApiProvider& provider,
                                               std::shared_ptr<schemas::Employee> employee) {
  addAppBar(*this, personName(employee->firstname, employee->surname), true,
            [&provider, employee] { return Gtk::manage(new TeacherAppointmentView(provider, employee)); });
  // Adapts the provider's call to the function the data source takes. The provider is held by
  // reference and must outlive the calendar.
  auto fetch = [&provider](std::string id, std::string start, std::string end) {
    return provider.getEmployeeColleagueAppointments(std::move(id), std::move(start), std::move(end));
  };
  _calendar = Gtk::manage(
      new calendar::TavikSimpleDayCalendar(provider, std::make_shared<calendar::EmployeeCalendarDataSource>(fetch, employee),
                                           appointmentDetailsOpener(provider)));
  pack_start(*_calendar, true, true);
  show_all();
}

TeacherStudentAppointmentView::TeacherStudentAppointmentView(provider::ApiProvider& provider,
                                                             std::shared_ptr<schemas::Student> student)
    : _provider(provider), _student(std::move(student)) {
  // Reads the member, since the parameter of nearly the same name has been moved from.
  addAppBar(*this, personName(_student->firstname, _student->surname), false,
            [&provider, who = _student] { return Gtk::manage(new TeacherStudentAppointmentView(provider, who)); });
  auto* spinner = Gtk::manage(new Gtk::Spinner());
  spinner->set_size_request(40, 40);
  spinner->set_halign(Gtk::ALIGN_CENTER);
  spinner->set_valign(Gtk::ALIGN_CENTER);
  spinner->start();
  pack_start(*spinner, true, true);
  show_all();
  // Spawned last, when the bar and the spinner are in place for _showBody() to work on. The guard
  // tells the coroutine whether the page still exists.
  async::spawn(_load(_liveness.guard()));
}

void TeacherStudentAppointmentView::_showBody(Gtk::Widget* body) {
  auto children = get_children();
  // Starts at 1 to keep the app bar. `children` is a separate list, so removing from the box does
  // not shift the indexes.
  for (std::size_t i = 1; i < children.size(); ++i) remove(*children[i]), delete children[i];
  pack_start(*body, true, true);
  show_all();
}

async::Task<void> TeacherStudentAppointmentView::_load(async::LivenessGuard alive) {
  std::shared_ptr<schemas::Student> details;
  std::optional<std::string> failure;
  try {
    details = co_await _provider.getEmployeeStudentDetails(_student->id);
  } catch (const std::exception& error) {
    // The message is only stored here; showing it has to wait for the check below.
    failure = error.what();
  }
  // The page may have been closed or reloaded during the wait. No member may be touched after the
  // co_await until this test has passed.
  if (!alive) co_return;
  if (failure) {
    _showBody(Gtk::manage(new tavik::ErrorScreen("Error: " + *failure)));
    co_return;
  }
  // A request can also succeed without bringing a student, which is told apart from a failure.
  if (!details) {
    _showBody(Gtk::manage(new tavik::ErrorScreen("No student")));
    co_return;
  }
  // A list that is not set becomes an empty one of the same type, so a student without exams, for
  // example, still gets a calendar.
  auto listOf = [](const auto& optional) { return optional ? *optional : std::decay_t<decltype(*optional)>{}; };
  auto source = std::make_shared<calendar::StudentCalendarDataSource>(listOf(details->edges.courseLessons),
                                                                      listOf(details->edges.drivingLessons),
                                                                      listOf(details->edges.examLists));
  _calendar = Gtk::manage(new calendar::TavikSimpleDayCalendar(_provider, source, appointmentDetailsOpener(_provider)));
  _showBody(_calendar);
}

}  // namespace teacher
