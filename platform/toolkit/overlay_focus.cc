#include "platform/toolkit/overlay_focus.h"

#include <algorithm>
#include <vector>

namespace toolkit {

namespace {

struct Placed {
  GtkWidget* widget;
  int x, y, w, h;
};

// The overlay's shown children in reading order: in rows (children whose heights overlap by at
// least half the smaller one share a row), rows top to bottom, within a row by the text direction.
std::vector<GtkWidget*> inReadingOrder(Gtk::Overlay& overlay) {
  std::vector<Placed> children;
  gtk_container_forall(
      GTK_CONTAINER(overlay.gobj()),
      [](GtkWidget* child, gpointer data) {
        if (gtk_widget_is_drawable(child)) static_cast<std::vector<Placed>*>(data)->push_back({child, 0, 0, 0, 0});
      },
      &children);
  for (auto& child : children) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(child.widget, &allocation);
    child.w = allocation.width;
    child.h = allocation.height;
    // In the overlay's coordinates: a floating child's own allocation is relative to its window.
    if (!gtk_widget_translate_coordinates(child.widget, GTK_WIDGET(overlay.gobj()), 0, 0, &child.x, &child.y)) {
      child.x = allocation.x;
      child.y = allocation.y;
    }
  }
  std::stable_sort(children.begin(), children.end(), [](const Placed& a, const Placed& b) { return a.y < b.y; });
  const bool rightToLeft = overlay.get_direction() == Gtk::TEXT_DIR_RTL;
  std::vector<GtkWidget*> out;
  std::vector<Placed> row;
  int rowTop = 0, rowBottom = 0;
  auto flush = [&] {
    std::stable_sort(row.begin(), row.end(), [rightToLeft](const Placed& a, const Placed& b) {
      return rightToLeft ? a.x + a.w > b.x + b.w : a.x < b.x;
    });
    for (const auto& each : row) out.push_back(each.widget);
    row.clear();
  };
  for (const auto& child : children) {
    const int overlap = std::min(rowBottom, child.y + child.h) - std::max(rowTop, child.y);
    const int smaller = std::min(rowBottom - rowTop, child.h);
    if (!row.empty() && overlap > 0 && overlap * 2 >= smaller) {
      row.push_back(child);
      rowBottom = std::max(rowBottom, child.y + child.h);
      continue;
    }
    flush();
    row.push_back(child);
    rowTop = child.y;
    rowBottom = child.y + child.h;
  }
  flush();
  return out;
}

}  // namespace

std::optional<bool> focusInPlaceOrder(Gtk::Overlay& overlay, Gtk::DirectionType direction) {
  if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) return std::nullopt;
  auto order = inReadingOrder(overlay);
  if (direction == Gtk::DIR_TAB_BACKWARD) std::reverse(order.begin(), order.end());
  // As GTK moves through a container: on from the child that holds the focus, else from the start.
  Gtk::Widget* focused = overlay.get_focus_child();
  GtkWidget* from = focused ? focused->gobj() : nullptr;
  auto start = order.begin();
  if (from) {
    start = std::find(order.begin(), order.end(), from);
    if (start == order.end()) start = order.begin();
  }
  for (auto it = start; it != order.end(); ++it)
    if (gtk_widget_child_focus(*it, static_cast<GtkDirectionType>(direction))) return true;
  return false;
}

void tabInPlaceOrder(Gtk::Overlay& overlay) {
  overlay.signal_focus().connect(
      [&overlay](Gtk::DirectionType direction) {
        const auto moved = focusInPlaceOrder(overlay, direction);
        if (!moved) return false;
        // GTK's own order must not run after this one, also when the focus leaves the overlay.
        g_signal_stop_emission_by_name(overlay.gobj(), "focus");
        return *moved;
      },
      false);
}

}  // namespace toolkit
