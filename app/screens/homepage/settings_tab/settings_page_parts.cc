/*
 * Builds the GTK widgets the settings pages share and sorts the failures of their writes. Each
 * builder returns a widget wrapped in Gtk::manage, so whoever calls it has to put it into a
 * container, which then owns it. Texts reach these builders already translated: t does the lookup,
 * and the builders show what they are given. Radio groups and switch rows set their starting state
 * first and connect their signals afterwards, so building a page from stored values does not
 * report those values back as choices.
 */
#include "screens/homepage/settings_tab/settings_page_parts.h"

#include <fontconfig/fontconfig.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/switch.h>

#include "flavors/flavor.h"
#include "frame/data_provider.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/driving_school_tabs.h"
#include "screens/homepage/settings_tab/settings_rules.h"
#include "screens/question/question_screen_preferences.h"
#include "screens/question/question_view_controls.h"
#include "ui/platform/platform.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/own_pictures.h"
#include "ui/widgets/kit_inputs.h"
#include "ui/widgets/loadable.h"
#include "ui/widgets/simple_button.h"
#include "ui/widgets/simple_card.h"
#include "utils/network/command.h"
#include "utils/network/dialogs.h"
#include "utils/network/dio.h"
#include "widgets/tavik/clamped.h"
#include "widgets/tavik/error_card.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/qr_code_view.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_snack_bar.h"
#include "platform/toolkit/theme.h"

namespace homepage::settings_tab::parts {

// The lookup happens at the call and gives a plain string, so a widget filled with it keeps the
// old wording after a language change until it is rebuilt or set again.
std::string t(std::string_view german) { return intl::intl(intl::IntlText(german)); }

// `css` holds bare declarations such as "font-size: 13px;", without a selector, because the rule
// around them is added here. An empty string leaves the label in the theme's own style.
Gtk::Label* text(const std::string& value, const std::string& css) {
  auto* label = Gtk::manage(new Gtk::Label(value));
  label->set_xalign(0);
  label->set_line_wrap(true);
  // Breaking inside a word when it does not fit keeps a long German compound from setting a wide
  // minimum width, which matters in a page that does not scroll sideways.
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  if (!css.empty()) toolkit::addCss(*label, "label { " + css + " }");
  return label;
}

// Takes the finished text, not a key, and gives the same text to assistive technology as the
// accessible name.
Gtk::Label* heading(const std::string& value) {
  auto* label = text(value, "color: @tk_primary; font-size: 16px; font-weight: 500;");
  label->get_style_context()->add_class("tavik-title-medium");
  label->set_margin_top(16);
  label->set_margin_bottom(8);
  label->set_margin_start(16);
  toolkit::setAccessibleName(*label, value);
  return label;
}

// The rule colours the line through a theme colour name, so it needs no light and dark variant
// here.
Gtk::Widget* divider() {
  auto* line = Gtk::manage(new Gtk::Separator());
  toolkit::addCss(*line, "separator { min-height: 1px; background-color: alpha(@tk_outline_variant, 0.8); }");
  return line;
}

// A group of radio rows; a row's action runs when it becomes the chosen one.
Gtk::Widget* radioGroup(const std::vector<RadioRow>& rows, bool dividers, int sidePadding) {
  // At most one row can be on, since all of them share one group. If several rows come in as
  // selected, the last one wins: turning it on turns the earlier one off, and that handler sees an
  // inactive button and does nothing.
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  Gtk::RadioButton::Group group;
  // An extra, hidden member stands for "none chosen", so no visible row is on.
  auto* none = Gtk::manage(new Gtk::RadioButton(group));
  // GTK turns on the first member of a group by itself, and this hidden one takes that place. It
  // must stay out of show_all, which the page calls on its whole tree and which would otherwise
  // make it visible.
  none->set_no_show_all(true);
  column->pack_start(*none, false, false);
  bool first = true;
  for (const auto& row : rows) {
    // Dividers stand between rows, not before the first: three rows get two lines.
    if (dividers && !first) column->pack_start(*divider(), false, false);
    first = false;
    auto* button = Gtk::manage(new Gtk::RadioButton(group));
    auto* labels = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* title = text(row.title);
    // The family is quoted so that a name with spaces is read as one name. It applies to the title
    // alone, which thus previews its own font.
    if (row.fontFamily) toolkit::addCss(*title, "label { font-family: \"" + *row.fontFamily + "\"; }");
    labels->pack_start(*title, false, false);
    if (row.subtitle)
      labels->pack_start(*text(*row.subtitle, "color: @tk_on_surface_variant; font-size: 13px;"), false, false);
    labels->set_margin_start(12);
    button->add(*labels);
    button->set_margin_start(sidePadding);
    button->set_margin_end(sidePadding);
    button->set_margin_top(6);
    button->set_margin_bottom(6);
    toolkit::setAccessibleName(*button, row.title);
    // Has to come before the handler is connected below; the other way round, showing the stored
    // choice would run its action and write it again.
    if (row.selected) button->set_active(true);
    // A copy, because `rows` belongs to the caller and may be gone by the time someone taps.
    auto choose = row.choose;
    // One tap toggles two buttons, the one going off and the one coming on. The check for active
    // lets the action run once, for the new choice; a row without an action is simply marked.
    button->signal_toggled().connect([button, choose] {
      if (button->get_active() && choose) choose();
    });
    column->pack_start(*button, false, false);
  }
  if (std::none_of(rows.begin(), rows.end(), [](const RadioRow& row) { return row.selected; })) none->set_active(true);
  return column;
}

// `changed` gets the new state and is called without a check, so it must not be empty, unlike the
// action of a radio row.
Gtk::Widget* switchRow(const std::string& title, bool on, std::function<void(bool)> changed) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  row->set_margin_start(16);
  row->set_margin_end(16);
  row->set_margin_top(8);
  row->set_margin_bottom(8);
  row->pack_start(*text(title), true, true);
  auto* toggle = Gtk::manage(new Gtk::Switch());
  toggle->set_active(on);
  toggle->set_valign(Gtk::ALIGN_CENTER);
  toolkit::setAccessibleName(*toggle, title);
  // Connected after the starting state is set, so `on` itself is not reported. Later changes from
  // code are reported just like taps, as the signal follows the property and not the pointer.
  toggle->property_active().signal_changed().connect([toggle, changed] { changed(toggle->get_active()); });
  row->pack_end(*toggle, false, false);
  return row;
}

