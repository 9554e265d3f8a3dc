/*
 * Shows a waiting page with a spinner and carries out the navigations and dialogs that the
 * controller asks for while it decides where the user goes. The screen builds a ScreenUi, hands it
 * to the controller together with the services, and starts the controller from the first map
 * rather than from the constructor. From then on control comes back through ScreenUi, which swaps
 * routes on the root navigator or opens dialogs and passes the answers back. Screen and controller
 * share the ScreenUi, so it outlives the widget for as long as the controller's tasks run.
 */
#include "screens/fetcher/data_fetcher_screen.h"

#include <glibmm/main.h>
#include <gtkmm/spinner.h>

#include "flavors/flavor.h"
#include "frame/native_dialog.h"
#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/exam_computer/exam_computer_screens.h"
#include "screens/sign_in/auth_background.h"
#include "screens/sign_in/different_language_screen.h"
#include "screens/sign_in/legacy_sign_in.h"
#include "screens/sign_in/license_sign_in_screen.h"
#include "screens/sign_in/splash_screen.h"
#include "screens/sign_in/ticket_code.h"
#include "utils/network/dialogs.h"

namespace fetcher {

namespace {

using frame::AppNavigator;
using frame::NavigationRoute;

Gtk::Widget& context() { return AppNavigator::navigator(); }

// Clears the whole route stack, whereas restartFetcher replaces only the current route. Either way
// the fetcher route's factory builds a new screen with a new controller, so the road begins again
// from its first step.
void restart() { AppNavigator::clearAllAndNavigateNamed(NavigationRoute::fetcher); }

}  // namespace

// Navigations and dialogs of the road; they go to the root navigator, so they still happen
// after the fetcher's page has gone.
class DataFetcherScreen::ScreenUi : public DataFetcherController::Ui {
 public:
  explicit ScreenUi(provider::ApiProvider& provider) : _provider(provider) {}
  // Turns true at the first map and false in the screen's destructor. Being unmapped does not
  // reset it, so a hidden page still counts as mounted.
  bool mounted() override { return _mounted; }
  void openUpdateApp() override { AppNavigator::replaceRouteNamed(NavigationRoute::updateApp); }
  void openIntro() override { AppNavigator::replaceRouteNamed(NavigationRoute::intro); }
  void showNoInternet() override {
    // One flavor has its name written into the sentence; the others put their title in place of
    // {name}.
    const std::string message = flavors::F::appFlavor() == flavors::Flavor::tavik
                                    ? intl::intl("Bitte verbinde dich mit dem Internet wenn du Tavik nutzen möchtest")
                                    : intl::intl("Bitte verbinde dich mit dem Internet wenn du {name} nutzen möchtest",
                                                 {{"name", flavors::F::title()}});
    frame::NativeDialogParams params;
    params.message = message;
    params.showCancel = false;
    std::vector<frame::NativeDialogOption> options;
    options.push_back({intl::intl("Bestätigen"), restart});
    async::spawn(frame::showNativeDialog(context(), std::move(options), intl::intl("Kein Internet"), params));
  }
  void openExpiredTicket(std::string date) override {
    // A local reference lets the route's builder capture the provider itself instead of `this`, so
    // the builder does not depend on this object's lifetime. The provider must outlive the route.
    auto& provider = _provider;
    AppNavigator::navigator().replace(std::make_unique<toolkit::FadeRoute>(
        [&provider, date] { return Gtk::manage(new sign_in::LicenseSignInScreen(provider, date)); }));
  }
  void restartFetcher() override { AppNavigator::replaceRouteNamed(NavigationRoute::fetcher); }
  void openLanguageChoice() override {
    auto& provider = _provider;
    AppNavigator::navigator().replace(std::make_unique<toolkit::FadeRoute>(
        [&provider] { return Gtk::manage(new sign_in::DifferentLanguageScreen(provider, true)); }));
  }
  void openExamSetup() override { exam_computer::openExamSetup(_provider); }
  void showLocked(std::function<void()> retry, std::function<void()> goOn) override {
    frame::NativeDialogParams params;
    params.message = intl::intl("Daten konnten nicht geladen werden");
    params.showCancel = false;
    // Shared between the option actions and the task below, because this function returns before
    // the dialog is answered.
    auto chosen = std::make_shared<bool>(false);
    auto choosing = [chosen](std::function<void()> action) {
      return [chosen, action] {
        *chosen = true;
        action();
      };
    };
    std::vector<frame::NativeDialogOption> options;
    options.push_back({intl::intl("Erneut versuchen"), choosing(retry)});
    // An empty `goOn` adds no button, which leaves the retry as the only option.
    if (goOn) options.push_back({intl::intl("Weiter"), choosing(goOn)});
    // Everything is passed as a parameter and nothing is captured: parameters are moved into the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement, when the dialog is still open.
    async::spawn([](std::vector<frame::NativeDialogOption> options, frame::NativeDialogParams params,
                    std::shared_ptr<bool> chosen, std::function<void()> retry) -> async::Task<void> {
      co_await frame::showNativeDialog(context(), std::move(options), intl::intl("Gesperrt"), params);
      // The chosen option's action runs once the dialog has closed: only after it is it known
      // whether one was chosen. However the dialog ends, the machine stays behind it until the
      // credentials are read.
      co_await async::nextTurn();
      // If "Weiter" was pressed, `chosen` is true and `goOn` has already run, so nothing more
      // happens. If the dialog closed without a choice, `chosen` is still false and the retry runs
      // as if its button had been pressed.
      if (!*chosen) retry();
    }(std::move(options), std::move(params), chosen, retry));
  }
  void openExamHome() override { exam_computer::openExamHome(_provider); }
  void openHome() override { AppNavigator::clearAllAndNavigateNamed(NavigationRoute::homepage); }
  void showNoExamModels() override {
    frame::NativeDialogParams params;
    params.message = intl::intl(
        "Deine Fahrschule hat keine Prüfungsmodelle für dich eingestellt (A, AM, B usw.), bitte melde dich bei deiner "
        "Fahrschule");
    params.showCancel = false;
    std::vector<frame::NativeDialogOption> options;
    options.push_back({intl::intl("Neuladen"), restart});
    async::spawn(frame::showNativeDialog(context(), std::move(options), intl::intl("Keine Prüfungsmodelle"), params));
  }
  void showFailure(std::exception_ptr failure, bool restartOnConfirm) override {
    network::DialogExtension::handle(failure, {},
                                     restartOnConfirm ? std::function<void()>(restart) : std::function<void()>());
  }
  async::Task<bool> confirmDiscardUnsynced() override {
    // Starts as no: only the option's action sets it to true, so closing the dialog in another way
    // keeps the unsynced data.
    auto answer = std::make_shared<bool>(false);
    frame::NativeDialogParams params;
    params.message = intl::intl(
        "Auf diesem Gerät sind noch Lernfortschritte oder Fahrten, die noch nicht übertragen wurden. Wenn du dich jetzt mit "
        "dem neuen Ticket anmeldest, gehen sie verloren.");
    std::vector<frame::NativeDialogOption> options;
    options.push_back({intl::intl("Trotzdem anmelden"), [answer] { *answer = true; }});
    std::string title = intl::intl("Nicht übertragene Daten");
    co_await frame::showNativeDialog(context(), std::move(options), std::move(title), std::move(params));
    // The chosen option's action runs once the dialog has closed.
    co_await async::nextTurn();
    co_return *answer;
  }
  void showTicketLinkFailed(std::exception_ptr failure) override { network::DialogExtension::handle(failure); }
  void openTicketLink(std::string ticket,
                      std::function<async::Task<bool>(const sign_in::AuthTokenResult&)> beforeExchange) override {
    auto& provider = _provider;
    AppNavigator::navigator().replace(std::make_unique<toolkit::FadeRoute>([&provider, ticket, beforeExchange] {
      return Gtk::manage(new sign_in::LicenseSignInScreen(provider, ticket, beforeExchange));
    }));
  }
  async::Task<bool> confirmSwitchStudent(std::string currentName, sign_in::AuthTokenResult holder) override {
    auto answer = std::make_shared<bool>(false);
    frame::NativeDialogParams params;
    const std::string question = intl::intl("Möchtest du dich wirklich abmelden?");
    // With a name the message has two lines, the name and then the question; without one the
    // question stands alone, with no empty first line.
    params.message = currentName.empty() ? question : sign_in::capitalizeWords(currentName) + "\n" + question;
    std::vector<frame::NativeDialogOption> options;
    options.push_back({intl::intl("Abmelden"), [answer] { *answer = true; }});
    std::string title = intl::intl("Als {firstname} {surname} anmelden",
                                   {{"firstname", sign_in::capitalizeWords(holder.firstname)},
                                    {"surname", sign_in::capitalizeWords(holder.surname)}});
    co_await frame::showNativeDialog(context(), std::move(options), std::move(title), std::move(params));
    // The chosen option's action runs once the dialog has closed.
    co_await async::nextTurn();
    co_return *answer;
  }

