// The signature section of the lesson pages: a card "Unterschrift von {firstname} {surname}"
// with the current signature's picture (a StoredSignatureImage); a tap opens the full-screen drawing page of the same
// title, whose "Speichern" hands the drawing as PNG to the save operation. Where an external
// signature pad's service answers, the tap opens the pad's page instead, which hands on the
// pad's picture the same way and still offers the drawing page.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "models/models/communication.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/drawing/drawing_canvas.h"
#include "widgets/mydrivingschool/L17/signature_pad.h"
#include "widgets/mydrivingschool/L17/stored_signature_image.h"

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
  // `active` and `select` would keep one signer's pad active at a time; the pad's page, over
  // the lesson until it closes, does that by itself.
  bool active = false;
  std::function<void(std::string)> select;
  // Whether the pad's service answers, asked at each tap; without it the card only draws.
  std::function<async::Task<bool>()> padAnswers;
  // The pad the pad page drives; the pad client unless given.
  std::optional<PadAccess> pad;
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
  bool showsSignature() const { return _picture && _picture->showing() != StoredSignatureImage::Showing::nothing; }
  const StoredSignatureImage* picture() const { return _picture; }

 private:
  async::Task<void> _openPadOrDrawingPage();
  void _openDrawingPage();
  void _openPadPage();

  SignatureCardOptions _options;
  Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 8};
  StoredSignatureImage* _picture = nullptr;
  bool _asking = false;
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
