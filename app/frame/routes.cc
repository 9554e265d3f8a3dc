/*
 * Turns route names into toolkit routes and pushes them on the root navigator. One process-wide
 * record holds the page builders, the two sign-in hooks and the navigator pointer. The
 * AppNavigator helpers that take an enum value convert it to its name, and generateRoute parses
 * that name back, so names from elsewhere and calls from screens follow the same path. Builders
 * and hooks are looked up when a route is generated, so they must be installed before that;
 * setNavigator must come before the first navigation.
 */
#include "frame/routes.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/curves.h"

namespace frame {

namespace {

// Indexed by the numeric value of NavigationRoute, so the order and the count must match the enum.
// An entry inserted in only one of the two would shift the names of all later routes.
constexpr std::array<std::string_view, 16> kNames{"fetcher",
                                                  "debug",
                                                  "intro",
                                                  "updateApp",
                                                  "feedback",
                                                  "introLogin",
                                                  "introLicenseSignIn",
                                                  "question",
                                                  "questionResult",
                                                  "homepage",
                                                  "homepageOverview",
                                                  "goalSettingTab",
                                                  "languageSettingTab",
                                                  "notificationSettingTab",
                                                  "themeSettingsTab",
                                                  "myQrCode"};

// The navigator is only pointed to, not owned: whoever sets it must keep it alive or set null
// before it goes.
struct Pages {
  std::map<NavigationRoute, RouteGenerator::PageBuilder> builders;
  RouteGenerator::TicketExtractor ticketExtractor;
  RouteGenerator::TicketPage ticketPage;
  toolkit::Navigator* navigator = nullptr;
};

Pages& pages() {
  static Pages value;
  return value;
}

// The ease-in-out of a circle, for the feedback page.
class EaseInOutCirc : public toolkit::Curve {
 public:
 protected:
  // Two quarter circles that meet at 0.5. For t = 0.25 the first branch gives (1 - sqrt(0.75)) /
  // 2, about 0.067; for t = 0.75 the second gives (sqrt(0.75) + 1) / 2, about 0.933. The input is
  // expected between 0 and 1; far outside it the square root has a negative operand and yields
  // NaN.
  double _transformInternal(double t) const override {
    return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2)) + 1) / 2;
  }
};

// The one instance lives until the program ends, so a reference to it stays valid however long a
// route lasts.
const toolkit::Curve& easeInOutCirc() {
  static const EaseInOutCirc curve;
  return curve;
}

// The toolkit's standard page route: the page comes in over 300 ms.
class PageRoute : public toolkit::Route {
 public:
  explicit PageRoute(std::function<Gtk::Widget*()> build) : _build(std::move(build)) {}
  Gtk::Widget* buildPage(toolkit::Navigator&) override { return _build(); }
  // The page only fades, it does not move: the curve maps the progress to the opacity.
  void applyTransition(Gtk::Widget& page, double value) override {
    page.set_opacity(toolkit::curves::fastOutSlowIn().transform(value));
  }

 private:
  std::function<Gtk::Widget*()> _build;
};

// Both standardPage and fullScreenDialog leave the switch and share PageRoute, so they look the
// same for now. The switch has no default, which lets the compiler warn when a new kind is not
// handled.
std::unique_ptr<toolkit::Route> routeOfKind(RouteKind kind, std::function<Gtk::Widget*()> build) {
  switch (kind) {
    case RouteKind::fadeEaseInOut: return std::make_unique<toolkit::FadeRoute>(std::move(build));
    case RouteKind::fadeEaseInOutCirc: return std::make_unique<toolkit::FadeRoute>(std::move(build), easeInOutCirc());
    case RouteKind::standardPage:
    case RouteKind::fullScreenDialog: break;
  }
  return std::make_unique<PageRoute>(std::move(build));
}

// Shows the unmatched name inside the translated text. The widget is managed, so it belongs to the
// container it is put into.
Gtk::Widget* makeErrorPage(const std::string& name) {
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  page->get_style_context()->add_class("tavik-scaffold");
  auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
  bar->get_style_context()->add_class("tavik-app-bar");
  auto* title = Gtk::manage(new Gtk::Label(intl::intl("Fehler")));
  title->get_style_context()->add_class("tavik-app-bar-title");
  bar->set_center_widget(*title);
  page->pack_start(*bar, false, false);
  auto* text = Gtk::manage(new Gtk::Label(intl::intl("Unbekannte Seite\n\n{value}", {{"value", name}})));
  text->set_justify(Gtk::JUSTIFY_CENTER);
  text->set_line_wrap(true);
  toolkit::setAccessibleName(*text, text->get_text());
  page->pack_start(*text, true, true);
  return page;
}

}  // namespace

// Built once by casting the indices 0 to 15 back to the enum, which works because its values are
// numbered from 0 without gaps.
const std::vector<NavigationRoute>& allNavigationRoutes() {
  static const std::vector<NavigationRoute> all = [] {
    std::vector<NavigationRoute> routes;
    for (std::size_t i = 0; i < kNames.size(); ++i) routes.push_back(static_cast<NavigationRoute>(i));
    return routes;
  }();
  return all;
}

// For example question has the value 7 and gives "NavigationRoute.question". The index is not
// checked, so the argument must be a declared enum value.
std::string routeName(NavigationRoute route) {
  return "NavigationRoute." + std::string(kNames[static_cast<std::size_t>(route)]);
}

// Compares the full name, prefix included and case-sensitive: "question" alone finds nothing.
std::optional<NavigationRoute> routeFromName(std::string_view name) {
  for (auto route : allNavigationRoutes())
    if (routeName(route) == name) return route;
  return std::nullopt;
}

