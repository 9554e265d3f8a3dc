// The rules of the exam-computer home: the open exams following the server's exam-computer
// channel, the supervisor's buttons behind the administrator password, and a student's way from
// a card through the birthday check and the greeting into the exam. Without a display.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/models/catalog.h"
#include "models/models/learning.h"
#include "models/records/instant.h"
#include "platform/async/clock.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/randomness/random_source.h"
#include "screens/exam_computer/exam_home_rules.h"

namespace provider {
class ApiProvider;
}

namespace exam_computer {

// What an open session's exam starts with.
struct OfficialExamStart {
  records::List<models::V2ExamModel> examModels;
  // Each model's drawn set, joined in the models' order.
  records::List<models::V2ExamQuestion> questions;
  // The session the server holds open, so that no new one is created.
  std::shared_ptr<models::V2LearningSession> openLearningSession;
};

// The screens the home opens that belong to others; the program connects them.
struct ExamHomeRoutes {
  // "Manuelle Prüfung": the exam-model selection over these models, none preselected, whose
  // start begins an official exam at once.
  std::function<void(records::List<models::V2ExamModel>)> chooseModelsAndStart;
  // Replaces the greeting by the session screen in the official exam layout, session type
  // "simulated_exam".
  std::function<void(OfficialExamStart)> startOfficialExam;
};

struct ExamHomeServices {
  // The API base address; the exam-computer socket uses it in the web-socket scheme.
  std::string apiBase;
  // The screen wake lock.
  std::function<void()> keepScreenOn;
  std::function<void(int status)> exitProgram;
  // An unknown or empty language selects German.
  std::function<void(const std::string& languageID)> setLanguage;
  randomness::RandomSource* random = nullptr;
  async::Clock* clock = nullptr;

  static ExamHomeServices standard();
};

// Shared: a running fetch or start keeps it alive while the home goes away.
class ExamHomeController : public std::enable_shared_from_this<ExamHomeController> {
 public:
  static constexpr async::Duration kReloadAfterStart = std::chrono::seconds(5);

  class Ui {
   public:
    virtual ~Ui() = default;
    // The administrator-password dialog; true on the right password.
    virtual async::Task<bool> askPassword() = 0;
    virtual void openSettings() = 0;
    virtual void showFailure(std::exception_ptr failure) = 0;
    // The date entry "Geburtsdatum"; none when cancelled.
    virtual async::Task<std::optional<records::Instant>> askBirthday() = 0;
    // "Falsches Geburtsdatum, bitte versuche es erneut." for 5 seconds.
    virtual void showWrongBirthday() = 0;
    virtual void openGreeting(OpenExam exam, records::List<models::V2ExamModel> models) = 0;
  };

  ExamHomeController(provider::ApiProvider& provider, ExamHomeRoutes routes, ExamHomeServices services,
                     std::shared_ptr<Ui> ui);

  // Once after the first build: the socket with the stored token, German, the list, the
  // computer's current session dropped on the server, and a fetch per refresh event.
  void firstBuild();
  // The home is shown again after a page above it closed.
  void shownAgain();
  // The home went away: no refresh event and no pending reload fetches any more.
  void stop();

  // The open sessions, then the wake lock; a failure shows the error dialog and keeps the list.
  async::Task<void> fetchData();
  // The power button: ends the program, after the password when the record asks for it.
  async::Task<void> signOff();
  // The settings button: always behind the password.
  async::Task<void> openSettings();
  // A card: the birthday check when asked for, the session's language, the greeting.
  async::Task<void> cardClicked(OpenExam exam);
  // The greeting's "Prüfung starten": draws each model's set and starts the exam; the list is
  // fetched again 5 seconds later, so that the started session leaves it.
  void startExam(const OpenExam& exam);
  void manualExam();

  // A "refresh-learning-sessions" event: a fetch, coalesced (one running, one pending).
  void refreshFromSocket();

  std::vector<OpenExam> exams() const;
  records::List<models::V2ExamModel> modelsOf(const OpenExam& exam) const;
  std::string modelsLine(const OpenExam& exam) const;

 private:
  provider::ApiProvider& _provider;
  ExamHomeRoutes _routes;
  ExamHomeServices _services;
  std::shared_ptr<Ui> _ui;
  async::Subscription _refresh;
  std::unique_ptr<async::Timer> _reload;
  std::unique_ptr<randomness::RandomSource> _ownRandom;
  bool _firstBuildDone = false;
  bool _refreshRunning = false;
  bool _refreshPending = false;
  bool _stopped = false;
};

}  // namespace exam_computer
