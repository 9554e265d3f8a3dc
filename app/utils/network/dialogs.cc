#include "utils/network/dialogs.h"

#include <gdkmm/pixbuf.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <coroutine>
#include <memory>
#include <stdexcept>

#include "intl/intl_localizations.h"
#include "platform/async/one_shot.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "ui/log/logger.h"
#include "utils/assets/asset_bundle.h"

namespace network {

namespace {

const ui::Logger kLog("dialogs");

std::function<Gtk::Widget*()>& navigatorContext() {
  static std::function<Gtk::Widget*()> context;
  return context;
}

toolkit::OverlayHost& hostOf(Gtk::Widget& context) {
  auto* host = toolkit::OverlayHost::of(context);
  if (!host) throw std::logic_error("a dialog needs a dialog layer above its context");
  return *host;
}

toolkit::OverlayHost& navigatorHost() {
  Gtk::Widget* context = navigatorContext() ? navigatorContext()() : nullptr;
  if (!context) throw std::logic_error("no navigator context: the root view is not built yet");
  return hostOf(*context);
}

Gtk::Label* textLabel(const std::string& text, const char* styleClass) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_line_wrap(true);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_max_width_chars(48);
  label->get_style_context()->add_class(styleClass);
  return label;
}

Gtk::Box* dialogBox() {
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  box->get_style_context()->add_class("tk-dialog");
  box->set_size_request(340, -1);
  return box;
}

Gtk::Button* dialogButton(const std::string& label) {
  auto* button = Gtk::manage(new Gtk::Button(label));
  toolkit::setAccessible(*button, label, ATK_ROLE_PUSH_BUTTON);
  return button;
}

Gtk::Widget* bannerPicture(const std::string& name) {
  auto* image = Gtk::manage(new Gtk::Image());
  if (auto path = assets::rootBundle().pathOf("assets/banner/" + name); path && Glib::file_test(*path, Glib::FILE_TEST_EXISTS)) {
    try {
      image->set(Gdk::Pixbuf::create_from_file(*path, 240, 140, true));
      return image;
    } catch (const Glib::Error&) {
      // A picture the loaders cannot read falls back to the icon.
    }
  }
  image->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
  image->set_pixel_size(64);
  return image;
}

// The details of a failure behind a small button, hidden at first.
Gtk::Widget* debugTile(const std::string& heading, const std::string& details) {
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  auto* toggle = Gtk::manage(new Gtk::Button());
  toggle->set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  auto* icon = Gtk::manage(new Gtk::Image());
  icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_BUTTON);
  const std::string text = intl::intl("Details") + " (" + heading + ")";
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_max_width_chars(40);
  row->pack_start(*icon, false, false);
  row->pack_start(*label, true, true);
  toggle->add(*row);
  toolkit::setAccessible(*toggle, text, ATK_ROLE_TOGGLE_BUTTON);
  auto* revealer = Gtk::manage(new Gtk::Revealer());
  revealer->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  revealer->set_transition_duration(300);
  auto* detailsLabel = Gtk::manage(new Gtk::Label(details));
  detailsLabel->set_selectable(true);
  detailsLabel->set_line_wrap(true);
  detailsLabel->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  detailsLabel->set_max_width_chars(48);
  detailsLabel->set_xalign(0);
  detailsLabel->get_style_context()->add_class("dim-label");
  Pango::AttrList attributes;
  auto small = Pango::Attribute::create_attr_scale(PANGO_SCALE_SMALL);
  attributes.insert(small);
  detailsLabel->set_attributes(attributes);
  toolkit::setAccessibleName(*detailsLabel, details);
  revealer->add(*detailsLabel);
  revealer->set_reveal_child(false);
  toggle->signal_clicked().connect([revealer] { revealer->set_reveal_child(!revealer->get_reveal_child()); });
  box->pack_start(*toggle, false, false);
  box->pack_start(*revealer, false, false);
  return box;
}

struct BannerContent {
  std::string title;
  std::string message;
  std::string picture;
  std::optional<std::string> statusText;
  std::optional<std::string> bodyText;
  // The failure's own text, for the details when there is no status text or body.
  std::string failureText;
  std::function<void()> confirm;
  // Values the failed request carried (tokens, codes), kept off every text the banner shows.
  std::vector<std::string> secrets;
};

// The secrets of the failure whose shared handler runs now: those handlers show their banners
// themselves, with texts the server may have filled.
std::vector<std::string>& handledFailureSecrets() {
  static std::vector<std::string> secrets;
  return secrets;
}

