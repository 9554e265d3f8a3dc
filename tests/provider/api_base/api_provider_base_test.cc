/*
 * Checks the client's table of operations from three sides: its methods, paths and result types
 * against the platform server's route list, the exact requests a small local server receives, and
 * its reaction to answers of the wrong shape or size. The fixture fills the process-wide request
 * stamps with functions that read its own token and endpoints, so a test can change the token
 * between two calls. Operations are run to their end with runUntilDone, and watchers are counted
 * after runPending has worked off what was queued for them.
 */
#include "provider/api_base/api_provider_base.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "local_http_server.h"
#include "models/records/all.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "server_process.h"
#include "utils/network/dio.h"

using testing_http::LocalHttpServer;
using testing_http::reply;

namespace {

// "{catalogId}" and "{id}" are the same path part to the protocol.
std::string unnamed(const std::string& pattern) { return std::regex_replace(pattern, std::regex(R"(\{[^}]*\})"), "{}"); }

// Three of the stamps' functions belong to this fixture in effect: two capture `this`, and all of
// them are reset in TearDown, before the members they read are destroyed.
class ApiTable : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& stamps = network::requestStamps();
    stamps.languageCode = [] { return std::string("de"); };
    stamps.authToken = [this] { return token; };
    // This coroutine captures nothing, so it stays valid even if the function object is gone when
    // it resumes.
    stamps.appVersion = []() -> async::Task<std::string> { co_return "app 1.0.0 7 linux"; };
    stamps.apiEndpoints = [this] { return endpoints; };
  }
  void TearDown() override { network::resetRequestStamps(); }

  // A table over its own executor, on a client of the program's interceptors, towards `base`.
  std::unique_ptr<api_base::ApiProviderBase> tableFor(const std::string& base) {
    // The endpoints are set before the executor is built because the executor and the stamps must
    // name the same base. A second call in one test would also change what the stamps return for
    // the first table.
    endpoints = {base};
    return std::make_unique<api_base::ApiProviderBase>(
        std::make_shared<network::DioParser>(network::buildBaseDio(), endpoints));
  }

  // Left empty by the tests that talk to the local peer, which does not check who is asking.
  std::optional<std::string> token;
  std::vector<std::string> endpoints;
};

// Pairs the two lists by operation name and removes each match from `served`, so what remains at
// the end is known to the server alone and has to fall under one of the allowed prefixes.
TEST(ApiTableRoutes, clientTableAndPlatformServerRoutesAgree) {
  server_test::ServerProcess server;
  const auto routes = server.get("__control/routes").json().as_array();
  std::map<std::string, boost::json::object> served;
  for (const auto& route : routes) served[std::string(route.at("name").as_string())] = route.as_object();

  std::set<std::pair<std::string, std::string>> seenPaths;
  for (const api_base::Endpoint& endpoint : api_base::ApiProviderBase::endpoints()) {
    SCOPED_TRACE(endpoint.name);
    // emplace reports false for a pair already seen. GET "a/{id}" and GET "a/{catalogId}" would
    // both become GET "a/{}" and clash.
    EXPECT_TRUE(seenPaths.emplace(endpoint.method, unnamed(endpoint.pattern)).second) << "two operations share a route";
    auto found = served.find(endpoint.name);
    if (found == served.end()) {
      ADD_FAILURE() << "the platform server has no route " << endpoint.name;
      // ADD_FAILURE does not leave the test, so this skips the comparisons that would read through
      // the end iterator and still lets the remaining endpoints be checked.
      continue;
    }
    EXPECT_EQ(found->second.at("method").as_string(), endpoint.method);
    EXPECT_EQ(unnamed(std::string(found->second.at("pattern").as_string())), unnamed(endpoint.pattern));
    EXPECT_EQ(found->second.at("result").as_string(), endpoint.result);
    // Erased last, since this invalidates `found`.
    served.erase(found);
  }
  // What is left serves other clients: files the answers point to, the live-voting service and
  // the maps' tiles.
  for (const auto& [name, route] : served) {
    const std::string pattern(route.at("pattern").as_string());
    EXPECT_TRUE(pattern.rfind("files/", 0) == 0 || pattern.rfind("presentation/", 0) == 0 || pattern.rfind("tiles/", 0) == 0)
        << name << " (" << pattern << ") is served but not in the client's table";
  }
}

