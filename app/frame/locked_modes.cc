/*
 * Keeps the state of the two locked modes in one process-wide record and answers from it whether
 * the program runs as a kiosk and may end. The setters change memory only, and both modes may be
 * on at once. An exit goes through mayExit, which asks the installed rule and records a yes that
 * exitGranted then reports. programLockedMode offers the same state through the LockedMode
 * interface, read afresh at each call.
 */
#include "frame/locked_modes.h"

#include "provider/api/api_provider.h"
#include "provider/auth/auth_token.h"
#include "screens/public_learning/public_learning.h"
#include "ui/platform/app_directories.h"

namespace frame {

namespace {

struct LockedModes {
  bool examActivated = false;
  bool publicLearning = false;
  Exam::ExitRule exitRule;
  bool exitGranted = false;
};

// Built at the first call, so it is ready even for code that runs during static initialisation.
LockedModes& modes() {
  static LockedModes value;
  return value;
}

}  // namespace

async::Task<void> Exam::initialize(provider::ApiProvider& provider) {
  co_await initialize();
  connect(provider);
}
bool Exam::activated() { return modes().examActivated; }
void Exam::setActivated(bool on) {
  modes().examActivated = on;
  // Each call takes back an earlier grant, even when the mode does not change, so a past yes
  // cannot let a later close through.
  modes().exitGranted = false;
  // An exam computer acts for the school, never for a student who once signed in on it.
  provider::setStudentSignInBlocked(on);
}
void Exam::setExitRule(ExitRule rule) { modes().exitRule = std::move(rule); }

async::Task<bool> Exam::mayExit() {
  if (!activated()) co_return true;
  // The copy keeps the rule's captures alive across the await, even if setExitRule replaces the
  // stored rule meanwhile.
  auto rule = modes().exitRule;
  if (!rule) co_return false;
  const bool allowed = co_await rule();
  if (allowed) modes().exitGranted = true;
  co_return allowed;
}
bool Exam::exitGranted() { return modes().exitGranted; }

async::Task<void> PublicLearning::initialize(public_learning::PublicLearningMode& mode) {
  co_await mode.initialize(ui::applicationSupportDirectory());
}
bool PublicLearning::enabled() { return modes().publicLearning; }
void PublicLearning::setEnabled(bool on) { modes().publicLearning = on; }

bool isKioskMode() { return Exam::activated() || PublicLearning::enabled(); }

namespace {

class ProgramLockedMode : public LockedMode {
 public:
  bool examActivated() const override { return Exam::activated(); }
  std::string examCode() const override { return Exam::code(); }
  bool publicLearning() const override { return PublicLearning::enabled(); }
};

}  // namespace

const LockedMode& programLockedMode() {
  static const ProgramLockedMode mode;
  return mode;
}

}  // namespace frame
