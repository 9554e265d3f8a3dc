/*
 * Runs a signature on an external pad, from connecting to handing over the picture, and closes the
 * page around it. Mapping the SignaturePad starts its controller, which connects, begins polling,
 * opens the pad and starts the signature. Each poll copies the points and triggers a redraw
 * through `onChanged`; the first poll that finds the pad disconnected delivers the image and,
 * after a delay, reports the end. SignaturePadPage then destroys the pad view before it pops
 * itself, and the controller's destructor cancels what is left on the pad.
 */
#include "widgets/mydrivingschool/L17/signature_pad.h"

#include <gtkmm/label.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "widgets/mydrivingschool/L17/signature_card.h"
#include "widgets/tavik/simple_app_bar.h"

namespace mydrivingschool {

using websockets::Signopad;

// The getters are lambdas that read the client's static state when called. Copying the values here
// would freeze them as they were before the pad had connected.
PadAccess PadAccess::signopad() {
  PadAccess pad;
  pad.connect = [] { return Signopad::connect(); };
  pad.openPad = [] { return Signopad::openPad(); };
  pad.cancelSignature = [] { return Signopad::cancelSignature(); };
  pad.confirmSignature = [] { return Signopad::confirmSignature(); };
  pad.startSignature = [](std::string caption) { return Signopad::startSignature(std::move(caption)); };
  pad.isConnected = [] { return Signopad::isConnected; };
  pad.paintedPoints = [] { return Signopad::paintedPoints; };
  pad.signatureImage = [] { return Signopad::signatureImage; };
  pad.dialogWidth = [] { return Signopad::dialogWidth; };
  pad.dialogHeight = [] { return Signopad::dialogHeight; };
  pad.xResolution = [] { return Signopad::xResolution; };
  return pad;
}

std::vector<drawing::Point> scalePadPoints(const std::vector<websockets::PadPoint>& points, double drawWidth,
                                           std::optional<double> xResolution) {
  std::vector<drawing::Point> scaled;
  // An unknown resolution yields no points, and zero or less is treated the same way, which also
  // rules out a division by zero.
  if (!xResolution || *xResolution <= 0) return scaled;
  // One factor serves both axes, so the writing keeps its proportions: with a width of 400 and a
  // resolution of 800 it is 0.5, and the point (200, 100) lands at (100, 50).
  const double scale = drawWidth / *xResolution;
  for (const auto& p : points) scaled.push_back({p.x * scale, p.y * scale});
  return scaled;
}

SignaturePadController::SignaturePadController(PadAccess pad, std::string caption,
                                               std::function<void(std::vector<std::uint8_t>)> onImage,
                                               std::function<void()> onCancel, async::Clock& clock)
    : _pad(std::move(pad)),
      _caption(std::move(caption)),
      _onImage(std::move(onImage)),
      _onCancel(std::move(onCancel)),
      _clock(clock),
      _polling(clock),
      _cancelLater(clock) {}

SignaturePadController::~SignaturePadController() {
  // Cancels whenever `start` has run, even if the signature has already ended; a controller that
  // never started leaves the pad alone.
  if (_started) async::spawn(_pad.cancelSignature());
}

void SignaturePadController::start() {
  // A second call does nothing, which matters because the view calls this each time it is mapped.
  if (std::exchange(_started, true)) return;
  async::spawn(_run());
}

// Neither this nor `confirm` ends the view. They just send the request; the end is noticed in
// `_poll` once `isConnected` turns false.
void SignaturePadController::cancel() { async::spawn(_pad.cancelSignature()); }
void SignaturePadController::confirm() { async::spawn(_pad.confirmSignature()); }

async::Task<void> SignaturePadController::_run() {
  const auto alive = _liveness.guard();
  // The controller can go away during any of the waits below, so the coroutine works on its own
  // copy of the pad's functions and tests `alive` before touching a member again.
  auto pad = _pad;
  auto& clock = _clock;
  co_await pad.connect();
  if (!alive) co_return;
  // Polling must not begin before `connect` has finished: `_poll` takes a pad that isn't connected
  // for one that is done and would end the signature at once.
  _polling.start(kPollInterval, [this] { _poll(); });
  co_await pad.openPad();
  if (!alive) co_return;
  co_await async::sleepFor(kStartDelay, clock);
  if (!alive) co_return;
  co_await pad.startSignature(_caption);
  if (!alive) co_return;
  const auto width = pad.dialogWidth();
  const auto height = pad.dialogHeight();
  // Both sizes are needed; if one is missing, the area stays unset and the view keeps scaling by
  // its own width.
  if (width && height) _area = std::pair{*width, *height};
  if (onChanged) onChanged();
}

void SignaturePadController::_poll() {
  if (_finished) return;
  if (_pad.isConnected()) {
    _points = _pad.paintedPoints();
    if (onChanged) onChanged();
    return;
  }
  // The flag and the timer are dealt with before the callbacks run, so the image and the end are
  // reported at most once.
  _finished = true;
  _polling.cancel();
  // The picture goes out before the delayed `_onCancel`, so the owner has it before it starts
  // closing. A pad that ended without an image skips this step but still reports the end.
  if (auto image = _pad.signatureImage(); image && _onImage) _onImage(*image);
  _cancelLater.start(kCancelDelay, [this] {
    if (_onCancel) _onCancel();
  });
}

SignaturePad::SignaturePad(std::string firstname, std::string surname,
                           std::function<void(std::vector<std::uint8_t>)> onImage, std::function<void()> onCancel,
                           PadAccess pad, async::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      _controller(std::move(pad), signatureTitle(firstname, surname), std::move(onImage), std::move(onCancel), clock),
      _cancel(intl::intl("Abbrechen")),
      _confirm(intl::intl("Bestätigen")) {
  _area.set_size_request(200, 100);
  _area.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    // Until the pad's area is known, the width the toolkit has allotted stands in for it.
    const double width = _controller.area() ? _controller.area()->first : _area.get_allocated_width();
    const auto points = scalePadPoints(_controller.points(), width, _controller.xResolution());
    if (points.empty()) return true;
    // The ink is built anew at each draw from the controller's latest points; nothing is kept
    // between draws.
    drawing::Drawing ink;
    ink.setPen(0xFF000000, 5);
    ink.begin(points.front());
    for (const auto& p : points) ink.extend(p);
    ink.end();
    ink.paint(cr->cobj());
    return true;
  });
  // This is how a poll reaches the screen: the view takes on the pad's size once known and asks
  // for a redraw, which reads the new points.
  _controller.onChanged = [this] {
    if (auto area = _controller.area())
      _area.set_size_request(static_cast<int>(area->first), static_cast<int>(area->second));
    _area.queue_draw();
  };
  toolkit::setAccessibleName(_area, signatureTitle(firstname, surname));
  pack_start(_area, true, true);
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  buttons->set_halign(Gtk::ALIGN_END);
  buttons->pack_start(_cancel, false, false);
  buttons->pack_start(_confirm, false, false);
  pack_start(*buttons, false, false);
  _cancel.signal_clicked().connect([this] { _controller.cancel(); });
  _confirm.signal_clicked().connect([this] { _controller.confirm(); });
  show_all();
}

