/*
 * Stacks the screen from nested overlays: the wave and a spacer in a column, the page-coloured
 * block over them, the body over both, all inside a scroller, with the app bar outside it so that
 * it stays put. The constructor fixes what depends on the header's height; what depends on the
 * screen's height is set at each allocation.
 */
#include "widgets/tavik/base_wave_screen.h"

#include <gtkmm/cssprovider.h>

#include <algorithm>

#include "widgets/tavik/simple_app_bar.h"

namespace tavik {

// For a screen of 800 and a header of 250 this is 566; a header more than 16 taller than the
// screen gives 0, not a negative size.
int waveBlockHeight(int screenHeight, int headerHeight) { return std::max(0, screenHeight - headerHeight + 16); }

WaveConfig waveConfig(const frame::UiColorScheme& scheme, toolkit::Color scaffoldBackground, bool lightMode) {
  const toolkit::ColorScheme roles = scheme.toToolkit();
  const toolkit::Color first = lightMode ? roles.primaryFixedDim : scaffoldBackground.withAlpha(220);
  WaveConfig config;
  // The page colour must stay the last layer: BaseWaveScreen takes the colour of its block from
  // there, and the two have to match for the wave to run into the page.
  config.layers = {{first, 6000, 0.7}, {scaffoldBackground, 8000, 0.75}};
  config.background = roles.primary;
  config.amplitude = 0;
  config.phase = 10;
  config.frequency = 1.6;
  return config;
}

BaseWaveScreen::BaseWaveScreen(Gtk::Widget* body, int headerHeight, WaveConfig wave, async::Clock& clock)
    : _headerHeight(headerHeight) {
  get_style_context()->add_class("tavik-scaffold");
  // Read before `wave` is moved into the view below. Without layers the block is white.
  const toolkit::Color page = wave.layers.empty() ? toolkit::Color(0xFFFFFFFF) : wave.layers.back().color;
  _wave = Gtk::manage(new WaveView(std::move(wave), clock));
  _wave->set_size_request(-1, headerHeight);
  _column.pack_start(*_wave, false, false);
  _column.pack_start(_spacer, false, false);
  _background.add(_column);
  auto style = Gtk::CssProvider::create();
  style->load_from_data("* { background-color: " + page.toCss() + "; }");
  _block.get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  // The block starts 16 above the header's end, covering the bottom of the wave.
  _block.set_valign(Gtk::ALIGN_START);
  _block.set_margin_top(std::max(0, headerHeight - 16));
  _background.add_overlay(_block);
  _content.add(_background);
  if (body) {
    body->set_valign(Gtk::ALIGN_START);
    _content.add_overlay(*body);
    _content.set_overlay_pass_through(*body, false);
  }
  _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  _scroller.add(_content);
  add(_scroller);

  // The app bar: transparent, no title, white foreground, over the scrolling content.
  SimpleAppBarOptions bar;
  bar.backgroundColor = toolkit::Color(0);
  bar.lightForeground = true;
  bar.elevation = 0;
  bar.scrolledUnderElevation = 0;
  auto* appBar = Gtk::manage(new SimpleAppBar(bar));
  appBar->set_valign(Gtk::ALIGN_START);
  add_overlay(*appBar);
  show_all_children();
}

void BaseWaveScreen::on_size_allocate(Gtk::Allocation& allocation) {
  const int block = waveBlockHeight(allocation.get_height(), _headerHeight);
  // Sizes follow the screen's height; unchanged sizes ask for no new layout.
  int requestedWidth = 0, requestedHeight = 0;
  _block.get_size_request(requestedWidth, requestedHeight);
  if (requestedHeight != block) {
    _block.set_size_request(-1, block);
    // The spacer leaves out the 16 by which the block overlaps the header, so that header and
    // spacer fill the screen: 250 + 550 = 800 with a block of 566.
    _spacer.set_size_request(-1, std::max(0, block - 16));
  }
  Gtk::Overlay::on_size_allocate(allocation);
}

}  // namespace tavik
