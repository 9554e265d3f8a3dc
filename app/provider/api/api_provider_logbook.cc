// The logbook in the provider: the fetch overlaid with the local rows, the applications of the
// synchronisation service, the kilometres of the inspection periods and the local-first writes.
#include <algorithm>
#include <cctype>
#include <set>

#include "platform/json/json.h"
#include "provider/api/api_provider.h"
#include "provider/api/logbook_forms.h"
#include "provider/api/signature_image_cache.h"
#include "ui/log/logger.h"

namespace provider {

namespace {

using namespace std::chrono_literals;
using offline::LogbookRowData;
using offline::LogbookRowExtras;
using offline::LogbookTable;
using offline::OfflineOperation;
using offline::OfflineStore;
using Logbook = std::shared_ptr<models::V2Logbook>;
using Car = std::shared_ptr<models::V2LogbookCar>;
using Companion = std::shared_ptr<models::V2LogbookCompanion>;
using Entry = std::shared_ptr<models::V2LogbookEntry>;
using Image = std::shared_ptr<models::V2Image>;
using OptionalBytes = std::optional<std::string>;

// The logbook writes below pass this to _schedule after a local write, in place of that call's
// default delay.
constexpr auto kLogbookSyncDelay = std::chrono::milliseconds(100);

// Absent bytes stay absent, while an empty string becomes a present but empty value. The updates
// rely on this difference: absent means that no new signature was given.
std::optional<offlinedb::Bytes> toBytes(const OptionalBytes& bytes) {
  if (!bytes) return std::nullopt;
  return offlinedb::Bytes(bytes->begin(), bytes->end());
}

// A signature that exists only on this device: never downloaded, never cached.
Image offlineSignatureImage(bool present) {
  // A null image stands for no signature, so callers need only a null check.
  if (!present) return nullptr;
  auto image = std::make_shared<models::V2Image>();
  // No url is set on it, which is why signatureUrls passes over such images.
  image->id = "offline";
  return image;
}

// Works on the half-open range from first to last. For two spaces, "A B" and one more space the
// size is 6, first stops at 2 and last at 5, giving the 3 characters "A B". Blank text lets first
// reach last and gives an empty string. The cast to unsigned char is needed because isspace is
// undefined for negative values.
std::string trimmed(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

// Builds the car as the logbook shows it from the data of a write. The ids come from the caller,
// because only the caller knows whether a server id exists.
Car carFromPut(std::string id, std::optional<std::string> clientID, const models::V2LogbookCarPut& put) {
  auto car = std::make_shared<models::V2LogbookCar>();
  car->id = std::move(id);
  car->clientID = std::move(clientID);
  std::string name = trimmed(put.name);
  // A blank name leaves the field unset, so it is not stored as an empty string.
  if (!name.empty()) car->name = std::move(name);
  car->licensePlate = put.licensePlate;
  return car;
}

// Builds a new companion rather than changing one. Anything not passed in is lost, so callers that
// replace a companion hand over the signature image they want to keep.
Companion companionFromPut(std::string id, std::optional<std::string> clientID, const models::V2LogbookCompanionPut& put,
                           Image signature) {
  auto c = std::make_shared<models::V2LogbookCompanion>();
  c->id = std::move(id);
  c->clientID = std::move(clientID);
  c->vestragonSalutationDesignation = put.vestragonSalutationDesignation;
  c->titlePrefix = put.titlePrefix;
  c->titleSuffix = put.titleSuffix;
  c->firstname = put.firstname;
  c->surname = put.surname;
  c->birthday = put.birthday;
  c->contactMail = put.contactMail;
  c->contactPhone = put.contactPhone;
  c->note = put.note;
  c->street = put.street;
  c->postalCode = put.postalCode;
  c->city = put.city;
  c->vestragonCitizenshipAbbreviation = put.vestragonCitizenshipAbbreviation;
  c->ownsDriversLicense = put.ownsDriversLicense;
  c->ownsBDriversLicense = put.ownsBDriversLicense;
  c->driversLicenseNumber = put.driversLicenseNumber;
  c->relation = put.relation;
  c->signatureApplication = std::move(signature);
  return c;
}

// The car and companion ids are separate arguments and not read from put. Callers translate them
// to the ids the logbook uses, and put's own ids may by then have been rewritten for the push.
Entry entryFromPut(std::string id, std::optional<std::string> clientID, const models::V2LogbookEntryPut& put,
                   std::optional<std::string> carID, std::optional<std::string> companionID, Image signatureCompanion,
                   Image signatureStudent) {
  auto e = std::make_shared<models::V2LogbookEntry>();
  e->id = std::move(id);
  e->clientID = std::move(clientID);
  e->carID = std::move(carID);
  e->companionID = std::move(companionID);
  e->startKilometers = put.startKilometers;
  e->endKilometers = put.endKilometers;
  e->waypoints = put.waypoints;
  e->date = put.date;
  e->invalid = put.invalid;
  e->invalidReason = put.invalidReason;
  e->weatherConditions = put.weatherConditions;
  e->roadConditions = put.roadConditions;
  // The entry only records whether a track exists. storeEntryCreate saves the points themselves
  // separately.
  e->hasDataPoints = !put.dataPoints.empty();
  e->signatureStudent = std::move(signatureStudent);
  e->signatureCompanion = std::move(signatureCompanion);
  return e;
}

// Makes a new list around the same items. The items are shared, so a change to one is visible
// through both lists. Callers assign the result back to the field it came from.
template <class T>
records::List<T> copyOf(const records::List<T>& list) {
  records::List<T> copy;
  for (const auto& item : list) copy.push_back(item);
  return copy;
}

// The first item whose id (or client id) matches.
template <class T>
std::shared_ptr<T> findById(const records::List<T>& list, const std::string& id) {
  // Compares item ids only and gives null when nothing matches. Updates use it with the server id,
  // since the item they change should already be in the fetched logbook.
  for (const auto& item : list)
    if (item->id == id) return item;
  return nullptr;
}
template <class T>
std::shared_ptr<T> findByClientOrServer(const records::List<T>& list, const std::string& clientId,
                                        const std::optional<std::string>& serverId) {
  // Either id is enough, and the first item in list order wins. Created items need both checks, as
  // the server's copy may be recognised by the client id it returns or by the server id noted in
  // the row.
  for (const auto& item : list)
    if ((item->clientID && *item->clientID == clientId) || (serverId && item->id == *serverId)) return item;
  return nullptr;
}
template <class T>
void removeById(records::List<T>& list, const std::string& id) {
  // Builds a new list of the other items and moves it in. If no item has the id, the contents stay
  // the same.
  records::List<T> kept;
  for (const auto& item : list)
    if (item->id != id) kept.push_back(item);
  list = std::move(kept);
}
template <class T>
void replaceItem(records::List<T>& list, const std::shared_ptr<T>& old, std::shared_ptr<T> item) {
  // Looks for the object itself, not its id, and keeps its position. If the object has left the
  // list, nothing happens and the new item is not added.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list.ptr(i) == old.get()) {
      list.raw()[i] = std::move(item);
      return;
    }
}

// The identifiers by which an item and its local row are known.
std::set<std::string> logbookIDs(const std::string& id, const std::optional<LogbookRowData>& row) {
  // Holds up to three ids, with duplicates merged by the set. Asked for "s7" with a row of client
  // id "c3" and server id "s7", it gives "c3" and "s7". Without a row it holds only the id asked
  // for.
  std::set<std::string> ids{id};
  if (row) {
    ids.insert(row->clientId);
    if (row->serverId) ids.insert(*row->serverId);
  }
  return ids;
}
template <class T>
int logbookIndexOf(const records::List<T>& list, const std::string& id, const std::optional<LogbookRowData>& row) {
  // Gives the position of the first item known by one of the ids, or -1, which putAt takes as an
  // instruction to append. The index holds only while the list is unchanged, so it should be used
  // before the next suspension.
  const auto ids = logbookIDs(id, row);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const T* item = list.ptr(i);
    if (ids.count(item->id) || (item->clientID && ids.count(*item->clientID))) return static_cast<int>(i);
  }
  return -1;
}
template <class T>
void removeLogbookItems(records::List<T>& list, const std::string& id, const std::optional<LogbookRowData>& row) {
  // Unlike logbookIndexOf this does not stop at the first match, so an item listed under both its
  // client id and its server id is removed in both places.
  const auto ids = logbookIDs(id, row);
  records::List<T> kept;
  for (const auto& item : list)
    if (!ids.count(item->id) && !(item->clientID && ids.count(*item->clientID))) kept.push_back(item);
  list = std::move(kept);
}
template <class T>
void putAt(records::List<T>& list, int index, std::shared_ptr<T> item) {
  // A negative index appends. Any other must be a valid position in this same list, as no upper
  // bound is checked.
  if (index >= 0) list.raw()[static_cast<std::size_t>(index)] = std::move(item);
  else list.push_back(std::move(item));
}

// The id under which the cached logbook knows a car or companion.
template <class T>
std::optional<std::string> currentID(const records::List<T>* list, const std::optional<std::string>& id) {
  // An absent id stays absent, and an id that matches nothing is returned unchanged, as is any id
  // when no logbook is cached. A match by client id gives the item's present id: "c3" becomes "s7"
  // once the server's id is known there.
  if (!id) return std::nullopt;
  if (!list) return id;
  for (const auto& item : *list)
    if (item->id == *id || (item->clientID && *item->clientID == *id)) return item->id;
  return id;
}

// Null images and images without a url are skipped, so signatures made on this device do not
// appear in the result.
std::vector<std::string> signatureUrls(std::initializer_list<Image> images) {
  std::vector<std::string> urls;
  for (const auto& image : images)
    if (image && !image->url.empty()) urls.push_back(image->url);
  return urls;
}

// Tells whether a local edit still waits to be pushed. No row, or a lookup that fails, counts as
// nothing waiting, so applySynced then takes the server's item.
async::Task<bool> logbookRowStillPending(OfflineStore& store, LogbookTable table, std::string id) {
  try {
    auto row = co_await store.logbookRowByAnyID(table, id);
    co_return row && !row->synced;
  } catch (const std::exception& error) {
    ui::Logger().debug(std::string("offline row lookup failed: ") + error.what());
    co_return false;
  }
}

// Changes the fetched record in place, before anyone else sees it.
async::Task<void> mergeOfflineLogbookLocked(OfflineStore& store, Logbook logbook) {
  // Phase 1: cars.
  for (const auto& row : co_await store.logbookRows(LogbookTable::car)) {
    // A removal hides the item from the fetched logbook. Without a server id there is no server
    // item to hide. These rows are handled before the payload is read because deletes are stored
    // with an empty object.
    if (row.operation == OfflineOperation::remove) {
      if (row.serverId) removeById(logbook->cars, *row.serverId);
      continue;
    }
    auto put = models::V2LogbookCarPut::fromJson(row.payload);
    // An update lays the local values over the server's car, keeping its ids and place. If the car
    // is not in the fetched list the update is not shown, and the row stays in the store.
    if (row.operation == OfflineOperation::update) {
      auto found = row.serverId ? findById(logbook->cars, *row.serverId) : nullptr;
      if (found) replaceItem(logbook->cars, found, carFromPut(found->id, found->clientID, *put));
      continue;
    }
    // A created car not yet in the fetched list is appended, under its server id if the row has
    // one and otherwise under its client id. If it is there and the row is synced, the row has
    // done its work and goes. If it is there but unsynced, both are left alone.
    auto found = findByClientOrServer(logbook->cars, row.clientId, row.serverId);
    if (!found) logbook->cars.push_back(carFromPut(row.serverId.value_or(row.clientId), row.clientId, *put));
    else if (row.synced) co_await store.deleteLogbookRow(LogbookTable::car, row.clientId);
  }
  // Phase 2: companions.
  for (const auto& row : co_await store.logbookRows(LogbookTable::companion)) {
    if (row.operation == OfflineOperation::remove) {
      if (row.serverId) removeById(logbook->companions, *row.serverId);
      continue;
    }
    auto put = models::V2LogbookCompanionPut::fromJson(row.payload);
    if (row.operation == OfflineOperation::update) {
      auto found = row.serverId ? findById(logbook->companions, *row.serverId) : nullptr;
      if (found) {
        // Replacing the companion builds a new object, so the server's image has to be carried
        // over unless the row brings a signature of its own.
        Image image = row.signatureApplication ? offlineSignatureImage(true) : found->signatureApplication;
        replaceItem(logbook->companions, found, companionFromPut(found->id, found->clientID, *put, image));
      }
      continue;
    }
    // The same rule as for created cars, with the placeholder image shown if the row holds a
    // signature.
    auto found = findByClientOrServer(logbook->companions, row.clientId, row.serverId);
    if (!found)
      logbook->companions.push_back(companionFromPut(row.serverId.value_or(row.clientId), row.clientId, *put,
                                                     offlineSignatureImage(row.signatureApplication.has_value())));
    else if (row.synced) co_await store.deleteLogbookRow(LogbookTable::companion, row.clientId);
  }
  // Phase 3: entries.
  for (const auto& row : co_await store.logbookRows(LogbookTable::entry)) {
    // Entries come after cars and companions because they look up their references in those two
    // lists, which by now contain the local items as well.
    if (row.operation == OfflineOperation::remove) {
      if (row.serverId) removeById(logbook->entries, *row.serverId);
      continue;
    }
    auto put = models::V2LogbookEntryPut::fromJson(row.payload);
    // The ids from the payload are the starting point and remain in use if the row names no client
    // id or no item matches it.
    std::optional<std::string> carID = put->carID, companionID = put->companionID;
    // Turns the car's client id into the id the merged logbook uses, which is the server's or, for
    // a car known only here, the client id. The check matters: both sides are optionals, and two
    // empty ones compare equal, so an entry without a car would otherwise take the first car
    // lacking a client id.
    if (row.carClientId)
      for (const auto& car : logbook->cars)
        if (car->clientID == row.carClientId) {
          carID = car->id;
          break;
        }
    // The companion reference is resolved in the same way, with the same need for the check.
    if (row.companionClientId)
      for (const auto& companion : logbook->companions)
        if (companion->clientID == row.companionClientId) {
          companionID = companion->id;
          break;
        }
    // Created entries follow the rule of created cars: append if absent, drop the row if synced
    // and present, otherwise leave both.
    if (row.operation == OfflineOperation::create) {
      auto found = findByClientOrServer(logbook->entries, row.clientId, row.serverId);
      if (!found)
        logbook->entries.push_back(entryFromPut(row.serverId.value_or(row.clientId), row.clientId, *put, carID, companionID,
                                                offlineSignatureImage(row.signatureCompanion.has_value()),
                                                offlineSignatureImage(row.signatureStudent.has_value())));
      else if (row.synced) co_await store.deleteLogbookRow(LogbookTable::entry, row.clientId);
      continue;
    }
    auto found = row.serverId ? findById(logbook->entries, *row.serverId) : nullptr;
    if (!found) continue;
    // The two signatures are decided separately, so a row with only a new student signature keeps
    // the server's image for the companion.
    replaceItem(logbook->entries, found,
                entryFromPut(found->id, found->clientID, *put, carID, companionID,
                             row.signatureCompanion ? offlineSignatureImage(true) : found->signatureCompanion,
                             row.signatureStudent ? offlineSignatureImage(true) : found->signatureStudent));
  }
  // Phase 4: the application signatures.
  for (const auto& row : co_await store.logbookSignatures()) {
    // A reference to the field itself, so the assignment below changes the logbook. Any kind other
    // than "applicant" refers to the parent.
    Image& server = row.kind == "applicant" ? logbook->applicantSignature : logbook->parentSignature;
    // The row goes only when it is synced and the server returned an image. Otherwise the
    // placeholder is shown, even over an existing server image, because the local signature has
    // still to replace it.
    if (row.synced && server) co_await store.deleteLogbookSignature(row.kind);
    else server = offlineSignatureImage(true);
  }
  // Phase 5.
  logbook->entries = copyOf(logbook->entries);
  logbook->companions = copyOf(logbook->companions);
  // Done once all rows are applied, since added, changed and removed entries all affect the
  // kilometres.
  recalculateLogbookKilometers(*logbook);
  // Collected from the finished logbook, so the urls of items removed or replaced in the merge are
  // no longer among those handed to the image cache.
  const auto urls = signatureImageUrls(*logbook);
  co_await store.pruneSignatureImages(std::set<std::string>(urls.begin(), urls.end()));
}

// Merges the local rows into the fetched logbook and then makes it the cached one. Without a store
// it is cached as fetched.
async::Task<void> mergeOfflineLogbook(ApiProvider* self, Logbook fetched) {
  if (!OfflineStore::isAvailable()) {
    self->logbook = fetched;
    co_return;
  }
  // applySynced takes the same lock, so a finished push and a merge cannot interleave at their
  // suspension points and work from each other's half-changed state.
  auto guard = co_await self->logbookLock.lock();
  // The error is taken as a value so that the logbook is installed even if the merge stopped
  // partway. Rows laid over before the failure remain visible, and the error is rethrown
  // afterwards for the caller to log.
  const auto failure = (co_await async::tryAwait(mergeOfflineLogbookLocked(self->offlineStore(), fetched))).error;
  self->logbook = fetched;
  if (failure) std::rethrow_exception(failure);
}

// Logs a failed merge and goes on, so listeners are told and a sync is requested whether or not
// the local rows could be applied.
async::Task<void> applyFetchedLogbook(ApiProvider* self, Logbook fetched) {
  try {
    co_await mergeOfflineLogbook(self, fetched);
  } catch (const std::exception& error) {
    ui::Logger().debug(std::string("offline merge failed: ") + error.what());
  }
  self->tellListeners();
  // The callback may be unset, and calling an empty std::function would throw.
  if (self->scheduleSync) self->scheduleSync(ApiProvider::kDefaultSyncDelay);
}

}  // namespace

