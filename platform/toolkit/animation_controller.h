// An animation value running between 0 and 1 over a duration, advanced once per frame. Time is
// read from the injected async::Clock, so a test with a ManualClock decides where each frame
// lands; the frames come from a Ticker (the widget's GdkFrameClock, or a clock timer where no
// window exists).
#pragma once

#include <gtkmm/widget.h>
#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/async/clock.h"
#include "platform/async/timer.h"

namespace toolkit {

// Calls back once per frame while started.
class Ticker {
 public:
  virtual ~Ticker() = default;
  virtual void start(std::function<void()> onTick) = 0;
  virtual void stop() = 0;
};

// Frames of the widget's GdkFrameClock (only while the widget is mapped).
class FrameTicker final : public Ticker {
 public:
  explicit FrameTicker(Gtk::Widget& widget) : _widget(widget) {}
  ~FrameTicker() override { stop(); }
  void start(std::function<void()> onTick) override;
  void stop() override;

 private:
  Gtk::Widget& _widget;
  guint _id = 0;
  std::function<void()> _onTick;
};

// A tick every `period` on the clock's timers: for controllers without a widget.
class ClockTicker final : public Ticker {
 public:
  explicit ClockTicker(async::Clock& clock, async::Duration period = async::Duration(16'667))
      : _timer(clock), _period(period) {}
  void start(std::function<void()> onTick) override { _timer.start(_period, std::move(onTick)); }
  void stop() override { _timer.cancel(); }

 private:
  async::RepeatingTimer _timer;
  async::Duration _period;
};

enum class AnimationStatus { dismissed, forward, reverse, completed };

class AnimationController {
 public:
  AnimationController(async::Duration duration, std::unique_ptr<Ticker> ticker, async::Clock& clock = async::defaultClock());
  AnimationController(const AnimationController&) = delete;
  AnimationController& operator=(const AnimationController&) = delete;
  ~AnimationController();

  double value() const { return _value; }
  AnimationStatus status() const { return _status; }
  bool isAnimating() const { return _running; }
  async::Duration duration() const { return _duration; }
  void setDuration(async::Duration duration) { _duration = duration; }
  // When set, reverse() runs over this duration instead.
  void setReverseDuration(async::Duration duration) { _reverseDuration = duration; }

  // Runs towards 1 (forward) or 0 (reverse) from the current value, taking the share of the
  // duration that is left. A zero duration jumps there at once.
  void forward();
  void reverse();
  // Stops where it is; the status stays what it was.
  void stop();
  // Jumps to `value` (clamped), stopping any run; the status becomes dismissed at 0, completed
  // at 1 and otherwise keeps its direction.
  void setValue(double value);

  // Emitted on every change of value, and on every change of status.
  sigc::signal<void()>& signalValue() { return _valueChanged; }
  sigc::signal<void(AnimationStatus)>& signalStatus() { return _statusChanged; }

 private:
  void _run(double target);
  void _tick();
  void _setStatus(AnimationStatus status);

  async::Duration _duration;
  std::optional<async::Duration> _reverseDuration;
  std::unique_ptr<Ticker> _ticker;
  async::Clock& _clock;
  double _value = 0.0;
  double _from = 0.0;
  double _target = 0.0;
  async::MonotonicTime _startedAt{};
  async::Duration _runLength{};
  bool _running = false;
  AnimationStatus _status = AnimationStatus::dismissed;
  sigc::signal<void()> _valueChanged;
  sigc::signal<void(AnimationStatus)> _statusChanged;
};

}  // namespace toolkit
