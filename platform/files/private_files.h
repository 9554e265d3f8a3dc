// Files and folders that only their owner may read. What the program keeps (answers, trips with
// their positions, signatures, queued requests, pictures) is the user's own; the process umask
// (often 022) would leave it readable by every local account.
#pragma once

#include <string>

namespace files {

// Creates `directory` with its missing parents as 0700, and takes group and other access off
// `directory` itself when it exists already. False when it cannot be made.
bool makePrivateDirectory(const std::string& directory);

// Creates `path` empty as 0600 when it is missing, and takes group and other access off it when it
// exists. The folder must exist. False when it can neither be made nor changed.
bool makePrivateFile(const std::string& path);

}  // namespace files
