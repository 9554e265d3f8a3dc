/*
 * Reads and writes the accessible object GTK keeps for a widget, and searches a widget tree
 * through it. The search first flattens the tree into a list, then returns the first shown widget
 * whose name or id matches. No state is kept here; names, ids and roles live in the ATK objects.
 */
#include "platform/toolkit/accessibility.h"

#include <gtkmm/container.h>

namespace toolkit {

void setAccessible(Gtk::Widget& widget, const std::string& name, AtkRole role) {
  AtkObject* object = gtk_widget_get_accessible(widget.gobj());
  atk_object_set_name(object, name.c_str());
  atk_object_set_role(object, role);
}

void setAccessibleName(Gtk::Widget& widget, const std::string& name) {
  atk_object_set_name(gtk_widget_get_accessible(widget.gobj()), name.c_str());
}

std::string accessibleName(Gtk::Widget& widget) {
  const char* name = atk_object_get_name(gtk_widget_get_accessible(widget.gobj()));
  // ATK can hand back null, from which a std::string must not be built, so no name reads as empty.
  return name ? name : "";
}

void setAccessibleId(Gtk::Widget& widget, const std::string& id) {
  atk_object_set_accessible_id(gtk_widget_get_accessible(widget.gobj()), id.c_str());
}

std::string accessibleId(Gtk::Widget& widget) {
  const char* id = atk_object_get_accessible_id(gtk_widget_get_accessible(widget.gobj()));
  return id ? id : "";
}

AtkRole accessibleRole(Gtk::Widget& widget) { return atk_object_get_role(gtk_widget_get_accessible(widget.gobj())); }

namespace {
// Adds a parent before its children, which gives the list its tree order.
void collect(GtkWidget* widget, std::vector<Gtk::Widget*>& out) {
  out.push_back(Glib::wrap(widget));
  if (!GTK_IS_CONTAINER(widget)) return;
  // Unlike gtk_container_foreach, forall also reaches internal children.
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) { collect(child, *static_cast<std::vector<Gtk::Widget*>*>(data)); }, &out);
}
}  // namespace

std::vector<Gtk::Widget*> descendants(Gtk::Widget& root) {
  std::vector<Gtk::Widget*> out;
  collect(root.gobj(), out);
  return out;
}

Gtk::Widget* findByAccessibleName(Gtk::Widget& root, const std::string& name) {
  for (auto* widget : descendants(root)) {
    if (!widget->is_visible() || !widget->get_child_visible()) continue;
    bool shown = true;
    // Climbs past `root` to the toplevel, so a hidden ancestor above `root` also rules the widget
    // out.
    for (auto* parent = widget->get_parent(); parent; parent = parent->get_parent()) {
      if (!parent->is_visible() || !parent->get_child_visible()) {
        shown = false;
        break;
      }
    }
    if (shown && (accessibleName(*widget) == name || accessibleId(*widget) == name)) return widget;
  }
  return nullptr;
}

}  // namespace toolkit
