#include "ui/widgets/simple_text_field.h"

#include <gtkmm/image.h>

#include "platform/toolkit/accessibility.h"

namespace ui {

KeyboardKind defaultKeyboardKind(int maxLines) { return maxLines <= 1 ? KeyboardKind::text : KeyboardKind::multiline; }

namespace {
Gtk::InputPurpose purposeOf(KeyboardKind kind) {
  switch (kind) {
    case KeyboardKind::number:
      return Gtk::INPUT_PURPOSE_NUMBER;
    case KeyboardKind::phone:
      return Gtk::INPUT_PURPOSE_PHONE;
    case KeyboardKind::email:
      return Gtk::INPUT_PURPOSE_EMAIL;
    case KeyboardKind::url:
      return Gtk::INPUT_PURPOSE_URL;
    case KeyboardKind::text:
    case KeyboardKind::multiline:
      break;
  }
  return Gtk::INPUT_PURPOSE_FREE_FORM;
}
}  // namespace

SimpleTextField::SimpleTextField(SimpleTextFieldOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2),
      _options(std::move(options)),
      _keyboardKind(_options.keyboardKind.value_or(defaultKeyboardKind(_options.maxLines))) {
  _row.get_style_context()->add_class("simple-text-field");
  std::string css = "* { border-radius: " + std::to_string(_options.cornerRadius) + "px; }\n";
  if (_options.fillColor) css += "* { background-color: " + _options.fillColor->toCss() + "; }\n";
  if (_options.contentInset) {
    const auto& i = *_options.contentInset;
    css += "entry { padding: " + std::to_string(i.top) + "px " + std::to_string(i.right) + "px " +
           std::to_string(i.bottom) + "px " + std::to_string(i.left) + "px; }\n";
  }
  _style = Gtk::CssProvider::create();
  _style->load_from_data(css);
  _row.get_style_context()->add_provider(_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);

  if (_options.prefixIcon) {
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name(*_options.prefixIcon, Gtk::ICON_SIZE_BUTTON);
    icon->set_margin_start(12);
    _row.pack_start(*icon, false, false);
  }
  _entry.set_placeholder_text(_options.hintText);
  _entry.set_has_frame(false);
  _entry.set_hexpand(true);
  _entry.set_input_purpose(_options.obscured ? Gtk::INPUT_PURPOSE_PASSWORD : purposeOf(_keyboardKind));
  Gtk::InputHints hints = Gtk::INPUT_HINT_NONE;
  if (!_options.autocorrect || _options.obscured) hints |= Gtk::INPUT_HINT_NO_SPELLCHECK;
  if (!_options.suggestions || _options.obscured) hints |= Gtk::INPUT_HINT_NO_EMOJI;
  _entry.set_input_hints(hints);
  if (_options.obscured) {
    _entry.set_visibility(false);
    _entry.set_invisible_char(U'•');
  }
  if (_options.maxLength) _entry.set_max_length(*_options.maxLength);
  toolkit::setAccessible(_entry, _options.hintText, _options.obscured ? ATK_ROLE_PASSWORD_TEXT : ATK_ROLE_ENTRY);
  _row.pack_start(_entry, true, true);
  if (_options.suffix) {
    _options.suffix->set_valign(Gtk::ALIGN_CENTER);
    _row.pack_start(*_options.suffix, false, false);
  }
  pack_start(_row, false, false);

  _counter.set_xalign(1);
  _counter.get_style_context()->add_class("simple-text-field-counter");
  pack_start(_counter, false, false);
  _counter.set_no_show_all(true);
  _updateCounter();

  _entry.signal_changed().connect([this] {
    _updateCounter();
    if (_options.onChanged) _options.onChanged(_entry.get_text());
  });
  _entry.signal_activate().connect([this] {
    if (_options.onSubmitted) _options.onSubmitted(_entry.get_text());
  });
}

void SimpleTextField::_updateCounter() {
  const bool shown = _options.counterText ? !_options.counterText->empty() : _options.maxLength.has_value();
  if (!shown) {
    _counter.hide();
    return;
  }
  _counter.set_text(_options.counterText ? *_options.counterText
                                         : std::to_string(_entry.get_text_length()) + "/" +
                                               std::to_string(*_options.maxLength));
  _counter.show();
}

}  // namespace ui
