#include "platform/toolkit/keyed_list.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>

namespace toolkit {

KeyedList::KeyedList(std::function<std::vector<Row>()> rows, int spacing)
    : StyleStableColumn(spacing), _rowsOf(std::move(rows)) {
  rebuild();
}

KeyedList::~KeyedList() = default;

void KeyedList::watch(async::ChangeNotifier& holder) {
  _subscriptions.push_back(holder.addListener([this] { markNeedsRebuild(); }));
}

void KeyedList::markNeedsRebuild() { _rebuildSoon.request(); }

void KeyedList::rebuild() {
  _rebuildSoon.cancel();
  std::vector<Row> rows = _rowsOf();
  // The rows shown now by key, in order: a key given twice reuses its rows in order too.
  std::map<std::string, std::deque<Gtk::Widget*>> previous;
  for (auto& [key, widget] : _rows) previous[key].push_back(widget);
  std::vector<std::pair<std::string, Gtk::Widget*>> next;
  const auto start = std::chrono::steady_clock::now();
  bool deferred = false;
  int builtNow = 0;
  for (auto& row : rows) {
    Gtk::Widget* widget = nullptr;
    auto& reusable = previous[row.key];
    if (!reusable.empty()) {
      widget = reusable.front();
      reusable.pop_front();
      if (row.update) row.update(*widget);
    } else {
      // A new row past the budget waits for the next frame; at least one is built per pass.
      if (_buildBudget && (deferred || (builtNow > 0 && std::chrono::steady_clock::now() - start > *_buildBudget))) {
        deferred = true;
        continue;
      }
      widget = row.build ? row.build() : nullptr;
      if (!widget) continue;
      ++_built;
      ++builtNow;
      widget->show_all();
      insert(*widget, static_cast<int>(StyleStableColumn::rows().size()));
    }
    next.emplace_back(row.key, widget);
  }
  bool removed = false;
  for (auto& [key, widgets] : previous)
    for (auto* widget : widgets) {
      remove(*widget);  // managed: destroyed here
      removed = true;
    }
  // Each move costs a walk of the rows: move only when the order changed.
  const bool sameOrder = !removed && next.size() == _rows.size() &&
                         std::equal(next.begin(), next.end(), _rows.begin(),
                                    [](const auto& a, const auto& b) { return a.second == b.second; });
  _rows = std::move(next);
  if (!sameOrder)
    for (std::size_t i = 0; i < _rows.size(); ++i) move(*_rows[i].second, static_cast<int>(i));
  if (deferred) _rebuildSoon.request();
}

Gtk::Widget* KeyedList::rowOf(const std::string& key) const {
  for (const auto& [rowKey, widget] : _rows)
    if (rowKey == key) return widget;
  return nullptr;
}

}  // namespace toolkit
