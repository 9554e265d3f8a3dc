// The program's named routes, the page each opens, and the helpers every screen navigates
// with on the root navigator.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/navigator.h"

namespace frame {

enum class NavigationRoute {
  fetcher,
  debug,
  intro,
  updateApp,
  feedback,
  introLogin,
  introLicenseSignIn,
  question,
  questionResult,
  homepage,
  homepageOverview,
  goalSettingTab,
  languageSettingTab,
  notificationSettingTab,
  themeSettingsTab,
  myQrCode,
};

const std::vector<NavigationRoute>& allNavigationRoutes();
// "NavigationRoute." followed by the value's name.
std::string routeName(NavigationRoute route);
std::optional<NavigationRoute> routeFromName(std::string_view name);

// How a route's page comes in.
enum class RouteKind { fadeEaseInOut, fadeEaseInOutCirc, standardPage, fullScreenDialog };
RouteKind routeKindOf(NavigationRoute route);

class RouteGenerator {
 public:
  // The page of a route: its widget from the arguments the route accepts. Routes whose screens
  // are not built yet open a marked placeholder page.
  using PageBuilder = std::function<Gtk::Widget*(const std::any& arguments)>;
  static void setPage(NavigationRoute route, PageBuilder builder);
  // Hook for the ticket-code sign-in: the code that a sign-in link ("/dl?c=") carries, or none.
  // Until it is installed every such link falls through to the name comparison.
  using TicketExtractor = std::function<std::optional<std::string>(std::string_view link)>;
  static void setTicketExtractor(TicketExtractor extractor);
  using TicketPage = std::function<Gtk::Widget*(const std::string& ticket)>;
  static void setTicketPage(TicketPage page);
  // The code of a sign-in link whose route opens the data fetcher with it; none for any other
  // name (and for every name until the sign-in's hooks are installed).
  static std::optional<std::string> ticketOf(std::string_view name);

  // The root navigator's route for a name: one of the named routes, the data fetcher with the
  // ticket of a sign-in link, or the error page ("Fehler", "Unbekannte Seite") for anything else.
  static std::unique_ptr<toolkit::Route> generateRoute(const std::string& name, const std::any& arguments = {});
  // Whether the route shows a page of its own yet (false: the placeholder).
  static bool hasPage(NavigationRoute route);
};

// The page shown for a route whose screen is still to come.
Gtk::Widget* makePlaceholderPage(NavigationRoute route);

// Helpers on the root navigator (TavikApp's); it must exist.
class AppNavigator {
 public:
  // The named route comes in and every other route goes.
  static void clearAllAndNavigateNamed(NavigationRoute route);
  // The route comes in over the first one; every route between them goes.
  static void clearUntilFirstAndNavigate(std::unique_ptr<toolkit::Route> route);
  static void pushNamed(NavigationRoute route, std::any args = {});
  // The named route comes in and the one that was on top goes.
  static void replaceRouteNamed(NavigationRoute route, std::any args = {});

  // The root navigator the helpers act on (TavikApp sets it).
  static toolkit::Navigator& navigator();
  static void setNavigator(toolkit::Navigator* navigator);
};

}  // namespace frame
