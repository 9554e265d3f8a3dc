#include "screens/fetcher/data_fetcher_controller.h"

#include <boost/json.hpp>

#include <vector>

#include "frame/locked_modes.h"
#include "intl/intl_localizations.h"
#include "platform/http/failure.h"
#include "platform/json/json.h"
#include "provider/api/api_provider.h"
#include "provider/auth/auth_token.h"
#include "screens/exam_computer/exam.h"
#include "screens/fetcher/fake_learning_data.h"
#include "screens/fetcher/sign_out.h"
#include "widgets/home/topic_previews.h"
#include "utils/notifications/notifications_service.h"
#include "screens/sign_in/license_sign_in_controller.h"
#include "ui/log/logger.h"
#include "ui/preferences/preference.h"
#include "ui/preferences/secret_availability.h"
#include "utils/network/dio.h"
#include "utils/network/image_cache_manager.h"
#include "utils/offline/offline_store.h"

#ifndef TAVIK_BUILD_NUMBER
#define TAVIK_BUILD_NUMBER "0"
#endif

namespace fetcher {

namespace {

const ui::Logger kDataFetcherControllerLog("data_fetcher");
// The home page waits no longer than this for the topic preview pictures.
constexpr async::Duration kTopicPreviewLimit = std::chrono::milliseconds(400);

// The offline rows recorded from now on belong to this student: they are never pushed under
// another student's sign-in.
async::Task<void> claimOfflineRows(provider::ApiProvider& provider) {
  try {
    const auto student = provider.student;
    if (!student || student->id.empty() || !offline::OfflineStore::isAvailable()) co_return;
    if (!co_await provider.offlineStore().claimOwner(student->id))
      kDataFetcherControllerLog.warning("The offline rows belong to another student and stay unsent");
  } catch (const std::exception& error) {
    kDataFetcherControllerLog.debug(std::string("Claiming the offline rows failed: ") + error.what());
  }
}

// Awaits a task and keeps its failure instead of throwing it.
template <typename T>
async::Task<std::exception_ptr> settle(async::Task<T> task) {
  auto outcome = co_await async::tryAwait(std::move(task));
  co_return outcome.error;
}

// A task already started, so several run side by side until each is awaited.
template <typename T>
async::Task<std::exception_ptr> running(async::Task<T> task) {
  auto settled = settle(std::move(task));
  settled.start();
  return settled;
}

std::optional<std::string> expiryDate(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const http::RequestFailure& request) {
    if (!request.response() || request.response()->status != 410) return std::nullopt;
    std::string date;
    try {
      auto body = json::parse(request.response()->body);
      if (body.is_object())
        if (auto* value = body.as_object().if_contains("date"); value && value->is_string()) date = value->as_string();
    } catch (const json::ParseError&) {
      // An expiry without a readable date is still an expiry: the date stays empty.
    }
    return date;
  } catch (...) {
    return std::nullopt;
  }
}

bool isException(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception&) {
    return true;
  } catch (...) {
    return false;
  }
}

