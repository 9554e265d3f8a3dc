// The logbook in the provider: the fetch overlaid with the local rows, the local-first writes
// with their rows, and the applications of the synchronisation service.
#include "provider/api/logbook_forms.h"
#include "provider_fixture.h"

namespace provider_test {
namespace {

using offline::LogbookRowExtras;
using offline::LogbookTable;
using offline::OfflineOperation;
namespace json = boost::json;

// Compares the id alone, not clientID. A car found here under its client id therefore really
// carries that client id as its id.
std::shared_ptr<models::V2LogbookCar> carIn(const models::V2Logbook& logbook, const std::string& id) {
  for (const auto& car : logbook.cars)
    if (car->id == id) return car;
  return nullptr;
}
template <class T>
std::shared_ptr<T> byId(const records::List<T>& list, const std::string& id) {
  for (const auto& item : list)
    if (item->id == id) return item;
  return nullptr;
}

// Builds a new 15 km trip on every call, so a test can change its copy freely. Without an argument
// it names no car.
std::shared_ptr<models::V2LogbookEntryPut> trip(std::optional<std::string> carID = std::nullopt) {
  auto put = std::make_shared<models::V2LogbookEntryPut>();
  put->carID = std::move(carID);
  put->startKilometers = 10;
  put->endKilometers = 25;
  put->date = records::parseIso8601("2026-12-12T08:00:00.000Z");
  return put;
}

using Logbook = Provider;

// No store means no rows to overlay: the cached logbook is the same object that the caller
// receives.
TEST_F(ProviderWithoutStore, theFetchedLogbookIsCachedUnchangedWithoutTheStore) {
  auto logbook = run(provider.getV2StudentLogbook());
  EXPECT_EQ(provider.logbook, logbook);
  EXPECT_EQ(logbook->cars.size(), 1u);
}

TEST_F(Logbook, theFetchOverlaysTheRowsNotYetOnTheServer) {
  // A car created here, a trip naming it by its client id, a server trip deleted here, a server
  // car renamed here with a name of blanks only, and a parent signature the server lacks yet.
  run(store().saveLogbookRow(LogbookTable::car, "car-new", OfflineOperation::create,
                             {{"client_id", "car-new"}, {"name", "Polo"}, {"license_plate", "G-2"}}));
  // The payload from trip() holds no car, so the link to the new car exists in these extras alone.
  // The overlay has to copy it into carID, or the trip would show without its car.
  LogbookRowExtras refs;
  refs.carClientId = "car-new";
  refs.signatureStudent = offlinedb::Bytes{1, 2, 3};
  run(store().saveLogbookRow(LogbookTable::entry, "trip-new", OfflineOperation::create, trip()->toJson(), refs));
  LogbookRowExtras deleted;
  // The row's own key "del" means nothing to the server. The trip to hide is found through this
  // server id.
  deleted.serverId = "lbe-2";
  run(store().saveLogbookRow(LogbookTable::entry, "del", OfflineOperation::remove, {}, deleted));
  LogbookRowExtras renamed;
  renamed.serverId = "lbc-1";
  run(store().saveLogbookRow(LogbookTable::car, "ren", OfflineOperation::update, {{"name", "   "}}, renamed));
  run(store().saveLogbookSignature("parent", offlinedb::Bytes{9}));
  // Version 1 is marked as pushed although the server's logbook has no parent signature yet. The
  // row must survive the fetch and supply the placeholder, otherwise the signature would vanish
  // from view until the server lists it.
  run(store().markLogbookSignatureSynced("parent", 1));
  LogbookRowExtras absent;
  absent.serverId = "not-on-server";
  run(store().saveLogbookRow(LogbookTable::car, "stale", OfflineOperation::update, {{"name", "x"}}, absent));

  auto logbook = run(provider.getV2StudentLogbook());
  auto added = carIn(*logbook, "car-new");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->clientID, std::optional<std::string>("car-new"));
  auto tripNew = byId(logbook->entries, "trip-new");
  ASSERT_TRUE(tripNew);
  EXPECT_EQ(tripNew->carID, std::optional<std::string>("car-new"));
  ASSERT_TRUE(tripNew->signatureStudent);
  EXPECT_EQ(tripNew->signatureStudent->id, "offline");
  EXPECT_EQ(tripNew->signatureStudent->url, "");
  EXPECT_FALSE(tripNew->signatureCompanion);
  EXPECT_FALSE(byId(logbook->entries, "lbe-2"));
  auto server = carIn(*logbook, "lbc-1");
  ASSERT_TRUE(server);
  // A name of blanks becomes no name at all. The payload holds no licence plate either, and the
  // car then shows an empty one.
  EXPECT_FALSE(server->name);
  EXPECT_EQ(server->licensePlate, "");
  ASSERT_TRUE(logbook->parentSignature);
  EXPECT_EQ(logbook->parentSignature->id, "offline");
  EXPECT_EQ(run(store().logbookSignatures()).size(), 1u);
  // An update of an item the server does not list is left for later.
  EXPECT_TRUE(run(store().logbookRowByAnyID(LogbookTable::car, "stale")));
  // The two cars are lbc-1 and car-new. The row "stale" must not add a third, since an update has
  // no server car to change here.
  EXPECT_EQ(logbook->cars.size(), 2u);
  // The fetch asks for a pass in 2 s, through scheduleSync like every other request of a pass.
  EXPECT_EQ(scheduled, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(2000)});
}

