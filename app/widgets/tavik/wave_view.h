// An animated header of sine-wave layers over a background colour, drawn with cairo; each layer
// runs through its phase once per period. It stands still while the desktop asks for no
// animations.
#pragma once

#include <gtkmm/drawingarea.h>

#include <vector>

#include "platform/async/clock.h"
#include "platform/toolkit/color.h"

namespace tavik {

struct WaveLayer {
  toolkit::Color color;
  int periodMs = 6000;
  // Where the wave's middle line lies, as a share of the view's height from the top.
  double heightFraction = 0.7;
};

struct WaveConfig {
  std::vector<WaveLayer> layers;
  toolkit::Color background;
  // Added to the base swing of every layer.
  double amplitude = 0;
  double phase = 10;
  double frequency = 1.6;
};

// The base swing of a wave in pixels: a layer with amplitude 0 still moves.
inline constexpr double kBaseWaveSwing = 10;

// The wave's height (from the top) at `x` of a `width` × `height` view, `timeMs` into the run.
double waveY(const WaveConfig& config, const WaveLayer& layer, double x, double width, double height, double timeMs);

class WaveView : public Gtk::DrawingArea {
 public:
  explicit WaveView(WaveConfig config, async::Clock& clock = async::defaultClock());
  ~WaveView() override;
  bool isAnimating() const { return _tickId != 0; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;

 private:
  WaveConfig _config;
  async::Clock& _clock;
  async::MonotonicTime _start;
  guint _tickId = 0;
};

}  // namespace tavik