async::Task<std::shared_ptr<models::V2Logbook>> ApiProvider::getV2StudentLogbook() {
  auto fetch = [this]() -> async::Task<Logbook> { return ApiProviderBase::getV2StudentLogbook(); };
  // The merge installs the logbook, so the cache is filled by the time the read returns. The
  // caller gets the same object that was merged.
  std::function<async::Task<void>(Logbook)> apply = [this](Logbook fetched) {
    return applyFetchedLogbook(this, std::move(fetched));
  };
  auto guarded = fetchNotifyListeners<Logbook>(fetch, apply);
  co_return co_await std::move(guarded);
}

// ---- applications of the synchronisation service

namespace {

// Brings the cached logbook up to date after a row was pushed. The member pointer selects the
// list, so one body serves all three kinds. If server is null no item is replaced and no reference
// rewritten.
template <class T>
async::Task<void> applySynced(ApiProvider* self, LogbookTable table, std::string clientId, std::shared_ptr<T> server,
                              records::List<T> models::V2Logbook::*field) {
  auto guard = co_await self->logbookLock.lock();
  // The local pointer keeps this logbook alive while the row lookup is awaited, even if the member
  // is pointed at another one. With no cached logbook the call ends without telling listeners.
  Logbook logbook = self->logbook;
  if (!logbook) co_return;
  std::shared_ptr<T> found;
  // An item created on this device has its client id as its id, while one already known to the
  // server has it only in clientID. Both are accepted, and the first match is taken.
  for (const auto& item : (*logbook).*field)
    if (item->id == clientId || (item->clientID && *item->clientID == clientId)) {
      found = item;
      break;
    }
  if (found && server) {
    // Asked before the item is touched, because an edit made while the push was running would be
    // overwritten by the older values the server returned.
    const bool pending = co_await logbookRowStillPending(self->offlineStore(), table, clientId);
    if (pending) {
      // A newer local edit waits: keep it, take only the server's identity.
      found->id = server->id;
      // If the server returned no client id, the one just pushed is kept, so later lookups by
      // client id still find the item.
      found->clientID = server->clientID ? server->clientID : std::optional<std::string>(clientId);
    } else {
      // The list may have changed meanwhile: replace the item itself wherever it is now.
      replaceItem((*logbook).*field, found, server);
    }
  }
  // A changed entry can change the kilometres, so they are worked out again after the replacement.
  if (table == LogbookTable::entry) {
    logbook->entries = copyOf(logbook->entries);
    recalculateLogbookKilometers(*logbook);
  } else if (server) {
    const std::string serverId = server->id;
    // Entries that named the car or companion by its client id are moved to the server id. If
    // companion "c3" is now "s7", an entry with companionID "c3" gets "s7" and still finds its
    // companion. References that already hold another id are left alone.
    for (const auto& entry : logbook->entries) {
      auto& ref = table == LogbookTable::companion ? entry->companionID : entry->carID;
      if (ref && *ref == clientId) ref = serverId;
    }
    if (table == LogbookTable::companion) logbook->companions = copyOf(logbook->companions);
  }
  self->tellListeners();
}

}  // namespace

