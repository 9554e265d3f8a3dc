// Switching the booking screen's slot list between its list of days and its month calendar,
// with a month of slots (31 days, up to eight a day) of one service in a 1280×720 window. Each
// switch is timed until the main loop is idle again and the change is painted. The baseline
// is a plain list of the same rows (a box in a scrolled window with a heading per day and a
// row of labels per slot) built and shown from scratch, as a view that is rebuilt whole on a
// change would be. "ratio" compares the mean switch with the baseline's mean build;
// "worst_switch_ms" is the longest a switch held the main loop, "worst_to_list_ms" and
// "worst_to_calendar_ms" the longest each way. The same switches are also timed as the
// program's loop runs them, painting what the window's frame clock asks for, from the switch
// until the first painted frame that shows the new mode ("worst_list_frame_ms",
// "worst_calendar_frame_ms"; each switch starts once the clock may paint at once, so no wait
// for the next frame's turn is counted), and "latest_frame" is the latest such frame (1: the
// first after the switch). "prepare_ms" is how long the loop was held after the list's first
// frame until idle: there the list makes its other mode's part. "first_calendar_ms" is the
// process's first switch to a month calendar, made before the rounds. "switch_p50_ms",
// "switch_p95_ms" and "switch_max_ms" spread the switches, "switch_cpu_…" the main thread's
// processor time in each (on a busy machine the wall time also holds the waits for a core and
// for the display server), "frame_…" the frame-timed switches and "baseline_…" the plain list's
// builds the same way. Target: no switch over one frame (16.7 ms), each shown in the first frame
// after it.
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
#include <string>
#include <vector>
#include <functional>

#include "frame_pump.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/booking_screen.h"
#include "screens/homepage/drivingschool_tab/booking_slot_list.h"
#include "screens/homepage/drivingschool_tab/student_appointments.h"
#include "ui/widgets/month_calendar.h"
#include "utils/env/environment.h"

namespace {

using namespace homepage::drivingschool_tab;
using bench::Clock;
using bench::idle;
using bench::millis;

constexpr int kSwitches = 20;

// The main thread's own processor time, in milliseconds.
double threadCpuMillis() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

// Times kept one by one, in wall time and in the main thread's processor time.
struct Spread {
  std::vector<double> ms, cpuMs;
  void add(Clock::duration wall, double cpu) {
    ms.push_back(millis(wall));
    cpuMs.push_back(cpu);
  }
  void report(benchmark::State& state, const std::string& name) const {
    state.counters[name + "_p50_ms"] = percentile(ms, 0.5);
    state.counters[name + "_p95_ms"] = percentile(ms, 0.95);
    state.counters[name + "_max_ms"] = percentile(ms, 1);
    state.counters[name + "_cpu_p95_ms"] = percentile(cpuMs, 0.95);
    state.counters[name + "_cpu_max_ms"] = percentile(cpuMs, 1);
  }
};

std::shared_ptr<models::V2BookingSlots> monthOfSlots() {
  auto entry = std::make_shared<models::V2BookingSlots>();
  entry->available = true;
  const std::int64_t first = records::now().micros + 3'600'000'000;  // none passes during the run
  for (int day = 0; day < 31; ++day)
    for (int i = 0; i < 2 + day % 7; ++i) {
      auto slot = std::make_shared<models::V2BookingSlot>();
      slot->key = std::to_string(day) + "-" + std::to_string(i);
      slot->start = records::Instant::utc(first + std::int64_t(day) * 86'400'000'000 + std::int64_t(i) * 5'400'000'000);
      slot->end = records::Instant::utc(slot->start.micros + 3'000'000'000);
      slot->amount = 1;
      slot->price = 62;
      slot->ranking = double((day + i) % 5) * 4000;
      entry->slots.push_back(slot);
    }
  return entry;
}

Gtk::Widget* plainList(const models::V2BookingSlots& entry) {
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  for (const auto& day : groupSlotsByDay(entry.slots, records::now())) {
    box->pack_start(*Gtk::manage(new Gtk::Label(std::to_string(day.day.day) + "." + std::to_string(day.day.month) + ".")),
                    false, false);
    for (const auto& slot : day.slots) {
      auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
      row->pack_start(*Gtk::manage(new Gtk::Label(timeToAustria(slot->start).format("%H:%M"))), false, false);
      row->pack_start(*Gtk::manage(new Gtk::Label(slotDetails(*slot, std::nullopt))), true, true);
      box->pack_start(*row, false, false);
    }
  }
  scroller->add(*box);
  return scroller;
}

// Runs the main loop as the program's would, painting the frames the window's frame clock asks
// for, until `shown()` holds after a painted frame; returns that frame's number (1: the first
// frame painted after the call), or 0 when it did not hold within `limit` frames.
int paintUntil(Gtk::Window& window, const std::function<bool()>& shown, int limit = 120) {
  struct Count {
    int frames = 0;
    bool painted = false;
  } count;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
  const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                            auto* count = static_cast<Count*>(data);
                                            ++count->frames;
                                            count->painted = true;
                                          }),
                                          &count);
  int stopped = 0;
  while (count.frames < limit) {
    gtk_main_iteration_do(TRUE);
    if (!count.painted) continue;
    count.painted = false;
    if (shown()) {
      stopped = count.frames;
      break;
    }
  }
  g_signal_handler_disconnect(clock, handler);
  return stopped;
}

