// The container transform: a card that grows into its page while the page fades in over it,
// and shrinks back into the card when the page closes (`OpenContainer`), and the kit's card
// built on it (`AnimatedHeroContainer`).
//
// GTK 3 cannot lay a widget out at one size and draw it scaled, so the growing box shows a
// picture of the closed card (taken when the transform starts) and the live open page drawn
// scaled through cairo; the open page keeps its full size throughout.
#pragma once

#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/toolkit/animation_controller.h"
#include "platform/toolkit/color.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/tween.h"

namespace ui {

enum class ContainerTransitionType { fade };

// The transform's timing, on the uncurved route value t.
namespace container_transform {
// Closed colour (1/5), closed → open (1/5), open colour (3/5).
toolkit::TweenSequence<toolkit::Color> colorTween(toolkit::Color closed, toolkit::Color open);
// 1 throughout.
toolkit::TweenSequence<double> closedOpacityTween();
// 0 (1/5), 0 → 1 (1/5), 1 (3/5).
toolkit::TweenSequence<double> openOpacityTween();
// Transparent → black at alpha 0x8A (1/5), then that black (4/5).
toolkit::TweenSequence<toolkit::Color> scrimFadeInTween();
// Transparent → black at alpha 0x8A.
toolkit::TweenSequence<toolkit::Color> scrimFadeOutTween();
// The transition changed direction before it ended: both statuses are forward or reverse.
bool transitionWasInterrupted(std::optional<toolkit::AnimationStatus> last, std::optional<toolkit::AnimationStatus> current);
}  // namespace container_transform

struct PlaceholderSize {
  int width = 0, height = 0;
  bool operator==(const PlaceholderSize&) const = default;
};

// Holds the closed card; while a transform draws the card itself, an empty box of the card's
// size stands in its place so the layout around it does not move.
class Hideable : public Gtk::Box {
 public:
  // `card` is managed.
  explicit Hideable(Gtk::Widget* card);
  ~Hideable() override;

  const std::optional<PlaceholderSize>& placeholderSize() const { return _placeholderSize; }
  void setPlaceholderSize(std::optional<PlaceholderSize> size);
  // Only tells whether a route that goes away must give the card back.
  bool isVisible() const { return _isVisible; }
  void setIsVisible(bool visible) { _isVisible = visible; }
  Gtk::Widget& card() { return *_card; }

  // Shared with routes, which must not reach a hideable that left the tree: null once it died.
  struct Link {
    Hideable* hideable = nullptr;
  };
  const std::shared_ptr<Link>& link() const { return _link; }

 private:
  Gtk::Widget* _card;
  std::optional<PlaceholderSize> _placeholderSize;
  bool _isVisible = true;
  std::shared_ptr<Link> _link;
};

struct OpenContainerOptions {
  // No value: resolved from the theme when drawn (closed: the card colour, open: the surface).
  std::optional<toolkit::Color> closedColor, openColor;
  // For other transition types; `fade` does not use it.
  std::optional<toolkit::Color> middleColor;
  double closedElevation = 1, openElevation = 4;
  // The shapes: rounded rectangles of these corner radii.
  double closedRadius = 4, openRadius = 0;
  // Gets the open action; returns a managed view.
  std::function<Gtk::Widget*(std::function<void()> open)> closedBuilder;
  // Gets the close action (with the value handed to whoever opened); returns a managed view,
  // built each time the container opens.
  std::function<Gtk::Widget*(std::function<void(std::any)> close)> openBuilder;
  bool tappable = true;
  async::Duration transitionDuration = std::chrono::milliseconds(300);
  ContainerTransitionType transitionType = ContainerTransitionType::fade;
  // Open in the outermost navigator instead of the nearest one.
  bool useRootNavigator = false;
};

class OpenContainerRoute;

class OpenContainer : public Gtk::EventBox {
 public:
  explicit OpenContainer(OpenContainerOptions options);
  ~OpenContainer() override;

