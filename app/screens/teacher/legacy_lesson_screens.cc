/*
 * Builds the page of a driving lesson as one scrolling column: heading, details, for employees the
 * note and the signature sections, and pictures at the end. Choosing a signer writes the flag into
 * _selection and builds the whole page again, so what has to last between builds lives in the page
 * and not in its parts. Each student section starts with its signature slot and two empty slots,
 * which a coroutine fills when the student's details arrive. A changed training card value goes
 * through the debouncers to the server, after which the section makes its cards anew. Work that
 * finishes later checks a Liveness guard before it touches a widget's members.
 */
#include "screens/teacher/legacy_lesson_screens.h"

#include <glibmm/datetime.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <sigc++/adaptors/track_obj.h>

#include "intl/intl_localizations.h"
#include "models/models/communication.h"
#include "models/models/education.h"
#include "models/schemas/communication.h"
#include "models/schemas/core.h"
#include "models/schemas/staff.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/focus_place.h"
#include "platform/toolkit/navigator.h"
#include "provider/api/api_provider.h"
#include "screens/teacher/course_lesson_rules.h"
#include "screens/teacher/lesson_page_frame.h"
#include "screens/teacher/lesson_signature_slot.h"
#include "screens/teacher/student_view.h"
#include "screens/teacher/student_view_rules.h"
#include "screens/teacher/training_card.h"
#include "screens/teacher/user_card.h"
#include "ui/log/logger.h"
#include "ui/widgets/external_links.h"
#include "ui/widgets/optimal_width.h"
#include "ui/widgets/page_routes.h"
#include "ui/widgets/simple_card.h"
#include "widgets/calendar/tavik_calendar_rules.h"
#include "widgets/mydrivingschool/L17/signature_card.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/material_icons.h"

namespace teacher {

namespace {

const ui::Logger kLegacyLessonScreensLog("lesson_screens");

Gtk::Label* sectionHeading(const std::string& text) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_halign(Gtk::ALIGN_START);
  label->set_margin_top(16);
  label->get_style_context()->add_class("tavik-title-large");
  return label;
}

}  // namespace

// Despite its name, create_now_local() with an argument takes Unix seconds and not the current
// time. The instant counts microseconds, so 1'700'000'000'900'000 becomes 1'700'000'000 and the
// fraction is dropped.
std::string localLessonTime(const records::Instant& at, const char* pattern) {
  return Glib::DateTime::create_now_local(at.micros / 1'000'000).format(pattern);
}

// The icon keeps its own width and the label takes the rest of the row, so a long text wraps
// beside the icon instead of widening the page.
Gtk::Widget* makeLessonDetailLine(const std::string& icon, const std::string& text) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  row->pack_start(*tavik::iconImage(icon, 20), false, false);
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_halign(Gtk::ALIGN_START);
  label->set_line_wrap(true);
  row->pack_start(*label, true, true);
  return row;
}

Gtk::Widget* makeGoogleMapsButton(double lat, double lng) {
  auto* button = Gtk::manage(new Gtk::Button());
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->pack_start(*tavik::iconImage("place", 20), false, false);
  row->pack_start(*Gtk::manage(new Gtk::Label("Google Maps")), false, false);
  button->add(*row);
  button->set_halign(Gtk::ALIGN_END);
  toolkit::setAccessibleName(*button, "Google Maps");
  // Copied into the handler, which runs long after this function has returned; a setting changed
  // later does not reach a button already made.
  const std::string base = employeeAreaSettings().coordinatesSearchAddress;
  button->signal_clicked().connect([lat, lng, base] {
    // The search base is a setting in the form ".../maps/search/"; the kit builds the query.
    const std::string host = base.substr(0, base.find("/maps"));
    // If the setting holds no "/maps", find() gives npos and substr() keeps the whole text as the
    // host.
    openEmployeeAreaLink(ui::buildUniversalMapsUrl(host, lat, lng));
  });
  return button;
}

