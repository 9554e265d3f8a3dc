#include "launcher_rules.h"

#include <gtest/gtest.h>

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
  EXPECT_NE(dynamic.find("libmimalloc.so"), std::string::npos) << dynamic;
}