void SignaturePad::on_map() {
  Gtk::Box::on_map();
  // Started when first mapped and not in the constructor, so a view that is never shown doesn't
  // open the pad.
  _controller.start();
}

SignaturePadPage::SignaturePadPage(std::string firstname, std::string surname,
                                   std::function<void(std::vector<std::uint8_t>)> onImage, std::function<void()> drawInstead,
                                   PadAccess pad)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _drawInstead(intl::intl("Am Bildschirm unterschreiben")) {
  tavik::SimpleAppBarOptions bar;
  bar.title = Gtk::make_managed<Gtk::Label>(signatureTitle(firstname, surname));
  bar.actions = {&_drawInstead};
  pack_start(*Gtk::make_managed<tavik::SimpleAppBar>(bar), false, false);
  // The pad reports its end a moment after its picture; the page goes with it, once the pad's
  // own callback has returned.
  auto closed = [this] { _leave({}); };
  _pad = std::make_unique<SignaturePad>(std::move(firstname), std::move(surname), std::move(onImage), std::move(closed),
                                        std::move(pad));
  _pad->set_border_width(16);
  pack_start(*_pad, true, true);
  // Leaving the page cancels the signature on the pad (the view going away does).
  _drawInstead.signal_clicked().connect([this, drawInstead = std::move(drawInstead)] { _leave(drawInstead); });
  show_all();
}

void SignaturePadPage::_leave(std::function<void()> then) {
  // The pad's end and the button can both ask to leave. The first one wins, so a single page is
  // popped and the other's `then` is dropped.
  if (_leaving) return;
  _leaving = true;
  auto leave = [this, then = std::move(then)] {
    // The pad's view goes now, not with the page at the end of its way out: going, it closes
    // the pad, which must not meet the next signer's session.
    if (_pad) {
      remove(*_pad);
      _pad.reset();
    }
    // The pop comes before `then`, so the drawing page opens over the lesson and not over this
    // page. `then` belongs to the lambda, which is why it can still be called after the pop.
    if (auto* navigator = toolkit::Navigator::of(*this)) navigator->pop();
    if (then) then();
  };
  // Posted instead of run directly because it destroys the pad view, and `_leave` can be called
  // from a timer callback inside that view's controller.
  async::post(_liveness.guard(), std::move(leave), async::PostPriority::idle);
}

}  // namespace mydrivingschool
