#include "screens/teacher/course_lesson_attendance_scanner.h"

#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <chrono>

#include "intl/intl_localizations.h"
#include "platform/qr/qr_scanner.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/curves.h"
#include "screens/sign_in/qr_code_codec.h"
#include "screens/teacher/course_lesson_rules.h"
#include "screens/teacher/user_card.h"
#include "platform/async/gio_async.h"
#include "ui/image/image_codec.h"
#include "ui/log/logger.h"
#include "widgets/tavik/image_picker_dialog.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_snack_bar.h"

namespace teacher {

namespace {

using namespace std::chrono_literals;

const ui::Logger kCourseLessonAttendanceScannerLog("attendance_scanner");

// The page's texts, as the school's other apps write them (not looked up).
constexpr const char* kTitle = "Anwesenheit scannen";
constexpr const char* kHint = "Bitte deine Schüler in die Tavik Einstellungen zu gehen und \"Kursanwesenheit\" anzudrücken";

const toolkit::Curve& easeInOutCubic() {
  static const toolkit::Cubic curve(0.645, 0.045, 0.355, 1.0);
  return curve;
}

// How far above its place the student's card starts its slide.
constexpr int kSlideDistance = 96;
constexpr int kOverlayMargin = 16;

// The picture is shown at most this high.
constexpr int kShownHeight = 480;

// A picture decoded by GdkPixbuf in the 8-bit RGB(A) form the reader takes.
qr::GreyPicture greyOf(GdkPixbuf* picture) {
  if (!picture || gdk_pixbuf_get_bits_per_sample(picture) != 8 || gdk_pixbuf_get_colorspace(picture) != GDK_COLORSPACE_RGB)
    return {};
  return qr::greyFromRgb(gdk_pixbuf_read_pixels(picture), gdk_pixbuf_get_width(picture), gdk_pixbuf_get_height(picture),
                         gdk_pixbuf_get_rowstride(picture), gdk_pixbuf_get_n_channels(picture));
}

// What a worker read of a picture: its codes and the picture at the size it is shown.
struct ReadPicture {
  bool decoded = false;
  std::vector<std::string> texts;
  GdkPixbuf* shown = nullptr;  // a new reference, or null
};

ReadPicture readPictureOnWorker(GdkPixbuf* picture) {
  ReadPicture read;
  if (!picture) return read;
  read.decoded = true;
  read.texts = qr::decodeQrTexts(greyOf(picture));
  const int width = gdk_pixbuf_get_width(picture), height = gdk_pixbuf_get_height(picture);
  const double scale = std::min(1.0, double(kShownHeight) / std::max(1, height));
  read.shown = scale < 1.0 ? gdk_pixbuf_scale_simple(picture, std::max(1, int(width * scale)),
                                                     std::max(1, int(height * scale)), GDK_INTERP_BILINEAR)
                           : GDK_PIXBUF(g_object_ref(picture));
  return read;
}

}  // namespace

AttendanceScanResult attendanceScanOf(std::string_view text, const records::List<schemas::CourseLessonStudent>& participants,
                                      const std::string& lastStudentID, const sign_in::QrCodeCodec& codec) {
  std::shared_ptr<schemas::CourseLessonStudent> participant;
  if (!text.empty())
    for (const auto& each : participants) {
      const auto& student = each ? each->edges.student : nullptr;
      if (student && student->identificationQrCode && *student->identificationQrCode == text && !each->studentID.empty()) {
        participant = each;
        break;
      }
    }
  if (!participant) participant = scannedParticipant(text, participants, codec);
  if (!participant) return {AttendanceScan::refused, nullptr};
  if (participant->studentID == lastStudentID) return {AttendanceScan::repeated, participant};
  return {AttendanceScan::marked, participant};
}

CourseLessonAttendanceScanner::CourseLessonAttendanceScanner(records::List<schemas::CourseLessonStudent> participants,
                                                             Scan scan, std::shared_ptr<tavik::ImagePicker> picker)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _participants(std::move(participants)),
      _scan(std::move(scan)),
      _picker(picker ? std::move(picker) : tavik::desktopImagePicker()) {
  get_style_context()->add_class("tavik-scaffold");
  tavik::SimpleAppBarOptions bar;
  bar.title = Gtk::manage(new Gtk::Label(kTitle));
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);