// This and the two applications below differ only in the table and the list they name; applySynced
// does the work. clientId is the id of the pushed row, not the server's id.
async::Task<void> ApiProvider::applyOfflineLogbookEntrySynced(std::string clientId,
                                                              std::shared_ptr<models::V2LogbookEntry> entry) {
  co_await applySynced<models::V2LogbookEntry>(this, LogbookTable::entry, std::move(clientId), std::move(entry),
                                               &models::V2Logbook::entries);
}

async::Task<void> ApiProvider::applyOfflineLogbookCompanionSynced(std::string clientId,
                                                                  std::shared_ptr<models::V2LogbookCompanion> companion) {
  co_await applySynced<models::V2LogbookCompanion>(this, LogbookTable::companion, std::move(clientId), std::move(companion),
                                                   &models::V2Logbook::companions);
}

async::Task<void> ApiProvider::applyOfflineLogbookCarSynced(std::string clientId,
                                                            std::shared_ptr<models::V2LogbookCar> car) {
  co_await applySynced<models::V2LogbookCar>(this, LogbookTable::car, std::move(clientId), std::move(car),
                                             &models::V2Logbook::cars);
}

// ---- writes

namespace {

// The row rule of updates and deletes: a pending create row stays a create (or vanishes on
// delete); otherwise a row of the new operation under the row's (or a new) client id.
struct RowPlan {
  // True when the item exists only as an unsynced create row, so the server has no confirmed copy
  // to update or delete.
  bool pendingCreate = false;
  std::string clientId;
  // The server's id for the item. For a pending create it is whatever the row holds, which may be
  // nothing.
  std::optional<std::string> serverId;
};

// For "c3" with an unsynced create row the plan is a pending create under "c3". For "s7" without a
// row it is a new client id with "s7" as server id. A row of another kind, or a synced one, keeps
// its client id, so later changes to the item stay on the same key.
RowPlan planRow(const std::optional<LogbookRowData>& found, const std::string& id) {
  if (found && !found->synced && found->operation == OfflineOperation::create)
    return {true, found->clientId, found->serverId};
  RowPlan plan;
  plan.clientId = found ? found->clientId : newClientId();
  // The given id is taken as the server's when the row has none, because apart from pending
  // creates the item is treated as known to the server.
  plan.serverId = found && found->serverId ? found->serverId : std::optional<std::string>(id);
  return plan;
}

// Applies the row rule of a delete; the row as it was found.
async::Task<std::optional<LogbookRowData>> deleteLogbookRowOffline(OfflineStore& store, LogbookTable table, std::string id) {
  auto found = co_await store.logbookRowByAnyID(table, id);
  const RowPlan plan = planRow(found, id);
  // Deleting something that was not yet pushed only removes its row, and no delete is recorded for
  // the server. In the other case the row is turned into, or added as, a removal with the server
  // id.
  if (plan.pendingCreate) {
    co_await store.deleteLogbookRow(table, plan.clientId);
  } else {
    LogbookRowExtras extras;
    extras.serverId = plan.serverId;
    co_await store.saveLogbookRow(table, plan.clientId, OfflineOperation::remove, boost::json::object{}, extras);
  }
  // The row is returned as it was before the change, so callers can still learn all the ids under
  // which the item may be cached.
  co_return found;
}

// Looks a car or companion up among the rows, for an entry that names it.
async::Task<void> resolveEntryReferencesOffline(OfflineStore& store, std::shared_ptr<models::V2LogbookEntryPut> put) {
  // Only ids without a client id next to them are looked up. With a row, the client id takes over
  // the reference and carID becomes the row's server id, which is empty while the car has none.
  // Without a row both fields stay as given.
  if (put->carID && !put->carClientID) {
    if (auto row = co_await store.logbookRowByAnyID(LogbookTable::car, *put->carID)) {
      put->carClientID = row->clientId;
      put->carID = row->serverId;
    }
  }
  // The companion is treated like the car, independently of it: one may be resolved while the
  // other is left unchanged.
  if (put->companionID && !put->companionClientID) {
    if (auto row = co_await store.logbookRowByAnyID(LogbookTable::companion, *put->companionID)) {
      put->companionClientID = row->clientId;
      put->companionID = row->serverId;
    }
  }
}

async::Task<Car> storeCarCreate(ApiProvider* self, std::shared_ptr<models::V2LogbookCarPut> put) {
  // Set before the payload is serialised, so the stored create carries the id by which the
  // server's copy is later recognised.
  if (!put->clientID) put->clientID = newClientId();
  const std::string clientId = *put->clientID;
  co_await self->offlineStore().saveLogbookRow(LogbookTable::car, clientId, OfflineOperation::create,
                                               offlinedb::JsonObjectText::ofText(put->toJsonText()));
  // The client id serves as both ids until applySynced brings in the server's. The car returned is
  // the same object that is placed in the cached logbook.
  Car car = carFromPut(clientId, clientId, *put);
  if (self->logbook) self->logbook->cars.push_back(car);
  co_return car;
}

async::Task<Car> storeCarUpdate(ApiProvider* self, std::string id, std::shared_ptr<models::V2LogbookCarPut> put) {
  auto& store = self->offlineStore();
  auto found = co_await store.logbookRowByAnyID(LogbookTable::car, id);
  const RowPlan plan = planRow(found, id);
  // The payload will be sent as a create, so it must carry the client id of the existing row.
  if (plan.pendingCreate) put->clientID = plan.clientId;
  LogbookRowExtras extras;
  extras.serverId = plan.serverId;
  // An edit of a pending create is saved as a create again, with the new values. A car added and
  // renamed before a sync is therefore recorded as one create with the last name, not as a create
  // followed by an update.
  auto stored = co_await store.saveLogbookRow(LogbookTable::car, plan.clientId,
                                              plan.pendingCreate ? OfflineOperation::create : OfflineOperation::update,
                                              offlinedb::JsonObjectText::ofText(put->toJsonText()), extras);
  Car car = carFromPut(stored.serverId.value_or(stored.clientId), stored.clientId, *put);
  // The row just saved supplies both ids, so the car is found whichever one the caller used. A car
  // that is not cached is appended.
  if (self->logbook) putAt(self->logbook->cars, logbookIndexOf(self->logbook->cars, id, std::optional(stored)), car);
  co_return car;
}

async::Task<bool> storeCarDelete(ApiProvider* self, std::string id) {
  auto found = co_await deleteLogbookRowOffline(self->offlineStore(), LogbookTable::car, id);
  // The row found before the deletion adds its client and server ids to the search, so the car
  // goes whichever id it is cached under.
  if (self->logbook) removeLogbookItems(self->logbook->cars, id, found);
  co_return true;
}

async::Task<Companion> storeCompanionCreate(ApiProvider* self, std::shared_ptr<models::V2LogbookCompanionPut> put,
                                            OptionalBytes signature) {
  if (!put->clientID) put->clientID = newClientId();
  const std::string clientId = *put->clientID;
  LogbookRowExtras extras;
  // The image bytes go into the row's extras and not into the payload. The cached companion gets
  // only the placeholder.
  extras.signatureApplication = toBytes(signature);
  co_await self->offlineStore().saveLogbookRow(LogbookTable::companion, clientId, OfflineOperation::create,
                                               offlinedb::JsonObjectText::ofText(put->toJsonText()), extras);
  Companion companion = companionFromPut(clientId, clientId, *put, offlineSignatureImage(signature.has_value()));
  if (self->logbook) {
    self->logbook->companions.push_back(companion);
    self->logbook->companions = copyOf(self->logbook->companions);
  }
  co_return companion;
}

async::Task<Companion> storeCompanionUpdate(ApiProvider* self, std::string id,
                                            std::shared_ptr<models::V2LogbookCompanionPut> put, OptionalBytes signature) {
  auto& store = self->offlineStore();
  auto found = co_await store.logbookRowByAnyID(LogbookTable::companion, id);
  const RowPlan plan = planRow(found, id);
  if (plan.pendingCreate) put->clientID = plan.clientId;
  LogbookRowExtras extras;
  extras.serverId = plan.serverId;
  // Without a new signature the bytes already in the row are passed on again, so a signature that
  // was drawn earlier and not yet sent is part of the newly saved row.
  extras.signatureApplication = signature ? toBytes(signature) : found ? found->signatureApplication : std::nullopt;
  auto stored = co_await store.saveLogbookRow(LogbookTable::companion, plan.clientId,
                                              plan.pendingCreate ? OfflineOperation::create : OfflineOperation::update,
                                              offlinedb::JsonObjectText::ofText(put->toJsonText()), extras);
  // Looked up after the save was awaited, since the list may have changed in the meantime. Nothing
  // is awaited between here and putAt, so the index stays valid.
  int index = self->logbook ? logbookIndexOf(self->logbook->companions, id, std::optional(stored)) : -1;
  // A new signature shows the placeholder, otherwise the cached companion's image is kept. A
  // companion that is not cached gets no image.
  Image image = signature    ? offlineSignatureImage(true)
                : index >= 0 ? self->logbook->companions.ptr(index)->signatureApplication
                             : nullptr;
  Companion companion = companionFromPut(stored.serverId.value_or(stored.clientId), stored.clientId, *put, image);
  if (self->logbook) {
    putAt(self->logbook->companions, index, companion);
    self->logbook->companions = copyOf(self->logbook->companions);
  }
  co_return companion;
}

async::Task<Companion> storeCompanionDelete(ApiProvider* self, std::string id) {
  auto found = co_await deleteLogbookRowOffline(self->offlineStore(), LogbookTable::companion, id);
  Companion remembered;
  if (self->logbook) {
    const int index = logbookIndexOf(self->logbook->companions, id, found);
    // Fetched before the removal, as it is both the return value and the source of the image url
    // to clear.
    if (index >= 0) remembered = self->logbook->companions.at(static_cast<std::size_t>(index));
    removeLogbookItems(self->logbook->companions, id, found);
  }
  if (remembered) {
    auto urls = signatureUrls({remembered->signatureApplication});
    if (!urls.empty()) co_await self->offlineStore().deleteSignatureImages(urls);
  }
  // With nothing cached the caller still gets a companion object, holding only the id it asked to
  // delete.
  if (!remembered) {
    remembered = std::make_shared<models::V2LogbookCompanion>();
    remembered->id = id;
  }
  co_return remembered;
}

async::Task<Entry> storeEntryCreate(ApiProvider* self, std::shared_ptr<models::V2LogbookEntryPut> put,
                                    OptionalBytes companionSig, OptionalBytes studentSig) {
  auto& store = self->offlineStore();
  // Both ids for the cached entry are read before the references are resolved. That step
  // overwrites put's ids with server ids, which are empty for a car or companion not yet pushed,
  // and the shown entry would then lose its car.
  const auto carID = currentID(self->logbook ? &self->logbook->cars : nullptr, put->carID);
  const auto companionID = currentID(self->logbook ? &self->logbook->companions : nullptr, put->companionID);
  if (!put->clientID) put->clientID = newClientId();
  const std::string clientId = *put->clientID;
  // Has to run before the payload is serialised and the extras are filled, because both take the
  // client ids it sets.
  co_await resolveEntryReferencesOffline(store, put);
  LogbookRowExtras extras;
  extras.carClientId = put->carClientID;
  extras.companionClientId = put->companionClientID;
  extras.signatureStudent = toBytes(studentSig);
  extras.signatureCompanion = toBytes(companionSig);
  co_await store.saveLogbookRow(LogbookTable::entry, clientId, OfflineOperation::create,
                                offlinedb::JsonObjectText::ofText(put->toJsonText()), extras);
  // The track is written as a JSON array by hand, with a comma before each point but the first.
  // Two points give "[p0,p1]" and no points give "[]".
  std::string points = "[";
  for (std::size_t i = 0; i < put->dataPoints.size(); ++i) {
    if (i) points += ',';
    records::appendText(points, *put->dataPoints.ptr(i));
  }
  points += ']';
  // Saved under the client id, separately from the row. storeEntryDelete removes tracks for all
  // known ids, which includes this one.
  co_await store.saveEntryTrackText(clientId, std::move(points));
  Entry entry = entryFromPut(clientId, clientId, *put, carID, companionID, offlineSignatureImage(companionSig.has_value()),
                             offlineSignatureImage(studentSig.has_value()));
  if (self->logbook) {
    self->logbook->entries.push_back(entry);
    self->logbook->entries = copyOf(self->logbook->entries);
    // The new entry adds to the driven distance, so the kilometres are worked out again before the
    // listeners are told.
    recalculateLogbookKilometers(*self->logbook);
  }
  co_return entry;
}

async::Task<Entry> storeEntryUpdate(ApiProvider* self, std::string id, std::shared_ptr<models::V2LogbookEntryPut> put,
                                    OptionalBytes companionSig, OptionalBytes studentSig) {
  auto& store = self->offlineStore();
  // Read before resolveEntryReferencesOffline for the same reason as in storeEntryCreate.
  const auto carID = currentID(self->logbook ? &self->logbook->cars : nullptr, put->carID);
  const auto companionID = currentID(self->logbook ? &self->logbook->companions : nullptr, put->companionID);
  co_await resolveEntryReferencesOffline(store, put);
  auto found = co_await store.logbookRowByAnyID(LogbookTable::entry, id);
  const RowPlan plan = planRow(found, id);
  if (plan.pendingCreate) put->clientID = plan.clientId;
  LogbookRowExtras extras;
  extras.serverId = plan.serverId;
  extras.carClientId = put->carClientID;
  extras.companionClientId = put->companionClientID;
  // Each signature falls back on its own to the bytes in the row, so replacing one does not drop
  // the other if that is still waiting.
  extras.signatureStudent = studentSig ? toBytes(studentSig) : found ? found->signatureStudent : std::nullopt;
  extras.signatureCompanion = companionSig ? toBytes(companionSig) : found ? found->signatureCompanion : std::nullopt;
  auto stored = co_await store.saveLogbookRow(LogbookTable::entry, plan.clientId,
                                              plan.pendingCreate ? OfflineOperation::create : OfflineOperation::update,
                                              offlinedb::JsonObjectText::ofText(put->toJsonText()), extras);
  const int index = self->logbook ? logbookIndexOf(self->logbook->entries, id, std::optional(stored)) : -1;
  // A plain pointer into the list, good only until putAt replaces the item. Its images are copied
  // into the new entry before that.
  const models::V2LogbookEntry* old = index >= 0 ? self->logbook->entries.ptr(static_cast<std::size_t>(index)) : nullptr;
  // The shown ids come from the saved row: the server id if there is one, otherwise the client id.
  // An image that is not newly given is taken from the cached entry.
  Entry entry = entryFromPut(stored.serverId.value_or(stored.clientId), stored.clientId, *put, carID, companionID,
                             companionSig ? offlineSignatureImage(true)
                             : old        ? old->signatureCompanion
                                          : nullptr,
                             studentSig ? offlineSignatureImage(true)
                             : old      ? old->signatureStudent
                                        : nullptr);
  if (self->logbook) {
    putAt(self->logbook->entries, index, entry);
    self->logbook->entries = copyOf(self->logbook->entries);
    recalculateLogbookKilometers(*self->logbook);
  }
  co_return entry;
}

// The entry is passed in because the caller has already taken it out of the cached logbook, where
// its signature urls could otherwise be looked up.
async::Task<bool> storeEntryDelete(OfflineStore& store, std::string id, Entry remembered) {
  auto found = co_await deleteLogbookRowOffline(store, LogbookTable::entry, id);
  // The track may be stored under the client id while the caller used the server id, so it is
  // deleted for each id the entry is known by.
  for (const auto& each : logbookIDs(id, found)) co_await store.deleteEntryTrack(each);
  if (remembered) {
    auto urls = signatureUrls({remembered->signatureStudent, remembered->signatureCompanion});
    if (!urls.empty()) co_await store.deleteSignatureImages(urls);
  }
  co_return true;
}

async::Task<Logbook> storeSignature(OfflineStore& store, std::string kind, std::string png, Logbook logbook) {
  // Stored before the logbook is changed, so if saving throws, the earlier image is still shown.
  co_await store.saveLogbookSignature(kind, offlinedb::Bytes(png.begin(), png.end()));
  (kind == "applicant" ? logbook->applicantSignature : logbook->parentSignature) = offlineSignatureImage(true);
  co_return logbook;
}

// Runs a change on the cached logbook after a network write. Both arguments are taken by value so
// that they live in the coroutine's frame; the caller's own function object may be gone when the
// body runs. A null or false value skips the change, which is why the deletes pass true.
template <class T>
async::Task<void> applyToLogbook(ApiProvider* self, std::function<void(models::V2Logbook&, const T&)> change, T value) {
  if (self->logbook && value) change(*self->logbook, value);
  co_return;
}

}  // namespace

