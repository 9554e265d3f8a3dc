/*
 * Puts a title and one content widget into a GTK expander inside a card-styled box. The expander
 * itself holds the open or closed state and reacts to clicks, so no handler or copy of that state
 * is kept here.
 */
#include "ui/widgets/simple_collapsed_card.h"

#include <gtkmm/label.h>

#include "platform/toolkit/accessibility.h"

namespace ui {

SimpleCollapsedCard::SimpleCollapsedCard(const std::string& title, Gtk::Widget* content, bool initiallyExpanded,
                                         EdgeInsets contentInset)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  get_style_context()->add_class("simple-card");
  get_style_context()->add_class("simple-collapsed-card");
  auto* label = Gtk::manage(new Gtk::Label(title));
  label->get_style_context()->add_class("tavik-headline-small");
  label->get_style_context()->add_class("simple-card-headline");
  label->set_xalign(0);
  label->set_hexpand(true);
  // A label widget instead of a plain string, so that the headline style classes have something to
  // attach to.
  _expander.set_label_widget(*label);
  _expander.set_label_fill(true);
  _expander.set_expanded(initiallyExpanded);
  _expander.set_margin_start(16);
  _expander.set_margin_end(16);
  _expander.set_margin_top(8);
  _expander.set_margin_bottom(8);
  toolkit::setAccessible(_expander, title, ATK_ROLE_TOGGLE_BUTTON);
  if (content) {
    // The inset becomes the content's own margins, replacing those it came with.
    content->set_margin_start(contentInset.left);
    content->set_margin_top(contentInset.top);
    content->set_margin_end(contentInset.right);
    content->set_margin_bottom(contentInset.bottom);
    _expander.add(*content);
  }
  pack_start(_expander, true, true);
}

}  // namespace ui
