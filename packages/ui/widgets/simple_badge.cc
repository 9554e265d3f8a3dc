/*
 * Builds a pill-shaped badge from an optional icon and a text. The colours are settled first, then
 * written into two stylesheets, one for the pill's box and one for its contents; last, the row is
 * put in an ink well if there is a tap action, and the outcome is given its accessible role.
 */
#include "ui/widgets/simple_badge.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "platform/toolkit/accessibility.h"
#include "ui/widgets/simple_ink_well.h"
#include "ui/widgets/wrapper.h"

namespace ui {

BadgeColors badgeColors(bool dark, toolkit::Color primary, toolkit::Color cardColor, bool filled,
                        std::optional<toolkit::Color> foreground, std::optional<toolkit::Color> border) {
  const toolkit::Color white(0xFFFFFFFF);
  BadgeColors colors;
  // An explicit colour wins over the rest. Otherwise a light, unfilled badge gets primary text and
  // a primary border, a light, filled one white text, and a dark one white text with a border
  // halfway between the card colour and white.
  colors.foreground = foreground ? *foreground : (filled || dark) ? white : primary;
  colors.border = border ? *border : dark ? toolkit::lerpColor(cardColor, white, 0.5) : primary;
  return colors;
}

SimpleBadge::SimpleBadge(const std::string& text, SimpleBadgeOptions options, bool dark, toolkit::Color primary,
                         toolkit::Color cardColor)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      _colors(badgeColors(dark, primary, cardColor, options.filled, options.foregroundColor, options.borderColor)) {
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  row->get_style_context()->add_class("simple-badge");
  row->set_halign(Gtk::ALIGN_START);
  // The padding follows CSS order (top, right, bottom, left), and the sides get 8 extra pixels: an
  // inset of 0 all round gives 0px 8px 0px 8px. The radius far exceeds half the height, so GTK
  // scales it down to round ends. A filled badge uses the border colour as its background, so no
  // outline stands out.
  std::string css = "* { border-radius: 1000px; border: 1px solid " + _colors.border.toCss() +
                    "; padding: " + std::to_string(options.innerInset.top) + "px " +
                    std::to_string(options.innerInset.right + 8) + "px " + std::to_string(options.innerInset.bottom) +
                    "px " + std::to_string(options.innerInset.left + 8) +
                    "px; background-color: " + (options.filled ? _colors.border.toCss() : std::string("transparent")) +
                    "; }\n";
  _style = Gtk::CssProvider::create();
  _style->load_from_data(css);
  row->get_style_context()->add_provider(_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);

  // Kept apart from the pill's stylesheet because its `*` rule would otherwise give the icon and
  // label a border and padding of their own.
  auto foreground = Gtk::CssProvider::create();
  foreground->load_from_data("* { color: " + _colors.foreground.toCss() + "; font-size: 12px; }");
  if (options.icon) {
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name(*options.icon, Gtk::ICON_SIZE_MENU);
    icon->set_pixel_size(14);
    icon->set_margin_end(2);
    icon->get_style_context()->add_provider(foreground, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    row->pack_start(*icon, false, false);
  }
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->get_style_context()->add_provider(foreground, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  row->pack_start(*label, false, false);

  const bool tappable = bool(options.onTap);
  Gtk::Widget& pill = Wrapper(
                          *row,
                          [&options](Gtk::Widget& inner) -> Gtk::Widget* {
                            // `options` is captured by reference, which holds only while the
                            // constructor runs, so `build()` has to be called here and the wrapper
                            // not kept. The radius of 1000 matches the pill's own corners.
                            return Gtk::manage(new SimpleInkWell(&inner, InkWell{options.onTap, {}, 1000}));
                          },
                          tappable)
                          .build();
  _pill = &pill;
  // The role goes on the outermost widget, the one that takes the tap when there is an action.
  toolkit::setAccessible(pill, text, tappable ? ATK_ROLE_PUSH_BUTTON : ATK_ROLE_LABEL);
  pack_start(pill, false, false);
}

}  // namespace ui
