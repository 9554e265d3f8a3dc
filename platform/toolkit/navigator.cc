#include "platform/toolkit/navigator.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <stdexcept>

#include "platform/toolkit/focus_place.h"
#include "platform/toolkit/hero.h"
#include "platform/toolkit/overlay_host.h"

namespace toolkit {

struct Navigator::Entry {
  std::unique_ptr<Route> route;
  Gtk::Box* page = nullptr;  // the wrapper, owned by the overlay
  OnPopped onPopped;
  std::unique_ptr<AnimationController> controller;
  // After the controller: the flights' layer listens to it.
  std::unique_ptr<HeroFlights> flights;
  bool popping = false;
  // The control that had the focus when a page was pushed over this one: it takes the focus
  // back when this page is in front again. A weak pointer, cleared if the control goes.
  GtkWidget* returnFocus = nullptr;

  Entry() = default;
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  ~Entry() { rememberFocus(nullptr); }

  void rememberFocus(Gtk::Widget* widget) {
    if (returnFocus) g_object_remove_weak_pointer(G_OBJECT(returnFocus), reinterpret_cast<gpointer*>(&returnFocus));
    returnFocus = widget ? widget->gobj() : nullptr;
    if (returnFocus) g_object_add_weak_pointer(G_OBJECT(returnFocus), reinterpret_cast<gpointer*>(&returnFocus));
  }

  // Back to the remembered control when it still stands on this page, in view, and can take the
  // focus, else to the page's first control. One scrolled away meanwhile (a list the page above
  // moved along) is not scrolled back to.
  void takeFocus() {
    GtkWidget* kept = returnFocus;
    rememberFocus(nullptr);
    if (kept && gtk_widget_is_ancestor(kept, GTK_WIDGET(page->gobj())) && gtk_widget_is_drawable(kept) &&
        gtk_widget_is_sensitive(kept) && gtk_widget_get_can_focus(kept) && inView(kept)) {
      gtk_widget_grab_focus(kept);
      return;
    }
    // A control of a navigator on this page whose front page changed meanwhile (a session's result
    // took the place of the tab it was opened from): that navigator's front page takes the focus,
    // not the page's first control before it (a rail).
    if (kept && gtk_widget_is_ancestor(kept, GTK_WIDGET(page->gobj())))
      for (GtkWidget* at = gtk_widget_get_parent(kept); at && at != GTK_WIDGET(page->gobj());
           at = gtk_widget_get_parent(at)) {
        auto* inner = dynamic_cast<Navigator*>(Glib::wrap(at));
        if (!inner) continue;
        if (!inner->_entries.empty() && inner->get_is_drawable() &&
            inner->_entries.back()->page->child_focus(Gtk::DIR_TAB_FORWARD))
          return;
        break;
      }
    page->child_focus(Gtk::DIR_TAB_FORWARD);
  }