// Whether a slot's "Buchen" is on the screen.
bool slotShown(Gtk::Widget& root) {
  for (auto* widget : toolkit::descendants(root))
    if (widget->get_mapped() && toolkit::accessibleName(*widget).rfind(intl::intl("Buchen") + " ", 0) == 0) return true;
  return false;
}

bool startToolkit(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("needs a display");
    return false;
  }
  Gtk::Main::init_gtkmm_internals();
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  // The pages ask for their slots: the answers go nowhere but a closed port on this machine.
  env::loadEnvironmentFromText("BASE_URL=http://127.0.0.1:9/\n");
  return true;
}

void switchListAndCalendar(benchmark::State& state) {
  if (!startToolkit(state)) return;
  provider::ApiProvider provider;
  auto service = std::make_shared<models::V2BookingService>();
  service->id = 51;
  service->designation = "Fahrstunde";
  const auto entry = monthOfSlots();
  provider.bookingSlots[{service->id, std::nullopt}] = entry;
  Gtk::Window window;
  window.set_default_size(1280, 720);
  BookingSlotListInputs inputs;
  inputs.service = service;
  inputs.onBook = [](std::shared_ptr<models::V2BookingSlot>) {};
  const auto settle = [] {
    for (const auto until = Clock::now() + std::chrono::milliseconds(300); Clock::now() < until;) idle();
  };

  // The first month calendar a process draws pays once for the fonts, icons and styles it is
  // the first to use (the program's earlier pages pay most of them before): that switch is
  // reported on its own, as "first_calendar_ms", and the rounds start after it.
  Clock::duration first{};
  {
    auto* list = Gtk::manage(new BookingSlotList(provider, inputs));
    window.add(*list);
    window.show_all();
    settle();
    const auto start = Clock::now();
    list->setCalendarMode(true);
    idle();
    first = Clock::now() - start;
    list->setCalendarMode(false);
    idle();
    window.remove();
    delete list;
    idle();
  }

  Clock::duration switches{}, worst{}, plain{}, worstToList{}, worstToCalendar{}, listFrame{}, calendarFrame{}, prepare{};
  int switchCount = 0, plainCount = 0, wholeBuilds = 0, latestFrame = -1;
  Spread switchSpread, frameSpread, baselineSpread;
  for (auto _ : state) {
    auto* list = Gtk::manage(new BookingSlotList(provider, inputs));
    window.add(*list);
    window.show_all();
    paintUntil(window, [] { return true; });
    const auto painted = Clock::now();
    idle();
    prepare = std::max(prepare, Clock::now() - painted);
    // The list's own fetch fails at the closed port (the cached slots stay): that lands before
    // the switches are timed.
    settle();
    const int builds = list->buildCount();
    for (int i = 0; i < kSwitches; ++i) {
      const auto start = Clock::now();
      const double cpuStart = threadCpuMillis();
      list->setCalendarMode(!list->calendarMode());
      idle();
      const auto took = Clock::now() - start;
      switchSpread.add(took, threadCpuMillis() - cpuStart);
      switches += took;
      worst = std::max(worst, took);
      auto& direction = list->calendarMode() ? worstToCalendar : worstToList;
      direction = std::max(direction, took);
      ++switchCount;
    }
    for (int i = 0; i < kSwitches; ++i) {
      // Past the frame clock's next turn: the switch's frame may start at once.
      for (const auto until = Clock::now() + std::chrono::milliseconds(40); Clock::now() < until;) idle();
      const bool toCalendar = !list->calendarMode();
      const auto start = Clock::now();
      const double cpuStart = threadCpuMillis();
      list->setCalendarMode(toCalendar);
      const int frame = paintUntil(window, [&] {
        const auto widgets = toolkit::descendants(*list);
        const bool calendarShown = std::any_of(widgets.begin(), widgets.end(), [](Gtk::Widget* widget) {
          return widget->get_mapped() && dynamic_cast<ui::MonthCalendar*>(widget);
        });
        return toCalendar ? calendarShown : !calendarShown && slotShown(*list);
      });
      const auto took = Clock::now() - start;
      frameSpread.add(took, threadCpuMillis() - cpuStart);
      auto& direction = toCalendar ? calendarFrame : listFrame;
      direction = std::max(direction, took);
      latestFrame = frame == 0 || latestFrame == 0 ? 0 : std::max(latestFrame, frame);
    }
    wholeBuilds += list->buildCount() - builds;
    window.remove();
    delete list;
    idle();
    for (int i = 0; i < kSwitches / 2; ++i) {
      const auto start = Clock::now();
      const double cpuStart = threadCpuMillis();
      Gtk::Widget* baseline = plainList(*entry);
      window.add(*baseline);
      window.show_all();
      idle();
      plain += Clock::now() - start;
      baselineSpread.add(Clock::now() - start, threadCpuMillis() - cpuStart);
      ++plainCount;
      window.remove();
      delete baseline;
      idle();
    }
  }
  const double mean = millis(switches) / std::max(switchCount, 1);
  const double baseline = millis(plain) / std::max(plainCount, 1);
  state.counters["switch_ms"] = mean;
  state.counters["baseline_build_ms"] = baseline;
  state.counters["ratio"] = mean / std::max(baseline, 1e-6);
  state.counters["worst_switch_ms"] = millis(worst);
  state.counters["worst_to_list_ms"] = millis(worstToList);
  state.counters["worst_to_calendar_ms"] = millis(worstToCalendar);
  state.counters["worst_list_frame_ms"] = millis(listFrame);
  state.counters["worst_calendar_frame_ms"] = millis(calendarFrame);
  // 0: a switch was not shown within the frames allowed.
  state.counters["latest_frame"] = latestFrame;
  state.counters["prepare_ms"] = millis(prepare);
  state.counters["first_calendar_ms"] = millis(first);
  state.counters["slots"] = double(entry->slots.size());
  // How often a switch built the whole list again, chips and scroller with it (0: never).
  state.counters["whole_builds"] = wholeBuilds;
  switchSpread.report(state, "switch");
  frameSpread.report(state, "frame");
  baselineSpread.report(state, "baseline");
}