TEST_F(Logbook, aSynchronisedCreateThatTheServerListsLeavesTheStore) {
  // Pushed earlier: the server knows it under its client id.
  auto post = server_test::Request();
  // Sent directly to the server, past the provider, so that the server already lists the car
  // before the provider fetches.
  post.method = "POST";
  post.path = "v2/student/logbook/car";
  post.body = R"({"client_id":"car-c","name":"Up","license_plate":"G-3"})";
  post.token = server_test::kLukasToken;
  const auto serverCar = server.send(post).json();
  run(store().saveLogbookRow(LogbookTable::car, "car-c", OfflineOperation::create,
                             {{"name", "Up"}, {"license_plate", "G-3"}}));
  // The arguments are the row's client id, the version that was pushed and the id the server gave.
  // Version 1 is the row as first saved, so no newer edit is waiting and the fetch may drop the
  // row.
  run(store().markLogbookRowSynced(LogbookTable::car, "car-c", 1, std::string(serverCar.at("id").as_string())));
  // Synchronised, but the server does not list it: shown from the row under its server id.
  run(store().saveLogbookRow(LogbookTable::car, "car-d", OfflineOperation::create,
                             {{"name", "Ka"}, {"license_plate", "G-4"}}));
  run(store().markLogbookRowSynced(LogbookTable::car, "car-d", 1, std::string("srv-d")));

  auto logbook = run(provider.getV2StudentLogbook());
  EXPECT_FALSE(run(store().logbookRowByAnyID(LogbookTable::car, "car-c")));
  EXPECT_TRUE(carIn(*logbook, std::string(serverCar.at("id").as_string())));
  EXPECT_TRUE(carIn(*logbook, "srv-d"));
  // The row is the sole source of this car as long as the server does not list it, so it has to
  // stay although it is synchronised.
  EXPECT_TRUE(run(store().logbookRowByAnyID(LogbookTable::car, "car-d")));
}