// The banner dialog: picture, title, message, "Weiter", and (for failures) the details tile.
void showBanner(toolkit::OverlayHost& host, BannerContent content, bool withDetails) {
  // Every text of the banner, the server's words among them, goes through one redaction: never
  // the secrets of a request address or the values the failed request carried.
  const auto redacted = [&](const std::string& text) { return redactSecrets(text, content.secrets); };
  content.title = redacted(content.title);
  auto* box = dialogBox();
  box->pack_start(*bannerPicture(content.picture), false, false);
  box->pack_start(*textLabel(content.title, "tavik-dialog-title"), false, false);
  box->pack_start(*textLabel(redacted(content.message), "tavik-dialog-message"), false, false);
  if (withDetails) {
    const std::string heading = redacted(content.statusText ? *content.statusText : detailsHeading(content.failureText));
    const std::string details = redacted(content.bodyText ? *content.bodyText : content.failureText);
    box->pack_start(*debugTile(heading, details), false, false);
  }
  auto* button = dialogButton(intl::intl("Weiter"));
  auto* hostPtr = &host;
  auto confirm = content.confirm;
  button->signal_clicked().connect([hostPtr, confirm] {
    if (confirm)
      confirm();
    else
      hostPtr->closeDialog();
  });
  box->pack_start(*button, false, false);
  toolkit::DialogOptions options;
  options.accessibleName = content.title;
  host.showDialog(box, options);
}

void defaultBanner(std::string title, std::string message) {
  BannerContent content;
  content.title = std::move(title);
  content.message = std::move(message);
  content.picture = "Banner_14_accident.webp";
  content.secrets = handledFailureSecrets();
  showBanner(navigatorHost(), std::move(content), false);
}

std::string failureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (const LocalizedFailure& message) {
    return message.title + ": " + message.text;
  } catch (...) {
    return "unknown exception";
  }
}

void fillBanner(BannerContent& content, const ApiErrorChoice& choice) {
  const char* picture = "Banner_14_accident.webp";
  switch (choice.kind) {
    case ApiErrorKind::NoInternet:
      content.title = intl::intl("Keine Internetverbindung");
      content.message = intl::intl("Bitte überprüfe deine Internetverbindung. Manche Funktionen gehen ohne Internet nicht.");
      picture = "banner_13_no_internet_laptop.webp";
      break;
    case ApiErrorKind::ServerNotReachable:
      content.title = intl::intl("Server nicht erreichbar");
      content.message = intl::intl("Bitte überprüfe deine Internetverbindung. Manche Funktionen gehen ohne Internet nicht.");
      picture = "banner_15_server_not_reachable.webp";
      break;
    case ApiErrorKind::ConnectionTimeout:
      content.title = intl::intl("Verbindungszeit überschritten");
      content.message = intl::intl("Der Verbindungsaufbau zum Server dauerte zu lange. Bitte versuche es erneut.");
      picture = "banner_16_connection_timeout.webp";
      break;
    case ApiErrorKind::SendTimeout:
      content.title = intl::intl("Senden abgebrochen");
      content.message = intl::intl(
          "Das Senden der Daten dauerte zu lange. Bitte überprüfe deine Verbindung. Manche Funktionen gehen ohne "
          "Internet nicht.");
      picture = "banner_17_send_timeout.webp";
      break;
    case ApiErrorKind::ReceiveTimeout:
      content.title = intl::intl("Server antwortet nicht");
      content.message = intl::intl("Der Server hat nicht rechtzeitig geantwortet. Bitte versuche es später erneut.");
      picture = "banner_18_receive_timeout.webp";
      break;
    case ApiErrorKind::Cancelled:
      content.title = intl::intl("Anfrage abgebrochen");
      content.message = intl::intl("Die Anfrage wurde abgebrochen.");
      picture = "banner_19_request_cancelled.webp";
      break;
    case ApiErrorKind::BadCertificate:
      content.title = intl::intl("Zertifikatsfehler");
      content.message = intl::intl(
          "Eine sichere Verbindung konnte nicht hergestellt werden. Prüfe Datum/Uhrzeit deines Geräts und führe ein "
          "System Update durch und versuche es später erneut.");
      picture = "banner_20_invalid_certificate.webp";
      break;
    case ApiErrorKind::Localized:
      content.title = choice.title;
      content.message = choice.text;
      break;
    case ApiErrorKind::General:
    case ApiErrorKind::Handled:
      content.statusText = choice.statusText;
      content.bodyText = choice.bodyText;
      break;
  }
  content.picture = picture;
}

}  // namespace

void setNavigatorContext(std::function<Gtk::Widget*()> context) { navigatorContext() = std::move(context); }

const std::vector<ErrorHandler>& defaultErrorHandlers() {
  static const std::vector<ErrorHandler> handlers = {
      {403, {}, [](const boost::json::value&) {
         defaultBanner(intl::intl("Aktion nicht erlaubt"), intl::intl("Diese Aktion kannst du nicht ausführen."));
       }},
      {400, {}, [](const boost::json::value&) {
         defaultBanner(intl::intl("Ungültige Eingabe"), intl::intl("Deine Eingabe ist ungültig."));
       }},
      {500, {}, [](const boost::json::value& body) {
         // A body that is not an object, or an "error" that is not a text, fails the handler:
         // the general dialog shows instead.
         const auto& object = body.as_object();
         std::string error = "unknown error";
         if (const auto* found = object.if_contains("error")) error = std::string(found->as_string());
         defaultBanner(intl::intl("Server Fehler"),
                       intl::intl("Beim Bearbeiten Deiner Anfrage ist auf dem Server ein Fehler aufgetreten ({error}).",
                                  {{"error", error}}));
       }},
  };
  return handlers;
}

