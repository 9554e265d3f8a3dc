// Rebuilding a screen after a state change: a state view of 1,000 cards rebuilt, laid out and
// drawn, against a plain GTK list of the same labels built, laid out and drawn. Reports both
// times per frame and their ratio; the target is under one frame (16 ms) for the rebuild. The
// keyed list does the same change keeping its 1,000 cards and updating their labels.
#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>

#include <chrono>
#include <string>

#include "platform/async/change_notifier.h"
#include "platform/toolkit/keyed_list.h"
#include "platform/toolkit/state_view.h"

namespace {

constexpr int kCards = 1000;

class Items : public async::ChangeNotifier {
 public:
  int generation = 0;
  void change() {
    ++generation;
    notifyListenersNow();
  }
};

// Lays out and draws the window once, as a frame would.
void frame(Gtk::OffscreenWindow& window) {
  window.check_resize();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 400, 800);
  auto context = Cairo::Context::create(surface);
  gtk_widget_draw(GTK_WIDGET(window.gobj()), context->cobj());
}

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void rebuildCardList(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("no display");
    return;
  }
  Gtk::Main::init_gtkmm_internals();
  Items items;
  Gtk::OffscreenWindow toolkitWindow;
  toolkit::StateView view([&items] {
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    for (int i = 0; i < kCards; ++i) {
      auto* card = Gtk::manage(new Gtk::Frame());
      card->add(*Gtk::manage(new Gtk::Label("Karte " + std::to_string(i) + " · " + std::to_string(items.generation))));
      list->pack_start(*card, false, false);
    }
    return list;
  });
  toolkitWindow.add(view);
  toolkitWindow.show_all();
  Gtk::OffscreenWindow plainWindow;
  plainWindow.show();
  Gtk::OffscreenWindow keyedWindow;
  toolkit::KeyedList keyed(
      [&items] {
        std::vector<toolkit::KeyedList::Row> rows;
        rows.reserve(kCards);
        for (int i = 0; i < kCards; ++i) {
          const std::string text = "Karte " + std::to_string(i) + " · " + std::to_string(items.generation);
          rows.push_back({std::to_string(i),
                          [text] {
                            auto* card = Gtk::manage(new Gtk::Frame());
                            card->add(*Gtk::manage(new Gtk::Label(text)));
                            return card;
                          },
                          [text](Gtk::Widget& card) {
                            static_cast<Gtk::Label*>(static_cast<Gtk::Frame&>(card).get_child())->set_text(text);
                          }});
        }
        return rows;
      },
      4);
  keyedWindow.add(keyed);
  keyedWindow.show_all();

  double toolkitTotal = 0, plainTotal = 0, keyedTotal = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    items.change();
    view.rebuild();  // what the next frame does after the change
    frame(toolkitWindow);
    toolkitTotal += millisSince(start);

    start = std::chrono::steady_clock::now();
    if (plainWindow.get_child()) plainWindow.remove();
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    for (int i = 0; i < kCards; ++i)
      list->pack_start(*Gtk::manage(new Gtk::Label("Karte " + std::to_string(i) + " · " + std::to_string(items.generation))),
                       false, false);
    plainWindow.add(*list);
    list->show_all();
    frame(plainWindow);
    plainTotal += millisSince(start);

    start = std::chrono::steady_clock::now();
    keyed.rebuild();
    frame(keyedWindow);
    keyedTotal += millisSince(start);
  }
  const double n = double(state.iterations());
  state.counters["toolkit_ms"] = toolkitTotal / n;
  state.counters["plain_gtk_ms"] = plainTotal / n;
  state.counters["ratio"] = toolkitTotal / plainTotal;
  state.counters["keyed_ms"] = keyedTotal / n;
  state.counters["keyed_ratio"] = keyedTotal / plainTotal;
}
BENCHMARK(rebuildCardList)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