async::Task<std::shared_ptr<models::V2LogbookCar>> ApiProvider::postV2StudentLogbookCar(
    std::shared_ptr<models::V2LogbookCarPut> put) {
  auto write = [this, put] { return storeCarCreate(this, put); };
  // After a local write the listeners are told and a sync is requested. On the network path
  // fetchNotifyListeners is used instead.
  std::function<void(const Car&)> after = [this](const Car&) {
    tellListeners();
    _schedule(kLogbookSyncDelay);
  };
  auto local = co_await _offlineFirst<Car>(write, after);
  // A result means the car is stored and already in the cached logbook. Going on to the request
  // would create it a second time.
  if (local) co_return *local;
  auto fetch = [this, put]() -> async::Task<Car> { return ApiProviderBase::postV2StudentLogbookCar(put); };
  std::function<async::Task<void>(Car)> apply = [this](Car car) {
    std::function<void(models::V2Logbook&, const Car&)> change = [](models::V2Logbook& l, const Car& c) {
      l.cars.push_back(c);
    };
    return applyToLogbook<Car>(this, change, car);
  };
  auto guarded = fetchNotifyListeners<Car>(fetch, apply);
  co_return co_await std::move(guarded);
}

async::Task<std::shared_ptr<models::V2LogbookCar>> ApiProvider::patchV2StudentLogbookCar(
    std::string id, std::shared_ptr<models::V2LogbookCarPut> put) {
  auto write = [this, id, put] { return storeCarUpdate(this, id, put); };
  std::function<void(const Car&)> after = [this](const Car&) {
    tellListeners();
    _schedule(kLogbookSyncDelay);
  };
  auto local = co_await _offlineFirst<Car>(write, after);
  if (local) co_return *local;
  auto fetch = [this, id, put]() -> async::Task<Car> { return ApiProviderBase::patchV2StudentLogbookCar(id, put); };
  std::function<async::Task<void>(Car)> apply = [this, id](Car car) {
    std::function<void(models::V2Logbook&, const Car&)> change = [id](models::V2Logbook& l, const Car& c) {
      // The old car is taken out by the id the caller used and the server's version appended, so
      // on this path an edited car moves to the end of the list.
      removeById(l.cars, id);
      l.cars.push_back(c);
    };
    return applyToLogbook<Car>(this, change, car);
  };
  auto guarded = fetchNotifyListeners<Car>(fetch, apply);
  co_return co_await std::move(guarded);
}