  // Where a camera view would stand: the last picture read, dark around it, and the way to read
  // one from a file.
  auto* overlay = Gtk::manage(new Gtk::Overlay());
  auto* view = Gtk::manage(new Gtk::EventBox());
  styleWidget(*view, "* { background-color: #1B1B1F; }");
  auto* viewColumn = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
  viewColumn->set_valign(Gtk::ALIGN_CENTER);
  viewColumn->set_margin_top(120);
  viewColumn->set_margin_bottom(24);
  viewColumn->pack_start(_picture, true, true);
  const std::string fromFile = intl::intl("QR-Code aus Bild lesen");
  auto* choose = Gtk::manage(new Gtk::Button());
  auto* chooseRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  chooseRow->pack_start(*tavik::iconImage("image", 20), false, false);
  chooseRow->pack_start(*Gtk::manage(new Gtk::Label(fromFile)), false, false);
  choose->add(*chooseRow);
  choose->get_style_context()->add_class("suggested-action");
  choose->set_halign(Gtk::ALIGN_CENTER);
  toolkit::setAccessible(*choose, fromFile, ATK_ROLE_PUSH_BUTTON);
  choose->signal_clicked().connect([this] { chooseFile(); });
  viewColumn->pack_start(*choose, false, false);
  view->add(*viewColumn);
  overlay->add(*view);

  _overlaySlot.set_valign(Gtk::ALIGN_START);
  _overlaySlot.set_halign(Gtk::ALIGN_FILL);
  _overlaySlot.set_margin_start(kOverlayMargin);
  _overlaySlot.set_margin_end(kOverlayMargin);
  _overlaySlot.set_margin_top(kOverlayMargin);
  overlay->add_overlay(_overlaySlot);
  pack_start(*overlay, true, true);

  _fade = std::make_unique<toolkit::AnimationController>(200ms, std::make_unique<toolkit::FrameTicker>(_overlaySlot));
  _slide = std::make_unique<toolkit::AnimationController>(800ms, std::make_unique<toolkit::FrameTicker>(_overlaySlot));
  _fade->signalValue().connect([this] { _overlaySlot.set_opacity(easeInOutCubic().transform(_fade->value())); });
  _slide->signalValue().connect([this] {
    const double left = 1.0 - toolkit::curves::easeOutCubic().transform(_slide->value());
    _overlaySlot.set_margin_top(kOverlayMargin - static_cast<int>(kSlideDistance * left));
  });
  _showRecognised();
  show_all();
}

void CourseLessonAttendanceScanner::_showRecognised() {
  for (auto* child : _overlaySlot.get_children()) _overlaySlot.remove(*child), delete child;
  if (!_recognised) {
    auto* box = Gtk::manage(new Gtk::EventBox());
    styleWidget(*box, "* { background-color: rgba(0,0,0,0.6); border-radius: 12px; }");
    auto* hint = Gtk::manage(new Gtk::Label(kHint));
    hint->set_line_wrap(true);
    hint->set_justify(Gtk::JUSTIFY_CENTER);
    hint->set_margin_start(16);
    hint->set_margin_end(16);
    hint->set_margin_top(12);
    hint->set_margin_bottom(12);
    styleWidget(*hint, "label { color: #FFFFFF; }");
    box->add(*hint);
    _overlaySlot.pack_start(*box, false, false);
    _overlaySlot.show_all();
    return;
  }
  // Keyed by the student: each newly recognised one fades and slides in anew.
  auto* card = Gtk::manage(new StudentCard(*_recognised));
  card->set_name("student_" + _recognised->id);
  _overlaySlot.pack_start(*card, false, false);
  _overlaySlot.show_all();
  _fade->setValue(0);
  _slide->setValue(0);
  _fade->forward();
  _slide->forward();
}

