/*
 * Links the computer to the school or releases it, then hands over to the fetcher, whose road
 * reads the activated flag and the code set here. Both flows share one busy flag: a call made
 * while it is set does nothing, and listeners are told whenever it is set or cleared.
 */
#include "screens/exam_computer/exam_setup_controller.h"

#include "provider/api/api_provider.h"
#include "screens/exam_computer/exam.h"

namespace exam_computer {

void ExamSetupController::_setBusy(bool busy) {
  _busy = busy;
  notifyListeners();
}

async::Task<void> ExamSetupController::enableComputer(std::string connectionCode) {
  if (_busy) co_return;
  auto self = shared_from_this();
  _setBusy(true);
  try {
    auto answer = co_await _provider.postV2ExamComputerToken(std::move(connectionCode));
    frame::Exam::setCode(answer ? answer->token : "");
    async::spawn(frame::Exam::saveCode());
    co_await _provider.getV2ExamComputer(frame::Exam::code());
    _ui->openFetcher();
  } catch (const std::exception&) {
    _ui->showFailure(std::current_exception());
  }
  _setBusy(false);
}

async::Task<void> ExamSetupController::leaveMode() {
  if (_busy) co_return;
  auto self = shared_from_this();
  // A computer that lost its link (signed off, or its token unreadable) is still the school's.
  if (!frame::Exam::passwordDigest().empty() && !co_await _ui->askPassword()) co_return;
  _setBusy(true);
  // The flag falls before the fetcher opens, because its road would otherwise take the exam branch
  // again.
  frame::Exam::setActivated(false);
  async::spawn(frame::Exam::saveActivated());
  _ui->openFetcher();
  _setBusy(false);
}

}  // namespace exam_computer
