/*
 * Shows the exam-computer home and carries events between it and the controller. The screen makes
 * the controller and a ScreenUi, through which the controller opens dialogs and pages; the buttons
 * call the controller, and _build draws the logo, the cards and the manual button from its exams.
 * _build runs again when the provider notifies or the screen is mapped again. The buttons share
 * ownership of the controller, which may therefore outlive the screen, so the destructor stops it.
 */
#include "screens/exam_computer/exam_home_screen.h"

#include <gtk/gtk.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <chrono>
#include <utility>

#include "flavors/flavor.h"
#include "flavors/whitelabel.h"
#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/exam/exam_timeout_notice.h"
#include "screens/exam_computer/birthday_dialog.h"
#include "screens/exam_computer/exam_computer_controls.h"
#include "screens/exam_computer/exam_greeting_screen.h"
#include "screens/exam_computer/exam_settings_screen.h"
#include "screens/exam_computer/password_dialog.h"
#include "ui/widgets/simple_network_image.h"
#include "utils/network/dialogs.h"
#include "widgets/tavik/own_pictures.h"
#include "widgets/tavik/simple_app_bar.h"

namespace exam_computer {

using controls::dialogContext;
using controls::iconButton;
using controls::installStyle;
using controls::textButton;
using frame::AppNavigator;

namespace {

// The screen wake lock: the window's application keeps the session from idling while the
// home lists exams.
void inhibitIdle(Gtk::Widget& widget) {
  // One inhibition serves the whole program: a non-zero cookie means it is in force, and nothing
  // here ends it. GTK returns 0 when it could not inhibit, so a later call tries again, as it does
  // when the widget had no window yet.
  static guint cookie = 0;
  if (cookie) return;
  auto* window = dynamic_cast<Gtk::Window*>(widget.get_toplevel());
  if (!window) return;
  GtkApplication* application = gtk_window_get_application(window->gobj());
  if (!application) return;
  cookie = gtk_application_inhibit(application, window->gobj(), GTK_APPLICATION_INHIBIT_IDLE, "Prüfung");
}

// Empty without a school or without a logo, which the callers take as the sign to turn to the next
// source.
template <typename School>
std::string logoOf(const School& school) {
  return school && school->logo ? school->logo->url : std::string();
}

// The picture loader of the logo: the network's, turning to the fall-back when it fails.
async::Task<Glib::RefPtr<Gdk::Pixbuf>> loadOrFallBack(ui::PictureSource source, std::function<void()> fallBack,
                                                      std::string address) {
  Glib::RefPtr<Gdk::Pixbuf> picture;
  try {
    if (source) picture = co_await source(address);
  } catch (...) {
    fallBack();
    // Thrown on, so that the caller still learns of the failure after the fall-back has run.
    throw;
  }
  // A null picture, also the result of having no source, counts as a failure.
  if (!picture) fallBack();
  co_return picture;
}

// The driving school's logo, 500 wide; without one, or when it cannot be loaded, the flavour's
// own: the product logo for the product flavour, else the launch picture at 200 by 200.
class ExamLogo : public Gtk::Stack {
 public:
  explicit ExamLogo(const std::string& address) {
    set_halign(Gtk::ALIGN_CENTER);
    // The pictures differ in height, 160 against 133 or 200, so the stack takes the size of the
    // one showing.
    set_homogeneous(false);
    const bool product = flavors::F::isSet() && flavors::F::appFlavor() == flavors::Flavor::tavik;
    auto* own = Gtk::manage(new tavik::StillPicture(product ? "assets/logo_orange.svg" : "assets/LaunchImage.webp"));
    own->set_size_request(product ? 500 : 200, product ? 133 : 200);
    own->set_halign(Gtk::ALIGN_CENTER);
    own->set_valign(Gtk::ALIGN_CENTER);
    add(*own, "own");
    if (!address.empty()) {
      ui::SimpleNetworkImageOptions options;
      options.width = 500;
      options.fit = ui::ImageFit::contain;
      options.height = 160;
      // A load may fail before the picture is even added (no network picture source).
      options.imageProviderFactory = [this, alive = _liveness.guard()](std::string url) {
        return loadOrFallBack(
            ui::networkPictureSource(),
            [this, alive] {
              // A load can finish after the stack is gone; the guard keeps it from touching freed
              // members.
              if (!alive) return;
              _failed = true;
              set_visible_child("own");
            },
            std::move(url));
      };
      add(*Gtk::manage(new ui::SimpleNetworkImage(address, options)), "network");
    }
    show_all_children();
    // GTK switches only to a child that is itself visible, hence after show_all_children. Without
    // the test of _failed, a load that failed while the picture was being added would have its
    // fall-back undone here.
    set_visible_child(address.empty() || _failed ? "own" : "network");
  }