void CourseLessonAttendanceScanner::_showPicture(const Glib::RefPtr<Gdk::Pixbuf>& shown) {
  if (shown) _picture.set(shown);
}

async::Task<std::size_t> CourseLessonAttendanceScanner::scanPicture(Glib::RefPtr<Gdk::Pixbuf> picture) {
  if (!picture) co_return 0;
  const auto alive = _liveness.guard();
  GdkPixbuf* frame = GDK_PIXBUF(g_object_ref(picture->gobj()));
  // Named before the await: GCC 12 destroys a capturing lambda made inside a co_await twice.
  std::function<ReadPicture()> work = [frame] {
    ReadPicture result = readPictureOnWorker(frame);
    g_object_unref(frame);
    return result;
  };
  auto read = co_await async::runOnWorker(std::move(work));
  auto shown = Glib::wrap(read.shown);
  if (!alive) co_return 0;
  _showPicture(shown);
  for (const auto& text : read.texts) scanText(text);
  co_return read.texts.size();
}

async::Task<bool> CourseLessonAttendanceScanner::scanFile(std::string path) {
  const auto alive = _liveness.guard();
  // Scaled while it is decoded and refused from its header when it is too large; never on the
  // main thread.
  std::function<ReadPicture()> work = [path = std::move(path)] {
    GdkPixbuf* picture = ui::decodeImageFileOnWorker(path, kLongestScannedEdge);
    ReadPicture result = readPictureOnWorker(picture);
    if (picture) g_object_unref(picture);
    return result;
  };
  auto read = co_await async::runOnWorker(std::move(work));
  auto shown = Glib::wrap(read.shown);
  if (!alive) co_return read.decoded;
  if (!read.decoded) {
    kCourseLessonAttendanceScannerLog.debug("Not a picture, or too large to read");
    tavik::showTavikSnackbar(*this, intl::intl("Kein QR-Code im Bild gefunden."));
    co_return false;
  }
  _showPicture(shown);
  for (const auto& text : read.texts) scanText(text);
  if (read.texts.empty()) tavik::showTavikSnackbar(*this, intl::intl("Kein QR-Code im Bild gefunden."));
  co_return true;
}

void CourseLessonAttendanceScanner::scanText(const std::string& text) {
  const auto result = attendanceScanOf(text, _participants, _lastStudentID, sign_in::QrCodeCodec::studentId());
  _lastScanned = text;
  if (result.outcome == AttendanceScan::refused) {
    // Only the lesson's own students are marked: a card of someone else, or any other code, is
    // refused (a code is easily copied, so the lesson's list decides), and the card of the
    // student before must not stand above the refusal as if it were this one's.
    _lastStudentID.clear();
    if (_recognised) {
      _recognised = nullptr;
      _showRecognised();
    }
    tavik::showTavikSnackbar(*this, intl::intl("Dieser QR-Code gehört zu keinem Schüler dieser Kursstunde."));
    return;
  }
  // A feed shows the same card in many frames: it counts once until another one is read.
  if (result.outcome == AttendanceScan::repeated) return;
  const auto& participant = result.participant;
  _lastStudentID = participant->studentID;
  _recognised = participant->edges.student;
  if (!_recognised) {
    _recognised = std::make_shared<schemas::Student>();
    _recognised->id = participant->studentID;
  }
  _showRecognised();
  if (_scan) _scan(participant->studentID);
}

void CourseLessonAttendanceScanner::chooseFile() {
  async::spawn([](CourseLessonAttendanceScanner* self, async::LivenessGuard alive) -> async::Task<void> {
    auto picker = self->_picker;
    auto file = co_await picker->pick(tavik::ImageSource::gallery, *self);
    if (alive && file) co_await self->scanFile(*file);
  }(this, _liveness.guard()));
}

}  // namespace teacher
