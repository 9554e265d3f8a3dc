/*
 * Lays out a row of optional icon, text input and optional suffix above a length counter, in one
 * of two forms that multiline() picks at construction. The constructor styles the row, then either
 * builds a single-line entry or hands over to _buildMultiline(), which puts a text view in a
 * scroller with a hint label laid over it. From then on the input's change signal drives the rest:
 * it refreshes the counter, fits the multi-line height and passes the text to onChanged.
 */
#include "ui/widgets/simple_text_field.h"

#include <gtkmm/image.h>

#include <algorithm>

#include "platform/toolkit/accessibility.h"

namespace ui {

// Zero or a negative count is treated as one line, the same split that multiline() makes.
KeyboardKind defaultKeyboardKind(int maxLines) { return maxLines <= 1 ? KeyboardKind::text : KeyboardKind::multiline; }

namespace {
// There is no default case, so the compiler can warn when a new kind is added; text and multiline
// leave the switch and get the free-form purpose.
Gtk::InputPurpose purposeOf(KeyboardKind kind) {
  switch (kind) {
    case KeyboardKind::number: return Gtk::INPUT_PURPOSE_NUMBER;
    case KeyboardKind::phone: return Gtk::INPUT_PURPOSE_PHONE;
    case KeyboardKind::email: return Gtk::INPUT_PURPOSE_EMAIL;
    case KeyboardKind::url: return Gtk::INPUT_PURPOSE_URL;
    case KeyboardKind::text:
    case KeyboardKind::multiline: break;
  }
  return Gtk::INPUT_PURPOSE_FREE_FORM;
}
}  // namespace

// _options is declared before _keyboardKind, so the second initializer reads the options already
// moved in. Swapping the two members would make it read an unconstructed object.
SimpleTextField::SimpleTextField(SimpleTextFieldOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2),
      _options(std::move(options)),
      _keyboardKind(_options.keyboardKind.value_or(defaultKeyboardKind(_options.maxLines))) {
  _row.get_style_context()->add_class("simple-text-field");
  std::string css = "* { border-radius: " + std::to_string(_options.cornerRadius) + "px; }\n";
  if (_options.fillColor) css += "* { background-color: " + _options.fillColor->toCss() + "; }\n";
  if (_options.contentInset) {
    const auto& i = *_options.contentInset;
    css += "entry { padding: " + std::to_string(i.top) + "px " + std::to_string(i.right) + "px " + std::to_string(i.bottom) +
           "px " + std::to_string(i.left) + "px; }\n";
  }
  _style = Gtk::CssProvider::create();
  _style->load_from_data(css);
  // Two steps above application priority, so these rules win over sheets installed at plain
  // application priority.
  _row.get_style_context()->add_provider(_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);

  if (multiline()) {
    _buildMultiline();
    // _buildMultiline() has already packed _row and _counter; going on would pack them a second
    // time.
    return;
  }
  if (_options.prefixIcon) {
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name(*_options.prefixIcon, Gtk::ICON_SIZE_BUTTON);
    icon->set_margin_start(12);
    _row.pack_start(*icon, false, false);
  }
  _entry.set_placeholder_text(_options.hintText);
  _entry.set_has_frame(false);
  _entry.set_hexpand(true);
  // Obscured text wins over the chosen keyboard kind, and below it also switches off spell
  // checking and emoji whatever the options say.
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
  // Keeps a show_all() on a parent from revealing a counter that _updateCounter() has hidden.
  _counter.set_no_show_all(true);
  _updateCounter();

  // Connected after the set-up, so building the field reports nothing. The counter is refreshed
  // first, so an onChanged callback that reads counter() sees the new length.
  _entry.signal_changed().connect([this] {
    _updateCounter();
    if (_options.onChanged) _options.onChanged(_entry.get_text());
  });
  _entry.signal_activate().connect([this] {
    if (_options.onSubmitted) _options.onSubmitted(_entry.get_text());
  });
}

// Runs from the constructor, once. Enter starts a new line in this form, so onSubmitted is not
// connected.
void SimpleTextField::_buildMultiline() {
  if (_options.prefixIcon) {
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name(*_options.prefixIcon, Gtk::ICON_SIZE_BUTTON);
    icon->set_margin_start(12);
    icon->set_valign(Gtk::ALIGN_START);
    icon->set_margin_top(10);
    _row.pack_start(*icon, false, false);
  }
  const EdgeInsets inset = _options.contentInset.value_or(EdgeInsets{12, 10, 12, 10});
  _textView.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  _textView.set_left_margin(inset.left);
  _textView.set_right_margin(inset.right);
  _textView.set_top_margin(inset.top);
  _textView.set_bottom_margin(inset.bottom);
  _textView.set_accepts_tab(false);  // Tab moves on to the next control
  _textView.set_input_purpose(purposeOf(_keyboardKind));
  Gtk::InputHints hints = Gtk::INPUT_HINT_NONE;
  if (!_options.autocorrect) hints |= Gtk::INPUT_HINT_NO_SPELLCHECK;
  if (!_options.suggestions) hints |= Gtk::INPUT_HINT_NO_EMOJI;
  _textView.set_input_hints(hints);
  _textView.get_style_context()->add_class("simple-text-field-view");
  toolkit::setAccessible(_textView, _options.hintText, ATK_ROLE_TEXT);
  _scroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  _scroll.add(_textView);
  _scroll.set_hexpand(true);
  _multiOverlay.add(_scroll);
  _hint.set_text(_options.hintText);
  _hint.set_xalign(0);
  _hint.set_yalign(0);
  _hint.set_halign(Gtk::ALIGN_START);
  _hint.set_valign(Gtk::ALIGN_START);
  // The same insets as the text view's margins, so the hint stands where the first typed character
  // will appear.
  _hint.set_margin_start(inset.left);
  _hint.set_margin_top(inset.top);
  _hint.get_style_context()->add_class("simple-text-field-hint");
  _hint.set_no_show_all(true);
  _multiOverlay.add_overlay(_hint);
  // Clicks on the hint must reach the text view below it, or pressing there would not place the
  // cursor.
  _multiOverlay.set_overlay_pass_through(_hint, true);
  _row.pack_start(_multiOverlay, true, true);
  if (_options.suffix) {
    _options.suffix->set_valign(Gtk::ALIGN_START);
    _row.pack_start(*_options.suffix, false, false);
  }
  pack_start(_row, false, false);
  _counter.set_xalign(1);
  _counter.get_style_context()->add_class("simple-text-field-counter");
  pack_start(_counter, false, false);
  _counter.set_no_show_all(true);

  auto buffer = _textView.get_buffer();
  // The limit counts characters; a paste that would pass it is cut to what still fits.
  // The limit counts characters; a paste that would pass it is cut to what still fits.
  g_signal_connect(buffer->gobj(), "insert-text", G_CALLBACK(&SimpleTextField::_limitInsert), this);
  buffer->signal_changed().connect([this] {
    _hint.set_visible(_length() == 0);
    _updateCounter();
    _fitLines();
    if (_options.onChanged) _options.onChanged(text());
  });
  // A new width wraps the text differently, so the line count can change without an edit.
  _textView.signal_size_allocate().connect([this](Gtk::Allocation&) { _fitLines(); });
  _hint.set_visible(true);
  // Starts at the minimum height, before any text is measured: 3 lines of 18 px with insets of 10
  // above and below ask for 74 px.
  _lines = std::max(1, _options.minLines);
  _scroll.set_size_request(-1, _lines * _lineHeight() + inset.top + inset.bottom);
  _updateCounter();
}

// Runs before the buffer's own insert handler, so it can still stop the insertion. With a limit of
// 10 and 8 characters present, a paste of 5 leaves room for 2: the original emission is stopped
// and the first 2 characters are inserted instead. That nested insert enters here again, finds 2
// <= 2 and passes, so the recursion ends.
void SimpleTextField::_limitInsert(GtkTextBuffer* buffer, GtkTextIter* location, char* text, int length,
                                   SimpleTextField* self) {
  if (!self->_options.maxLength) return;
  const glong inserted = g_utf8_strlen(text, length);
  const glong room = std::max<glong>(0, *self->_options.maxLength - gtk_text_buffer_get_char_count(buffer));
  if (inserted <= room) return;
  g_signal_stop_emission_by_name(buffer, "insert-text");
  if (room == 0) return;
  // `length` and the insert count bytes while `room` counts characters; the cut therefore falls on
  // a character boundary and never splits a UTF-8 sequence.
  const char* cut = g_utf8_offset_to_pointer(text, room);
  // Inserting the part that fits revalidates `location`, as the caller expects.
  gtk_text_buffer_insert(buffer, location, text, static_cast<int>(cut - text));
}

int SimpleTextField::_lineHeight() const {
  // Through pango itself: pangomm's Context::get_metrics copies the metrics pango hands over
  // and never releases the original (one leak per call, and this runs on every edit).
  PangoContext* context = const_cast<Gtk::TextView&>(_textView).get_pango_context()->gobj();
  PangoFontMetrics* metrics = pango_context_get_metrics(context, pango_context_get_font_description(context), nullptr);
  const int height = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
  pango_font_metrics_unref(metrics);
  // Pango measures in 1/1024 units: an ascent plus descent of 18432 gives 18 px. The floor of 1
  // keeps the height request from collapsing.
  return std::max(1, height / PANGO_SCALE);
}

int SimpleTextField::visibleLines() const { return _lines; }

void SimpleTextField::_fitLines() {
  // Display lines (wrapped ones count), kept between the minimum and the maximum.
  int lines = 0;
  auto buffer = _textView.get_buffer();
  // Counts before it steps, so an empty buffer still has one line.
  for (auto it = buffer->begin();;) {
    ++lines;
    if (!_textView.forward_display_line(it)) break;
  }
  // minLines must not exceed maxLines, as std::clamp needs ordered bounds. With 1 and 4, six
  // wrapped lines give 4 and the scroller takes over.
  lines = std::clamp(lines, std::max(1, _options.minLines), std::max(1, _options.maxLines));
  // This also runs on each size allocation; without the early return every allocation would set
  // the size request again.
  if (lines == _lines) return;
  _lines = lines;
  const int margins = _textView.get_top_margin() + _textView.get_bottom_margin();
  _scroll.set_size_request(-1, _lines * _lineHeight() + margins);
}

// Characters, not bytes, in both forms, to match the way the maximum length is counted: "né" is 2,
// though it takes 3 bytes.
int SimpleTextField::_length() const {
  return multiline() ? const_cast<Gtk::TextView&>(_textView).get_buffer()->get_char_count()
                     : static_cast<int>(_entry.get_text_length());
}

std::string SimpleTextField::text() const {
  if (multiline()) return const_cast<Gtk::TextView&>(_textView).get_buffer()->get_text();
  return _entry.get_text();
}

// The maximum length holds here too: the entry truncates by its own limit, and the buffer's insert
// goes through _limitInsert().
void SimpleTextField::setText(const std::string& text) {
  if (multiline()) _textView.get_buffer()->set_text(text);
  else _entry.set_text(text);
}

void SimpleTextField::_updateCounter() {
  // A given counterText decides alone: empty hides the label, other text is shown as it is.
  // Without one, a maximum is required, which makes the dereference below valid; 7 characters of
  // 20 show "7/20".
  const bool shown = _options.counterText ? !_options.counterText->empty() : _options.maxLength.has_value();
  if (!shown) {
    _counter.hide();
    return;
  }
  _counter.set_text(_options.counterText ? *_options.counterText
                                         : std::to_string(_length()) + "/" + std::to_string(*_options.maxLength));
  _counter.show();
}

}  // namespace ui
