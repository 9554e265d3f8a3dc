/*
 * Runs the way from a source dialog to a cropped picture file. showImagePickerDialog opens a
 * SourceDialog, whose two source buttons spawn pickAndCrop; that coroutine awaits the installed
 * picker, then the installed cropper, closes the dialog and calls onPicked with the path. An empty
 * result at either step ends the run and leaves the dialog open. Picker and cropper live in
 * function-local statics that setImagePlatform replaces. The desktop versions turn GTK callbacks
 * into awaits with a shared OneShot, and keep the answer in a shared value beside it.
 */
#include "widgets/tavik/image_picker_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <fcntl.h>
#include <glibmm/miscutils.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "intl/intl_localizations.h"
#include "platform/async/main_context.h"
#include "platform/async/one_shot.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/crop_view.h"
#include "platform/toolkit/overlay_host.h"
#include "ui/image/image_codec.h"
#include "ui/platform/app_directories.h"

namespace tavik {

namespace {

class DesktopPicker : public ImagePicker {
 public:
  async::Task<std::optional<std::string>> pick(ImageSource source, Gtk::Widget& context) override {
    if (source == ImageSource::camera) co_return std::nullopt;  // no camera source on this desktop
    // The cast gives null when the widget is not inside a window; the chooser then opens without a
    // parent.
    auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel());
    // GTK holds no reference of its own to a native chooser, so this one in the coroutine has to
    // last until the file name is read after the await.
    auto chooser = Gtk::FileChooserNative::create(intl::intl("Bild auswählen"), Gtk::FILE_CHOOSER_ACTION_OPEN);
    if (window) chooser->set_transient_for(*window);
    auto pictures = Gtk::FileFilter::create();
    pictures->add_pixbuf_formats();
    pictures->set_name(intl::intl("Bilder"));  // the chooser lists it by name
    chooser->add_filter(pictures);
    auto done = std::make_shared<async::OneShot>();
    // Starts as a cancel, so nothing but an accept yields a file.
    auto answer = std::make_shared<int>(Gtk::RESPONSE_CANCEL);
    chooser->signal_response().connect([done, answer](int response) {
      *answer = response;
      // Fired after the answer is stored, because the resumed coroutine reads it.
      done->fire();
    });
    chooser->show();
    co_await async::untilFired(done);
    if (*answer != Gtk::RESPONSE_ACCEPT) co_return std::nullopt;
    co_return chooser->get_filename();
  }
};

// The picture shown with a crop frame in a dialog over the window; "Speichern" writes the part
// inside the frame as PNG into the program's folder and hands that file back.
class DesktopCropper : public ImageCropper {
 public:
  async::Task<std::optional<std::string>> crop(std::string file, Gtk::Widget& context) override {
    auto* host = toolkit::OverlayHost::of(context);
    if (!host) co_return std::nullopt;
    ui::Bytes bytes;
    {
      // The block closes the file before the decoder is awaited.
      std::ifstream in(file, std::ios::binary);
      if (!in) co_return std::nullopt;
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The decoder's size limit holds here too: a picture it refuses is not cropped.
    Glib::RefPtr<Gdk::Pixbuf> picture;
    try {
      picture = co_await ui::decodeImageFromData(std::move(bytes));
    } catch (const std::exception&) {
      // A picture the decoder refuses is no picture: nothing is cropped, as below.
    }
    if (!picture) co_return std::nullopt;

    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    auto* view = Gtk::manage(new toolkit::CropView(picture));
    view->set_size_request(360, 240);
    content->pack_start(*view, true, true);
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    auto done = std::make_shared<async::OneShot>();
    // Stays null unless "Speichern" fills it, so a close by any other route reads as a cancel
    // after the await.
    auto saved = std::make_shared<Glib::RefPtr<Gdk::Pixbuf>>();
    auto add = [&](const std::string& text, bool save) {
      auto* button = Gtk::manage(new Gtk::Button(text));
      button->set_relief(Gtk::RELIEF_NONE);
      button->get_style_context()->add_class("tk-text-button");
      toolkit::setAccessible(*button, text, ATK_ROLE_PUSH_BUTTON);
      // The crop is taken before the dialog closes, while the view is still there. The handler
      // captures by value because it runs after the helper lambda has returned.
      button->signal_clicked().connect([host, view, saved, save] {
        if (save) *saved = view->cropped();
        host->closeDialog();
      });
      actions->pack_start(*button, false, false);
    };
    add(intl::intl("Abbrechen"), false);
    add(intl::intl("Speichern"), true);
    content->pack_start(*actions, false, false);
    toolkit::DialogOptions options;
    options.accessibleName = intl::intl("Bild auswählen");
    // The coroutine resumes from the dialog's completion callback and not from the buttons, so
    // both of them only need to close the dialog.
    host->showDialog(content, options, [done](std::any) { done->fire(); });
    view->grab_focus();
    co_await async::untilFired(done);
    if (!*saved) co_return std::nullopt;
    co_return writeCropped(*saved);
  }

 private:
  // Reserves a unique file name first and then saves over it; a failure at any step gives none.
  static std::optional<std::string> writeCropped(const Glib::RefPtr<Gdk::Pixbuf>& picture) {
    const std::string folder = Glib::build_filename(ui::applicationSupportDirectory(), "cropped");
    // Also returns 0 when the folder exists already. Mode 0700 keeps it to the current user.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return std::nullopt;
    std::string path = Glib::build_filename(folder, "picture-XXXXXX.png");
    // Replaces the six X in place, so afterwards `path` is the name of a new, empty file, such as
    // picture-A1B2C3.png.
    const int fd = g_mkstemp_full(path.data(), O_RDWR, 0600);
    if (fd < 0) return std::nullopt;
    // Only the name is needed from here on: save() opens the path itself.
    close(fd);
    try {
      picture->save(path, "png");
    } catch (const Glib::Error&) {
      // Takes away the reserved file, which would otherwise stay behind empty or half written.
      g_remove(path.c_str());
      return std::nullopt;
    }
    return path;
  }
};

// Created at first use; returned by reference so that setImagePlatform can assign to it.
std::shared_ptr<ImagePicker>& picker() {
  static std::shared_ptr<ImagePicker> instance = desktopImagePicker();
  return instance;
}
std::shared_ptr<ImageCropper>& cropper() {
  static std::shared_ptr<ImageCropper> instance = desktopImageCropper();
  return instance;
}

// `dialog` may be used only while `alive` holds, so the guard is tested after each await.
// `onPicked` is the coroutine's own copy and does not depend on the dialog's life.
async::Task<void> pickAndCrop(ImageSource source, Gtk::Widget* dialog, async::LivenessGuard alive,
                              std::function<void(const std::string&)> onPicked) {
  // Own references keep both objects alive over the awaits, even if setImagePlatform swaps them
  // meanwhile.
  auto usedPicker = picker();
  auto usedCropper = cropper();
  if (!usedPicker) co_return;
  auto file = co_await usedPicker->pick(source, *dialog);
  if (!file || !alive) co_return;
  std::optional<std::string> cropped = file;
  // Without a cropper installed the picture is handed over as picked.
  if (usedCropper) cropped = co_await usedCropper->crop(*file, *dialog);
  if (!cropped || !alive) co_return;
  // Closing comes before the callback, so whatever the callback opens does not meet this dialog.
  // `dialog` is not touched after this line.
  if (auto* host = toolkit::OverlayHost::of(*dialog)) host->closeDialog();
  if (onPicked) onPicked(*cropped);
}

// The dialog's content; its liveness tells a running pick whether the dialog is still open.
class SourceDialog : public Gtk::Box {
 public:
  explicit SourceDialog(std::function<void(const std::string&)> onPicked)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), _onPicked(std::move(onPicked)) {
    auto* title = Gtk::manage(new Gtk::Label(intl::intl("Bild auswählen")));
    title->get_style_context()->add_class("tk-dialog-title");
    title->set_xalign(0);
    pack_start(*title, false, false);
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    auto add = [&](const std::string& text, std::function<void()> action) {
      auto* button = Gtk::manage(new Gtk::Button(text));
      button->set_relief(Gtk::RELIEF_NONE);
      button->get_style_context()->add_class("tk-text-button");
      toolkit::setAccessible(*button, text, ATK_ROLE_PUSH_BUTTON);
      button->signal_clicked().connect(std::move(action));
      actions->pack_start(*button, false, false);
    };
    add(intl::intl("Foto aufnehmen"), [this] { _start(ImageSource::camera); });
    add(intl::intl("Bild auswählen"), [this] { _start(ImageSource::gallery); });
    add(intl::intl("Abbrechen"), [this] {
      if (auto* host = toolkit::OverlayHost::of(*this)) host->closeDialog();
    });
    pack_start(*actions, false, false);
  }

