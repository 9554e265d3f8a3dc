// A chat of 2,000 messages over a year (texts, HTML, addresses, pictures, files, lessons) shown in
// a 1280×720 window, run by the frame clock as the program runs (a turn of the main loop is a
// handler, a frame or an idle callback). Each iteration times the chat and a baseline in turn: a
// plain list (a box in a scrolled window) of the same texts as ordinary labels, all built at once.
// "open_ms" is from making the view to the first frame in which the oldest unread message stands
// at its place (1,000 messages up, so the view has to go there) with rows filling the view;
// "baseline_open_ms" the plain list shown and scrolled to the same message. "open_worst_hold_ms"
// is the longest turn from making the view until the loop settles (the rows the chat builds after
// its first view count). Then both scroll from there to the oldest message in steps of 240 px,
// each step with the main loop run until idle: "worst_step_ms" is the longest step of the chat
// (the frames and idle turns it took together), "step_worst_hold_ms" its longest single turn.
// Then End and Home, each a thousand messages away from the view: "jump_ms" the key to the first
// frame with the newest (oldest) message in a filled view, "jump_worst_hold_ms" the longest turn
// until the loop settles; the baseline's jumps set its adjustment to its ends. Each worst hold
// has a "_cpu_ms" twin, the most processor time one turn took: the wall-clock hold less the time
// the turn waited for a core or for the display server.
// "conversions" counts the texts made into markup: once per distinct text, however often the
// chat rebuilds; "rows_built" the chat's rows made on the way to the oldest message (each
// message's row at least once) and "steps" the scroll steps it took. Targets: open_ms under 100,
// every worst hold under 16.7; on a loaded machine read the ratios and the processor times,
// since the plain list's own times rise with the load too.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <functional>

#include "driving_school_data.h"
#include "frame_pump.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "provider/api/api_provider.h"
#include "utils/env/environment.h"
#include "widgets/mydrivingschool/chat/chat_screen.h"

namespace {

using bench::Clock;
using bench::idle;
using bench::millis;

constexpr int kMessages = 2000;
constexpr int kFirstUnread = 1000;
constexpr int kStep = 240;

Gtk::ScrolledWindow* plainList(const std::vector<std::string>& texts) {
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
    auto* label = Gtk::manage(new Gtk::Label(*it));
    label->set_line_wrap(true);
    label->set_xalign(0);
    box->pack_start(*label, false, false);
  }
  scroller->add(*box);
  return scroller;
}

struct Run {
  Clock::duration open{}, openHold{}, openHoldCpu{}, steps{}, worst{}, stepHold{}, stepHoldCpu{}, jumps{}, jumpHold{},
      jumpHoldCpu{};
  int stepCount = 0, jumpCount = 0;
  void opened(const bench::ActionTiming& t) {
    open += t.firstView;
    openHold = std::max(openHold, t.worstHold);
    openHoldCpu = std::max(openHoldCpu, t.worstHoldCpu);
  }
  void jumped(const bench::ActionTiming& t) {
    jumps += t.firstView;
    jumpHold = std::max(jumpHold, t.worstHold);
    jumpHoldCpu = std::max(jumpHoldCpu, t.worstHoldCpu);
    ++jumpCount;
  }
};

// Scrolls up from where `adjustment` stands until `done` says the top is reached.
void scrollUp(Run& run, const Glib::RefPtr<Gtk::Adjustment>& adjustment, const std::function<bool()>& done) {
  for (int guard = 0; guard < 2000 && !done(); ++guard) {
    const auto start = Clock::now();
    adjustment->set_value(std::max(0.0, adjustment->get_value() - kStep));
    run.stepHold = std::max(run.stepHold, Clock::now() - start);
    // The loop's turns one by one, as idle() runs them: the longest is the scroll's worst hold.
    auto timed = [&run](auto&& work) {
      const auto wall = Clock::now();
      const auto cpu = bench::threadCpu();
      work();
      run.stepHold = std::max(run.stepHold, Clock::now() - wall);
      run.stepHoldCpu = std::max(run.stepHoldCpu, bench::threadCpu() - cpu);
    };
    for (;;) {
      while (gtk_events_pending()) timed([] { gtk_main_iteration_do(FALSE); });
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      timed([] { gdk_window_process_all_updates(); });
      G_GNUC_END_IGNORE_DEPRECATIONS
      if (!gtk_events_pending()) break;
    }
    const auto took = Clock::now() - start;
    run.steps += took;
    run.worst = std::max(run.worst, took);
    ++run.stepCount;
  }
}

