/*
 * Drives two pickers that open a popover of buttons: a form field that keeps the chosen key, and a
 * filter chip that only reports it. Both rebuild their rows from the stored entries at each
 * opening, with arrowIcon and menuEntry supplying the common parts. In the field a click runs
 * _openMenu, then _choose stores the key, redraws the text and tells the owner, while validate is
 * called from outside. The chip's mark stays as constructed, whatever is picked.
 */
#include "ui/widgets/dropdowns.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>

#include <algorithm>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"

namespace ui {

std::optional<std::string> dropdownValue(const std::vector<std::string>& keys, const std::optional<std::string>& selected) {
  if (!selected) return std::nullopt;
  // The count rules out both a missing key and a repeated one: with keys a, b, a the selection a
  // counts 2 and gives none, while b counts 1 and is kept.
  return std::count(keys.begin(), keys.end(), *selected) == 1 ? selected : std::nullopt;
}

namespace {

Gtk::Image* arrowIcon() {
  auto* arrow = Gtk::manage(new Gtk::Image());
  arrow->set_from_icon_name("pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
  arrow->get_style_context()->add_class("dropdown-arrow");
  return arrow;
}

// The entry takes over `content`, which must not have a parent yet. The accessible name is passed
// separately because the content may be an option's own view, with no text to read.
Gtk::Button* menuEntry(Gtk::Widget* content, const std::string& name) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("dropdown-entry");
  button->set_size_request(-1, 48);
  button->add(*content);
  toolkit::setAccessible(*button, name, ATK_ROLE_MENU_ITEM);
  return button;
}

}  // namespace

DropdownFieldBase::DropdownFieldBase(std::vector<DropdownEntry> entries, Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2), _entries(std::move(entries)), _options(std::move(options)) {
  std::vector<std::string> keys;
  for (const auto& entry : _entries) keys.push_back(entry.key);
  _value = dropdownValue(keys, _options.selectedKey);

  get_style_context()->add_class("simple-dropdown-field");
  set_hexpand(true);
  _field.set_relief(Gtk::RELIEF_NONE);
  _field.get_style_context()->add_class("simple-dropdown-field-box");
  _label.set_text(_options.labelText);
  _label.set_xalign(0);
  _label.get_style_context()->add_class("simple-dropdown-field-label");
  _shown.set_xalign(0);
  _shown.set_ellipsize(Pango::ELLIPSIZE_END);
  _texts.pack_start(_label, false, false);
  _texts.pack_start(_shown, false, false);
  _fieldRow.pack_start(_texts, true, true);
  _fieldRow.pack_start(*arrowIcon(), false, false);
  _field.add(_fieldRow);
  pack_start(_field, false, false);
  _error.set_xalign(0);
  _error.get_style_context()->add_class("simple-dropdown-field-error");
  // Keeps a show_all from an outer container from revealing the empty error line; validate decides
  // when it shows.
  _error.set_no_show_all(true);
  pack_start(_error, false, false);
  toolkit::setAccessible(_field, _options.labelText, ATK_ROLE_COMBO_BOX);
  // Without a change action the field is disabled.
  _field.set_sensitive(_options.enabled && _options.onChanged);
  _field.signal_clicked().connect([this] { _openMenu(); });

  _menu.set_relative_to(_field);
  _menu.set_position(Gtk::POS_BOTTOM);
  // Without transitions the popover hides at once on popdown, so menuOpen() is already false when
  // the owner's actions run after it.
  _menu.set_transitions_enabled(false);
  _menu.add(_menuList);
  _showValue();
}

void DropdownFieldBase::_showValue() {
  std::string text;
  for (const auto& entry : _entries)
    if (_value && entry.key == *_value) text = entry.label;
  _shown.set_text(text);
  _shown.set_visible(!text.empty());
}

Gtk::Widget* DropdownFieldBase::_entryRow(Gtk::Widget* leading, const std::string& text) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  if (leading) row->pack_start(*leading, false, false);
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_lines(1);
  label->set_xalign(0);
  row->pack_start(*label, true, true);
  return row;
}

