// Choosing from a list: the dropdown form field (with an optional "Neu" entry that creates an
// item instead of choosing one) and the filter chip that opens a menu of options under itself.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// The value the field shows: the selected key only when exactly one item has it.
std::optional<std::string> dropdownValue(const std::vector<std::string>& keys, const std::optional<std::string>& selected);

// The entry value of "Neu".
inline constexpr const char* kNewEntryValue = "__new__";

// One entry of the field's menu.
struct DropdownEntry {
  std::string key;
  std::string label;
  // A managed view in front of the label, made anew each time the menu opens.
  std::function<Gtk::Widget*()> leading;
  // Only when the field has a long-press action.
  std::function<void(Gtk::Widget& context)> onLongPress;
};

class DropdownFieldBase : public Gtk::Box {
 public:
  struct Options {
    std::optional<std::string> selectedKey;
    bool enabled = true;
    std::function<void(const std::optional<std::string>&)> onChanged;
    std::function<void(Gtk::Widget& context)> onCreate;
    // Returns the error text for a value, none when it is valid.
    std::function<std::optional<std::string>(const std::optional<std::string>&)> validator;
    std::string labelText;
  };
  DropdownFieldBase(std::vector<DropdownEntry> entries, Options options);

  const std::optional<std::string>& value() const { return _value; }
  bool menuOpen() const { return _menu.get_visible(); }
  // Runs the validator on the current value and shows its error under the field.
  bool validate();
  Gtk::Button& field() { return _field; }

 private:
  void _openMenu();
  void _choose(const std::string& key);
  void _showValue();
  Gtk::Widget* _entryRow(Gtk::Widget* leading, const std::string& text);

  std::vector<DropdownEntry> _entries;
  Options _options;
  std::optional<std::string> _value;
  Gtk::Button _field;
  Gtk::Box _fieldRow{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Box _texts{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label _label;
  Gtk::Label _shown;
  Gtk::Label _error;
  Gtk::Popover _menu;
  Gtk::Box _menuList{Gtk::ORIENTATION_VERTICAL, 0};
  std::vector<Glib::RefPtr<Gtk::GestureLongPress>> _longPresses;
};

// The dropdown form field over items of type T.
template <class T>
class SimpleDropdownFormField : public DropdownFieldBase {
 public:
  struct Items {
    std::vector<T> items;
    std::function<std::string(const T&)> keyOf;
    std::function<std::string(const T&)> labelOf;
    std::function<Gtk::Widget*(const T&)> leadingBuilder;
    std::function<void(Gtk::Widget& context, const T&)> onLongPress;
  };
  SimpleDropdownFormField(Items items, Options options) : DropdownFieldBase(_entriesOf(items), std::move(options)) {}

 private:
  static std::vector<DropdownEntry> _entriesOf(const Items& items) {
    std::vector<DropdownEntry> entries;
    for (const T& item : items.items) {
      DropdownEntry entry{items.keyOf(item), items.labelOf(item), nullptr, nullptr};
      if (items.leadingBuilder) entry.leading = [builder = items.leadingBuilder, item] { return builder(item); };
      if (items.onLongPress)
        entry.onLongPress = [action = items.onLongPress, item](Gtk::Widget& context) { action(context, item); };
      entries.push_back(std::move(entry));
    }
    return entries;
  }
};

// A compact filter chip, selected while it has a value; a click opens the options in a menu
// under it, the current one marked with a check and in weight 600.
class DropdownFilterChipBase : public Gtk::Button {
 public:
  struct Option {
    std::string key;
    // A managed view of the option, made anew each time the menu opens.
    std::function<Gtk::Widget*()> content;
    std::string name;  // the entry's accessible name
  };
  DropdownFilterChipBase(const std::string& label, std::optional<std::string> currentKey, std::vector<Option> options,
                         std::function<void(const std::string& key)> onChanged);
  bool selected() const { return _current.has_value(); }
  bool menuOpen() const { return _menu.get_visible(); }
  Gtk::Popover& menu() { return _menu; }

 private:
  void _openPicker();
  std::optional<std::string> _current;
  std::vector<Option> _options;
  std::function<void(const std::string&)> _onChanged;
  Gtk::Box _row{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Label _label;
  Gtk::Popover _menu;
  Gtk::Box _menuList{Gtk::ORIENTATION_VERTICAL, 0};
};

template <class T>
class DropdownFilterChip : public DropdownFilterChipBase {
 public:
  struct Entry {
    T value;
    std::function<Gtk::Widget*()> content;
    std::string name;
  };
  // `keyOf` tells values apart.
  DropdownFilterChip(const std::string& label, std::optional<T> current, std::vector<Entry> entries,
                     std::function<std::string(const T&)> keyOf, std::function<void(const T&)> onChanged)
      : DropdownFilterChipBase(label, current ? std::optional<std::string>(keyOf(*current)) : std::nullopt,
                               _optionsOf(entries, keyOf), [entries, keyOf, onChanged](const std::string& key) {
                                 for (const auto& e : entries)
                                   if (keyOf(e.value) == key && onChanged) onChanged(e.value);
                               }) {}

 private:
  static std::vector<Option> _optionsOf(const std::vector<Entry>& entries,
                                        const std::function<std::string(const T&)>& keyOf) {
    std::vector<Option> options;
    for (const auto& e : entries) options.push_back({keyOf(e.value), e.content, e.name});
    return options;
  }
};

}  // namespace ui
