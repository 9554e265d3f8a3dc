/*
 * Sets up ready-made animated pictures and an emoji label as widgets that need no further calls
 * after construction. The two pictures hand a file, a state machine and a list of coloured
 * artboards to TavikRiveLayers, which does the loading and playing. The layers are managed
 * children, so the container owns them and the stored pointer is a plain reference.
 */
#include "widgets/tavik/tavik_animations.h"

#include <gtkmm/cssprovider.h>

#include <sstream>

#include "platform/toolkit/accessibility.h"
#include "widgets/tavik/tavik_rive.h"

namespace tavik {

TicketHeroAnimation::TicketHeroAnimation(async::Duration delay, toolkit::Color primary, async::Clock& clock) {
  set_size_request(kWidth, kHeight);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  _layers = Gtk::manage(new TavikRiveLayers("assets/animations/onboarding.riv", "hero",
                                            {{"ticket_body", primary}, {"ticket_details", toolkit::Color(0xFFFFFFFF)}},
                                            delay, clock, "assets/animations/onboarding_hero.svg"));
  add(*_layers);
  show_all_children();
}

BookingCalendarAnimation::BookingCalendarAnimation(toolkit::Color primary, toolkit::Color outlineVariant,
                                                   async::Clock& clock)
    : Gtk::AspectFrame("", 0.5, 0.5, float(kAspectRatio), false) {
  // The frame serves for its ratio alone, so its border is turned off: a space of 290 × 300 gives
  // the child 290 × 210, centred.
  set_shadow_type(Gtk::SHADOW_NONE);
  // List order is stacking order: the shadow lies at the bottom and the white parts on top.
  _layers = Gtk::manage(new TavikRiveLayers("assets/animations/booking.riv", "appear",
                                            {{"cal_shadow", toolkit::Color(0xFF000000)},
                                             {"cal_sheet", toolkit::Color(0xFFFFFFFF)},
                                             {"cal_days", outlineVariant},
                                             {"cal_primary", primary},
                                             {"cal_white", toolkit::Color(0xFFFFFFFF)}},
                                            async::Duration(0), clock, "assets/animations/booking_calendar.svg"));
  add(*_layers);
  show_all_children();
}

std::string TavikEmoji::css(double size) {
  std::ostringstream out;
  out << "label { font-family: \"Roboto\", \"TavikEmoji\"; font-size: " << size << "px; }";
  return out.str();
}

TavikEmoji::TavikEmoji(const std::string& emoji, std::optional<double> size) : Gtk::Label(emoji) {
  auto style = Gtk::CssProvider::create();
  style->load_from_data(css(size.value_or(kDefaultSize)));
  // Added to this label's own style context, so labels of different sizes do not affect one
  // another.
  get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  toolkit::setAccessible(*this, emoji, ATK_ROLE_LABEL);
}

}  // namespace tavik
