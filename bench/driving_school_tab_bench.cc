// The driving-school tab of the home page in a 1280×720 window (the navigation rail beside the
// page), run by the frame clock as the program runs: a turn of the main loop is a click's handler,
// a frame or an idle callback, and "worst_hold_ms" is the longest of them from the click until the
// loop settles. Targets: no hold over one frame (16.7 ms); the chat's first view within 100 ms.
//
// railClick: the rail's "Ausbildung" pressed while "Lernen" shows, over 100 to 10,000 appointments;
// "first_view_ms" is the click to the first frame painted with the appointment list's rows, "again"
// the same press after going back to "Lernen". Its peer ("baseline") is a plain GTK page swap in a
// second window: a title, a row of six buttons and a screenful of rows as labels, built on the
// click.
//
// chatOpen: the sub-tab "Nachrichten" pressed while "Termine" shows, over 100 to 10,000 messages
// whose oldest unread one stands halfway up (or none unread, the chat then opens at the newest);
// "first_view_ms" is the click to the frame in which that message's row stands in the view. Its
// peer is a plain page of the same texts as wrapped labels, as many as the chat builds at first.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <functional>

#include "driving_school_data.h"
#include "frame/appearance.h"
#include "frame_pump.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/driving_school_tab.h"
#include "screens/homepage/drivingschool_tab/education_calendar.h"
#include "screens/homepage/home_page_screen.h"
#include "utils/env/environment.h"
#include "widgets/mydrivingschool/chat/chat_screen.h"

