#include "launcher_rules.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using launcher::buildEngineArguments;
using launcher::defaultWindowSize;
using launcher::WindowSize;

TEST(LauncherRules, defaultSizeIsTheSmallerOfWorkAreaAnd1280x720) {
  struct Case {
    std::optional<WindowSize> workArea;
    WindowSize expected;
  } cases[] = {
      {WindowSize{1920, 1080}, {1280, 720}},
      {WindowSize{1024, 600}, {1024, 600}},
      {WindowSize{1366, 700}, {1280, 700}},
      {WindowSize{800, 1200}, {800, 720}},
      {std::nullopt, {1280, 720}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(defaultWindowSize(c.workArea), c.expected)
        << (c.workArea ? std::to_string(c.workArea->width) + "x" + std::to_string(c.workArea->height) : "none");
  }
}

TEST(LauncherRules, engineArgumentsKeepOrderAndLayoutVerbatim) {
  EXPECT_EQ(buildEngineArguments({"a", "b"}, "close,minimize:maximize", true),
            (std::vector<std::string>{"a", "b", "--decoration-layout=close,minimize:maximize", "--composited"}));
  EXPECT_EQ(buildEngineArguments({"a", "b"}, "menu:close", false),
            (std::vector<std::string>{"a", "b", "--decoration-layout=menu:close"}));
  // An unset layout still gives the argument, with nothing behind the prefix.
  EXPECT_EQ(buildEngineArguments({}, nullptr, false), (std::vector<std::string>{"--decoration-layout="}));
}

// The executable finds its libraries in lib/ beside itself and carries the allocator that
// replaces malloc process-wide.
TEST(LauncherBinary, searchesLibBesideItselfAndLinksTheAllocator) {
  std::string command = std::string("readelf -d '") + TAVIK_BUNDLE_DIR + "/tavik_launcher'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string dynamic;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) dynamic += buffer;
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_NE(dynamic.find("(RUNPATH)            Library runpath: [$ORIGIN/lib]"), std::string::npos) << dynamic;
#ifdef TAVIK_LINKS_MIMALLOC
  EXPECT_NE(dynamic.find("libmimalloc.so"), std::string::npos) << dynamic;
#endif
}

std::string commandOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

// A moved bundle must not load libraries from the folder it was built in (a temporary folder
// another user could fill), and every binary carries the hardening of a Debian package.
TEST(LauncherBinary, everyBundleBinarySearchesOnlyBesideItselfAndIsHardened) {
  std::vector<std::string> binaries = {std::string(TAVIK_BUNDLE_DIR) + "/tavik_launcher"};
  GDir* dir = g_dir_open((std::string(TAVIK_BUNDLE_DIR) + "/lib").c_str(), 0, nullptr);
  ASSERT_NE(dir, nullptr);
  while (const char* name = g_dir_read_name(dir))
    if (g_str_has_suffix(name, ".so")) binaries.push_back(std::string(TAVIK_BUNDLE_DIR) + "/lib/" + name);
  g_dir_close(dir);
  ASSERT_GE(binaries.size(), 16u);  // launcher, engine, application and thirteen plug-ins
  for (const auto& binary : binaries) {
    const std::string dynamic = commandOutput("readelf -d '" + binary + "'");
    const std::string marker = "Library runpath: [";
    auto at = dynamic.find(marker);
    ASSERT_NE(at, std::string::npos) << binary;
    std::string runpath = dynamic.substr(at + marker.size(), dynamic.find(']', at) - at - marker.size());
    gchar** entries = g_strsplit(runpath.c_str(), ":", -1);
    for (gchar** e = entries; *e; ++e) EXPECT_TRUE(g_str_has_prefix(*e, "$ORIGIN")) << binary << ": " << runpath;
    g_strfreev(entries);
    EXPECT_NE(dynamic.find("BIND_NOW"), std::string::npos) << binary;
    EXPECT_NE(commandOutput("readelf -lW '" + binary + "'").find("GNU_RELRO"), std::string::npos) << binary;
  }
  // Stack guards and checked calls show in the application library's imports.
  const std::string imports = commandOutput(std::string("readelf --dyn-syms -W '") + TAVIK_BUNDLE_DIR +
                                            "/lib/libtavik_app.so'");
  EXPECT_NE(imports.find("__stack_chk_fail"), std::string::npos);
#ifdef TAVIK_FORTIFIED
  EXPECT_NE(imports.find("_chk@"), std::string::npos);
#endif
}