  // Whole within every scrolled window between it and the page.
  bool inView(GtkWidget* widget) const {
    const int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
    for (GtkWidget* at = gtk_widget_get_parent(widget); at && at != GTK_WIDGET(page->gobj());
         at = gtk_widget_get_parent(at)) {
      if (!GTK_IS_SCROLLED_WINDOW(at)) continue;
      int left = 0, top = 0, right = 0, bottom = 0;
      if (!gtk_widget_translate_coordinates(widget, at, 0, 0, &left, &top) ||
          !gtk_widget_translate_coordinates(widget, at, width, height, &right, &bottom))
        return false;
      if (left < 0 || top < 0 || right > gtk_widget_get_allocated_width(at) || bottom > gtk_widget_get_allocated_height(at))
        return false;
    }
    return true;
  }
};

Navigator::Navigator(async::Clock& clock) : _clock(clock) {
  _base.set_hexpand(true);
  _base.set_vexpand(true);
  add(_base);
  _base.show();
}

Navigator::~Navigator() {
  // Pages go with the overlay; stop the animations first so no frame reaches a dying page.
  for (auto& entry : _entries) {
    entry->controller->stop();
    entry->flights.reset();
  }
}

Navigator* Navigator::of(Gtk::Widget& widget) {
  for (Gtk::Widget* at = &widget; at; at = at->get_parent())
    if (auto* navigator = dynamic_cast<Navigator*>(at)) return navigator;
  return nullptr;
}

namespace {

constexpr const char* kBackActionKey = "toolkit-navigator-back-action";

// The shown way back of `root`'s page, not looking into navigators nested in it (each answers
// for its own pages, before this one hears the key).
Gtk::Button* shownBackAction(Gtk::Widget& root) {
  if (!root.get_mapped()) return nullptr;
  if (root.get_data(kBackActionKey) && root.is_sensitive())
    if (auto* button = dynamic_cast<Gtk::Button*>(&root)) return button;
  auto* container = dynamic_cast<Gtk::Container*>(&root);
  if (!container) return nullptr;
  for (auto* child : container->get_children()) {
    if (dynamic_cast<Navigator*>(child)) continue;
    if (auto* found = shownBackAction(*child)) return found;
  }
  return nullptr;
}

}  // namespace

void Navigator::markBackAction(Gtk::Widget& button) { button.set_data(kBackActionKey, &button); }

bool Navigator::on_key_press_event(GdkEventKey* event) {
  const auto modifiers = event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK);
  if (event->keyval == GDK_KEY_Escape && !modifiers && canPop()) {
    // The page in front: one already on its way out no longer counts.
    auto top = std::find_if(_entries.rbegin(), _entries.rend(), [](const auto& e) { return !e->popping; });
    if (top != _entries.rend())
      if (auto* back = shownBackAction(*(*top)->page)) {
        back->clicked();
        return true;
      }
  }
  return Gtk::Overlay::on_key_press_event(event);
}

bool Navigator::on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) {
  const bool page = std::any_of(_entries.begin(), _entries.end(), [widget](const auto& e) { return e->page == widget; });
  if (!page) return Gtk::Overlay::on_get_child_position(widget, allocation);
  // A page fills the navigator, taller only when its content needs more at the width it gets.
  // The overlay's own rule takes the height the page needs at its narrowest width, which for
  // wrapped text lies far below the window.
  // In the overlay's own coordinates, where the base that fills it starts at the origin.
  int minimumWidth = 0, naturalWidth = 0;
  widget->get_preferred_width(minimumWidth, naturalWidth);
  const int width = std::max(get_allocated_width(), minimumWidth);
  int minimumHeight = 0, naturalHeight = 0;
  widget->get_preferred_height_for_width(width, minimumHeight, naturalHeight);
  allocation = Gdk::Rectangle(0, 0, width, std::max(get_allocated_height(), minimumHeight));
  return true;
}

void Navigator::push(std::unique_ptr<Route> route, OnPopped onPopped) {
  _push(std::move(route), std::move(onPopped), AfterIn::keep, {});
}

void Navigator::pushNamed(const std::string& name, std::any arguments, OnPopped onPopped) {
  auto route = _factory ? _factory(name, arguments) : nullptr;
  if (!route) throw std::invalid_argument("unknown route: " + name);
  if (route->name().empty()) route->setName(name);
  push(std::move(route), std::move(onPopped));
}

void Navigator::replace(std::unique_ptr<Route> route, std::any result, OnPopped onPopped) {
  _push(std::move(route), std::move(onPopped), AfterIn::removeBelowOne, std::move(result));
}

void Navigator::clearAndPush(std::unique_ptr<Route> route, OnPopped onPopped) {
  _push(std::move(route), std::move(onPopped), AfterIn::removeAllBelow, {});
}

void Navigator::clearUntilFirstAndPush(std::unique_ptr<Route> route, OnPopped onPopped) {
  _push(std::move(route), std::move(onPopped), AfterIn::removeAboveFirst, {});
}