// The chat's rows fill its view: a row stands at its top or the oldest message is built, and one
// at its bottom or the newest is.
bool viewFilled(mydrivingschool::ChatScreen& chat, int messages) {
  auto* viewport = dynamic_cast<Gtk::Bin*>(chat.scroller().get_child());
  auto* rows = viewport ? dynamic_cast<Gtk::Container*>(viewport->get_child()) : nullptr;
  if (!rows) return false;
  const auto children = rows->get_children();
  if (children.empty()) return false;
  const auto [newest, oldest] = chat.builtRange();
  int x = 0, top = 0, bottom = 0;
  if (!children.front()->translate_coordinates(chat.scroller(), 0, 0, x, top) ||
      !children.back()->translate_coordinates(chat.scroller(), 0, 0, x, bottom))
    return false;
  bottom += children.back()->get_allocated_height();
  return (top <= 0 || oldest >= messages - 1) && (bottom >= chat.scroller().get_allocated_height() || newest == 0);
}

bool standsIn(Gtk::Widget* row, Gtk::Widget& view) {
  if (!row || !row->get_mapped() || row->get_allocated_height() <= 1) return false;
  int x = 0, y = 0;
  if (!row->translate_coordinates(view, 0, 0, x, y)) return false;
  return y + row->get_allocated_height() > 0 && y < view.get_allocated_height();
}

// A key pressed on `widget` as the keyboard would.
void press(Gtk::Widget& widget, guint key) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
  event->key.send_event = TRUE;
  event->key.keyval = key;
  event->key.time = GDK_CURRENT_TIME;
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(GTK_WIDGET(widget.gobj()), event);
  gdk_event_free(event);
}

