/*
 * Builds the dialogs of a question session in two ways. The two questions about leaving run as
 * spawned native dialogs, so the caller gets control back at once and the choice arrives through
 * the callback it passed in. The expiry and read-aloud notes share one helper that puts a picture,
 * a message and a single closing button into the window's overlay host.
 */
#include "screens/question/question_session_dialogs.h"

#include <gtkmm/widget.h>

#include "frame/native_dialog.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/overlay_host.h"
#include "widgets/tavik/banner_dialog.h"

namespace screens::question {

namespace {
constexpr const char* kTimePicture = "assets/banner/banner_9_time.webp";

// Without an overlay host above the context the banner is silently skipped. With dismissible false
// the button is the way out; with true a click beside the banner closes it too. The title doubles
// as the dialog's accessible name.
void showBanner(Gtk::Widget& context, const std::string& title, const std::string& message, const std::string& button,
                bool dismissible) {
  auto* host = toolkit::OverlayHost::of(context);
  if (!host) return;
  tavik::BannerDialogOptions options;
  options.message = message;
  options.image = kTimePicture;
  tavik::BannerDialogButton close;
  close.label = button;
  close.action = [host] { host->closeDialog(); };
  options.primaryButton = close;
  toolkit::DialogOptions dialog;
  dialog.barrierDismissible = dismissible;
  dialog.accessibleName = title;
  host->showDialog(Gtk::manage(new tavik::BannerDialog(title, options)), dialog);
}
}  // namespace

void showSessionExitDialog(Gtk::Widget& context, std::function<void()> onEnd) {
  std::vector<frame::NativeDialogOption> options;
  // The empty action means that choosing this option just lets the dialog close. It does the work
  // of a cancel button, so showCancel stays false below.
  options.push_back({intl::intl("Weiter lernen"), [] {}});
  options.push_back({intl::intl("Beenden"), std::move(onEnd)});
  frame::NativeDialogParams params;
  params.icon = "go-home-symbolic";
  params.showCancel = false;
  async::spawn(
      frame::showNativeDialog(context, std::move(options), intl::intl("Möchtest du diese Sitzung beenden?"), params));
}

void showExamCancelDialog(Gtk::Widget& context, std::function<void()> onCancelExam) {
  std::vector<frame::NativeDialogOption> options;
  options.push_back({intl::intl("Prüfung abbrechen"), std::move(onCancelExam)});
  frame::NativeDialogParams params;
  params.icon = "go-home-symbolic";
  params.message = intl::intl(
      "Achtung, die Prüfung wird abgebrochen und sie kann nur durch ein Passwort neugestartet werden");
  // The list holds only the option that ends the exam, so the cancel button is needed as the way
  // to keep it running.
  params.showCancel = true;
  async::spawn(frame::showNativeDialog(context, std::move(options),
                                       intl::intl("Prüfung abbrechen und zurück zur Übersicht?"), params));
}

void showTimeExpiredDialog(Gtk::Widget& context) {
  showBanner(context, intl::intl("Zeit ausgelaufen"),
             intl::intl("Mit ein bisschen mehr Übung schaffst du es bestimmt beim nächsten Mal in der Zeit."),
             intl::intl("Weiter"), false);
}

void showReadAloudLockedDialog(Gtk::Widget& context) {
  showBanner(context, intl::intl("Hinweis"),
             intl::intl(
                 "Bei der echten Prüfung gibt es keine Vorlesefunktion, weshalb sie auch hier deaktiviert ist. Falls du "
                 "bei der Prüfung Unterstützung beim Lesen benötigst, kannst du bei deiner Fahrschule einen "
                 "Sprachhelfer beantragen. Dieser liest dir jede Frage einzeln vor. Damit es fair bleibt, bekommst du "
                 "in diesem Fall außerdem die doppelte Zeit pro Modul."),
             intl::intl("Verstanden"), true);
}

}  // namespace screens::question