RouteKind routeKindOf(NavigationRoute route) {
  switch (route) {
    case NavigationRoute::feedback: return RouteKind::fadeEaseInOutCirc;
    case NavigationRoute::question: return RouteKind::fullScreenDialog;
    case NavigationRoute::questionResult:
    case NavigationRoute::homepageOverview:
    case NavigationRoute::goalSettingTab:
    case NavigationRoute::languageSettingTab:
    case NavigationRoute::notificationSettingTab:
    case NavigationRoute::themeSettingsTab:
    case NavigationRoute::myQrCode: return RouteKind::standardPage;
    // Takes the remaining routes, such as fetcher, intro and homepage. A newly added route also
    // lands here without a compiler warning, so choose its kind on purpose.
    default: return RouteKind::fadeEaseInOut;
  }
}

// Replaces an earlier builder. Routes already generated hold a copy of the old one and keep using
// it.
void RouteGenerator::setPage(NavigationRoute route, PageBuilder builder) { pages().builders[route] = std::move(builder); }
void RouteGenerator::setTicketExtractor(TicketExtractor extractor) { pages().ticketExtractor = std::move(extractor); }
void RouteGenerator::setTicketPage(TicketPage page) { pages().ticketPage = std::move(page); }
bool RouteGenerator::hasPage(NavigationRoute route) { return pages().builders.count(route) > 0; }

std::optional<std::string> RouteGenerator::ticketOf(std::string_view name) {
  // Both hooks are required, because generateRoute calls the ticket page whenever a code comes
  // back. The marker may stand anywhere in the name, so full links and bare paths both match.
  if (name.find("/dl?c=") == std::string_view::npos || !pages().ticketExtractor || !pages().ticketPage) return std::nullopt;
  return pages().ticketExtractor(name);
}

// The ticket link is tried first, then the named routes, and the error page takes what is left. A
// link from which the extractor reads no code goes on to the name comparison and so ends at the
// error page.
std::unique_ptr<toolkit::Route> RouteGenerator::generateRoute(const std::string& name, const std::any& arguments) {
  if (auto ticket = ticketOf(name)) {
    // The page hook and the code are copied into the closure, so the route can build its page
    // later whatever the hooks are by then.
    auto page = pages().ticketPage;
    auto code = *ticket;
    auto route = routeOfKind(RouteKind::fadeEaseInOut, [page, code] { return page(code); });
    // The route goes by the fetcher's name, not by the link; the ticket is held in the closure
    // alone.
    route->setName(routeName(NavigationRoute::fetcher));
    return route;
  }
  auto matched = routeFromName(name);
  if (!matched) {
    auto route = std::make_unique<PageRoute>([name] { return makeErrorPage(name); });
    route->setName(name);
    return route;
  }
  const NavigationRoute target = *matched;
  // Only the two routes that take an argument see it.
  std::any given;
  if (target == NavigationRoute::question || target == NavigationRoute::questionResult) given = arguments;
  auto it = pages().builders.find(target);
  std::function<Gtk::Widget*()> build;
  // The choice between real page and placeholder is made here, not when the widget is built: a
  // builder registered later does not change this route.
  if (it != pages().builders.end()) {
    auto builder = it->second;
    build = [builder, given] { return builder(given); };
  } else {
    build = [target] { return makePlaceholderPage(target); };
  }
  auto route = routeOfKind(routeKindOf(target), std::move(build));
  route->setName(routeName(target));
  return route;
}

Gtk::Widget* makePlaceholderPage(NavigationRoute route) {
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  page->get_style_context()->add_class("tavik-scaffold");
  page->set_valign(Gtk::ALIGN_CENTER);
  // Developer text: these pages stand in for screens of later releases and are not translated.
  auto* title = Gtk::manage(new Gtk::Label(routeName(route)));
  title->get_style_context()->add_class("tavik-headline-small");
  auto* note = Gtk::manage(new Gtk::Label("Platzhalter: diese Seite folgt in einer späteren Version."));
  page->pack_start(*title, false, false);
  page->pack_start(*note, false, false);
  toolkit::setAccessibleName(*page, "Platzhalter " + routeName(route));
  return page;
}

void AppNavigator::setNavigator(toolkit::Navigator* navigator) { pages().navigator = navigator; }

// Throws instead of returning null, so the helpers below need no check of their own.
toolkit::Navigator& AppNavigator::navigator() {
  if (!pages().navigator) throw std::logic_error("AppNavigator used before the root navigator exists");
  return *pages().navigator;
}

// Passes no arguments, so a question or questionResult builder reached this way receives an empty
// std::any.
void AppNavigator::clearAllAndNavigateNamed(NavigationRoute route) {
  navigator().clearAndPush(RouteGenerator::generateRoute(routeName(route)));
}

// Takes a finished route and skips generateRoute, so it also serves pages that have no name in the
// enum.
void AppNavigator::clearUntilFirstAndNavigate(std::unique_ptr<toolkit::Route> route) {
  navigator().clearUntilFirstAndPush(std::move(route));
}

// The arguments reach the builder only for question and questionResult; for other routes they are
// dropped on the way. The route keeps its own copy.
void AppNavigator::pushNamed(NavigationRoute route, std::any args) {
  navigator().push(RouteGenerator::generateRoute(routeName(route), args));
}

void AppNavigator::replaceRouteNamed(NavigationRoute route, std::any args) {
  navigator().replace(RouteGenerator::generateRoute(routeName(route), args));
}

}  // namespace frame
