// The kit's single-line text field: hint, prefix icon and suffix view, filled, no border line
// whether focused or not, rounded corners (16 unless given), "•" for obscured text, an
// enforced maximum length with an optional counter.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/color.h"
#include "ui/widgets/simple_card.h"

namespace ui {

enum class KeyboardKind { text, multiline, number, phone, email, url };

struct SimpleTextFieldOptions {
  std::string hintText;
  // An icon name of the icon theme.
  std::optional<std::string> prefixIcon;
  // A view (managed) at the end of the field.
  Gtk::Widget* suffix = nullptr;
  bool obscured = false;
  std::optional<KeyboardKind> keyboardKind;
  std::function<void(const std::string&)> onSubmitted;
  std::function<void(const std::string&)> onChanged;
  std::optional<toolkit::Color> fillColor;
  std::optional<EdgeInsets> contentInset;
  int minLines = 1;
  int maxLines = 1;
  std::optional<int> maxLength;
  int cornerRadius = 16;
  // The length counter under the field; the empty text hides it, none shows "n/max".
  std::optional<std::string> counterText;
  bool autocorrect = true;
  bool suggestions = true;
};

// The keyboard kind when none is given: plain text for one line, multi-line text otherwise.
KeyboardKind defaultKeyboardKind(int maxLines);

class SimpleTextField : public Gtk::Box {
 public:
  explicit SimpleTextField(SimpleTextFieldOptions options);

  Gtk::Entry& entry() { return _entry; }
  std::string text() const { return _entry.get_text(); }
  void setText(const std::string& text) { _entry.set_text(text); }
  KeyboardKind keyboardKind() const { return _keyboardKind; }
  // Empty when the counter is hidden.
  std::string counter() const { return _counter.get_visible() ? std::string(_counter.get_text()) : std::string(); }

 private:
  void _updateCounter();
  SimpleTextFieldOptions _options;
  KeyboardKind _keyboardKind;
  Gtk::Box _row{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Entry _entry;
  Gtk::Label _counter;
  Glib::RefPtr<Gtk::CssProvider> _style;
};

}  // namespace ui
