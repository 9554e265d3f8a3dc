// Whole-file writes that readers (in this or another process) never see half done.
#pragma once

#include <optional>
#include <string>

namespace ui {

// Writes `contents` to a new temporary file beside `path` (mode 0600), flushes it to disk and
// renames it over `path`, then flushes the directory. Creates the directory (0700) if needed.
// Blocking: call it on a worker thread. Returns an error text on failure, nothing on success;
// on failure `path` keeps its old contents.
std::optional<std::string> writeFileAtomicallyOnWorker(const std::string& path, const std::string& contents);

// Removes the temporary files beside `path` that writers left when they were killed mid-write:
// those whose process no longer runs. Blocking: call it on a worker thread.
void removeStaleTempFilesOnWorker(const std::string& path);

// Reads the whole file. Nothing when it does not exist; throws std::system_error for any
// other failure. Blocking: call it on a worker thread.
std::optional<std::string> readFileOnWorker(const std::string& path);

}  // namespace ui