 private:
  bool _failed = false;
  async::Liveness _liveness;
};

}  // namespace

// Carries out the controller's requests with real dialogs and pages. The controller holds it by
// shared pointer, so home is weak: a shared pointer there would keep both alive for good.
class ExamHomeScreen::ScreenUi : public ExamHomeController::Ui {
 public:
  explicit ScreenUi(provider::ApiProvider& provider) : _provider(provider) {}
  async::Task<bool> askPassword() override { return exam_computer::askPassword(dialogContext()); }
  void openSettings() override {
    // The page builder captures the provider and a copy of the services, not this object, and so
    // does not depend on its lifetime. openFetcher stays empty for the settings screen to fill in.
    auto& provider = _provider;
    ExamSettingsController::Services services;
    services.exitProgram = exitProgram;
    services.clock = clock;
    AppNavigator::navigator().push(std::make_unique<toolkit::FadeRoute>(
        [&provider, services] { return Gtk::manage(new ExamSettingsScreen(provider, services)); }));
  }
  void showFailure(std::exception_ptr failure) override { network::DialogExtension::handle(failure); }
  async::Task<std::optional<records::Instant>> askBirthday() override { return askBirthdayDialog(dialogContext()); }
  void showWrongBirthday() override {
    auto* host = toolkit::OverlayHost::of(dialogContext());
    if (!host) return;
    toolkit::SnackBar bar;
    bar.text = intl::intl("Falsches Geburtsdatum, bitte versuche es erneut.");
    bar.duration = std::chrono::seconds(5);
    bar.styleClass = "exam-error-bar";
    host->showSnackBar(std::move(bar));
  }
  void openGreeting(OpenExam exam, records::List<models::V2ExamModel> models) override {
    auto controller = home.lock();
    if (!controller) return;
    auto& provider = _provider;
    // The greeting may outlast the home; its start button then finds no controller and does
    // nothing.
    std::weak_ptr<ExamHomeController> weak = controller;
    AppNavigator::navigator().push(std::make_unique<toolkit::FadeRoute>([&provider, weak, exam, models] {
      auto onStart = [weak, exam] {
        if (auto home = weak.lock()) home->startExam(exam);
      };
      return Gtk::manage(new ExamGreetingScreen(onStart, exam.name, models, provider));
    }));
  }
  std::weak_ptr<ExamHomeController> home;
  // The settings end the program the way the home does.
  std::function<void(int)> exitProgram;
  // Null lets the settings controller take the default clock.
  async::Clock* clock = nullptr;

