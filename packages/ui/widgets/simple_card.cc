/*
 * Stacks an optional headline over a column of children and adjusts the size the box reports to
 * GTK. The constructor builds the widget tree once. Afterwards the two size overrides take the
 * box's own request and pass it through one shared clamp, using the constraints copied at
 * construction.
 */
#include "ui/widgets/simple_card.h"

#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <algorithm>

#include "platform/toolkit/accessibility.h"

namespace ui {

namespace {
// Raises both sizes to `low`, then caps the natural one; a negative `high` means no cap. With 100
// and 300, a request of 50/500 becomes 100/300, while 350/400 becomes 350/350: the minimum
// outranks the cap, so natural does not fall below it.
void clampSize(int& minimum, int& natural, int low, int high) {
  minimum = std::max(minimum, low);
  natural = std::max(natural, low);
  if (high >= 0) {
    // A child that insists on more keeps its minimum; the card never asks for more than allowed.
    natural = std::min(natural, std::max(high, minimum));
  }
}
}  // namespace

SimpleCard::SimpleCard(std::optional<std::string> headline, std::vector<Gtk::Widget*> children, SimpleCardOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _constraints(options.constraints) {
  get_style_context()->add_class("simple-card");
  // The `*` selector is harmless here because the provider is attached to this card's own context
  // and does not reach the children.
  std::string css = "* { border-radius: " + std::to_string(options.cornerRadius) + "px; }\n";
  if (options.color) css += "* { background-color: " + options.color->toCss() + "; }\n";
  _style = Gtk::CssProvider::create();
  _style->load_from_data(css);
  get_style_context()->add_provider(_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);

  if (headline) {
    auto* title = Gtk::manage(new Gtk::Label(*headline));
    title->get_style_context()->add_class("tavik-headline-small");
    title->get_style_context()->add_class("simple-card-headline");
    title->set_xalign(0);
    title->set_line_wrap(true);
    title->set_margin_start(16);
    title->set_margin_top(16);
    title->set_margin_end(16);
    toolkit::setAccessible(*title, *headline, ATK_ROLE_HEADING);
    if (options.headlineAction) {
      // The title is the overlay's main child and sets the row's size; the action floats above it
      // without making the row taller.
      auto* row = Gtk::manage(new Gtk::Overlay());
      row->add(*title);
      options.headlineAction->set_halign(Gtk::ALIGN_END);
      options.headlineAction->set_valign(Gtk::ALIGN_START);
      row->add_overlay(*options.headlineAction);
      pack_start(*row, false, false);
    } else {
      pack_start(*title, false, false);
    }
  }
  _column.set_margin_start(options.contentInset.left);
  _column.set_margin_top(options.contentInset.top);
  _column.set_margin_end(options.contentInset.right);
  _column.set_margin_bottom(options.contentInset.bottom);
  for (auto* child : children) {
    if (!child) continue;
    // A column aligned at the start: children keep their own width unless they ask otherwise.
    if (child->get_halign() == Gtk::ALIGN_FILL) child->set_halign(Gtk::ALIGN_START);
    _column.pack_start(*child, false, false);
  }
  // The column expands, so height beyond what the content needs goes to it and the headline stays
  // at the top.
  pack_start(_column, true, true);
}

void SimpleCard::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  clampSize(minimum, natural, _constraints.minWidth, _constraints.maxWidth);
}

void SimpleCard::get_preferred_height_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_height_vfunc(minimum, natural);
  clampSize(minimum, natural, _constraints.minHeight, _constraints.maxHeight);
}

}  // namespace ui
