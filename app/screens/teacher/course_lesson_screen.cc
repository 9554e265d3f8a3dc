/*
 * Builds the page of one course lesson: details, attendance, signatures and pictures of the place.
 * A tick and a scanned card take the same road, updateStudentPresence, whose answer goes first
 * into the lesson record shared with the calendar and then into the attendance card's own list,
 * from which the rows are rebuilt. The signature card keeps its active pad in a map, since its
 * slots are rebuilt as well. The page itself listens to the provider and rebuilds only when its
 * layout flags differ from those last built.
 */
#include "screens/teacher/course_lesson_screen.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include <optional>

#include "intl/intl_localizations.h"
#include "models/models/education.h"
#include "models/schemas/core.h"
#include "models/schemas/staff.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "provider/api/api_provider.h"
#include "screens/teacher/course_lesson_attendance_scanner.h"
#include "screens/teacher/course_lesson_rules.h"
#include "screens/teacher/legacy_lesson_screens.h"
#include "screens/teacher/lesson_page_frame.h"
#include "screens/teacher/lesson_signature_slot.h"
#include "screens/teacher/user_card.h"
#include "ui/widgets/kit_inputs.h"
#include "ui/widgets/optimal_width.h"
#include "ui/widgets/page_routes.h"
#include "ui/widgets/simple_card.h"
#include "utils/network/dialogs.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/material_icons.h"

namespace teacher {

namespace {

// Titles of the register, as the school's other apps write them (not looked up).
constexpr const char* kAttendanceTitle = "Anwesenheit";
constexpr const char* kScanTitle = "Anwesenheit scannen";

// The row keeps a reference to reverting, so the flag must outlive the row; the attendance card
// owns both and shares one flag among its rows.
Gtk::CheckButton* attendanceRow(const schemas::CourseLessonStudent& entry, std::function<void(bool)> onToggled,
                                bool& reverting) {
  auto* box = Gtk::manage(new Gtk::CheckButton());
  box->set_active(entry.present);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  row->set_margin_start(8);
  const auto& student = entry.edges.student;
  const std::string name = attendanceAvatarName(entry);
  ui::AvatarCircle* avatar = student && student->edges.profilePicture
                                 ? Gtk::manage(
                                       new ui::AvatarCircle(name, student->edges.profilePicture->filePath, "", 2.0 / 3.0))
                                 : Gtk::manage(new ui::AvatarCircle(name, 2.0 / 3.0));
  avatar->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*avatar, false, false);
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  texts->set_valign(Gtk::ALIGN_CENTER);
  auto* title = Gtk::manage(new Gtk::Label(attendanceTitle(entry, records::now())));
  title->set_halign(Gtk::ALIGN_START);
  texts->pack_start(*title, false, false);
  // Both flags are needed: an entry that is not present shows no QR line even if it still carries
  // the mark.
  if (entry.present && entry.checkedViaQrCode) {
    auto* subtitle = Gtk::manage(new Gtk::Label(intl::intl("Mittels QR-Code eingetragen")));
    subtitle->set_halign(Gtk::ALIGN_START);
    subtitle->get_style_context()->add_class("dim-label");
    texts->pack_start(*subtitle, false, false);
  }
  row->pack_start(*texts, true, true);
  box->add(*row);
  box->set_margin_top(4);
  box->set_margin_bottom(4);
  toolkit::setAccessibleName(*box, student ? student->firstname + " " + student->surname : name);
  box->signal_toggled().connect([box, onToggled = std::move(onToggled), &reverting] {
    // set_active below emits toggled again before it returns. This test ends that inner call;
    // without it each revert would set off another one without end. Pressing an empty box gives
    // wanted = true, the box goes back to empty, and onToggled(true) runs once.
    if (reverting) return;
    const bool wanted = box->get_active();
    // The box keeps its state until the server answered; the answer rebuilds the rows.
    reverting = true;
    box->set_active(!wanted);
    reverting = false;
    onToggled(wanted);
  });
  return box;
}

}  // namespace

