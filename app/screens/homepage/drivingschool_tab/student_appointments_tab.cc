/*
 * Shows the calendar of the provider's cached education, or an error screen while the student or
 * the education is absent. Changes of either state run _update, which feeds the existing calendar
 * or replaces the content. Pulling past the top runs _refresh, which takes only errors from its
 * two reads; the display itself changes through _update.
 */
#include "screens/homepage/drivingschool_tab/student_appointments_tab.h"

#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

#include <exception>

#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/education_calendar.h"
#include "ui/widgets/optimal_width.h"
#include "utils/network/dialogs.h"
#include "widgets/tavik/error_screen.h"

namespace homepage::drivingschool_tab {

namespace {

class StudentAppointmentsTab : public Gtk::Overlay {
 public:
  explicit StudentAppointmentsTab(provider::ApiProvider& provider) : _provider(provider) {
    // It reads only the student and the education; the list itself follows the rest.
    _subscriptions.add(_provider.studentState.addListener([this] { _update(); }));
    _subscriptions.add(_provider.educationState.addListener([this] { _update(); }));
    _spinner.set_halign(Gtk::ALIGN_CENTER);
    _spinner.set_valign(Gtk::ALIGN_START);
    _spinner.set_margin_top(12);
    // show_all runs after each rebuild and would otherwise reveal the idle spinner.
    _spinner.set_no_show_all(true);
    add_overlay(_spinner);
    _update();
    show_all();
  }

 private:
  void _update() {
    if (_calendar && _provider.student && _provider.education) {
      _calendar->setEducation(_provider.education);
      return;
    }
    // get_child is the overlay's main child, so the spinner laid over it stays in place.
    if (auto* child = get_child()) {
      remove();
      delete child;
    }
    // The old calendar went with the removed child; a pointer left behind would be used by the
    // next _update.
    _calendar = nullptr;
    if (!_provider.student || !_provider.education) {
      add(*Gtk::manage(new tavik::ErrorScreen(!_provider.student ? "student is null" : "education is null")));
      show_all();
      return;
    }
    _calendar = Gtk::manage(new EducationCalendar(_provider, _provider.education));
    // Pulling past the top reloads the education and the student.
    _calendar->scroller().signal_edge_overshot().connect([this](Gtk::PositionType position) {
      if (position == Gtk::POS_TOP) _refresh();
    });
    add(*ui::optimalWidthClamp(*_calendar));
    show_all();
  }

  void _refresh() {
    // One pull can overshoot repeatedly, so further signals are ignored until the running refresh
    // ends.
    if (_refreshing) return;
    _refreshing = true;
    _spinner.show();
    _spinner.start();
    // The lambda captures nothing: parameters live in the coroutine frame, captures would go with
    // the temporary lambda.
    async::spawn(
        [](StudentAppointmentsTab* self, auto education, auto student, async::LivenessGuard alive) -> async::Task<void> {
          const auto educationRead = co_await async::tryAwait<std::exception>(std::move(education));
          auto failure = educationRead.error;
          // The student is awaited only after the education succeeded, so at most one failure is
          // shown.
          if (!failure) {
            const auto studentRead = co_await async::tryAwait<std::exception>(std::move(student));
            failure = studentRead.error;
          }
          if (failure) network::DialogExtension::handle(failure);
          // The tab may be gone by now, so this check must precede any use of `self`.
          if (!alive) co_return;
          self->_refreshing = false;
          self->_spinner.stop();
          self->_spinner.hide();
        }(this, _provider.getV2StudentEducation(), _provider.getV2Student(), _liveness.guard()));
  }

  provider::ApiProvider& _provider;
  EducationCalendar* _calendar = nullptr;
  Gtk::Spinner _spinner;
  bool _refreshing = false;
  async::Subscriptions _subscriptions;
  async::Liveness _liveness;
};

}  // namespace

Gtk::Widget* makeStudentAppointmentsTab(provider::ApiProvider& provider) {
  return Gtk::manage(new StudentAppointmentsTab(provider));
}

}  // namespace homepage::drivingschool_tab
