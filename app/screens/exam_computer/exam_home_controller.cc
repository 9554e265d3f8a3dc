/*
 * Runs the exam computer's home: it loads the open exams, reacts to refresh events and leads from
 * a clicked card to the started exam. firstBuild starts the first fetch and the socket
 * subscription; stop ends the subscription and the reload timer. Dialogs and pages go through the
 * Ui object and the routes, data through the provider. Coroutines hold a shared pointer to the
 * controller while they wait, timer and subscription a weak one, so the controller must be owned
 * by a shared_ptr.
 */
#include "screens/exam_computer/exam_home_controller.h"

#include <cstdio>
#include <cstdlib>

#include "utils/exam_questions/exam_questions.h"
#include "intl/intl_localizations.h"
#include "provider/api/api_provider.h"
#include "screens/exam_computer/exam.h"
#include "ui/log/logger.h"
#include "utils/env/environment.h"
#include "utils/learning_algorithm/question_ordering.h"
#include "utils/network/websockets/exam_computer_socket.h"
#include "utils/network/websockets/reconnecting_socket.h"

namespace exam_computer {

namespace {

const ui::Logger kExamHomeControllerLog("exam_home");

}  // namespace

ExamHomeServices ExamHomeServices::standard() {
  ExamHomeServices services;
  try {
    services.apiBase = env::apiEndpoint();
  } catch (const std::exception& error) {
    kExamHomeControllerLog.debug(std::string("No API address for the exam-computer socket: ") + error.what());
  }
  services.keepScreenOn = [] {};
  services.exitProgram = [](int status) {
    // _Exit runs no destructors or atexit handlers and need not flush streams, so buffered output
    // is written first.
    std::fflush(nullptr);
    std::_Exit(status);
  };
  services.setLanguage = [](const std::string& languageID) {
    intl::IntlLocalizations::setLocale(intl::Locale(languageID.empty() ? std::string("de") : languageID));
  };
  return services;
}

ExamHomeController::ExamHomeController(provider::ApiProvider& provider, ExamHomeRoutes routes, ExamHomeServices services,
                                       std::shared_ptr<Ui> ui)
    : _provider(provider), _routes(std::move(routes)), _services(std::move(services)), _ui(std::move(ui)) {
  // Clock and random source may be handed in and are then only borrowed, so they have to outlive
  // the controller. The timer below takes the clock by reference and therefore comes after this
  // default.
  if (!_services.clock) _services.clock = &async::defaultClock();
  if (!_services.random) {
    _ownRandom = std::make_unique<randomness::SeededRandomSource>(randomness::SeededRandomSource::fromEntropy());
    _services.random = _ownRandom.get();
  }
  _reload = std::make_unique<async::Timer>(*_services.clock);
}

void ExamHomeController::firstBuild() {
  if (std::exchange(_firstBuildDone, true)) return;
  websockets::ExamComputerSocket::enable(websockets::socketAddress(_services.apiBase, ""), frame::Exam::code());
  if (_services.setLanguage) _services.setLanguage("de");
  async::spawn(fetchData());
  auto self = shared_from_this();
  // The lambda captures nothing and takes the controller as a parameter: parameters are kept in
  // the coroutine, while captures would die with the lambda object at the end of this statement.
  async::spawn([](std::shared_ptr<ExamHomeController> self) -> async::Task<void> {
    try {
      co_await self->_provider.deleteV2ExamComputerCurrentLearningSession(frame::Exam::code());
    } catch (const std::exception& error) {
      kExamHomeControllerLog.debug(std::string("Dropping the current session failed: ") + error.what());
    }
  }(self));
  // The subscription is a member, so a shared pointer in its callback could keep the controller
  // alive through itself.
  std::weak_ptr<ExamHomeController> weak = self;
  _refresh = websockets::ExamComputerSocket::refreshStream().listenChanges([weak](const websockets::RefreshEvent&) {
    if (auto home = weak.lock()) home->refreshFromSocket();
  });
}

void ExamHomeController::refreshFromSocket() {
  // The peer decides how many events arrive: one fetch runs, and any number of events during it
  // make one more fetch after it.
  if (_refreshRunning) {
    _refreshPending = true;
    return;
  }
  _refreshRunning = true;
  async::spawn([](std::shared_ptr<ExamHomeController> self) -> async::Task<void> {
    do {
      // Cleared before the fetch, so that an event arriving during it is not lost. Five events
      // during one fetch set the flag five times and cause one further fetch.
      self->_refreshPending = false;
      co_await self->fetchData();
    } while (self->_refreshPending && !self->_stopped);
    self->_refreshRunning = false;
  }(shared_from_this()));
}

void ExamHomeController::stop() {
  _stopped = true;
  _refresh.cancel();
  _reload->cancel();
}

void ExamHomeController::shownAgain() {
  if (_services.setLanguage) _services.setLanguage("de");
}

async::Task<void> ExamHomeController::fetchData() {
  // Keeps the controller alive across the await; a member coroutine by itself holds only `this`.
  auto self = shared_from_this();
  try {
    co_await _provider.getV2ExamComputerOpenLearningSessions(frame::Exam::code());
    if (_services.keepScreenOn) _services.keepScreenOn();
  } catch (const std::exception&) {
    _ui->showFailure(std::current_exception());
  }
}

async::Task<void> ExamHomeController::signOff() {
  auto self = shared_from_this();
  const auto& computer = _provider.examComputer;
  // The prompt appears only when the record asks for it, and a password that is not confirmed
  // leaves the program running.
  if (computer && computer->passwordPromptOnExitApp && !co_await _ui->askPassword()) co_return;
  if (_services.exitProgram) _services.exitProgram(0);
}

async::Task<void> ExamHomeController::openSettings() {
  auto self = shared_from_this();
  if (co_await _ui->askPassword()) _ui->openSettings();
}

async::Task<void> ExamHomeController::cardClicked(OpenExam exam) {
  auto self = shared_from_this();
  const auto& computer = _provider.examComputer;
  // The birthday is asked only if the exam has one and the computer's record demands it. A
  // cancelled dialog ends quietly, a different date shows a message, and neither opens the
  // greeting.
  if (exam.birthday && computer && computer->birthdayPromptOnStart) {
    const auto chosen = co_await _ui->askBirthday();
    if (!chosen) co_return;
    if (!isSameBirthday(*chosen, *exam.birthday)) {
      _ui->showWrongBirthday();
      co_return;
    }
  }
  // Comes before the greeting is built, since that page looks up its texts in its constructor;
  // shownAgain returns to German.
  if (_services.setLanguage) _services.setLanguage(exam.languageID);
  // Computed before `exam` is moved: inside a single call the order in which arguments are
  // evaluated is not fixed.
  auto models = modelsOf(exam);
  _ui->openGreeting(std::move(exam), std::move(models));
}

void ExamHomeController::startExam(const OpenExam& exam) {
  OfficialExamStart start;
  start.examModels = modelsOf(exam);
  start.openLearningSession = exam.session;
  learning_algorithm::CalculatorOrdering ordering(_provider.questionCalculator);
  exam_questions::ExamQuestions drawer(ordering, *_services.random);
  // The questions of all models go into one list, in the order of the models.
  for (const auto& model : start.examModels)
    for (const auto& question : drawer.calculateExamQuestions(model)) start.questions.push_back(question);
  if (_routes.startOfficialExam) _routes.startOfficialExam(std::move(start));
  std::weak_ptr<ExamHomeController> weak = shared_from_this();
  // The open exams are fetched again some time after the start. The controller may be gone by
  // then, hence the weak pointer.
  _reload->start(kReloadAfterStart, [weak] {
    if (auto home = weak.lock()) async::spawn(home->fetchData());
  });
}

void ExamHomeController::manualExam() {
  records::List<models::V2ExamModel> models;
  // Offers only models that are neither done nor expired; null entries are skipped.
  for (const auto& model : _provider.questionCalculator.examModels())
    if (model && !model->doneSince && !model->expiredSince) models.push_back(model);
  if (_routes.chooseModelsAndStart) _routes.chooseModelsAndStart(std::move(models));
}

std::vector<OpenExam> ExamHomeController::exams() const {
  // Started in this run, or in an earlier one that ended during the exam (kept on disk).
  auto started = frame::Exam::startedSessions();
  // startedSessions returned a copy, so the merge leaves the stored set as it is.
  started.insert(_provider.startedExamSessionIDs.begin(), _provider.startedExamSessionIDs.end());
  return openExams(_provider.openExamSessions, started);
}

records::List<models::V2ExamModel> ExamHomeController::modelsOf(const OpenExam& exam) const {
  return examModelsFor(_provider.questionCalculator.examModels(), exam.examModelIDs);
}

std::string ExamHomeController::modelsLine(const OpenExam& exam) const {
  return examModelsLine(modelsOf(exam), [this](const records::OrderedMap<std::string, std::string>& texts) {
    return _provider.localize(texts);
  });
}

}  // namespace exam_computer