  // Pushes the open page onto the navigator; `onClosed` gets the value it was closed with
  // (empty when it was removed otherwise). Does nothing while the page is already open or
  // when the container stands in no navigator.
  void openContainer(std::function<void(std::any)> onClosed = {});
  bool isOpen() const { return _open; }
  // The route while the page is open (owned by the navigator), else null.
  OpenContainerRoute* route() const { return _route; }
  Hideable& hideable() { return *_hideable; }
  const OpenContainerOptions& options() const { return _options; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  OpenContainerOptions _options;
  Hideable* _hideable;
  bool _open = false;
  OpenContainerRoute* _route = nullptr;
  async::Liveness _liveness;
};

// The route of an open container: draws the transform over the navigator while it runs and
// the open page alone once it is in.
class OpenContainerRoute : public toolkit::Route {
 public:
  OpenContainerRoute(const OpenContainerOptions& options, std::shared_ptr<Hideable::Link> hideable);
  ~OpenContainerRoute() override;

  Gtk::Widget* buildPage(toolkit::Navigator& navigator) override;
  async::Duration transitionDuration() override { return _duration; }
  void applyTransition(Gtk::Widget& page, double value) override;
  void didChangeStatus(toolkit::AnimationStatus status) override;
  void willPop(toolkit::Navigator& navigator) override;

  // The growing box's rectangle from (the card in the navigator) and to (the whole navigator).
  const toolkit::Rect& beginRect() const { return _begin; }
  const toolkit::Rect& endRect() const { return _end; }
  bool interrupted() const { return container_transform::transitionWasInterrupted(_lastStatus, _status); }
  // What the transform draws at the current value (the route's last frame).
  struct Frame {
    toolkit::Rect rect;
    toolkit::Color scrim, color;
    double radius = 0, elevation = 0, closedOpacity = 0, openOpacity = 0;
    bool drawsClosedCard = false;
  };
  Frame frame(const Gtk::Widget& themed) const;

 private:
  class Page;
  void _takeMeasurements();
  void _toggleHideable(bool hide);

  OpenContainerOptions _options;
  std::shared_ptr<Hideable::Link> _hideable;
  async::Duration _duration;
  toolkit::Navigator* _navigator = nullptr;
  Page* _page = nullptr;
  toolkit::Rect _begin, _end;
  Cairo::RefPtr<Cairo::ImageSurface> _closedPicture;
  double _value = 0;
  std::optional<toolkit::AnimationStatus> _lastStatus, _status;
  bool _measureWhenDrawn = false;
  std::optional<toolkit::TweenSequence<toolkit::Color>> _flippedColor;
  std::optional<toolkit::TweenSequence<double>> _flippedClosedOpacity, _flippedOpenOpacity;
};

struct AnimatedHeroContainerOptions {
  // Builds the open page each time the card opens (a GTK view lives in one place only).
  std::function<Gtk::Widget*()> openPage;
  // Default: a rounded rectangle of radius 8.
  std::optional<double> closedRadius;
  std::optional<toolkit::Color> closedColor, middleColor, openColor;
  std::optional<bool> tappable;
  std::function<void()> onLongPress;
};

// A card that opens its page with the container transform: never raised when closed, the page
// square-cornered at elevation 4, 300 ms, in the nearest navigator. Tappable, the content sits
// in an ink well of the card's corner radius.
class AnimatedHeroContainer : public Gtk::Box {
 public:
  // `closedContent` is managed.
  AnimatedHeroContainer(Gtk::Widget* closedContent, AnimatedHeroContainerOptions options = {},
                        async::Clock& clock = async::defaultClock());

  OpenContainer& container() { return *_container; }
  // The ink well around the content; null when not tappable.
  Gtk::Widget* inkWell() const { return _inkWell; }

 private:
  OpenContainer* _container;
  Gtk::Widget* _inkWell = nullptr;
  std::function<void()> _open;
};

}  // namespace ui
