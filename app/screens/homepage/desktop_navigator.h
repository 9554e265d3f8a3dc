// The home page's nested navigator on wide windows: the tab pages beside the navigation rail,
// with pages pushed over them inside the same area (the session result, for one).
#pragma once

#include <gtkmm/bin.h>

#include <functional>
#include <memory>

#include "platform/async/change_notifier.h"
#include "platform/async/main_context.h"
#include "platform/toolkit/navigator.h"

namespace homepage {

// The outgoing page fades out, then the incoming one fades in.
class FadeThroughRoute : public toolkit::Route {
 public:
  explicit FadeThroughRoute(std::function<Gtk::Widget*()> build, async::Duration duration = std::chrono::milliseconds(300))
      : _build(std::move(build)), _duration(duration) {}
  Gtk::Widget* buildPage(toolkit::Navigator&) override { return _build(); }
  async::Duration transitionDuration() override { return _duration; }
  void applyTransition(Gtk::Widget& page, double value) override;

 private:
  std::function<Gtk::Widget*()> _build;
  async::Duration _duration;
};

class CanPopNotifier : public async::ChangeNotifier {
 public:
  using ChangeNotifier::notifyListeners;
};

class DesktopNavigatorProvider : public Gtk::Bin {
 public:
  // `child` builds the first page (a managed widget).
  explicit DesktopNavigatorProvider(std::function<Gtk::Widget*()> child, async::Clock& clock = async::defaultClock());
  ~DesktopNavigatorProvider() override;

  toolkit::Navigator& navigator() { return _navigator; }
  // Whether the nested navigator has a page to go back to; follows pushes and pops one frame
  // later, and `canPopChanges` tells when it changed.
  bool canPop() const { return _canPop; }
  CanPopNotifier& canPopChanges() { return _canPopChanges; }

  // Goes back one page when there is one; false otherwise.
  bool pop();
  void push(std::unique_ptr<toolkit::Route> route);
  // Pushes the page with the fade-through transition and removes the routes beneath it until
  // `keep` accepts one (the top or the first route); with no predicate, or one accepting none,
  // the new page replaces all.
  void pushAndRemoveUntil(std::function<Gtk::Widget*()> builder,
                          std::function<bool(const std::string& routeName)> keep = {});

  // The nested navigator enclosing `widget`, or null.
  static DesktopNavigatorProvider* maybeOf(Gtk::Widget& widget);

 private:
  void _scheduleUpdate();

  toolkit::Navigator _navigator;
  bool _canPop = false;
  CanPopNotifier _canPopChanges;
  async::PendingCall _update;
  sigc::connection _removed, _placed;
  async::Liveness _liveness;
};

}  // namespace homepage
