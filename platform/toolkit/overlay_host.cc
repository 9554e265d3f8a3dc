#include "platform/toolkit/overlay_host.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_focus.h"

namespace toolkit {

struct OverlayHost::Dialog {
  Gtk::EventBox* scrim = nullptr;  // owned by the overlay
  OnClosed onClosed;
  DialogOptions options;
  // Where the focus goes back to; cleared if that control is finalised while the dialog is open.
  GtkWidget* focusBefore = nullptr;
  ~Dialog() { watchFocusBefore(nullptr); }
  void watchFocusBefore(GtkWidget* widget) {
    if (focusBefore) g_object_remove_weak_pointer(G_OBJECT(focusBefore), reinterpret_cast<gpointer*>(&focusBefore));
    focusBefore = widget;
    if (focusBefore) g_object_add_weak_pointer(G_OBJECT(focusBefore), reinterpret_cast<gpointer*>(&focusBefore));
  }
};

OverlayHost::OverlayHost(async::Clock& clock) : _clock(clock), _snackBarTimer(clock) {}

OverlayHost::~OverlayHost() = default;

OverlayHost* OverlayHost::of(Gtk::Widget& widget) {
  for (Gtk::Widget* at = &widget; at; at = at->get_parent())
    if (auto* host = dynamic_cast<OverlayHost*>(at)) return host;
  return nullptr;
}

void OverlayHost::setContent(Gtk::Widget& content) {
  if (_content) Gtk::Container::remove(*_content);
  _content = &content;
  add(content);
  content.show();
}

bool OverlayHost::on_focus(Gtk::DirectionType direction) {
  // While a dialog is open, focus moves only within it; the window wraps around.
  if (!_dialogs.empty()) return _dialogs.back()->scrim->child_focus(direction);
  if (auto moved = focusInPlaceOrder(*this, direction)) return *moved;
  return Gtk::Overlay::on_focus(direction);
}

void OverlayHost::showDialog(Gtk::Widget* content, DialogOptions options, OnClosed onClosed) {
  auto dialog = std::make_unique<Dialog>();
  Dialog* raw = dialog.get();
  raw->onClosed = std::move(onClosed);
  raw->options = std::move(options);
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()))
    if (auto* focus = window->get_focus()) raw->watchFocusBefore(focus->gobj());

  raw->scrim = Gtk::manage(new Gtk::EventBox());
  raw->scrim->get_style_context()->add_class("tk-scrim");
  setAccessible(*raw->scrim, "", ATK_ROLE_FILLER);
  // The card catches presses so that only presses outside it reach the scrim.
  auto* card = Gtk::manage(new Gtk::EventBox());
  const bool sheet = raw->options.placement == DialogPlacement::bottomSheet;
  card->set_halign(sheet ? Gtk::ALIGN_FILL : Gtk::ALIGN_CENTER);
  card->set_valign(sheet ? Gtk::ALIGN_END : Gtk::ALIGN_CENTER);
  card->set_visible_window(false);
  auto* frame = Gtk::manage(new Gtk::Box());
  frame->get_style_context()->add_class("tk-dialog");
  if (sheet) frame->get_style_context()->add_class("tk-bottom-sheet");
  if (content) frame->pack_start(*content, true, true);
  card->add(*frame);
  setAccessible(*card, raw->options.accessibleName, ATK_ROLE_DIALOG);
  card->signal_button_press_event().connect([](GdkEventButton*) { return true; });
  raw->scrim->add(*card);
  raw->scrim->signal_button_press_event().connect([this, raw](GdkEventButton* event) {
    if (event->button == 1 && raw->options.barrierDismissible && !_dialogs.empty() && _dialogs.back().get() == raw)
      async::post(_liveness.guard(), [this, raw] {
        if (!_dialogs.empty() && _dialogs.back().get() == raw) closeDialog();
      });
    return true;
  });
  raw->scrim->signal_key_press_event().connect([this, raw](GdkEventKey* event) {
    if (event->keyval != GDK_KEY_Escape) return false;
    if (raw->options.barrierDismissible)
      async::post(_liveness.guard(), [this, raw] {
        if (!_dialogs.empty() && _dialogs.back().get() == raw) closeDialog();
      });
    return true;
  });
  // What lies behind the dialog answers neither pointer nor keys nor assistive technology (an
  // action on a control behind it does nothing) until the dialog closes.
  if (_content) _content->set_sensitive(false);
  if (!_dialogs.empty()) _dialogs.back()->scrim->set_sensitive(false);
  add_overlay(*raw->scrim);
  // Snack bars stay above dialogs.
  if (_snackBarWidget) reorder_overlay(*_snackBarWidget, -1);
  raw->scrim->show_all();
  _dialogs.push_back(std::move(dialog));
  // A dialog without focusable controls takes the focus on its scrim, so Escape reaches it.
  if (!card->child_focus(Gtk::DIR_TAB_FORWARD)) {
    raw->scrim->set_can_focus(true);
    raw->scrim->grab_focus();
  }
}

