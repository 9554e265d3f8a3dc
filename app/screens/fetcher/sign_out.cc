#include "screens/fetcher/sign_out.h"

#include "frame/locked_modes.h"
#include "provider/api/api_provider.h"
#include "provider/auth/auth_token.h"
#include "screens/notifications/notifications_service.h"
#include "ui/log/logger.h"
#include "ui/preferences/preference.h"
#include "utils/network/dio.h"
#include "utils/offline/offline_store.h"
#include "utils/offline/sync_service.h"

namespace fetcher {

namespace {

const ui::Logger kLog("sign_out");

async::Task<void> emptyCaches() {
  provider::ApiProvider::raiseDataGeneration();
  try {
    co_await network::CustomDioCacheInterceptor::clear();
  } catch (const std::exception& error) {
    kLog.debug(std::string("Clearing the response cache failed: ") + error.what());
  }
  try {
    if (offline::OfflineStore::isAvailable()) co_await offline::OfflineStore::instance().clearAll();
  } catch (const std::exception& error) {
    kLog.debug(std::string("Clearing the offline store failed: ") + error.what());
  }
}

// The rows not yet on the server get one synchronisation pass while the sign-in still holds,
// and no pass touches the store once it is emptied.
async::Task<void> finishSynchronisation() {
  try {
    if (auto* sync = offline::SyncService::instance()) co_await sync->finishForSignOut();
    if (offline::OfflineStore::isAvailable() && co_await offline::OfflineStore::instance().hasUnsyncedData())
      kLog.warning("Signing out with rows the server has not received yet; they are removed");
  } catch (const std::exception& error) {
    kLog.debug(std::string("The last synchronisation before sign-out failed: ") + error.what());
  }
}

}  // namespace

async::Task<void> clearLocalData() {
  co_await finishSynchronisation();
  co_await emptyCaches();
  co_await provider::setAuthToken(std::nullopt);
}

async::Task<void> signOut() { co_await emptyCaches(); }

async::Task<void> logout(provider::ApiProvider& provider, std::function<void(std::exception_ptr)> showFailure,
                         std::function<void()> openFetcher) {
  co_await finishSynchronisation();
  try {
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
  co_await signOut();
  if (openFetcher) openFetcher();
}

}  // namespace fetcher