CourseLessonAttendanceCard::CourseLessonAttendanceCard(provider::ApiProvider& provider,
                                                       std::shared_ptr<schemas::CourseLesson> lesson,
                                                       std::shared_ptr<tavik::ImagePicker> picker)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _lesson(std::move(lesson)), _picker(std::move(picker)) {
  if (_lesson->edges.courseLessonStudents) _attendance = *_lesson->edges.courseLessonStudents;
  const std::string scan = kScanTitle;
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  content->pack_start(*tavik::iconImage("qr_code_scanner", 20), false, false);
  content->pack_start(*Gtk::manage(new Gtk::Label(scan)), false, false);
  button->add(*content);
  button->set_halign(Gtk::ALIGN_END);
  toolkit::setAccessible(*button, scan, ATK_ROLE_PUSH_BUTTON);
  button->signal_clicked().connect([this] { openScanner(); });
  // The card takes _rows while it is still empty; _build fills it and can refill it later without
  // touching the card around it.
  pack_start(*Gtk::manage(new ui::SimpleCard(std::string(kAttendanceTitle), {&_rows, button})), false, false);
  _rows.set_halign(Gtk::ALIGN_FILL);
  _build();
  show_all();
}

void CourseLessonAttendanceCard::_build() {
  // The rows are built anew on every answer: the keyboard's focus goes to the new row of the
  // student whose row had it, or a tick by Space would leave the focus nowhere.
  std::optional<std::string> focused;
  for (const auto& [box, studentID] : _boxes)
    if (box->is_focus()) focused = studentID;
  // The list holds plain pointers to the boxes, so it is emptied before they are deleted, and
  // after the focus was read from them.
  _boxes.clear();
  for (auto* child : _rows.get_children()) _rows.remove(*child), delete child;
  // Sorted on every build, because an answer for a student not yet listed is appended at the end.
  sortAttendance(_attendance);
  for (const auto& entry : _attendance) {
    if (!entry) continue;
    // The id is copied into the callback: a later answer may replace the entry it came from while
    // the row still stands.
    auto* box = attendanceRow(
        *entry, [this, id = entry->studentID](bool present) { _changed(id, present); }, _reverting);
    _boxes.emplace_back(box, entry->studentID);
    _rows.pack_start(*box, false, false);
  }
  _rows.show_all();
  // The row is found by student id, since the old box is gone and sorting may have moved the
  // student.
  for (const auto& [box, studentID] : _boxes)
    if (focused && studentID == *focused) box->grab_focus();
}

void CourseLessonAttendanceCard::_changed(const std::string& studentID, bool present) {
  // A tick by hand is sent as not scanned, also for a student who was entered by QR code before.
  async::spawn(updateStudentPresence(_lesson->id, studentID, present, false));
}

// Sends one student's presence and applies the answer. The ids are taken by value because the
// coroutine goes on after its caller has returned, when references could dangle.
async::Task<void> CourseLessonAttendanceCard::updateStudentPresence(std::string courseLessonId, std::string studentId,
                                                                    bool isPresent, bool checkedViaQrCode) {
  // Taken before the await: the card may be deleted while the request runs, so after it no member
  // is touched until the guard has been asked. The lesson is reached through the local pointer for
  // the same reason.
  auto alive = _liveness.guard();
  auto lesson = _lesson;  // the calendar's record keeps the answer also when the page has closed
  auto body = std::make_shared<models::CourseLessonPatch>();
  body->present = isPresent;
  body->checkedViaQrCode = checkedViaQrCode;
  auto [answer, failure] = co_await async::tryAwait<std::exception>(
      _provider.putEmployeeCourseLessonStudent(courseLessonId, studentId, body));
  // Nothing has to be rolled back: neither list has changed yet, and a ticked box was already put
  // back when it was pressed.
  if (failure) {
    network::DialogExtension::handle(failure);
    co_return;
  }
  if (!answer) co_return;
  keepPresenceInLesson(*lesson, answer);
  // Each answer replaces its own student's entry when it arrives: the last one for a student wins.
  if (!alive) co_return;
  _attendance = withPresenceAnswer(_attendance, answer);
  _build();
}

