/*
 * Builds the page that greets the holder of a ticket and lets them activate it. The constructor
 * makes the controller first, since the greeting, the validity sentence and the start button all
 * draw on it, then stacks an app bar above a width-limited column whose elements fade in one after
 * another. A press on the start button hands this screen to the controller's submitLicense as its
 * Ui, and the overrides at the end of the file are the answers to that interface: two of them
 * change the route, the third turns a failure into a dialog.
 */
#include "screens/sign_in/license_confirm_screen.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <handy.h>

#include "frame/routes.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/sign_in/auth_background.h"
#include "screens/sign_in/different_language_screen.h"
#include "ui/widgets/simple_button.h"
#include "utils/network/dialogs.h"
#include "widgets/tavik/banner_dialog.h"
#include "widgets/tavik/simple_app_bar.h"

namespace sign_in {

namespace {

// Builds a wrapping, centred label whose accessible name is its own text. A null `style` adds no
// class, so the label keeps the look of the surrounding theme.
Gtk::Label* centred(const std::string& text, const char* style) {
  auto* l = Gtk::manage(new Gtk::Label(text));
  if (style) l->get_style_context()->add_class(style);
  l->set_justify(Gtk::JUSTIFY_CENTER);
  l->set_line_wrap(true);
  l->set_margin_start(8);
  l->set_margin_end(8);
  toolkit::setAccessibleName(*l, text);
  return l;
}

// The entrance of one element: it fades in after `delayMs` over 380 ms while sliding up into place.
void enterAfter(Gtk::Widget& widget, int delayMs) {
  // Hidden at once rather than on the first tick, so the widget does not flash up at full opacity
  // before the animation begins.
  widget.set_opacity(0);
  // Shared on the heap because the lambda is not mutable: it may write through the pointer but not
  // to a captured number. 0 means that no frame has been seen yet.
  auto start = std::make_shared<gint64>(0);
  // Read once, here: a top margin set after this call would be overwritten by the next tick, so
  // callers set theirs first.
  const int base = widget.get_margin_top();
  widget.add_tick_callback([&widget, delayMs, start, base](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (*start == 0) *start = now;
    // Frame times are in microseconds, hence the division by 1000. With a delay of 250, a frame
    // 440 ms after the first gives (440 - 250) / 380 = 0.5, eased to 1 - 0.125 = 0.875, so the
    // margin is base + 1. During the delay the value is negative and clamped to 0: invisible and
    // 12 pixels low.
    const double t = std::clamp(((now - *start) / 1000.0 - delayMs) / 380.0, 0.0, 1.0);
    const double eased = 1 - std::pow(1 - t, 3);
    widget.set_opacity(eased);
    widget.set_margin_top(base + static_cast<int>(12 * (1 - eased)));
    // Returning false removes the callback. The last call has t at 1, which leaves full opacity
    // and exactly the base margin.
    return t < 1;
  });
}

}  // namespace

LicenseConfirmScreen::LicenseConfirmScreen(provider::ApiProvider& provider, AuthTokenResult result,
                                           std::function<async::Task<bool>(const AuthTokenResult&)> beforeExchange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider) {
  // The hook has to be in the services before they are moved into the controller. It replaces
  // whatever of() put there, also when the caller passed none and it is empty.
  auto services = TicketExchangeServices::of(provider);
  services.beforeExchange = std::move(beforeExchange);
  _controller = std::make_unique<LicenseConfirmController>(std::move(result), std::move(services));
  AuthBackground::installStyle();
  get_style_context()->add_class("sign-in-page");
  toolkit::setAccessibleName(*this, intl::intl("Ticket aktivieren"));
  tavik::SimpleAppBarOptions bar;
  bar.title = Gtk::manage(new Gtk::Label(intl::intl("Ticket aktivieren")));
  bar.title->get_style_context()->add_class("tavik-app-bar-title");
  bar.centerTitle = true;
  bar.backgroundColor = toolkit::Color(0xFFFFFBFF);
  // The page keeps its light look in the dark theme: its bar takes the light theme's colour.
  bar.foregroundColor = frame::buildLightTheme().primaryColor;
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);

  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  column->set_margin_start(32);
  column->set_margin_end(32);
  column->set_margin_bottom(16);
  auto* ticket = Gtk::manage(new Gtk::Label("🎫"));
  // The markup replaces the plain text set above. Pango counts this size in 1024ths of a point, so
  // 72000 is about 70 pt.
  ticket->set_markup("<span size='72000'>🎫</span>");
  ticket->set_size_request(240, 190);
  ticket->set_margin_top(16);
  column->pack_start(*ticket, false, false);
  enterAfter(*ticket, 250);
  auto* hello = centred(_controller->greeting(), "sign-in-headline");
  column->pack_start(*hello, false, false);
  enterAfter(*hello, 650);
  auto* valid = centred(_controller->validitySentence(), "sign-in-body");
  valid->set_margin_top(24);
  column->pack_start(*valid, false, false);
  enterAfter(*valid, 750);
  auto* privacy = centred(intl::intl("An dieses Ticket sind deine persönlichen Daten, Fahrtenbuch, Termine und Ausbildung "
                                     "gebunden. Bitte nicht weitergeben."),
                          "sign-in-body");
  privacy->set_margin_top(8);
  column->pack_start(*privacy, false, false);
  enterAfter(*privacy, 830);
  // The one child of the column that expands: it takes the spare height and so pushes the buttons
  // to the bottom, and keeps at least 64 pixels between text and buttons.
  auto* space = Gtk::manage(new Gtk::Box());
  space->set_size_request(-1, 64);
  column->pack_start(*space, true, true);

