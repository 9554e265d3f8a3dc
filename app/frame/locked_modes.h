// Small holders of the two locked modes (the exam computer of a driving school and the
// public-learning computer) as the shell reads them. The exam computer's own state lives in
// screens/exam_computer; public learning comes with its own screens and is off until then.
#pragma once

#include <functional>
#include <string>

#include "platform/async/task.h"

namespace provider {
class ApiProvider;
}
namespace public_learning {
class PublicLearningMode;
}

namespace frame {

class Exam {
 public:
  // Reads the exam-computer state at start-up (the marker file decides) and connects it to the
  // data provider it is handed (the program's) and to the window's close request.
  static async::Task<void> initialize(provider::ApiProvider& provider);
  static bool activated();
  static void setActivated(bool on);
  // The exam computer's access token; empty while the computer is not linked.
  static const std::string& code();

  // Whether the program may end now: always outside the mode; on an exam computer only when
  // the exit rule (the administrator password) allows it, and never while no rule is installed.
  using ExitRule = std::function<async::Task<bool>()>;
  static void setExitRule(ExitRule rule);
  static async::Task<bool> mayExit();
  // Once mayExit allowed it: the close that follows is not asked about a second time.
  static bool exitGranted();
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