long long wholeNumber(const std::string& text) {
  try {
    std::size_t used = 0;
    long long value = std::stoll(text, &used);
    return used == text.size() ? value : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace

std::optional<std::string> storedAuthToken() { return provider::authToken(); }

FetcherServices FetcherServices::standard(provider::ApiProvider& provider) {
  FetcherServices services;
  services.authToken = [] { return storedAuthToken(); };
  services.clearLocalData = [&provider] { return fetcher::clearLocalData(provider); };
  services.buildNumber = [] { return std::string(TAVIK_BUILD_NUMBER); };
  services.examMode = [] { return frame::Exam::activated(); };
  services.examCode = [] { return frame::Exam::code(); };
  services.secretsAvailable = [] { return ui::secretsAvailable(); };
  services.retrySecrets = []() -> async::Task<bool> {
    const bool answered = co_await ui::retrySecrets();
    if (answered) frame::Exam::reloadCode();
    co_return answered;
  };
  services.pushToken = [&provider] { return notifications::NotificationsService::getFirebaseToken(provider); };
  services.hasUnsyncedData = [&provider]() -> async::Task<bool> {
    if (!offline::OfflineStore::isAvailable()) co_return false;
    co_return co_await provider.offlineStore().hasUnsyncedData();
  };
  // The offline queue's own answer: a push token kept for later is no failure to show.
  services.wasQueued = [](std::exception_ptr failure) {
    return network::CustomDioOfflineQueueInterceptor::isQueued(failure);
  };
  services.exchange = sign_in::TicketExchangeServices::of(provider);
  return services;
}

DataFetcherController::DataFetcherController(provider::ApiProvider& provider, FetcherServices services,
                                             std::shared_ptr<Ui> ui, std::optional<std::string> ticket)
    : _provider(provider),
      _services(std::move(services)),
      _uiHolder(std::move(ui)),
      _ui(*_uiHolder),
      _ticket(std::move(ticket)) {}

void DataFetcherController::start() {
  if (_started) return;
  _started = true;
  async::spawn(versionCheck());
  async::spawn(road());
  async::spawn(employeeData());
}

async::Task<void> DataFetcherController::versionCheck() {
  auto self = shared_from_this();
  const long long build = wholeNumber(_services.buildNumber ? _services.buildNumber() : "0");
  try {
    auto settings = co_await _provider.getAppSettings();
    if (settings && build < settings->minBuildNumber) {
      _updateRequired = true;
      _ui.openUpdateApp();
    }
  } catch (const std::exception& error) {
    kDataFetcherControllerLog.debug(std::string("Version check failed: ") + error.what());
  }
}

async::Task<void> DataFetcherController::employeeData() {
  auto self = shared_from_this();
  try {
    if (!co_await _userAnswer()) co_return;
    if (!_provider.isEmployee()) co_return;
    auto courses = running(_provider.getUserCourses());
    auto lessons = running(_provider.getUserDrivingLessons());
    auto colleagues = running(_provider.getEmployeeColleagues());
    async::spawn([](auto courses, auto lessons, auto colleagues) -> async::Task<void> {
      co_await std::move(courses);
      co_await std::move(lessons);
      co_await std::move(colleagues);
    }(std::move(courses), std::move(lessons), std::move(colleagues)));
  } catch (...) {
    // A warm-up of the employee's lists: each page that shows them asks again and reports its own failure.
  }
}

async::Task<void> DataFetcherController::road() {
  auto self = shared_from_this();
  const bool secretsAway = _services.secretsAvailable && !_services.secretsAvailable();
  std::weak_ptr<DataFetcherController> weak = self;
  auto retry = [weak] {
    if (auto fetcher = weak.lock())
      async::spawn([](std::shared_ptr<DataFetcherController> fetcher) -> async::Task<void> {
        if (fetcher->_services.retrySecrets) co_await fetcher->_services.retrySecrets();
        fetcher->_ui.restartFetcher();
      }(fetcher));
  };
  // An exam computer whose token cannot be read is still linked: it stays locked, never
  // showing the setup screen (whose way out would then need no password).
  if (_services.examMode && _services.examMode() && secretsAway && _services.examCode().empty()) {
    _ui.showLocked(retry, {});
    co_return;
  }
  if (_services.examMode && _services.examMode()) {
    const std::string code = _services.examCode();
    auto computer = running(_provider.getV2ExamComputer(code));
    auto sessions = running(_provider.getV2ExamComputerOpenLearningSessions(code));
    auto catalogs = running(_provider.getV2ExamComputerQuestionCatalogs(code));
    auto languages = running(_provider.getV2Languages());
    std::vector<async::Task<std::exception_ptr>*> loads{&computer, &sessions, &catalogs, &languages};
    for (auto* each : loads)
      if (auto failure = co_await std::move(*each)) kDataFetcherControllerLog.debug("Exam computer load failed");
    if (auto failure = co_await settle(_provider.questionCalculator.updateQuestionAnswers()))
      kDataFetcherControllerLog.debug("Exam computer learning state failed");
    if (_updateRequired) co_return;
    if (_services.examMode() && _services.examCode().empty()) _ui.openExamSetup();
    else _ui.openExamHome();
    co_return;
  }

  auto languages = running(_provider.getV2Languages());

  if (_ticket) {
    const bool done = co_await _ticketLink();
    if (done) co_return;
  }

  if (!_services.authToken() && secretsAway) {
    // A student's stored sign-in may be there, unreadable: say so rather than look signed out.
    co_await std::move(languages);
    _ui.showLocked(retry, [weak] {
      if (auto fetcher = weak.lock()) fetcher->_ui.openIntro();
    });
    co_return;
  }

  if (!_services.authToken()) {
    co_await std::move(languages);
    try {
      if (_updateRequired) co_return;
      _ui.openIntro();
    } catch (const std::exception&) {
      if (_updateRequired) co_return;
      _ui.showNoInternet();
    }
    co_return;
  }

  // An instructor's account never sends its token to the student routes: the one read of the
  // user (shared with the employee loads) says whether the account has a student at all.
  if (co_await _userAnswer() && _provider.isEmployee() && !_provider.user->edges.student) {
    co_await std::move(languages);
    if (_updateRequired) co_return;
    _ui.openHome();
    co_return;
  }

  auto student = running(_provider.getV2Student());
  auto catalogs = running(_provider.getV2StudentQuestionCatalogs());
  auto progress = running(_provider.getV2StudentQuestionProgress());
  co_await std::move(languages);

  if (auto failure = co_await std::move(student)) {
    if (auto date = expiryDate(failure)) {
      if (!date->empty()) {
        if (_updateRequired) co_return;
        _ui.openExpiredTicket(*date);
        co_return;
      }
    } else if (sign_in::failureStatus(failure) == 401) {
      co_await _services.clearLocalData();
      if (_updateRequired) co_return;
      _ui.restartFetcher();
      co_return;
    } else if (isException(failure)) {
      // An instructor's account has no student: the student loads would all be refused, so
      // the road goes home with what the employee area loads by itself.
      bool employee = false;
      if (sign_in::failureStatus(failure) == 403) employee = co_await _isEmployeeAccount();
      if (employee) {
        if (_updateRequired) co_return;
        _ui.openHome();
        co_return;
      }
      // Every page of the home reads the student: without it the start goes no further, and the
      // dialog's button tries the road again.
      if (_updateRequired) co_return;
      _ui.showFailure(failure, true);
      co_return;
    } else {
      std::rethrow_exception(failure);
    }
  } else {
    if (auto language = _provider.language()) intl::IntlLocalizations::setLocale(intl::Locale(language->id));
    async::spawn(studentFirebaseAuthTokenMigration(_provider));
    async::spawn(claimOfflineRows(_provider));
  }

  async::spawn([](auto reload) -> async::Task<void> {
    try {
      co_await std::move(reload);
    } catch (const std::exception& error) {
      kDataFetcherControllerLog.debug(std::string("Education failed: ") + error.what());
    }
  }(_provider.getV2StudentEducation()));
  if (_provider.isFeatureEnabled(provider::features::drivingLessonBooking)) async::spawn(_provider.preloadBooking());
  // The shop's sub-tabs wait for it and show their own failure; the start goes on without it.
  async::spawnLogged("the shop's load", _provider.getV2StudentShop());
  // Only the forms that ask for a nationality or salutation need these; they load them again.
  async::spawnLogged("the nationalities' and salutations' load",
                     [](auto nationalities, auto salutations) -> async::Task<void> {
                       co_await std::move(nationalities);
                       co_await std::move(salutations);
                     }(_provider.getV2StudentVestragonNationalities(), _provider.getV2StudentVestragonSalutations()));

  struct Load {
    const char* name;
    async::Task<std::exception_ptr> task;
  };
  std::vector<Load> five;
  five.push_back({"notifications", running(_provider.getV2StudentNotifications())});
  five.push_back({"logbook", running(_provider.getV2StudentLogbook())});
  five.push_back({"feedback categories", running(_provider.getV2StudentFeedbackOptionCategories())});
  five.push_back({"learning resources", running(_provider.getV2StudentLearningResources())});
  five.push_back({"chats", running(_provider.getV2Chats())});

  auto catalogFailure = co_await std::move(catalogs);
  auto progressFailure = co_await std::move(progress);
  const std::vector<std::exception_ptr> learningFailures{catalogFailure, progressFailure};
  for (const std::exception_ptr& failure : learningFailures) {
    if (failure && sign_in::failureStatus(failure) == 417 && !_noExamModels) {
      _noExamModels = true;
      if (_updateRequired) co_return;
      _ui.showNoExamModels();
    }
  }

  // Without the catalogue there is nothing to learn and nothing to keep offline: like the student,
  // it stops the start (417 said so above already).
  std::exception_ptr failure;
  if (catalogFailure && sign_in::failureStatus(catalogFailure) != 417) failure = catalogFailure;
  // The progress and catalogue reads computed the percentages already when they arrived; this
  // pass is for a start whose reads did not (a failed or skipped read).
  if (!failure) failure = co_await settle(_provider.questionCalculator.updateQuestionAnswersUnlessCurrent());
  if (!failure && _provider.student && _provider.student->insertFakeLearningData)
    failure = co_await settle(insertFakeLearningData(_provider));
  std::optional<async::Task<std::exception_ptr>> previews;
  if (!failure && _ui.mounted()) {
    previews = running(home::precacheTopicPreviewImagesWithin(network::ImageCacheManager::instance(),
                                                              home::topicPreviewAddresses(_provider.questionCalculator),
                                                              kTopicPreviewLimit));
  }
  // A list of the five that could not be read stays as it was (empty on a first start) and is
  // said once over the home page; the program works without any of them.
  std::exception_ptr listFailure;
  for (auto& each : five) {
    auto result = co_await std::move(each.task);
    if (!result) continue;
    kDataFetcherControllerLog.debug(std::string("The ") + each.name + " could not be loaded");
    if (!listFailure) listFailure = result;
  }
  if (previews) co_await std::move(*previews);
  if (_updateRequired) co_return;
  if (failure) {
    if (!_noExamModels) _ui.showFailure(failure, true);
  } else {
    _ui.openHome();
    if (listFailure && !_noExamModels) _ui.showFailure(listFailure, false);
  }
  async::spawn(_registerPushToken());
}

async::Task<bool> DataFetcherController::_userAnswer() {
  auto self = shared_from_this();
  if (_userReadStarted) {
    co_await async::untilFired(_userRead);
    co_return _userAnswered;
  }
  _userReadStarted = true;
  _userAnswered = !co_await settle(_provider.getUser());
  _userRead->fire();
  co_return _userAnswered;
}

async::Task<bool> DataFetcherController::_isEmployeeAccount() {
  auto self = shared_from_this();
  // Read afresh: a user kept from an earlier sign-in says nothing about this token.
  if (auto failure = co_await settle(_provider.getUser())) co_return false;
  co_return _provider.isEmployee();
}

async::Task<void> DataFetcherController::_registerPushToken() {
  auto self = shared_from_this();
  try {
    if (auto token = co_await _services.pushToken()) {
      auto body = std::make_shared<models::V2FcmToken>();
      body->token = *token;
      co_await _provider.putV2StudentFcmToken(body);
    }
  } catch (const http::RequestFailure&) {
    auto failure = std::current_exception();
    if (!_noExamModels && !_services.wasQueued(failure)) _ui.showFailure(failure, false);
  } catch (...) {
    // The push token is optional: without it the start goes on, as a device without push does.
  }
}

async::Task<bool> DataFetcherController::_ticketLink() {
  auto self = shared_from_this();
  const std::string ticket = *_ticket;
  // A link only fills the ticket in: the holder is shown on the confirmation page first, and a
  // student signed in now is asked, both named, before anything is signed out or exchanged.
  std::function<async::Task<bool>(const sign_in::AuthTokenResult&)> beforeExchange;
  if (_services.authToken()) {
    beforeExchange = [self](const sign_in::AuthTokenResult& holder) -> async::Task<bool> {
      co_return co_await self->_signOutForLink(holder);
    };
  }
  _ui.openTicketLink(ticket, std::move(beforeExchange));
  co_return true;
}

async::Task<bool> DataFetcherController::_signOutForLink(sign_in::AuthTokenResult holder) {
  auto self = shared_from_this();
  std::string current;
  try {
    if (!_provider.student) co_await _provider.getV2Student();
    if (const auto& student = _provider.student) current = student->firstname + " " + student->surname;
  } catch (const std::exception& error) {
    kDataFetcherControllerLog.debug(std::string("The signed-in student could not be read: ") + error.what());
  }
  if (!co_await _ui.confirmSwitchStudent(current, holder)) co_return false;
  if (co_await _services.hasUnsyncedData()) {
    if (!co_await _ui.confirmDiscardUnsynced()) co_return false;
  }
  try {
    if (auto token = co_await _services.pushToken()) {
      auto body = std::make_shared<models::V2FcmToken>();
      body->token = *token;
      co_await _provider.deleteV2StudentFcmToken(body);
    }
  } catch (const std::exception& error) {
    kDataFetcherControllerLog.debug(std::string("Push token unregistration failed: ") + error.what());
  }
  co_await _services.clearLocalData();
  co_return true;
}

async::Task<void> studentFirebaseAuthTokenMigration(provider::ApiProvider& provider) {
  try {
    if (storedAuthToken()) co_return;
    auto student = provider.student;
    if (!student || !student->ticket || student->ticket->code.empty()) co_return;
    auto request = std::make_shared<models::V2AuthPost>();
    request->ticket = student->ticket->code;
    // The provider stores the new token as it receives it.
    co_await provider.postV2AuthAuthToken(request);
  } catch (...) {
    // Tried again at the next start, which still finds no stored token.
  }
}

}  // namespace fetcher
