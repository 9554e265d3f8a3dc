/*
 * Stacks its rows vertically in the order of _rows, which is kept apart from the order in which
 * they were parented. Moving a row changes only that vector and never unparents it, so the order
 * of the style nodes stays as it was. Measuring and allocation walk the same vector and skip
 * hidden rows, so they agree on the gaps.
 */
#include "platform/toolkit/style_stable_column.h"

#include <algorithm>

namespace toolkit {

StyleStableColumn::StyleStableColumn(int spacing) : Glib::ObjectBase("TavikStyleStableColumn"), _spacing(spacing) {
  set_has_window(false);
}

StyleStableColumn::~StyleStableColumn() {
  // Managed rows go with the column, as a box's do.
  while (!_rows.empty()) {
    Gtk::Widget* row = _rows.back();
    // Taken out of the vector first, so that a walk over the children during unparent no longer
    // meets it.
    _rows.pop_back();
    row->unparent();
  }
}

void StyleStableColumn::insert(Gtk::Widget& row, int position) {
  if (row.get_parent()) return;
  // Positions out of range are clamped: with four rows, -3 inserts at the top and 9 at the end.
  const auto at = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(position, 0)), 0, _rows.size());
  _rows.insert(_rows.begin() + static_cast<std::ptrdiff_t>(at), &row);
  // The style node goes last among its siblings whatever the place in the layout.
  row.set_parent(*this);
  if (row.get_visible() && get_visible()) queue_resize();
}

void StyleStableColumn::move(Gtk::Widget& row, int position) {
  const auto it = std::find(_rows.begin(), _rows.end(), &row);
  if (it == _rows.end()) return;
  const auto from = static_cast<std::size_t>(it - _rows.begin());
  // The position is the row's final index, counted without the row itself: moving A to 2 in A B C
  // D gives B C A D. The last index is the upper limit.
  const auto to = std::min<std::size_t>(static_cast<std::size_t>(std::max(position, 0)), _rows.size() - 1);
  if (from == to) return;
  _rows.erase(it);
  _rows.insert(_rows.begin() + static_cast<std::ptrdiff_t>(to), &row);
  if (row.get_visible()) queue_resize();
}

Gtk::SizeRequestMode StyleStableColumn::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void StyleStableColumn::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  for (auto* row : _rows) {
    if (!row->get_visible()) continue;
    int rowMinimum = 0, rowNatural = 0;
    row->get_preferred_width(rowMinimum, rowNatural);
    minimum = std::max(minimum, rowMinimum);
    natural = std::max(natural, rowNatural);
  }
}

void StyleStableColumn::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // Asked by a scrolled window besides the height for its width: at the width the rows have
  // (their heights for it are known) rather than measuring every row again at the narrowest.
  int width = get_allocated_width(), ignored = 0;
  // Before the first allocation there is no width to go by, so the widest minimum among the rows
  // is used.
  if (width <= 1) get_preferred_width_vfunc(width, ignored);
  get_preferred_height_for_width_vfunc(width, minimum, natural);
}

void StyleStableColumn::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = 0;
  bool first = true;
  for (auto* row : _rows) {
    if (!row->get_visible()) continue;
    int rowMinimum = 0, rowNatural = 0;
    row->get_preferred_height_for_width(width, rowMinimum, rowNatural);
    // Spacing goes between visible rows only: heights of 20 and 30 with a hidden row between them
    // and a spacing of 8 make 58.
    const int gap = first ? 0 : _spacing;
    minimum += rowMinimum + gap;
    natural += rowNatural + gap;
    first = false;
  }
}

void StyleStableColumn::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  // The height has no influence on the width here, as rows are never placed side by side.
  get_preferred_width_vfunc(minimum, natural);
}

void StyleStableColumn::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  int y = allocation.get_y();
  for (auto* row : _rows) {
    if (!row->get_visible()) continue;
    int minimum = 0, natural = 0;
    // Each row gets its natural height for the full width, whatever height the column was given;
    // spare space stays below the last row.
    row->get_preferred_height_for_width(allocation.get_width(), minimum, natural);
    Gtk::Allocation place(allocation.get_x(), y, allocation.get_width(), natural);
    row->size_allocate(place);
    y += natural + _spacing;
  }
}

void StyleStableColumn::on_add(Gtk::Widget* row) {
  if (row) insert(*row, static_cast<int>(_rows.size()));
}

void StyleStableColumn::on_remove(Gtk::Widget* row) {
  const auto it = std::find(_rows.begin(), _rows.end(), row);
  if (it == _rows.end()) return;
  // Read before unparent, after which the row may no longer exist.
  const bool visible = row->get_visible();
  _rows.erase(it);
  row->unparent();
  if (visible && get_visible()) queue_resize();
}

void StyleStableColumn::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // A copy: the callback may remove the row it is given.
  const std::vector<Gtk::Widget*> rows = _rows;
  for (auto* row : rows) callback(row->gobj(), data);
}

GType StyleStableColumn::child_type_vfunc() const { return Gtk::Widget::get_type(); }

}  // namespace toolkit
