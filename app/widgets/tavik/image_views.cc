/*
 * Shows pictures full screen in two forms. PhotoGallery puts one Page per picture into a carousel;
 * a Page decides whether a drag is vertical and reports its positions to the gallery, which keeps
 * them in one GalleryDrag. That state sets the background's opacity and the offset each Page
 * applies when it is allocated, so a change needs both _applyOpacity() and a resize. The end of a
 * drag pops the route or springs the page back. DesktopFullscreenImageView holds a single picture
 * and pops its route on a click.
 */
#include "widgets/tavik/image_views.h"

#include <handy.h>

#include <algorithm>
#include <cmath>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/auto_shrink_label.h"
#include "platform/toolkit/curves.h"
#include "platform/toolkit/hero.h"
#include "platform/toolkit/zoomable_view.h"
#include "ui/widgets/page_routes.h"
#include "ui/widgets/semantic_ink_well.h"
#include "widgets/tavik/simple_app_bar.h"

namespace tavik {

void GalleryDrag::update(double globalY) {
  currentY = globalY;
  // Without a start the offset is 0. A drag from 300 to 420 gives 120, an upward one a negative
  // value.
  offset = globalY - startY.value_or(globalY);
  setOpacity();
}

// Fades by distance in either direction: an offset of 200 or -200 gives 0.8, and from 1000 on it
// is 0.
void GalleryDrag::setOpacity() { opacity = std::clamp(1.0 - std::abs(offset) / 1000.0, 0.0, 1.0); }

// The limit itself does not close: 50 springs back, 51 closes. When closing, the offset stays, so
// the page does not jump back while its route leaves.
bool GalleryDrag::end() {
  if (std::abs(offset) > kDismissDistance) {
    opacity = 0;
    return true;
  }
  springDuration = kSpring;
  opacity = 1;
  offset = 0;
  return false;
}

std::string heroForIndex(int i) { return "image_" + std::to_string(i); }

namespace {

// Null without a title. `narrower` is the total width kept free, half on each side: 250 leaves 125
// left and right.
Gtk::Widget* titleView(const std::optional<std::string>& title, int narrower) {
  if (!title) return nullptr;
  auto* label = Gtk::manage(new toolkit::AutoShrinkLabel(*title, 2, 20, 12));
  label->get_style_context()->add_class("tavik-app-bar-title");
  label->set_margin_top(4);
  label->set_margin_start(narrower / 2);
  label->set_margin_end(narrower / 2);
  label->set_halign(Gtk::ALIGN_CENTER);
  return label;
}

}  // namespace

// One page: the picture, moved by the drag's offset (inset |offset| / 15 at the sides).
class PhotoGallery::Page : public Gtk::Box {
 public:
  Page(PhotoGallery& gallery, const std::string& url, int index) : _gallery(gallery) {
    ui::SimpleNetworkImageOptions options;
    options.fit = ui::ImageFit::contain;
    _image = Gtk::manage(new ui::SimpleNetworkImage(url, options, gallery._clock));
    _image->set_hexpand(true);
    _image->set_vexpand(true);
    toolkit::setAccessible(*_image, heroForIndex(index), ATK_ROLE_IMAGE);
    _zoom = Gtk::manage(new toolkit::ZoomableView(_image));
    // Zoomed in, a drag pans the picture: no swiping to the next one.
    _zoom->signalChanged().connect(
        [this] { hdy_carousel_set_interactive(HDY_CAROUSEL(_gallery._carousel), !_zoom->isZoomed()); });
    _hero = Gtk::manage(new toolkit::Hero(heroForIndex(index), _zoom));
    _hero->set_hexpand(true);
    _hero->set_vexpand(true);
    pack_start(*_hero, true, true);
    set_hexpand(true);
    set_vexpand(true);
    // Only vertical drags: horizontal swipes stay with the pager.
    _drag = Gtk::GestureDrag::create(*this);
    _drag->set_propagation_phase(Gtk::PHASE_BUBBLE);
    // Only noted here; the gallery hears of the drag once it proves vertical.
    _drag->signal_drag_begin().connect([this](double, double y) { _beginY = _globalY(y); });
    _drag->signal_drag_update().connect([this](double dx, double dy) {
      // Zoom blocks the start of a vertical drag, not one that is already running.
      if (!_vertical && _zoom->isZoomed()) return;
      // Needs more than 4 of movement and more down or up than sideways: (3, 5) starts a drag, (6,
      // 5) does not. Once set, the direction holds until the drag ends, even if the pointer then
      // moves sideways.
      if (!_vertical && std::abs(dy) > std::abs(dx) && std::abs(dy) > 4) {
        _vertical = true;
        _gallery.dragStart(_beginY);
      }
      if (_vertical) _gallery.dragUpdate(_beginY + dy);
    });
    _drag->signal_drag_end().connect([this](double, double) {
      // A drag that never became vertical was not reported, so there is nothing to end.
      if (_vertical) _gallery.dragEnd();
      _vertical = false;
    });
  }
  toolkit::ZoomableView& zoom() { return *_zoom; }

