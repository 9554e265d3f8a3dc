// The appointment list of a school year and more: 1,000 appointments shown in a 1280×720 window
// and scrolled through from top to bottom in steps of 240 px, each step taken with the main loop
// run until it is idle again. Halfway down the provider tells of a change elsewhere (a chat
// message, say), as it does all the time in the program. Each iteration times the list and a
// baseline in turn: a plain list (a box in a scrolled window) holding the same rows as ordinary
// labels, all built at once, as a list without row recycling would. "ratio" compares the mean
// step of the two, "build_ratio" the time to first show, "worst_ratio" the longest step of each;
// "worst_step_ms" is the longest the list held the main loop for one step, "worst_step_px" where
// the view stood then, "worst_step_cpu_ms" the main thread's own time in its costliest step (on a
// busy machine the wall time of a step also holds the waits for a core); "step_p50_ms",
// "step_p95_ms" and "step_cpu_p95_ms" spread the steps, with the baseline's beside them. The list
// opens at today: "jump_to_top_ms" is its move to the top before the scroll, a jump past every
// built row.
// Target: no step of the list over one frame (16.7 ms).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "driving_school_data.h"
#include "frame_pump.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "models/records/instant.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/education_calendar.h"

namespace {

using namespace homepage::drivingschool_tab;
using bench::Clock;
using bench::idle;
using bench::millis;

constexpr int kAppointments = 1000;
constexpr int kStep = 240;

// The same rows as plain widgets: headings and rows of a day column and two lines of text.
Gtk::Widget* plainList(const AppointmentGroups& groups) {
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  for (const auto& [month, entries] : groups) {
    box->pack_start(*Gtk::manage(new Gtk::Label(month)), false, false);
    for (const auto& entry : entries) {
      auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
      row->set_size_request(-1, 50);
      row->pack_start(*Gtk::manage(new Gtk::Label(std::to_string(entry.start.get_day_of_month()))), false, false);
      auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
      texts->pack_start(*Gtk::manage(new Gtk::Label(entry.title)), false, false);
      texts->pack_start(*Gtk::manage(new Gtk::Label(entry.start.format("%H:%M Uhr"))), false, false);
      row->pack_start(*texts, true, true);
      box->pack_start(*row, false, false);
    }
  }
  scroller->add(*box);
  return scroller;
}

// The main thread's own time, which other programs on the machine do not lengthen (the display
// server's drawing is not in it).
double threadCpuMillis() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

struct Run {
  Clock::duration build{}, jump{}, steps{}, worst{};
  std::vector<double> stepMs, stepCpuMs;
  double worstCpu = 0;
  double worstAt = 0;
  int stepCount = 0;
};

// Shows `content`, then scrolls `scroller` from top to bottom.
Run showAndScroll(Gtk::Window& window, provider::ApiProvider& provider, const std::function<Gtk::Widget*()>& content,
                  const std::function<Gtk::ScrolledWindow*(Gtk::Widget&)>& scrollerOf) {
  Run run;
  const auto built = Clock::now();
  Gtk::Widget* widget = content();
  window.add(*widget);
  window.show_all();
  idle();
  run.build = Clock::now() - built;
  auto adjustment = scrollerOf(*widget)->get_vadjustment();
  const auto jumped = Clock::now();
  adjustment->set_value(0);
  idle();
  run.jump = Clock::now() - jumped;
  const double end = adjustment->get_upper() - adjustment->get_page_size();
  bool told = false;
  for (double y = kStep; y < end; y += kStep) {
    const auto start = Clock::now();
    const double cpuStart = threadCpuMillis();
    adjustment->set_value(y);
    if (!told && y >= end / 2) {
      provider.tellListeners(provider::Part::chats);
      told = true;
    }
    idle();
    const auto took = Clock::now() - start;
    const double cpu = threadCpuMillis() - cpuStart;
    run.worstCpu = std::max(run.worstCpu, cpu);
    run.stepMs.push_back(millis(took));
    run.stepCpuMs.push_back(cpu);
    run.steps += took;
    if (took > run.worst) run.worst = took, run.worstAt = y;
    ++run.stepCount;
  }
  window.remove();
  delete widget;
  idle();
  return run;
}

void scrollThroughAThousandAppointments(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("needs a display");
    return;
  }
  Gtk::Main::init_gtkmm_internals();
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  provider::ApiProvider provider;
  const auto education = bench::appointmentsOver(kAppointments);
  const auto groups = groupAppointments("de", parseAppointments(provider, *education, false), records::now().micros);
  Gtk::Window window;
  window.set_default_size(1280, 720);

