// The kit's text field: hint, prefix icon and suffix view, filled, no border line whether
// focused or not, rounded corners (16 unless given), "•" for obscured text, an enforced maximum
// length with an optional counter. With more than one line allowed it is a text view that grows
// from its minimum to its maximum number of lines and then scrolls.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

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

  bool multiline() const { return _options.maxLines > 1; }
  // The single-line field (unused when multi-line).
  Gtk::Entry& entry() { return _entry; }
  // The multi-line field (unused when single-line).
  Gtk::TextView& textView() { return _textView; }
  // The widget that takes the keyboard focus.
  Gtk::Widget& input() { return multiline() ? static_cast<Gtk::Widget&>(_textView) : _entry; }
  std::string text() const;
  void setText(const std::string& text);
  // The lines the multi-line field is high now (between its minimum and maximum).
  int visibleLines() const;
  KeyboardKind keyboardKind() const { return _keyboardKind; }
  // Empty when the counter is hidden.
  std::string counter() const { return _counter.get_visible() ? std::string(_counter.get_text()) : std::string(); }

 private:
  void _updateCounter();
  void _buildMultiline();
  void _fitLines();
  int _lineHeight() const;
  int _length() const;
  static void _limitInsert(GtkTextBuffer* buffer, GtkTextIter* location, char* text, int length, SimpleTextField* self);
  SimpleTextFieldOptions _options;
  KeyboardKind _keyboardKind;
  Gtk::Box _row{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Entry _entry;
  Gtk::Label _counter;
  Gtk::Overlay _multiOverlay;
  Gtk::ScrolledWindow _scroll;
  Gtk::TextView _textView;
  Gtk::Label _hint;
  int _lines = 1;
  Glib::RefPtr<Gtk::CssProvider> _style;
};

}  // namespace ui