 protected:
  // Moves the picture by allocating the hero a second time, after the box has given it its normal
  // place; the page's own allocation stays as the carousel set it.
  void on_size_allocate(Gtk::Allocation& allocation) override {
    Gtk::Box::on_size_allocate(allocation);
    const double offset = _gallery.shownOffset();
    if (offset == 0) return;
    // An offset of 45 gives an inset of 3: the picture moves 45 down, starts 3 further right and
    // is 6 narrower.
    const int inset = static_cast<int>(std::lround(std::abs(offset) / 15));
    Gtk::Allocation moved = allocation;
    moved.set_x(allocation.get_x() + inset);
    moved.set_width(std::max(1, allocation.get_width() - 2 * inset));
    moved.set_y(allocation.get_y() + static_cast<int>(std::lround(offset)));
    _hero->size_allocate(moved);
  }

 private:
  // Converts a y of this page to the toplevel's coordinates, the scale in which GalleryDrag takes
  // its positions.
  double _globalY(double localY) {
    int x = 0, y = 0;
    if (auto* top = get_toplevel()) translate_coordinates(*top, 0, static_cast<int>(localY), x, y);
    return y;
  }
  PhotoGallery& _gallery;
  ui::SimpleNetworkImage* _image = nullptr;
  toolkit::ZoomableView* _zoom = nullptr;
  toolkit::Hero* _hero = nullptr;
  Glib::RefPtr<Gtk::GestureDrag> _drag;
  // Where the current drag was pressed, in toplevel coordinates; updates add their distance to it.
  double _beginY = 0;
  bool _vertical = false;
};

PhotoGallery::PhotoGallery(PhotoGalleryOptions options, async::Clock& clock)
    : _options(std::move(options)),
      _clock(clock),
      _spring(GalleryDrag::kSpring, std::make_unique<toolkit::FrameTicker>(*this), clock),
      _springReset(clock) {
  _background.get_style_context()->add_class("photo-gallery");
  _backgroundStyle = Gtk::CssProvider::create();
  // The higher priority lets this provider win over styles added at application priority.
  _background.get_style_context()->add_provider(_backgroundStyle, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  add(_background);

  _carousel = hdy_carousel_new();
  hdy_carousel_set_allow_mouse_drag(HDY_CAROUSEL(_carousel), TRUE);
  const int count = static_cast<int>(_options.imageUrls.size());
  for (int p = 0; p < count; ++p) {
    // With reverse the pages run the other way: page p shows the picture at n − 1 − p.
    const int index = _options.reverse ? count - 1 - p : p;
    // The page gets the list index, not its place in the carousel, so hero tags stay with their
    // pictures under reverse.
    auto* page = Gtk::manage(new Page(*this, _options.imageUrls[static_cast<std::size_t>(index)], index));
    _pages.push_back(page);
    hdy_carousel_insert(HDY_CAROUSEL(_carousel), GTK_WIDGET(page->gobj()), -1);
  }
  gtk_widget_set_hexpand(_carousel, TRUE);
  gtk_widget_set_vexpand(_carousel, TRUE);
  _background.pack_start(*Glib::wrap(_carousel), true, true);
  g_signal_connect(_carousel, "page-changed", G_CALLBACK(+[](HdyCarousel*, guint page, gpointer self) {
                     auto* gallery = static_cast<PhotoGallery*>(self);
                     // A picture left behind comes back unzoomed.
                     for (std::size_t i = 0; i < gallery->_pages.size(); ++i)
                       if (i != page) gallery->_pages[i]->zoom().reset();
                     // Listeners get the list index: with reverse and 4 pictures, carousel page 0
                     // is reported as 3.
                     if (gallery->_options.onPageChanged) gallery->_options.onPageChanged(gallery->_pageOfIndex(int(page)));
                   }),
                   this);
  // Skipped for an empty list, where the clamp would have an upper bound of -1, below its lower
  // one.
  if (count > 0) scrollTo(std::clamp(_options.initialIndex, 0, count - 1));

  SimpleAppBarOptions bar;
  bar.backgroundColor = toolkit::Color(0x00000000);
  bar.centerTitle = true;
  bar.lightForeground = true;
  bar.title = titleView(_options.title, 0);
  _appBar = Gtk::manage(new SimpleAppBar(bar));
  // Without this the bar would fill the whole overlay and lie over the pictures.
  _appBar->set_valign(Gtk::ALIGN_START);
  add_overlay(*_appBar);

  // The offset is applied during allocation, so each step of the spring has to ask for a new one.
  _spring.signalValue().connect([this] {
    queue_resize();
    for (auto* page : _pages) page->queue_resize();
  });
  // Comes after the app bar is made, because it sets that bar's visibility.
  _applyOpacity();
}

// Both callbacks capture `this`, so neither may run once the gallery is gone.
PhotoGallery::~PhotoGallery() {
  _spring.stop();
  _springReset.cancel();
}

// Converts in both directions: with reverse and 4 pages, 0 becomes 3 and 3 becomes 0.
int PhotoGallery::_pageOfIndex(int page) const {
  const int count = static_cast<int>(_pages.size());
  return _options.reverse ? count - 1 - page : page;
}

int PhotoGallery::currentIndex() const {
  const double position = hdy_carousel_get_position(HDY_CAROUSEL(_carousel));
  // The position is a fraction during a swipe; rounding takes the nearer page, so 1.4 counts as
  // page 1.
  return _pageOfIndex(static_cast<int>(std::lround(position)));
}

void PhotoGallery::scrollTo(int index, bool animate) {
  const int page = _pageOfIndex(index);  // the mapping is its own inverse
  // An index outside the list is ignored.
  if (page < 0 || page >= static_cast<int>(_pages.size())) return;
  auto* widget = GTK_WIDGET(_pages[static_cast<std::size_t>(page)]->gobj());
  if (animate) hdy_carousel_scroll_to(HDY_CAROUSEL(_carousel), widget);
  else hdy_carousel_scroll_to_full(HDY_CAROUSEL(_carousel), widget, 0);
}

// While the spring runs, this blends from the offset at release to the drag's present one:
// released at 40 with a target of 0, an eased progress of 0.25 gives 30.
double PhotoGallery::shownOffset() const {
  if (!_spring.isAnimating()) return _drag.offset;
  const double t = toolkit::curves::fastOutSlowIn().transform(_spring.value());
  return _springFrom + (_drag.offset - _springFrom) * t;
}

double PhotoGallery::carouselPosition() const { return hdy_carousel_get_position(HDY_CAROUSEL(_carousel)); }

bool PhotoGallery::appBarShown() const { return _appBar->get_visible(); }

void PhotoGallery::dragStart(double globalY) { _drag.start(globalY); }

void PhotoGallery::dragUpdate(double globalY) {
  _drag.update(globalY);
  _applyOpacity();
  for (auto* page : _pages) page->queue_resize();
}

void PhotoGallery::dragEnd() {
  // Read before end(), which sets the offset to 0 when the page springs back.
  const double from = _drag.offset;
  if (_drag.end()) {
    _applyOpacity();
    if (auto* navigator = toolkit::Navigator::of(*this)) navigator->pop();
    return;
  }
  // Spring back to the place, then follow later drags without delay.
  _springFrom = from;
  _spring.setValue(0.0);
  _spring.forward();
  _springReset.start(GalleryDrag::kSpring, [this] { _drag.springDuration = async::Duration::zero(); });
  _applyOpacity();
}

void PhotoGallery::_applyOpacity() {
  // An opacity of 0.8 becomes an alpha of 204.
  const int alpha = static_cast<int>(std::lround(_drag.opacity * 255));
  _backgroundStyle->load_from_data(".photo-gallery { transition: background-color 100ms; background-color: " +
                                   toolkit::Color::fromArgb(alpha, 0, 0, 0).toCss() + "; }");
  // The exact comparison works because 0 is either assigned by end() or the clamp's lower bound.
  _appBar->set_visible(_drag.opacity != 0);
}

void showPhotoGalleryDialog(toolkit::Navigator& navigator, PhotoGalleryOptions gallery) {
  // The builder owns the options and copies them into each gallery it makes, so they do not depend
  // on the caller.
  navigator.push(std::make_unique<ui::FadePageRoute>(
      [gallery = std::move(gallery)] { return Gtk::manage(new PhotoGallery(gallery)); }));
}

DesktopFullscreenImageView::DesktopFullscreenImageView(DesktopFullscreenImageOptions options, async::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _options(std::move(options)) {
  get_style_context()->add_class("desktop-fullscreen-image");
  _style = Gtk::CssProvider::create();
  _style->load_from_data(".desktop-fullscreen-image { background-color: " + _options.background.toCss() + "; }");
  get_style_context()->add_provider(_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  SimpleAppBarOptions bar;
  bar.backgroundColor = _options.background;
  bar.centerTitle = true;
  bar.title = titleView(_options.title, 250);
  pack_start(*Gtk::manage(new SimpleAppBar(bar)), false, false);

  ui::SimpleNetworkImageOptions picture;
  picture.alternativeAddress = _options.alternativeUrl;
  picture.fit = ui::ImageFit::fitHeight;
  picture.width = _options.width;
  picture.height = _options.height;
  picture.aspectRatio = aspectRatio();
  picture.imageProviderFactory = _options.assetSource;
  _image = Gtk::manage(new ui::SimpleNetworkImage(_options.url, picture, clock));
  toolkit::setAccessible(*_image, _options.heroTag, ATK_ROLE_IMAGE);
  if (!_options.width) _image->set_hexpand(true);
  // An empty tag falls back to the default one, so the hero has a tag in either case.
  auto* hero = Gtk::manage(new toolkit::Hero(_options.heroTag.empty() ? "question_image" : _options.heroTag, _image));
  if (!_options.width) hero->set_hexpand(true);
  auto* well = Gtk::manage(new ui::SemanticInkWell(hero,
                                                   ui::InkWell{[this] {
                                                                 if (auto* navigator = toolkit::Navigator::of(*this))
                                                                   navigator->pop();
                                                               },
                                                               {},
                                                               0},
                                                   intl::intl("Bild schließen"), std::nullopt, clock));
  // With a fixed width the clickable area is centred around the picture; otherwise it spans the
  // page like the expanding picture.
  well->set_halign(_options.width ? Gtk::ALIGN_CENTER : Gtk::ALIGN_FILL);
  well->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*well, true, true);
}

std::optional<double> DesktopFullscreenImageView::aspectRatio() const {
  // Divides as double, so 300 × 200 gives 1.5 and not 1; a height of 0 gives none instead of a
  // division by zero.
  if (_options.width && _options.height && *_options.height > 0) return double(*_options.width) / *_options.height;
  return std::nullopt;
}

}  // namespace tavik
