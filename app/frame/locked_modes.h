// The two locked modes (the exam computer of a driving school and the public-learning computer)
// as the shell and the screens read them. The exam computer's own state (its token, the
// administrator's password, the exams started on it) is defined beside its screens, in
// screens/exam_computer/exam.cc; public learning comes with its own screens and is off until
// then. Everything runs on the main loop; the password digests run on a worker.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "platform/async/clock.h"
#include "platform/async/task.h"

namespace provider {
class ApiProvider;
}
namespace public_learning {
class PublicLearningMode;
}

namespace frame {

// The exam computer's process-wide state: whether the mode is on (its marker file), the access
// token that links the computer to the school's record, the digest of the administrator's
// password, and the exit rule of the window.
class Exam {
 public:
  // The start-up: reads the stored state (the marker file decides, as below) and connects it to
  // the data provider it is handed (the program's) and to the window's close request.
  static async::Task<void> initialize(provider::ApiProvider& provider);
  // Reads the stored state, then lets the marker beside `supportDirectory` (default: the
  // application-support directory) decide whether the mode is on. A stored password that is
  // no digest (an earlier version kept it in clear) is replaced by its digest at once.
  static async::Task<void> initialize(std::string supportDirectory = {});

  static bool activated();
  // Changes memory only; the screens then start the matching save without waiting for it.
  static void setActivated(bool on);
  // The exam computer's access token; empty while the computer is not linked.
  static const std::string& code();
  static void setCode(std::string code);
  // Reads the stored token again (the Secret Service answered after all); keeps one set in this run.
  static void reloadCode();
  // Salt and digest of the administrator's password; empty while none was stored.
  static const std::string& passwordDigest();

  // Deletes the exam marker when it exists, then stores false under "exam_activated". A
  // failed deletion is not reported: the mode stays off in memory all the same.
  static async::Task<void> saveActivated();
  static async::Task<void> saveCode();
  static async::Task<void> savePassword();

  // The record's administrator password becomes the new digest (fresh salt) and is stored;
  // the text itself is kept nowhere.
  static async::Task<void> takeOverPassword(std::string password);
  // Whether `typed`, exactly as typed, is the stored password. With no digest stored no text
  // matches. Each wrong password makes the next check wait longer (1, 2, 4 … seconds, at most
  // kLongestPasswordWait, on the injected clock); a check during the wait fails without looking.
  static async::Task<bool> checkPassword(std::string typed);
  static constexpr async::Duration kLongestPasswordWait = std::chrono::minutes(5);
  // How long a check now would still fail at once; zero when it would look.
  static async::Duration passwordWait();
  static void setClock(async::Clock& clock);

  // The marker's path: the directory's path with a backslash and the name appended, so that on
  // Linux it is a file beside the directory.
  static std::string markerPath(const std::string& supportDirectory, const std::string& name);
  static std::string examMarkerPath();

  // The ids of the exams started on this computer under its current token, as kept on disk: an
  // exam started here is not offered again after the program was killed or the power cut, while
  // the computer keeps its link. A new link (another token) starts with none.
  static std::set<std::string> startedSessions();
  static async::Task<void> rememberStarted(std::set<std::string> ids);

  // Hands the provider's exam-computer record password to this state, puts the window's close
  // request under the exit rule of the power button, and keeps the exams the provider reports
  // started on disk.
  static void connect(provider::ApiProvider& provider);

  // Whether the program may end now: always outside the mode; on an exam computer only when
  // the exit rule (the administrator password) allows it, and never while no rule is installed.
  using ExitRule = std::function<async::Task<bool>()>;
  static void setExitRule(ExitRule rule);
  static async::Task<bool> mayExit();
  // Once mayExit allowed it: the close that follows is not asked about a second time.
  static bool exitGranted();

  static void resetForTesting();
};

class PublicLearning {
 public:
  // Reads the marker file through the mode it is handed (the program's); with it, every store
  // keeps to memory and the idle sign-out runs. On a computer that is also an exam computer, the
  // exam computer's own state stays stored.
  static async::Task<void> initialize(public_learning::PublicLearningMode& mode);
  static bool enabled();
  static void setEnabled(bool on);
};

// A locked mode is on: the exam computer or public learning.
bool isKioskMode();

// The locked modes as a controller reads them: handed in, so that a controller's rules are
// tested in either mode without the process's state.
class LockedMode {
 public:
  virtual ~LockedMode() = default;
  virtual bool examActivated() const = 0;
  // The exam computer's access token; empty while the computer is not linked.
  virtual std::string examCode() const = 0;
  virtual bool publicLearning() const = 0;
};

// The program's: reads Exam and PublicLearning above.
const LockedMode& programLockedMode();

// Fixed values, for tests and for code that decides the mode itself.
class FixedLockedMode : public LockedMode {
 public:
  FixedLockedMode() = default;
  FixedLockedMode(bool examActivated, std::string examCode, bool publicLearning = false)
      : _examActivated(examActivated), _examCode(std::move(examCode)), _publicLearning(publicLearning) {}
  bool examActivated() const override { return _examActivated; }
  std::string examCode() const override { return _examCode; }
  bool publicLearning() const override { return _publicLearning; }

 private:
  bool _examActivated = false;
  std::string _examCode;
  bool _publicLearning = false;
};

}  // namespace frame