// A period runs from the inspection before it to the trip's own date, and its total is the sum of
// end minus start over the valid entries inside. The totals 7 and 9 set beforehand are
// overwritten.
TEST_F(Logbook, kilometresAddUpPerInspectionPeriod) {
  models::V2Logbook logbook;
  const auto at = [](const char* date) { return records::parseIso8601(date); };
  auto first = std::make_shared<models::V2LogbookInspectionTrip>();
  first->date = at("2026-06-01T00:00:00.000Z");
  first->totalKilometers = 7;
  auto second = std::make_shared<models::V2LogbookInspectionTrip>();
  second->date = at("2026-09-01T00:00:00.000Z");
  second->totalKilometers = 9;
  auto empty = std::make_shared<models::V2LogbookInspectionTrip>();  // no date: counts as the year 3000
  empty->totalKilometers = 11;
  // The later inspection goes in first, so the periods have to follow from the dates and not from
  // the order in the list.
  logbook.inspectionTrips.push_back(second);
  logbook.inspectionTrips.push_back(first);
  const auto entry = [&](const char* date, std::optional<double> start, std::optional<double> end, bool invalid = false) {
    auto e = std::make_shared<models::V2LogbookEntry>();
    e->date = at(date);
    e->startKilometers = start;
    e->endKilometers = end;
    e->invalid = invalid;
    logbook.entries.push_back(e);
  };
  entry("2026-05-01T00:00:00.000Z", 0, 100);
  entry("2026-05-02T00:00:00.000Z", 100, 150);
  // Two entries before 1 June give 100 + 50 = 150 for the first inspection. The next entry would
  // add 250, but it is marked invalid and does not count.
  entry("2026-05-03T00:00:00.000Z", 150, 400, true);
  // Without an end this entry adds nothing. The second inspection gets its 30 from the August
  // entry alone, 40 - 10.
  entry("2026-07-01T00:00:00.000Z", 10, std::nullopt);
  entry("2026-08-01T00:00:00.000Z", 10, 40);
  provider::recalculateLogbookKilometers(logbook);
  EXPECT_EQ(first->totalKilometers, 150.0);
  EXPECT_EQ(second->totalKilometers, 30.0);
  // The third period starts after 1 September, where there are no entries. Its total keeps the 11
  // it had and is not set to 0.
  logbook.inspectionTrips.push_back(empty);
  provider::recalculateLogbookKilometers(logbook);
  EXPECT_EQ(empty->totalKilometers, 11.0);  // its period holds no entry
}

TEST_F(Logbook, carsCreatedHereKeepOneCreateRowAndServerCarsGetAnUpdateRow) {
  run(provider.getV2StudentLogbook());
  auto put = std::make_shared<models::V2LogbookCarPut>();
  put->name = "Polo";
  auto car = run(provider.postV2StudentLogbookCar(put));
  // The call writes the client id it chose back into the put. Until the server assigns an id, the
  // car uses this client id as its id too.
  ASSERT_TRUE(put->clientID);
  EXPECT_EQ(car->id, *put->clientID);
  EXPECT_EQ(car->clientID, put->clientID);
  for (const char* name : {"Polo GTI", "Polo R"}) {
    auto edit = std::make_shared<models::V2LogbookCarPut>();
    edit->name = name;
    // The edits go through the id of the car returned last, which stays the client id as long as
    // nothing has been pushed.
    car = run(provider.patchV2StudentLogbookCar(car->id, edit));
  }
  auto row = run(store().logbookRowByAnyID(LogbookTable::car, *put->clientID));
  ASSERT_TRUE(row);
  // The server has never heard of this car, so an edit must not turn the row into an update: there
  // would be nothing to update. The edits replace the payload inside the create row instead.
  EXPECT_EQ(row->operation, OfflineOperation::create);
  // One post and two patches make version 3. The version tells a later synchronisation whether the
  // row changed after it was read.
  EXPECT_EQ(row->version, 3);
  EXPECT_EQ(row->payload.at("name").as_string(), "Polo R");
  EXPECT_EQ(car->id, *put->clientID);
  EXPECT_EQ(carIn(*provider.logbook, *put->clientID)->name, std::optional<std::string>("Polo R"));

  auto edit = std::make_shared<models::V2LogbookCarPut>();
  edit->name = "Kombi";
  auto serverCar = run(provider.patchV2StudentLogbookCar("lbc-1", edit));
  // The lookup accepts a server id as well as a client id. The row of a server car has a client id
  // of its own, which the cached car takes on as clientID below.
  auto updateRow = run(store().logbookRowByAnyID(LogbookTable::car, "lbc-1"));
  ASSERT_TRUE(updateRow);
  EXPECT_EQ(updateRow->operation, OfflineOperation::update);
  EXPECT_EQ(updateRow->serverId, std::optional<std::string>("lbc-1"));
  EXPECT_EQ(serverCar->id, "lbc-1");
  EXPECT_EQ(serverCar->clientID, std::optional<std::string>(updateRow->clientId));
  // One server car and one created here: patches change a cached car in place of adding another.
  EXPECT_EQ(provider.logbook->cars.size(), 2u);
  // The fetch before the writes asks for a pass in 2 s, each of the four writes in 100 ms.
  const std::vector<std::chrono::milliseconds> expected = {std::chrono::milliseconds(2000), std::chrono::milliseconds(100),
                                                           std::chrono::milliseconds(100), std::chrono::milliseconds(100),
                                                           std::chrono::milliseconds(100)};
  EXPECT_EQ(scheduled, expected);
  EXPECT_EQ(writes(), 0u);
}

