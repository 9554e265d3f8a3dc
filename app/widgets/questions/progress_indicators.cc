/*
 * Draws a row of page dots, a pie that fills with elapsed time, and a small rounded bar. The dot
 * layout comes from a free function that gives an index, centre and scale per dot; the widget
 * stores a position and paints the result. The pie computes its progress from the clock at each
 * draw, and a frame tick requests redraws until the time is up.
 */
#include "widgets/questions/progress_indicators.h"

#include <algorithm>
#include <cmath>

#include "platform/toolkit/cairo_shapes.h"

namespace questions {

std::pair<double, double> dotsSize(const DotsEffect& effect, int count) {
  return {(effect.dotWidth + effect.spacing) * std::min(count, effect.maxVisibleDots),
          effect.dotHeight * effect.activeDotScale};
}

std::vector<DotGeometry> dotsGeometry(const DotsEffect& effect, int n, double position) {
  std::vector<DotGeometry> dots;
  if (n <= 0) return dots;
  const double o = position + effect.offset;
  const int visible = effect.maxVisibleDots;
  const int sw = visible / 2;
  const double D = effect.dotWidth + effect.spacing;
  const int c = static_cast<int>(std::floor(o));
  const double d = o - std::trunc(o);
  // F is the first dot laid out. With 10 dots, 5 visible and o = 4.5, sw is 2 and c is 4, so F is
  // 2.
  const int F = (c < sw || n <= visible) ? 0 : std::min(c - sw, n - visible);
  // Up to one dot more than fits is included, 7 in that example, so it can grow in while the first
  // shrinks away.
  const int L = std::min(F + visible, n - 1);
  const bool before = c < sw;
  const bool after = c >= (n - 1) - sw;
  const bool startsScrolling = c == sw;
  const bool stopsScrolling = c + 1 == (n - 1) - sw;
  // Near either end the row stands still; in between it slides with o, here by -2.5 * D.
  const double anchor = (before || after) ? -(F * D) : -((o - sw) * D);
  for (int i = F; i <= L; ++i) {
    double k;
    // The order of the tests matters, as the active pair takes precedence over the edge rules. In
    // the example dots 4 and 5 get 1.15, 3 and 6 get 0.83, 2 and 7 get 0.33. Past the last dot,
    // that one shrinks while the first one shown grows.
    if (i == c) k = (o > n - 1 && n > visible) ? 1.3 - 0.66 * d : 1.3 - 0.3 * d;
    else if (i == F && o > n - 1) k = n > visible ? 0.66 + 0.64 * d : 1 + 0.3 * d;
    else if (i == c + 1) k = 1 + 0.3 * d;
    else if (n <= visible) k = 1;
    else if (i == F) k = startsScrolling ? 1 - d : after ? 0.66 : before ? 1 : 0.66 * (1 - d);
    else if (i == F + 1 && !before && !after) k = 1 - 0.34 * d;
    else if (i == L - 1) k = before ? 0.66 : after ? 1 : 0.66 + 0.34 * d;
    else if (i == L) k = before ? 0 : stopsScrolling ? d : after ? 1 : 0.66 * d;
    else k = 1;
    dots.push_back({i, effect.dotWidth / 2 + anchor + i * D + effect.spacing / 2, k});
  }
  return dots;
}

// The cap keeps the sweep just short of a full turn; 0.25 gives a quarter turn, and negative
// progress gives 0.
double pieSweep(double progress) { return std::min(std::max(progress, 0.0), 0.9999) * 2 * M_PI; }

PageDots::PageDots(int count, std::function<Color(int)> colorOf) : _count(count), _colorOf(std::move(colorOf)) {
  auto [w, h] = dotsSize(_effect, count);
  set_size_request(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
  set_halign(Gtk::ALIGN_CENTER);
}

void PageDots::setPosition(double position) {
  if (position == _position) return;
  _position = position;
  queue_draw();
}

bool PageDots::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double midY = get_allocated_height() / 2.0;
  for (const auto& dot : dotsGeometry(_effect, _count, _position)) {
    if (dot.scale <= 0) continue;
    const Color color = _colorOf ? _colorOf(dot.index) : 0xFF9E9E9E;
    // Colours are packed as ARGB with alpha in the top byte, so the fallback is an opaque grey.
    cr->set_source_rgba(((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        ((color >> 24) & 0xFF) / 255.0);
    const double w = dot.scale * _effect.dotWidth, h = dot.scale * _effect.dotHeight;
    toolkit::roundedRectangle(cr, dot.centreX - w / 2, midY - h / 2, w, h, dot.scale * _effect.radius);
    cr->fill();
  }
  return true;
}

ProgressPie::ProgressPie(std::chrono::milliseconds duration, async::Clock& clock)
    : _duration(duration), _clock(clock), _start(clock.now()) {
  set_size_request(40, 40);
  set_can_focus(false);
  _tick = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    queue_draw();
    if (progress() < 1.0) return true;
    // Returning false removes the callback, so the id is cleared to keep the destructor from
    // removing it again.
    _tick = 0;
    return false;
  });
}

ProgressPie::~ProgressPie() {
  if (_tick) remove_tick_callback(_tick);
}

double ProgressPie::progress() const {
  // A zero or negative duration counts as finished, which also avoids dividing by zero.
  if (_duration.count() <= 0) return 1.0;
  const double t = double(std::chrono::duration_cast<std::chrono::milliseconds>(_clock.now() - _start).count()) /
                   double(_duration.count());
  return std::clamp(t, 0.0, 1.0);
}

bool ProgressPie::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double W = get_allocated_width(), H = get_allocated_height();
  const double sweep = pieSweep(progress());
  if (sweep <= 0) return true;
  cr->save();
  cr->move_to(W / 2, H / 2);
  cr->line_to(W / 2, 0);
  cr->translate(W / 2, H / 2);
  cr->scale(W / 2, H / 2);
  cr->arc(0, 0, 1, -M_PI / 2, -M_PI / 2 + sweep);
  // Restoring undoes the scaling but keeps the path, so the arc stays an ellipse fitted to the
  // widget and close_path leads back to the centre.
  cr->restore();
  cr->close_path();
  cr->set_source_rgba(1, 1, 1, 0.5);
  cr->fill();
  return true;
}

ScrollUpSheetSlider::ScrollUpSheetSlider() {
  set_size_request(kBarWidth, kSpaceAbove + kBarHeight + kSpaceBelow);
  set_halign(Gtk::ALIGN_CENTER);
  set_can_focus(false);
}

bool ScrollUpSheetSlider::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double x = (get_allocated_width() - kBarWidth) / 2.0, y = kSpaceAbove;
  // A corner radius of 12 on a bar 5 high rounds its ends fully.
  const double r = std::min(12.0, kBarHeight / 2.0);
  toolkit::roundedRectangle(cr, x, y, kBarWidth, kBarHeight, r);
  cr->set_source_rgb(0xE0 / 255.0, 0xE0 / 255.0, 0xE0 / 255.0);
  cr->fill();
  return true;
}

}  // namespace questions