void CourseLessonAttendanceCard::openScanner() {
  auto* navigator = toolkit::Navigator::of(*this);
  if (!navigator) return;
  // The scanner stands on the navigator, outside this card, and a rebuild of the page can delete
  // the card beneath it. The guard then drops the scan instead of calling into a deleted card. A
  // scan always sends present and scanned as true; it cannot mark anyone absent.
  auto scan = [this, alive = _liveness.guard()](std::string studentID) {
    if (alive) async::spawn(updateStudentPresence(_lesson->id, std::move(studentID), true, true));
  };
  // Captured by value, so the builder does not depend on this method's locals or on the card.
  navigator->push(std::make_unique<ui::FadePageRoute>([participants = _attendance, scan, picker = _picker] {
    return Gtk::manage(new CourseLessonAttendanceScanner(participants, scan, picker));
  }));
}

CourseLessonSignCard::CourseLessonSignCard(provider::ApiProvider& provider, std::shared_ptr<schemas::CourseLesson> lesson)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _lesson(std::move(lesson)) {
  if (_lesson->edges.courseLessonStudents) _signers = *_lesson->edges.courseLessonStudents;
  // Every signer starts inactive. The map is keyed by student id, so two entries of one student
  // would share a flag.
  for (const auto& signer : _signers)
    if (signer) _selection[signer->studentID] = false;
  ui::SimpleCardOptions options;
  options.contentInset = ui::EdgeInsets::all(16);
  pack_start(*Gtk::manage(new ui::SimpleCard(std::nullopt, {&_column}, options)), false, false);
  _column.set_halign(Gtk::ALIGN_FILL);
  _build();
  show_all();
}

void CourseLessonSignCard::_build() {
  for (auto* child : _column.get_children()) _column.remove(*child), delete child;
  // Each slot gets this callback, and the rebuild deletes the slots. Run at once, it would destroy
  // the slot that is still calling, so only the map changes now and the rebuild is posted, with
  // the guard in case the card goes first.
  auto select = [this, alive = _liveness.guard()](std::string signerID) {
    if (!alive) return;
    selectSigner(_selection, signerID);
    // The sections are built anew with their flags, once the caller is done.
    async::post(
        alive, [this] { _build(); }, async::PostPriority::idle);
  };
  for (const auto& participant : _signers) {
    if (!participant) continue;
    const auto& student = participant->edges.student;
    // The signature is passed as the address of a field inside the entry, next to the entry
    // itself. This is why keepPresenceInLesson updates an entry in place: a swapped one would
    // leave the signature in a record the lesson no longer holds.
    auto signer = makeSigner(SignerKind::courseLessonStudent, _lesson->id,
                             {participant->studentID,
                              student ? student->firstname : "",
                              student ? student->surname : "",
                              {participant, &participant->edges.signatureStudent}},
                             _provider);
    // Read from the map on each build, because the slot that showed the flag before has been
    // deleted.
    signer.active = _selection[participant->studentID];
    signer.select = select;
    _column.pack_start(*ui::optimalWidthClamp(*Gtk::manage(new SignatureSlot(_provider, std::move(signer)))), false, false);
  }
  _column.show_all();
}

LegacyCourseLessonScreen::LegacyCourseLessonScreen(std::shared_ptr<schemas::CourseLesson> lesson,
                                                   std::shared_ptr<calendar::TavikAppointment> appointment,
                                                   provider::ApiProvider& provider,
                                                   std::shared_ptr<tavik::ImagePicker> picker)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _lesson(std::move(lesson)),
      _appointment(std::move(appointment)),
      _picker(std::move(picker)) {
  get_style_context()->add_class("tavik-scaffold");
  // A notification that leaves the flags as they were must not rebuild: that would delete the
  // cards, and with them the active pad and the keyboard focus.
  _subscriptions.add(_provider.addListener([this] {
    if (_layout() != _built) _build();
  }));
  _build();
}

// Gathers what the page's structure takes from the provider. A new part that depends on the
// provider needs a flag here, or the listener will not notice its change. Employees see
// instructors and place whatever the feature switches say. The lesson may be null at this point,
// as _build checks it only later.
LegacyCourseLessonScreen::Layout LegacyCourseLessonScreen::_layout() const {
  Layout layout;
  layout.employee = _provider.isEmployee();
  layout.showEmployees = layout.employee || _provider.isFeatureEnabled(provider::features::courseLessonEmployees);
  layout.showLocation = layout.employee || _provider.isFeatureEnabled(provider::features::courseLessonLocation);
  layout.course = _lesson && courseOfLesson(*_lesson, _provider.courses) != nullptr;
  return layout;
}

