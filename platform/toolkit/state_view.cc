/*
 * Replaces the view's child with a freshly built one and carries keyboard focus and scroll
 * positions over. As the old widgets are gone by then, rebuild notes them beforehand as paths of
 * string keys and looks the same paths up in the new tree. Changes of watched holders only request
 * a rebuild through the coalescer, while the constructor and direct calls build at once.
 */
#include "platform/toolkit/state_view.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <string>

#include "platform/toolkit/accessibility.h"

namespace toolkit {

namespace {

// Identifies a widget across a rebuild: its widget name or accessible name when it has one,
// else its type; with the position among siblings of the same key.
std::string keyOf(Gtk::Widget& widget) {
  auto name = widget.get_name();
  // GTK returns the type name for a widget that was given no name, so an equal name counts as
  // none. The prefixes keep names, accessible names and types from matching one another.
  if (!name.empty() && name != G_OBJECT_TYPE_NAME(widget.gobj())) return "#" + name;
  auto accessible = accessibleName(widget);
  if (!accessible.empty()) return "@" + accessible;
  return G_OBJECT_TYPE_NAME(widget.gobj());
}

// Keys run from the child of root down to the widget; root itself is left out, so findPath can
// start from the same root.
std::vector<std::string> pathOf(Gtk::Widget& widget, Gtk::Widget& root) {
  std::vector<std::string> path;
  for (Gtk::Widget* at = &widget; at && at != &root; at = at->get_parent()) path.insert(path.begin(), keyOf(*at));
  return path;
}

Gtk::Widget* findPath(Gtk::Widget& root, const std::vector<std::string>& path) {
  Gtk::Widget* at = &root;
  for (const auto& key : path) {
    auto* container = dynamic_cast<Gtk::Container*>(at);
    if (!container) return nullptr;
    Gtk::Widget* next = nullptr;
    for (auto* child : container->get_children()) {
      if (keyOf(*child) == key) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
  }
  return at;
}

bool isInside(Gtk::Widget* widget, Gtk::Widget& root) {
  for (; widget; widget = widget->get_parent())
    if (widget == &root) return true;
  return false;
}

}  // namespace

StateView::StateView(std::function<Gtk::Widget*()> build) : _build(std::move(build)) { rebuild(); }

StateView::~StateView() = default;

void StateView::watch(async::ChangeNotifier& holder) {
  _subscriptions.push_back(holder.addListener([this] { markNeedsRebuild(); }));
}

void StateView::markNeedsRebuild() { _rebuildSoon.request(); }

void StateView::rebuild() {
  // This build already shows the current state, so a request still waiting would only repeat it.
  _rebuildSoon.cancel();
  Gtk::Widget* old = get_child();
  std::vector<std::string> focusPath;
  std::vector<std::pair<std::vector<std::string>, std::pair<double, double>>> scrolls;
  if (old) {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    // Focus elsewhere in the window is not recorded, so the rebuild does not take it away from
    // there.
    if (focus && isInside(focus, *old)) focusPath = pathOf(*focus, *this);
    for (auto* widget : descendants(*old)) {
      if (auto* scrolled = dynamic_cast<Gtk::ScrolledWindow*>(widget))
        scrolls.push_back({pathOf(*scrolled, *this),
                           {scrolled->get_hadjustment()->get_value(), scrolled->get_vadjustment()->get_value()}});
    }
    remove();  // a managed child is destroyed here
  }
  Gtk::Widget* child = _build();
  ++_buildCount;
  // A null result leaves the view empty, though the build is counted.
  if (!child) return;
  add(*child);
  child->show_all();
  for (const auto& [path, position] : scrolls) {
    auto* scrolled = dynamic_cast<Gtk::ScrolledWindow*>(findPath(*this, path));
    if (!scrolled) continue;
    // The new content's range arrives with its first allocations: set the position each time
    // the range changes until it holds, a few times at most.
    for (auto [adjustment, value] :
         {std::pair{scrolled->get_hadjustment(), position.first}, std::pair{scrolled->get_vadjustment(), position.second}}) {
      adjustment->set_value(value);
      // An adjustment clamps what it is given to its range, so reading the value back tells
      // whether the range is already large enough.
      if (adjustment->get_value() == value) continue;
      auto connection = std::make_shared<sigc::connection>();
      auto tries = std::make_shared<int>(0);
      // A raw pointer, because the slot is held by the adjustment itself: a counted reference in
      // it would keep the adjustment alive.
      Gtk::Adjustment* raw = adjustment.get();
      *connection = adjustment->signal_changed().connect([raw, value = value, connection, tries] {
        raw->set_value(value);
        if (raw->get_value() == value || ++*tries >= 8) connection->disconnect();
      });
    }
  }
  if (!focusPath.empty()) {
    if (auto* focus = findPath(*this, focusPath); focus && focus->get_can_focus()) focus->grab_focus();
  }
}

}  // namespace toolkit
