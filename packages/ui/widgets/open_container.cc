/*
 * Grows a card into a full page and shrinks it back. OpenContainer keeps the card in a Hideable
 * and pushes an OpenContainerRoute, which measures the card, takes a picture of it and leaves a
 * placeholder of the same size behind. While the transition runs, the route's Page paints each
 * frame from the current status and value: scrim, shadow, box, card picture, then page content.
 * Route and card share a Link whose pointer is cleared when the card goes, and route and Page
 * clear each other's pointers, so either side may be destroyed first.
 */
#include "ui/widgets/open_container.h"

#include <cairomm/context.h>
#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>

#include <cmath>

#include "platform/toolkit/cairo_shapes.h"
#include "platform/toolkit/curves.h"
#include "platform/toolkit/snapshot.h"
#include "ui/widgets/simple_ink_well.h"
#include "ui/widgets/wrapper.h"

namespace ui {

using toolkit::AnimationStatus;
using toolkit::Color;
using toolkit::Rect;
using toolkit::Tween;
using toolkit::TweenSequence;

namespace container_transform {

namespace {
// Black without alpha, like the scrim's black, so that a blend between the two changes only the
// opacity.
const Color kTransparent{0x00000000};
const Color kScrim{0x8A000000};
}  // namespace

TweenSequence<Color> colorTween(Color closed, Color open) {
  // The closed colour holds for the first fifth, blends during the second and stays open after
  // that: 0.2 is still closed, 0.3 is halfway, 0.4 is fully open.
  return TweenSequence<Color>({{toolkit::constantTween(closed), 1.0 / 5},
                               {Tween<Color>(closed, open), 1.0 / 5},
                               {toolkit::constantTween(open), 3.0 / 5}});
}

// The card's picture stays opaque throughout; it disappears because the page content fades in on
// top of it.
TweenSequence<double> closedOpacityTween() { return TweenSequence<double>({{toolkit::constantTween(1.0), 1.0}}); }

TweenSequence<double> openOpacityTween() {
  // In step with colorTween: nothing of the page up to 0.2, half opacity at 0.3, full from 0.4 on.
  return TweenSequence<double>(
      {{toolkit::constantTween(0.0), 1.0 / 5}, {Tween<double>(0.0, 1.0), 1.0 / 5}, {toolkit::constantTween(1.0), 3.0 / 5}});
}

TweenSequence<Color> scrimFadeInTween() {
  return TweenSequence<Color>({{Tween<Color>(kTransparent, kScrim), 1.0 / 5}, {toolkit::constantTween(kScrim), 4.0 / 5}});
}

// Spread over the whole range, unlike the fade in, so that the scrim of a closing page thins out
// until the very end.
TweenSequence<Color> scrimFadeOutTween() { return TweenSequence<Color>({{Tween<Color>(kTransparent, kScrim), 1.0}}); }

bool transitionWasInterrupted(std::optional<AnimationStatus> last, std::optional<AnimationStatus> current) {
  auto running = [](std::optional<AnimationStatus> s) {
    return s == AnimationStatus::forward || s == AnimationStatus::reverse;
  };
  // True only when one running status follows another with no completed or dismissed between them.
  // An empty status equals neither, so the first change of a new route never counts.
  return running(last) && running(current);
}

}  // namespace container_transform

namespace {

Color themeColor(const Gtk::Widget& widget, const char* name, Color fallback) {
  Gdk::RGBA rgba;
  auto context = const_cast<Gtk::Widget&>(widget).get_style_context();
  if (!context->lookup_color(name, rgba)) return fallback;
  // GTK gives channels from 0 to 1, and rounding picks the nearest of 256 steps: 0.5 becomes 127.5
  // and then 128.
  return Color::fromArgb(int(std::lround(rgba.get_alpha() * 255)), int(std::lround(rgba.get_red() * 255)),
                         int(std::lround(rgba.get_green() * 255)), int(std::lround(rgba.get_blue() * 255)));
}

Color closedColorOf(const OpenContainerOptions& options, const Gtk::Widget& themed) {
  // The first colour found wins: the option, then the theme's kit_card, then tk_surface, then
  // opaque white.
  return options.closedColor ? *options.closedColor
                             : themeColor(themed, "kit_card", themeColor(themed, "tk_surface", Color(0xFFFFFFFF)));
}

Color openColorOf(const OpenContainerOptions& options, const Gtk::Widget& themed) {
  return options.openColor ? *options.openColor : themeColor(themed, "tk_surface", Color(0xFFFFFFFF));
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& r, double radius) {
  toolkit::roundedRectangle(cr, r.x, r.y, r.width, r.height, radius);
}

// A soft shadow under a raised box: a few widening, fainter outlines below it.
void drawShadow(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& r, double radius, double elevation) {
  if (elevation <= 0) return;
  for (int i = 1; i <= 3; ++i) {
    // For an elevation of 4 the last layer is 4 wider and lies 4 lower. Where all three layers
    // overlap, their 5 percent black adds up to about 14 percent.
    const double spread = elevation * i / 3.0;
    roundedRect(cr, {r.x - spread / 2, r.y + elevation / 2 - spread / 2 + spread, r.width + spread, r.height},
                radius + spread);
    cr->set_source_rgba(0, 0, 0, 0.05);
    cr->fill();
  }
}

}  // namespace

// ---- Hideable ----

Hideable::Hideable(Gtk::Widget* card) : _card(card), _link(std::make_shared<Link>(Link{this})) {
  if (_card) pack_start(*_card, true, true);
}

// Routes hold the Link for longer than the card may live, so they must read this pointer anew
// before each use and expect null.
Hideable::~Hideable() { _link->hideable = nullptr; }

void Hideable::setPlaceholderSize(std::optional<PlaceholderSize> size) {
  // Measuring again with an unchanged size stops here and causes no new layout.
  if (size == _placeholderSize) return;
  _placeholderSize = size;
  // The card keeps its place in the layout but is not drawn; the size request holds the
  // measured size even if the card would now ask for less.
  if (_card) _card->set_child_visible(!size);
  if (size) set_size_request(size->width, size->height);
  else set_size_request(-1, -1);
  queue_resize();
}

// ---- OpenContainer ----

OpenContainer::OpenContainer(OpenContainerOptions options) : _options(std::move(options)) {
  // Without a visible window the box draws on its parent's window, so the corners cut off by the
  // rounded clip show what lies behind.
  set_visible_window(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  // A missing builder, or one that returns null, leaves an empty Hideable, so _hideable itself is
  // never null.
  Gtk::Widget* card = _options.closedBuilder ? _options.closedBuilder([this] { openContainer(); }) : nullptr;
  _hideable = Gtk::manage(new Hideable(card));
  add(*_hideable);
}

OpenContainer::~OpenContainer() = default;

bool OpenContainer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const Rect area{0, 0, double(get_allocated_width()), double(get_allocated_height())};
  cr->save();
  roundedRect(cr, area, _options.closedRadius);
  cr->clip();
  // While a placeholder stands in, the background is left out too, or a filled box would remain
  // where the card has just lifted off.
  if (!_hideable->placeholderSize()) {
    toolkit::setSourceColor(cr, closedColorOf(_options, *this));
    cr->paint();
  }
  Gtk::EventBox::on_draw(cr);
  cr->restore();
  return true;
}

bool OpenContainer::on_button_release_event(GdkEventButton* event) {
  // Other buttons, and containers that are not tappable, return false so that the event travels on
  // to the parents.
  if (!_options.tappable || event->button != 1) return false;
  openContainer();
  return true;
}

void OpenContainer::openContainer(std::function<void(std::any)> onClosed) {
  // One route at a time: a second tap during the transition must not push another page. The flag
  // drops when the pushed route reports its result.
  if (_open) return;
  toolkit::Navigator* navigator = toolkit::Navigator::of(*this);
  // Climbs from navigator to navigator until none lies above, so the page covers the outermost one
  // instead of just the nearest.
  if (navigator && _options.useRootNavigator)
    while (auto* parent = navigator->get_parent()) {
      auto* outer = toolkit::Navigator::of(*parent);
      if (!outer) break;
      navigator = outer;
    }
  if (!navigator) return;
  // Set only once a navigator is known; set before the return above, it would block every later
  // opening.
  _open = true;
  // Both colours are fixed here because Page::on_draw reads openColor without testing it, and
  // because the frames then no longer depend on theme lookups.
  OpenContainerOptions resolved = _options;
  resolved.closedColor = closedColorOf(_options, *this);
  resolved.openColor = openColorOf(_options, *this);
  auto route = std::make_unique<OpenContainerRoute>(resolved, _hideable->link());
  // Taken before the move below, which leaves the unique_ptr empty.
  _route = route.get();
  // The container may be gone when the result arrives, so its fields are touched only if it is
  // alive. The caller's onClosed runs either way, and after the reset, so it may open the
  // container again.
  navigator->push(std::move(route), [this, alive = _liveness.guard(), onClosed = std::move(onClosed)](std::any result) {
    if (alive) {
      _open = false;
      _route = nullptr;
    }
    if (onClosed) onClosed(std::move(result));
  });
}

// ---- OpenContainerRoute ----

class OpenContainerRoute::Page : public Gtk::Box {
 public:
  explicit Page(OpenContainerRoute& route) : _route(&route) { get_style_context()->add_class("open-container-page"); }
  ~Page() override {
    if (_route) _route->_page = nullptr;
  }
  // Null once the route is destroyed; the page then draws as a plain box.
  OpenContainerRoute* _route;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

bool OpenContainerRoute::Page::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!_route) return Gtk::Box::on_draw(cr);
  OpenContainerRoute& route = *_route;
  if (route._measureWhenDrawn) {
    // Drawn after the page below laid out again: the card is measured where it is now.
    route._measureWhenDrawn = false;
    route._takeMeasurements();
  }
  const Rect area{0, 0, double(get_allocated_width()), double(get_allocated_height())};
  // At rest the page fills its area in the open colour, with no scrim, shadow or scaling.
  if (route._status == AnimationStatus::completed) {
    cr->save();
    roundedRect(cr, area, route._options.openRadius);
    cr->clip();
    toolkit::setSourceColor(cr, *route._options.openColor);
    cr->paint();
    Gtk::Box::on_draw(cr);
    cr->restore();
    return true;
  }
  const Frame f = route.frame(*this);
  toolkit::setSourceColor(cr, f.scrim);
  cr->paint();
  drawShadow(cr, f.rect, f.radius, f.elevation);
  cr->save();
  roundedRect(cr, f.rect, f.radius);
  cr->clip();
  toolkit::setSourceColor(cr, f.color);
  cr->paint();
  // The picture is scaled by width alone to keep its proportions: a card 200 wide in a box 300
  // wide is drawn at 1.5, and the clip cuts off what is too high. The width test also prevents a
  // division by zero.
  if (f.drawsClosedCard && route._closedPicture && route._begin.width > 0) {
    cr->save();
    cr->translate(f.rect.x, f.rect.y);
    const double scale = f.rect.width / route._begin.width;
    cr->scale(scale, scale);
    cr->set_source(route._closedPicture, 0, 0);
    cr->paint_with_alpha(f.closedOpacity);
    cr->restore();
  }
  if (f.openOpacity > 0 && route._end.width > 0) {
    cr->save();
    cr->translate(f.rect.x, f.rect.y);
    const double scale = f.rect.width / route._end.width;
    cr->scale(scale, scale);
    // The content is collected in a group first, so the opacity applies once to the finished
    // picture; otherwise overlapping widgets would shine through each other.
    cr->push_group();
    Gtk::Box::on_draw(cr);
    cr->pop_group_to_source();
    cr->paint_with_alpha(f.openOpacity);
    cr->restore();
  }
  cr->restore();
  return true;
}

