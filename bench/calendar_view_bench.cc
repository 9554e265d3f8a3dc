// The calendar view's week: 300 appointments (groups of overlapping ones every day, some more than
// fit) laid out and painted into a 1280×800 picture, as one frame of the view after its entries
// changed. Each iteration times the view and a bare baseline in turn: cairo filling the same
// rectangles and Pango writing the same subjects into them, so the "ratio" counter compares the
// two on the same machine at the same moment. Target: within one frame (16.7 ms). The week
// scrolled is timed alone.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "platform/calendar_view/calendar_view.h"

namespace {

using namespace calendar_view;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kAppointments = 300;

class WeekSource : public CalendarSource {
 public:
  WeekSource() {
    std::mt19937 random(300);
    const Date monday{2026, 3, 9};
    for (int i = 0; i < kAppointments; ++i) {
      const Date day = addDays(monday, i % 7);
      const std::int64_t start = localMidnight(day) + std::int64_t(7 * 60 + random() % (12 * 60)) * 60'000'000;
      const std::int64_t length = std::int64_t(30 + random() % 90) * 60'000'000;
      items.push_back({start, start + length, "Fahrstunde " + std::to_string(i), 0xFFFF9500});
    }
  }
  std::size_t count() const override { return items.size(); }
  CalendarItem item(std::size_t index) const override { return items[index]; }
  std::vector<CalendarItem> items;
};

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The toolkit started; false (and the benchmark skipped) without a display.
bool startToolkit(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("needs a display");
    return false;
  }
  Gtk::Main::init_gtkmm_internals();
  return true;
}

CalendarOptions weekOptions() {
  CalendarOptions options;
  options.moreText = "Mehr...";
  return options;
}

// The week of 10 March 2026 in the week view.
void showWeek(CalendarView& view) {
  view.setDisplayDate({2026, 3, 10});
  view.setView(ViewKind::week);
}

void weekOf300(benchmark::State& state) {
  if (!startToolkit(state)) return;
  const WeekSource source;
  const CalendarOptions options = weekOptions();
  CalendarView view(source, options);
  showWeek(view);
  view.scrollToMinutes(7 * 60);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
  auto cr = Cairo::Context::create(surface);

  Clock::duration ours{}, baseline{}, worst{};
  for (auto _ : state) {
    const auto start = Clock::now();
    view.entriesChanged();
    view.render(cr, kWidth, kHeight);
    surface->flush();
    const auto took = Clock::now() - start;
    ours += took;
    worst = std::max(worst, took);

    const auto baselineStart = Clock::now();
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    const double offset = 56 + 32 - view.scrollOffset();
    for (const Region& region : view.regions()) {
      if (region.rect.y + offset > kHeight || region.rect.y + region.rect.height + offset < 0) continue;
      cr->set_source_rgb(1, 0.58, 0);
      cr->rectangle(region.rect.x, region.rect.y + offset, region.rect.width, region.rect.height);
      cr->fill();
      auto layout = Pango::Layout::create(cr);
      layout->set_text(region.more ? options.moreText : source.items[region.indices.front()].subject);
      layout->set_width(int(region.rect.width * PANGO_SCALE));
      layout->set_ellipsize(Pango::ELLIPSIZE_END);
      cr->set_source_rgb(1, 1, 1);
      cr->move_to(region.rect.x + 4, region.rect.y + offset + 2);
      layout->show_in_cairo_context(cr);
    }
    surface->flush();
    baseline += Clock::now() - baselineStart;
  }
  const double n = double(state.iterations());
  state.counters["ms"] = millis(ours) / n;
  state.counters["baseline_ms"] = millis(baseline) / n;
  state.counters["ratio"] = millis(ours) / std::max(millis(baseline), 1e-6);
  state.counters["worst_ms"] = millis(worst);
  state.counters["regions"] = double(view.regions().size());
}

// The same week scrolled through the day a slot at a time, as a wheel does: each frame paints at
// the new offset from the layout already made. Target: every frame within one frame (16.7 ms).
void weekOf300Scrolled(benchmark::State& state) {
  if (!startToolkit(state)) return;
  const WeekSource source;
  const CalendarOptions options = weekOptions();
  CalendarView view(source, options);
  showWeek(view);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
  auto cr = Cairo::Context::create(surface);
  view.render(cr, kWidth, kHeight);

  Clock::duration ours{}, worst{};
  int minutes = 0;
  for (auto _ : state) {
    minutes = (minutes + 30) % (16 * 60);
    const auto start = Clock::now();
    view.scrollToMinutes(minutes);
    view.render(cr, kWidth, kHeight);
    surface->flush();
    const auto took = Clock::now() - start;
    ours += took;
    worst = std::max(worst, took);
  }
  state.counters["ms"] = millis(ours) / double(state.iterations());
  state.counters["worst_ms"] = millis(worst);
}

BENCHMARK(weekOf300)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(weekOf300Scrolled)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
