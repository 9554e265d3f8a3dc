/*
 * Records the focused widget's place as child indices from the box down, then walks the same
 * indices in the rebuilt tree. The constructor fills _path, and restore() uses it once.
 */
#include "platform/toolkit/focus_place.h"

#include <gtkmm/window.h>

#include <algorithm>

namespace toolkit {

namespace {

int positionOf(Gtk::Widget& child, Gtk::Container& parent) {
  const auto children = parent.get_children();
  const auto found = std::find(children.begin(), children.end(), &child);
  return found == children.end() ? -1 : int(found - children.begin());
}

}  // namespace

Gtk::Widget* windowFocus(Gtk::Widget& widget) {
  auto* window = dynamic_cast<Gtk::Window*>(widget.get_toplevel());
  return window ? window->get_focus() : nullptr;
}

FocusPlace::FocusPlace(Gtk::Container& box) : _box(box) {
  Gtk::Widget* focus = windowFocus(box);
  if (!focus || !focus->is_ancestor(box)) return;
  // Walks upward, so each index goes in at the front: a focus that is the second child of the
  // box's third child gives {2, 1}.
  for (Gtk::Widget* at = focus; at != &box; at = at->get_parent()) {
    auto* parent = at->get_parent();
    const int position = parent ? positionOf(*at, *parent) : -1;
    // A widget its parent does not list among its children leaves _inside false, so restore() does
    // nothing.
    if (position < 0) return;
    _path.insert(_path.begin(), position);
  }
  _inside = true;
}

void FocusPlace::restore() {
  if (!_inside) return;
  _inside = false;
  std::vector<Gtk::Widget*> chain;
  Gtk::Widget* at = &_box;
  for (int position : _path) {
    auto* container = dynamic_cast<Gtk::Container*>(at);
    if (!container) break;
    const auto children = container->get_children();
    // Fewer children than before: the chain ends at the deepest place found.
    if (position >= int(children.size())) break;
    at = children[std::size_t(position)];
    chain.push_back(at);
  }
  // From the same place up: a place that takes no keyboard now (a button made insensitive)
  // hands it to the first control of the place around it.
  for (auto place = chain.rbegin(); place != chain.rend(); ++place)
    if ((*place)->child_focus(Gtk::DIR_TAB_FORWARD)) return;
  _box.child_focus(Gtk::DIR_TAB_FORWARD);
}

}  // namespace toolkit
