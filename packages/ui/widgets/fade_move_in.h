// Entrances: a child that fades in while it rises into place after a delay (`FadeMoveIn`), and a
// column whose children do so one after another (`StaggeredFadeIn`).
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/timer.h"
#include "platform/toolkit/animation_controller.h"

namespace ui {

// After `delay` the child fades in over `duration` (ease-out cubic) while it moves up from
// `riseDistance` below its place; its place in the layout never changes. Removed before the
// delay has passed, it never starts and never calls `onFinished`.
class FadeMoveIn : public Gtk::Box {
 public:
  // `child` is managed.
  FadeMoveIn(Gtk::Widget* child, async::Duration delay, async::Duration duration, double riseDistance,
             std::function<void()> onFinished = {}, async::Clock& clock = async::defaultClock());
  ~FadeMoveIn() override;

  Gtk::Widget* child() const { return _child; }
  async::Duration delay() const { return _delay; }
  bool started() const { return _started; }
  bool finished() const { return _finished; }
  // The curved value: the opacity.
  double value() const;
  // How far the child is drawn below its place now.
  double offset() const { return (1.0 - value()) * _riseDistance; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void _start();
  void _apply();

  Gtk::Widget* _child;
  async::Duration _delay;
  double _riseDistance;
  std::function<void()> _onFinished;
  async::Timer _delayTimer;
  toolkit::AnimationController _controller;
  bool _started = false;
  bool _finished = false;
};

// The delays of the children's entrances: the first after `initialDelay` + 200 ms, each further
// one 50 ms after the one before.
std::vector<async::Duration> staggeredDelays(async::Duration initialDelay, std::size_t count);

// A column centred on its main axis. While animating, each child enters with a FadeMoveIn of
// 800 ms rising 100 at the staggered delays; once the last has entered, `onFinished` gets the
// animate flag and the children stand unwrapped. With animate unset they simply stand there.
class StaggeredFadeIn : public Gtk::Box {
 public:
  // `children` are managed.
  StaggeredFadeIn(async::Duration initialDelay, std::vector<Gtk::Widget*> children, bool animate,
                  std::function<void(bool)> onFinished = {}, async::Clock& clock = async::defaultClock());
  ~StaggeredFadeIn() override;

  // The owner's new animate flag: a switch from unset to set starts the entrance again.
  void setAnimate(bool animate);
  bool animating() const { return _animating; }
  // The entrances of the children while animating, else empty.
  const std::vector<FadeMoveIn*>& entrances() const { return _entrances; }
  const std::vector<Gtk::Widget*>& items() const { return _children; }

  static constexpr auto kDuration = std::chrono::milliseconds(800);
  static constexpr double kRise = 100;

 private:
  void _build();
  void _lastEntered();
  void _detachAll();

  async::Duration _initialDelay;
  std::vector<Gtk::Widget*> _children;
  bool _animate;
  bool _animating;
  std::function<void(bool)> _onFinished;
  async::Clock& _clock;
  Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 0};
  std::vector<FadeMoveIn*> _entrances;
};

}  // namespace ui
