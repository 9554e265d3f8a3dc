// The signature view for an external signature pad: it opens the pad, starts a signature with
// its caption, shows the pen points as they arrive and hands the pad's image on.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/async/timer.h"
#include "platform/drawing/drawing.h"
#include "utils/network/websockets/signopad.h"

namespace mydrivingschool {

// What the view uses of the pad client; `signopad()` is the real one, tests pass a stand-in.
struct PadAccess {
  std::function<async::Task<void>()> connect, openPad, cancelSignature, confirmSignature;
  std::function<async::Task<void>(std::string)> startSignature;
  std::function<bool()> isConnected;
  std::function<std::vector<websockets::PadPoint>()> paintedPoints;
  std::function<std::optional<std::vector<std::uint8_t>>()> signatureImage;
  std::function<std::optional<double>()> dialogWidth, dialogHeight, xResolution;

  static PadAccess signopad();
};

// The pad's points in the view: scaled by the drawing width over the pad's x resolution; none
// while the resolution is unknown.
std::vector<drawing::Point> scalePadPoints(const std::vector<websockets::PadPoint>& points, double drawWidth,
                                           std::optional<double> xResolution);

// The view's rules, without the toolkit. `start` (on the first build) connects, opens the pad,
// waits 100 ms and starts the signature; from the connection on it polls every 100 ms, copying
// the points while the pad is connected. Once it is not, the image (when there is one) goes to
// `onImage` and 100 ms later `onCancel` tells the owner. Going away cancels the signature.
class SignaturePadController {
 public:
  static constexpr auto kPollInterval = std::chrono::milliseconds(100);
  static constexpr auto kStartDelay = std::chrono::milliseconds(100);
  static constexpr auto kCancelDelay = std::chrono::milliseconds(100);

  SignaturePadController(PadAccess pad, std::string caption, std::function<void(std::vector<std::uint8_t>)> onImage,
                         std::function<void()> onCancel, async::Clock& clock = async::defaultClock());
  ~SignaturePadController();

  void start();
  void cancel();
  void confirm();

  const std::vector<websockets::PadPoint>& points() const { return _points; }
  // The pad's drawing area, known once the signature started.
  std::optional<std::pair<double, double>> area() const { return _area; }
  std::optional<double> xResolution() const { return _pad.xResolution ? _pad.xResolution() : std::nullopt; }

  // After the points or the area changed.
  std::function<void()> onChanged;

 private:
  async::Task<void> _run();
  void _poll();

  PadAccess _pad;
  std::string _caption;
  std::function<void(std::vector<std::uint8_t>)> _onImage;
  std::function<void()> _onCancel;
  async::Clock& _clock;
  async::RepeatingTimer _polling;
  async::Timer _cancelLater;
  std::vector<websockets::PadPoint> _points;
  std::optional<std::pair<double, double>> _area;
  bool _started = false;
  bool _finished = false;
  async::Liveness _liveness;
};

// The view: the points drawn with a black pen of width 5 at the pad's area, and the cancel and
// confirm buttons.
class SignaturePad : public Gtk::Box {
 public:
  SignaturePad(std::string firstname, std::string surname, std::function<void(std::vector<std::uint8_t>)> onImage,
               std::function<void()> onCancel, PadAccess pad = PadAccess::signopad(),
               async::Clock& clock = async::defaultClock());

  SignaturePadController& controller() { return _controller; }

 protected:
  void on_map() override;

 private:
  SignaturePadController _controller;
  Gtk::DrawingArea _area;
  Gtk::Button _cancel, _confirm;
};

// The page of a signature written on the external pad: the title in the app bar with the way
// to sign on the screen instead, and the pad's view. `onImage` receives the pad's picture; when
// the pad is done (confirmed, cancelled or gone) the page closes itself. `drawInstead` runs once
// the page has closed for the drawing page. Being a page of its own over the lesson, it is the
// one pad in use until it closes.
class SignaturePadPage : public Gtk::Box {
 public:
  SignaturePadPage(std::string firstname, std::string surname, std::function<void(std::vector<std::uint8_t>)> onImage,
                   std::function<void()> drawInstead, PadAccess pad = PadAccess::signopad());

 private:
  // Closes the page on the next turn of the loop, then runs `then`.
  void _leave(std::function<void()> then);

  Gtk::Button _drawInstead;
  std::unique_ptr<SignaturePad> _pad;  // until the page leaves
  bool _leaving = false;
  async::Liveness _liveness;
};

}  // namespace mydrivingschool