async::Task<void> ApiProvider::deleteV2StudentLogbookCar(std::string id) {
  auto write = [this, id] { return storeCarDelete(this, id); };
  std::function<void(const bool&)> after = [this](const bool&) {
    tellListeners();
    _schedule(kLogbookSyncDelay);
  };
  auto local = co_await _offlineFirst<bool>(write, after);
  if (local) co_return;
  auto fetch = [this, id]() -> async::Task<bool> {
    // The inner lambda is a coroutine, so it captures nothing and takes its data as parameters,
    // which are copied into the coroutine's frame. Captures would live in the lambda object, a
    // temporary that is gone while the request is still running.
    return [](ApiProvider* self, std::string carId) -> async::Task<bool> {
      // The qualified name calls the base's network request. Without it the call would come back
      // to this class's own method.
      co_await self->ApiProviderBase::deleteV2StudentLogbookCar(carId);
      co_return true;
    }(this, id);
  };
  std::function<async::Task<void>(bool)> apply = [this, id](bool) {
    std::function<void(models::V2Logbook&, const bool&)> change = [id](models::V2Logbook& l, const bool&) {
      removeById(l.cars, id);
    };
    // The flag is true because applyToLogbook ignores a false value and the car would stay in the
    // list.
    return applyToLogbook<bool>(this, change, true);
  };
  auto guarded = fetchNotifyListeners<bool>(fetch, apply);
  co_await std::move(guarded);
}