async::Task<void> apiErrorDialog(std::function<void()> confirm, std::exception_ptr failure,
                                 std::vector<ErrorHandler> handlers) {
  std::vector<std::string> secrets;
  try {
    std::rethrow_exception(failure);
  } catch (const http::RequestFailure& request) {
    // The failure carries no URL, so its query (which can hold a token) never reaches the log.
    kLog.debug(std::string(http::failureKindName(request.kind())) + " resulted in " + std::to_string(statusOf(request)) +
               ": " + request.innerText() + " ");
    if (request.request()) secrets = secretsOf(*request.request());
  } catch (...) {
  }
  BannerContent content;
  content.title = intl::intl("Unbekannter Fehler");
  content.message = intl::intl("Ein unerwarteter Fehler trat auf.");
  content.picture = "Banner_14_accident.webp";
  content.failureText = failureText(failure);
  content.confirm = confirm;
  content.secrets = secrets;
  try {
    const ApiErrorChoice choice = classifyApiError(failure, handlers, defaultErrorHandlers());
    if (choice.kind == ApiErrorKind::Handled) {
      struct Scope {
        ~Scope() { handledFailureSecrets().clear(); }
      } scope;
      handledFailureSecrets() = secrets;
      choice.handler->action(choice.body);
      co_return;
    }
    fillBanner(content, choice);
  } catch (const std::exception& error) {
    kLog.debug(error.what());
  }
  showBanner(navigatorHost(), std::move(content), true);
  co_return;
}

void DialogExtension::handle(std::exception_ptr failure, std::vector<ErrorHandler> handlers,
                             std::function<void()> confirm) {
  try {
    async::spawn(apiErrorDialog(std::move(confirm), std::move(failure), std::move(handlers)));
  } catch (...) {
    // Nothing of a failure dialog may reach the screen that hands the failure over.
  }
}

async::Task<void> infoDialog(Gtk::Widget& context, std::string text, std::optional<std::string> title,
                             std::function<void()> confirm) {
  auto& host = hostOf(context);
  const std::string heading = title ? *title : intl::intl("Info");
  auto closing = std::make_shared<async::OneShot>();
  auto chosen = std::make_shared<std::function<void()>>();
  auto* box = dialogBox();
  box->pack_start(*textLabel(heading, "tavik-dialog-title"), false, false);
  box->pack_start(*textLabel(text, "tavik-dialog-message"), false, false);
  auto* button = dialogButton(intl::intl("Bestätigen"));
  auto* hostPtr = &host;
  button->signal_clicked().connect([hostPtr, chosen, confirm] {
    *chosen = confirm ? confirm : std::function<void()>([] {});
    hostPtr->closeDialog();
  });
  box->pack_start(*button, false, false);
  toolkit::DialogOptions options;
  options.accessibleName = heading;
  host.showDialog(box, options, [closing, chosen](std::any) {
    // Leave the close first; then the waiting task goes on and the chosen action runs.
    auto action = *chosen;
    Glib::signal_idle().connect_once([closing, action] {
      closing->fire();
      if (action) action();
    });
  });
  co_await async::untilFired(closing);
}

async::Task<void> messageDialog(Gtk::Widget& context, LocalizedFailure message, std::function<void()> confirm) {
  return infoDialog(context, std::move(message.text), std::move(message.title), std::move(confirm));
}

async::Task<void> LocalizedMessageDialog::dialog(const LocalizedFailure& message, Gtk::Widget& context) {
  return messageDialog(context, message, [] {});
}

async::Task<void> confirmDialog(std::function<void()> cancel, std::function<void()> confirm, Gtk::Widget& context,
                                std::string text, std::optional<std::string> title,
                                std::optional<std::string> confirmText) {
  auto& host = hostOf(context);
  const std::string heading = title ? *title : intl::intl("Bestätigen");
  auto chosen = std::make_shared<std::function<void()>>();
  auto* box = dialogBox();
  box->pack_start(*textLabel(heading, "tavik-dialog-title"), false, false);
  box->pack_start(*textLabel(text, "tavik-dialog-message"), false, false);
  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  buttons->set_halign(Gtk::ALIGN_END);
  auto* hostPtr = &host;
  auto* cancelButton = dialogButton(intl::intl("Abbrechen"));
  cancelButton->signal_clicked().connect([hostPtr, chosen, cancel] {
    *chosen = cancel;
    hostPtr->closeDialog();
  });
  auto* confirmButton = dialogButton(confirmText ? *confirmText : intl::intl("Bestätigen"));
  confirmButton->signal_clicked().connect([hostPtr, chosen, confirm] {
    *chosen = confirm;
    hostPtr->closeDialog();
  });
  buttons->pack_start(*cancelButton, false, false);
  buttons->pack_start(*confirmButton, false, false);
  box->pack_start(*buttons, false, false);
  toolkit::DialogOptions options;
  options.accessibleName = heading;
  host.showDialog(box, options, [chosen](std::any) {
    auto action = *chosen;
    if (action) Glib::signal_idle().connect_once(action);
  });
  co_return;
}

}  // namespace network
