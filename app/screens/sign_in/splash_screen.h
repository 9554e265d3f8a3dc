// The first screen of a signed-out installation: the welcome card whose "Weiter" leads to the
// ticket-code sign-in.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace sign_in {

// The welcome text of the build's flavour.
std::string welcomeText();
// The card's inner padding: left and right, top, bottom (without the safe-area inset).
struct NextCardPadding {
  int horizontal, top, bottom;
  bool operator==(const NextCardPadding&) const = default;
};
NextCardPadding nextCardPadding(bool large);

class SplashScreen : public Gtk::Box {
 public:
  explicit SplashScreen(std::function<void()> next);
};

}  // namespace sign_in
