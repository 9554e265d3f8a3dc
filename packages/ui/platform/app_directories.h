// Where the program keeps its per-user files.
#pragma once

#include <string>

namespace ui {

// The application-support directory: $XDG_DATA_HOME/<application id> (created on demand by
// those who write into it).
std::string applicationSupportDirectory();

}  // namespace ui