namespace {

using bench::ActionTiming;
using bench::Clock;
using bench::millis;

constexpr int kPlainRows = 30;

bool initialised() {
  static const bool ok = [] {
    if (!gtk_init_check(nullptr, nullptr)) return false;
    Gtk::Main::init_gtkmm_internals();
    intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
    env::loadEnvironmentFromText("BASE_URL=http://127.0.0.1:9/\n");  // every request fails at once
    // The appearance preferences the program's window reads at its start, before any page: read
    // on the first press instead, their load was timed as the tab's.
    frame::themePreferenceProvider();
    frame::themeFontPreferenceProvider();
    frame::themeUseWhitelabelPreferenceProvider();
    frame::systemBrightness();
    return true;
  }();
  return ok;
}

void fillProvider(provider::ApiProvider& provider, int appointments, const bench::ChatData& chat) {
  provider.student = std::make_shared<models::V2Student>();
  provider.student->messageSenderID = bench::kOwnSender;
  provider.student->firstname = "Lena";
  provider.student->drivingSchool = std::make_shared<models::V2DrivingSchool>();
  provider.student->drivingSchool->name = "Fahrschule Wenlow";
  provider.student->drivingSchool->features = {provider::features::students.path,
                                               provider::features::studentAppointments.path,
                                               provider::features::messages.path};
  provider.education = bench::appointmentsOver(appointments);
  provider.educationLoading = false;
  provider.chats.clear();
  provider.chats.push_back(chat.chat);
}

template <typename T>
T* find(Gtk::Widget& root) {
  for (auto* widget : toolkit::descendants(root))
    if (auto* found = dynamic_cast<T*>(widget)) return found;
  return nullptr;
}

Gtk::Button* buttonNamed(Gtk::Widget& root, const std::string& name) {
  for (auto* widget : toolkit::descendants(root))
    if (auto* button = dynamic_cast<Gtk::Button*>(widget); button && toolkit::accessibleName(*button) == name) return button;
  return nullptr;
}

// Whether `row` is laid out and stands, at least in part, inside `view`.
bool standsIn(Gtk::Widget* row, Gtk::Widget& view) {
  if (!row || !row->get_mapped() || row->get_allocated_height() <= 1) return false;
  int x = 0, y = 0;
  if (!row->translate_coordinates(view, 0, 0, x, y)) return false;
  return y + row->get_allocated_height() > 0 && y < view.get_allocated_height();
}

void settle(bench::HoldMeter& meter, Gtk::Window& window) {
  bench::timeAction(
      meter, GTK_WIDGET(window.gobj()), [] {}, [] { return true; });
}

// The plain peer: a rail of buttons beside a slot whose page is built anew on each click.
struct PlainSwap {
  Gtk::Window window;
  Gtk::Box root{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Box slot{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Button button{"Ausbildung"};

  explicit PlainSwap(std::function<Gtk::Widget*()> page) {
    window.set_default_size(1280, 720);
    root.pack_start(button, false, false);
    root.pack_start(slot, true, true);
    window.add(root);
    button.signal_clicked().connect([this, page] {
      for (auto* child : slot.get_children()) slot.remove(*child), delete child;
      slot.pack_start(*page(), true, true);
      slot.show_all();
    });
    window.show_all();
  }
};

Gtk::Widget* plainRows(const std::vector<std::string>& texts, bool tabRow) {
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  page->pack_start(*Gtk::manage(new Gtk::Label("Fahrschule Wenlow")), false, false);
  if (tabRow) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    for (const char* name : {"Termine", "Nachrichten", "Aufgaben", "Zahlungen", "Praxis", "Theorie"})
      row->pack_start(*Gtk::manage(new Gtk::Button(name)), false, false);
    page->pack_start(*row, false, false);
  }
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  for (const auto& text : texts) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_line_wrap(true);
    label->set_xalign(0);
    box->pack_start(*label, false, false);
  }
  scroller->add(*box);
  page->pack_start(*scroller, true, true);
  return page;
}

struct Totals {
  double firstView = 0, worstHold = 0;
  int count = 0;
  void add(const ActionTiming& t) {
    firstView += millis(t.firstView);
    worstHold = std::max(worstHold, millis(t.worstHold));
    ++count;
  }
  double meanView() const { return firstView / std::max(count, 1); }
};

// The program's first view and worst hold beside the plain swap's, measured in the same run.
void reportAgainstPeer(benchmark::State& state, const Totals& ours, const Totals& plain, bool shown) {
  state.counters["first_view_ms"] = ours.meanView();
  state.counters["worst_hold_ms"] = ours.worstHold;
  state.counters["baseline_view_ms"] = plain.meanView();
  state.counters["baseline_worst_hold_ms"] = plain.worstHold;
  state.counters["hold_ratio"] = ours.worstHold / std::max(plain.worstHold, 1e-6);
  state.counters["shown"] = shown ? 1 : 0;
}

void railClick(benchmark::State& state) {
  if (!initialised()) {
    state.SkipWithError("needs a display");
    return;
  }
  const int appointments = static_cast<int>(state.range(0));
  const auto chat = bench::messagesOver(100, -1);
  provider::ApiProvider provider;
  fillProvider(provider, appointments, chat);
  bench::HoldMeter meter;

  std::vector<std::string> rows;
  for (int i = 0; i < kPlainRows; ++i) rows.push_back("Fahrstunde " + std::to_string(i) + "\n08:00 – 08:50 Uhr");
  PlainSwap peer([&] { return plainRows(rows, true); });
  settle(meter, peer.window);

  Totals first, again, plain;
  bool shown = true;
  for (auto _ : state) {
    Gtk::Window window;
    window.set_default_size(1280, 720);
    auto* home = Gtk::manage(new homepage::HomePageScreen(provider));
    window.add(*home);
    window.show_all();
    settle(meter, window);
    auto* rail = buttonNamed(*home, "Ausbildung");
    auto* learning = buttonNamed(*home, "Lernen");
    if (!rail || !learning) {
      state.SkipWithError("no rail button");
      return;
    }
    auto tabShown = [&] {
      auto* tab = find<homepage::drivingschool_tab::DrivingSchoolTab>(*home);
      auto* list = tab ? find<homepage::drivingschool_tab::EducationCalendar>(*tab) : nullptr;
      return list && list->get_mapped() && list->builtRows() > 0;
    };
    const auto a = bench::timeAction(
        meter, GTK_WIDGET(window.gobj()), [&] { rail->clicked(); }, tabShown);
    first.add(a);
    bench::timeAction(
        meter, GTK_WIDGET(window.gobj()), [&] { learning->clicked(); }, [] { return true; });
    const auto b = bench::timeAction(
        meter, GTK_WIDGET(window.gobj()), [&] { rail->clicked(); }, tabShown);
    again.add(b);
    shown = shown && a.shown && b.shown;
    window.remove();
    delete home;
    settle(meter, peer.window);
    plain.add(bench::timeAction(
        meter, GTK_WIDGET(peer.window.gobj()), [&] { peer.button.clicked(); }, [] { return true; }));
  }
  reportAgainstPeer(state, first, plain, shown);
  state.counters["again_view_ms"] = again.meanView();
  state.counters["again_worst_hold_ms"] = again.worstHold;
}

void chatOpen(benchmark::State& state) {
  if (!initialised()) {
    state.SkipWithError("needs a display");
    return;
  }
  const int messages = static_cast<int>(state.range(0));
  const bool withUnread = state.range(1) != 0;
  const int target = withUnread ? messages / 2 : 0;
  const auto chat = bench::messagesOver(messages, withUnread ? target : -1);
  provider::ApiProvider provider;
  fillProvider(provider, 100, chat);
  bench::HoldMeter meter;

  const int around = mydrivingschool::ChatScreen::kRowsAround;
  std::vector<std::string> texts(chat.texts.begin() + std::max(0, target - around),
                                 chat.texts.begin() + std::min(messages, target + around + 1));
  PlainSwap peer([&] { return plainRows(texts, false); });
  settle(meter, peer.window);

  Totals ours, plain;
  bool shown = true;
  const std::string targetId = chat.chat->latestMessages.ptr(static_cast<std::size_t>(target))->id;
  for (auto _ : state) {
    Gtk::Window window;
    window.set_default_size(1280, 720);
    auto* home = Gtk::manage(new homepage::HomePageScreen(provider));
    window.add(*home);
    window.show_all();
    settle(meter, window);
    buttonNamed(*home, "Ausbildung")->clicked();
    settle(meter, window);
    auto* tab = find<homepage::drivingschool_tab::DrivingSchoolTab>(*home);
    auto* messagesButton = tab ? buttonNamed(*tab, "Nachrichten") : nullptr;
    if (!messagesButton) {
      state.SkipWithError("no messages sub-tab");
      return;
    }
    auto chatShown = [&] {
      auto* screen = find<mydrivingschool::ChatScreen>(*tab);
      return screen && standsIn(screen->rowOf(targetId), screen->scroller());
    };
    const auto a = bench::timeAction(
        meter, GTK_WIDGET(window.gobj()), [&] { messagesButton->clicked(); }, chatShown);
    ours.add(a);
    shown = shown && a.shown;
    window.remove();
    delete home;
    settle(meter, peer.window);
    plain.add(bench::timeAction(
        meter, GTK_WIDGET(peer.window.gobj()), [&] { peer.button.clicked(); }, [] { return true; }));
  }
  reportAgainstPeer(state, ours, plain, shown);
}

BENCHMARK(railClick)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(chatOpen)
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
