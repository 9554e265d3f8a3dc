// Confetti: paper strips blasted from a point, pulled down by gravity and slowed by the air,
// drawn by cairo in a layer over a window's pages. `ConfettiEmitter` is the particle system
// without a display (time in, particles out); `ConfettiController` says when an emitter plays;
// `ConfettiLayer` draws its emitters on the frame clock, anchored to its corners.
#pragma once

#include <cairo.h>
#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/async/change_notifier.h"
#include "platform/async/clock.h"
#include "platform/async/subscription.h"
#include "platform/async/timer.h"
#include "platform/randomness/random_source.h"
#include "platform/toolkit/color.h"

namespace toolkit {

// Physics in the units of a 60 Hz frame: forces and speeds are logical pixels per frame,
// gravity and drag act once per frame; other frame rates scale the same motion.
struct ConfettiEmitterSettings {
  // The chance that a frame of a play emits `particlesPerEmission` more particles.
  double emissionFrequency = 0.02;
  int particlesPerEmission = 22;
  double minBlastForce = 100;
  double maxBlastForce = 140;
  // Radians, screen coordinates: 0 points right, negative values point up.
  double blastDirection = 0;
  // How far a particle's direction may stray from the blast's, either way (radians).
  double blastSpread = 0.35;
  double gravity = 0.3;
  // The share of its speed a particle loses to the air per frame.
  double particleDrag = 0.05;
  double minWidth = 20, minHeight = 10;
  double maxWidth = 30, maxHeight = 15;
};

struct ConfettiParticle {
  double x = 0, y = 0;
  double vx = 0, vy = 0;
  double width = 0, height = 0;
  double angle = 0, spin = 0;
  // The strip tumbles: its drawn width follows cos(flip).
  double flip = 0, flipSpeed = 0;
  Color color;
};

struct ConfettiBounds {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

class ConfettiEmitter {
 public:
  // Frames longer than this count as a low frame rate: no emission on them.
  static constexpr double kLowFrameRateSeconds = 1.0 / 30;
  // A longer pause (a window hidden, a busy loop) advances the particles this far only.
  static constexpr double kMaxStepSeconds = 0.05;

  ConfettiEmitter(ConfettiEmitterSettings settings, randomness::RandomSource& random);

  const ConfettiEmitterSettings& settings() const { return _settings; }
  void setOrigin(double x, double y);

  // Emits while `emitting` is true: one emission at once on the first frame of a play, then
  // each frame by `emissionFrequency`.
  void setEmitting(bool emitting);
  bool emitting() const { return _emitting; }
  bool active() const { return _emitting || !_particles.empty(); }

  // Advances by `seconds`; particles below `floor` (and falling) or far beside the window go.
  void step(double seconds, double width, double floor);
  void emit();

  const std::vector<ConfettiParticle>& particles() const { return _particles; }
  std::uint64_t emissions() const { return _emissions; }
  // The area the particles cover now (each strip's diagonal around its centre).
  ConfettiBounds bounds() const;
  void paint(cairo_t* cr) const;

 private:
  ConfettiEmitterSettings _settings;
  randomness::RandomSource& _random;
  double _x = 0, _y = 0;
  bool _emitting = false;
  bool _firstFrame = false;
  std::uint64_t _emissions = 0;
  std::vector<ConfettiParticle> _particles;
};

// When an emitter plays: `play` starts it for the duration, then it stops by itself.
class ConfettiController : public async::ChangeNotifier {
 public:
  enum class State { stopped, playing };

  explicit ConfettiController(async::Duration duration, async::Clock& clock = async::defaultClock())
      : _duration(duration), _timer(clock) {}

  State state() const { return _state; }
  async::Duration duration() const { return _duration; }
  // How often a play was started, for whoever waits for one.
  std::uint64_t plays() const { return _plays; }
  // A play while playing starts the duration anew.
  void play();
  void stop();

 private:
  async::Duration _duration;
  async::Timer _timer;
  State _state = State::stopped;
  std::uint64_t _plays = 0;
};

enum class ConfettiCorner { bottomLeft, bottomRight };

// Transparent and without a window of its own, so it takes no input where its owner's overlay
// passes input through; hidden while nothing flies; drawing is clipped to its allocation. Only
// the area the particles cover is redrawn per frame.
class ConfettiLayer : public Gtk::Box {
 public:
  explicit ConfettiLayer(randomness::RandomSource& random);
  ~ConfettiLayer() override;

  // The emitter stands at `corner` and emits while `controller` plays.
  void addEmitter(ConfettiController& controller, ConfettiEmitterSettings settings, ConfettiCorner corner);
  const std::vector<std::unique_ptr<ConfettiEmitter>>& emitters() const { return _emitters; }
  bool running() const { return _tick != 0; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  struct Binding {
    ConfettiController* controller;
    ConfettiEmitter* emitter;
    ConfettiCorner corner;
  };
  void _follow(const Binding& binding);
  void _placeEmitters();
  void _start();
  bool _onTick(gint64 frameTimeUs);
  void _queueBounds(const ConfettiBounds& bounds);

  randomness::RandomSource& _random;
  std::vector<std::unique_ptr<ConfettiEmitter>> _emitters;
  std::vector<Binding> _bindings;
  std::vector<async::Subscription> _subscriptions;
  guint _tick = 0;
  gint64 _lastFrameUs = 0;
};

}  // namespace toolkit
