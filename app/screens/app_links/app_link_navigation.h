// Question links carried out on the signed-in program: the link that started it (once per run)
// and every link delivered while the home page exists open the session screen over the page.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "models/models/catalog.h"
#include "platform/async/task.h"
#include "screens/app_links/app_links.h"

namespace provider {
class ApiProvider;
}

namespace app_links {

// Where links come from. On this desktop nothing registers the scheme with the system; the
// program hands on what it was started with and what it receives later.
class AppLinkFacility {
 public:
  virtual ~AppLinkFacility() = default;
  // The link that started the program, if any; throws when it cannot be asked for.
  virtual async::Task<std::optional<std::string>> initialLink() = 0;
  // Every later link, or a failure text of the stream.
  virtual async::Subscription listen(std::function<void(const std::string& link)> onLink,
                                     std::function<void(const std::string& error)> onError) = 0;
};

// The program's facility: the link it was started with (the launcher hands its command line on
// unchanged; every start is a process of its own, so nothing arrives from another one) and
// whatever is delivered later. The program builds one at start and hands it to the start step,
// the root view and the home page.
class ProgramAppLinks : public AppLinkFacility {
 public:
  // The starting link among the entry arguments (linkAmongArguments with the maker's address).
  void setStartArguments(const std::vector<std::string>& arguments);
  // A starting link that signs in (one whose route opens the data fetcher with a ticket) is the
  // root navigator's first route instead of a link for the home page: handed out once, and then
  // no longer the initial link.
  std::optional<std::string> takeSignInLink();
  void deliver(const std::string& link);

  async::Task<std::optional<std::string>> initialLink() override;
  async::Subscription listen(std::function<void(const std::string&)> onLink,
                             std::function<void(const std::string&)> onError) override;

 private:
  std::optional<std::string> _initial;
  std::vector<std::pair<int, std::function<void(const std::string&)>>> _listeners;
  int _next = 0;
};

// What a question link opens: the session screen (a managed widget) over the linked questions.
struct LinkedQuestions {
  records::List<models::V2Question> questions;  // in the order of the link
  bool reorder = false;                         // by the learning state (partners added)
  bool correctPreview = false;
};
using LinkedQuestionsScreen = std::function<Gtk::Widget*(LinkedQuestions)>;

class AppLinkNavigationService {
 public:
  // Registers the scheme with the operating system; nothing to do on this desktop.
  static void registerScheme() {}

  // Once per program run: awaits the starting link and navigates with it. A failure to ask is
  // logged and ignored. `context` is asked for after the wait; null when it went away.
  static async::Task<void> handleInitialUri(std::function<Gtk::Widget*()> context, provider::ApiProvider& provider,
                                            AppLinkFacility& facility);
  // Navigates with every delivered link until the subscription goes; stream failures are logged.
  static async::Subscription handleIncomingLinks(std::function<Gtk::Widget*()> context, provider::ApiProvider& provider,
                                                 AppLinkFacility& facility);
  // The screen of the link pushed on the navigator of `context`, else the snack bar "Dieser Link
  // konnte nicht geöffnet werden." in its window (nothing without one).
  static void navigate(Gtk::Widget& context, provider::ApiProvider& provider, const std::string& link);
  // The link's screen, or null when no pattern matches or no catalogue question is named.
  static Gtk::Widget* parseRouteToWidget(provider::ApiProvider& provider, const std::string& link);

  // The maker's web address whose links are question links too (scheme, host and "/").
  static void setMakerAddress(std::string address);
  // The session screen a link opens (default: the question session screen).
  static void setScreenBuilder(LinkedQuestionsScreen builder);
  static void resetForTesting();
};

}  // namespace app_links
