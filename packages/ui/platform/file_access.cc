#include "ui/platform/file_access.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <coroutine>
#include <mutex>
#include <set>
#include <stdexcept>

#include "platform/async/gio_async.h"

namespace ui {

namespace {

// Guards the set below; rememberUserFile and isUserFile hold it for the whole lookup or insertion.
std::mutex gUserFilesMutex;
std::set<std::string>& userFiles() {
  static std::set<std::string> files;
  return files;
}

// Makes the path absolute and removes "." and "..", so that "/tmp/a/../b.txt" and "/tmp/b.txt" are
// one entry. Symbolic links are not resolved: a link and its target count as different files.
std::string canonical(const std::string& path) {
  g_autofree char* name = g_canonicalize_filename(path.c_str(), nullptr);
  return name;
}

std::function<std::optional<std::string>(const SaveFileRequest&)>& saveDialogSeam() {
  static std::function<std::optional<std::string>(const SaveFileRequest&)> seam;
  return seam;
}

std::function<std::optional<std::string>(const std::string&)>& launcherSeam() {
  static std::function<std::optional<std::string>(const std::string&)> seam;
  return seam;
}

// The file a chooser's answer names: a "file://" URI or a plain path.
GFile* fileOf(const std::string& chosen) {
  if (g_str_has_prefix(chosen.c_str(), "file://")) return g_file_new_for_uri(chosen.c_str());
  return g_file_new_for_path(chosen.c_str());
}

// Null when none of the program's windows is active; the dialog then opens without a parent. The
// list is freed, but the windows in it are only borrowed.
GtkWindow* activeWindow() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* each = windows; each; each = each->next)
    if (gtk_window_is_active(GTK_WINDOW(each->data))) found = GTK_WINDOW(each->data);
  g_list_free(windows);
  return found;
}

// The save dialog's answer, shared with its response handler: the dialog may answer after the
// waiting task is gone.
struct SaveDialogCall {
  // Set while a coroutine is suspended on the dialog. The record is freed by await_resume when the
  // answer is taken, or by onResponse when the awaiter went away first.
  std::coroutine_handle<> waiter;
  bool answered = false;
  bool abandoned = false;
  std::optional<std::string> chosen;

  static void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* call = static_cast<SaveDialogCall*>(data);
    // Other responses leave `chosen` empty, which saveFileAs returns as a cancel.
    if (response == GTK_RESPONSE_ACCEPT) {
      g_autoptr(GFile) file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
      if (file) {
        g_autofree char* path = g_file_get_path(file);
        if (path) call->chosen = path;
      }
    }
    // Drops the reference that showSaveDialog got on creation; the chosen file has already been
    // read from the dialog.
    g_object_unref(dialog);
    if (call->abandoned) {
      delete call;
      return;
    }
    call->answered = true;
    // Resuming runs await_resume, which deletes `call`. The handle is therefore taken out first,
    // and nothing may touch `call` after this line.
    if (auto handle = std::exchange(call->waiter, nullptr)) handle.resume();
  }
};

struct SaveDialogAwaiter {
  SaveDialogCall* call;
  bool await_ready() const noexcept { return call->answered; }
  void await_suspend(std::coroutine_handle<> handle) noexcept { call->waiter = handle; }
  // Moves the answer out before freeing the record, and nulls `call` so that the destructor leaves
  // the freed memory alone.
  std::optional<std::string> await_resume() {
    auto chosen = std::move(call->chosen);
    delete std::exchange(call, nullptr);
    return chosen;
  }
  // Reached with `call` still set when the coroutine is destroyed while it waits. The dialog stays
  // open, and its later response finds the flag and frees the record instead of resuming a dead
  // coroutine.
  ~SaveDialogAwaiter() {
    if (call) call->abandoned = true;
  }
};

