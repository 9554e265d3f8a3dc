/*
 * Builds the set-up page around one controller: a field for the code, a button that submits it and
 * a text button for leaving. The widgets spawn the controller's coroutines, the controller calls
 * back through ScreenUi for navigation and dialogs, and its busy flag drives the loading state of
 * the whole page.
 */
#include "screens/exam_computer/exam_setup_screen.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <glibmm/markup.h>

#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "screens/exam_computer/exam_computer_controls.h"
#include "screens/exam_computer/password_dialog.h"
#include "screens/sign_in/auth_background.h"
#include "ui/widgets/loadable.h"
#include "ui/widgets/simple_button.h"
#include "utils/network/dialogs.h"
#include "widgets/tavik/banner_dialog.h"

namespace exam_computer {

using controls::dialogContext;
using controls::installStyle;
using controls::later;
using controls::textButton;
using frame::AppNavigator;
using frame::NavigationRoute;

// Keeps no pointer to the screen, so a link that ends after the page has gone can still call it
// through the controller's shared pointer.
class ExamSetupScreen::ScreenUi : public ExamSetupController::Ui {
 public:
  void openFetcher() override {
    later([] { AppNavigator::replaceRouteNamed(NavigationRoute::fetcher); });
  }
  void showFailure(std::exception_ptr failure) override {
    network::ErrorHandler invalid;
    invalid.status = 404;
    invalid.action = [](const boost::json::value&) {
      tavik::showBannerDialog(dialogContext(), intl::intl("Code nicht gültig"),
                              intl::intl("Der Code wurde entweder nicht gefunden oder wurde schon verwendet"),
                              std::string("assets/banner/banner_4_stop_police.webp"));
    };
    network::DialogExtension::handle(failure, {invalid});
  }
  // The namespace is spelled out because this member hides the free function of the same name.
  async::Task<bool> askPassword() override { co_return co_await exam_computer::askPassword(dialogContext()); }
};

ExamSetupScreen::ExamSetupScreen(provider::ApiProvider& provider, bool animateIn)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _ui(std::make_shared<ScreenUi>()) {
  installStyle();
  toolkit::setAccessibleName(*this, "Prüfungscomputer einrichten");
  _controller = std::make_shared<ExamSetupController>(provider, _ui);
  auto controller = _controller;
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->get_style_context()->add_class("sign-in-field");
  auto* icon = Gtk::manage(new Gtk::Image());
  icon->set_from_icon_name("computer-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  row->pack_start(*icon, false, false);
  _field = Gtk::manage(new Gtk::Entry());
  _field->set_placeholder_text(intl::intl("Verknüpfungscode"));
  toolkit::setAccessibleName(*_field, intl::intl("Verknüpfungscode"));
  row->pack_start(*_field, true, true);
  auto* field = _field;
  // Serves both Enter and the button. The text is read at the moment of the press, and a second
  // press during a running link is dropped by the controller's busy check.
  auto enable = [controller, field] { async::spawn(controller->enableComputer(field->get_text())); };
  _field->signal_activate().connect(enable);
  auto* button = Gtk::manage(new ui::SimpleButton(intl::intl("Computer aktivieren"), enable));
  toolkit::setAccessibleName(*button, intl::intl("Computer aktivieren"));
  auto* leave = textButton(
      intl::intl("Prüfungsmodus verlassen"), [controller] { async::spawn(controller->leaveMode()); }, "sign-in-text-button");
  // Markup is parsed, so the translated text is escaped first: a plain ampersand in it would
  // otherwise make the markup invalid. If the button's child is no label, the text simply stays as
  // it is.
  if (auto* child = dynamic_cast<Gtk::Label*>(leave->get_child()))
    child->set_markup("<b>" + Glib::Markup::escape_text(child->get_text()) + "</b>");
  sign_in::AuthBackgroundOptions options;
  options.maxWidth = 450;
  options.animate = animateIn;
  auto* backdrop = Gtk::manage(new sign_in::AuthBackground({row, button, leave}, options));
  _loadable = Gtk::manage(new ui::Loadable(backdrop));
  pack_start(*_loadable, true, true);
  auto* loadable = _loadable;
  // The listener uses a raw pointer to the Loadable, so it must not outlive the page; that is why
  // its subscription is kept in a member.
  _busyListener = _controller->addListener([loadable, controller] { loadable->setLoading(controller->busy()); });
  show_all();
}

ExamSetupScreen::~ExamSetupScreen() = default;

}  // namespace exam_computer
