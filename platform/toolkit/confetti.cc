/*
 * Simulates tumbling paper strips and draws them in a GTK layer. A controller changes state and
 * notifies; the layer's listener then switches the bound emitter on or off and, for a play, starts
 * the tick callback. Each tick places the emitters, steps their particles and queues the areas
 * covered before and after the step for on_draw to paint. The tick goes on while an emitter is
 * emitting or still has particles, then removes itself and hides the layer. The emitters of a
 * layer share one random source, so the order of draws affects what each gets.
 */
#include "platform/toolkit/confetti.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

// A blast force of 100 starts a strip at 25 logical pixels per frame.
constexpr double kSpeedPerForce = 0.25;
constexpr double kFramesPerSecond = 60;

double between(randomness::RandomSource& random, double low, double high) { return low + (high - low) * random.unit(); }

// Bright paper colours: any hue, strong and light.
Color randomColor(randomness::RandomSource& random) {
  // HSV to RGB: the hue circle has six sectors and f is the place within one; p, q and t are the
  // lowest, falling and rising channel values. h = 1.5 gives sector 1 and f = 0.5: green is full,
  // blue lowest and red halfway between them.
  const double h = random.unit() * 6;
  const double s = between(random, 0.65, 1.0);
  const double v = between(random, 0.85, 1.0);
  const int sector = int(h) % 6;
  const double f = h - std::floor(h);
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r = v, g = t, b = p;
  switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  return Color::fromArgb(255, int(r * 255), int(g * 255), int(b * 255));
}

// Radius of a circle that holds the strip at every rotation, plus one pixel of margin: 30 by 15
// gives about 17.8.
double reach(const ConfettiParticle& particle) { return std::hypot(particle.width, particle.height) / 2 + 1; }

}  // namespace

ConfettiEmitter::ConfettiEmitter(ConfettiEmitterSettings settings, randomness::RandomSource& random)
    : _settings(settings), _random(random) {}

void ConfettiEmitter::setOrigin(double x, double y) {
  _x = x;
  _y = y;
}

void ConfettiEmitter::setEmitting(bool emitting) {
  // Only the change from off to on arms the immediate emission, so replaying during a play adds no
  // extra burst.
  if (emitting && !_emitting) _firstFrame = true;
  _emitting = emitting;
}

void ConfettiEmitter::emit() {
  ++_emissions;
  // A negative count would turn into a huge size in the cast; the loop below simply skips it.
  _particles.reserve(_particles.size() + std::size_t(std::max(0, _settings.particlesPerEmission)));
  for (int i = 0; i < _settings.particlesPerEmission; ++i) {
    ConfettiParticle particle;
    particle.x = _x;
    particle.y = _y;
    const double direction = _settings.blastDirection + between(_random, -_settings.blastSpread, _settings.blastSpread);
    // The default forces of 100 to 140 give 25 to 35 pixels per frame.
    const double speed = between(_random, _settings.minBlastForce, _settings.maxBlastForce) * kSpeedPerForce;
    particle.vx = std::cos(direction) * speed;
    particle.vy = std::sin(direction) * speed;
    particle.width = between(_random, _settings.minWidth, _settings.maxWidth);
    particle.height = between(_random, _settings.minHeight, _settings.maxHeight);
    particle.angle = between(_random, 0, 2 * M_PI);
    particle.spin = between(_random, -0.2, 0.2);
    particle.flip = between(_random, 0, 2 * M_PI);
    particle.flipSpeed = between(_random, 0.08, 0.3);
    particle.color = randomColor(_random);
    _particles.push_back(particle);
  }
}

