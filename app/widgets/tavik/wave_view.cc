/*
 * Fills one sine wave per layer, each computed afresh from the time since construction, so skipped
 * frames cause no drift. While the view is mapped, a tick callback queues redraws; on_draw then
 * reads the clock and traces each layer through waveY.
 */
#include "widgets/tavik/wave_view.h"

#include <gtkmm/settings.h>

#include <cmath>

namespace tavik {

double waveY(const WaveConfig& config, const WaveLayer& layer, double x, double width, double height, double timeMs) {
  // Share of the period gone by: 7500 ms at a period of 6000 gives 0.25. A period of 0 or less
  // keeps the layer still.
  const double turn = layer.periodMs > 0 ? std::fmod(timeMs, layer.periodMs) / layer.periodMs : 0.0;
  const double along = width > 0 ? x / width : 0.0;
  const double angle = 2 * M_PI * (config.frequency * along + turn) + config.phase;
  return layer.heightFraction * height + (kBaseWaveSwing + config.amplitude) * std::sin(angle);
}

WaveView::WaveView(WaveConfig config, async::Clock& clock) : _config(std::move(config)), _clock(clock), _start(clock.now()) {
  get_style_context()->add_class("wave-view");
}

WaveView::~WaveView() {
  if (_tickId) remove_tick_callback(_tickId);
}

void WaveView::on_map() {
  Gtk::DrawingArea::on_map();
  bool animations = true;
  if (auto settings = Gtk::Settings::get_default()) animations = settings->property_gtk_enable_animations().get_value();
  if (animations && !_tickId)
    _tickId = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      queue_draw();
      return true;
    });
}

void WaveView::on_unmap() {
  if (_tickId) remove_tick_callback(_tickId);
  // Back to 0, so that on_map can start ticking again and the destructor removes nothing twice.
  _tickId = 0;
  Gtk::DrawingArea::on_unmap();
}

bool WaveView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  auto source = [&cr](toolkit::Color c) {
    cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
  };
  source(_config.background);
  cr->paint();
  const double t = std::chrono::duration<double, std::milli>(_clock.now() - _start).count();
  for (const auto& layer : _config.layers) {
    cr->move_to(0, h);
    for (double x = 0; x <= w; x += 4) cr->line_to(x, waveY(_config, layer, x, w, h, t));
    // Steps of 4 can stop short of the right edge: a width of 10 ends at 8.
    cr->line_to(w, waveY(_config, layer, w, w, h, t));
    cr->line_to(w, h);
    cr->close_path();
    source(layer.color);
    cr->fill();
  }
  return true;
}

}  // namespace tavik
