// The signed-in seeded student's data provider over the platform server (catalogue, progress
// and education loaded), a window to show cards in, and a recording stand-in for the links the
// home page gives the learning tab.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "intl/intl_localizations.h"
#include "platform/async/clock.h"
#include "provider/api/api_provider.h"
#include "server_process.h"
#include "signed_in_executor.h"
#include "ui/preferences/preference.h"
#include "ui_harness.h"
#include "utils/network/dio.h"
#include "widgets/home/learning_tab_links.h"

namespace home_test {

template <typename T>
T run(async::Task<T> task) {
  return async::runUntilDone(std::move(task));
}

inline ui_test::UiHarness& display() {
  static ui_test::UiHarness* harness = new ui_test::UiHarness(900, 1000);
  return *harness;
}

inline void openPreferences(const std::string& name) {
  static bool done = false;
  if (done) return;
  done = true;
  display();  // opens the display the texts bind to
  const std::string dir = (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))).string();
  std::filesystem::remove_all(dir);
  ui::Preference::resetForTesting({dir + "/preferences.json", std::make_shared<ui::MemorySecretStore>()});
  run(ui::Preference::init());
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
}

// What the links were asked to open, in order.
struct RecordingLinks {
  std::vector<home::QuestionOverviewRequest> overviews;
  int savedQuestions = 0;
  struct Selection {
    records::List<models::V2ExamModel> models;
    bool preselect = false;
  };
  std::vector<Selection> selections;
  struct Exam {
    records::List<models::V2ExamModel> models;
    records::List<models::V2ExamQuestion> questions;
  };
  std::vector<Exam> exams;

  home::LearningTabLinks links() {
    home::LearningTabLinks l;
    l.openQuestionOverview = [this](home::QuestionOverviewRequest r) { overviews.push_back(std::move(r)); };
    l.openSavedQuestions = [this] { ++savedQuestions; };
    l.openExamModelsSelection = [this](records::List<models::V2ExamModel> m, bool p) {
      selections.push_back({std::move(m), p});
    };
    l.startExam = [this](records::List<models::V2ExamModel> m, records::List<models::V2ExamQuestion> q) {
      exams.push_back({std::move(m), std::move(q)});
    };
    return l;
  }
};

class SignedIn : public ::testing::Test {
 protected:
  // 15 Dec 2026, noon UTC: the seeded answers are recent.
  static constexpr std::int64_t kNow = 1'797'336'000'000'000;

  static void SetUpTestSuite() { openPreferences("home-widgets-test"); }

  SignedIn() : provider((clock.setWallTime(kNow), executor()), clock) {
    run(provider.getV2Student());
    run(provider.getV2Languages());
    run(provider.getV2StudentQuestionCatalogs());
    run(provider.getV2StudentQuestionProgress());
    run(provider.getV2StudentEducation());
  }
  ~SignedIn() override { network::resetRequestStamps(); }

  std::shared_ptr<network::DioParser> executor() { return server_test::signedInExecutor(server); }

  server_test::ServerProcess server;
  async::ManualClock clock;
  provider::ApiProvider provider;
  RecordingLinks recorded;
};

}  // namespace home_test