async::Task<std::shared_ptr<models::V2LogbookCompanion>> ApiProvider::postV2StudentLogbookCompanionWithSignatures(
    std::shared_ptr<models::V2LogbookCompanionPut> put, std::optional<std::string> signatureApplication) {
  auto write = [this, put, signatureApplication] { return storeCompanionCreate(this, put, signatureApplication); };
  std::function<void(const Companion&)> after = [this](const Companion&) {
    tellListeners();
    _schedule(kLogbookSyncDelay);
  };
  auto local = co_await _offlineFirst<Companion>(write, after);
  if (local) co_return *local;
  // Built only once the local write has not taken place. It carries the put as JSON text together
  // with the signature, which the local path keeps in the row instead.
  auto form = logbookForm(put->toJsonText(), {{"signature_application", signatureApplication}});
  auto fetch = [this, form]() -> async::Task<Companion> { return ApiProviderBase::postV2StudentLogbookCompanion(form); };
  std::function<async::Task<void>(Companion)> apply = [this](Companion companion) {
    std::function<void(models::V2Logbook&, const Companion&)> change = [](models::V2Logbook& l, const Companion& c) {
      l.companions.push_back(c);
    };
    return applyToLogbook<Companion>(this, change, companion);
  };
  auto guarded = fetchNotifyListeners<Companion>(fetch, apply);
  co_return co_await std::move(guarded);
}

