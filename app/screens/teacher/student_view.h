// The employee's page of one student: picture (replaceable), name, birthday, exam modules,
// phone, e-mail and address, then the student's calendar, logbooks and educations.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>

#include "models/schemas/students.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"

namespace provider {
class ApiProvider;
}

namespace teacher {

// The calendar, the logbooks and the educations of a student's details.
class StudentDetailsPanel : public Gtk::Box {
 public:
  StudentDetailsPanel(provider::ApiProvider& provider, const schemas::Student& student);
};

// Per education path definition of the purchase: the open invoices, the path's name and its
// steps, done ones ticked in green, reachable ones in the primary colour.
class EducationOverview : public Gtk::Box {
 public:
  explicit EducationOverview(const schemas::Purchase& purchase);
};

class StudentView : public Gtk::Box {
 public:
  StudentView(provider::ApiProvider& provider, std::shared_ptr<schemas::Student> details,
              std::shared_ptr<schemas::DrivingLessonStudent> participant);

  // The picture change for a chosen picture file: upload, then the student's new picture; a
  // failure goes to the error dialog and the shown picture stays.
  async::Task<void> changePicture(std::string file);
  const std::optional<std::string>& shownPicturePath() const { return _shownPicturePath; }
  bool titleShown() const { return _titleShown; }
  void setScrolled(double offset);

 private:
  void _buildAvatar();

  provider::ApiProvider& _provider;
  std::shared_ptr<schemas::Student> _details;
  std::shared_ptr<schemas::DrivingLessonStudent> _participant;
  std::optional<std::string> _shownPicturePath;
  bool _titleShown = false;
  Gtk::Label* _title = nullptr;
  Gtk::Label* _name = nullptr;
  Gtk::Box* _avatarSlot = nullptr;
  Gtk::ScrolledWindow* _scroller = nullptr;
  async::Liveness _liveness;
};

}  // namespace teacher