SaveDialogAwaiter showSaveDialog(const SaveFileRequest& request) {
  auto* call = new SaveDialogCall;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(nullptr, activeWindow(), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr,
                                                             nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // Name "report" with extension "pdf" is offered as "report.pdf".
  gtk_file_chooser_set_current_name(chooser, (request.name + "." + request.extension).c_str());
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_add_mime_type(filter, request.mimeType.c_str());
  gtk_file_filter_set_name(filter, request.mimeType.c_str());
  gtk_file_chooser_add_filter(chooser, filter);
  g_signal_connect(dialog, "response", G_CALLBACK(SaveDialogCall::onResponse), call);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  // Built directly in the caller's variable. A copy would be harmful, because the destructor of
  // the spare one would mark the call abandoned.
  return SaveDialogAwaiter{call};
}

// Writes through a temporary file and a rename, so a failed write leaves no half file.
std::optional<std::string> writeFile(const std::string& chosen, const std::string& bytes) {
  g_autoptr(GFile) file = fileOf(chosen);
  g_autoptr(GError) error = nullptr;
  // Makes no backup (FALSE). With REPLACE_DESTINATION a symbolic link at the chosen place is
  // itself replaced rather than followed.
  if (!g_file_replace_contents(file, bytes.data(), bytes.size(), nullptr, FALSE, G_FILE_CREATE_REPLACE_DESTINATION, nullptr,
                               nullptr, &error))
    return std::string(error->message);
  return std::nullopt;
}

}  // namespace

void rememberUserFile(const std::string& path) {
  std::lock_guard lock(gUserFilesMutex);
  userFiles().insert(canonical(path));
}

bool isUserFile(const std::string& path) {
  std::lock_guard lock(gUserFilesMutex);
  return userFiles().count(canonical(path)) > 0;
}

void setSaveDialogForTesting(std::function<std::optional<std::string>(const SaveFileRequest&)> chooser) {
  saveDialogSeam() = std::move(chooser);
}

void setFileLauncherForTesting(std::function<std::optional<std::string>(const std::string& uri)> launcher) {
  launcherSeam() = std::move(launcher);
}

async::Task<std::optional<std::string>> saveFileAs(SaveFileRequest request, std::string bytes) {
  std::optional<std::string> chosen;
  if (saveDialogSeam()) chosen = saveDialogSeam()(request);
  else {
    // A named local lives in the coroutine frame, so destroying the waiting task runs the
    // awaiter's destructor.
    auto dialog = showSaveDialog(request);
    chosen = co_await dialog;
  }
  if (!chosen || chosen->empty()) co_return chosen;
  // The target is copied because `chosen` is still needed for the error text and the result; the
  // bytes are moved.
  auto job = [target = *chosen, content = std::move(bytes)] { return writeFile(target, content); };
  const auto failed = co_await async::runOnWorker(std::move(job));
  if (failed) throw std::runtime_error("Could not write " + *chosen + ": " + *failed);
  // The answer may be a URI, so it is turned into a local path before it is remembered. This
  // happens only after a successful write, and a place without a local path is not recorded.
  g_autoptr(GFile) file = fileOf(*chosen);
  g_autofree char* path = g_file_get_path(file);
  if (path) rememberUserFile(path);
  co_return chosen;
}

std::string_view openResultTypeName(OpenResultType type) {
  switch (type) {
    case OpenResultType::done: return "done";
    case OpenResultType::fileNotFound: return "fileNotFound";
    case OpenResultType::noAppToOpen: return "noAppToOpen";
    case OpenResultType::permissionDenied: return "permissionDenied";
    case OpenResultType::error: return "error";
  }
  return "error";
}

// Checks that the file exists before checking that it is known, so a remembered file that was
// deleted since reports fileNotFound. A directory gets the same answer, as it is not a regular
// file.
async::Task<OpenResult> openFile(std::string path) {
  if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
    co_return OpenResult{OpenResultType::fileNotFound, "the file does not exist"};
  if (!isUserFile(path)) co_return OpenResult{OpenResultType::permissionDenied, "not a file the user saved or chose"};
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree char* uriText = g_file_get_uri(file);
  const std::string uri = uriText;
  if (launcherSeam()) {
    const auto failed = launcherSeam()(uri);
    co_return failed ? OpenResult{OpenResultType::error, *failed} : OpenResult{OpenResultType::done, "done"};
  }
  // The lambda may refer to `uri` because the string lives in the coroutine frame across the wait.
  auto result = co_await async::gio([&uri](GAsyncReadyCallback callback, gpointer data) {
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, callback, data);
  });
  g_autoptr(GError) error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result.get(), &error)) co_return OpenResult{OpenResultType::done, "done"};
  // Both codes are reported as having no application for the file; errors matched by neither test
  // end up as a plain error.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
    co_return OpenResult{OpenResultType::noAppToOpen, error->message};
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED))
    co_return OpenResult{OpenResultType::permissionDenied, error->message};
  co_return OpenResult{OpenResultType::error, error->message};
}

}  // namespace ui