 private:
  // The guard and a copy of the callback go along, because the spawned task can outlast this
  // widget.
  void _start(ImageSource source) { async::spawn(pickAndCrop(source, this, _liveness.guard(), _onPicked)); }
  std::function<void(const std::string&)> _onPicked;
  async::Liveness _liveness;
};

}  // namespace

std::shared_ptr<ImagePicker> desktopImagePicker() { return std::make_shared<DesktopPicker>(); }

std::shared_ptr<ImageCropper> desktopImageCropper() { return std::make_shared<DesktopCropper>(); }

// Null is allowed for both: without a picker the source buttons do nothing, without a cropper the
// picked file is handed over uncropped. A run that has already started keeps the pair it began
// with.
void setImagePlatform(std::shared_ptr<ImagePicker> newPicker, std::shared_ptr<ImageCropper> newCropper) {
  picker() = std::move(newPicker);
  cropper() = std::move(newCropper);
}

// Without an overlay host no dialog opens and `onPicked` is never called.
void showImagePickerDialog(Gtk::Widget& context, std::function<void(const std::string&)> onPicked) {
  auto* host = toolkit::OverlayHost::of(context);
  if (!host) return;
  toolkit::DialogOptions options;
  options.accessibleName = intl::intl("Bild auswählen");
  host->showDialog(Gtk::manage(new SourceDialog(std::move(onPicked))), options);
}

}  // namespace tavik
