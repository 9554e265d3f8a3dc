/*
 * Checks which files may be opened and what the caller learns when opening fails. The save dialog
 * and the launcher are replaced by callbacks, so no window or viewer appears. Saving a file is
 * what later allows it to be opened, so the save has to come first.
 */
#include "ui/platform/file_access.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/async/task.h"

namespace {

class FileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    g_autofree char* made = g_dir_make_tmp("file-access-XXXXXX", nullptr);
    directory = made;
  }
  void TearDown() override {
    // Both hooks are global, and the test's callbacks refer to its local variables, so they must
    // go before the next test.
    ui::setSaveDialogForTesting({});
    ui::setFileLauncherForTesting({});
    // g_rmdir removes only an empty directory, so the files go first; removing one that was never
    // made just fails quietly.
    for (const char* name : {"/stray.pdf", "/saved.pdf"}) g_remove((directory + name).c_str());
    g_rmdir(directory.c_str());
  }
  std::string directory;
};

TEST_F(FileAccess, opensOnlyExistingFilesTheUserSaved) {
  const std::string stray = directory + "/stray.pdf";
  ASSERT_TRUE(g_file_set_contents(stray.c_str(), "%PDF", -1, nullptr));
  // Nothing is launched for these: the checks come before the desktop is asked.
  auto result = async::runUntilDone(ui::openFile(stray));
  EXPECT_EQ(result.type, ui::OpenResultType::permissionDenied);
  result = async::runUntilDone(ui::openFile(directory + "/missing.pdf"));
  EXPECT_EQ(result.type, ui::OpenResultType::fileNotFound);

  const std::string saved = directory + "/saved.pdf";
  ui::setSaveDialogForTesting([&](const ui::SaveFileRequest&) { return std::optional<std::string>(saved); });
  EXPECT_EQ(async::runUntilDone(ui::saveFileAs({"saved", "pdf", "application/pdf"}, "%PDF-1.4")), saved);
  std::string launched;
  ui::setFileLauncherForTesting([&](const std::string& uri) -> std::optional<std::string> {
    launched = uri;
    return std::string("no viewer");
  });
  // The same file through another spelling of its path is still the one the user saved.
  result = async::runUntilDone(ui::openFile(directory + "/./saved.pdf"));
  EXPECT_EQ(result.type, ui::OpenResultType::error);
  EXPECT_EQ(result.message, "no viewer");
  g_autofree char* uri = g_filename_to_uri(saved.c_str(), nullptr, nullptr);
  // The launcher gets the URI of the plain path, without the "/./" that the caller passed.
  EXPECT_EQ(launched, uri);
}

}  // namespace