// Starts with 16 on both sides and corrects this at each allocation of the column. The handler
// holds the column by reference, which works because it hangs on the column's own signal. A window
// 1600 wide gives a margin of 300 and so 316 on each side; up to 1000 it stays at 16.
void applyLessonPageMargins(Gtk::Box& column) {
  column.set_margin_start(16);
  column.set_margin_end(16);
  column.signal_size_allocate().connect([&column](Gtk::Allocation&) {
    auto* top = column.get_toplevel();
    // Measured on the window and not on the column, whose own width already depends on these
    // margins. A missing toplevel counts as width 0, which gives margin 0.
    const int margin = lessonPageMargin(top ? top->get_allocated_width() : 0);
    // Setting the margins causes another allocation, and this return ends the circle. The start
    // margin stands for both, as the two are set together.
    if (column.get_margin_start() == margin + 16) return;
    // A new size request from inside an allocation is lost: once a narrower window had the wide
    // margins, the page stayed as wide as before and ran past its edge. It is taken next turn.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [&column, margin] {
          // track_obj drops this call if the column is destroyed before the idle turn comes.
          column.set_margin_start(margin + 16);
          column.set_margin_end(margin + 16);
        },
        column));
  });
}

// The slots are packed empty, so signature, student card and training cards keep this order no
// matter when the details arrive.
DrivingLessonStudentSection::DrivingLessonStudentSection(provider::ApiProvider& provider,
                                                         std::shared_ptr<schemas::DrivingLesson> lesson,
                                                         std::shared_ptr<schemas::DrivingLessonStudent> participant,
                                                         std::function<void(std::string)> select, bool active)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      _provider(provider),
      _lesson(std::move(lesson)),
      _participant(std::move(participant)) {
  const auto& student = _participant->edges.student;
  // The ID comes from the participant, so the signer is complete enough to sign even without a
  // student record; only the names are then empty. The signature field lies inside the
  // participant, which is why the record is handed over together with the field's address.
  auto signer = makeSigner(SignerKind::drivingLessonStudent, _lesson->id,
                           {_participant->studentID,
                            student ? student->firstname : "",
                            student ? student->surname : "",
                            {_participant, &_participant->edges.signatureStudent}},
                           provider);
  signer.active = active;
  signer.select = std::move(select);
  pack_start(*Gtk::manage(new SignatureSlot(provider, std::move(signer))), false, false);
  pack_start(_cardSlot, false, false);
  pack_start(_trainingSlot, false, false);
  show_all();
  async::spawn(_loadData());
}

// Fills the card slot first and the training slot second. Without details both stay empty, and
// without an education path only the student card appears. An error leaves standing what was
// already built, and the signature slot does not depend on this load at all.
async::Task<void> DrivingLessonStudentSection::_loadData() {
  // Taken before the first suspension, because a rebuild of the page can delete this section while
  // the request runs.
  auto alive = _liveness.guard();
  try {
    auto details = co_await _provider.getEmployeeStudentDetails(_participant->studentID);
    // Has to come before the first use of a member after the wait.
    if (!alive) co_return;
    _details = details;
    if (_details) {
      std::optional<std::string> picture;
      if (_details->edges.profilePicture && _details->edges.profilePicture->edges.file)
        picture = _details->edges.profilePicture->edges.file->cdnPath;
      auto* card = Gtk::manage(new UserCard(studentName(*_details), picture, studentSubtitle(*_details)));
      auto* button = Gtk::manage(new Gtk::Button());
      button->set_relief(Gtk::RELIEF_NONE);
      button->add(*card);
      toolkit::setAccessibleName(*button, studentName(*_details));
      button->signal_clicked().connect([this] {
        auto* navigator = toolkit::Navigator::of(*this);
        if (!navigator) return;
        // The route's builder captures the provider and the shared records instead of this, so it
        // does not need the section, which the next rebuild of the page deletes.
        navigator->push(
            std::make_unique<ui::FadePageRoute>([&provider = _provider, details = _details, participant = _participant] {
              return Gtk::manage(new StudentView(provider, details, participant));
            }));
      });
      _cardSlot.pack_start(*button, false, false);
      _cardSlot.show_all();
    }
    // The card slot is already filled here, so leaving early costs only the training cards.
    if (!_details || !_participant->educationPathID) co_return;
    // The lesson's start goes in as well, so the definition is looked up for the time of the
    // lesson and not for today.
    auto definition = getDrivingLessonEducationPathDefinition(*_details, *_participant->educationPathID, _lesson->start);
    if (definition) _topics = mappedEducationPath(*definition);
    _buildCards();
  } catch (const std::exception& error) {
    // No member is touched here, since a failed request may resume after the section is gone.
    kLegacyLessonScreensLog.debug(std::string("Loading the student's training cards failed: ") + error.what());
  }
}

