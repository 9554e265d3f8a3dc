/*
 * Mirrors a GTK text view as a string in which every chip is one placeholder character, and
 * detects removed chips by comparing the string before and after an edit. Anchors mark the chip
 * positions in the buffer, and `_chips` holds the widget for the anchor of the same index. New
 * values go through _updateValueCount(), and user edits come back through the buffer signals to
 * _handleTextChanged(). `_rebuilding` keeps the field's own changes from being taken for edits.
 */
#include "ui/widgets/chips_input.h"

#include <gdk/gdkkeysyms.h>

#include "platform/toolkit/accessibility.h"

namespace ui {

namespace {
// Six bytes is the most g_unichar_to_utf8() writes. It adds no terminator, so the returned length
// is needed.
std::string utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    char buffer[6];
    out.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(c, buffer)));
  }
  return out;
}
}  // namespace

ChipsInputBase::ChipsInputBase(Decoration decoration, bool enabled) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2) {
  get_style_context()->add_class("chips-input");
  _label.set_text(decoration.labelText);
  _label.set_xalign(0);
  _label.get_style_context()->add_class("simple-dropdown-field-label");
  if (!decoration.labelText.empty()) pack_start(_label, false, false);
  _view.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  _view.set_left_margin(12);
  _view.set_right_margin(12);
  _view.set_top_margin(8);
  _view.set_bottom_margin(8);
  _view.set_accepts_tab(false);
  _view.set_pixels_inside_wrap(4);
  _view.set_sensitive(enabled);
  toolkit::setAccessible(_view, decoration.labelText.empty() ? decoration.hintText : decoration.labelText, ATK_ROLE_TEXT);
  // One to three lines, then it scrolls.
  _scroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  _scroll.set_propagate_natural_height(true);
  _scroll.set_max_content_height(3 * 40);
  _scroll.add(_view);
  _overlay.add(_scroll);
  _hint.set_text(decoration.hintText);
  _hint.set_halign(Gtk::ALIGN_START);
  _hint.set_valign(Gtk::ALIGN_CENTER);
  _hint.set_margin_start(12);
  _hint.get_style_context()->add_class("simple-text-field-hint");
  // Keeps a show_all() on a parent from revealing the hint over existing text; set_visible() alone
  // decides.
  _hint.set_no_show_all(true);
  _overlay.add_overlay(_hint);
  // Clicks on the hint reach the text view below it.
  _overlay.set_overlay_pass_through(_hint, true);
  auto* frame = Gtk::manage(new Gtk::Box());
  frame->get_style_context()->add_class("simple-text-field");
  frame->pack_start(_overlay, true, true);
  pack_start(*frame, false, false);
  _error.set_text(decoration.errorText);
  _error.set_xalign(0);
  _error.get_style_context()->add_class("simple-dropdown-field-error");
  if (!decoration.errorText.empty()) pack_start(_error, false, false);

  auto buffer = _view.get_buffer();
  buffer->signal_changed().connect([this] { _handleTextChanged(); });
  // Cursor moves are handled like edits, so onTextChanged also runs when the text stayed the same.
  // Other marks, such as the selection bound, are ignored.
  buffer->signal_mark_set().connect([this](const Gtk::TextIter&, const Glib::RefPtr<Gtk::TextMark>& mark) {
    if (mark == _view.get_buffer()->get_insert()) _handleTextChanged();
  });
  // Connected ahead of the default handler, so that Enter is caught before the view inserts a line
  // break.
  _view.signal_key_press_event().connect(sigc::mem_fun(*this, &ChipsInputBase::_onKey), false);
}

std::u32string ChipsInputBase::modelText() const {
  std::u32string text;
  auto buffer = const_cast<Gtk::TextView&>(_view).get_buffer();
  for (auto it = buffer->begin(); it != buffer->end(); ++it) {
    if (auto anchor = it.get_child_anchor()) {
      auto found = std::find(_anchors.begin(), _anchors.end(), anchor);
      // An anchor this field did not make has no chip: it counts as nothing.
      if (found != _anchors.end()) text += chipPlaceholder(static_cast<std::size_t>(found - _anchors.begin()));
      continue;
    }
    text += static_cast<char32_t>(it.get_char());
  }
  return text;
}

std::string ChipsInputBase::typedText() const { return utf8(textWithoutReplacements(modelText())); }

// Anchors deleted by the user stay in `_anchors` until a rebuild, so the count compared here is
// that of the last build. Chips are rebuilt in both cases, because equal counts can still mean
// different values.
void ChipsInputBase::_updateValueCount(std::size_t count) {
  if (count != _anchors.size()) _rebuildText(count);
  _rebuildChips();
}

void ChipsInputBase::_rebuildText(std::size_t count) {
  auto buffer = _view.get_buffer();
  const int cursor = buffer->get_insert()->get_iter().get_offset();
  // Without the flag, emptying the buffer would report every chip as removed. `_previous` stays
  // stale here until _rebuildChips() renews it, so that call must follow.
  _rebuilding = true;
  _dropChips();
  _anchors.clear();
  buffer->set_text("");
  for (std::size_t i = 0; i < count; ++i) _anchors.push_back(buffer->create_child_anchor(buffer->end()));
  // The cursor collapses at its old offset, or at the end when the text got shorter.
  buffer->place_cursor(buffer->get_iter_at_offset(std::min(cursor, buffer->get_char_count())));
  _rebuilding = false;
}

void ChipsInputBase::_dropChips() {
  for (auto* chip : _chips) {
    // A chip whose anchor was deleted has already left the view and has no parent. The
    // unreference() pairs with the reference() taken in _rebuildChips().
    if (chip->get_parent()) _view.remove(*chip);
    chip->unreference();
  }
  _chips.clear();
}

void ChipsInputBase::_rebuildChips() {
  _rebuilding = true;
  _dropChips();
  for (std::size_t i = 0; i < _anchors.size(); ++i) {
    Gtk::Widget* chip = _buildChip(i);
    // Held here as well: a chip deleted with its anchor leaves the view without being destroyed.
    chip->reference();
    _chips.push_back(chip);
    // A chip for a deleted anchor is kept but not placed, so that indices in `_chips` still match
    // `_anchors`.
    if (!_anchors[i]->get_deleted()) {
      _view.add_child_at_anchor(*chip, _anchors[i]);
      chip->show_all();
    }
  }
  _rebuilding = false;
  _previous = modelText();
  _hint.set_visible(_previous.empty());
}

// Runs while `_view` still exists, since members are destroyed after this body.
ChipsInputBase::~ChipsInputBase() { _dropChips(); }

void ChipsInputBase::_handleTextChanged() {
  if (_rebuilding) return;
  const std::u32string current = modelText();
  const std::u32string previous = _previous;
  // Stored before the callbacks, because the owner may set new values from within them and so
  // renew `_previous`; a later assignment would overwrite that with the old text.
  _previous = current;
  _hint.set_visible(current.empty());
  _chipsRemoved(previous, current);
  if (onTextChanged) onTextChanged(utf8(textWithoutReplacements(current)));
}

bool ChipsInputBase::_onKey(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter) return false;
  const std::u32string text = modelText();
  const int cursor = _view.get_buffer()->get_insert()->get_iter().get_offset();
  if (onSubmitted) onSubmitted(utf8(text), insertionIndex(text, cursor, _anchors.size()));
  // Enter is consumed even when no onSubmitted is set.
  return true;
}

}  // namespace ui