void DropdownFieldBase::_openMenu() {
  for (auto* child : _menuList.get_children()) _menuList.remove(*child);  // managed: destroyed
  _longPresses.clear();
  if (_options.onCreate) {
    auto* add = Gtk::manage(new Gtk::Image());
    add->set_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
    const std::string text = intl::intl("Neu");
    auto* entry = menuEntry(_entryRow(add, text), text);
    // Creating is not choosing: the value stays, and the owner hears of it once the menu is gone.
    entry->signal_clicked().connect([this] {
      _menu.popdown();
      // track_obj ties the idle call to this field: if the field is destroyed before the main loop
      // gets to it, the call is dropped instead of running on a dead object.
      Glib::signal_idle().connect_once(sigc::track_obj([this] { _options.onCreate(*this); }, *this));
    });
    _menuList.pack_start(*entry, false, false);
  }
  for (const auto& item : _entries) {
    auto* entry = menuEntry(_entryRow(item.leading ? item.leading() : nullptr, item.label), item.label);
    entry->signal_clicked().connect([this, key = item.key] { _choose(key); });
    if (item.onLongPress) {
      auto press = Gtk::GestureLongPress::create(*entry);
      press->signal_pressed().connect([this, action = item.onLongPress](double, double) {
        _menu.popdown();
        action(*this);
      });
      // The widget does not own its gesture; without this reference it would be gone at the end of
      // the block and a long press would do nothing.
      _longPresses.push_back(press);
    }
    _menuList.pack_start(*entry, false, false);
  }
  _menuList.show_all();
  // As wide as the field but at least 160: a field of 120 gives 160, one of 300 gives 300. The
  // height, -1, follows the rows.
  _menu.set_size_request(std::max(160, _field.get_allocated_width()), -1);
  _menu.popup();
}

// The new value is stored and shown before onChanged runs, so an owner that asks value() in there
// gets the new key. Picking the current key again is reported too.
void DropdownFieldBase::_choose(const std::string& key) {
  _menu.popdown();
  _value = key;
  _showValue();
  if (_options.onChanged) _options.onChanged(_value);
}

// Whether an error exists decides, not its text: an empty message still makes the field invalid.
// Without a validator any value passes and an earlier error is cleared.
bool DropdownFieldBase::validate() {
  const auto error = _options.validator ? _options.validator(_value) : std::nullopt;
  _error.set_text(error.value_or(""));
  _error.set_visible(error.has_value());
  return !error;
}

// `currentKey` sets the selected look once and no method changes it later, so showing a new choice
// takes a new chip.
DropdownFilterChipBase::DropdownFilterChipBase(const std::string& label, std::optional<std::string> currentKey,
                                               std::vector<Option> options,
                                               std::function<void(const std::string&)> onChanged)
    : _current(std::move(currentKey)), _options(std::move(options)), _onChanged(std::move(onChanged)) {
  get_style_context()->add_class("dropdown-filter-chip");
  if (_current) get_style_context()->add_class("selected");
  _label.set_text(label);
  _row.pack_start(_label, false, false);
  auto* arrow = arrowIcon();
  arrow->set_pixel_size(20);
  arrow->set_margin_bottom(2);  // sits 2 higher than the text's centre
  _row.pack_start(*arrow, false, false);
  add(_row);
  set_halign(Gtk::ALIGN_START);
  toolkit::setAccessible(*this, label, ATK_ROLE_PUSH_BUTTON);
  if (_current) get_accessible()->notify_state_change(ATK_STATE_SELECTED, true);
  signal_clicked().connect([this] { _openPicker(); });
  // The menu's top-left corner at the chip's bottom-left corner.
  _menu.set_relative_to(*this);
  _menu.set_position(Gtk::POS_BOTTOM);
  _menu.set_transitions_enabled(false);
  _menu.set_constrain_to(Gtk::POPOVER_CONSTRAINT_WINDOW);
  _menu.add(_menuList);
}

void DropdownFilterChipBase::_openPicker() {
  for (auto* child : _menuList.get_children()) _menuList.remove(*child);
  for (const auto& option : _options) {
    const bool current = _current && option.key == *_current;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->get_style_context()->add_class(current ? "dropdown-current" : "dropdown-other");
    if (auto* content = option.content ? option.content() : nullptr) row->pack_start(*content, false, false);
    if (current) {
      auto* check = Gtk::manage(new Gtk::Image());
      check->set_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_MENU);
      check->set_pixel_size(16);
      check->get_style_context()->add_class("dropdown-check");
      row->pack_start(*check, false, false);
    }
    auto* entry = menuEntry(row, option.name);
    entry->signal_clicked().connect([this, key = option.key] {
      _menu.popdown();
      if (_onChanged) _onChanged(key);
    });
    _menuList.pack_start(*entry, false, false);
  }
  _menuList.show_all();
  // A one-pixel target at the chip's lower left: for a chip 32 high it is at (0, 32). It is set at
  // each opening because the chip has no allocated height yet in the constructor.
  Gdk::Rectangle at(0, get_allocated_height(), 1, 1);
  _menu.set_pointing_to(at);
  _menu.popup();
}

}  // namespace ui
