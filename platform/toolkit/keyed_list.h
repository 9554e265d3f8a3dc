// A list view that is a function of state but keeps its rows: on a rebuild a row whose key it
// already shows is updated in place (same widget, focus and scroll untouched), a new key gets a
// new row, a key that went takes its row with it, and the rows follow the new order. Rebuilt at
// most once per frame after a change of what it watches. A column whose rows keep their styles
// when others come in or move above them.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/change_notifier.h"
#include "platform/async/main_context.h"
#include "platform/toolkit/frame_coalescer.h"
#include "platform/toolkit/style_stable_column.h"

namespace toolkit {

class KeyedList : public StyleStableColumn {
 public:
  struct Row {
    std::string key;
    // Makes the row's widget (managed) when the key is new.
    std::function<Gtk::Widget*()> build;
    // Brings a kept row's widget up to date; none leaves it as it is.
    std::function<void(Gtk::Widget&)> update;
  };

  explicit KeyedList(std::function<std::vector<Row>()> rows, int spacing = 0);
  ~KeyedList() override;

  void watch(async::ChangeNotifier& holder);
  // At most this long spent building new rows per rebuild; the rest follow in the next frames,
  // in order, so many new rows arriving at once never hold the loop past a frame. None (the
  // default) builds every new row at once.
  void setBuildBudget(std::chrono::microseconds budget) { _buildBudget = budget; }
  void markNeedsRebuild();
  void rebuild();

  Gtk::Widget* rowOf(const std::string& key) const;
  std::size_t rowCount() const { return _rows.size(); }
  // Rows built since the list was made (kept rows are not counted again).
  int builtRows() const { return _built; }

 private:
  std::function<std::vector<Row>()> _rowsOf;
  std::vector<std::pair<std::string, Gtk::Widget*>> _rows;
  std::vector<async::Subscription> _subscriptions;
  std::optional<std::chrono::microseconds> _buildBudget;
  FrameCoalescer _rebuildSoon{*this, [this] { rebuild(); }};
  int _built = 0;
};

}  // namespace toolkit