TEST_F(Logbook, aTripOnACarCreatedHereNamesTheCarByItsClientId) {
  run(provider.getV2StudentLogbook());
  auto car = run(provider.postV2StudentLogbookCar(std::make_shared<models::V2LogbookCarPut>()));
  auto onNewCar = trip(car->id);
  auto entry = run(provider.postV2StudentLogbookEntryWithSignatures(onNewCar, std::nullopt, std::nullopt));
  auto row = run(store().logbookRowByAnyID(LogbookTable::entry, entry->id));
  ASSERT_TRUE(row);
  // The server cannot resolve the car's id before the car itself is pushed, so the trip refers to
  // it under a separate key. Sent as car_id, it would name a car the server does not have.
  EXPECT_EQ(row->payload.at("car_client_id").as_string(), car->id);
  EXPECT_TRUE(!row->payload.contains("car_id") || row->payload.at("car_id").is_null());
  EXPECT_EQ(row->carClientId, std::optional<std::string>(car->id));
  EXPECT_EQ(entry->carID, std::optional<std::string>(car->id));

  auto onServerCar = trip(std::string("lbc-1"));
  auto second = run(provider.postV2StudentLogbookEntryWithSignatures(onServerCar, std::nullopt, std::nullopt));
  auto secondRow = run(store().logbookRowByAnyID(LogbookTable::entry, second->id));
  // A car the server knows goes the other way round: car_id is filled and car_client_id is absent
  // or null.
  EXPECT_EQ(secondRow->payload.at("car_id").as_string(), "lbc-1");
  EXPECT_TRUE(!secondRow->payload.contains("car_client_id") || secondRow->payload.at("car_client_id").is_null());
  // Two trips came with the fetch and two were added here.
  EXPECT_EQ(provider.logbook->entries.size(), 4u);
}

TEST_F(Logbook, deletingATripCreatedHereLeavesNothingToSendAndAServerTripGetsADeleteRow) {
  run(provider.getV2StudentLogbook());
  auto put = trip();
  auto point = std::make_shared<models::V2LogbookEntryDataPoint>();
  // A data point is needed for the trip to get a stored track, whose removal is checked further
  // down.
  put->dataPoints.push_back(point);
  auto entry = run(provider.postV2StudentLogbookEntryWithSignatures(put, std::nullopt, std::nullopt));
  EXPECT_TRUE(run(store().entryTrack(entry->id)));
  auto removed = run(provider.deleteV2StudentLogbookEntry(entry->id));
  EXPECT_EQ(removed, entry);
  // The create was never pushed, so deleting drops the row and the track together. A delete row
  // would ask the server to remove a trip it never had.
  EXPECT_FALSE(run(store().logbookRowByAnyID(LogbookTable::entry, entry->id)));
  EXPECT_FALSE(run(store().entryTrack(entry->id)));

  run(provider.deleteV2StudentLogbookEntry("lbe-1"));
  auto row = run(store().logbookRowByAnyID(LogbookTable::entry, "lbe-1"));
  ASSERT_TRUE(row);
  // A trip from the server needs a row that reports the deletion later. It holds no payload, and
  // the trip leaves the cached logbook at once.
  EXPECT_EQ(row->operation, OfflineOperation::remove);
  EXPECT_TRUE(row->payload.empty());
  EXPECT_FALSE(byId(provider.logbook->entries, "lbe-1"));

  // Deleting an unknown id does not fail. The caller gets a bare record that carries the id and is
  // otherwise empty, for a trip as for a companion.
  auto unknown = run(provider.deleteV2StudentLogbookEntry("nowhere"));
  EXPECT_EQ(unknown->id, "nowhere");
  EXPECT_TRUE(unknown->waypoints.empty());
  auto companion = run(provider.deleteV2StudentLogbookCompanion("nobody"));
  EXPECT_EQ(companion->id, "nobody");
  EXPECT_EQ(companion->firstname, "");
  EXPECT_EQ(writes(), 0u);
}