async::Task<std::shared_ptr<models::V2LogbookCompanion>> ApiProvider::patchV2StudentLogbookCompanionWithSignatures(
    std::string id, std::shared_ptr<models::V2LogbookCompanionPut> put, std::optional<std::string> signatureApplication) {
  // The signature is optional: without one the local update keeps the signature it already has.
  auto write = [this, id, put, signatureApplication] { return storeCompanionUpdate(this, id, put, signatureApplication); };
  std::function<void(const Companion&)> after = [this](const Companion&) {
    tellListeners();
    _schedule(kLogbookSyncDelay);
  };
  auto local = co_await _offlineFirst<Companion>(write, after);
  if (local) co_return *local;
  auto form = logbookForm(put->toJsonText(), {{"signature_application", signatureApplication}});
  auto fetch = [this, id, form]() -> async::Task<Companion> {
    return ApiProviderBase::patchV2StudentLogbookCompanion(id, form);
  };
  std::function<async::Task<void>(Companion)> apply = [this](Companion companion) {
    std::function<void(models::V2Logbook&, const Companion&)> change = [](models::V2Logbook& l, const Companion& c) {
      // The server's companion takes the place of the one with the same id or client id and is
      // appended if there is none. Unlike an edited car it keeps its position.
      putAt(l.companions, logbookIndexOf(l.companions, c->id, std::nullopt), c);
      l.companions = copyOf(l.companions);
    };
    return applyToLogbook<Companion>(this, change, companion);
  };
  auto guarded = fetchNotifyListeners<Companion>(fetch, apply);
  co_return co_await std::move(guarded);
}

async::Task<std::shared_ptr<models::V2LogbookCompanion>> ApiProvider::deleteV2StudentLogbookCompanion(std::string id) {
  auto write = [this, id] { return storeCompanionDelete(this, id); };
  std::function<void(const Companion&)> after = [this](const Companion&) {
    tellListeners();
    _schedule(kLogbookSyncDelay);
  };
  // The local result is the companion as it was cached, or a bare one with just the id, so callers
  // get an object without asking the server.
  auto local = co_await _offlineFirst<Companion>(write, after);
  if (local) co_return *local;
  auto fetch = [this, id]() -> async::Task<Companion> { return ApiProviderBase::deleteV2StudentLogbookCompanion(id); };
  std::function<async::Task<void>(Companion)> apply = [this, id](Companion) {
    // The server's reply is not used. The change is typed on a flag instead of the companion, so
    // the removal does not depend on the reply being non-null.
    std::function<void(models::V2Logbook&, const bool&)> change = [id](models::V2Logbook& l, const bool&) {
      removeById(l.companions, id);
    };
    return applyToLogbook<bool>(this, change, true);
  };
  auto guarded = fetchNotifyListeners<Companion>(fetch, apply);
  co_return co_await std::move(guarded);
}

async::Task<std::shared_ptr<models::V2LogbookEntry>> ApiProvider::postV2StudentLogbookEntryWithSignatures(
    std::shared_ptr<models::V2LogbookEntryPut> put, std::optional<std::string> signatureCompanion,
    std::optional<std::string> signatureStudent) {
  auto write = [this, put, signatureCompanion, signatureStudent] {
    return storeEntryCreate(this, put, signatureCompanion, signatureStudent);
  };
  std::function<void(const Entry&)> after = [this](const Entry&) {
    tellListeners();
    _schedule(kLogbookSyncDelay);
  };
  auto local = co_await _offlineFirst<Entry>(write, after);
  if (local) co_return *local;
  // The parameters come as companion, then student, but the form lists the student first. The
  // field names tell them apart, so each name must stay with its own image.
  auto form = logbookForm(put->toJsonText(),
                          {{"signature_student", signatureStudent}, {"signature_companion", signatureCompanion}});
  auto fetch = [this, form]() -> async::Task<Entry> { return ApiProviderBase::postV2StudentLogbookEntry(form); };
  std::function<async::Task<void>(Entry)> apply = [this](Entry entry) {
    std::function<void(models::V2Logbook&, const Entry&)> change = [](models::V2Logbook& l, const Entry& e) {
      l.entries.push_back(e);
      // The new entry changes the driven distance, so the totals are renewed in the same step as
      // the list.
      recalculateLogbookKilometers(l);
    };
    return applyToLogbook<Entry>(this, change, entry);
  };
  auto guarded = fetchNotifyListeners<Entry>(fetch, apply);
  co_return co_await std::move(guarded);
}

