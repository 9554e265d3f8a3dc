// What the synchronisation service needs of the program's data provider, and nothing more: who
// is signed in, the logbook it holds, and where a pushed logbook row's answer is applied. The
// service reaches the provider only through this; the provider asks for a pass only through
// `scheduleSync`, and the sign-out lets the last pass finish through `finishSyncForSignOut`,
// both filled in by the service the program attaches to it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "models/models/logbook.h"
#include "platform/async/task.h"

namespace offline {

class OfflineStore;

class SyncHost {
 public:
  using Schedule = std::function<void(std::chrono::milliseconds delay)>;
  using FinishForSignOut = std::function<async::Task<void>()>;

  virtual ~SyncHost() = default;

  // The id of the student signed in now; none while no student is loaded. Rows recorded by
  // another student never go out under this sign-in.
  virtual std::optional<std::string> syncOwnerId() const = 0;
  // The logbook as last fetched (none before that): its entries' tracks and its signatures are
  // downloaded for the offline logbook.
  virtual std::shared_ptr<models::V2Logbook> cachedLogbook() const = 0;
  // The store whose rows the service pushes: the one the host writes to.
  virtual OfflineStore& offlineStore() const = 0;

  // Called on the main loop once a row's item was created on the server, with the row's client
  // id and the server's record; the host's copy takes the server's identity.
  virtual async::Task<void> applyOfflineLogbookEntrySynced(std::string clientId,
                                                           std::shared_ptr<models::V2LogbookEntry> entry) = 0;
  virtual async::Task<void> applyOfflineLogbookCompanionSynced(std::string clientId,
                                                               std::shared_ptr<models::V2LogbookCompanion> companion) = 0;
  virtual async::Task<void> applyOfflineLogbookCarSynced(std::string clientId,
                                                         std::shared_ptr<models::V2LogbookCar> car) = 0;

  // Asks for a pass after a delay; empty until a service is attached.
  Schedule scheduleSync;
  // SyncService::finishForSignOut of the attached service; empty without one.
  FinishForSignOut finishSyncForSignOut;

 protected:
  SyncHost() = default;
  SyncHost(const SyncHost&) = default;
  SyncHost& operator=(const SyncHost&) = default;
};

}  // namespace offline
