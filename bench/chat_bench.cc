// A chat of 2,000 messages over a year (texts, HTML, addresses, pictures, files, lessons) shown in
// a 1280×720 window. Each iteration times the chat and a baseline in turn: a plain list (a box in
// a scrolled window) of the same texts as ordinary labels, all built at once. "open_ms" is from
// making the view to the frame in which the oldest unread message stands at its place (1,000
// messages up, so the view has to go there); "baseline_open_ms" the plain list shown and scrolled
// to the same message. Then both scroll from there to the oldest message in steps of 240 px, each
// step with the main loop run until idle: "worst_step_ms" is the longest step of the chat.
// "conversions" counts the texts made into markup: once per distinct text, however often the
// chat rebuilds; "rows_built" the chat's rows made on the way to the oldest message (each
// message's row at least once) and "steps" the scroll steps it took. Targets: open_ms under 100, worst_step_ms under 16; on a loaded machine read the
// ratios, since the plain list's own worst step rises with the load too.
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
  Clock::duration open{}, steps{}, worst{};
  int stepCount = 0;
};

// Scrolls up from where `adjustment` stands until `done` says the top is reached.
void scrollUp(Run& run, const Glib::RefPtr<Gtk::Adjustment>& adjustment, const std::function<bool()>& done) {
  for (int guard = 0; guard < 2000 && !done(); ++guard) {
    const auto start = Clock::now();
    adjustment->set_value(std::max(0.0, adjustment->get_value() - kStep));
    idle();
    const auto took = Clock::now() - start;
    run.steps += took;
    run.worst = std::max(run.worst, took);
    ++run.stepCount;
  }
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

  std::size_t conversions = 0;
  int rowsBuilt = 0;
  bool jumped = true;
  auto openChat = [&](Run& run) {
    const auto start = Clock::now();
    auto* chat = Gtk::manage(new mydrivingschool::ChatScreen(provider, data.chat, 0, nullptr, {}));
    window.add(*chat);
    window.show_all();
    idle();
    run.open += Clock::now() - start;
    jumped = jumped && chat->jumpedToFirstUnread();
    const int n = static_cast<int>(data.chat->latestMessages.size());
    scrollUp(run, chat->scroller().get_vadjustment(),
             [&] { return chat->builtRange().second >= n - 1 && chat->scroller().get_vadjustment()->get_value() <= 0; });
    conversions = chat->markupCache().conversions();
    rowsBuilt = chat->rowsMade();
    window.remove();
    delete chat;
    idle();
  };
  auto openPlain = [&](Run& run) {
    const auto start = Clock::now();
    auto* list = plainList(data.texts);
    window.add(*list);
    window.show_all();
    idle();
    auto adjustment = list->get_vadjustment();
    auto* box = dynamic_cast<Gtk::Box*>(dynamic_cast<Gtk::Bin*>(list->get_child())->get_child());
    auto* target = box->get_children()[static_cast<std::size_t>(kMessages - 1 - kFirstUnread)];
    adjustment->set_value(std::max(0, target->get_allocation().get_y() - 600));
    idle();
    run.open += Clock::now() - start;
    scrollUp(run, adjustment, [&] { return adjustment->get_value() <= 0; });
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
  state.counters["open_ms"] = millis(ours.open) / iterations;
  state.counters["baseline_open_ms"] = millis(plain.open) / iterations;
  state.counters["open_ratio"] = millis(ours.open) / std::max(millis(plain.open), 1e-6);
  state.counters["step_ms"] = millis(ours.steps) / std::max(ours.stepCount, 1);
  state.counters["baseline_step_ms"] = millis(plain.steps) / std::max(plain.stepCount, 1);
  state.counters["step_ratio"] = (millis(ours.steps) / std::max(ours.stepCount, 1)) /
                                 std::max(millis(plain.steps) / std::max(plain.stepCount, 1), 1e-6);
  state.counters["worst_step_ms"] = millis(ours.worst);
  state.counters["baseline_worst_step_ms"] = millis(plain.worst);
  state.counters["worst_step_ratio"] = millis(ours.worst) / std::max(millis(plain.worst), 1e-6);
  state.counters["conversions"] = static_cast<double>(conversions);
  state.counters["rows_built"] = static_cast<double>(rowsBuilt);
  state.counters["steps"] = static_cast<double>(ours.stepCount) / iterations;
  state.counters["jumped"] = jumped ? 1 : 0;
}

BENCHMARK(openAndScrollAChatOfTwoThousandMessages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
