// A name typed into the employee's people search, a key at a time, in a 1280×720 window: 30
// colleagues filtered locally and 100, 1,000 or 10,000 students behind a search that answers
// at once with the first 50 matches (as the server's page does). Each key is timed from its
// event until its frame is painted ("key_p95_ms", "key_worst_ms"); the students' answer, which
// comes after the typing pause, by the longest main-loop turn while it arrives and is drawn
// ("answer_worst_ms"). Times are the loop's work, without its waits for a frame's turn; the
// "_cpu_" ones are the main thread's processor time over the same spans.
// The peer, timed on the same keys, is the plain way: a list box whose rows (a label each) are
// all built anew on each key, with the same colleagues and students. Target: each key drawn
// in the next frame (16.7 ms), every frame within one frame.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "frame_pump.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "provider/api/api_provider.h"
#include "screens/teacher/people_search_controller.h"
#include "screens/teacher/teacher_appointment_search.h"
#include "platform/toolkit/accessibility.h"
#include "ui/widgets/search_bar.h"

namespace {

using bench::Clock;
using bench::idle;
using bench::millis;

const char* const kFirstNames[] = {"Anna", "Lukas", "Lea", "David", "Sophie", "Jakob", "Marie", "Elias", "Laura", "Felix"};
const char* const kSurnames[] = {"Berger", "Huber", "Wagner", "Gruber", "Pichler", "Steiner", "Moser", "Mayer"};
constexpr const char* kTyped = "huber";

records::List<schemas::Student> studentsOf(int count) {
  records::List<schemas::Student> out;
  for (int i = 0; i < count; ++i) {
    auto s = std::make_shared<schemas::Student>();
    s->id = "stu-" + std::to_string(i);
    s->active = true;
    s->firstname = kFirstNames[i % 10];
    s->surname = std::string(kSurnames[(i / 10) % 8]) + (i % 3 ? "" : "-" + std::to_string(i));
    out.push_back(s);
  }
  return out;
}

records::List<schemas::Employee> colleaguesOf(int count) {
  records::List<schemas::Employee> out;
  for (int i = 0; i < count; ++i) {
    auto e = std::make_shared<schemas::Employee>();
    e->id = "emp-" + std::to_string(i);
    e->active = true;
    e->firstname = kFirstNames[(i + 3) % 10];
    e->surname = kSurnames[(i + 1) % 8];
    out.push_back(e);
  }
  return out;
}

records::List<schemas::Student> firstMatches(const records::List<schemas::Student>& all, const std::string& query) {
  records::List<schemas::Student> page;
  for (const auto& s : all) {
    if (!teacher::nameMatches(teacher::personName(s->firstname, s->surname), query)) continue;
    page.push_back(s);
    if (page.size() == 50) break;
  }
  return page;
}

// The main loop's time spent waiting in poll, so that a hold counts only the work.
GPollFunc realPoll = nullptr;
double polledMs = 0;
gint timedPoll(GPollFD* fds, guint count, gint timeout) {
  const auto start = Clock::now();
  const gint ready = realPoll(fds, count, timeout);
  polledMs += millis(Clock::now() - start);
  return ready;
}

// The main thread's own processor time: on a shared machine the work's wall time also holds its
// waits for a core (and for the display server), which this leaves out.
double threadCpuMillis() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Work {
  double ms = 0;     // wall time, less the loop's waits in poll
  double cpuMs = 0;  // the main thread's processor time over the same span
};

// The work from `act` until `window`'s next frame is painted: the key's handling and every
// main-loop turn up to the end of that frame, less the time the loop waited for the frame's turn.
Work frameAfter(Gtk::Window& window, const std::function<void()>& act) {
  GdkFrameClock* clock = gdk_window_get_frame_clock(window.get_window()->gobj());
  bool painted = false;
  const gulong id = g_signal_connect(clock, "after-paint",
                                     G_CALLBACK(+[](GdkFrameClock*, gpointer done) { *static_cast<bool*>(done) = true; }),
                                     &painted);
  const double polledBefore = polledMs;
  const auto start = Clock::now();
  const double cpuStart = threadCpuMillis();
  act();
  gtk_widget_queue_draw(GTK_WIDGET(window.gobj()));
  while (!painted) gtk_main_iteration_do(TRUE);
  const Work took{millis(Clock::now() - start) - (polledMs - polledBefore), threadCpuMillis() - cpuStart};
  g_signal_handler_disconnect(clock, id);
  return took;
}

// The longest main-loop turn over `span` (the students' answer arriving and drawn), and the
// longest processor time of one turn.
Work longestTurnDuring(std::chrono::microseconds span) {
  Work longest;
  const auto end = Clock::now() + span;
  while (Clock::now() < end) {
    const double polledBefore = polledMs;
    const auto start = Clock::now();
    const double cpuStart = threadCpuMillis();
    gtk_main_iteration_do(FALSE);
    longest.ms = std::max(longest.ms, millis(Clock::now() - start) - (polledMs - polledBefore));
    longest.cpuMs = std::max(longest.cpuMs, threadCpuMillis() - cpuStart);
    if (!gtk_events_pending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return longest;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

void typed(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("needs a display");
    return;
  }
  Gtk::Main::init_gtkmm_internals();
  static bool intlReady = false;
  if (!std::exchange(intlReady, true)) intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  if (!realPoll) {
    realPoll = g_main_context_get_poll_func(nullptr);
    g_main_context_set_poll_func(nullptr, timedPoll);
  }
  const auto students = studentsOf(int(state.range(0)));
  const auto colleagues = colleaguesOf(30);

  provider::ApiProvider provider;
  provider.colleagues = colleagues;
  auto fetch = [&students](std::int64_t, std::string query) -> async::Task<records::List<schemas::Student>> {
    co_return firstMatches(students, query);
  };
  Gtk::Window window;
  window.set_default_size(1280, 720);
  auto* search = Gtk::manage(new teacher::TeacherAppointmentSearch(provider, fetch));
  window.add(*search);
  window.show_all();
  idle();
  Gtk::Entry* entry = nullptr;
  for (auto* widget : toolkit::descendants(*search))
    if (auto* found = dynamic_cast<Gtk::Entry*>(widget)) entry = found;

  // The peer: the same results, every row built anew on each key.
  Gtk::Window peerWindow;
  peerWindow.set_default_size(1280, 720);
  Gtk::Box peerColumn(Gtk::ORIENTATION_VERTICAL, 0);
  Gtk::Entry peerEntry;
  Gtk::ScrolledWindow peerScroll;
  Gtk::ListBox peerList;
  peerScroll.add(peerList);
  peerColumn.pack_start(peerEntry, false, false);
  peerColumn.pack_start(peerScroll, true, true);
  peerWindow.add(peerColumn);
  auto peerRebuild = [&] {
    for (auto* row : peerList.get_children()) {
      peerList.remove(*row);
      delete row;
    }
    const std::string query = peerEntry.get_text();
    for (const auto& c : colleagues)
      if (teacher::nameMatches(teacher::personName(c->firstname, c->surname), query))
        peerList.append(*Gtk::manage(new Gtk::Label(teacher::personName(c->firstname, c->surname))));
    for (const auto& s : firstMatches(students, query))
      peerList.append(*Gtk::manage(new Gtk::Label(teacher::personName(s->firstname, s->surname))));
    peerList.show_all();
  };
  peerEntry.signal_changed().connect(peerRebuild);
  peerWindow.show_all();
  idle();

  std::vector<double> keys, peerKeys, answers, keysCpu, peerKeysCpu, answersCpu;
  for (auto _ : state) {
    entry->set_text("");
    peerEntry.set_text("");
    std::this_thread::sleep_for(teacher::PeopleSearchController::kTypingPause + std::chrono::milliseconds(20));
    idle();
    for (const char* c = kTyped; *c; ++c) {
      const std::string next = entry->get_text() + *c;
      const Work key = frameAfter(window, [&] {
        entry->set_text(next);
        entry->set_position(-1);
      });
      keys.push_back(key.ms);
      keysCpu.push_back(key.cpuMs);
      const Work peerKey = frameAfter(peerWindow, [&] { peerEntry.set_text(next); });
      peerKeys.push_back(peerKey.ms);
      peerKeysCpu.push_back(peerKey.cpuMs);
    }
    // The answer after the pause, drawn.
    const Work answer = longestTurnDuring(teacher::PeopleSearchController::kTypingPause + std::chrono::milliseconds(150));
    answers.push_back(answer.ms);
    answersCpu.push_back(answer.cpuMs);
  }
  state.counters["key_p50_ms"] = percentile(keys, 0.5);
  state.counters["key_p95_ms"] = percentile(keys, 0.95);
  state.counters["key_worst_ms"] = percentile(keys, 1);
  state.counters["answer_worst_ms"] = percentile(answers, 1);
  state.counters["peer_key_p95_ms"] = percentile(peerKeys, 0.95);
  state.counters["peer_key_worst_ms"] = percentile(peerKeys, 1);
  // The same in the main thread's processor time: what is left of a long key once the waits for
  // a core are taken out.
  state.counters["key_cpu_p95_ms"] = percentile(keysCpu, 0.95);
  state.counters["key_cpu_worst_ms"] = percentile(keysCpu, 1);
  state.counters["answer_cpu_worst_ms"] = percentile(answersCpu, 1);
  state.counters["peer_key_p50_ms"] = percentile(peerKeys, 0.5);
  state.counters["peer_key_cpu_worst_ms"] = percentile(peerKeysCpu, 1);
  state.counters["tiles_built"] = search->builtTiles();
}

BENCHMARK(typed)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
