/*
 * Computes the window size and the engine's argument list from plain values, without touching GTK.
 */
#include "launcher_rules.h"

#include <algorithm>

namespace launcher {

WindowSize defaultWindowSize(std::optional<WindowSize> workArea) {
  if (!workArea) return kDefaultWindowSize;
  // Each side is capped separately: a work area of 1920 × 700 gives 1280 × 700.
  return {std::min(workArea->width, kDefaultWindowSize.width), std::min(workArea->height, kDefaultWindowSize.height)};
}

std::vector<std::string> buildEngineArguments(const std::vector<std::string>& saved, const char* decorationLayout,
                                              bool composited) {
  std::vector<std::string> arguments = saved;
  arguments.push_back(std::string("--decoration-layout=") + (decorationLayout ? decorationLayout : ""));
  if (composited) arguments.emplace_back("--composited");
  return arguments;
}

}  // namespace launcher