BENCHMARK(switchListAndCalendar)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening the booking page with a month of slots for each of three services, from the press
// until the first frame that shows what it opened is painted: with no choice made (the service
// step shows) and opened from an open lesson of one service (its slot list shows at once). The
// main loop runs as the program's does, painting the frames the frame clock asks for;
// "slots_frame" is the frame (1: the first after the press) at which the slots were first seen.
// The baseline is the plain list of one service's month, built until its first frame. Target:
// the first frame within 100 ms of the press, and the slots in that frame.
void openBookingScreen(benchmark::State& state) {
  if (!startToolkit(state)) return;
  provider::ApiProvider provider;
  records::List<models::V2BookingService> services;
  const char* names[] = {"Fahrstunde B", "Autobahnfahrt", "Nachtfahrt"};
  for (int i = 0; i < 3; ++i) {
    auto service = std::make_shared<models::V2BookingService>();
    service->id = 51 + i;
    service->designation = names[i];
    service->durationMinutes = 50;
    services.push_back(service);
    provider.bookingSlots[{service->id, std::nullopt}] = monthOfSlots();
  }
  provider.bookingServices = services;
  Gtk::Window window;
  window.set_default_size(1280, 720);
  window.show();
  idle();

  Clock::duration chooser{}, preselected{}, plain{}, worst{};
  int rounds = 0, slotsFrame = 0;
  const auto openAndPaint = [&](std::optional<std::string> preselection) {
    const bool slots = preselection.has_value();
    const auto start = Clock::now();
    auto* screen = Gtk::manage(new BookingScreen(provider, std::move(preselection)));
    window.add(*screen);
    window.show_all();
    const int frame = paintUntil(window, [&] { return !slots || slotShown(*screen); });
    const auto took = Clock::now() - start;
    if (slots) slotsFrame = std::max(slotsFrame, frame);
    worst = std::max(worst, took);
    window.remove();
    delete screen;
    idle();
    return took;
  };
  for (auto _ : state) {
    chooser += openAndPaint(std::nullopt);
    preselected += openAndPaint(std::string(names[1]));
    const auto start = Clock::now();
    Gtk::Widget* baseline = plainList(*provider.bookingSlots[{52, std::nullopt}]);
    window.add(*baseline);
    window.show_all();
    paintUntil(window, [] { return true; });
    plain += Clock::now() - start;
    window.remove();
    delete baseline;
    idle();
    ++rounds;
  }
  const double baseline = millis(plain) / std::max(rounds, 1);
  state.counters["open_services_ms"] = millis(chooser) / std::max(rounds, 1);
  state.counters["open_slots_ms"] = millis(preselected) / std::max(rounds, 1);
  state.counters["baseline_build_ms"] = baseline;
  state.counters["ratio"] = millis(preselected) / std::max(rounds, 1) / std::max(baseline, 1e-6);
  state.counters["worst_open_ms"] = millis(worst);
  // The latest frame of any round at which the slots were first seen (0: never).
  state.counters["slots_frame"] = slotsFrame;
}

BENCHMARK(openBookingScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
