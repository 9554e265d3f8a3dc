#include "screens/exam/exam_timeout_notice.h"

#include <any>

#include "intl/intl_localizations.h"
#include "platform/toolkit/overlay_host.h"
#include "widgets/tavik/banner_dialog.h"

namespace screens::exam {

namespace {
struct State {
  bool pending = false;
  bool open = false;
};
State& state() {
  static State value;
  return value;
}
}  // namespace

void ExamTimeoutNotice::noteTimeExpired() { state().pending = true; }
bool ExamTimeoutNotice::pending() { return state().pending; }
void ExamTimeoutNotice::reset() { state() = State{}; }

void ExamTimeoutNotice::showPending(Gtk::Widget& homePage) {
  if (!state().pending || state().open) return;
  auto* host = toolkit::OverlayHost::of(homePage);
  if (!host) return;
  const std::string title = intl::intl("Zeit ausgelaufen");
  tavik::BannerDialogOptions options;
  options.message = intl::intl("Mit ein bisschen mehr Übung schaffst du es bestimmt beim nächsten Mal in der Zeit.");
  options.image = "assets/banner/banner_9_time.webp";
  tavik::BannerDialogButton confirm;
  confirm.label = intl::intl("Weiter");
  confirm.action = [host] { host->closeDialog(std::any(true)); };
  options.primaryButton = confirm;
  toolkit::DialogOptions dialog;
  dialog.barrierDismissible = false;
  dialog.accessibleName = title;
  state().open = true;
  // However it closes, the note stays until the button confirmed it (a dialog swept away with
  // its page comes back the next time the home page shows).
  host->showDialog(Gtk::manage(new tavik::BannerDialog(title, options)), dialog, [](std::any result) {
    state().open = false;
    if (result.has_value()) state().pending = false;
  });
}

}  // namespace screens::exam