OpenContainerRoute::OpenContainerRoute(const OpenContainerOptions& options, std::shared_ptr<Hideable::Link> hideable)
    : _options(options), _hideable(std::move(hideable)), _duration(options.transitionDuration) {}

OpenContainerRoute::~OpenContainerRoute() {
  if (_page) _page->_route = nullptr;
  // Removed before its transition reached the end (the navigator was cleared, say): the card
  // comes back after the next frame. A placeholder left from an unfinished opening counts too,
  // or the card would stay an empty box.
  Hideable* hideable = _hideable->hideable;
  if (hideable && (!hideable->isVisible() || hideable->placeholderSize()))
    Glib::signal_idle().connect_once([link = _hideable] {
      // The callback holds only the link: the route no longer exists by now, and the card may have
      // been destroyed while the callback waited.
      if (!link->hideable) return;
      link->hideable->setPlaceholderSize(std::nullopt);
      link->hideable->setIsVisible(true);
    });
}

Gtk::Widget* OpenContainerRoute::buildPage(toolkit::Navigator& navigator) {
  // Has to come before _takeMeasurements, which does nothing without a navigator.
  _navigator = &navigator;
  _page = Gtk::manage(new Page(*this));
  if (_options.openBuilder)
    if (auto* content = _options.openBuilder([this](std::any result) {
          if (_navigator) _navigator->pop(std::move(result));
        }))
      _page->pack_start(*content, true, true);
  _takeMeasurements();
  return _page;
}