 private:
  provider::ApiProvider& _provider;
};

ExamHomeScreen::ExamHomeScreen(provider::ApiProvider& provider, ExamHomeRoutes routes,
                               std::optional<ExamHomeServices> services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _ui(std::make_shared<ScreenUi>(provider)) {
  installStyle();
  get_style_context()->add_class("exam-home");
  toolkit::setAccessibleName(*this, "Prüfungscomputer");
  // Moving the value out leaves the optional engaged, so the test below still tells the caller's
  // services from the standard ones; only the standard set gets this window's wake lock.
  ExamHomeServices given = services ? std::move(*services) : ExamHomeServices::standard();
  // The controller may ask for the wake lock after this screen has gone (a home replaced while
  // its start was still running).
  if (!services)
    given.keepScreenOn = [this, alive = _liveness.guard()] {
      if (alive) inhibitIdle(*this);
    };
  // Copied before given is moved into the controller; home can be set only once that exists.
  _ui->exitProgram = given.exitProgram;
  _ui->clock = given.clock;
  _controller = std::make_shared<ExamHomeController>(provider, std::move(routes), std::move(given), _ui);
  _ui->home = _controller;
  auto controller = _controller;

  tavik::SimpleAppBarOptions bar;
  bar.automaticallyImplyLeading = false;
  bar.actions.push_back(
      iconButton("view-refresh-symbolic", intl::intl("Neu laden"), [controller] { async::spawn(controller->fetchData()); }));
  bar.actions.push_back(iconButton("emblem-system-symbolic", intl::intl("Einstellungen"),
                                   [controller] { async::spawn(controller->openSettings()); }));
  auto* power = iconButton("system-shutdown-symbolic", intl::intl("Abmelden"),
                           [controller] { async::spawn(controller->signOff()); });
  power->set_margin_end(8);
  bar.actions.push_back(power);
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
  pack_start(_body, true, true);
  _providerListener = provider.addListener([this] { _build(); });
  _build();
  show_all();
}

ExamHomeScreen::~ExamHomeScreen() { _controller->stop(); }

void ExamHomeScreen::_build() {
  // get_children returns a copy, so removing does not disturb the loop. The logo and the grid are
  // made with plain new, and removing alone would leak them.
  for (auto* child : _body.get_children()) {
    _body.remove(*child);
    delete child;
  }
  auto controller = _controller;
  // The computer's driving school, else the white label's.
  std::string logoUrl = _provider.examComputer ? logoOf(_provider.examComputer->drivingSchool) : std::string();
  // Also reached when the computer's school exists but has no logo.
  if (logoUrl.empty()) logoUrl = logoOf(flavors::whitelabel().drivingSchool);
  auto* logo = new ExamLogo(logoUrl);
  _body.pack_start(*logo, true, false);

  const auto exams = _controller->exams();
  // The old grid was deleted with the other children; without this, grid() would return a dangling
  // pointer when no exam is open.
  _grid = nullptr;
  if (!exams.empty()) {
    std::vector<Gtk::Widget*> cards;
    for (const auto& exam : exams)
      cards.push_back(openExamCard(exam.name, _controller->modelsLine(exam),
                                   [controller, exam] { async::spawn(controller->cardClicked(exam)); }));
    _grid = new OpenExamGrid(std::move(cards));
    _body.pack_start(*_grid, true, true);
  }
  auto* manual = textButton(
      intl::intl("Manuelle Prüfung"), [controller] { controller->manualExam(); }, "exam-manual-button");
  manual->set_margin_bottom(16);
  _body.pack_start(*manual, true, false);
  _body.show_all();
}

void ExamHomeScreen::on_map() {
  Gtk::Box::on_map();
  // An exam that ran out of time says so here, once its session has given the window back.
  async::post(_liveness.guard(), [this] { screens::exam::ExamTimeoutNotice::showPending(*this); });
  // Reads and clears the flag in one step, so the first build is started once however often the
  // screen is mapped. The constructor has already drawn the body, so the early return leaves
  // nothing undrawn.
  if (std::exchange(_firstBuild, false)) {
    auto controller = _controller;
    async::post(_liveness.guard(), [controller] { controller->firstBuild(); });
    return;
  }
  // Shown again after a page above it closed.
  _controller->shownAgain();
  // The exams may have changed while another page covered the home.
  _build();
}

}  // namespace exam_computer
