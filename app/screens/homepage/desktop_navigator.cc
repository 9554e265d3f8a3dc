#include "screens/homepage/desktop_navigator.h"

#include <algorithm>

namespace homepage {

void FadeThroughRoute::applyTransition(Gtk::Widget& page, double value) {
  // The first half belongs to the outgoing page: the incoming one stays clear until then.
  page.set_opacity(std::clamp(value * 2.0 - 1.0, 0.0, 1.0));
}

DesktopNavigatorProvider::DesktopNavigatorProvider(std::function<Gtk::Widget*()> child, async::Clock& clock)
    : _navigator(clock) {
  add(_navigator);
  _navigator.push(std::make_unique<FadeThroughRoute>(std::move(child)));
  // Whoever pushes or pops (the pages inside, too): a page coming in is laid out, one leaving
  // is removed once its exit transition is over.
  _removed = _navigator.signal_remove().connect([this](Gtk::Widget*) { _scheduleUpdate(); });
  _placed = _navigator.signal_get_child_position().connect(
      [this](Gtk::Widget*, Gdk::Rectangle&) {
        _scheduleUpdate();
        return false;
      },
      false);
  _navigator.show();
}

DesktopNavigatorProvider::~DesktopNavigatorProvider() {
  // The navigator outlives the members below it and lets its pages go as it is destroyed.
  _removed.disconnect();
  _placed.disconnect();
  _update.cancel();
}

void DesktopNavigatorProvider::_scheduleUpdate() {
  // After the current frame, so that nothing rebuilds while the navigator is changing.
  _update.schedule([guard = _liveness.guard(), this] {
    if (!guard) return;
    const bool now = _navigator.canPop();
    if (now == _canPop) return;
    _canPop = now;
    _canPopChanges.notifyListeners();
  });
}

bool DesktopNavigatorProvider::pop() {
  if (!_navigator.canPop()) return false;
  const bool popped = _navigator.pop();
  _scheduleUpdate();
  return popped;
}

void DesktopNavigatorProvider::push(std::unique_ptr<toolkit::Route> route) {
  _navigator.push(std::move(route));
  _scheduleUpdate();
}

void DesktopNavigatorProvider::pushAndRemoveUntil(std::function<Gtk::Widget*()> builder,
                                                  std::function<bool(const std::string&)> keep) {
  auto route = std::make_unique<FadeThroughRoute>(std::move(builder));
  const auto names = _navigator.routeNames();
  const bool keepsTop = keep && !names.empty() && keep(names.back());
  const bool keepsOnlyFirst = keep && !keepsTop && !names.empty() && keep(names.front());
  if (keepsTop) _navigator.push(std::move(route));
  else if (keepsOnlyFirst) _navigator.clearUntilFirstAndPush(std::move(route));
  else _navigator.clearAndPush(std::move(route));
  _scheduleUpdate();
}

DesktopNavigatorProvider* DesktopNavigatorProvider::maybeOf(Gtk::Widget& widget) {
  for (Gtk::Widget* at = &widget; at; at = at->get_parent())
    if (auto* provider = dynamic_cast<DesktopNavigatorProvider*>(at)) return provider;
  return nullptr;
}

}  // namespace homepage
