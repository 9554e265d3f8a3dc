// The dialog that picks one picture and has it cropped: "Bild auswählen" with the camera, the
// picture files and "Abbrechen". Picker and cropper are the platform's; a cancel in either
// leaves the dialog open and hands nothing over.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"

namespace tavik {

enum class ImageSource { camera, gallery };

class ImagePicker {
 public:
  virtual ~ImagePicker() = default;
  // One picture's file from the source, none when cancelled or unavailable.
  virtual async::Task<std::optional<std::string>> pick(ImageSource source, Gtk::Widget& context) = 0;
};

class ImageCropper {
 public:
  virtual ~ImageCropper() = default;
  // The cropped picture's file, none when cancelled.
  virtual async::Task<std::optional<std::string>> crop(std::string file, Gtk::Widget& context) = 0;
};

// This desktop's picker: GTK's file chooser for picture files; no camera (nothing comes back).
std::shared_ptr<ImagePicker> desktopImagePicker();

// This desktop's cropper: the picture with a crop frame in a dialog over the window ("Abbrechen",
// "Speichern"); the kept part is written as PNG into the program's folder.
std::shared_ptr<ImageCropper> desktopImageCropper();

// The platforms in use; tests put fakes here.
void setImagePlatform(std::shared_ptr<ImagePicker> picker, std::shared_ptr<ImageCropper> cropper);

// Opens the source dialog over `context`'s window. `onPicked` gets the cropped file, after the
// dialog has closed.
void showImagePickerDialog(Gtk::Widget& context, std::function<void(const std::string& file)> onPicked);

}  // namespace tavik
