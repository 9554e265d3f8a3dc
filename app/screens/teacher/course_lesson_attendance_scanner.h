// The page that records presence by the students' QR cards: every picture it is given (a file
// the employee picks, or a feed of frames) is searched for QR codes; a student card of one of the
// lesson's students is handed to the scan operation and the student's card slides in at the top,
// any other code gets a notice (and the card of an earlier student leaves). A card shows either
// the server's identification code of the student or the program's own student-card payload;
// both are accepted, and only for the lesson's students. This desktop has no camera view:
// pictures come from files or a feed. A picture is decoded by the capped decoder, at most
// kLongestScannedEdge pixels on its long edge, and its codes are read on a worker thread.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "models/schemas/students.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/toolkit/animation_controller.h"

namespace tavik {
class ImagePicker;
}

namespace sign_in {
class QrCodeCodec;
}

namespace teacher {

// A picture's long edge as it is read for codes: a student card on a photo still reads at this
// size, and a 16,000-pixel picture costs no more than one of this size.
inline constexpr int kLongestScannedEdge = 2000;

enum class AttendanceScan {
  marked,    // a card of one of the lesson's students: marked present
  repeated,  // the student just marked, read again (a feed shows a card in many frames)
  refused,   // any other code
};
struct AttendanceScanResult {
  AttendanceScan outcome = AttendanceScan::refused;
  std::shared_ptr<schemas::CourseLessonStudent> participant;
};
// What a scanned text does: the participant whose student's identification code it is, else the
// participant whose id the program's own student-card payload names; `lastStudentID` is the
// student marked by the previous read, if any.
AttendanceScanResult attendanceScanOf(std::string_view text, const records::List<schemas::CourseLessonStudent>& participants,
                                      const std::string& lastStudentID, const sign_in::QrCodeCodec& codec);

class CourseLessonAttendanceScanner : public Gtk::Box {
 public:
  using Scan = std::function<void(std::string studentID)>;

  // `participants`: the lesson's students, the only ones a code may name. `picker` chooses a
  // picture file (GTK's file chooser unless given).
  CourseLessonAttendanceScanner(records::List<schemas::CourseLessonStudent> participants, Scan scan,
                                std::shared_ptr<tavik::ImagePicker> picker = nullptr);

  // Reads the QR codes of a frame of a feed on a worker and acts on each; the number of codes
  // read (none when the page went meanwhile).
  async::Task<std::size_t> scanPicture(Glib::RefPtr<Gdk::Pixbuf> picture);
  // Reads the picture file at `path` (decoded and read on a worker); false when it is no
  // picture (or too large to decode). A file without a code (or no picture at all) gets a
  // notice: unlike a frame of a feed, it was chosen to be read.
  async::Task<bool> scanFile(std::string path);
  // A recognised text, by attendanceScanOf: a card of the lesson's student marks the student
  // present (once until another code is read); any other text is refused with a notice, and the
  // card of the student recognised before leaves the screen.
  void scanText(const std::string& text);
  // Opens the picker; its picture is scanned.
  void chooseFile();

  const std::shared_ptr<schemas::Student>& recognised() const { return _recognised; }

 private:
  void _showRecognised();
  void _showPicture(const Glib::RefPtr<Gdk::Pixbuf>& shown);

  records::List<schemas::CourseLessonStudent> _participants;
  Scan _scan;
  std::shared_ptr<tavik::ImagePicker> _picker;
  std::string _lastScanned;
  std::string _lastStudentID;
  std::shared_ptr<schemas::Student> _recognised;
  Gtk::Box _overlaySlot{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Image _picture;
  std::unique_ptr<toolkit::AnimationController> _fade, _slide;
  async::Liveness _liveness;
};

}  // namespace teacher
