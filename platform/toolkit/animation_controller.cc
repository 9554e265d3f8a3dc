/*
 * Turns clock time into a value between 0 and 1, with the ticker only saying when to look. A run
 * notes its start value, target, length and start time; each tick computes the value afresh from
 * these, so late or dropped frames don't slow it down. Every run ends in `setValue`, which stops
 * the ticker and reports the final status.
 */
#include "platform/toolkit/animation_controller.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

void FrameTicker::start(std::function<void()> onTick) {
  stop();
  _onTick = std::move(onTick);
  _id = gtk_widget_add_tick_callback(
      _widget.gobj(),
      [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
        auto* self = static_cast<FrameTicker*>(data);
        // The callback may stop this ticker; keep the function alive for the call.
        auto onTick = self->_onTick;
        onTick();
        return G_SOURCE_CONTINUE;
      },
      this, nullptr);
}

void FrameTicker::stop() {
  // A widget GTK destroyed has dropped its tick callbacks with its object.
  if (_id != 0 && _widget.gobj()) gtk_widget_remove_tick_callback(_widget.gobj(), _id);
  _id = 0;
}

AnimationController::AnimationController(async::Duration duration, std::unique_ptr<Ticker> ticker, async::Clock& clock)
    : _duration(duration), _ticker(std::move(ticker)), _clock(clock) {}

AnimationController::~AnimationController() { _ticker->stop(); }

void AnimationController::forward() {
  // The status changes before the run, so even a jump at once reports forward and then completed.
  _setStatus(AnimationStatus::forward);
  _run(1.0);
}

void AnimationController::reverse() {
  _setStatus(AnimationStatus::reverse);
  _run(0.0);
}

void AnimationController::stop() {
  _ticker->stop();
  _running = false;
}

void AnimationController::setValue(double value) {
  // Stopping first means handlers of the signals below already see `isAnimating()` as false.
  stop();
  value = std::clamp(value, 0.0, 1.0);
  const bool changed = value != _value;
  _value = value;
  if (changed) _valueChanged.emit();
  if (value == 0.0) _setStatus(AnimationStatus::dismissed);
  if (value == 1.0) _setStatus(AnimationStatus::completed);
}

void AnimationController::_run(double target) {
  stop();
  const auto full = target == 0.0 && _reverseDuration ? *_reverseDuration : _duration;
  const double distance = std::abs(target - _value);
  _from = _value;
  _target = target;
  // Scales the duration by the distance left, keeping the speed even: from 0.25 to 1 with 200 ms,
  // the run takes 150 ms.
  _runLength = async::Duration(std::llround(double(full.count()) * distance));
  // Covers a zero duration and a value already at its target, and keeps `_tick` from dividing by
  // zero.
  if (_runLength.count() <= 0) {
    setValue(target);
    return;
  }
  _startedAt = _clock.now();
  _running = true;
  _ticker->start([this] { _tick(); });
}

void AnimationController::_tick() {
  const double elapsed = double((_clock.now() - _startedAt).count()) / double(_runLength.count());
  if (elapsed >= 1.0) {
    setValue(_target);
    return;
  }
  // In the run from 0.25 to 1 over 150 ms, 75 ms gives 0.25 + 0.75 * 0.5 = 0.625.
  const double value = _from + (_target - _from) * std::max(elapsed, 0.0);
  if (value == _value) return;
  _value = value;
  _valueChanged.emit();
}

void AnimationController::_setStatus(AnimationStatus status) {
  if (status == _status) return;
  _status = status;
  _statusChanged.emit(status);
}

}  // namespace toolkit
