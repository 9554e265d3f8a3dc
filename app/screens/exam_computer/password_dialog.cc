/*
 * Builds the password dialog, shows it through the OverlayHost and turns the host's close callback
 * into an awaited result. The handlers and the running check share one DialogState. A right
 * password is recorded there before the dialog closes, and askPassword reads it only after the
 * close, so a dialog closed in another way gives false.
 */
#include "screens/exam_computer/password_dialog.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <chrono>
#include <memory>

#include "intl/intl_localizations.h"
#include "platform/async/one_shot.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "screens/exam_computer/exam.h"

namespace exam_computer {

namespace {

// Shared by the handlers, the close callback and a running check, which may end after the dialog
// has closed. The widget pointers do not own anything: once closed is set, they must not be used.
struct DialogState {
  toolkit::OverlayHost* host = nullptr;
  Gtk::Entry* field = nullptr;
  Gtk::Button* eye = nullptr;
  Gtk::Image* eyeIcon = nullptr;
  Gtk::Label* error = nullptr;
  bool shown = false;
  bool checking = false;
  bool succeeded = false;
  bool closed = false;
};

// The icon shows the present state while the tip names what a press will do: hidden text has the
// conceal icon and the tip "Passwort anzeigen".
void showFlag(DialogState& s) {
  s.field->set_visibility(s.shown);
  const std::string tip = s.shown ? intl::intl("Passwort verbergen") : intl::intl("Passwort anzeigen");
  s.eyeIcon->set_from_icon_name(s.shown ? "view-reveal-symbolic" : "view-conceal-symbolic", Gtk::ICON_SIZE_BUTTON);
  s.eye->set_tooltip_text(tip);
  toolkit::setAccessibleName(*s.eye, tip);
}

// Shown while the back-off after wrong passwords lasts: a check now would not look at the text,
// so the right password would be refused as wrong. The field keeps its text for the next try.
std::string waitText(async::Duration wait) {
  // Rounded up so that the text never names too short a wait: 2100 ms left reads as 3 seconds, and
  // 200 ms as 1 rather than 0.
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
  return intl::IntlLocalizations::i18nPlural("Noch {seconds} Sekunden warten, dann erneut versuchen.",
                                             {{"seconds", std::to_string(seconds)}}, static_cast<std::int64_t>(seconds));
}

void submit(std::shared_ptr<DialogState> s) {
  if (s->checking || s->closed) return;
  if (const auto wait = frame::Exam::passwordWait(); wait.count() > 0) {
    s->error->set_text(waitText(wait));
    s->error->show();
    return;
  }
  // Set before the check is spawned, so that a second press or Enter during the await stops at the
  // guard above instead of starting another check.
  s->checking = true;
  // The state is passed as a parameter, not captured: a coroutine keeps its parameters in its own
  // frame, whereas captures would die with the temporary lambda at the end of this statement.
  async::spawn([](std::shared_ptr<DialogState> s) -> async::Task<void> {
    const bool right = co_await frame::Exam::checkPassword(s->field->get_text());
    s->checking = false;
    // The dialog may have been cancelled during the await. Its result is then settled as false,
    // even if the password was right, and the label is no longer touched.
    if (s->closed) co_return;
    if (!right) {
      s->error->set_text(intl::intl("Falsches Passwort"));
      s->error->show();
      co_return;
    }
    // Recorded before the close, since closing is what lets askPassword go on and read it.
    s->succeeded = true;
    s->host->closeDialog();
  }(std::move(s)));
}

Gtk::Button* dialogButton(const std::string& text, std::function<void()> action) {
  auto* button = Gtk::manage(new Gtk::Button(text));
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("tavik-dialog-button");
  toolkit::setAccessibleName(*button, text);
  button->signal_clicked().connect(std::move(action));
  return button;
}

}  // namespace

async::Task<bool> askPassword(Gtk::Widget& context, std::optional<std::string> givenTitle,
                              std::optional<std::string> message) {
  auto* host = toolkit::OverlayHost::of(context);
  if (!host) throw std::logic_error("the password dialog needs a dialog layer above its context");
  auto s = std::make_shared<DialogState>();
  s->host = host;
  auto closing = std::make_shared<async::OneShot>();

  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  content->get_style_context()->add_class("exam-password-dialog");
  content->set_size_request(300, -1);
  const std::string hint = intl::intl("Passwort");
  const std::string title = givenTitle.value_or(hint);
  auto* titleLabel = Gtk::manage(new Gtk::Label(title));
  titleLabel->get_style_context()->add_class("tavik-dialog-title");
  titleLabel->set_xalign(0);
  content->pack_start(*titleLabel, false, false);

  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  s->field = Gtk::manage(new Gtk::Entry());
  s->field->set_placeholder_text(hint);
  s->field->set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  s->field->set_activates_default(false);
  toolkit::setAccessibleName(*s->field, "Passwort");
  row->pack_start(*s->field, true, true);
  s->eye = Gtk::manage(new Gtk::Button());
  s->eye->set_relief(Gtk::RELIEF_NONE);
  s->eyeIcon = Gtk::manage(new Gtk::Image());
  s->eye->add(*s->eyeIcon);
  row->pack_start(*s->eye, false, false);
  content->pack_start(*row, false, false);
  showFlag(*s);
  if (message) {
    auto* help = Gtk::manage(new Gtk::Label(*message));
    help->set_xalign(0);
    help->set_line_wrap(true);
    help->set_lines(2);
    help->set_ellipsize(Pango::ELLIPSIZE_END);
    content->pack_start(*help, false, false);
  }

  s->error = Gtk::manage(new Gtk::Label());
  s->error->get_style_context()->add_class("exam-password-error");
  s->error->set_xalign(0);
  // Keeps the empty error line hidden when the content is shown as a whole; submit shows it
  // explicitly once there is a text.
  s->error->set_no_show_all(true);
  content->pack_start(*s->error, false, false);

  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  buttons->set_halign(Gtk::ALIGN_END);
  buttons->pack_start(*dialogButton(intl::intl("Abbrechen"), [host] { host->closeDialog(); }), false, false);
  buttons->pack_start(*dialogButton(intl::intl("Weiter"), [s] { submit(s); }), false, false);
  content->pack_start(*buttons, false, false);

  s->eye->signal_clicked().connect([s] {
    s->shown = !s->shown;
    showFlag(*s);
  });
  s->field->signal_activate().connect([s] { submit(s); });

  toolkit::DialogOptions options;
  options.accessibleName = title;
  // Runs for a cancelled dialog as well as a successful one. The closed flag is set at once, to
  // stop a late check, but the waiting coroutine is woken only from the idle loop, after the
  // host's closing call has returned.
  host->showDialog(content, options, [s, closing](std::any) {
    s->closed = true;
    Glib::signal_idle().connect_once([closing] { closing->fire(); });
  });
  s->field->grab_focus();
  co_await async::untilFired(closing);
  co_return s->succeeded;
}

async::Task<void> showPasswordDialog(Gtk::Widget& context, std::function<void()> onSuccess, std::optional<std::string> title,
                                     std::optional<std::string> message) {
  const bool right = co_await askPassword(context, std::move(title), std::move(message));
  // An empty callback is allowed: the dialog is then shown and its result dropped.
  if (right && onSuccess) onSuccess();
}

}  // namespace exam_computer