// Replaces all cards with new ones made from _topics; an empty list leaves the slot empty.
void DrivingLessonStudentSection::_buildCards() {
  // Taken while the old cards still exist and restored once the new ones are shown, since deleting
  // a focused control would otherwise lose the keyboard's place.
  toolkit::FocusPlace focus(_trainingSlot);
  // remove() leaves a managed widget alive, so it is deleted by hand. get_children() returns a
  // copy, which keeps the loop valid while the slot shrinks.
  for (auto* child : _trainingSlot.get_children()) _trainingSlot.remove(*child), delete child;
  for (const auto& topic : _topics)
    _trainingSlot.pack_start(*Gtk::manage(
                                 new TrainingCard(topic, [this, topic](std::int64_t value) { changeValue(topic, value); })),
                             false, false);
  _trainingSlot.show_all();
  focus.restore();
}

// The topic's ID is the debouncer's key, so a change of one topic does not share its entry with
// another topic. The rebuild afterwards is given no value: the new cards are made from the topic
// records in _topics.
void DrivingLessonStudentSection::changeValue(const std::shared_ptr<schemas::EducationPathStepTrainingCardTopic>& topic,
                                              std::int64_t value) {
  // The held action outlives the section when it must: it keeps what it sends and rebuilds the
  // cards only while the section is there.
  _debouncers.run(topic->trainingCardTopicID,
                  [this, alive = _liveness.guard(), &provider = _provider, topic, value, studentID = _participant->studentID,
                   lessonID = _participant->drivingLessonID] {
                    // The IDs, topic and value are copies, but the provider is held by reference
                    // and must outlive every held action.
                    async::spawn(sendTrainingCardValue(provider, studentID, lessonID, topic, value, [this, alive] {
                      // Rebuilt on the next turn: the card whose control sent the value may be the caller.
                      async::post(
                          alive, [this] { _buildCards(); }, async::PostPriority::idle);
                    }));
                  });
}

