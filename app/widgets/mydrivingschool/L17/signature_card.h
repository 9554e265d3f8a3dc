// The signature section of the lesson pages: a card "Unterschrift von {firstname} {surname}"
// with the current signature's picture; a tap opens the full-screen drawing page of the same
// title, whose "Speichern" hands the drawing as PNG to the save operation.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "models/models/communication.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/drawing/drawing_canvas.h"

namespace mydrivingschool {

// The card's title, in the user's language.
std::string signatureTitle(const std::string& firstname, const std::string& surname);

struct SignatureCardOptions {
  // The current signature; null or without a file while there is none.
  std::shared_ptr<models::V2Image> signature;
  // Handed back to `save` as it is.
  std::any stateHolder;
  std::string firstname;
  std::string surname;
  std::string signerID;
  // `active` and `select` serve an external signature pad, which this desktop never drives.
  bool active = false;
  std::function<void(std::string)> select;
  // Called on the main loop with the state holder and the PNG bytes of the drawing.
  std::function<void(std::any, std::string)> save;
  // The bytes of a signature file by URL (none when it cannot be had); by default the
  // logbook's signature store, which downloads on a miss.
  std::function<async::Task<std::optional<std::string>>(std::string)> loadImage;
};

class SignatureCardWrapperLegacy : public Gtk::Button {
 public:
  explicit SignatureCardWrapperLegacy(SignatureCardOptions options);

  // The picture shown: none while the signature loads or when there is none.
  bool showsSignature() const { return _shown; }

 private:
  async::Task<void> _loadSignature(std::string url);
  void _openDrawingPage();

  SignatureCardOptions _options;
  Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Image _picture;
  bool _shown = false;
  async::Liveness _liveness;
};

// The full-screen drawing page: the title in the app bar with "Rückgängig", "Wiederholen" and
// "Löschen", the canvas, and "Speichern", which hands the PNG to `onSave` (only when there is
// ink) and closes the page.
class SignatureDrawingPage : public Gtk::Box {
 public:
  SignatureDrawingPage(std::string title, std::function<void(std::string)> onSave);
  drawing::DrawingCanvas& canvas() { return _canvas; }

 private:
  void _update();

  drawing::DrawingCanvas _canvas;
  Gtk::Button _undo, _redo, _clear, _save;
  std::function<void(std::string)> _onSave;
};

}  // namespace mydrivingschool
