// Saving bytes where the user chooses, and opening a file with the desktop's default
// application. Only files the user chose or this program saved may be opened: a stray path
// could name anything.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/task.h"

namespace ui {

void rememberUserFile(const std::string& path);
bool isUserFile(const std::string& path);

struct SaveFileRequest {
  // The name offered in the dialog, without the extension.
  std::string name;
  std::string extension;
  std::string mimeType;
};

// Asks for a place with the desktop's save dialog (the name offered is name + "." + extension),
// writes `bytes` there and returns the path; none when the user cancelled. Throws
// std::runtime_error when the file cannot be written.
async::Task<std::optional<std::string>> saveFileAs(SaveFileRequest request, std::string bytes);

// Stands in for the desktop's save dialog (tests): gets the request, returns the chosen path or
// a URI, or none for a cancel. An empty function restores the dialog.
void setSaveDialogForTesting(std::function<std::optional<std::string>(const SaveFileRequest&)> chooser);

enum class OpenResultType { done, fileNotFound, noAppToOpen, permissionDenied, error };
std::string_view openResultTypeName(OpenResultType type);

struct OpenResult {
  OpenResultType type;
  std::string message;
};

// Opens a plain file path with the default application for its type, through GIO (never a
// shell). Never throws: every failure comes back as the result.
async::Task<OpenResult> openFile(std::string path);

// Stands in for the GIO launch (tests): gets the file's URI, returns an error text or none.
void setFileLauncherForTesting(std::function<std::optional<std::string>(const std::string& uri)> launcher);

}  // namespace ui