void Navigator::_push(std::unique_ptr<Route> route, OnPopped onPopped, AfterIn after, std::any resultForRemoved) {
  // A message shown over the page being covered was about that page; floating on, it would
  // stand over the new page's own controls (a pay button at its foot).
  if (!_entries.empty())
    if (auto* host = OverlayHost::of(*this)) host->hideCurrentSnackBar();
  auto entry = std::make_unique<Entry>();
  Entry* raw = entry.get();
  raw->route = std::move(route);
  raw->onPopped = std::move(onPopped);
  raw->page = Gtk::manage(new Gtk::Box());
  raw->page->get_style_context()->add_class("tk-page");
  raw->page->set_hexpand(true);
  raw->page->set_vexpand(true);
  if (auto* content = raw->route->buildPage(*this)) {
    content->set_hexpand(true);
    content->set_vexpand(true);
    raw->page->pack_start(*content, true, true);
  }
  raw->controller = std::make_unique<AnimationController>(raw->route->transitionDuration(),
                                                          std::make_unique<FrameTicker>(*this), _clock);
  raw->controller->setReverseDuration(raw->route->reverseTransitionDuration());
  raw->controller->signalValue().connect([raw] { raw->route->applyTransition(*raw->page, raw->controller->value()); });
  // The entries an incoming replace or clear removes once it is in.
  std::vector<Entry*> toRemove;
  if (after == AfterIn::removeBelowOne && !_entries.empty()) toRemove.push_back(_entries.back().get());
  if (after == AfterIn::removeAllBelow)
    for (auto& below : _entries) toRemove.push_back(below.get());
  if (after == AfterIn::removeAboveFirst)
    for (std::size_t i = 1; i < _entries.size(); ++i) toRemove.push_back(_entries[i].get());
  const bool first = _entries.empty();
  raw->controller->signalStatus().connect([raw](AnimationStatus status) {
    if (status == AnimationStatus::completed || status == AnimationStatus::dismissed) raw->flights.reset();
    raw->route->didChangeStatus(status);
  });
  raw->controller->signalStatus().connect([this, raw, toRemove, resultForRemoved](AnimationStatus status) {
    if (status == AnimationStatus::completed) {
      for (auto* below : toRemove) _remove(below, resultForRemoved);
      _showOnlyTop();
      // A control outside the navigator keeps the keyboard (a rail whose destination this page is).
      if (_entries.back().get() == raw && !_focusIsWithin(*raw->page) && !_focusIsOutside())
        raw->page->child_focus(Gtk::DIR_TAB_FORWARD);
    }
  });
  add_overlay(*raw->page);
  raw->page->show_all();
  // Only the navigator decides which pages show: a show_all above must not reveal covered ones.
  raw->page->set_no_show_all(true);
  raw->route->applyTransition(*raw->page, 0.0);
  Entry* lower = nullptr;
  for (auto it = _entries.rbegin(); it != _entries.rend() && !lower; ++it)
    if (!(*it)->popping) lower = it->get();
  if (lower && !first) {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    auto* focus = window ? window->get_focus() : nullptr;
    lower->rememberFocus(focus && focus->is_ancestor(*lower->page) ? focus : nullptr);
  }
  _entries.push_back(std::move(entry));
  if (lower && !first) _beginFlights(*lower, *raw);
  if (first) raw->controller->setValue(1.0);  // the first page is simply there
  else raw->controller->forward();
}

bool Navigator::canPop() const {
  return std::count_if(_entries.begin(), _entries.end(), [](const auto& e) { return !e->popping; }) > 1;
}

