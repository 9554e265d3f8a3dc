// The developer screen: a drawer of pages (from the left edge) and the selected page's view;
// the animation showcase and the barrier scanner page.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/stack.h>

#include <memory>
#include <vector>

#include "platform/async/subscription.h"
#include "screens/debug/debug_pages.h"

namespace home {
class LearningStreakChip;
}
namespace provider {
class ApiProvider;
}

namespace debug {

// The animation showcase: a replay button, then cards of the program's animated pieces. The
// replayable ones (result badges, bookmark, ticket, empty views) are made anew on each replay.
class RiveShowcaseScreen : public Gtk::Box {
 public:
  explicit RiveShowcaseScreen(async::Clock& clock = async::defaultClock());

  const ShowcaseCounters& counters() const { return _counters; }
  // The views of the replayable cards and of the others, for checking what a replay restarts.
  std::vector<Gtk::Widget*> replayableViews() const;
  std::vector<Gtk::Widget*> steadyViews() const;

 private:
  void _buildReplayable();
  void _replay();
  void _raiseStreak();

  async::Clock& _clock;
  ShowcaseCounters _counters;
  Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box* _badges = nullptr;
  Gtk::Box* _bookmark = nullptr;
  Gtk::Box* _ticket = nullptr;
  Gtk::Box* _emptyViews = nullptr;
  Gtk::Widget* _tabIcons = nullptr;
  Gtk::Widget* _speaker = nullptr;
  home::LearningStreakChip* _streakChip = nullptr;
  std::vector<std::unique_ptr<TabIconDemoSelection>> _demos;
  std::vector<async::Subscription> _demoListening;
};

// The barrier scanner: this platform has no camera, so it only says so and delivers no code.
class GateDebugScreen : public Gtk::Box {
 public:
  GateDebugScreen();
};

class DebugScreen : public Gtk::Box {
 public:
  explicit DebugScreen(provider::ApiProvider& provider, async::Clock& clock = async::defaultClock());

  std::size_t selectedIndex() const { return _selected; }
  const Gtk::Widget* body() const;
  bool drawerOpen() const;
  // What the edge swipe does.
  void openDrawer();

 private:
  void _select(std::size_t index);

  provider::ApiProvider& _provider;
  async::Clock& _clock;
  std::size_t _selected = 0;
  Gtk::Label* _title = nullptr;
  Gtk::ListBox* _entries = nullptr;
  Gtk::Box* _bodySlot = nullptr;
  GtkWidget* _flap = nullptr;
};

// The settings list's "Debug" entry (bug icon) that pushes the screen; null without
// DEBUG_LICENSE.
Gtk::Widget* makeDebugSettingsEntry();

// The page of the route debug.
void registerDebugPage(provider::ApiProvider& provider);

}  // namespace debug