// Watchers are told once per successful operation, reads and writes alike: one for the student,
// then one each for the catalogues, the save and its removal make four. The refused read at the
// end leaves the count at four.
TEST_F(ApiTable, operationsReadAndWriteThePlatformServerAndTellWatchers) {
  server_test::ServerProcess server;
  token = server_test::kLukasToken;
  auto table = tableFor(server.url(""));
  int told = 0;
  auto listening = table->addListener([&] { ++told; });

  auto student = async::runUntilDone(table->getV2Student());
  ASSERT_TRUE(student);
  EXPECT_EQ(student->firstname, "Lukas");
  async::runPending();
  EXPECT_EQ(told, 1);

  auto catalogs = async::runUntilDone(table->getV2StudentQuestionCatalogs());
  EXPECT_FALSE(catalogs.empty());

  async::runUntilDone(table->putV2StudentQuestionSave(17, std::make_shared<models::V2SavedQuestionPut>()));
  async::runUntilDone(table->deleteV2StudentQuestionSave(17));
  const auto writes = server.writes();
  // The two reads above are not in this list. The size is asserted because the entries are indexed
  // below.
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].at("method").as_string(), "PUT");
  EXPECT_EQ(writes[0].at("path").as_string(), "v2/student/question/17/save");
  EXPECT_EQ(writes[1].at("method").as_string(), "DELETE");
  EXPECT_EQ(writes[1].at("path").as_string(), "v2/student/question/17/save");
  async::runPending();
  EXPECT_EQ(told, 4);

  // A failure tells nobody and reaches the caller.
  token = "not-a-token";
  EXPECT_THROW(async::runUntilDone(table->getV2Student()), http::RequestFailure);
  async::runPending();
  EXPECT_EQ(told, 4);
}