TEST_F(Logbook, patchingATripWithoutNewSignaturesKeepsTheStoredOnes) {
  run(provider.getV2StudentLogbook());
  // The companion's signature comes before the student's in the argument list. Both are plain
  // bytes, so swapping them would compile; the texts used here make a swap visible.
  auto entry = run(
      provider.postV2StudentLogbookEntryWithSignatures(trip(), std::string("companion"), std::string("student")));
  auto edited = trip();
  edited->endKilometers = 90;
  // An absent signature means "leave as it is", not "remove". The new kilometres are taken while
  // both stored signatures stay in the row.
  auto changed = run(provider.patchV2StudentLogbookEntryWithSignatures(entry->id, edited, std::nullopt, std::nullopt));
  auto row = run(store().logbookRowByAnyID(LogbookTable::entry, entry->id));
  ASSERT_TRUE(row && row->signatureStudent && row->signatureCompanion);
  EXPECT_EQ(std::string(row->signatureStudent->begin(), row->signatureStudent->end()), "student");
  EXPECT_EQ(changed->signatureStudent->id, "offline");
  EXPECT_EQ(changed->endKilometers, 90.0);
  EXPECT_EQ(row->operation, OfflineOperation::create);
}

// Whether a logbook is cached decides the path: without one there is nothing to show a placeholder
// in, so the signature is sent at once and no row is kept.
TEST_F(Logbook, anApplicantSignatureWithoutACachedLogbookGoesStraightToTheServer) {
  auto logbook = run(provider.patchV2StudentLogbookApplicantSignature(server_test::tinyPng()));
  EXPECT_EQ(writes(), 1u);
  EXPECT_TRUE(run(store().logbookSignatures()).empty());
  // The server's reply becomes the cached logbook, which is why the next signature takes the local
  // path and the count of writes stays at 1.
  EXPECT_EQ(provider.logbook, logbook);
  // With a cached logbook it is stored here and shown as the placeholder.
  auto parent = run(provider.patchV2StudentLogbookParentSignature(server_test::tinyPng()));
  EXPECT_EQ(writes(), 1u);
  EXPECT_EQ(parent->parentSignature->id, "offline");
  EXPECT_EQ(run(store().logbookSignatures()).size(), 1u);
}

TEST_F(Logbook, aCompanionSyncedWhileANewerEditWaitsKeepsTheEditAndTakesTheServerId) {
  run(provider.getV2StudentLogbook());
  auto put = std::make_shared<models::V2LogbookCompanionPut>();
  put->firstname = "Eva";
  auto companion = run(provider.postV2StudentLogbookCompanionWithSignatures(put));
  auto onTrip = trip();
  // At this point the companion's id is still its client id, so the trip refers to an id that the
  // synchronisation will replace.
  onTrip->companionID = companion->id;
  auto entry = run(provider.postV2StudentLogbookEntryWithSignatures(onTrip, std::nullopt, std::nullopt));
  auto edit = std::make_shared<models::V2LogbookCompanionPut>();
  edit->firstname = "Eva-Maria";
  // This raises the row to version 2, while the reply applied below belongs to version 1.
  run(provider.patchV2StudentLogbookCompanionWithSignatures(companion->id, edit));
  // The first version reached the server; the edit stays pending.
  auto fromServer = std::make_shared<models::V2LogbookCompanion>();
  fromServer->id = "srv-comp";
  fromServer->firstname = "Eva";
  // Finds the cached companion by client id and gives it the server's id. The name "Eva" in the
  // reply is older than the waiting edit and must not overwrite it.
  run(provider.applyOfflineLogbookCompanionSynced(*put->clientID, fromServer));
  auto cached = byId(provider.logbook->companions, "srv-comp");
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->firstname, "Eva-Maria");
  // The client id stays on the companion after the change of id, so its row in the store can still
  // be matched.
  EXPECT_EQ(cached->clientID, put->clientID);
  // The cached trip has to follow to the new id, or it would point to a companion that is no
  // longer in the list.
  EXPECT_EQ(byId(provider.logbook->entries, entry->id)->companionID, std::optional<std::string>("srv-comp"));

  // Without a fetched logbook the applications do nothing.
  provider.logbook.reset();
  run(provider.applyOfflineLogbookCarSynced("x", std::make_shared<models::V2LogbookCar>()));
  EXPECT_FALSE(provider.logbook);
}

}  // namespace
}  // namespace provider_test