void OpenContainerRoute::applyTransition(Gtk::Widget& page, double value) {
  // The style class also marks the wrapper as prepared, so repeated calls during a transition do
  // not pile up style providers.
  if (!page.get_style_context()->has_class("open-container-route")) {
    // The transform paints its own scrim and box; the page wrapper's own background would
    // hide the page below.
    page.get_style_context()->add_class("open-container-route");
    auto clear = Gtk::CssProvider::create();
    clear->load_from_data("* { background-color: transparent; background-image: none; }");
    page.get_style_context()->add_provider(clear, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
  }
  _value = value;
  page.queue_draw();
  if (_page) _page->queue_draw();
}

void OpenContainerRoute::didChangeStatus(AnimationStatus status) {
  // The previous status is kept for telling an interruption: forward then reverse is one, while
  // forward, completed, reverse ends with a normal closing.
  _lastStatus = _status;
  _status = status;
  if (status == AnimationStatus::completed) _toggleHideable(true);
  if (status == AnimationStatus::dismissed) _toggleHideable(false);
  if (_page) _page->queue_draw();
}

void OpenContainerRoute::willPop(toolkit::Navigator&) {
  // The card may have moved or changed size while it was covered, so closing needs a new target.
  // The measuring waits for the next draw, whereas buildPage measures at once.
  _measureWhenDrawn = true;
  if (_page) _page->queue_draw();
}

void OpenContainerRoute::_takeMeasurements() {
  if (!_navigator) return;
  _end = {0, 0, double(_navigator->get_allocated_width()), double(_navigator->get_allocated_height())};
  Hideable* hideable = _hideable->hideable;
  // The card left the tree: keep the rectangle measured before.
  if (!hideable || !hideable->is_ancestor(*_navigator)) return;
  // The card's corner is converted to the navigator's coordinates, in which _end starts at 0, 0;
  // the two rectangles can then be blended directly.
  int x = 0, y = 0;
  if (!hideable->translate_coordinates(*_navigator, 0, 0, x, y)) return;
  const int width = hideable->get_allocated_width(), height = hideable->get_allocated_height();
  _begin = {double(x), double(y), double(width), double(height)};
  // The picture must come before the placeholder, which stops the card from being drawn. If a
  // placeholder is already set, or no picture results, the earlier one is kept.
  if (!hideable->placeholderSize() && hideable->get_mapped())
    if (auto picture = toolkit::snapshot(*hideable)) _closedPicture = picture;
  hideable->setPlaceholderSize(PlaceholderSize{width, height});
}

void OpenContainerRoute::_toggleHideable(bool hide) {
  Hideable* hideable = _hideable->hideable;
  if (!hideable) return;
  // The placeholder goes in both cases, as the flight is over; only the visibility differs between
  // an open and a closed page.
  hideable->setPlaceholderSize(std::nullopt);
  hideable->setIsVisible(!hide);
}

OpenContainerRoute::Frame OpenContainerRoute::frame(const Gtk::Widget& themed) const {
  namespace ct = container_transform;
  static const toolkit::FlippedCurve flippedCurve(toolkit::curves::fastOutSlowIn());
  // A normal closing uses the flipped curve and tweens. An interrupted one keeps those of the
  // opening, so that the same value still gives the same frame and nothing jumps when the
  // direction turns.
  const bool flip = _status == AnimationStatus::reverse && !interrupted();
  const double curved =
      (flip ? static_cast<const toolkit::Curve&>(flippedCurve) : toolkit::curves::fastOutSlowIn()).transform(_value);
  const Color closed = closedColorOf(_options, themed), open = openColorOf(_options, themed);
  const auto color = flip ? ct::colorTween(closed, open).flipped() : ct::colorTween(closed, open);
  const auto closedOpacity = flip ? ct::closedOpacityTween().flipped() : ct::closedOpacityTween();
  const auto openOpacity = flip ? ct::openOpacityTween().flipped() : ct::openOpacityTween();
  const auto scrim = flip ? ct::scrimFadeOutTween() : ct::scrimFadeInTween();
  Frame f;
  // Rectangle, scrim, radius and elevation follow the curved value, while colour and opacities
  // below take the plain one. With widths of 200 and 800, a curved value of 0.5 gives 500.
  f.rect = toolkit::lerp(_begin, _end, curved);
  f.scrim = scrim.transform(curved);
  f.radius = toolkit::lerp(_options.closedRadius, _options.openRadius, curved);
  f.elevation = toolkit::lerp(_options.closedElevation, _options.openElevation, curved);
  f.color = color.transform(_value);
  f.closedOpacity = closedOpacity.transform(_value);
  f.openOpacity = openOpacity.transform(_value);
  Hideable* hideable = _hideable->hideable;
  // With the card destroyed, its last picture still serves; with the card present, the picture is
  // drawn only while a placeholder holds its place.
  f.drawsClosedCard = !hideable || hideable->placeholderSize().has_value();
  return f;
}

// ---- AnimatedHeroContainer ----

AnimatedHeroContainer::AnimatedHeroContainer(Gtk::Widget* closedContent, AnimatedHeroContainerOptions options,
                                             async::Clock& clock) {
  const double radius = options.closedRadius.value_or(8);
  const bool tappable = options.tappable.value_or(true);
  OpenContainerOptions container;
  container.closedColor = options.closedColor;
  container.openColor = options.openColor;
  container.middleColor = options.middleColor;
  container.closedElevation = 0;
  // The shadow shows only in flight, since the page at rest draws none. Halfway along the curve,
  // the default radius of 8 has become 4 and the elevation is 2.
  container.openElevation = 4;
  container.closedRadius = radius;
  container.openRadius = 0;
  container.tappable = tappable;
  container.transitionDuration = std::chrono::milliseconds(300);
  container.useRootNavigator = false;
  // Runs inside the OpenContainer constructor below. The ink well keeps using the clock
  // afterwards, so the clock has to outlive it.
  container.closedBuilder = [this, closedContent, tappable, radius, onLongPress = options.onLongPress,
                             &clock](std::function<void()> open) -> Gtk::Widget* {
    if (!_open) _open = std::move(open);
    if (!closedContent) return nullptr;
    Wrapper wrapper(
        *closedContent,
        [this, radius, onLongPress, &clock](Gtk::Widget& content) -> Gtk::Widget* {
          auto* well = Gtk::manage(new SimpleInkWell(&content,
                                                     InkWell{[this] {
                                                               if (_open) _open();
                                                             },
                                                             onLongPress, int(std::lround(radius))},
                                                     clock));
          _inkWell = well;
          return well;
        },
        tappable);
    return &wrapper.build();
  };
  container.openBuilder = [openPage = options.openPage](std::function<void(std::any)>) -> Gtk::Widget* {
    if (openPage)
      if (auto* page = openPage()) return page;
    // A missing openPage, or one that returns null, still gives the route an empty box to show.
    return Gtk::manage(new Gtk::Box());
  };
  _container = Gtk::manage(new OpenContainer(std::move(container)));
  pack_start(*_container, true, true);
}

}  // namespace ui
