// The row of page dots under the session's title (at most five visible, the current one larger,
// the edges shrinking as the row scrolls), the pie that grows over a playing read-aloud button
// and the grip bar at the top of a sliding panel. The geometry is plain computation; the widgets only paint it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <gtkmm/drawingarea.h>

#include "platform/async/clock.h"

namespace questions {

struct DotsEffect {
  double dotWidth = 8, dotHeight = 8, spacing = 10, radius = 8;
  double activeDotScale = 1.3;
  int maxVisibleDots = 5;
  double offset = 0;
};

struct DotGeometry {
  int index;
  double centreX;
  double scale;
};

// Width and height of the row for `count` pages.
std::pair<double, double> dotsSize(const DotsEffect& effect, int count);
// The visible dots for `count` pages at the fractional page position.
std::vector<DotGeometry> dotsGeometry(const DotsEffect& effect, int count, double position);

// The pie's sweep for a progress from 0 to 1, in radians; never the whole circle.
double pieSweep(double progress);

class PageDots : public Gtk::DrawingArea {
 public:
  using Color = std::uint32_t;  // ARGB
  PageDots(int count, std::function<Color(int)> colorOf);
  void setPosition(double position);
  void refresh() { queue_draw(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  DotsEffect _effect;
  int _count;
  double _position = 0;
  std::function<Color(int)> _colorOf;
};

// A 40 × 40 pie growing from 0 to 1 over `duration` from when it is made.
class ProgressPie : public Gtk::DrawingArea {
 public:
  explicit ProgressPie(std::chrono::milliseconds duration, async::Clock& clock = async::defaultClock());
  ~ProgressPie() override;
  double progress() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::chrono::milliseconds _duration;
  async::Clock& _clock;
  async::MonotonicTime _start;
  guint _tick = 0;
};

// The grip of a sliding panel: 12 pixels of space, a light grey bar 30 × 5 with round ends,
// centred, and 16 pixels of space.
class ScrollUpSheetSlider : public Gtk::DrawingArea {
 public:
  ScrollUpSheetSlider();
  static constexpr int kBarWidth = 30, kBarHeight = 5, kSpaceAbove = 12, kSpaceBelow = 16;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace questions