void ConfettiEmitter::step(double seconds, double width, double floor) {
  if (_emitting) {
    // The first emission ignores both chance and frame length, so a play shows something even when
    // it begins on a slow frame.
    if (std::exchange(_firstFrame, false)) emit();
    else if (seconds <= kLowFrameRateSeconds && _random.unit() < _settings.emissionFrequency) emit();
  }
  // Converts time to 60 Hz frames: 1/60 s is 1, and anything from 0.05 s up is 3. A zero or
  // negative step may still have emitted above, but moves nothing.
  const double frames = std::clamp(seconds, 0.0, kMaxStepSeconds) * kFramesPerSecond;
  if (frames <= 0) return;
  // Drag compounds while gravity adds up: with the defaults, two frames keep 0.95 squared, 0.9025,
  // of the speed and add 0.6 downwards.
  const double keep = std::pow(1 - std::clamp(_settings.particleDrag, 0.0, 1.0), frames);
  const double fall = _settings.gravity * frames;
  for (auto& particle : _particles) {
    particle.vx *= keep;
    // Speeds change before positions, so the new speed already carries this step.
    particle.vy = particle.vy * keep + fall;
    particle.x += particle.vx * frames;
    particle.y += particle.vy * frames;
    particle.angle += particle.spin * frames;
    particle.flip += particle.flipSpeed * frames;
  }
  // Dropping strips that are out of view is also what lets active() turn false and the layer's
  // tick end.
  std::erase_if(_particles, [&](const ConfettiParticle& particle) {
    const double r = reach(particle);
    // A strip under the floor that is still rising stays, since it may come back into view.
    const bool below = particle.vy > 0 && particle.y - r > floor;
    // Leaves one full width of slack on either side: for a width of 800, strips go left of -800 or
    // right of 1600.
    const bool beside = particle.x + r < -width || particle.x - r > 2 * width;
    return below || beside;
  });
}

ConfettiBounds ConfettiEmitter::bounds() const {
  ConfettiBounds bounds;
  bool first = true;
  for (const auto& particle : _particles) {
    const double r = reach(particle);
    // The first strip seeds the box; growing it from zeros would always stretch it to the layer's
    // top left corner. Without particles the zeros stay and empty() is true.
    if (first) {
      bounds = {particle.x - r, particle.y - r, particle.x + r, particle.y + r};
      first = false;
      continue;
    }
    bounds.x0 = std::min(bounds.x0, particle.x - r);
    bounds.y0 = std::min(bounds.y0, particle.y - r);
    bounds.x1 = std::max(bounds.x1, particle.x + r);
    bounds.y1 = std::max(bounds.y1, particle.y + r);
  }
  return bounds;
}