async::Task<std::shared_ptr<models::V2LogbookEntry>> ApiProvider::patchV2StudentLogbookEntryWithSignatures(
    std::string id, std::shared_ptr<models::V2LogbookEntryPut> put, std::optional<std::string> signatureCompanion,
    std::optional<std::string> signatureStudent) {
  // Either signature may be absent; storeEntryUpdate then keeps the one already there.
  auto write = [this, id, put, signatureCompanion, signatureStudent] {
    return storeEntryUpdate(this, id, put, signatureCompanion, signatureStudent);
  };
  std::function<void(const Entry&)> after = [this](const Entry&) {
    tellListeners();
    _schedule(kLogbookSyncDelay);
  };
  auto local = co_await _offlineFirst<Entry>(write, after);
  if (local) co_return *local;
  auto form = logbookForm(put->toJsonText(),
                          {{"signature_student", signatureStudent}, {"signature_companion", signatureCompanion}});
  auto fetch = [this, id, form]() -> async::Task<Entry> { return ApiProviderBase::patchV2StudentLogbookEntry(id, form); };
  std::function<async::Task<void>(Entry)> apply = [this](Entry entry) {
    std::function<void(models::V2Logbook&, const Entry&)> change = [](models::V2Logbook& l, const Entry& e) {
      // The entry keeps its place if it is cached under the returned id and is appended otherwise.
      // The kilometres follow, because an edit may have changed the distance.
      putAt(l.entries, logbookIndexOf(l.entries, e->id, std::nullopt), e);
      l.entries = copyOf(l.entries);
      recalculateLogbookKilometers(l);
    };
    return applyToLogbook<Entry>(this, change, entry);
  };
  auto guarded = fetchNotifyListeners<Entry>(fetch, apply);
  co_return co_await std::move(guarded);
}

// Entries are taken out of the cached logbook and the listeners told before anything is stored or
// sent, unlike cars and companions, which are removed once the write has succeeded.
async::Task<std::shared_ptr<models::V2LogbookEntry>> ApiProvider::deleteV2StudentLogbookEntry(std::string id) {
  Entry remembered;
  // Holds on to the logbook the entry was removed from. The later steps use this one even if a
  // fetch installs another meanwhile.
  Logbook cached = logbook;
  if (cached) {
    for (const auto& entry : cached->entries)
      if (entry->id == id || (entry->clientID && *entry->clientID == id)) {
        // Kept for two uses: it is the return value of the local path, and storeEntryDelete needs
        // its signature urls.
        remembered = entry;
        break;
      }
    records::List<models::V2LogbookEntry> kept;
    // The id may be either of the two, and the same test is used as in the search above, so the
    // remembered entry is among those removed.
    for (const auto& entry : cached->entries)
      if (!(entry->id == id || (entry->clientID && *entry->clientID == id))) kept.push_back(entry);
    cached->entries = std::move(kept);
    recalculateLogbookKilometers(*cached);
  }
  tellListeners();
  auto write = [this, id, remembered] { return storeEntryDelete(offlineStore(), id, remembered); };
  // Only the sync is requested here, because the listeners were already told when the entry
  // disappeared.
  std::function<void(const bool&)> after = [this](const bool&) { _schedule(kLogbookSyncDelay); };
  auto local = co_await _offlineFirst<bool>(write, after);
  if (local) {
    if (remembered) co_return remembered;
    // Nothing was cached under the id, so the caller gets an entry holding only that id and the
    // current time of the provider's clock.
    auto placeholder = std::make_shared<models::V2LogbookEntry>();
    placeholder->id = id;
    placeholder->date = records::now(_clock);
    co_return placeholder;
  }
  auto fetch = [this, id]() -> async::Task<Entry> { return ApiProviderBase::deleteV2StudentLogbookEntry(id); };
  // The entry is already gone from the list, so only the kilometres are worked out again. The
  // pointer goes to the inner coroutine as a parameter for the same lifetime reason as in the car
  // delete.
  std::function<async::Task<void>(Entry)> apply = [cached](Entry) -> async::Task<void> {
    return [](Logbook l) -> async::Task<void> {
      if (l) recalculateLogbookKilometers(*l);
      co_return;
    }(cached);
  };
  auto guarded = fetchNotifyListeners<Entry>(fetch, apply);
  co_return co_await std::move(guarded);
}

async::Task<std::shared_ptr<models::V2Logbook>> ApiProvider::patchV2StudentLogbookApplicantSignature(std::string png) {
  // The kind is more than a label: it is the key of the stored signature, and the merge compares
  // it to decide which field the row belongs to.
  co_return co_await _patchLogbookSignature("applicant", std::move(png));
}

async::Task<std::shared_ptr<models::V2Logbook>> ApiProvider::patchV2StudentLogbookParentSignature(std::string png) {
  co_return co_await _patchLogbookSignature("parent", std::move(png));
}

async::Task<std::shared_ptr<models::V2Logbook>> ApiProvider::_patchLogbookSignature(std::string kind, std::string png) {
  Logbook cached = logbook;
  // The local path needs a cached logbook, since storeSignature sets the placeholder in it and
  // returns it. Without one the signature goes straight to the server, whose reply supplies the
  // logbook.
  if (cached) {
    auto write = [this, kind, png, cached] { return storeSignature(offlineStore(), kind, png, cached); };
    std::function<void(const Logbook&)> after = [this](const Logbook&) {
      tellListeners();
      _schedule(kLogbookSyncDelay);
    };
    auto local = co_await _offlineFirst<Logbook>(write, after);
    if (local) co_return *local;
  }
  auto form = multipartForm({}, {{"signature", multipartFilePngFromBytes(png)}});
  // Worked out before the request so that the fetch need only pick between the two base calls. Any
  // other kind goes to the parent's.
  const bool applicant = kind == "applicant";
  auto fetch = [this, form, applicant]() -> async::Task<Logbook> {
    return applicant ? ApiProviderBase::patchV2StudentLogbookApplicantSignature(form)
                     : ApiProviderBase::patchV2StudentLogbookParentSignature(form);
  };
  std::function<async::Task<void>(Logbook)> apply = [this](Logbook fetched) -> async::Task<void> {
    return [](ApiProvider* self, Logbook l) -> async::Task<void> {
      // The reply is a whole logbook and replaces the cached one outright. Local rows are not laid
      // over it on this path.
      self->logbook = l;
      co_return;
    }(this, fetched);
  };
  auto guarded = fetchNotifyListeners<Logbook>(fetch, apply);
  co_return co_await std::move(guarded);
}

}  // namespace provider