// Reads _appointment and _lesson without a test; _build calls it only after checking both.
Gtk::Widget* LegacyCourseLessonScreen::_details(const Layout& layout) {
  std::vector<Gtk::Widget*> lines{makeLessonDetailLine("calendar_today", localLessonTime(_appointment->from, "%d.%m.%Y")),
                                  makeLessonDetailLine("schedule", localLessonTime(_appointment->from, "%H:%M") + " - " +
                                                                       localLessonTime(_appointment->to, "%H:%M"))};
  if (layout.showEmployees) {
    // The comma goes before each name but the first, told by the text still being empty. With no
    // names the line is left out.
    std::string instructors;
    if (_lesson->edges.employees)
      for (const auto& e : *_lesson->edges.employees)
        if (e) instructors += (instructors.empty() ? "" : ", ") + e->firstname + " " + e->surname;
    if (!instructors.empty()) lines.push_back(makeLessonDetailLine("person", instructors));
    // The table's "Schüler" loses the blank the call site writes before it; it is put back here.
    lines.push_back(
        makeLessonDetailLine("group",
                             intl::IntlLocalizations::i18nPlural("{amount} Schüler",
                                                                 {{"amount", std::to_string(_lesson->studentsAmount)}},
                                                                 _lesson->studentsAmount)));
  }
  const auto& place = _lesson->edges.location;
  // Both coordinates must be present, but 0 is a valid value for either. The button does not
  // depend on showLocation, which governs only the picture of the place.
  if (place && place->lat && place->lng) {
    const auto [lat, lng] = meetingPoint(*place->lat, *place->lng);
    lines.push_back(makeGoogleMapsButton(lat, lng));
  }
  return Gtk::manage(new ui::SimpleCard(std::string("Details"), lines));
}

void LegacyCourseLessonScreen::_build() {
  for (auto* child : get_children()) remove(*child), delete child;
  const Layout layout = _layout();
  // Stored before the early returns, so an error page counts as built too. If the user's courses
  // arrive after "Course is null" was shown and one holds this lesson, the course flag turns true,
  // differs from the stored one, and the listener builds the full page.
  _built = layout;
  if (!_appointment || !_appointment->courseLesson || !_lesson) {
    pack_start(*Gtk::manage(new tavik::ErrorScreen("Lesson is null")), true, true);
    show_all();
    return;
  }
  if (!layout.course) {
    pack_start(*Gtk::manage(new tavik::ErrorScreen("Course is null")), true, true);
    show_all();
    return;
  }
  std::vector<MapsSlidingUpPanelImage> pictures;
  const auto& place = _lesson->edges.location;
  // A place without a preview path adds no picture, and the viewer below is then given an empty
  // list.
  if (place && layout.showLocation)
    if (auto path = cdnPathOf(place->edges.appPreview); !path.empty())
      pictures.push_back({place->name.empty() ? intl::intl("Ort") : place->name, path});

  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
  auto* heading = Gtk::manage(new DesktopLessonHeading(intl::intl("Kursstunde")));
  heading->set_size_request(-1, 160);
  column->pack_start(*heading, false, false);
  column->pack_start(*_details(layout), false, false);
  // The count is a field of the lesson, not the length of its student list, so both cards can
  // appear without a single entry.
  if (layout.employee && _lesson->studentsAmount > 0) {
    column->pack_start(*Gtk::manage(new CourseLessonAttendanceCard(_provider, _lesson, _picker)), false, false);
    column->pack_start(*Gtk::manage(new CourseLessonSignCard(_provider, _lesson)), false, false);
  }
  column->pack_start(*Gtk::manage(new MapsSlidingUpPanelImageViewer(pictures)), false, false);
  auto* space = Gtk::manage(new Gtk::Box());
  space->set_size_request(-1, 64);
  column->pack_start(*space, false, false);
  auto* frame = Gtk::manage(new MapWithMarkersSlidingUpPanelScreen(column));
  applyLessonPageMargins(*column);
  pack_start(*frame, true, true);
  show_all();
}

}  // namespace teacher
