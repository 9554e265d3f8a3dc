/*
 * Builds a choice dialog from GTK widgets, shows it in the overlay host above the context and
 * suspends the caller until it is closed. A button click stores its action in a shared slot and
 * then asks the host to close. The close callback reads that slot and defers the rest to an idle
 * callback, which fires the one-shot the coroutine waits on and runs the action. The slot must
 * therefore be filled before closeDialog is called.
 */
#include "frame/native_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <glibmm/main.h>

#include <coroutine>
#include <memory>

#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/async/one_shot.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"

namespace frame {

namespace {

// Each button carries its own style provider because the radii differ from button to button. CSS
// lists them from the top left clockwise, so corners {12, 4} become "12px 12px 4px 4px": round
// above, nearly square below. The button is managed, so the container it is packed into owns it.
Gtk::Button* makeButton(const std::string& label, NativeDialogCorners corners, bool dark) {
  auto* button = Gtk::manage(new Gtk::Button(label));
  button->set_hexpand(true);
  button->set_size_request(-1, 56);
  button->get_style_context()->add_class("tavik-native-option");
  auto css = Gtk::CssProvider::create();
  std::string text = "button { border-radius: " + std::to_string(corners.top) + "px " + std::to_string(corners.top) + "px " +
                     std::to_string(corners.bottom) + "px " + std::to_string(corners.bottom) +
                     "px; background-image: none; border: none; box-shadow: none; background-color: " +
                     (dark ? "@tk_primary" : "@tk_secondary_container") + "; }";
  text += dark ? " button label { color: @tk_surface; }" : " button label { color: @tk_on_secondary_container; }";
  css->load_from_data(text);
  // A provider added to a style context applies to that widget alone and not to its children, so
  // the label below gets it as well; without that its colour rule would have no effect. The added
  // 1 ranks it above providers at application priority.
  button->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  if (auto* child = dynamic_cast<Gtk::Label*>(button->get_child())) {
    child->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    child->set_line_wrap(true);
  }
  return button;
}

}  // namespace

// The outer ends of the column get radius 12, inner edges 4. With three options and no cancel
// button the result is {12, 4}, {4, 4}, {4, 12}; with cancel the last option stays {4, 4}, since
// the cancel button then forms the lower end. A single option without cancel gets {12, 12}.
NativeDialogCorners optionCorners(std::size_t index, std::size_t count, bool showCancel) {
  const int top = index == 0 ? 12 : 4;
  const int bottom = index + 1 == count && !showCancel ? 12 : 4;
  return {top, bottom};
}

async::Task<void> showNativeDialog(Gtk::Widget& context, std::vector<NativeDialogOption> options, std::string title,
                                   NativeDialogParams params) {
  auto* host = toolkit::OverlayHost::of(context);
  if (!host) throw std::logic_error("showNativeDialog needs a dialog layer above its context");
  const bool dark = !isLightMode();
  // Shared between this coroutine and the close callback, so it lives until the last of them lets
  // go.
  auto closing = std::make_shared<async::OneShot>();
  // What runs after the close: the chosen option's action or the cancel action.
  auto chosen = std::make_shared<std::function<void()>>();

  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  content->get_style_context()->add_class("tk-dialog");
  content->set_size_request(320, -1);
  if (params.icon) {
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name(*params.icon, Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(32);
    icon->get_style_context()->add_class("tavik-icon");
    icon->set_margin_bottom(16);
    content->pack_start(*icon, false, false);
  }
  auto* titleLabel = Gtk::manage(new Gtk::Label(title));
  titleLabel->get_style_context()->add_class("tavik-dialog-title");
  titleLabel->set_justify(Gtk::JUSTIFY_CENTER);
  titleLabel->set_line_wrap(true);
  content->pack_start(*titleLabel, false, false);
  if (params.message) {
    auto* message = Gtk::manage(new Gtk::Label(*params.message));
    message->set_line_wrap(true);
    message->set_margin_top(16);
    content->pack_start(*message, false, false);
  }
  auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  actions->set_margin_top(8);
  content->pack_start(*actions, false, false);
  for (std::size_t i = 0; i < options.size(); ++i) {
    auto* button = makeButton(options[i].label, optionCorners(i, options.size(), params.showCancel), dark);
    // The handler gets its own copy and does not refer to the options vector. An empty onPressed
    // is allowed: the dialog then closes and nothing runs.
    auto action = options[i].onPressed;
    button->signal_clicked().connect([host, chosen, action] {
      *chosen = action;
      host->closeDialog();
    });
    actions->pack_start(*button, false, false);
  }
  if (params.showCancel) {
    auto label = params.cancel.empty() ? intl::intl("Abbrechen") : params.cancel;
    auto* cancel = makeButton(label, kCancelCorners, dark);
    // Adds to the box spacing of 4, so the cancel button stands 8 pixels below the last option
    // while the options stand 4 apart.
    cancel->set_margin_top(4);
    auto action = params.onCancelPressed;
    cancel->signal_clicked().connect([host, chosen, action] {
      *chosen = action ? action : std::function<void()>([] {});
      host->closeDialog();
    });
    actions->pack_start(*cancel, false, false);
  }
  toolkit::DialogOptions dialogOptions;
  dialogOptions.accessibleName = title;
  // The close result is ignored; the slot alone tells what was picked. It is still empty when no
  // button was clicked, which is how a dismissal ends the task without running an action.
  host->showDialog(content, dialogOptions, [closing, chosen](std::any) {
    // Leave the close first; then the waiting task goes on, then the chosen action runs.
    auto action = *chosen;
    // Both values are captured by copy, so the idle callback needs nothing from the dialog's
    // widgets, which may be gone by then.
    Glib::signal_idle().connect_once([closing, action] {
      closing->fire();
      if (action) action();
    });
  });
  co_await async::untilFired(closing);
}

}  // namespace frame
