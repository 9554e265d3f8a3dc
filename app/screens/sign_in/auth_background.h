// The backdrop of every screen shown before sign-in: a blurred picture filling the window (a
// move area on the desktop), the brand banner on top, the screen's elements below fading in
// one after another, and the window buttons at the top right.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "platform/toolkit/color.h"

namespace sign_in {

// The picture of the dialogs that tell a ticket was refused or not found.
inline constexpr const char* kAccidentBanner = "assets/banner/Banner_14_accident.webp";

// Large unless the shorter side of the window is at most 599.
bool isLargeScreen(int width, int height);
// The colour of texts and text buttons on the backdrop.
toolkit::Color authForegroundColor();

struct AuthBackgroundOptions {
  std::optional<Gtk::Align> alignment;
  // Left and right; 32 unless given.
  int horizontalPadding = 32;
  int maxWidth = 450;
  bool animate = true;
  std::function<void()> onDone;
  bool intro = false;
};

// A box as high as its width divided by `ratio` (at least as high as its content needs).
class AspectBox : public Gtk::Box {
 public:
  explicit AspectBox(double ratio) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _ratio(ratio) {}

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
    natural = std::max(minimum, static_cast<int>(width / _ratio));
    minimum = natural;
  }

 private:
  double _ratio;
};

class AuthBackground : public Gtk::Overlay {
 public:
  // `children` are managed.
  AuthBackground(std::vector<Gtk::Widget*> children, AuthBackgroundOptions options = {});
  ~AuthBackground() override;
  // Applies the sign-in screens' style sheet (light, whatever the theme) to the screen once.
  static void installStyle();

  Gtk::Box& column() { return _content; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  bool _drawBackdrop(const Cairo::RefPtr<Cairo::Context>& cr);
  void _startFadeIn();

  AuthBackgroundOptions _options;
  std::vector<Gtk::Widget*> _children;
  Gtk::DrawingArea _backdrop;
  Gtk::Box _layout{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box _header{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box _content{Gtk::ORIENTATION_VERTICAL, 16};
  GtkWidget* _clamp = nullptr;
  std::optional<bool> _large;
  gint64 _fadeStart = 0;
};

}  // namespace sign_in
