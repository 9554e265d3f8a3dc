#include "launcher_rules.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>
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
      // clang-format off
      {WindowSize{1920, 1080}, {1280, 720}},
      {WindowSize{1024, 600}, {1024, 600}},
      {WindowSize{1366, 700}, {1280, 700}},
      {WindowSize{800, 1200}, {800, 720}},
      {std::nullopt, {1280, 720}},
      // clang-format on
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
    const std::string segments = commandOutput("readelf -lW '" + binary + "'");
    EXPECT_NE(segments.find("GNU_RELRO"), std::string::npos) << binary;
    // One object without its stack note would make the whole stack executable.
    auto stack = segments.find("GNU_STACK");
    ASSERT_NE(stack, std::string::npos) << binary;
    std::istringstream line(segments.substr(stack, segments.find('\n', stack) - stack));
    std::vector<std::string> fields{std::istream_iterator<std::string>(line), {}};
    ASSERT_EQ(fields.size(), 8u) << binary;
    EXPECT_EQ(fields[6], "RW") << binary;
  }
  // Stack guards and checked calls show in the application library's imports.
  const std::string imports = commandOutput(std::string("readelf --dyn-syms -W '") + TAVIK_BUNDLE_DIR +
                                            "/lib/libtavik_app.so'");
  EXPECT_NE(imports.find("__stack_chk_fail"), std::string::npos);
#ifdef TAVIK_FORTIFIED
  EXPECT_NE(imports.find("_chk@"), std::string::npos);
#endif
}

// Every file compiled here carries the control-flow protection marking (indirect-branch targets
// and shadow-stack use). The linked binaries cannot show it on this system: the C library's
// start files (crti.o, crtn.o) carry none, and the linker marks its output only when every
// input is marked.
TEST(LauncherBinary, everyCompiledFileIsBuiltWithControlFlowProtection) {
  std::vector<std::string> objects;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TAVIK_BINARY_DIR)) {
    const std::string path = entry.path().string();
    // Objects of targets only: CMake's own compiler probes are built without the project's flags.
    if (entry.is_regular_file() && entry.path().extension() == ".o" && path.find(".dir/") != std::string::npos)
      objects.push_back(path);
  }
  ASSERT_GT(objects.size(), 100u);
  std::vector<std::string> unmarked;
  for (std::size_t first = 0; first < objects.size(); first += 200) {
    std::string command = "readelf -n";
    for (std::size_t i = first; i < std::min(objects.size(), first + 200); ++i) command += " '" + objects[i] + "'";
    const std::string notes = commandOutput(command + " 2>&1");
    // With several files readelf heads each one's notes with "File: <path>".
    for (std::size_t at = notes.find("File: "); at != std::string::npos;) {
      const std::size_t next = notes.find("\nFile: ", at);
      const std::string block = notes.substr(at, next == std::string::npos ? std::string::npos : next - at);
      if (block.find("x86 feature: IBT, SHSTK") == std::string::npos)
        unmarked.push_back(block.substr(6, block.find('\n') - 6));
      at = next == std::string::npos ? next : next + 1;
    }
  }
  EXPECT_TRUE(unmarked.empty()) << unmarked.size() << " unmarked, first: " << unmarked.front();
}
