#include "screens/sign_in/auth_background.h"

#include <gdkmm/frameclock.h>
#include <gdkmm/general.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>
#include <handy.h>

#include "flavors/flavor.h"
#include "frame/ui_color_scheme.h"
#include "frame/window_frame.h"
#include "utils/assets/asset_bundle.h"
#include "widgets/tavik/app_banner.h"
#include "widgets/tavik/blurred_image.h"
#include "widgets/tavik/own_pictures.h"

namespace sign_in {

namespace {

constexpr int kStartDelayMs = 400 + 200;
constexpr const char* kBackgroundPicture = "assets/background.webp";
constexpr int kStepMs = 50;
constexpr int kFadeMs = 800;

const char* kStyle = R"(
.sign-in-card { background-color: #FFFBFF; border-radius: 16px; color: #1C1B1F; }
.sign-in-card-title { font-weight: 700; font-size: 24px; letter-spacing: -0.4px; color: @tk_primary; }
.sign-in-small { font-size: 12px; }
.sign-in-body { font-size: 14px; }
.sign-in-code-field { font-family: "Roboto Mono", monospace; font-size: 20px; border: none; box-shadow: none;
  border-radius: 16px; background-color: #F3EDF7; color: #1C1B1F; min-height: 48px; padding: 0 12px; }
button.sign-in-text-button { background: none; border: none; box-shadow: none; font-weight: 700; }
button.sign-in-text-button label { color: #FFFBFF; }
.sign-in-field > image { color: #FFFBFF; }
button.sign-in-text-button.on-card label { color: @tk_primary; }
.sign-in-welcome-wave { font-size: 64px; font-weight: 700; }
.sign-in-welcome-title { font-size: 32px; font-weight: 700; }
.sign-in-welcome-text { font-size: 17px; }
.sign-in-headline { font-size: 24px; color: #1C1B1F; }
.sign-in-page { background-color: #FFFBFF; color: #1C1B1F; }
.sign-in-spinner { color: #FFFBFF; }
.sign-in-public-note { background-color: #FFFFFF; border-radius: 16px; color: #1C1B1F; }
.sign-in-scroller, .sign-in-scroller > viewport { background: none; border: none; box-shadow: none; }
.sign-in-scroller scrollbar, .sign-in-scroller scrollbar slider { transition: none; }
)";

// The backdrop's picture, drawn once per size on a surface like the window's and copied onto
// every frame: drawn anew each frame it took the display tens of milliseconds. Shared by the
// screens before sign-in (the next one shows the same picture), and let go with the last of them.
// It is drawn and blurred at a quarter of the size and scaled up: the blur leaves no detail that
// the smaller drawing would lose, and at full size the blur alone took some 20 ms.
struct BackdropPicture {
  Cairo::RefPtr<Cairo::Surface> surface;
  Glib::RefPtr<Gdk::Pixbuf> source;  // the picture before the blur, decoded once
  bool sourceLoaded = false;
  int width = 0, height = 0;
  int users = 0;
};

BackdropPicture& backdropPicture() {
  static BackdropPicture picture;
  return picture;
}

tavik::PictureOnWorker& prefetchedBackdrop() {
  static tavik::PictureOnWorker picture;
  return picture;
}

constexpr int kBackdropSourceSize = 160;

// The backdrop's colour, and its picture's: the light scheme's, as the screens before sign-in are
// light whatever the theme (their texts are near-white on it).
toolkit::Color backdropColor() {
  const auto& scheme = frame::kColorSchemeLight();
  const auto flavor = flavors::F::isSet() ? flavors::F::appFlavor() : flavors::Flavor::tavik;
  return tavik::blurredImageColor(flavor, scheme.surfaceContainer, scheme.surface, scheme.primary);
}

// The blurred picture as BlurredImage draws it: the colour, and over it the picture covering the
// area, blurred, at the layer's opacity. `w` × `h` is the size drawn; `shrink` how much smaller
// than the window that is (the blur shrinks with it).
void paintBackdrop(const Cairo::RefPtr<Cairo::Context>& cr, int w, int h, int shrink) {
  const auto color = backdropColor();
  cr->set_source_rgb(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0);
  cr->paint();
  auto& backdrop = backdropPicture();
  if (!backdrop.sourceLoaded) {
    // Small: the blur leaves nothing that more pixels would show, and a drawing of ours takes
    // about a millisecond at this size where at 640 wide it held the first frame some 17 ms.
    backdrop.source = prefetchedBackdrop().take();
    if (!backdrop.source)
      backdrop.source = tavik::loadPicture(assets::rootBundle(), kBackgroundPicture, kBackdropSourceSize,
                                           kBackdropSourceSize, frame::kColorSchemeLight());
    backdrop.sourceLoaded = true;
  }
  const auto& picture = backdrop.source;
  if (!picture || w <= 0 || h <= 0) return;
  auto layer = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
  auto paint = Cairo::Context::create(layer);
  const double cover = std::max(double(w) / picture->get_width(), double(h) / picture->get_height());
  paint->translate((w - picture->get_width() * cover) / 2, (h - picture->get_height() * cover) / 2);
  paint->scale(cover, cover);
  Gdk::Cairo::set_source_pixbuf(paint, picture, 0, 0);
  paint->paint();
  tavik::gaussianBlur(layer, tavik::BlurredImage::kSigma / shrink);
  cr->set_source(layer, 0, 0);
  cr->paint_with_alpha(tavik::BlurredImage::kOpacity);
}

}  // namespace

bool isLargeScreen(int width, int height) { return std::min(width, height) > 599; }

int smallScreenBannerCap(int windowHeight) { return static_cast<int>(windowHeight / 2.5); }

void CappedColumn::setCap(std::optional<int> cap) {
  if (_cap == cap) return;
  _cap = cap;
  queue_resize();
}

void CappedColumn::get_preferred_height_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_height_vfunc(minimum, natural);
  if (_cap) minimum = std::min(minimum, *_cap), natural = std::min(natural, *_cap);
}

void CappedColumn::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
  if (_cap) minimum = std::min(minimum, *_cap), natural = std::min(natural, *_cap);
}

toolkit::Color authForegroundColor() {
  // The backdrop is dark in every flavour but nalvoria, whose light one takes the scheme's text colour.
  if (flavors::F::appFlavor() == flavors::Flavor::nalvoria) return toolkit::Color(0xFF1C1B1F);
  return toolkit::Color(0xFFFFFBFF);
}

void AuthBackground::installStyle() {
  static Glib::RefPtr<Gtk::CssProvider> provider;
  if (provider) return;
  provider = Gtk::CssProvider::create();
  // The screens before sign-in are always light: the light scheme's primary, whatever theme is in force.
  std::string style = kStyle;
  const std::string primary = frame::kColorSchemeLight().primary.toCss();
  for (auto at = style.find("@tk_primary"); at != std::string::npos; at = style.find("@tk_primary", at))
    style.replace(at, std::string("@tk_primary").size(), primary);
  provider->load_from_data(style);
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

void AuthBackground::prefetchBackdrop() {
  if (backdropPicture().sourceLoaded) return;
  prefetchedBackdrop() = tavik::startLoadingPicture(assets::rootBundle(), kBackgroundPicture, kBackdropSourceSize,
                                                    kBackdropSourceSize, frame::kColorSchemeLight());
}

AuthBackground::AuthBackground(std::vector<Gtk::Widget*> children, AuthBackgroundOptions options)
    : _options(std::move(options)), _children(std::move(children)) {
  installStyle();
  ++backdropPicture().users;
  _backdrop.signal_draw().connect(sigc::mem_fun(*this, &AuthBackground::_drawBackdrop));
  add(_backdrop);

  _header.add(*Gtk::manage(new tavik::AppBanner(toolkit::Color(0xFFFFFBFF))));
  _header.set_halign(Gtk::ALIGN_CENTER);
  _header.set_margin_top(24);
  _header.set_margin_bottom(20);
  _layout.pack_start(_header, false, false);

  _content.set_margin_start(_options.horizontalPadding);
  _content.set_margin_end(_options.horizontalPadding);
  for (auto* child : _children) {
    _content.pack_start(*child, false, false);
    if (_options.animate) child->set_opacity(0);
  }
  _clamp = hdy_clamp_new();
  hdy_clamp_set_maximum_size(HDY_CLAMP(_clamp), _options.maxWidth + 2 * _options.horizontalPadding);
  hdy_clamp_set_tightening_threshold(HDY_CLAMP(_clamp), _options.maxWidth + 2 * _options.horizontalPadding);
  gtk_container_add(GTK_CONTAINER(_clamp), GTK_WIDGET(_content.gobj()));
  _layout.pack_start(*Glib::wrap(_clamp), true, true);
  _layout.set_valign(_options.alignment.value_or(Gtk::ALIGN_CENTER));
  // The column scrolls when the window is lower than it; dragging the backdrop around it moves
  // the window, as an app bar's drag area does.
  auto* move = Gtk::manage(new Gtk::EventBox());
  move->set_visible_window(false);
  move->add(_layout);
  move->add_events(Gdk::BUTTON_PRESS_MASK);
  move->signal_button_press_event().connect([](GdkEventButton* event) {
    if (event->button == 1 && event->type == GDK_BUTTON_PRESS)
      if (auto* window = frame::WindowFacility::current()) window->startMove();
    return false;
  });
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->get_style_context()->add_class("sign-in-scroller");
  scroller->add(*move);
  // A control reached by Tab is scrolled into view.
  move->set_focus_vadjustment(scroller->get_vadjustment());
  add_overlay(*scroller);

  if (auto* buttons = frame::makeWindowButtons(true, toolkit::Color(0xFFFFFFFF))) {
    buttons->set_halign(Gtk::ALIGN_END);
    buttons->set_valign(Gtk::ALIGN_START);
    add_overlay(*buttons);
    set_overlay_pass_through(*buttons, false);
  }
  show_all();
  if (_options.animate) _startFadeIn();
}

AuthBackground::~AuthBackground() {
  auto& picture = backdropPicture();
  if (--picture.users == 0) picture = {};
}

void AuthBackground::on_size_allocate(Gtk::Allocation& allocation) {
  const bool large = isLargeScreen(allocation.get_width(), allocation.get_height());
  const bool changed = _large != large;
  if (changed || _height != allocation.get_height()) {
    _large = large;
    _height = allocation.get_height();
    // On a small window the banner takes the top, at most its share of the height, and the
    // content follows it (or, spread, stands at the bottom).
    const bool spread = !large && _options.spreadWhenSmall;
    if (!_options.alignment) _layout.set_valign(large ? Gtk::ALIGN_CENTER : spread ? Gtk::ALIGN_FILL : Gtk::ALIGN_START);
    _content.set_valign(spread ? Gtk::ALIGN_END : Gtk::ALIGN_FILL);
    _header.setCap(large ? std::nullopt : std::optional<int>(smallScreenBannerCap(_height)));
  }
  Gtk::Overlay::on_size_allocate(allocation);
  if (changed && _options.onLargeChanged) _options.onLargeChanged(large);
}

void AuthBackground::_startFadeIn() {
  _fadeStart = 0;
  add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (_fadeStart == 0) _fadeStart = now;
    const double elapsedMs = (now - _fadeStart) / 1000.0;
    bool done = true;
    for (std::size_t i = 0; i < _children.size(); ++i) {
      const double start = kStartDelayMs + kStepMs * static_cast<double>(i);
      const double t = std::clamp((elapsedMs - start) / kFadeMs, 0.0, 1.0);
      _children[i]->set_opacity(t);
      if (t < 1) done = false;
    }
    if (done && _options.onDone) _options.onDone();
    return !done;
  });
}

bool AuthBackground::_drawBackdrop(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int w = get_allocated_width(), h = get_allocated_height();
  auto& picture = backdropPicture();
  if (!picture.surface || picture.width != w || picture.height != h) {
    auto* window = _backdrop.get_window() ? _backdrop.get_window()->gobj() : nullptr;
    if (!window || w <= 0 || h <= 0) {
      paintBackdrop(cr, w, h, 1);
      return true;
    }
    picture.surface = Cairo::RefPtr<Cairo::Surface>(
        new Cairo::Surface(gdk_window_create_similar_surface(window, CAIRO_CONTENT_COLOR, w, h), true));
    picture.width = w;
    picture.height = h;
    constexpr int kShrink = 4;
    const int smallW = (w + kShrink - 1) / kShrink, smallH = (h + kShrink - 1) / kShrink;
    auto small = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, smallW, smallH);
    paintBackdrop(Cairo::Context::create(small), smallW, smallH, kShrink);
    auto pictureCr = Cairo::Context::create(picture.surface);
    pictureCr->scale(double(w) / smallW, double(h) / smallH);
    pictureCr->set_source(small, 0, 0);
    auto pattern = Cairo::RefPtr<Cairo::SurfacePattern>::cast_dynamic(pictureCr->get_source());
    pattern->set_filter(Cairo::FILTER_BILINEAR);
    pattern->set_extend(Cairo::EXTEND_PAD);
    pictureCr->paint();
  }
  cr->set_source(picture.surface, 0, 0);
  cr->paint();
  return true;
}

}  // namespace sign_in
