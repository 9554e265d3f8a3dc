/*
 * Turns a failure into a banner and hands it to the installed presenter. apiErrorDialog collects
 * the request's secrets, prepares a general text, has the failure classified, and then either runs
 * the matching handler or fills the banner from the choice. Banners built here pass through
 * showBanner, which redacts their texts. The presenter and the secrets of the failure being
 * handled are process-wide state, so a presenter has to be installed before the first banner is
 * shown.
 */
#include "utils/network/dialogs.h"

#include <stdexcept>

#include "intl/intl_localizations.h"
#include "ui/log/logger.h"

namespace network {

namespace {

const ui::Logger kDialogsLog("dialogs");

// Returns the slot itself by reference, so setFailurePresenter can assign to it. Being a local
// static, it is built on first use, whatever the order in which other globals start.
std::shared_ptr<FailurePresenter>& presenter() {
  static std::shared_ptr<FailurePresenter> installed;
  return installed;
}

FailurePresenter& installedPresenter() {
  if (!presenter()) throw std::logic_error("no failure presenter: the root view is not built yet");
  return *presenter();
}

// Collects the raw, unredacted texts of one banner. The status and body texts are set only when
// the choice carries them; the details fall back to failureText otherwise.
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

// The banner: picture, title, message, "Weiter", and (for failures) the details.
void showBanner(BannerContent content, bool withDetails) {
  // Every text of the banner, the server's words among them, goes through one redaction: never
  // the secrets of a request address or the values the failed request carried.
  const auto redacted = [&](const std::string& text) { return redactSecrets(text, content.secrets); };
  FailureBanner banner;
  banner.title = redacted(content.title);
  banner.message = redacted(content.message);
  banner.picture = std::move(content.picture);
  if (withDetails) {
    // Heading and body fall back separately: without a status text the heading is the first
    // non-blank line of the failure text up to its colon, and without a body text the whole
    // failure text is shown.
    banner.details = FailureBanner::Details{redacted(content.statusText ? *content.statusText
                                                                        : detailsHeading(content.failureText)),
                                            redacted(content.bodyText ? *content.bodyText : content.failureText)};
  }
  banner.confirm = std::move(content.confirm);
  installedPresenter().showBanner(std::move(banner));
}

// Used by the shared handlers, which get only the response body. That is why the secrets come from
// the process-wide list, and why the banner has neither details nor a confirm callback.
void defaultBanner(std::string title, std::string message) {
  BannerContent content;
  content.title = std::move(title);
  content.message = std::move(message);
  content.picture = "Banner_14_accident.webp";
  content.secrets = handledFailureSecrets();
  showBanner(std::move(content), false);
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

// What was not done, by the command's operation: the person reads which of their actions the
// failed connection did not carry out.
std::string commandNotDoneText(const std::string& operation) {
  const auto is = [&](std::string_view name) { return operation == name; };
  const auto starts = [&](std::string_view head) { return operation.rfind(head, 0) == 0; };
  if (is("postV2StudentBookingServicesBook"))
    return intl::intl(
        "Die Verbindung zum Server ist fehlgeschlagen. Die Buchung wurde nicht durchgeführt. Bitte versuche es erneut.");
  if (is("postV2StudentBookingPlanningsCancel"))
    return intl::intl(
        "Die Verbindung zum Server ist fehlgeschlagen. Die Stornierung wurde nicht durchgeführt. Bitte versuche es erneut.");
  if (is("postV2StudentBookingPlanningsConfirm"))
    return intl::intl(
        "Die Verbindung zum Server ist fehlgeschlagen. Die Bestätigung wurde nicht durchgeführt. Bitte versuche es erneut.");
  if (is("postV2StudentShopPaymentsConfirmation"))
    return intl::intl(
        "Die Verbindung zum Server ist fehlgeschlagen. Die E-Mail wurde nicht gesendet. Bitte versuche es erneut.");
  if (is("postV2StudentVote"))
    return intl::intl(
        "Die Verbindung zum Server ist fehlgeschlagen. Deine Stimme wurde nicht abgegeben. Bitte versuche es erneut.");
  if (is("postV2StudentFeedback"))
    return intl::intl(
        "Die Verbindung zum Server ist fehlgeschlagen. Dein Feedback wurde nicht gesendet. Bitte versuche es erneut.");
  // Has to follow the exact comparison above: "postV2StudentFeedback" also starts with this prefix
  // and would get the rating text instead of the feedback text.
  if (starts("postV2StudentFeedback"))
    return intl::intl(
        "Die Verbindung zum Server ist fehlgeschlagen. Deine Bewertung wurde nicht gesendet. Bitte versuche es erneut.");
  // Matches "Signature" anywhere in the name, with regard to letter case.
  if (operation.find("Signature") != std::string::npos || is("postUserImage"))
    return intl::intl(
        "Die Verbindung zum Server ist fehlgeschlagen. Die Unterschrift wurde nicht gespeichert. Bitte versuche es erneut.");
  if (is("postV2AuthAuthToken"))
    return intl::intl(
        "Die Verbindung zum Server ist fehlgeschlagen. Die Anmeldung wurde nicht durchgeführt. Bitte versuche es erneut.");
  return intl::intl(
      "Die Verbindung zum Server ist fehlgeschlagen. Die Eingabe wurde nicht gespeichert. Bitte versuche es erneut.");
}

// Expects title and message to be preset by the caller, because the general case fills in only the
// status and body texts. Kinds that set no picture of their own keep the accident picture.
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
    case ApiErrorKind::CommandNotDone:
      content.title = intl::intl("Verbindung fehlgeschlagen");
      content.message = commandNotDoneText(choice.operation);
      picture = "banner_15_server_not_reachable.webp";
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

// Replaces an earlier presenter. After a null pointer, showing a banner throws as it does before
// the first installation.
void setFailurePresenter(std::shared_ptr<FailurePresenter> installed) { presenter() = std::move(installed); }

// The list lives as long as the process, so a choice may point into it. The empty filters count as
// matching any body. The texts are looked up inside the actions, when a banner is shown, and not
// when the list is built.
const std::vector<ErrorHandler>& defaultErrorHandlers() {
  static const std::vector<ErrorHandler> handlers = {
      {403,
       {},
       [](const boost::json::value&) {
         defaultBanner(intl::intl("Aktion nicht erlaubt"), intl::intl("Diese Aktion kannst du nicht ausführen."));
       }},
      {400,
       {},
       [](const boost::json::value&) {
         defaultBanner(intl::intl("Ungültige Eingabe"), intl::intl("Deine Eingabe ist ungültig."));
       }},
      {500,
       {},
       [](const boost::json::value& body) {
         // A body that is not an object, or an "error" that is not a text, fails the handler:
         // the general dialog shows instead.
         const auto& object = body.as_object();
         // Stays in the message when the body is an object without an "error" entry.
         std::string error = "unknown error";
         if (const auto* found = object.if_contains("error")) error = std::string(found->as_string());
         defaultBanner(intl::intl("Server Fehler"),
                       intl::intl("Beim Bearbeiten Deiner Anfrage ist auf dem Server ein Fehler aufgetreten ({error}).",
                                  {{"error", error}}));
       }},
  };
  return handlers;
}

// Takes its arguments by value, so they live in the coroutine's frame; the chosen handler may
// point into the handlers list and is called from there. Nothing is awaited in the body, so once
// started it runs through to the end.
async::Task<void> apiErrorDialog(std::function<void()> confirm, std::exception_ptr failure,
                                 std::vector<ErrorHandler> handlers) {
  std::vector<std::string> secrets;
  try {
    std::rethrow_exception(failure);
  } catch (const http::RequestFailure& request) {
    // The failure carries no URL, so its query (which can hold a token) never reaches the log.
    kDialogsLog.debug(std::string(http::failureKindName(request.kind())) + " resulted in " +
                      std::to_string(statusOf(request)) + ": " + request.innerText() + " ");
    // A failure need not have a request attached; the list then stays empty, and only the
    // redaction by parameter name applies.
    if (request.request()) secrets = secretsOf(*request.request());
  } catch (...) {
    // Only a request failure carries secrets to keep out of the text.
  }
  // The general texts are set before classifying, so that a banner is ready if the classification
  // or a handler throws.
  BannerContent content;
  content.title = intl::intl("Unbekannter Fehler");
  content.message = intl::intl("Ein unerwarteter Fehler trat auf.");
  content.picture = "Banner_14_accident.webp";
  content.failureText = failureText(failure);
  content.confirm = confirm;
  // The banner keeps its own copy, which outlasts the clearing of the shared list. If a handler
  // throws, the general banner shown in its place is still redacted with these values.
  content.secrets = secrets;
  bool withDetails = true;
  try {
    const ApiErrorChoice choice = classifyApiError(failure, handlers, defaultErrorHandlers());
    // A failed command's banner says all there is; the transport's own words (English) stay in the log.
    withDetails = choice.kind != ApiErrorKind::CommandNotDone;
    if (choice.kind == ApiErrorKind::Handled) {
      // The destructor empties the shared list on the normal return and also when the action
      // throws, so the next failure does not start with old values.
      struct Scope {
        ~Scope() { handledFailureSecrets().clear(); }
      } scope;
      handledFailureSecrets() = secrets;
      choice.handler->action(choice.body);
      co_return;
    }
    fillBanner(content, choice);
  } catch (const std::exception& error) {
    kDialogsLog.debug(error.what());
  }
  showBanner(std::move(content), withDetails);
  co_return;
}

// Starts the dialog without waiting for it, so the caller goes on at once and gets no result back.
void DialogExtension::handle(std::exception_ptr failure, std::vector<ErrorHandler> handlers, std::function<void()> confirm) {
  try {
    async::spawn(apiErrorDialog(std::move(confirm), std::move(failure), std::move(handlers)));
  } catch (...) {
    // Nothing of a failure dialog may reach the screen that hands the failure over.
  }
}

// The returned function captures nothing, so it can be kept and called at any time. It passes on
// only the failure and leaves handlers and confirm at their default arguments.
FailureReporter DialogExtension::reporter() {
  return [](std::exception_ptr failure) { handle(std::move(failure)); };
}

}  // namespace network
