#include "screens/exam_computer/exam_settings_controller.h"

#include <exception>

#include "platform/async/timer.h"
#include "screens/exam_computer/exam.h"
#include "ui/log/logger.h"

namespace exam_computer {

namespace {

const ui::Logger kExamSettingsControllerLog("exam_settings");

// A write already under way, so that the exit can wait for it later.
async::Task<void> started(async::Task<void> write) {
  auto settled = [](async::Task<void> inner) -> async::Task<void> {
    try {
      co_await std::move(inner);
    } catch (const std::exception& error) {
      kExamSettingsControllerLog.warning(std::string("A preference write failed before the exit: ") + error.what());
    }
  }(std::move(write));
  settled.start();
  return settled;
}

}  // namespace

ExamSettingsController::ExamSettingsController(Services services) : _services(std::move(services)) {
  if (!_services.clock) _services.clock = &async::defaultClock();
}

void ExamSettingsController::signOff() {
  frame::Exam::setCode("");
  async::spawn(frame::Exam::saveCode());
  if (_services.openFetcher) _services.openFetcher();
}

async::Task<void> ExamSettingsController::deactivate() {
  auto self = shared_from_this();
  frame::Exam::setActivated(false);
  auto activated = started(frame::Exam::saveActivated());
  frame::Exam::setCode("");
  auto code = started(frame::Exam::saveCode());
  co_await async::sleepFor(kExitDelay, *_services.clock);
  // An exit in the middle of a write would leave the preferences half written.
  co_await std::move(activated);
  co_await std::move(code);
  if (_services.exitProgram) _services.exitProgram(0);
}

void ExamSettingsController::quit() {
  if (_services.exitProgram) _services.exitProgram(0);
}

}  // namespace exam_computer
