#include "widgets/tavik/image_picker_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "intl/intl_localizations.h"
#include "platform/async/main_context.h"
#include "platform/async/one_shot.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"

namespace tavik {

namespace {

class DesktopPicker : public ImagePicker {
 public:
  async::Task<std::optional<std::string>> pick(ImageSource source, Gtk::Widget& context) override {
    if (source == ImageSource::camera) co_return std::nullopt;  // no camera source on this desktop
    auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel());
    auto chooser = Gtk::FileChooserNative::create(intl::intl("Bild auswählen"), Gtk::FILE_CHOOSER_ACTION_OPEN);
    if (window) chooser->set_transient_for(*window);
    auto pictures = Gtk::FileFilter::create();
    pictures->add_pixbuf_formats();
    chooser->add_filter(pictures);
    auto done = std::make_shared<async::OneShot>();
    auto answer = std::make_shared<int>(Gtk::RESPONSE_CANCEL);
    chooser->signal_response().connect([done, answer](int response) {
      *answer = response;
      done->fire();
    });
    chooser->show();
    co_await async::untilFired(done);
    if (*answer != Gtk::RESPONSE_ACCEPT) co_return std::nullopt;
    co_return chooser->get_filename();
  }
};

std::shared_ptr<ImagePicker>& picker() {
  static std::shared_ptr<ImagePicker> instance = desktopImagePicker();
  return instance;
}
std::shared_ptr<ImageCropper>& cropper() {
  static std::shared_ptr<ImageCropper> instance;
  return instance;
}

async::Task<void> pickAndCrop(ImageSource source, Gtk::Widget* dialog, async::LivenessGuard alive,
                              std::function<void(const std::string&)> onPicked) {
  auto usedPicker = picker();
  auto usedCropper = cropper();
  if (!usedPicker) co_return;
  auto file = co_await usedPicker->pick(source, *dialog);
  if (!file || !alive) co_return;
  std::optional<std::string> cropped = file;
  // Without a cropper installed the picture is handed over as picked.
  if (usedCropper) cropped = co_await usedCropper->crop(*file, *dialog);
  if (!cropped || !alive) co_return;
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
  void _start(ImageSource source) { async::spawn(pickAndCrop(source, this, _liveness.guard(), _onPicked)); }
  std::function<void(const std::string&)> _onPicked;
  async::Liveness _liveness;
};

}  // namespace

std::shared_ptr<ImagePicker> desktopImagePicker() { return std::make_shared<DesktopPicker>(); }

void setImagePlatform(std::shared_ptr<ImagePicker> newPicker, std::shared_ptr<ImageCropper> newCropper) {
  picker() = std::move(newPicker);
  cropper() = std::move(newCropper);
}

void showImagePickerDialog(Gtk::Widget& context, std::function<void(const std::string&)> onPicked) {
  auto* host = toolkit::OverlayHost::of(context);
  if (!host) return;
  toolkit::DialogOptions options;
  options.accessibleName = intl::intl("Bild auswählen");
  host->showDialog(Gtk::manage(new SourceDialog(std::move(onPicked))), options);
}

}  // namespace tavik
