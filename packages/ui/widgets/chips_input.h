// A text field holding the chosen values as chips inside its text (the waypoints of a trip),
// with what the user types around them. A chip deleted with the keyboard, or by its own delete
// action, reaches the owner as a shorter value list; the owner builds the field again with it.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui/widgets/chips_text.h"

namespace ui {

// The field without its value type: text, chips at their anchors, edits and submits.
class ChipsInputBase : public Gtk::Box {
 public:
  struct Decoration {
    std::string labelText;
    std::string hintText;
    std::string errorText;
  };
  ChipsInputBase(Decoration decoration, bool enabled);
  ~ChipsInputBase() override;

  // The field's text in the chip text scheme: one placeholder per chip, typed text around them.
  std::u32string modelText() const;
  // What the user typed, without chips.
  std::string typedText() const;
  std::size_t chipCount() const { return _anchors.size(); }
  Gtk::TextView& textView() { return _view; }
  // The chip view at index `i`.
  Gtk::Widget* chipAt(std::size_t i) const { return i < _chips.size() ? _chips[i] : nullptr; }

  std::function<void(const std::string& text)> onTextChanged;
  // The whole text (placeholders included) and the index where a new value goes.
  std::function<void(const std::string& text, std::size_t insertionIndex)> onSubmitted;

 protected:
  // Only a new number of values rebuilds the text (typed text goes); the same number keeps the
  // text and shows the new values in the chips.
  void _updateValueCount(std::size_t count);
  virtual Gtk::Widget* _buildChip(std::size_t index) = 0;
  // Chips whose placeholders went between two texts.
  virtual void _chipsRemoved(const std::u32string& previous, const std::u32string& current) = 0;

 private:
  void _rebuildText(std::size_t count);
  void _rebuildChips();
  void _dropChips();
  void _handleTextChanged();
  bool _onKey(GdkEventKey* event);

  Gtk::Label _label;
  Gtk::Label _error;
  Gtk::Overlay _overlay;
  Gtk::ScrolledWindow _scroll;
  Gtk::TextView _view;
  Gtk::Label _hint;
  std::vector<Glib::RefPtr<Gtk::TextChildAnchor>> _anchors;
  std::vector<Gtk::Widget*> _chips;
  std::u32string _previous;
  bool _rebuilding = false;
};

template <class T>
class ChipsInput : public ChipsInputBase {
 public:
  // Draws one chip: the value and the action that removes it.
  using ChipBuilder = std::function<Gtk::Widget*(const T& value, std::function<void()> deleteChip)>;

  ChipsInput(std::vector<T> values, Decoration decoration, ChipBuilder chipBuilder, bool enabled = true)
      : ChipsInputBase(std::move(decoration), enabled), _values(std::move(values)), _chipBuilder(std::move(chipBuilder)) {
    _updateValueCount(_values.size());
  }

  // The owner's new values (a build with them).
  void setValues(std::vector<T> values) {
    _values = std::move(values);
    _updateValueCount(_values.size());
  }
  const std::vector<T>& values() const { return _values; }

  // Receives the new list when chips were removed.
  std::function<void(const std::vector<T>&)> onChanged;

  // Removes the first value equal to `value` and tells the owner; a value not in the list
  // changes nothing.
  void removeChip(const T& value) {
    auto copy = _values;
    auto it = std::find(copy.begin(), copy.end(), value);
    if (it == copy.end()) return;
    copy.erase(it);
    if (onChanged) onChanged(copy);
  }

 protected:
  Gtk::Widget* _buildChip(std::size_t index) override {
    const T value = _values[index];
    return _chipBuilder(value, [this, value] { removeChip(value); });
  }
  void _chipsRemoved(const std::u32string& previous, const std::u32string& current) override {
    if (auto rest = valuesAfterEdit(_values, previous, current); rest && onChanged) onChanged(*rest);
  }

 private:
  std::vector<T> _values;
  ChipBuilder _chipBuilder;
};

}  // namespace ui
