// The employee's week as the program draws it: the calendar view over the employee data source
// with the week cards, 100, 300 or 1,000 entries a week over the nine weeks a reload holds,
// painted into a 1280×800 picture. Three frames are timed: paging to the next or previous week
// (four forward, four back, again and again), the week drawn again after its entries changed,
// and the week scrolled a slot at a time. The peer, timed in the same iteration, fills the same
// rectangles with cairo and writes the same subjects with fresh Pango layouts, as a plain week
// drawn from scratch would. Target: every frame within one frame (16.7 ms) up to 1,000.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/main.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "platform/calendar_view/calendar_view.h"
#include "widgets/calendar/tavik_appointment_cards.h"
#include "widgets/calendar/tavik_calendar.h"
#include "widgets/calendar/tavik_calendar_data_source.h"

namespace {

using namespace calendar_view;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kWeeks = 9;

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool startToolkit(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("needs a display");
    return false;
  }
  Gtk::Main::init_gtkmm_internals();
  return true;
}

// `perWeek` lessons in each of nine weeks from 2 March 2026, between 7:00 and 19:00.
std::shared_ptr<calendar::TavikCalendarDataSource> sourceOf(int perWeek) {
  auto source = std::make_shared<calendar::TavikCalendarDataSource>(intl::kTextsAsWritten);
  std::mt19937 random{unsigned(perWeek)};
  calendar::Appointments entries;
  const Date first{2026, 3, 2};
  for (int week = 0; week < kWeeks; ++week)
    for (int i = 0; i < perWeek; ++i) {
      const Date day = addDays(first, week * 7 + i % 7);
      const std::int64_t start = localMidnight(day) + std::int64_t(7 * 60 + random() % (12 * 60)) * 60'000'000;
      auto lesson = std::make_shared<schemas::DrivingLesson>();
      lesson->id = "lesson-" + std::to_string(week) + "-" + std::to_string(i);
      auto entry = std::make_shared<calendar::TavikAppointment>();
      entry->drivingLesson = lesson;
      entry->eventName = "B Fahrstunde " + std::to_string(i);
      entry->notes = "Anna Berger";
      entry->from = records::Instant::local(start);
      entry->to = records::Instant::local(start + std::int64_t(50 + random() % 70) * 60'000'000);
      entry->background = i % 3 ? calendar::kAppointmentOrange : calendar::kAppointmentGreen;
      entries.push_back(entry);
    }
  source->addAppointments(entries);
  return source;
}

// The plain week: the same rectangles filled and subjects written, every text laid out anew.
void paintPeer(const Cairo::RefPtr<Cairo::Context>& cr, const CalendarView& view,
               const calendar::TavikCalendarDataSource& source) {
  cr->set_source_rgb(1, 1, 1);
  cr->paint();
  for (const Region& region : view.regions()) {
    const Rect shown = view.shownRect(region);
    if (shown.y > kHeight || shown.y + shown.height < 88) continue;
    cr->set_source_rgb(1, 0.58, 0);
    cr->rectangle(shown.x, shown.y, shown.width, shown.height);
    cr->fill();
    auto layout = Pango::Layout::create(cr);
    layout->set_text(region.more ? "Mehr..." : source.entries()[region.indices.front()]->eventName);
    layout->set_width(int(shown.width * PANGO_SCALE));
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
    cr->set_source_rgb(0, 0, 0);
    cr->move_to(shown.x + 3, shown.y + 2);
    layout->show_in_cairo_context(cr);
  }
}

struct Timing {
  Clock::duration total{}, worst{}, peer{}, peerWorst{};
  void report(benchmark::State& state, double n) const {
    state.counters["ms"] = millis(total) / n;
    state.counters["worst_ms"] = millis(worst);
    state.counters["peer_ms"] = millis(peer) / n;
    state.counters["peer_worst_ms"] = millis(peerWorst);
    state.counters["ratio"] = millis(total) / std::max(millis(peer), 1e-6);
  }
};

enum class Frame { page, redraw, scroll };

void week(benchmark::State& state, Frame frame) {
  if (!startToolkit(state)) return;
  const int perWeek = int(state.range(0));
  auto source = sourceOf(perWeek);
  Gtk::DrawingArea themed;
  auto options = calendar::calendarOptions(themed, "de");
  options.allowedViews = {ViewKind::week};
  CalendarView view(*source, options);
  view.setAppointmentBuilder([&](const Cairo::RefPtr<Cairo::Context>& cr, const Region& region) {
    auto appointment = calendar::sizedAppointment(themed, cr, *source, region);
    if (appointment) calendar::paintTavikAppointmentCardWeek(cr, region.rect, *appointment);
  });
  view.setDisplayDate({2026, 3, 10});
  view.scrollToMinutes(7 * 60);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
  auto cr = Cairo::Context::create(surface);
  view.render(cr, kWidth, kHeight);

  Timing timing;
  int step = 0, minutes = 7 * 60;
  for (auto _ : state) {
    const auto start = Clock::now();
    switch (frame) {
      case Frame::page:
        if (step++ % 8 < 4) view.forward();
        else view.backward();
        break;
      case Frame::redraw: view.entriesChanged(); break;
      case Frame::scroll:
        minutes = 7 * 60 + (minutes - 7 * 60 + 30) % (8 * 60);
        view.scrollToMinutes(minutes);
        break;
    }
    view.render(cr, kWidth, kHeight);
    surface->flush();
    const auto took = Clock::now() - start;
    timing.total += took;
    timing.worst = std::max(timing.worst, took);

    const auto peerStart = Clock::now();
    paintPeer(cr, view, *source);
    surface->flush();
    const auto peerTook = Clock::now() - peerStart;
    timing.peer += peerTook;
    timing.peerWorst = std::max(timing.peerWorst, peerTook);
  }
  timing.report(state, double(state.iterations()));
  state.counters["regions"] = double(view.regions().size());
}

void paging(benchmark::State& state) { week(state, Frame::page); }
void redrawn(benchmark::State& state) { week(state, Frame::redraw); }
void scrolled(benchmark::State& state) { week(state, Frame::scroll); }

BENCHMARK(paging)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(48);
BENCHMARK(redrawn)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(48);
BENCHMARK(scrolled)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(48);

}  // namespace
