// Every icon the program names is one the installed icon theme has: a missing name draws as
// the theme's "missing image" picture.
#include <gtest/gtest.h>
#include <gtkmm/icontheme.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "ui_harness.h"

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
  for (const auto& name : names) EXPECT_TRUE(theme->has_icon(name)) << name;
}
