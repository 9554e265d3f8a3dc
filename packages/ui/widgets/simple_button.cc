/*
 * Builds a push button around a caller's widget or a text label and gives it a style sheet put
 * together from whichever colours the options carry. The text constructor makes the label and
 * delegates, passing the text on as the accessible name.
 */
#include "ui/widgets/simple_button.h"

#include <gtkmm/label.h>

#include "platform/toolkit/accessibility.h"

namespace ui {

SimpleButton::SimpleButton(Gtk::Widget* content, std::function<void()> onPressed, SimpleButtonOptions options,
                           const std::string& accessibleName) {
  if (content) add(*content);
  get_style_context()->add_class("simple-button");
  set_size_request(options.minimumWidth, 60);
  set_halign(Gtk::ALIGN_CENTER);
  // Colours the caller gives override the kit's for this button alone.
  std::string css;
  if (options.backgroundColor) css += "button { background-color: " + options.backgroundColor->toCss() + "; }\n";
  if (options.disabledBackgroundColor)
    css += "button:disabled { background-color: " + options.disabledBackgroundColor->toCss() + "; }\n";
  if (options.textColor) {
    css += "button, button label { color: " + options.textColor->toCss() + "; }\n";
    // Dimmed while disabled, as the kit's own colours are.
    css += "button:disabled, button:disabled label { color: " + options.textColor->withAlpha(97).toCss() + "; }\n";
  }
  if (!css.empty()) {
    _colors = Gtk::CssProvider::create();
    _colors->load_from_data(css);
    // Two steps above the application priority, so these rules win over sheets installed at that
    // level.
    get_style_context()->add_provider(_colors, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    // A provider added to a style context serves that widget alone and not its children, so the
    // `button label` rules reach the content through this second registration.
    if (content) content->get_style_context()->add_provider(_colors, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  }
  toolkit::setAccessible(*this, accessibleName, ATK_ROLE_PUSH_BUTTON);
  if (onPressed) signal_clicked().connect(std::move(onPressed));
  else set_sensitive(false);
}

SimpleButton::SimpleButton(const std::string& text, std::function<void()> onPressed, SimpleButtonOptions options)
    : SimpleButton(Gtk::manage(new Gtk::Label(text)), std::move(onPressed), options, text) {}

}  // namespace ui
