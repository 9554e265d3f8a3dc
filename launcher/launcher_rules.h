// The launcher's decisions that need no display: the default window size and the
// argument list handed to the engine.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace launcher {

struct WindowSize {
  int width;
  int height;
  bool operator==(const WindowSize&) const = default;
};

inline constexpr WindowSize kDefaultWindowSize{1280, 720};

// The smaller of the work area and 1280 × 720 in each direction; without a monitor, 1280 × 720.
WindowSize defaultWindowSize(std::optional<WindowSize> workArea);

// The saved command-line arguments, then "--decoration-layout=" + layout (empty when unset),
// then "--composited" on a composited screen.
std::vector<std::string> buildEngineArguments(const std::vector<std::string>& saved, const char* decorationLayout,
                                              bool composited);

}  // namespace launcher
