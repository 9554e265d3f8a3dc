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
  // On a small window: the header at the top, the content at the bottom, the free space
  // between them (the splash); otherwise both from the top.
  bool spreadWhenSmall = false;
  // Told the window's class whenever it changes (first on the first allocation).
  std::function<void(bool large)> onLargeChanged;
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

// A column that asks for no more height than its cap (none: unlimited); the content inside it
// gives way, as the banner does on a small window.
class CappedColumn : public Gtk::Box {
 public:
  CappedColumn() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {}
  // Queues a new layout when the cap changes.
  void setCap(std::optional<int> cap);
  std::optional<int> cap() const { return _cap; }

 protected:
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

 private:
  std::optional<int> _cap;
};

// The banner may take at most this share of a small window's height.
int smallScreenBannerCap(int windowHeight);

class AuthBackground : public Gtk::Overlay {
 public:
  // `children` are managed.
  AuthBackground(std::vector<Gtk::Widget*> children, AuthBackgroundOptions options = {});
  ~AuthBackground() override;
  // Applies the sign-in screens' style sheet (light, whatever the theme) to the screen once.
  static void installStyle();
  // Starts decoding the backdrop's picture on a worker: the first screen's first frame would
  // otherwise draw it on the main loop.
  static void prefetchBackdrop();

  Gtk::Box& column() { return _content; }
  Gtk::Widget& header() { return _header; }
  // Whether the window counts as large; unknown before the first allocation.
  std::optional<bool> large() const { return _large; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  bool _drawBackdrop(const Cairo::RefPtr<Cairo::Context>& cr);
  void _startFadeIn();

  AuthBackgroundOptions _options;
  std::vector<Gtk::Widget*> _children;
  Gtk::DrawingArea _backdrop;
  Gtk::Box _layout{Gtk::ORIENTATION_VERTICAL, 0};
  CappedColumn _header;
  Gtk::Box _content{Gtk::ORIENTATION_VERTICAL, 16};
  GtkWidget* _clamp = nullptr;
  std::optional<bool> _large;
  int _height = 0;
  gint64 _fadeStart = 0;
};

}  // namespace sign_in
