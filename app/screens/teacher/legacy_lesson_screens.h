// The employee's lesson pages as the calendars open them, each given the lesson record and its
// calendar entry: when and where, and for employees the working page of the lesson (signatures,
// training cards).
#pragma once

#include <gtkmm/box.h>

#include <map>
#include <memory>
#include <string>

#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "screens/teacher/training_card_rules.h"
#include "widgets/calendar/tavik_calendar_data_source.h"

namespace provider {
class ApiProvider;
}

namespace teacher {

// The pieces both lesson pages are built of: an instant in the device's zone by a strftime
// pattern, a line of an icon and a text, the right-aligned "Google Maps" button for a point, and
// the column's side margins following the window's width.
std::string localLessonTime(const records::Instant& at, const char* pattern);
Gtk::Widget* makeLessonDetailLine(const std::string& icon, const std::string& text);
Gtk::Widget* makeGoogleMapsButton(double lat, double lng);
void applyLessonPageMargins(Gtk::Box& column);

// The section of one student of a driving lesson: signature, student card, training cards.
class DrivingLessonStudentSection : public Gtk::Box {
 public:
  DrivingLessonStudentSection(provider::ApiProvider& provider, std::shared_ptr<schemas::DrivingLesson> lesson,
                              std::shared_ptr<schemas::DrivingLessonStudent> participant,
                              std::function<void(std::string)> select, bool active);

  // Sends a topic's value as a card's change does.
  void changeValue(const std::shared_ptr<schemas::EducationPathStepTrainingCardTopic>& topic, std::int64_t value);

 private:
  async::Task<void> _loadData();
  void _buildCards();

  provider::ApiProvider& _provider;
  std::shared_ptr<schemas::DrivingLesson> _lesson;
  std::shared_ptr<schemas::DrivingLessonStudent> _participant;
  std::shared_ptr<schemas::Student> _details;
  records::List<schemas::EducationPathStepTrainingCardTopic> _topics;
  TrainingCardDebouncers _debouncers;
  Gtk::Box _cardSlot{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box _trainingSlot{Gtk::ORIENTATION_VERTICAL, 8};
  async::Liveness _liveness;
};

class LegacyDrivingLessonScreen : public Gtk::Box {
 public:
  LegacyDrivingLessonScreen(std::shared_ptr<schemas::DrivingLesson> lesson,
                            std::shared_ptr<calendar::TavikAppointment> appointment, provider::ApiProvider& provider);
  const std::shared_ptr<schemas::DrivingLesson>& lesson() const { return _lesson; }

 private:
  void _build();
  Gtk::Widget* _details();

  provider::ApiProvider& _provider;
  std::shared_ptr<schemas::DrivingLesson> _lesson;
  std::shared_ptr<calendar::TavikAppointment> _appointment;
  std::map<std::string, bool> _selection;
  async::Liveness _liveness;
};

}  // namespace teacher
