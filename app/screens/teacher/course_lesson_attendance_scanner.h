// The page that records presence by the students' QR cards: every picture it is given (a file
// the employee picks, or a feed of frames) is searched for QR codes; a student card of one of the
// lesson's students is handed to the scan operation and the student's card slides in at the top,
// any other code gets a notice. This desktop has no camera view: pictures come from files or a
// feed.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "models/schemas/students.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/toolkit/animation_controller.h"

namespace tavik {
class ImagePicker;
}

namespace teacher {

class CourseLessonAttendanceScanner : public Gtk::Box {
 public:
  using Scan = std::function<void(std::string studentID)>;

  // `participants`: the lesson's students, the only ones a code may name. `picker` chooses a
  // picture file (GTK's file chooser unless given).
  CourseLessonAttendanceScanner(records::List<schemas::CourseLessonStudent> participants, Scan scan,
                                std::shared_ptr<tavik::ImagePicker> picker = nullptr);

  // Reads the QR codes of a picture (a frame of a feed, a picked file) and acts on each; the
  // number of codes read.
  std::size_t scanPicture(const Glib::RefPtr<Gdk::Pixbuf>& picture);
  // Reads the picture file at `path`; false when it is no picture. A file without a code (or no
  // picture at all) gets a notice: unlike a frame of a feed, it was chosen to be read.
  bool scanFile(const std::string& path);
  // A recognised text: a card of the lesson's student marks the student present (once until
  // another code is read); any other text is refused with a notice.
  void scanText(const std::string& text);
  // Opens the picker; its picture is scanned.
  void chooseFile();

  const std::shared_ptr<schemas::Student>& recognised() const { return _recognised; }
  const std::string& lastScanned() const { return _lastScanned; }

 private:
  void _showRecognised();

  records::List<schemas::CourseLessonStudent> _participants;
  Scan _scan;
  std::shared_ptr<tavik::ImagePicker> _picker;
  std::string _lastScanned;
  std::shared_ptr<schemas::Student> _recognised;
  Gtk::Box _overlaySlot{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Image _picture;
  std::unique_ptr<toolkit::AnimationController> _fade, _slide;
  async::Liveness _liveness;
};

}  // namespace teacher
