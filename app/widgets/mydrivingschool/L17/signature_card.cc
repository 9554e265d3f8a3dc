/*
 * Shows a signer's stored signature on a clickable card and collects a new one, drawn on screen or
 * written on an external pad. A click first asks whether the pad's service answers, if the options
 * can ask, and then pushes the matching page on the nearest navigator. Both pages end in the same
 * `save` callback with the caller's state holder and the picture's bytes. The callbacks given to
 * the pages carry copies of what they need, because they run long after the click and without the
 * card.
 */
#include "widgets/mydrivingschool/L17/signature_card.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "ui/widgets/page_routes.h"
#include "widgets/tavik/simple_app_bar.h"

namespace mydrivingschool {

namespace {

constexpr int kPictureHeight = 120;
constexpr std::uint32_t kInk = 0xFF000000;
constexpr double kPenWidth = 5;

}  // namespace

// The names are passed by placeholder, so a translation can put them in a different order.
std::string signatureTitle(const std::string& firstname, const std::string& surname) {
  return intl::intl("Unterschrift von {firstname} {surname}", {{"firstname", firstname}, {"surname", surname}});
}

SignatureCardWrapperLegacy::SignatureCardWrapperLegacy(SignatureCardOptions options) : _options(std::move(options)) {
  get_style_context()->add_class("card");
  set_relief(Gtk::RELIEF_NONE);
  const std::string title = signatureTitle(_options.firstname, _options.surname);
  auto* heading = Gtk::make_managed<Gtk::Label>(title);
  heading->set_xalign(0);
  heading->get_style_context()->add_class("heading");
  _column.pack_start(*heading, false, false);
  StoredSignatureImageOptions picture;
  picture.load = _options.loadImage;  // the signature store unless given
  picture.height = kPictureHeight;
  // A missing signature becomes an empty URL, for which StoredSignatureImage settles at once
  // without loading.
  const std::string url = _options.signature ? _options.signature->url : std::string();
  _picture = Gtk::make_managed<StoredSignatureImage>(url, picture);
  _picture->set_size_request(-1, kPictureHeight);
  _column.pack_start(*_picture, false, false);
  // The drawing page takes strokes from a pointer only: say so before the press, to everyone.
  const std::string hint = intl::intl("Auf dem Bildschirm mit Maus, Touchpad oder Stift unterschreiben");
  auto* hintLabel = Gtk::make_managed<Gtk::Label>(hint);
  hintLabel->set_xalign(0);
  hintLabel->set_line_wrap(true);
  _column.pack_start(*hintLabel, false, false);
  _column.set_border_width(16);
  add(_column);
  toolkit::setAccessibleName(*this, title);
  // The hint is also set as the accessible description, so a screen reader can announce it with
  // the button and not just as a separate label.
  atk_object_set_description(gtk_widget_get_accessible(GTK_WIDGET(gobj())), hint.c_str());
  signal_clicked().connect([this] {
    // Without a pad to ask about, the drawing page opens directly. Otherwise `_asking` swallows
    // further clicks until the answer is in; without it, a double click would ask twice and could
    // push two pages.
    if (!_options.padAnswers) return _openDrawingPage();
    if (_asking) return;
    _asking = true;
    async::spawn(_openPadOrDrawingPage());
  });
  show_all();
}

namespace {

using SaveSignature = std::function<void(std::any, std::string)>;

// Takes values instead of the card because the pad page's `drawInstead` calls it too, at a time
// when the card need not exist. The holder is bound here, so SignatureDrawingPage deals with
// nothing but a function taking the PNG.
void pushDrawingPage(toolkit::Navigator& navigator, std::string title, SaveSignature save, std::any holder) {
  navigator.push(std::make_unique<ui::FadePageRoute>([title, save, holder] {
    return Gtk::make_managed<SignatureDrawingPage>(title, [save, holder](std::string png) {
      if (save) save(holder, std::move(png));
    });
  }));
}

}  // namespace

async::Task<void> SignatureCardWrapperLegacy::_openPadOrDrawingPage() {
  // The guard is taken before the first suspension, since the card can be destroyed while the
  // service is being asked. `asked` is a local copy for the same reason: the callable has to
  // outlast the call even if `_options` goes.
  const auto alive = _liveness.guard();
  auto asked = _options.padAnswers;
  const bool answers = co_await asked();
  if (!alive) co_return;
  // Touching a member is allowed only after the `alive` test. The flag is cleared before a page
  // opens, so a later click asks the service afresh.
  _asking = false;
  if (answers) _openPadPage();
  else _openDrawingPage();
}

void SignatureCardWrapperLegacy::_openDrawingPage() {
  auto* navigator = toolkit::Navigator::of(*this);
  if (!navigator) return;
  pushDrawingPage(*navigator, signatureTitle(_options.firstname, _options.surname), _options.save, _options.stateHolder);
}

void SignatureCardWrapperLegacy::_openPadPage() {
  auto* navigator = toolkit::Navigator::of(*this);
  if (!navigator) return;
  const std::string firstname = _options.firstname, surname = _options.surname;
  const std::string title = signatureTitle(firstname, surname);
  auto save = _options.save;
  auto holder = _options.stateHolder;
  // The pad is settled at the click: the one from the options, or else the real client.
  const PadAccess pad = _options.pad ? *_options.pad : PadAccess::signopad();
  navigator->push(std::make_unique<ui::FadePageRoute>([=] {
    auto onImage = [save, holder](std::vector<std::uint8_t> bytes) {
      // The pad delivers a byte vector while `save` takes a string; the bytes are carried over one
      // for one, so the receiver sees the same form as from the drawing page.
      if (save) save(holder, std::string(bytes.begin(), bytes.end()));
    };
    // The navigator is captured and not looked up later, because this runs after the pad page has
    // been popped.
    auto drawInstead = [navigator, title, save, holder] { pushDrawingPage(*navigator, title, save, holder); };
    return Gtk::make_managed<SignaturePadPage>(firstname, surname, onImage, drawInstead, pad);
  }));
}

SignatureDrawingPage::SignatureDrawingPage(std::string title, std::function<void(std::string)> onSave)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _undo(intl::intl("Rückgängig")),
      _redo(intl::intl("Wiederholen")),
      _clear(intl::intl("Löschen")),
      _save(intl::intl("Speichern")),
      _onSave(std::move(onSave)) {
  auto* heading = Gtk::make_managed<Gtk::Label>(title);
  tavik::SimpleAppBarOptions bar;
  bar.title = heading;
  bar.actions = {&_undo, &_redo, &_clear};
  pack_start(*Gtk::make_managed<tavik::SimpleAppBar>(bar), false, false);
  _canvas.setPen(kInk, kPenWidth);
  toolkit::setAccessibleName(_canvas, title);
  // The signature is drawn on white; the picture handed on stays transparent around the ink.
  auto* paper = Gtk::make_managed<Gtk::EventBox>();
  paper->override_background_color(Gdk::RGBA("white"));
  paper->add(_canvas);
  pack_start(*paper, true, true);
  _save.get_style_context()->add_class("suggested-action");
  _save.set_margin_top(8);
  _save.set_margin_bottom(8);
  _save.set_margin_start(16);
  _save.set_margin_end(16);
  pack_start(_save, false, false);

  _undo.signal_clicked().connect([this] { _canvas.undo(); });
  _redo.signal_clicked().connect([this] { _canvas.redo(); });
  _clear.signal_clicked().connect([this] { _canvas.clear(); });
  _save.signal_clicked().connect([this] {
    // The button is insensitive while the canvas is empty, but a click emitted from code ignores
    // that, so the rule is checked here as well.
    if (_canvas.drawing().empty()) return;
    // The picture and the callback are moved into locals before the pop, which can destroy this
    // page together with `_canvas` and `_onSave`. From the pop on, no member may be used.
    const std::string png = _canvas.toPng();
    auto onSave = _onSave;
    if (auto* navigator = toolkit::Navigator::of(*this)) navigator->pop();
    if (onSave) onSave(png);
  });
  _canvas.signalChanged().connect([this] { _update(); });
  // The canvas has not signalled a change yet, so the buttons get their first state here: with no
  // ink, clearing and saving are disabled.
  _update();
  show_all();
}

void SignatureDrawingPage::_update() {
  _undo.set_sensitive(_canvas.drawing().canUndo());
  _redo.set_sensitive(_canvas.drawing().canRedo());
  _clear.set_sensitive(!_canvas.drawing().empty());
  _save.set_sensitive(!_canvas.drawing().empty());
}

}  // namespace mydrivingschool