bool OverlayHost::closeDialog(std::any result) {
  if (_dialogs.empty()) return false;
  auto dialog = std::move(_dialogs.back());
  _dialogs.pop_back();
  Gtk::Container::remove(*dialog->scrim);  // managed: destroyed with its content
  if (!_dialogs.empty()) _dialogs.back()->scrim->set_sensitive(true);
  else if (_content) _content->set_sensitive(true);
  // A control destroyed meanwhile is no longer mapped (and a finalised one is gone from here).
  if (dialog->focusBefore && gtk_widget_get_mapped(dialog->focusBefore)) gtk_widget_grab_focus(dialog->focusBefore);
  if (dialog->onClosed) dialog->onClosed(std::move(result));
  return true;
}

void OverlayHost::showSnackBar(SnackBar snackBar) {
  _snackBars.push_back(std::move(snackBar));
  if (!_snackBarWidget) _showNextSnackBar();
}

void OverlayHost::hideCurrentSnackBar() {
  if (!_snackBarWidget) return;
  _snackBarTimer.cancel();
  Gtk::Container::remove(*_snackBarWidget);
  _snackBarWidget = nullptr;
  _snackBars.pop_front();
  _showNextSnackBar();
}

std::string OverlayHost::currentSnackBarText() const {
  return _snackBarWidget && !_snackBars.empty() ? _snackBars.front().text : "";
}

void OverlayHost::_showNextSnackBar() {
  if (_snackBars.empty()) return;
  const SnackBar& next = _snackBars.front();
  auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  bar->get_style_context()->add_class("tk-snackbar");
  bar->set_valign(Gtk::ALIGN_END);
  bar->set_halign(next.width > 0 ? Gtk::ALIGN_CENTER : Gtk::ALIGN_FILL);
  if (next.width > 0) bar->set_size_request(next.width, -1);
  if (!next.styleClass.empty()) bar->get_style_context()->add_class(next.styleClass);
  setAccessible(*bar, next.text, ATK_ROLE_NOTIFICATION);
  auto* label = Gtk::manage(new Gtk::Label(next.text));
  label->set_xalign(0.0);
  label->set_line_wrap(true);
  bar->pack_start(*label, true, true);
  if (!next.actionLabel.empty()) {
    auto* button = Gtk::manage(new Gtk::Button(next.actionLabel));
    button->set_relief(Gtk::RELIEF_NONE);
    button->signal_clicked().connect([this] {
      auto action = _snackBars.empty() ? nullptr : _snackBars.front().action;
      // The button goes with the bar: remove it after its own signal has returned.
      async::post(_liveness.guard(), [this, action] {
        hideCurrentSnackBar();
        if (action) action();
      });
    });
    bar->pack_end(*button, false, false);
  }
  add_overlay(*bar);
  bar->show_all();
  _snackBarWidget = bar;
  _snackBarTimer.start(next.duration, [this] { hideCurrentSnackBar(); });
}

}  // namespace toolkit