  Run ours, plain;
  std::size_t built = 0;
  for (auto _ : state) {
    EducationCalendarOptions options;
    options.collapseSuggestions = false;
    options.showAllCourseLessons = true;
    const Run a = showAndScroll(
        window, provider,
        [&]() -> Gtk::Widget* {
          auto* list = Gtk::manage(new EducationCalendar(provider, education, options));
          return list;
        },
        [&](Gtk::Widget& w) {
          auto& list = dynamic_cast<EducationCalendar&>(w);
          built = std::max(built, list.builtRows());
          return &list.scroller();
        });
    const Run b = showAndScroll(
        window, provider, [&] { return plainList(groups); },
        [](Gtk::Widget& w) { return &dynamic_cast<Gtk::ScrolledWindow&>(w); });
    ours.build += a.build, ours.jump = std::max(ours.jump, a.jump), ours.steps += a.steps;
    if (a.worst > ours.worst) ours.worst = a.worst, ours.worstAt = a.worstAt;
    ours.worstCpu = std::max(ours.worstCpu, a.worstCpu), plain.worstCpu = std::max(plain.worstCpu, b.worstCpu);
    ours.stepCount += a.stepCount;
    plain.build += b.build, plain.steps += b.steps, plain.worst = std::max(plain.worst, b.worst);
    plain.stepCount += b.stepCount;
    ours.stepMs.insert(ours.stepMs.end(), a.stepMs.begin(), a.stepMs.end());
    ours.stepCpuMs.insert(ours.stepCpuMs.end(), a.stepCpuMs.begin(), a.stepCpuMs.end());
    plain.stepMs.insert(plain.stepMs.end(), b.stepMs.begin(), b.stepMs.end());
    plain.stepCpuMs.insert(plain.stepCpuMs.end(), b.stepCpuMs.begin(), b.stepCpuMs.end());
  }
  state.counters["step_ms"] = millis(ours.steps) / std::max(ours.stepCount, 1);
  state.counters["baseline_step_ms"] = millis(plain.steps) / std::max(plain.stepCount, 1);
  state.counters["ratio"] = (millis(ours.steps) / std::max(ours.stepCount, 1)) /
                            std::max(millis(plain.steps) / std::max(plain.stepCount, 1), 1e-6);
  state.counters["worst_step_ms"] = millis(ours.worst);
  state.counters["worst_step_px"] = ours.worstAt;
  state.counters["baseline_worst_step_ms"] = millis(plain.worst);
  state.counters["worst_ratio"] = millis(ours.worst) / std::max(millis(plain.worst), 1e-6);
  state.counters["worst_step_cpu_ms"] = ours.worstCpu;
  state.counters["baseline_worst_step_cpu_ms"] = plain.worstCpu;
  state.counters["jump_to_top_ms"] = millis(ours.jump);
  state.counters["build_ratio"] = millis(ours.build) / std::max(millis(plain.build), 1e-6);
  state.counters["rows_built_at_most"] = double(built);
  state.counters["step_p50_ms"] = percentile(ours.stepMs, 0.5);
  state.counters["step_p95_ms"] = percentile(ours.stepMs, 0.95);
  state.counters["step_cpu_p95_ms"] = percentile(ours.stepCpuMs, 0.95);
  state.counters["baseline_step_p50_ms"] = percentile(plain.stepMs, 0.5);
  state.counters["baseline_step_p95_ms"] = percentile(plain.stepMs, 0.95);
  state.counters["baseline_step_cpu_p95_ms"] = percentile(plain.stepCpuMs, 0.95);
}

BENCHMARK(scrollThroughAThousandAppointments)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
