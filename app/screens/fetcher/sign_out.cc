/*
 * Signs the student out and wipes the local data. Both clearLocalData and logout first give unsent
 * rows a last synchronisation, because that needs the sign-in and the store that the later steps
 * remove. logout also asks about rows still left and unregisters the push token before the sign-in
 * goes. Failures in synchronising, counting or clearing are logged and do not stop the sign-out.
 */
#include "screens/fetcher/sign_out.h"

#include "frame/locked_modes.h"
#include "provider/api/api_provider.h"
#include "provider/auth/auth_token.h"
#include "utils/notifications/notifications_service.h"
#include "ui/log/logger.h"
#include "ui/preferences/preference.h"
#include "utils/network/dio.h"
#include "utils/offline/offline_store.h"
#include "utils/offline/pending_rows.h"

namespace fetcher {

namespace {

const ui::Logger kSignOutLog("sign_out");

async::Task<void> emptyCaches(offline::OfflineStore& store) {
  // Raised before the first wait, so that a response arriving during the clearing already belongs
  // to an older generation and cannot fill the emptied caches again.
  provider::ApiProvider::raiseDataGeneration();
  try {
    co_await network::CustomDioCacheInterceptor::clear();
  } catch (const std::exception& error) {
    kSignOutLog.debug(std::string("Clearing the response cache failed: ") + error.what());
  }
  // A separate try block, so that the store is emptied even when clearing the response cache
  // failed.
  try {
    if (offline::OfflineStore::isAvailable()) co_await store.clearAll();
  } catch (const std::exception& error) {
    kSignOutLog.debug(std::string("Clearing the offline store failed: ") + error.what());
  }
}

// The rows not yet on the server get one synchronisation pass while the sign-in still holds,
// and no pass touches the store once it is emptied.
async::Task<void> finishSynchronisation(provider::ApiProvider& provider) {
  try {
    if (provider.finishSyncForSignOut) co_await provider.finishSyncForSignOut();
    if (offline::OfflineStore::isAvailable()) {
      // Only for the log; the decision about unsent rows is made in logout.
      const std::int64_t unsent = co_await offline::unsyncedRowCount();
      if (unsent > 0)
        kSignOutLog.warning("Signing out with " + std::to_string(unsent) + " rows the server has not received yet");
    }
  } catch (const std::exception& error) {
    kSignOutLog.debug(std::string("The last synchronisation before sign-out failed: ") + error.what());
  }
}

}  // namespace

async::Task<void> clearLocalData(provider::ApiProvider& provider) {
  co_await finishSynchronisation(provider);
  co_await emptyCaches(provider.offlineStore());
  co_await provider::setAuthToken(std::nullopt);
}

// Neither synchronises nor removes the token; callers that need this do it beforehand, as logout
// does.
async::Task<void> signOut(offline::OfflineStore& store) { co_await emptyCaches(store); }

async::Task<std::int64_t> unsentCount(provider::ApiProvider& provider) {
  // Answer posts kept in memory only (no store could take them) go with the program too.
  auto n = static_cast<std::int64_t>(provider.keptAnswerPostCount());
  try {
    if (offline::OfflineStore::isAvailable()) n += co_await offline::unsyncedRowCount();
  } catch (const std::exception& error) {
    kSignOutLog.debug(std::string("Counting the rows not yet sent failed: ") + error.what());
  }
  // When counting the rows fails, the result still holds the posts kept in memory.
  co_return n;
}

// The callbacks are taken by value so that they live as long as the coroutine; `provider` is a
// reference and must outlive it.
async::Task<bool> logout(provider::ApiProvider& provider, std::function<void(std::exception_ptr)> showFailure,
                         std::function<void()> openFetcher, ConfirmDiscardUnsent confirmDiscard) {
  co_await finishSynchronisation(provider);
  if (confirmDiscard) {
    const std::int64_t unsent = co_await unsentCount(provider);
    // Without `confirmDiscard` the sign-out goes on whatever is left unsent.
    if (unsent > 0 && !co_await confirmDiscard(unsent)) {
      // Staying signed in: the rows go with the next pass.
      if (provider.scheduleSync) provider.scheduleSync(std::chrono::milliseconds(100));
      kSignOutLog.info("Sign-out put off: " + std::to_string(unsent) + " rows are not on the server yet");
      co_return false;
    }
  }
  try {
    // Comes before the auth token is removed, so the request is still made as the signed-in
    // student. A failure is reported below and the sign-out continues.
    if (auto token = co_await notifications::NotificationsService::getFirebaseToken(provider)) {
      auto body = std::make_shared<models::V2FcmToken>();
      body->token = *token;
      co_await provider.deleteV2StudentFcmToken(body);
    }
  } catch (const std::exception&) {
    if (showFailure) showFailure(std::current_exception());
  }
  if (frame::PublicLearning::enabled()) async::spawn(ui::Preference::clearStorage());
  else co_await provider::setAuthToken(std::nullopt);
  co_await signOut(provider.offlineStore());
  if (openFetcher) openFetcher();
  co_return true;
}

}  // namespace fetcher
