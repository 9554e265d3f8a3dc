// A stack of pages: push, pop with a result, replace, clear, and routes by name. Each route
// decides its page and its transition; the page under the top one is hidden once the top one
// is fully in, so it neither draws nor takes focus.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/toolkit/animation_controller.h"
#include "platform/toolkit/curves.h"

namespace toolkit {

class Navigator;
class HeroFlights;

class Route {
 public:
  virtual ~Route() = default;
  // Builds the page (a managed widget) once, when the route is pushed.
  virtual Gtk::Widget* buildPage(Navigator& navigator) = 0;
  virtual async::Duration transitionDuration() { return std::chrono::milliseconds(300); }
  virtual async::Duration reverseTransitionDuration() { return transitionDuration(); }
  // Shows `page` at animation value `value`: 0 out, 1 fully in. The page fades by default.
  virtual void applyTransition(Gtk::Widget& page, double value) { page.set_opacity(value); }
  // Every change of the transition's status (forward on push, completed, reverse on pop, …).
  virtual void didChangeStatus(AnimationStatus) {}
  // Called when the route starts to leave, before its transition runs backwards.
  virtual void willPop(Navigator&) {}

  void setName(std::string name) { _name = std::move(name); }
  const std::string& name() const { return _name; }

 private:
  std::string _name;
};

// A page that fades in through a curve over a fixed duration.
class FadeRoute : public Route {
 public:
  explicit FadeRoute(std::function<Gtk::Widget*()> build, const Curve& curve = curves::easeInOut(),
                     async::Duration duration = std::chrono::milliseconds(300))
      : _build(std::move(build)), _curve(curve), _duration(duration) {}
  Gtk::Widget* buildPage(Navigator&) override { return _build(); }
  async::Duration transitionDuration() override { return _duration; }
  void applyTransition(Gtk::Widget& page, double value) override { page.set_opacity(_curve.transform(value)); }

 private:
  std::function<Gtk::Widget*()> _build;
  const Curve& _curve;
  async::Duration _duration;
};

class Navigator : public Gtk::Overlay {
 public:
  using OnPopped = std::function<void(std::any result)>;
  using RouteFactory = std::function<std::unique_ptr<Route>(const std::string& name, const std::any& arguments)>;

  explicit Navigator(async::Clock& clock = async::defaultClock());
  ~Navigator() override;

  // The route's page comes in over the current one. `onPopped` gets the result it is popped
  // with (empty when removed by replace or clear without a result).
  void push(std::unique_ptr<Route> route, OnPopped onPopped = {});
  // Pushes the route the factory makes for `name`. Throws std::invalid_argument for a name
  // the factory does not know (it returns null).
  void pushNamed(const std::string& name, std::any arguments = {}, OnPopped onPopped = {});
  void setRouteFactory(RouteFactory factory) { _factory = std::move(factory); }
  // The top route goes out and its `onPopped` gets `result`. False (and nothing happens) when
  // only one route is left.
  bool pop(std::any result = {});
  // More than one route that is not already on its way out.
  bool canPop() const;
  // Pops every route above the one whose page holds `widget`; false (and nothing happens)
  // when no route's page holds it.
  bool popUntilHolding(Gtk::Widget& widget);
  // The new route comes in and then the old top route is removed, its `onPopped` getting `result`.
  void replace(std::unique_ptr<Route> route, std::any result = {}, OnPopped onPopped = {});
  // The new route comes in and then every route under it is removed.
  void clearAndPush(std::unique_ptr<Route> route, OnPopped onPopped = {});
  // The new route comes in and then every route between it and the first one is removed.
  void clearUntilFirstAndPush(std::unique_ptr<Route> route, OnPopped onPopped = {});

  std::size_t depth() const { return _entries.size(); }
  // Names of the routes, bottom first.
  std::vector<std::string> routeNames() const;
  // The top entry's wrapper box, and the page its route built inside it.
  Gtk::Widget* topPage() const;
  Gtk::Widget* topContent() const;
  bool isTransitioning() const;
  // The hero flights of the transition running now, or null.
  const HeroFlights* flights() const;

  // The nearest navigator at or above `widget`, or null.
  static Navigator* of(Gtk::Widget& widget);

  // Marks `button` as its page's way back: Escape within the page presses it while it shows
  // and may be pressed. A page that offers no way back keeps Escape from leaving it.
  static void markBackAction(Gtk::Widget& button);

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) override;

 private:
  struct Entry;
  enum class AfterIn { keep, removeBelowOne, removeAllBelow, removeAboveFirst };
  void _push(std::unique_ptr<Route> route, OnPopped onPopped, AfterIn after, std::any resultForRemoved);
  void _remove(Entry* entry, std::any result);
  void _showOnlyTop();
  void _beginFlights(Entry& lower, Entry& upper);
  bool _focusIsWithin(Gtk::Widget& page);
  bool _focusIsOutside();

  async::Clock& _clock;
  Gtk::Box _base;
  std::vector<std::unique_ptr<Entry>> _entries;
  RouteFactory _factory;
};

}  // namespace toolkit
