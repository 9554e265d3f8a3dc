/*
 * Captures what the log printer emits and checks the pieces: which records pass the level, how a
 * line is built and what follows it. The fixture installs a capturing printer as the root printer,
 * so loggers made in its tests reach it without being told. The other tests call a printer
 * directly and leave the global logger alone.
 */
#include "ui/log/logger.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

struct Console {
  std::vector<std::string> outputs;
  std::shared_ptr<ui::CustomPrettyPrinter> printer() {
    // The callback keeps a pointer to this Console, so the Console must outlive every use of the
    // printer.
    return std::make_shared<ui::CustomPrettyPrinter>([this](std::string_view s) { outputs.emplace_back(s); });
  }
};

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Logger::setRootLevel(ui::LogLevel::info);
    ui::Logger::setRootPrinter(console.printer());
  }
  // The root printer is global and would otherwise go on pointing into the console that dies with
  // this fixture.
  void TearDown() override { ui::Logger::setRootPrinter(std::make_shared<ui::CustomPrettyPrinter>()); }
  Console console;
};

TEST_F(LoggerTest, debugIsDroppedAndInfoPrintsSymbolTimeAndMessage) {
  ui::Logger log("test");
  log.debug("hidden");
  log.info("Hallo");
  ASSERT_EQ(console.outputs.size(), 1u);
  // regex_match must cover the whole output, so a trailing line break or extra text would fail
  // here.
  EXPECT_TRUE(std::regex_match(console.outputs[0], std::regex("\U0001F47B [0-2][0-9]:[0-5][0-9]:[0-6][0-9] Hallo")))
      << console.outputs[0];
}

TEST_F(LoggerTest, aStackTraceIsAFurtherOutputAndTheErrorObjectIsNotPrinted) {
  ui::Logger log("test");
  log.error("Start failed", std::string("the error"), std::string("#0 main\n#1 start"));
  log.error("plain", std::string("the error"));
  // The first call gives two outputs, line and trace, and the second gives one, as it has no
  // trace.
  ASSERT_EQ(console.outputs.size(), 3u);
  EXPECT_EQ(console.outputs[0].rfind("\u203C\uFE0F ", 0), 0u);
  EXPECT_EQ(console.outputs[0].find("the error"), std::string::npos);
  EXPECT_EQ(console.outputs[1], "#0 main\n#1 start");
  EXPECT_EQ(console.outputs[2].substr(console.outputs[2].size() - 5), "plain");
}

TEST(CustomPrettyPrinter, askedForTheErrorItPrintsItsTextOnTheSecondLineBeforeTheTrace) {
  std::vector<std::string> outputs;
  ui::CustomPrettyPrinter printer([&outputs](std::string_view s) { outputs.emplace_back(s); },
                                  ui::CustomPrettyPrinter::ErrorText::secondLine);
  ui::LogRecord record{ui::LogLevel::error, "Start failed", "main", 0, std::string("disk full"), std::string("#0 main")};
  printer.onLog(record);
  ASSERT_EQ(outputs.size(), 3u);
  EXPECT_TRUE(outputs[0].ends_with(" Start failed")) << outputs[0];
  EXPECT_EQ(outputs[1], "disk full");
  EXPECT_EQ(outputs[2], "#0 main");

  outputs.clear();
  // Without error and trace, even the mode that prints error text emits the message line alone.
  record.error.reset();
  record.stackTrace.reset();
  printer.onLog(record);
  EXPECT_EQ(outputs.size(), 1u);
}

TEST(CustomPrettyPrinter, eachLevelHasItsSymbol) {
  EXPECT_EQ(ui::CustomPrettyPrinter::prefixOf(ui::LogLevel::debug), "\U0001F41B ");
  EXPECT_EQ(ui::CustomPrettyPrinter::prefixOf(ui::LogLevel::info), "\U0001F47B ");
  EXPECT_EQ(ui::CustomPrettyPrinter::prefixOf(ui::LogLevel::warning), "\u26A0\uFE0F ");
  EXPECT_EQ(ui::CustomPrettyPrinter::prefixOf(ui::LogLevel::error), "\u203C\uFE0F ");
  // The two values that serve as thresholds share one symbol of their own.
  EXPECT_EQ(ui::CustomPrettyPrinter::prefixOf(ui::LogLevel::all), "\U0001F914 ");
  EXPECT_EQ(ui::CustomPrettyPrinter::prefixOf(ui::LogLevel::off), "\U0001F914 ");
}

}  // namespace
