// A screen under an animated wave header: a transparent app bar with white foreground over the
// wave, a block in the page colour that covers the wave's bottom, and the body over both, the
// whole scrolling vertically.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include "frame/ui_color_scheme.h"
#include "platform/async/clock.h"
#include "widgets/tavik/wave_view.h"

namespace tavik {

// The page-coloured block under a header: it reaches 16 up into the header.
int waveBlockHeight(int screenHeight, int headerHeight);

// The wave's two layers and background for the theme in force.
WaveConfig waveConfig(const frame::UiColorScheme& scheme, toolkit::Color scaffoldBackground, bool lightMode);

class BaseWaveScreen : public Gtk::Overlay {
 public:
  // `body` is managed.
  BaseWaveScreen(Gtk::Widget* body, int headerHeight, WaveConfig wave, async::Clock& clock = async::defaultClock());

  WaveView& wave() { return *_wave; }
  Gtk::Widget& block() { return _block; }
  Gtk::ScrolledWindow& scroller() { return _scroller; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  int _headerHeight;
  Gtk::ScrolledWindow _scroller;
  Gtk::Overlay _content;
  Gtk::Overlay _background;
  Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box _spacer;
  Gtk::Box _block;
  WaveView* _wave = nullptr;
};

}  // namespace tavik