  // Public so that the screen, which owns the page's lifetime, can set it directly.
  bool _mounted = false;

 private:
  provider::ApiProvider& _provider;
};

// Services that are passed in replace the standard ones as a whole; they are not merged. The
// controller is only built here, and no request starts until the page is mapped.
DataFetcherScreen::DataFetcherScreen(provider::ApiProvider& provider, std::optional<std::string> ticket,
                                     std::optional<FetcherServices> services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _ui(std::make_shared<ScreenUi>(provider)) {
  toolkit::setAccessibleName(*this, "Daten werden geladen");
  auto* spinner = Gtk::manage(new Gtk::Spinner());
  spinner->get_style_context()->add_class("sign-in-spinner");
  spinner->set_size_request(36, 36);
  spinner->set_margin_top(64);
  spinner->start();
  sign_in::AuthBackgroundOptions options;
  options.maxWidth = 450;
  pack_start(*Gtk::manage(new sign_in::AuthBackground({spinner}, options)), true, true);
  _controller = std::make_shared<DataFetcherController>(provider,
                                                        services ? std::move(*services)
                                                                 : FetcherServices::standard(provider),
                                                        _ui, std::move(ticket));
  show_all();
}

// Cancels nothing: tasks still running keep the controller and its ScreenUi alive, and learn from
// mounted() that the page is gone.
DataFetcherScreen::~DataFetcherScreen() { _ui->_mounted = false; }

void DataFetcherScreen::on_map() {
  Gtk::Box::on_map();
  _ui->_mounted = true;
  // After the first build, once per screen: on a turn of its own, out of the map, yet before the
  // first frame is painted, so that the requests are under way while it paints.
  if (!_controller->started()) {
    // The callback holds its own share of the controller, so it stays valid if the screen is
    // destroyed before the idle turn comes.
    auto controller = _controller;
    // GLib runs lower numbers first: this priority is 100, GTK redraws at 120 and a default idle
    // has 200, so the default would come after the painting.
    Glib::signal_idle().connect_once([controller] { controller->start(); }, Glib::PRIORITY_HIGH_IDLE);
  }
}

// The factories keep a reference to the provider, which must therefore outlive the registered
// pages. Each call builds a new page, so no controller is started twice by a return to the route.
void registerSignInPages(provider::ApiProvider& provider) {
  using frame::RouteGenerator;
  RouteGenerator::setPage(NavigationRoute::fetcher,
                          [&provider](const std::any&) { return Gtk::manage(new DataFetcherScreen(provider)); });
  RouteGenerator::setPage(NavigationRoute::intro, [](const std::any&) {
    return Gtk::manage(
        new sign_in::SplashScreen([] { AppNavigator::clearAllAndNavigateNamed(NavigationRoute::introLicenseSignIn); }));
  });
  RouteGenerator::setPage(NavigationRoute::introLicenseSignIn,
                          [&provider](const std::any&) { return Gtk::manage(new sign_in::LicenseSignInScreen(provider)); });
  RouteGenerator::setPage(NavigationRoute::introLogin,
                          [](const std::any&) { return Gtk::manage(new sign_in::LoginScreen()); });
  // The extractor takes the ticket out of a link, and the ticket page below starts a fetcher with
  // it. The view is copied into a string because extractTicket takes an optional string.
  RouteGenerator::setTicketExtractor(
      [](std::string_view link) { return sign_in::extractTicket(std::optional<std::string>(std::string(link))); });
  RouteGenerator::setTicketPage(
      [&provider](const std::string& ticket) { return Gtk::manage(new DataFetcherScreen(provider, ticket)); });
}

}  // namespace fetcher
