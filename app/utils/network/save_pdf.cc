/*
 * Runs one save from dialog to opened document, turning a file URI into a plain path on the way
 * and gathering whatever is thrown into one log line at the end.
 */
#include "utils/network/save_pdf.h"

#include <gio/gio.h>

#include <exception>
#include <optional>

#include "ui/log/logger.h"
#include "ui/platform/file_access.h"

namespace network {

namespace {

const ui::Logger kSavePdfLog("pdf");

std::string pathOfUri(const std::string& uri) {
  g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
  g_autofree char* path = g_file_get_path(file);
  return path ? path : uri;
}

}  // namespace

async::Task<void> downloadAndSavePdf(std::string bytes, std::string name) {
  std::optional<std::string> failure;
  try {
    // Named first: a temporary with a destructor inside co_await is destroyed twice by GCC 12.
    ui::SaveFileRequest request{name, "pdf", "application/pdf"};
    auto saving = ui::saveFileAs(std::move(request), std::move(bytes));
    std::optional<std::string> path = co_await std::move(saving);
    // No path, or an empty one, means there is nothing to open; the log line below still runs.
    if (path && !path->empty()) {
      if (path->rfind("file://", 0) == 0) *path = pathOfUri(*path);
      auto opening = ui::openFile(*path);
      const ui::OpenResult opened = co_await std::move(opening);
      kSavePdfLog.info("OpenFile: " + std::string(ui::openResultTypeName(opened.type)) + " – " + opened.message);
    }
    kSavePdfLog.info("Saved file to path " + (path ? *path : std::string("null")));
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "unknown error";
  }
  if (failure) kSavePdfLog.error("Save failed: " + *failure, *failure);
}

}  // namespace network