// An empty box with a fixed height of 16 and a free width (-1), to end a scrolling page with some
// room.
Gtk::Widget* bottomInset() {
  auto* space = Gtk::manage(new Gtk::Box());
  space->set_size_request(-1, 16);
  return space;
}

Gtk::Box* column(int spacing) { return Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing)); }

// A banner picture of the assets, or a large question icon where the bundle has none.
Gtk::Widget* bannerPicture(const std::string& asset) {
  // A null pixbuf means the picture could not be had; the symbolic icon below then fills the
  // place, so the caller gets a widget either way.
  if (auto pixbuf = tavik::loadPicture(asset, 300)) return Gtk::manage(new Gtk::Image(pixbuf));
  auto* image = Gtk::manage(new Gtk::Image());
  image->set_from_icon_name("dialog-question-symbolic", Gtk::ICON_SIZE_DIALOG);
  image->set_pixel_size(96);
  toolkit::addCss(*image, "image { color: @tk_primary; }");
  return image;
}

// A failure of an optimistic write: network and server failures get the shared banner, anything
// else is a fault of the program and goes on.
void reportFailure(std::exception_ptr failure) {
  // Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be null,
  // as rethrowing null is undefined.
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception&) {
    // Hands on the original pointer, so the handler can still tell the concrete type. Something
    // thrown that does not derive from std::exception is not caught here and reaches the caller.
    network::DialogExtension::handle(failure);
  }
}

}  // namespace homepage::settings_tab::parts