void ConfettiEmitter::paint(cairo_t* cr) const {
  for (const auto& particle : _particles) {
    const double tumble = std::cos(particle.flip);
    // Edge-on: nothing to see this frame.
    if (std::fabs(tumble) < 0.02) continue;
    cairo_save(cr);
    cairo_translate(cr, particle.x, particle.y);
    cairo_rotate(cr, particle.angle);
    // Scaling after the rotation squeezes the strip along its own width. A negative factor mirrors
    // it, which a centred rectangle does not show; a factor of 0 would put the cairo context into
    // an error state, which the check above also prevents.
    cairo_scale(cr, tumble, 1);
    cairo_rectangle(cr, -particle.width / 2, -particle.height / 2, particle.width, particle.height);
    const Color c = particle.color;
    cairo_set_source_rgba(cr, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

// Counts and notifies on every call, even during a play. The state is set before listeners run, so
// they read `playing`.
void ConfettiController::play() {
  ++_plays;
  _state = State::playing;
  _timer.start(_duration, [this] {
    _state = State::stopped;
    notifyListeners();
  });
  notifyListeners();
}

void ConfettiController::stop() {
  _timer.cancel();
  // Stopping when already stopped notifies nobody.
  if (std::exchange(_state, State::stopped) == State::playing) notifyListeners();
}

ConfettiLayer::ConfettiLayer(randomness::RandomSource& random) : _random(random) {
  set_can_focus(false);
  // A parent's show_all() must not reveal the idle layer; _start() shows it when a play begins.
  set_no_show_all(true);
  set_halign(Gtk::ALIGN_FILL);
  set_valign(Gtk::ALIGN_FILL);
}

ConfettiLayer::~ConfettiLayer() {
  // The callback holds a plain pointer to this layer, so it must not outlive it.
  if (_tick != 0 && gobj()) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), _tick);
}

void ConfettiLayer::addEmitter(ConfettiController& controller, ConfettiEmitterSettings settings, ConfettiCorner corner) {
  _emitters.push_back(std::make_unique<ConfettiEmitter>(settings, _random));
  // Each emitter is allocated on its own, so this pointer stays valid when the vector grows. The
  // listener copies the binding for the same reason: _bindings may move its elements.
  Binding binding{&controller, _emitters.back().get(), corner};
  _bindings.push_back(binding);
  _subscriptions.push_back(controller.addListener([this, binding] { _follow(binding); }));
  // A controller that is already playing sends no notification now, so its state is read once
  // here.
  _follow(binding);
}

// When a play ends only the emission stops; the tick keeps running until the strips in the air are
// gone.
void ConfettiLayer::_follow(const Binding& binding) {
  const bool playing = binding.controller->state() == ConfettiController::State::playing;
  binding.emitter->setEmitting(playing);
  if (playing) _start();
}

void ConfettiLayer::_placeEmitters() {
  // Read again on every tick, so the origins follow a resize.
  const double width = get_allocated_width(), height = get_allocated_height();
  for (const auto& binding : _bindings)
    binding.emitter->setOrigin(binding.corner == ConfettiCorner::bottomLeft ? 0 : width, height);
}

void ConfettiLayer::_start() {
  show();
  if (_tick != 0) return;
  // 0 means no previous frame: the first step then counts as 1/60 s and not as the whole pause
  // since the last play.
  _lastFrameUs = 0;
  _tick = gtk_widget_add_tick_callback(
      GTK_WIDGET(gobj()),
      [](GtkWidget*, GdkFrameClock* clock, gpointer data) -> gboolean {
        return static_cast<ConfettiLayer*>(data)->_onTick(gdk_frame_clock_get_frame_time(clock)) ? G_SOURCE_CONTINUE
                                                                                                 : G_SOURCE_REMOVE;
      },
      this, nullptr);
}

bool ConfettiLayer::_onTick(gint64 frameTimeUs) {
  // The first frame after showing comes before the layer's first allocation.
  if (get_allocated_width() <= 1 || get_allocated_height() <= 1) return true;
  const double seconds = _lastFrameUs == 0 ? 1 / 60.0 : double(frameTimeUs - _lastFrameUs) / 1e6;
  _lastFrameUs = frameTimeUs;
  _placeEmitters();
  const double width = get_allocated_width(), height = get_allocated_height();
  bool active = false;
  for (auto& emitter : _emitters) {
    // The area before the step must be redrawn to erase the strips, the area after it to show
    // them.
    _queueBounds(emitter->bounds());
    emitter->step(seconds, width, height);
    _queueBounds(emitter->bounds());
    active = active || emitter->active();
  }
  if (active) return true;
  // Returning false removes the callback, so its id must be cleared: otherwise _start() would take
  // the tick as running and never add a new one.
  _tick = 0;
  hide();
  return false;
}

void ConfettiLayer::_queueBounds(const ConfettiBounds& bounds) {
  if (bounds.empty()) return;
  // Rounds outwards so partly covered pixels are redrawn too: 10.4 to 20.2 becomes 10 to 21. Parts
  // outside the allocation are cut off.
  const int x0 = std::max(0, int(std::floor(bounds.x0))), y0 = std::max(0, int(std::floor(bounds.y0)));
  const int x1 = std::min(get_allocated_width(), int(std::ceil(bounds.x1)));
  const int y1 = std::min(get_allocated_height(), int(std::ceil(bounds.y1)));
  if (x1 > x0 && y1 > y0) queue_draw_area(x0, y0, x1 - x0, y1 - y0);
}

// The base handler is not called, so children added to this box would not be drawn.
bool ConfettiLayer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cairo_t* c = cr->cobj();
  cairo_save(c);
  cairo_rectangle(c, 0, 0, get_allocated_width(), get_allocated_height());
  cairo_clip(c);
  for (const auto& emitter : _emitters) emitter->paint(c);
  cairo_restore(c);
  return false;
}

}  // namespace toolkit