bool Navigator::pop(std::any result) {
  // Routes already on their way out do not count.
  auto it = std::find_if(_entries.rbegin(), _entries.rend(), [](const auto& e) { return !e->popping; });
  if (it == _entries.rend() || std::next(it) == _entries.rend()) return false;
  auto below = std::find_if(std::next(it), _entries.rend(), [](const auto& e) { return !e->popping; });
  if (below == _entries.rend()) return false;
  Entry* top = it->get();
  top->popping = true;
  (*below)->page->show();
  auto shared = std::make_shared<std::any>(std::move(result));
  top->controller->signalStatus().connect([this, top, shared](AnimationStatus status) {
    if (status != AnimationStatus::dismissed) return;
    // Leave the signal emission before the controller that emits it is destroyed; the idle call
    // goes with the navigator if that is destroyed first.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this, top, shared] {
          _remove(top, std::move(*shared));
          _showOnlyTop();
          if (!_entries.empty()) _entries.back()->takeFocus();
        },
        *this));
  });
  top->route->willPop(*this);
  // Popped while still coming in: its flights turn round with the transition.
  if (!top->flights) _beginFlights(**below, *top);
  top->controller->reverse();
  return true;
}

bool Navigator::popUntilHolding(Gtk::Widget& widget) {
  auto holds = [&widget](const auto& e) { return !e->popping && (&widget == e->page || widget.is_ancestor(*e->page)); };
  auto holder = std::find_if(_entries.rbegin(), _entries.rend(), holds);
  if (holder == _entries.rend()) return false;
  Entry* keep = holder->get();
  while (true) {
    auto top = std::find_if(_entries.rbegin(), _entries.rend(), [](const auto& e) { return !e->popping; });
    if (top == _entries.rend() || top->get() == keep || !pop()) break;
  }
  return true;
}

void Navigator::_remove(Entry* entry, std::any result) {
  auto it = std::find_if(_entries.begin(), _entries.end(), [entry](const auto& e) { return e.get() == entry; });
  if (it == _entries.end()) return;
  auto owned = std::move(*it);
  _entries.erase(it);
  owned->controller->stop();
  Gtk::Container::remove(*owned->page);
  // gtkmm 3 keeps a managed widget alive after its container lets it go, so the page (and with
  // it the route's widgets, their timers and connections) is deleted here, on the next idle
  // turn: never inside a signal emission of a widget it holds.
  Gtk::Widget* page = owned->page;
  Glib::signal_idle().connect_once([page] { delete page; });
  if (owned->onPopped) owned->onPopped(std::move(result));
}

void Navigator::_beginFlights(Entry& lower, Entry& upper) {
  // A new transition lands whatever was still flying.
  for (auto& entry : _entries) entry->flights.reset();
  upper.flights = HeroFlights::between(*lower.page, *upper.page, *upper.controller);
  if (!upper.flights) return;
  Gtk::Widget& layer = upper.flights->layer();
  add_overlay(layer);
  set_overlay_pass_through(layer, true);
  layer.show();
}

const HeroFlights* Navigator::flights() const {
  for (const auto& entry : _entries)
    if (entry->flights) return entry->flights.get();
  return nullptr;
}

bool Navigator::_focusIsOutside() {
  auto* focus = windowFocus(*this);
  return focus && focus != this && !focus->is_ancestor(*this);
}

bool Navigator::_focusIsWithin(Gtk::Widget& page) {
  auto* focus = windowFocus(*this);
  return focus && (focus == &page || focus->is_ancestor(page));
}

void Navigator::_showOnlyTop() {
  for (std::size_t i = 0; i < _entries.size(); ++i) {
    const bool top = i + 1 == _entries.size();
    _entries[i]->page->set_visible(top || _entries[i + 1]->controller->isAnimating() || _entries[i + 1]->popping);
  }
}

std::vector<std::string> Navigator::routeNames() const {
  std::vector<std::string> names;
  for (const auto& entry : _entries) names.push_back(entry->route->name());
  return names;
}

Gtk::Widget* Navigator::topPage() const { return _entries.empty() ? nullptr : _entries.back()->page; }

Gtk::Widget* Navigator::topContent() const {
  if (_entries.empty()) return nullptr;
  const auto children = _entries.back()->page->get_children();
  return children.empty() ? nullptr : children.front();
}

bool Navigator::isTransitioning() const {
  return std::any_of(_entries.begin(), _entries.end(), [](const auto& e) { return e->controller->isAnimating(); });
}

}  // namespace toolkit
