// Shared-element flights between routes. When a route comes in or goes out, each hero of the
// page below whose tag matches a hero of the page above flies, as a picture over both pages,
// from its place on the one page to its place on the other while the route's transition runs;
// both heroes stay invisible (keeping their room) until the flight lands. The picture is the
// hero of the upper page, in both directions.
#pragma once

#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/tween.h"

namespace toolkit {

class AnimationController;

class Hero : public Gtk::Box {
 public:
  // `child` is managed.
  Hero(std::string tag, Gtk::Widget* child);
  ~Hero() override;

  const std::string& tag() const { return _tag; }
  bool inFlight() const { return _flights > 0; }

  // The heroes under `root` in tree order, not looking into nested navigators (their heroes fly
  // between their own routes); of several with one tag only the first counts.
  static std::vector<Hero*> within(Gtk::Widget& root);

 private:
  friend class HeroFlights;
  void _setInFlight(bool on);

  std::string _tag;
  int _flights = 0;
  std::shared_ptr<Hero*> _self;
};

// The flights of one transition, drawn by a layer over the navigator's pages. Made by the
// navigator when a route is pushed or starts to leave; ends (heroes shown again, layer gone)
// when the transition ends or is replaced by another.
class HeroFlights {
 public:
  // Pairs the heroes of the two pages by tag; `value` 0 puts a flight on the lower hero, 1 on
  // the upper one. Null when no tag matches.
  static std::unique_ptr<HeroFlights> between(Gtk::Widget& lowerPage, Gtk::Widget& upperPage,
                                              AnimationController& controller);
  ~HeroFlights();

  // The layer the navigator keeps on top of its pages while the flights run.
  Gtk::Widget& layer();
  std::size_t size() const;
  // Where flight `i` stands now, in the layer's coordinates (empty before it was measured).
  Rect rectOf(std::size_t i) const;

 private:
  struct Flight;
  class Layer;
  HeroFlights() = default;

  std::vector<Flight> _flights;
  std::unique_ptr<Layer> _layer;
};

}  // namespace toolkit
