// The fixed animated pictures (the ticket of the confirmation screen, the calendar of a booked
// lesson) and the emoji text in the colour-emoji font that ships with the program.
#pragma once

#include <gtkmm/aspectframe.h>
#include <gtkmm/bin.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "platform/async/clock.h"
#include "platform/toolkit/color.h"

namespace tavik {

class TavikRiveLayers;

// 240 × 190: the ticket's body in the primary colour under its details in white.
class TicketHeroAnimation : public Gtk::Bin {
 public:
  static constexpr int kWidth = 240;
  static constexpr int kHeight = 190;
  TicketHeroAnimation(async::Duration delay, toolkit::Color primary, async::Clock& clock = async::defaultClock());
  TavikRiveLayers& layers() { return *_layers; }

 private:
  TavikRiveLayers* _layers;
};

// The booked lesson's calendar sheet, kept at 29 : 21.
class BookingCalendarAnimation : public Gtk::AspectFrame {
 public:
  static constexpr double kAspectRatio = 29.0 / 21.0;
  BookingCalendarAnimation(toolkit::Color primary, toolkit::Color outlineVariant,
                           async::Clock& clock = async::defaultClock());
  TavikRiveLayers& layers() { return *_layers; }

 private:
  TavikRiveLayers* _layers;
};

// The emoji in "Roboto" with the bundled colour-emoji family "TavikEmoji" as its fallback.
class TavikEmoji : public Gtk::Label {
 public:
  static constexpr double kDefaultSize = 24;
  explicit TavikEmoji(const std::string& emoji, std::optional<double> size = std::nullopt);
  // The label's CSS for a font size.
  static std::string css(double size);
};

}  // namespace tavik
