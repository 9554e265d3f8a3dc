// The start-up sequence of the entry routine: every step that the first screen needs, in a
// fixed order, each finished (awaited) before the next begins.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "ui/log/logger.h"
#include "utils/assets/asset_bundle.h"

namespace frame {
class WindowFacility;
}
namespace provider {
class ApiProvider;
}
namespace public_learning {
class PublicLearningMode;
}
namespace app_links {
class ProgramAppLinks;
}

namespace startup {

struct StartStep {
  std::string name;
  std::function<async::Task<void>()> run;
};

struct StartOutcome {
  bool ok = true;
  std::string failedStep;
  std::string error;  // the error's text when a step threw
};

// Runs the steps in order; `onStep` hears each step's name before it runs. The first step that
// throws ends the sequence: "Start failed" is logged at level Error with the error, and the
// outcome names the step and carries the error's text.
async::Task<StartOutcome> runStartSequence(std::vector<StartStep> steps,
                                           std::function<void(const std::string&)> onStep = {});

// The program's printer of the root logger: every record goes to the console printer, which
// here also puts the error's text on a line of its own (so a failed start says why).
class FileLogPrinter : public ui::LogPrinter {
 public:
  // `output` as for `ui::CustomPrettyPrinter`; the default writes to stdout.
  explicit FileLogPrinter(ui::CustomPrettyPrinter::Output output = {});
  void onLog(const ui::LogRecord& record) override;

 private:
  ui::CustomPrettyPrinter _console;
};

// The fonts that ship beside the executable: files named "Roboto-…" form the family "Roboto",
// "NotoColorEmoji.ttf" is "TavikEmoji"; everything else is skipped.
struct BundledFonts {
  std::vector<std::string> roboto;
  std::optional<std::string> emoji;
  // Faces the design settings offer (the reading font), registered with the emoji.
  std::vector<std::string> others;
};
BundledFonts selectBundledFonts(const std::string& directory, const std::vector<std::string>& fileNames);
// <directory of the executable>/data/fonts.
std::string bundledFontDirectory();
// Starts reading fontconfig's configuration and font caches on a worker thread and registers
// the bundled faces of `directory` there (fontconfig keeps a cache of the directory, so that
// later starts parse no font file), so that the font step finds them ready instead of doing it
// itself; called first thing at start.
void prepareFontConfiguration(std::string directory = bundledFontDirectory());
// Makes the font map the program's text will use, on any thread before the entry routine; the
// font step makes it the main thread's default.
void prepareFontMap();
// Registers the bundled faces (or takes those the preparation registered), all before the first
// frame. A missing directory loads nothing. Throws when a Roboto face did not register; a
// missing emoji or reading face is logged as a warning.
async::Task<void> loadBundledLinuxFonts(std::string directory = bundledFontDirectory());

// Shows the window once it is ready; outside the locked (exam, public-learning) modes it may
// not be made smaller than 400 × 350.
void presentWindow(frame::WindowFacility& window);

// "app <version> <build number> linux".
std::string getAppVersion();

// The program's arguments for the log: quoted, with the value of every "c=" parameter (a
// sign-in link's ticket code) replaced by "***".
std::string loggedArguments(const std::vector<std::string>& arguments);

struct StartContext {
  std::vector<std::string> arguments;
  assets::AssetBundle* bundle = nullptr;  // the root bundle when null
  std::string fontDirectory = bundledFontDirectory();
  // Runs once the native window is ready (the last step arranges it).
  std::function<void()> onWindowReady;
  // The program's collaborators, built once by the entry routine before the steps run; the
  // steps that use them need them set.
  provider::ApiProvider* provider = nullptr;
  public_learning::PublicLearningMode* publicLearning = nullptr;
  app_links::ProgramAppLinks* links = nullptr;
};

// The steps in their order, with the names the start-up reports.
std::vector<StartStep> startSteps(StartContext context);

}  // namespace startup
