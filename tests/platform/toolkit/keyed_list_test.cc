// The keyed list in a real window: rows kept by key across rebuilds (same widgets, focus kept),
// new keys built, gone keys removed, the new order followed, one rebuild per frame; and frame
// callbacks of a widget GTK destroys mid-animation.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/change_notifier.h"
#include "platform/async/clock.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/animation_controller.h"
#include "platform/toolkit/keyed_list.h"
#include "ui_harness.h"

namespace toolkit {
namespace {

struct Names : async::ChangeNotifier {
  std::vector<std::string> keys;
  std::string suffix;
  void set(std::vector<std::string> k, std::string s = {}) {
    keys = std::move(k);
    suffix = std::move(s);
    notifyListeners();
  }
};

std::vector<KeyedList::Row> rowsOf(const Names& names) {
  std::vector<KeyedList::Row> rows;
  for (const auto& key : names.keys) {
    const std::string text = key + names.suffix;
    rows.push_back({key,
                    [key, text] {
                      auto* button = Gtk::manage(new Gtk::Button(text));
                      setAccessible(*button, key, ATK_ROLE_PUSH_BUTTON);
                      return button;
                    },
                    [text](Gtk::Widget& row) { static_cast<Gtk::Button&>(row).set_label(text); }});
  }
  return rows;
}

std::vector<std::string> shownOrder(KeyedList& list) {
  std::vector<std::string> order;
  for (auto* child : list.get_children()) order.push_back(accessibleName(*child));
  return order;
}

TEST(KeyedListView, keepsRowsByKeyFollowsTheOrderAndKeepsTheFocus) {
  ui_test::UiHarness ui(400, 400);
  Names names;
  names.keys = {"Anna", "Bernd", "Clara"};
  KeyedList list([&names] { return rowsOf(names); });
  list.watch(names);
  ui.show(list);
  EXPECT_EQ(list.builtRows(), 3);
  Gtk::Widget* bernd = list.rowOf("Bernd");
  ui.tabTo("Bernd");

  names.set({"Clara", "Bernd", "Dora"}, " ✓");
  names.set({"Clara", "Bernd", "Dora"}, " ✓✓");  // two changes in one turn: one rebuild
  ui.waitForFrame(2);
  EXPECT_EQ(list.builtRows(), 4) << "only Dora is new";
  EXPECT_EQ(list.rowOf("Bernd"), bernd) << "the same widget, updated in place";
  EXPECT_EQ(static_cast<Gtk::Button*>(bernd)->get_label(), "Bernd ✓✓");
  EXPECT_EQ(list.rowOf("Anna"), nullptr);
  EXPECT_EQ(ui.tryFind("Anna"), nullptr) << "a key that went takes its row with it";
  EXPECT_EQ(shownOrder(list), (std::vector<std::string>{"Clara", "Bernd", "Dora"}));
  EXPECT_EQ(ui.focused(), bernd) << "the focus stays on the kept row";
  ui.pressKey(GDK_KEY_Tab);
  EXPECT_EQ(ui.focusedName(), "Dora") << "Tab follows the new order";

  // A key given twice: the second gets a row of its own, and both go when the key goes.
  names.set({"Dora", "Dora"});
  ui.waitForFrame(2);
  EXPECT_EQ(list.rowCount(), 2u);
  EXPECT_EQ(list.get_children().size(), 2u);
  names.set({});
  ui.waitForFrame(2);
  EXPECT_TRUE(list.get_children().empty());
  ui.screenshot("empty");
}

TEST(KeyedListView, newRowsPastTheBuildBudgetFollowInTheNextFramesInOrder) {
  ui_test::UiHarness ui(400, 400);
  Names names;
  names.keys = {"Bernd"};
  KeyedList list([&names] { return rowsOf(names); });
  list.setBuildBudget(std::chrono::microseconds(0));  // one new row per frame
  list.watch(names);
  ui.show(list);
  Gtk::Widget* bernd = list.rowOf("Bernd");

  names.set({"Anna", "Bernd", "Clara", "Dora"});
  list.rebuild();
  EXPECT_EQ(shownOrder(list), (std::vector<std::string>{"Anna", "Bernd"})) << "the first new row and the kept one";
  EXPECT_EQ(list.rowOf("Bernd"), bernd);
  ui.waitForFrame(4);
  EXPECT_EQ(shownOrder(list), (std::vector<std::string>{"Anna", "Bernd", "Clara", "Dora"}));
  EXPECT_EQ(list.builtRows(), 4);
}

// A widget whose animation runs on its own frames and is stopped when it goes.
class Pulsing : public Gtk::Button {
 public:
  explicit Pulsing(async::Clock& clock)
      : Gtk::Button("Puls"), _pulse(std::chrono::seconds(10), std::make_unique<FrameTicker>(*this), clock) {
    _pulse.forward();
  }
  ~Pulsing() override { _pulse.stop(); }

 private:
  AnimationController _pulse;
};

TEST(FrameTickerTeardown, aWidgetGtkDestroysMidAnimationStopsWithoutComplaint) {
  ui_test::UiHarness ui(200, 120);
  async::ManualClock clock;
  Gtk::Box box;
  auto* pulsing = Gtk::manage(new Pulsing(clock));
  box.pack_start(*pulsing, true, true);
  ui.show(box);
  ui.waitForFrame(2);
  static int criticals = 0;
  criticals = 0;
  const guint handler = g_log_set_handler(
      "Gtk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL),
      [](const gchar*, GLogLevelFlags, const gchar*, gpointer) { ++criticals; }, nullptr);
  gtk_widget_destroy(GTK_WIDGET(pulsing->gobj()));  // as when its parent goes, frames still running
  ui.waitForFrame(2);
  g_log_remove_handler("Gtk", handler);
  EXPECT_EQ(criticals, 0);
}

}  // namespace
}  // namespace toolkit