  // A click handler cannot wait, so the activation runs as a spawned task.
  auto* start = Gtk::manage(
      new ui::SimpleButton(intl::intl("Jetzt starten"), [this] { async::spawn(_controller->submitLicense(*this)); }));
  toolkit::setAccessibleName(*start, intl::intl("Jetzt starten"));
  toolkit::setAccessibleId(*start, "ticket_confirm");
  start->set_halign(Gtk::ALIGN_CENTER);
  column->pack_start(*start, false, false);
  enterAfter(*start, 910);
  // Kept for the listener below, which switches the button off while the controller is submitting
  // and on again afterwards.
  _start = start;

  auto* notMe = Gtk::manage(new Gtk::Button(intl::intl("Das ist nicht mein Name")));
  notMe->get_style_context()->add_class("sign-in-text-button");
  notMe->get_style_context()->add_class("on-card");
  notMe->set_relief(Gtk::RELIEF_NONE);
  notMe->set_halign(Gtk::ALIGN_CENTER);
  toolkit::setAccessibleName(*notMe, intl::intl("Das ist nicht mein Name"));
  notMe->signal_clicked().connect([this] {
    tavik::showBannerDialog(
        *this, intl::intl("Das bist nicht du?"),
        intl::intl(
            "Wenn das nicht dein Name ist, dann wende dich bitte an das Büro deiner Fahrschule, weil es sich dann um "
            "eine Verwechslung handelt. Das zu klären ist wichtig, weil an das Ticket persönliche Daten gebunden sind."),
        std::string("assets/banner/banner_4_stop_police.webp"),
        tavik::bannerButton(intl::intl("Anderes Ticket eingeben"),
                            [this] {
                              // This button runs the dialog's default handler first and then pops
                              // a route as well; the other button is given no action of its own.
                              tavik::BannerDialog::defaultHandler(*this);
                              frame::AppNavigator::navigator().pop();
                            }),
        tavik::bannerButton(intl::intl("Mit diesem Ticket fortfahren")));
  });
  column->pack_start(*notMe, false, false);
  enterAfter(*notMe, 970);

  // The clamp comes from the C library libhandy, so it is built with C calls and wrapped
  // afterwards for pack_start. Its limit of 514 is 450 for the content plus the column's two side
  // margins of 32.
  GtkWidget* clamp = hdy_clamp_new();
  hdy_clamp_set_maximum_size(HDY_CLAMP(clamp), 450 + 64);
  gtk_container_add(GTK_CONTAINER(clamp), GTK_WIDGET(column->gobj()));
  pack_start(*Glib::wrap(clamp), true, true);
  // A second press while the ticket is being activated would only meet "already activated".
  _listener = _controller->addListener([this] { _start->set_sensitive(!_controller->submitting()); });
  show_all();
}

void LicenseConfirmScreen::openFetcher() { frame::AppNavigator::replaceRouteNamed(frame::NavigationRoute::fetcher); }

// The builder captures the provider and not `this`: it needs nothing from this screen, which the
// new route replaces.
void LicenseConfirmScreen::openLanguageChoice() {
  auto& provider = _provider;
  frame::AppNavigator::navigator().replace(std::make_unique<toolkit::FadeRoute>(
      [&provider] { return Gtk::manage(new DifferentLanguageScreen(provider, true)); }));
}

// Gives the statuses 404 and 409 their own dialogs and passes them with the failure to the general
// handling. Both actions ignore the answer's body and use the navigator as the dialog's context,
// so they do not depend on this screen.
void LicenseConfirmScreen::showFailure(std::exception_ptr failure) {
  network::ErrorHandler notFound;
  notFound.status = 404;
  notFound.action = [](const boost::json::value&) {
    tavik::showBannerDialog(frame::AppNavigator::navigator(), intl::intl("Ticket nicht gefunden"),
                            intl::intl("Ticket nicht gefunden"), std::string(kAccidentBanner));
  };
  network::ErrorHandler activated;
  activated.status = 409;
  activated.action = [](const boost::json::value&) {
    tavik::showBannerDialog(frame::AppNavigator::navigator(), intl::intl("Ticket bereits aktiviert"),
                            intl::intl("Diese Ticket ist bereits an ein Konto gebunden. Kontaktiere deine Fahrschule um "
                                       "sicherzustellen, dass du den richtigen Code erhalten hast."),
                            std::string(kAccidentBanner));
  };
  network::DialogExtension::handle(failure, {notFound, activated});
}

}  // namespace sign_in
