/*
 * Shows the signed-in employee's calendar under an app bar with a floating search button, or an
 * error card when there is no employee record. The whole content is rebuilt when the provider
 * notifies and the employee object has changed. The title is filled separately, because its text
 * is looked up from this widget and that lookup is made once the widget is mapped.
 */
#include "screens/calendar/employee_appointments_tab.h"

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/overlay.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_focus.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/destination_provider.h"
#include "screens/teacher/appointment_details.h"
#include "screens/teacher/teacher_appointment_search.h"
#include "ui/widgets/page_routes.h"
#include "widgets/calendar/tavik_calendar.h"
#include "widgets/tavik/error_card.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/simple_app_bar.h"

namespace screens::calendar {

namespace {

// Null both when nobody is signed in and when the user has no employee record, so both cases lead
// to the error card.
std::shared_ptr<schemas::Employee> employeeOf(const provider::ApiProvider& provider) {
  return provider.user ? provider.user->edges.employee : nullptr;
}

// The style sheet is parsed on the first call and shared by later ones.
void addFabCss(Gtk::Widget& widget) {
  static Glib::RefPtr<Gtk::CssProvider> provider = [] {
    auto css = Gtk::CssProvider::create();
    try {
      css->load_from_data(
          "button.tavik-fab { background-image: none; background-color: @tk_primary; color: @tk_on_primary;"
          " border: none; border-radius: 16px; padding: 12px 20px; box-shadow: 0 3px 6px alpha(black, 0.3); }"
          "button.tavik-fab image { color: @tk_on_primary; }");
    } catch (const Glib::Error&) {
      // Without the theme's colour names (tests with no theme) the button keeps GTK's look.
    }
    return css;
  }();
  widget.get_style_context()->add_class("tavik-fab");
  widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

EmployeeAppointmentsTab::EmployeeAppointmentsTab(provider::ApiProvider& provider, async::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _clock(clock) {
  get_style_context()->add_class("tavik-scaffold");
  _build();
  // A new employee record (another sign-in) gets a calendar of its own.
  _subscriptions.add(_provider.addListener([this] {
    // Compares pointers, not contents: a notification that leaves the same employee object in
    // place keeps the calendar, while a replaced object rebuilds it even if its fields are equal.
    if (employeeOf(_provider) != _employee || !_built) _build();
  }));
}

void EmployeeAppointmentsTab::on_map() {
  Gtk::Box::on_map();
  _applyTitle();
}

// Does nothing while the error card is up, and leaves the text alone when no destination is found.
void EmployeeAppointmentsTab::_applyTitle() {
  if (!_title) return;
  if (const auto* destination = homepage::DestinationProvider::maybeOf(*this))
    _title->set_text(intl::intl(intl::IntlText(std::string_view(destination->label))));
}

void EmployeeAppointmentsTab::_build() {
  // get_children returns a list of its own, so children can be taken out during the loop. _title
  // and _calendar point into these children and are therefore cleared right after.
  for (auto* child : get_children()) remove(*child), delete child;
  _title = nullptr;
  _calendar = nullptr;
  // Stored before the null check, so the listener compares against what is on show, the error card
  // included.
  _employee = employeeOf(_provider);
  _built = true;
  if (!_employee) {
    pack_start(*Gtk::manage(new tavik::ErrorCard("employee is null")), true, true);
    show_all();
    return;
  }
  tavik::SimpleAppBarOptions bar;
  _title = Gtk::manage(new Gtk::Label());
  bar.title = _title;
  bar.automaticallyImplyLeading = false;
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);

  auto* overlay = Gtk::manage(new Gtk::Overlay());
  // Holds the provider and not the tab, so the data source has no pointer to this widget. The
  // provider must outlive it.
  auto fetch = [&provider = _provider](std::string id, std::string start, std::string end) {
    return provider.getEmployeeColleagueAppointments(std::move(id), std::move(start), std::move(end));
  };
  // The leading "::" is needed: inside screens::calendar a plain "calendar" would name this
  // namespace.
  _calendar = Gtk::manage(
      new ::calendar::TavikCalendar(_provider, std::make_shared<::calendar::EmployeeCalendarDataSource>(fetch, _employee),
                                    teacher::appointmentDetailsOpener(_provider), _clock));
  overlay->add(*_calendar);

  auto* search = Gtk::manage(new Gtk::Button());
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  // In the button's ink, as its label: white vanished on the dark theme's light primary.
  row->pack_start(*tavik::iconImage("document-edit-symbolic", 20), false, false);
  row->pack_start(*Gtk::manage(new Gtk::Label(intl::intl("Suchen"))), false, false);
  search->add(*row);
  addFabCss(*search);
  // End alignment keeps the button at its natural size in the lower corner; the default would
  // stretch it over the calendar.
  search->set_halign(Gtk::ALIGN_END);
  search->set_valign(Gtk::ALIGN_END);
  search->set_margin_end(16);
  search->set_margin_bottom(16);
  toolkit::setAccessibleName(*search, intl::intl("Suchen"));
  // The navigator is looked up at the click, when the tab sits in a window. The route's builder
  // captures the provider alone, so it does not depend on the tab.
  search->signal_clicked().connect([this] {
    if (auto* navigator = toolkit::Navigator::of(*this))
      navigator->push(std::make_unique<ui::FadePageRoute>(
          [&provider = _provider] { return Gtk::manage(new teacher::TeacherAppointmentSearch(provider)); }));
  });
  overlay->add_overlay(*search);
  toolkit::tabInPlaceOrder(*overlay);
  pack_start(*overlay, true, true);
  show_all();
  // A rebuild while the tab is visible brings no new mapping, so the fresh label is filled here.
  // During construction the widget is unmapped and on_map does it.
  if (get_mapped()) _applyTitle();
}

}  // namespace screens::calendar