// Enters each teacher and student as not selected, in one map for both groups, before _build()
// reads the flags. A null lesson skips this and ends in the error page.
LegacyDrivingLessonScreen::LegacyDrivingLessonScreen(std::shared_ptr<schemas::DrivingLesson> lesson,
                                                     std::shared_ptr<calendar::TavikAppointment> appointment,
                                                     provider::ApiProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _lesson(std::move(lesson)),
      _appointment(std::move(appointment)) {
  if (_lesson) {
    if (_lesson->edges.drivingLessonEmployees)
      for (const auto& e : *_lesson->edges.drivingLessonEmployees) _selection[e->employeeID] = false;
    if (_lesson->edges.drivingLessonStudents)
      for (const auto& s : *_lesson->edges.drivingLessonStudents) _selection[s->studentID] = false;
  }
  _build();
}

// Reads _lesson and _appointment unchecked, so it may be called only after _build() has tested
// both.
Gtk::Widget* LegacyDrivingLessonScreen::_details() {
  const bool employee = _provider.isEmployee();
  // Employees see vehicles and place regardless of the feature switches; for others the switches
  // decide.
  const bool vehicles = employee || _provider.isFeatureEnabled(provider::features::drivingLessonVehicles);
  const bool location = employee || _provider.isFeatureEnabled(provider::features::drivingLessonLocation);
  std::vector<Gtk::Widget*> lines{makeLessonDetailLine("calendar_today", localLessonTime(_appointment->from, "%d.%m.%Y")),
                                  makeLessonDetailLine("schedule", localLessonTime(_appointment->from, "%H:%M") + " - " +
                                                                       localLessonTime(_appointment->to, "%H:%M"))};
  if (vehicles && _lesson->edges.vehicles && !_lesson->edges.vehicles->empty()) {
    std::string plates;
    // The separator is written before a plate once there is text: "AB 1" and "CD 2" give "AB 1, CD
    // 2".
    for (const auto& v : *_lesson->edges.vehicles) plates += (plates.empty() ? "" : ", ") + v->licensePlate.value_or("");
    lines.push_back(makeLessonDetailLine("directions_car", plates));
  }
  const auto& place = _lesson->edges.startLocation;
  if (location && place) {
    // With both coordinates the button stands alone; the name is the substitute when one is
    // missing, and without a name the line is left out.
    if (place->lat && place->lng) {
      auto [lat, lng] = meetingPoint(*place->lat, *place->lng);
      lines.push_back(makeGoogleMapsButton(lat, lng));
    } else if (!place->name.empty()) {
      lines.push_back(makeLessonDetailLine("place", place->name));
    }
  }
  ui::SimpleCardOptions options;
  return Gtk::manage(new ui::SimpleCard(std::string("Details"), lines, options));
}

// Safe to call repeatedly only from outside the page's own children, as it deletes them all first.
void LegacyDrivingLessonScreen::_build() {
  for (auto* child : get_children()) remove(*child), delete child;
  if (!_appointment || !_appointment->drivingLesson || !_lesson) {
    pack_start(*Gtk::manage(new tavik::ErrorScreen("Lesson is null")), true, true);
    show_all();
    return;
  }
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
  column->set_margin_bottom(32);
  const bool employee = _provider.isEmployee();
  // Vehicles come before the meeting place, and the viewer keeps this order. Entries without a
  // picture path are left out, so the list may be empty.
  std::vector<MapsSlidingUpPanelImage> pictures;
  if (employee || _provider.isFeatureEnabled(provider::features::drivingLessonVehicles)) {
    if (_lesson->edges.vehicles)
      for (const auto& v : *_lesson->edges.vehicles)
        if (auto path = cdnPathOf(v->edges.appPreview); !path.empty())
          pictures.push_back({v->licensePlate.value_or(""), path});
  }
  const auto& place = _lesson->edges.startLocation;
  if (place && (employee || _provider.isFeatureEnabled(provider::features::drivingLessonLocation)))
    if (auto path = cdnPathOf(place->edges.appPreview); !path.empty())
      pictures.push_back({place->name.empty() ? intl::intl("Ort") : place->name, path});

  auto* heading = Gtk::manage(new DesktopLessonHeading(intl::intl("Fahrstunde")));
  heading->set_size_request(-1, 160);
  column->pack_start(*heading, false, false);
  column->pack_start(*_details(), false, false);
  if (employee) {
    if (_lesson->employeeInfo) {
      auto* note = Gtk::manage(new Gtk::Label(*_lesson->employeeInfo));
      note->set_halign(Gtk::ALIGN_START);
      note->set_line_wrap(true);
      column->pack_start(*Gtk::manage(new ui::SimpleCard(intl::intl("Fahrstunden Notiz"), {note})), false, false);
    }
    column->pack_start(*sectionHeading(intl::intl("Fahrlehrer")), false, false);
    // Each signature slot, also those inside the student sections, gets a copy of this function.
    // The guard is tested before _selection is touched, as a copy may be called after the page is
    // gone.
    auto select = [this, alive = _liveness.guard()](std::string signerID) {
      if (!alive) return;
      selectSigner(_selection, signerID);
      // The sections are built anew with their flags, once the caller is done.
      async::post(
          alive, [this] { _build(); }, async::PostPriority::idle);
    };
    if (_lesson->edges.drivingLessonEmployees)
      for (const auto& entry : *_lesson->edges.drivingLessonEmployees) {
        const auto& employee = entry->edges.employee;
        auto signer = makeSigner(SignerKind::drivingLessonEmployee, _lesson->id,
                                 {entry->employeeID,
                                  employee ? employee->firstname : "",
                                  employee ? employee->surname : "",
                                  {entry, &entry->edges.signatureEmployee}},
                                 _provider);
        // Read from the map at every build, which is how a choice survives the deletion of the old
        // slots.
        signer.active = _selection[entry->employeeID];
        signer.select = select;
        auto* slot = Gtk::manage(new SignatureSlot(_provider, std::move(signer)));
        column->pack_start(*ui::optimalWidthClamp(*slot), false, false);
      }
    if (_lesson->edges.drivingLessonStudents)
      for (const auto& participant : *_lesson->edges.drivingLessonStudents) {
        const auto& student = participant->edges.student;
        column->pack_start(*sectionHeading(student ? student->firstname + " " + student->surname : " "), false, false);
        // Every rebuild makes these sections new, so each one requests its student's details
        // again.
        column->pack_start(*Gtk::manage(new DrivingLessonStudentSection(_provider, _lesson, participant, select,
                                                                        _selection[participant->studentID])),
                           false, false);
      }
  }
  // Stands outside the employee branch: other users get the pictures too, as far as the switches
  // above let them in.
  column->pack_start(*Gtk::manage(new MapsSlidingUpPanelImageViewer(pictures)), false, false);
  auto* frame = Gtk::manage(new MapWithMarkersSlidingUpPanelScreen(column));
  applyLessonPageMargins(*column);
  pack_start(*frame, true, true);
  show_all();
}

}  // namespace teacher
