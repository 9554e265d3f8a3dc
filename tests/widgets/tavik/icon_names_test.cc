// Every icon the program names is one the installed icon theme has: a missing name draws as
// the theme's "missing image" picture.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/icontheme.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "ui_harness.h"
#include "widgets/tavik/material_icons.h"

TEST(IconNames, everySymbolicIconTheProgramNamesIsInTheIconTheme) {
  ui_test::openDisplay();
  auto theme = Gtk::IconTheme::get_default();
  const std::regex quoted("\"([a-z0-9-]+-symbolic)\"");
  std::set<std::string> names;
  for (const char* folder : {"app", "packages", "platform"})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(TAVIK_SOURCE_DIR) + "/" + folder)) {
      const auto extension = entry.path().extension();
      if (extension != ".cc" && extension != ".h") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      for (std::sregex_iterator it(source.begin(), source.end(), quoted), end; it != end; ++it) names.insert((*it)[1]);
    }
  ASSERT_GT(names.size(), 20u);
  // Looked up as an image finds them: the program's own pictures stand beside the theme's.
  for (const auto& name : names) EXPECT_TRUE(bool(theme->lookup_icon(name, 16, Gtk::IconLookupFlags(0)))) << name;
}

// The pictures the desktop's theme lacks are the program's own: each vehicle kind, the school's
// cap (learning, to-dos, practice), the payments' wallet, the hourglass of a booking that waits
// for the school and the envelope of a mail row draw their subject (no stand-in shared by
// several), from the icons the bundle ships.
TEST(IconNames, theVehiclesTheSchoolTheWalletTheHourglassAndTheEnvelopeAreTheProgramsOwnPictures) {
  auto& ui = ui_test::openDisplay();
  auto theme = Gtk::IconTheme::get_default();
  std::set<std::string> seen;
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 16);
  for (const char* design :
       {"directions_car", "two_wheeler", "moped", "local_shipping", "agriculture", "forklift", "directions_bus", "rv_hookup",
        "school", "account_balance_wallet_outlined", "hourglass", "mail"}) {
    SCOPED_TRACE(design);
    const std::string name = tavik::iconThemeName(design);
    EXPECT_TRUE(seen.insert(name).second) << name << " stands for another subject too";
    Gtk::IconInfo info = theme->lookup_icon(name, 16, Gtk::ICON_LOOKUP_FORCE_SIZE);
    ASSERT_TRUE(bool(info)) << name;
    EXPECT_NE(info.get_filename().find("/assets/icons/symbolic/"), std::string::npos) << info.get_filename();
    bool symbolic = false;
    EXPECT_TRUE(bool(info.load_symbolic(Gdk::RGBA("#000000"), Gdk::RGBA("#000000"), Gdk::RGBA("#000000"),
                                        Gdk::RGBA("#000000"), symbolic)));
    row.pack_start(*tavik::iconImage(design, 48), false, false);
  }
  ui.show(row);
  ui.screenshot("own-icons");
  ui.window().remove();
}