TEST_F(ApiTable, queryParametersAndPathPartsGoOutAsTheTableSays) {
  // The answers differ because each operation insists on its shape: an object for slots and
  // tickets, a list for the rest. "/slots" is searched anywhere in the path because the service id
  // stands before it.
  LocalHttpServer peer([](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
    if (seen.path.find("/slots") != std::string::npos) return reply(message, 200, "{}");
    if (seen.path.rfind("/v2/auth/ticket/", 0) == 0) return reply(message, 200, R"({"firstname": "A", "surname": "B"})");
    reply(message, 200, "[]");
  });
  auto table = tableFor(peer.url());
  async::runUntilDone(table->getV2Chats());
  async::runUntilDone(table->getEmployeeStudents(100, std::nullopt));
  // The offset 0 is sent like any other number. In the search text the blank becomes %20, "&"
  // becomes %26 and "/" becomes %2F, so the text cannot split the query into further parameters.
  async::runUntilDone(table->getEmployeeStudents(0, std::string("Anna & Co/2")));
  async::runUntilDone(table->getV2StudentBookingServicesSlots(4, std::nullopt));
  async::runUntilDone(table->getV2StudentBookingServicesSlots(4, std::string("e-9")));
  // A typed code keeps its "/", "?", "#" and "%" inside its own path segment.
  async::runUntilDone(table->getV2AuthTicket("AB/C?x=1#y%"));
  async::runUntilDone(table->patchV2StudentQuestionCatalog(3, 12));

  const auto& seen = peer.seen();
  // Asserted because the loop below reads seen[i] for each case; with fewer requests it would read
  // past the end.
  ASSERT_EQ(seen.size(), 7u);
  struct Case {
    const char* name;
    std::string method, path, query;
  };
  // In the order of the calls above. Parameters are expected sorted by name, so "query" stands
  // between "pageSize" and "sort", and a parameter without a value is left out altogether instead
  // of being sent empty.
  const std::vector<Case> cases = {
      {"chats send no school id", "GET", "/v2/chats", ""},
      {"students without a search send six parameters", "GET", "/employee/students",
       "idsOnly=false&offset=100&operation=read&pageSize=50&sort=created_at&sortAsc=false"},
      {"a search text is encoded", "GET", "/employee/students",
       "idsOnly=false&offset=0&operation=read&pageSize=50&query=Anna%20%26%20Co%2F2&sort=created_at&sortAsc=false"},
      {"slots without an employee", "GET", "/v2/student/booking/services/4/slots", ""},
      {"slots of one employee", "GET", "/v2/student/booking/services/4/slots", "employeeID=e-9"},
      // The server hands on the decoded path: "?" and "#" arrived inside it, not as query or fragment.
      {"a ticket code stays one segment", "GET", "/v2/auth/ticket/AB/C?x=1#y%", ""},
      {"catalogue version in the query", "PATCH", "/v2/student/question/3/catalog", "questionCatalogVersionID=12"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(seen[i].method, cases[i].method);
    EXPECT_EQ(seen[i].path, cases[i].path);
    EXPECT_EQ(seen[i].query, cases[i].query);
  }
}

// A list where an object belongs, or the reverse, is a parse error for operations that return a
// value. Operations without a result accept a body they did not ask for as well as an empty 204.
TEST_F(ApiTable, answersOfTheWrongShapeFailAndUnwantedBodiesAreIgnored) {
  LocalHttpServer peer([](SoupServerMessage* message, const testing_http::SeenRequest& seen) {
    if (seen.path == "/v2/chats") return reply(message, 200, R"({"not": "a list"})");
    if (seen.path == "/v2/student") return reply(message, 200, "[]");
    if (seen.path == "/v2/student/vote") return reply(message, 200, R"({"accepted": true})");
    if (seen.path == "/user") return reply(message, 204, "");
    reply(message, 404, "{}");
  });
  auto table = tableFor(peer.url());
  EXPECT_THROW(async::runUntilDone(table->getV2Chats()), network::ParseTypeError);
  EXPECT_THROW(async::runUntilDone(table->getV2Student()), network::ParseTypeError);
  EXPECT_NO_THROW(async::runUntilDone(table->postV2StudentVote(std::make_shared<models::V2StudentVotePost>())));
  EXPECT_NO_THROW(async::runUntilDone(table->deleteUser()));
  // Index 2 is the vote, because the two calls that failed to parse had still reached the peer. A
  // post that was never filled in must still carry this key.
  EXPECT_NE(peer.seen()[2].body.find("\"answers_selection\""), std::string::npos) << peer.seen()[2].body;
}

TEST_F(ApiTable, eachKindOfEndpointHasItsOwnAnswerSizeLimit) {
  server_test::ServerProcess server;
  token = server_test::kLukasToken;
  auto table = tableFor(server.url(""));
  auto& limits = network::answerSizeLimits();
  // A copy, because `limits` is a reference to the process-wide values that the following lines
  // overwrite.
  const auto saved = limits;
  // 1 << 20 is 1048576 bytes, the number in the message expected below. The faults send 2 << 20,
  // or 2097152 bytes, which is above the standard and document limits but within the catalogue's
  // 8388608.
  limits.standard = 1 << 20;
  limits.catalogue = 8 << 20;
  limits.document = 1 << 20;
  for (const char* route : {"getV2Student", "patchV2StudentLanguage", "getV2StudentLogbookRangePdf"})
    server.setFault({{"route", route}, {"oversizeBytes", 2 << 20}});

  try {
    async::runUntilDone(table->getV2Student());
    ADD_FAILURE() << "an answer above the limit was read";
  } catch (const http::RequestFailure& failure) {
    EXPECT_EQ(failure.kind(), http::FailureKind::Unknown);
    EXPECT_EQ(failure.message(), "The answer is larger than the limit of 1048576 bytes.");
  }
  // The same size is within a catalogue's limit, also for a write: the answer is read and then
  // fails only for its shape (an object where the catalogues' list belongs).
  EXPECT_THROW(async::runUntilDone(table->patchV2StudentLanguage(std::make_shared<models::V2StudentLanguagePatch>())),
               network::ParseTypeError);
  EXPECT_THROW(async::runUntilDone(table->getV2StudentLogbookRangePdf()), http::RequestFailure);
  // The table is the same and the fault still stands; only the limit changes. The answer of at
  // least 2097152 bytes now fits into 4194304, which shows that the limit is looked up for each
  // call.
  limits.document = 4 << 20;
  EXPECT_GT(async::runUntilDone(table->getV2StudentLogbookRangePdf())->size(), std::size_t(2 << 20) - 1);
  limits = saved;
}

TEST(MultipartRoutes, updatePathsCarryTheEncodedId) {
  EXPECT_EQ(api_base::MultipartRoutes::logbookEntryById("e-1"), "v2/student/logbook/entry/e-1");
  // The blank becomes %20 and the slash %2F, so the id remains the last segment of the path and
  // does not open another one.
  EXPECT_EQ(api_base::MultipartRoutes::logbookCompanionById("c 2/3"), "v2/student/logbook/companion/c%202%2F3");
}

}  // namespace
