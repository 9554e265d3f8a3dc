/*
 * Builds dialog content from managed GTK widgets and hands it to the toolkit::OverlayHost above a
 * widget. Failure banners take that widget from the stored navigator context, the small dialogs
 * from their caller; a missing context or layer throws std::logic_error. The info and confirm
 * dialogs share one pattern: a button stores its action in the shared `chosen` and closes the
 * dialog, and the close callback defers that action to an idle handler. Closing without a button
 * leaves `chosen` empty, so no action runs.
 */
#include "widgets/tavik/dialogs.h"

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
#include "widgets/tavik/own_pictures.h"
#include "utils/network/dialogs.h"

namespace tavik {

namespace {

// A function-local static exists from the first call, whatever the order of static initialisation;
// the reference lets setNavigatorContext() assign to it.
std::function<Gtk::Widget*()>& navigatorContext() {
  static std::function<Gtk::Widget*()> context;
  return context;
}

toolkit::OverlayHost& hostOf(Gtk::Widget& context) {
  auto* host = toolkit::OverlayHost::of(context);
  if (!host) throw std::logic_error("a dialog needs a dialog layer above its context");
  return *host;
}

// The context function is called anew for each banner, so it may return a different widget each
// time. An unset function and one returning null end in the same exception.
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
  // 340 is a minimum width and -1 leaves the height to the content.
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
  if (auto picture = loadPicture("assets/banner/" + name, 240, 140)) {
    image->set(picture);
    return image;
  }
  // A picture that neither ships nor has a drawing of ours, or does not decode.
  image->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
  // The pixel size overrides the named icon size, so the fallback is drawn at 64 pixels whatever
  // ICON_SIZE_DIALOG means.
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
  // Details can hold long unbroken strings such as paths; this mode breaks inside a word when no
  // space fits, so they don't force the dialog wider.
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
  // The raw pointer stays usable because button and revealer are managed children of the same box.
  toggle->signal_clicked().connect([revealer] { revealer->set_reveal_child(!revealer->get_reveal_child()); });
  box->pack_start(*toggle, false, false);
  box->pack_start(*revealer, false, false);
  return box;
}

// The banner dialog: picture, title, message, "Weiter", and (for failures) the details tile.
class BannerPresenter : public network::FailurePresenter {
 public:
  void showBanner(network::FailureBanner content) override {
    auto& host = navigatorHost();
    auto* box = dialogBox();
    box->pack_start(*bannerPicture(content.picture), false, false);
    box->pack_start(*textLabel(content.title, "tavik-dialog-title"), false, false);
    box->pack_start(*textLabel(content.message, "tavik-dialog-message"), false, false);
    if (content.details) box->pack_start(*debugTile(content.details->heading, content.details->text), false, false);
    auto* button = dialogButton(intl::intl("Weiter"));
    // Capturing the reference `host` by value would copy the host object, so the handler takes its
    // address.
    auto* hostPtr = &host;
    auto confirm = content.confirm;
    // The handler owns a copy of the action, as `content` ends with this call. A supplied confirm
    // is all the click runs; closeDialog() is called here only when there is none.
    button->signal_clicked().connect([hostPtr, confirm] {
      if (confirm) confirm();
      else hostPtr->closeDialog();
    });
    box->pack_start(*button, false, false);
    toolkit::DialogOptions options;
    options.accessibleName = content.title;
    host.showDialog(box, options);
  }
};

}  // namespace

void setNavigatorContext(std::function<Gtk::Widget*()> context) {
  navigatorContext() = std::move(context);
  // Tests the stored function, since `context` has been moved from by now. An empty one passes a
  // null presenter.
  network::setFailurePresenter(navigatorContext() ? std::make_shared<BannerPresenter>() : nullptr);
}

// The task ends through `closing`, which the close callback fires with or without a button press;
// `chosen` only decides whether an action follows. Both are shared pointers, so the handlers keep
// them alive independently of the coroutine's frame.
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
    // `*chosen` has to be set before this call, because the close callback reads it.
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

async::Task<void> messageDialog(Gtk::Widget& context, network::LocalizedFailure message, std::function<void()> confirm) {
  return infoDialog(context, std::move(message.text), std::move(message.title), std::move(confirm));
}

// messageDialog() takes the message by value, so the caller's object need not live until the
// dialog closes. The empty action makes the button do no more than close.
async::Task<void> LocalizedMessageDialog::dialog(const network::LocalizedFailure& message, Gtk::Widget& context) {
  return messageDialog(context, message, [] {});
}

// Nothing here waits for the close: the task reaches co_return right after showDialog(), so its
// end says nothing about the answer, which arrives only through `cancel` or `confirm`. The click
// handlers hold their own copies of both, as the parameters may be gone by then.
async::Task<void> confirmDialog(std::function<void()> cancel, std::function<void()> confirm, Gtk::Widget& context,
                                std::string text, std::optional<std::string> title, std::optional<std::string> confirmText,
                                std::optional<std::string> cancelText) {
  auto& host = hostOf(context);
  const std::string heading = title ? *title : intl::intl("Bestätigen");
  auto chosen = std::make_shared<std::function<void()>>();
  auto* box = dialogBox();
  box->pack_start(*textLabel(heading, "tavik-dialog-title"), false, false);
  box->pack_start(*textLabel(text, "tavik-dialog-message"), false, false);
  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  buttons->set_halign(Gtk::ALIGN_END);
  auto* hostPtr = &host;
  auto* cancelButton = dialogButton(cancelText ? *cancelText : intl::intl("Abbrechen"));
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
    // Copied so that the idle handler owns the action. An empty one, from a dismissal or a caller
    // passing no function, schedules nothing.
    auto action = *chosen;
    if (action) Glib::signal_idle().connect_once(action);
  });
  co_return;
}

}  // namespace tavik
