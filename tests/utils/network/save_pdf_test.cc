/*
 * Follows a PDF from the download to the saved and opened file. The bytes come from a server
 * process through the API table, while the save dialog and the file launcher are replaced by
 * functions that record what they are given. The log is captured as well, because saving reports
 * cancellation and failure there and not by an exception. Dialog, launcher, log printer and
 * request stamps are shared by the process, so the fixture sets them and puts them back.
 */
#include "utils/network/save_pdf.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "provider/api_base/api_provider_base.h"
#include "server_process.h"
#include "ui/log/logger.h"
#include "ui/platform/file_access.h"
#include "utils/network/dio.h"
#include "utils/network/dio_parser.h"

namespace {

// Collects log messages in place of printing them. The search is by beginning, so a check can
// leave out a changing rest such as a path or an error text.
class Lines : public ui::LogPrinter {
 public:
  void onLog(const ui::LogRecord& record) override { lines.push_back(record.message); }
  bool has(const std::string& start) const {
    for (const auto& line : lines)
      if (line.rfind(start, 0) == 0) return true;
    return false;
  }
  std::vector<std::string> lines;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SavePdf : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& stamps = network::requestStamps();
    stamps.languageCode = [] { return std::string("de"); };
    stamps.authToken = [] { return std::optional<std::string>(server_test::kLukasToken); };
    stamps.appVersion = []() -> async::Task<std::string> { co_return "app 1.0.0 7 linux"; };
    stamps.apiEndpoints = [this] { return std::vector<std::string>{server.url("")}; };
    ui::Logger::setRootPrinter(log);
    // Records the address instead of starting a program. With this empty result the first test
    // sees "OpenFile: done" in the log.
    ui::setFileLauncherForTesting([this](const std::string& uri) -> std::optional<std::string> {
      launched.push_back(uri);
      return std::nullopt;
    });
    g_autofree char* made = g_dir_make_tmp("save-pdf-XXXXXX", nullptr);
    directory = made;
  }
  void TearDown() override {
    network::resetRequestStamps();
    // The dialog functions capture local variables of the tests, and the launcher captures this
    // fixture, so neither may stay installed.
    ui::setSaveDialogForTesting({});
    ui::setFileLauncherForTesting({});
    ui::Logger::setRootPrinter(std::make_shared<ui::CustomPrettyPrinter>());
    // g_rmdir removes only an empty directory, so the files go first; a test lists in written what
    // it creates.
    for (const auto& file : written) g_remove(file.c_str());
    g_rmdir(directory.c_str());
  }
  std::string download() {
    api_base::ApiProviderBase table(
        std::make_shared<network::DioParser>(network::buildBaseDio(), std::vector<std::string>{server.url("")}));
    auto bytes = async::runUntilDone(table.getV2StudentLogbookRangePdf());
    // A missing answer becomes an empty string, which the check for the PDF header in the test
    // then catches.
    return bytes ? *bytes : std::string();
  }

  server_test::ServerProcess server;
  std::shared_ptr<Lines> log = std::make_shared<Lines>();
  std::vector<std::string> launched;
  std::vector<std::string> written;
  std::string directory;
};

TEST_F(SavePdf, savesTheDownloadedDocumentWhereChosenAndOpensThatFile) {
  const std::string pdf = download();
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
  // Blanks, brackets and dots test that the name reaches the dialog unchanged, and that ".2026" is
  // not taken for an extension.
  const std::string name = "Fahrtenbuch (Lukas Berger) 15.12.2026";
  const std::string path = directory + "/" + name + ".pdf";
  written.push_back(path);
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  struct Case {
    const char* name;
    std::string answer;  // what the dialog gives back
  };
  // The dialog may answer with a path or a file URI. Both must lead to the same file and to the
  // same launched URI, in which the blanks are escaped.
  for (const Case& each : {Case{"a plain path", path}, Case{"a file URI", uri}}) {
    SCOPED_TRACE(each.name);
    launched.clear();
    log->lines.clear();
    // Removes the file of the previous round, which would otherwise let the second case pass
    // without writing anything.
    g_remove(path.c_str());
    ui::SaveFileRequest asked;
    ui::setSaveDialogForTesting([&](const ui::SaveFileRequest& request) -> std::optional<std::string> {
      asked = request;
      return each.answer;
    });
    async::runUntilDone(network::downloadAndSavePdf(pdf, name));
    EXPECT_EQ(asked.name, name) << "the name goes to the dialog unchanged";
    EXPECT_EQ(asked.extension, "pdf");
    EXPECT_EQ(asked.mimeType, "application/pdf");
    EXPECT_EQ(readFile(path), pdf);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], uri);
    EXPECT_TRUE(log->has("OpenFile: done"));
    EXPECT_TRUE(log->has("Saved file to path " + path));
  }
}

TEST_F(SavePdf, cancelOrAFailedWriteOpensNothingAndEndsNormally) {
  // An empty result stands for a cancelled dialog. The line about the saved file is logged even
  // then, so it alone does not prove that a file exists.
  ui::setSaveDialogForTesting([](const ui::SaveFileRequest&) { return std::optional<std::string>(); });
  EXPECT_NO_THROW(async::runUntilDone(network::downloadAndSavePdf("%PDF-1.4", "Rechnung")));
  EXPECT_TRUE(launched.empty());
  EXPECT_TRUE(log->has("Saved file to path"));
  EXPECT_FALSE(log->has("Save failed: "));

  // The parent folder does not exist, so opening the file for writing fails. The call still ends
  // normally, and the failure shows only in the log.
  const std::string missing = directory + "/no-such-folder/Rechnung.pdf";
  ui::setSaveDialogForTesting([&](const ui::SaveFileRequest&) { return std::optional<std::string>(missing); });
  EXPECT_NO_THROW(async::runUntilDone(network::downloadAndSavePdf("%PDF-1.4", "Rechnung")));
  EXPECT_TRUE(launched.empty());
  EXPECT_TRUE(log->has("Save failed: "));
  EXPECT_FALSE(g_file_test(missing.c_str(), G_FILE_TEST_EXISTS));
}

}  // namespace
