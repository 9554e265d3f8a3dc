// The small pieces the settings pages are made of: texts in the settings' sizes, headings,
// dividers, radio groups and switch rows, the banner picture, and how an optimistic write's
// failure is told.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace homepage::settings_tab::parts {

// A text row of the text table, in the chosen language.
std::string t(std::string_view german);
Gtk::Label* text(const std::string& value, const std::string& css = {});
Gtk::Label* heading(const std::string& value);
Gtk::Widget* divider();

struct RadioRow {
  std::string title;
  std::optional<std::string> subtitle;
  bool selected = false;
  std::function<void()> choose;
  std::optional<std::string> fontFamily = std::nullopt;
};

// A group of radio rows; a row's action runs when it becomes the chosen one.
Gtk::Widget* radioGroup(const std::vector<RadioRow>& rows, bool dividers, int sidePadding = 16);
Gtk::Widget* switchRow(const std::string& title, bool on, std::function<void(bool)> changed);
Gtk::Widget* bottomInset();
Gtk::Box* column(int spacing = 0);
// A banner picture of the assets, or a large question icon where the bundle has none.
Gtk::Widget* bannerPicture(const std::string& asset);
// A failure of an optimistic write: network and server failures get the shared banner, anything
// else is a fault of the program and goes on.
void reportFailure(std::exception_ptr failure);

}  // namespace homepage::settings_tab::parts
