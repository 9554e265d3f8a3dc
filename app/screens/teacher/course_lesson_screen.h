// The employee's page of one lesson of a theory course: when and where, who teaches, how many
// students; for employees also the class register: who is present (ticked by hand or by the
// student's QR card) and the students' signatures.
#pragma once

#include <gtkmm/box.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "widgets/calendar/tavik_calendar_data_source.h"

namespace Gtk {
class CheckButton;
}
namespace provider {
class ApiProvider;
}
namespace tavik {
class ImagePicker;
}

namespace teacher {

// "Anwesenheit": one row per student of the lesson, sorted by surname, ticked when present. A
// change is shown only once the server took it; a refused one leaves the row as it was.
class CourseLessonAttendanceCard : public Gtk::Box {
 public:
  // `provider` must outlive the card. `picker` is the scanner page's (GTK's file chooser unless
  // given).
  CourseLessonAttendanceCard(provider::ApiProvider& provider, std::shared_ptr<schemas::CourseLesson> lesson,
                             std::shared_ptr<tavik::ImagePicker> picker = nullptr);

  // Sends the presence and puts the answer into the list; a failure goes to the error dialog.
  async::Task<void> updateStudentPresence(std::string courseLessonId, std::string studentId, bool isPresent,
                                          bool checkedViaQrCode);
  // Pushes the QR scanner page.
  void openScanner();
  const records::List<schemas::CourseLessonStudent>& attendance() const { return _attendance; }

 private:
  void _build();
  void _changed(const std::string& studentID, bool present);

  provider::ApiProvider& _provider;
  std::shared_ptr<schemas::CourseLesson> _lesson;
  std::shared_ptr<tavik::ImagePicker> _picker;
  records::List<schemas::CourseLessonStudent> _attendance;
  Gtk::Box _rows{Gtk::ORIENTATION_VERTICAL, 0};
  std::vector<std::pair<Gtk::CheckButton*, std::string>> _boxes;  // the rows' check boxes and their students
  bool _reverting = false;
  async::Liveness _liveness;
};

// One signature card per student of the lesson, as the lesson had them when the card was made.
class CourseLessonSignCard : public Gtk::Box {
 public:
  CourseLessonSignCard(provider::ApiProvider& provider, std::shared_ptr<schemas::CourseLesson> lesson);

 private:
  void _build();

  provider::ApiProvider& _provider;
  std::shared_ptr<schemas::CourseLesson> _lesson;
  records::List<schemas::CourseLessonStudent> _signers;
  std::map<std::string, bool> _selection;
  Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 16};
  async::Liveness _liveness;
};

class LegacyCourseLessonScreen : public Gtk::Box {
 public:
  LegacyCourseLessonScreen(std::shared_ptr<schemas::CourseLesson> lesson,
                           std::shared_ptr<calendar::TavikAppointment> appointment, provider::ApiProvider& provider,
                           std::shared_ptr<tavik::ImagePicker> picker = nullptr);
  const std::shared_ptr<schemas::CourseLesson>& lesson() const { return _lesson; }

 private:
  // What the page's parts depend on; the page is built again only when it changes, so the
  // attendance and signature cards keep their state through the provider's other changes.
  struct Layout {
    bool employee = false, showEmployees = false, showLocation = false, course = false;
    bool operator==(const Layout&) const = default;
  };
  Layout _layout() const;
  void _build();
  Gtk::Widget* _details(const Layout& layout);

  provider::ApiProvider& _provider;
  std::shared_ptr<schemas::CourseLesson> _lesson;
  std::shared_ptr<calendar::TavikAppointment> _appointment;
  std::shared_ptr<tavik::ImagePicker> _picker;
  std::optional<Layout> _built;
  async::Subscriptions _subscriptions;
};

}  // namespace teacher