void openAndScrollAChatOfTwoThousandMessages(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("needs a display");
    return;
  }
  Gtk::Main::init_gtkmm_internals();
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  env::loadEnvironmentFromText("BASE_URL=http://127.0.0.1:9/\n");  // the history load fails at once
  provider::ApiProvider provider;
  const bench::ChatData data = bench::messagesOver(kMessages, kFirstUnread);
  provider.chats.push_back(data.chat);
  provider.student = std::make_shared<models::V2Student>();
  provider.student->messageSenderID = bench::kOwnSender;
  Gtk::Window window;
  window.set_default_size(1280, 720);
  window.show_all();
  bench::HoldMeter meter;
  GtkWidget* frames = GTK_WIDGET(window.gobj());

  std::size_t conversions = 0;
  int rowsBuilt = 0;
  bool jumped = true, shown = true;
  const int n = static_cast<int>(data.chat->latestMessages.size());
  const std::string unreadId = data.chat->latestMessages.ptr(static_cast<std::size_t>(kFirstUnread))->id;
  const std::string newestId = data.chat->latestMessages.ptr(0)->id;
  const std::string oldestId = data.chat->latestMessages.ptr(static_cast<std::size_t>(n - 1))->id;
  auto openChat = [&](Run& run) {
    mydrivingschool::ChatScreen* chat = nullptr;
    const auto open = bench::timeAction(
        meter, frames,
        [&] {
          chat = Gtk::manage(new mydrivingschool::ChatScreen(provider, data.chat, 0, nullptr, {}));
          window.add(*chat);
          window.show_all();
        },
        [&] {
          return chat->jumpedToFirstUnread() && standsIn(chat->rowOf(unreadId), chat->scroller()) && viewFilled(*chat, n);
        });
    run.opened(open);
    jumped = jumped && chat->jumpedToFirstUnread();
    shown = shown && open.shown;
    scrollUp(run, chat->scroller().get_vadjustment(),
             [&] { return chat->builtRange().second >= n - 1 && chat->scroller().get_vadjustment()->get_value() <= 0; });
    conversions = chat->markupCache().conversions();
    rowsBuilt = chat->rowsMade();
    chat->scroller().grab_focus();
    for (const auto& [key, id] : {std::pair{GDK_KEY_End, newestId}, std::pair{GDK_KEY_Home, oldestId}}) {
      const auto jump = bench::timeAction(
          meter, frames, [&, key = key] { press(chat->scroller(), key); },
          [&, id = id] { return standsIn(chat->rowOf(id), chat->scroller()) && viewFilled(*chat, n); });
      run.jumped(jump);
      shown = shown && jump.shown;
    }
    window.remove();
    delete chat;
    idle();
  };
  auto openPlain = [&](Run& run) {
    Gtk::ScrolledWindow* list = nullptr;
    bool placed = false;
    run.opened(bench::timeAction(
        meter, frames,
        [&] {
          list = plainList(data.texts);
          window.add(*list);
          window.show_all();
          // Scrolled to the message once the list is laid out, as the chat does.
          list->signal_size_allocate().connect(
              [list, &placed](Gtk::Allocation&) {
                if (placed) return;
                auto* box = dynamic_cast<Gtk::Box*>(dynamic_cast<Gtk::Bin*>(list->get_child())->get_child());
                auto* target = box->get_children()[static_cast<std::size_t>(kMessages - 1 - kFirstUnread)];
                if (target->get_allocated_height() <= 1) return;
                list->get_vadjustment()->set_value(std::max(0, target->get_allocation().get_y() - 600));
                placed = true;
              },
              true);
        },
        [&] { return placed; }));
    auto adjustment = list->get_vadjustment();
    scrollUp(run, adjustment, [&] { return adjustment->get_value() <= 0; });
    for (const bool end : {true, false})
      run.jumped(bench::timeAction(
          meter, frames, [&] { adjustment->set_value(end ? adjustment->get_upper() - adjustment->get_page_size() : 0.0); },
          [] { return true; }));
    window.remove();
    delete list;
    idle();
  };
  // Once untimed each: fonts, icons and style sheets are loaded by whichever view comes first.
  Run warm;
  openChat(warm);
  openPlain(warm);

  Run ours, plain;
  for (auto _ : state) {
    openChat(ours);
    openPlain(plain);
  }
  const double iterations = static_cast<double>(state.iterations());
  auto ratio = [](double a, double b) { return a / std::max(b, 1e-6); };
  state.counters["open_ms"] = millis(ours.open) / iterations;
  state.counters["baseline_open_ms"] = millis(plain.open) / iterations;
  state.counters["open_ratio"] = ratio(millis(ours.open), millis(plain.open));
  state.counters["open_worst_hold_ms"] = millis(ours.openHold);
  state.counters["open_worst_hold_cpu_ms"] = millis(ours.openHoldCpu);
  state.counters["baseline_open_worst_hold_ms"] = millis(plain.openHold);
  state.counters["open_hold_ratio"] = ratio(millis(ours.openHold), millis(plain.openHold));
  state.counters["jump_ms"] = millis(ours.jumps) / std::max(ours.jumpCount, 1);
  state.counters["baseline_jump_ms"] = millis(plain.jumps) / std::max(plain.jumpCount, 1);
  state.counters["jump_worst_hold_ms"] = millis(ours.jumpHold);
  state.counters["jump_worst_hold_cpu_ms"] = millis(ours.jumpHoldCpu);
  state.counters["baseline_jump_worst_hold_cpu_ms"] = millis(plain.jumpHoldCpu);
  state.counters["baseline_jump_worst_hold_ms"] = millis(plain.jumpHold);
  state.counters["jump_hold_ratio"] = ratio(millis(ours.jumpHold), millis(plain.jumpHold));
  state.counters["step_ms"] = millis(ours.steps) / std::max(ours.stepCount, 1);
  state.counters["baseline_step_ms"] = millis(plain.steps) / std::max(plain.stepCount, 1);
  state.counters["step_ratio"] = ratio(millis(ours.steps) / std::max(ours.stepCount, 1),
                                       millis(plain.steps) / std::max(plain.stepCount, 1));
  state.counters["worst_step_ms"] = millis(ours.worst);
  state.counters["baseline_worst_step_ms"] = millis(plain.worst);
  state.counters["step_worst_hold_ms"] = millis(ours.stepHold);
  state.counters["baseline_step_worst_hold_ms"] = millis(plain.stepHold);
  state.counters["step_worst_hold_cpu_ms"] = millis(ours.stepHoldCpu);
  state.counters["baseline_step_worst_hold_cpu_ms"] = millis(plain.stepHoldCpu);
  state.counters["worst_step_ratio"] = ratio(millis(ours.worst), millis(plain.worst));
  state.counters["conversions"] = static_cast<double>(conversions);
  state.counters["rows_built"] = static_cast<double>(rowsBuilt);
  state.counters["steps"] = static_cast<double>(ours.stepCount) / iterations;
  state.counters["jumped"] = jumped ? 1 : 0;
  state.counters["shown"] = shown ? 1 : 0;
}

BENCHMARK(openAndScrollAChatOfTwoThousandMessages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
