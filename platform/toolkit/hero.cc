/*
 * Pairs equally tagged heroes of two pages and draws one picture per pair moving between their
 * places. HeroFlights::between() collects the heroes and creates the Layer; the controller's value
 * signal then queues its redraws, and each draw measures the pairs still unmeasured before it
 * paints. A Flight refers to its heroes through slots that Hero's destructor nulls, so a hero may
 * go while its flight is still listed. Destroying the HeroFlights shows the hidden heroes again
 * and takes the layer out of its parent.
 */
#include "platform/toolkit/hero.h"

#include <cairomm/context.h>

#include <unordered_set>

#include "platform/toolkit/animation_controller.h"
#include "platform/toolkit/curves.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/snapshot.h"

namespace toolkit {

// _self is a shared slot holding this pointer: flights copy the shared_ptr, and the destructor
// nulls the slot, so they can tell a dead hero from a living one.
Hero::Hero(std::string tag, Gtk::Widget* child) : _tag(std::move(tag)), _self(std::make_shared<Hero*>(this)) {
  if (child) pack_start(*child, true, true);
}

Hero::~Hero() { *_self = nullptr; }

void Hero::_setInFlight(bool on) {
  // A count, not a flag: if two flights hold the hero, ending one takes _flights from 2 to 1 and
  // it stays invisible until the second ends.
  _flights += on ? 1 : -1;
  // Invisible but laid out: the page keeps the hero's room while its picture flies.
  set_opacity(_flights > 0 ? 0.0 : 1.0);
}

namespace {

void collect(Gtk::Widget& widget, std::vector<Hero*>& heroes, std::unordered_set<std::string>& tags, bool root) {
  // The root is exempt, so a search may start at a navigator itself.
  if (!root && dynamic_cast<Navigator*>(&widget)) return;
  if (auto* hero = dynamic_cast<Hero*>(&widget)) {
    // A repeated tag is skipped, but the walk still goes down into that hero's children.
    if (tags.insert(hero->tag()).second) heroes.push_back(hero);
  }
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
    for (auto* child : container->get_children()) collect(*child, heroes, tags, false);
}

}  // namespace

std::vector<Hero*> Hero::within(Gtk::Widget& root) {
  std::vector<Hero*> heroes;
  std::unordered_set<std::string> tags;
  collect(root, heroes, tags, true);
  return heroes;
}

struct HeroFlights::Flight {
  std::shared_ptr<Hero*> lower, upper;
  bool measured = false;
  bool hidden = false;
  Rect from, to;
  Cairo::RefPtr<Cairo::ImageSurface> picture;
};

// Covers the navigator, takes no input, and draws each flight's picture where the transition
// puts it. The heroes are measured on the layer's first draw: by then the incoming page (or the
// page coming back from below) has been laid out.
class HeroFlights::Layer : public Gtk::DrawingArea {
 public:
  Layer(HeroFlights& flights, AnimationController& controller) : _flights(flights), _controller(controller) {
    set_hexpand(true);
    set_vexpand(true);
    set_can_focus(false);
    _value = controller.signalValue().connect([this] { queue_draw(); });
  }
  ~Layer() override { _value.disconnect(); }

  double curved() const { return curves::fastOutSlowIn().transform(_controller.value()); }

  void measure() {
    for (auto& flight : _flights._flights) {
      if (flight.measured) continue;
      Hero* lower = *flight.lower;
      Hero* upper = *flight.upper;
      if (!lower || !upper) continue;
      // GTK widgets report a 1x1 allocation before their first layout; such a pair stays
      // unmeasured and is tried again at the next draw.
      if (lower->get_allocated_width() <= 1 || upper->get_allocated_width() <= 1) continue;
      int lx = 0, ly = 0, ux = 0, uy = 0;
      if (!lower->translate_coordinates(*this, 0, 0, lx, ly) || !upper->translate_coordinates(*this, 0, 0, ux, uy)) continue;
      flight.from = {double(lx), double(ly), double(lower->get_allocated_width()), double(lower->get_allocated_height())};
      flight.to = {double(ux), double(uy), double(upper->get_allocated_width()), double(upper->get_allocated_height())};
      // Drawn before the heroes go invisible: a widget draws itself at its own opacity. Until
      // now both showed where the flight starts or ends, so nothing jumps.
      flight.picture = snapshot(*upper);
      flight.measured = true;
      lower->_setInFlight(true);
      upper->_setInFlight(true);
      flight.hidden = true;
    }
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    measure();
    const double t = curved();
    for (const auto& flight : _flights._flights) {
      if (!flight.measured || !flight.picture || flight.to.width <= 0 || flight.to.height <= 0) continue;
      const Rect at = lerp(flight.from, flight.to, t);
      cr->save();
      cr->translate(at.x, at.y);
      // The picture has the upper hero's size, so the scale is relative to that: with `to` 200
      // wide and the rectangle at 150 on its way, the factor is 0.75.
      cr->scale(at.width / flight.to.width, at.height / flight.to.height);
      cr->set_source(flight.picture, 0, 0);
      cr->paint();
      cr->restore();
    }
    return true;
  }

 private:
  HeroFlights& _flights;
  AnimationController& _controller;
  sigc::connection _value;
};

std::unique_ptr<HeroFlights> HeroFlights::between(Gtk::Widget& lowerPage, Gtk::Widget& upperPage,
                                                  AnimationController& controller) {
  const auto lower = Hero::within(lowerPage);
  const auto upper = Hero::within(upperPage);
  // The constructor is private, which rules out make_unique here.
  std::unique_ptr<HeroFlights> flights(new HeroFlights());
  for (Hero* top : upper)
    for (Hero* bottom : lower)
      if (bottom->tag() == top->tag()) {
        Flight flight;
        flight.lower = bottom->_self;
        flight.upper = top->_self;
        flights->_flights.push_back(std::move(flight));
        break;
      }
  if (flights->_flights.empty()) return nullptr;
  flights->_layer = std::make_unique<Layer>(*flights, controller);
  return flights;
}

HeroFlights::~HeroFlights() {
  for (auto& flight : _flights) {
    // Only flights that were measured raised their heroes' counts; lowering the others would take
    // a count below zero.
    if (!flight.hidden) continue;
    if (*flight.lower) (*flight.lower)->_setInFlight(false);
    if (*flight.upper) (*flight.upper)->_setInFlight(false);
  }
  if (_layer)
    if (auto* parent = _layer->get_parent()) parent->remove(*_layer);
}

Gtk::Widget& HeroFlights::layer() { return *_layer; }

std::size_t HeroFlights::size() const { return _flights.size(); }

Rect HeroFlights::rectOf(std::size_t i) const {
  // An index past the end throws std::out_of_range.
  const auto& flight = _flights.at(i);
  if (!flight.measured) return {};
  return lerp(flight.from, flight.to, _layer->curved());
}

}  // namespace toolkit
