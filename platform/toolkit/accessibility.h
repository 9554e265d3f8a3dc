// Accessible names and roles: every control carries them, and UI tests find controls by name.
#pragma once

#include <atk/atk.h>
#include <gtkmm/widget.h>

#include <string>
#include <vector>

namespace toolkit {

void setAccessible(Gtk::Widget& widget, const std::string& name, AtkRole role);
void setAccessibleName(Gtk::Widget& widget, const std::string& name);
// The name set on the widget, else the name ATK derives (a button's or label's text); empty
// when it has none.
std::string accessibleName(Gtk::Widget& widget);
// A key that names the control for tests and tools, heard by nobody: the accessible name stays
// the text a person hears.
void setAccessibleId(Gtk::Widget& widget, const std::string& id);
std::string accessibleId(Gtk::Widget& widget);
AtkRole accessibleRole(Gtk::Widget& widget);

// The widget and every descendant in tree order (internal children included), shown or not.
std::vector<Gtk::Widget*> descendants(Gtk::Widget& root);
// The first shown descendant whose accessible name or id is `name`, or null.
Gtk::Widget* findByAccessibleName(Gtk::Widget& root, const std::string& name);

}  // namespace toolkit
