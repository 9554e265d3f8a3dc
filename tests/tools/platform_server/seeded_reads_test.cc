// Every GET route answers the seeded data in the shapes the client's generated readers read, and
// every file an answer points to can be fetched.

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>
#include <string>

#include "endpoints.h"
#include "json_text.h"
#include "models/records/records.h"
#include "record_cases.h"
#include "server_process.h"

namespace {

namespace json = boost::json;
using namespace server_test;

// Values for the {name} parts of the patterns, taken from the seed.
const std::map<std::string, std::string> kParams = {{"ticketCode", kFreshTicket}, {"event", "onboarding_finished"},
                                                    {"serviceId", "51"},          {"partnerId", "ms-school"},
                                                    {"entryId", "lbe-1"},         {"colleagueId", "emp-maria"},
                                                    {"studentId", "stu-anna"},    {"roundId", "lv-round-0"},
                                                    {"courseId", "crs-2026-11"},  {"name", "kreuzung.svg"}};

// Builds a request path from a route's pattern by putting seed values in place of the {name}
// segments: a/{studentId}/b becomes a/stu-anna/b. A name missing from kParams makes at() throw, so
// a new route with a new parameter needs an entry there.
std::string pathOf(const platform_server::Route& route) {
  std::string path;
  for (const auto& segment : platform_server::splitPath(route.pattern)) {
    path += '/';
    if (segment.size() > 2 && segment.front() == '{') {
      const std::string name = segment.substr(1, segment.size() - 2);
      // The same parameter name means two kinds of lesson: voting routes take the ID of a course
      // lesson, the others a numeric one. The route's name decides, which is why lessonId is not
      // in kParams.
      if (name == "lessonId") path += route.name.find("Voting") != std::string::npos ? "cl-2001" : "7001";
      else path += kParams.at(name);
    } else {
      path += segment;
    }
  }
  // The loop puts a slash before each segment, but the client's paths start without one.
  path.erase(0, 1);
  // An exam computer identifies itself in the query, not by a header, so tokenFor returns nothing
  // for this access.
  if (route.access == platform_server::Access::ExamComputer) path += std::string("?examComputerToken=") + kExamComputerToken;
  if (route.name == "getEmployeeColleagueAppointments") path += "?start=2027-01-01&end=2027-01-31";
  return path;
}

// Chooses the account for a route's access level. A route open to anyone signed in is read as the
// student, and the remaining levels are asked without a token.
std::optional<std::string> tokenFor(platform_server::Access access) {
  switch (access) {
    case platform_server::Access::Employee: return std::string(kEmployeeToken);
    case platform_server::Access::Student:
    case platform_server::Access::SignedIn: return std::string(kLukasToken);
    default: return std::nullopt;
  }
}

// Reads an answer with the client's reader of the route's result type.
void expectReadable(const std::string& result, const json::value& answer) {
  // A result type in brackets is a list: "[X]" is read as a list of X, "X" as a single record. The
  // type must not be empty, which the caller ensures by skipping such routes.
  const bool list = result.front() == '[';
  const std::string typeName = list ? result.substr(1, result.size() - 2) : result;
  const records::TypeInfo* type = record_cases::typeNamed(typeName);
  // An ASSERT here only leaves this helper. The calling test goes on with the next route.
  ASSERT_NE(type, nullptr) << typeName << " is no record type of the client";
  if (list) {
    ASSERT_TRUE(answer.is_array());
    // An empty list would pass any reader without testing it, so the seed must hold at least one
    // record of each listed type.
    EXPECT_FALSE(answer.as_array().empty()) << "the seed holds no " << typeName;
    // A mismatch is expected to surface as an exception, which the caller's EXPECT_NO_THROW turns
    // into a failure.
    records::readList(*type, answer.as_array());
  } else {
    ASSERT_TRUE(answer.is_object());
    records::readRecord(*type, answer.as_object());
  }
}

// Walks the whole answer, through arrays and objects at any depth, and gathers the strings that
// begin with the prefix. The set keeps a file named in several answers from being fetched more
// than once.
void collectFileUrls(const json::value& v, const std::string& prefix, std::set<std::string>& urls) {
  if (v.is_string() && v.as_string().starts_with(prefix)) urls.insert(std::string(v.as_string()));
  if (v.is_array())
    for (const auto& item : v.as_array()) collectFileUrls(item, prefix, urls);
  if (v.is_object())
    for (const auto& [key, item] : v.as_object()) collectFileUrls(item, prefix, urls);
}

// Goes by the server's own route table, so a new GET route with a record type is covered without
// touching this test. It runs in two passes: read every answer and collect the file addresses,
// then fetch each file.
TEST(PlatformServerSeed, everySeededReadIsReadableByTheClientsRecords) {
  ServerProcess server;
  const platform_server::RouteTable table = platform_server::endpointTable();
  const std::set<std::string> ownReaders = {"StudentRound", "StudentRounds", "Leaderboard"};  // live voting reads by hand
  std::set<std::string> fileUrls;
  int checked = 0;
  for (const auto& route : table.routes()) {
    // Skips what the generated readers cannot read: writes, routes without a result, raw bytes and
    // the live-voting types.
    if (route.method != "GET" || route.result.empty() || route.result == "bytes" || ownReaders.count(route.result)) continue;
    // Adds the route's name to any failure in this pass, including those raised inside
    // expectReadable.
    SCOPED_TRACE(route.name);
    const Response r = server.get(pathOf(route), tokenFor(route.access));
    ASSERT_EQ(r.status, 200u) << pathOf(route) << ": " << r.body;
    const json::value answer = r.json();
    EXPECT_NO_THROW(expectReadable(route.result, answer));
    // The seed writes the server's address as a placeholder, which has to be filled in before an
    // answer leaves.
    EXPECT_EQ(r.body.find("{{base}}"), std::string::npos) << "a placeholder reached the client";
    collectFileUrls(answer, server.url("files/"), fileUrls);
    ++checked;
  }
  // Guards against a loop that skipped everything and so passed without checking a route.
  EXPECT_GT(checked, 0);
  ASSERT_GT(fileUrls.size(), 8u);
  for (const auto& url : fileUrls) {
    // Cuts the server's address off the front, as get() expects a path relative to it. No token is
    // sent, so files must be readable without one.
    const Response file = server.get(url.substr(server.url("").size()));
    EXPECT_EQ(file.status, 200u) << url;
    EXPECT_FALSE(file.body.empty()) << url;
  }
}

TEST(PlatformServerSeed, catalogueHoldsTwoExamModelsOfGermanQuestionsWithPairsAndPictures) {
  ServerProcess server;
  const json::value catalogs = server.get("v2/student/question/catalogs", std::string(kLukasToken)).json();
  const auto& catalog = catalogs.as_array().at(0).as_object();
  const auto& models = catalog.at("exam_models").as_array();
  ASSERT_EQ(models.size(), 2u);
  // Keyed by ID, so a question used by both exam models counts once in the totals below. The
  // pointers lead into catalogs, which has to stay alive and unchanged until the end of the test.
  std::map<std::int64_t, const json::object*> questions;
  std::set<std::int64_t> topics, difficulties;
  for (const auto& d : catalog.at("difficulties").as_array()) difficulties.insert(d.at("id").as_int64());
  for (const auto& model : models) {
    std::int64_t parts = 0, byDifficulty = 0;
    for (const auto& part : model.at("exam_model_parts").as_array()) {
      parts += part.at("count").as_int64();
      for (const auto& topic : part.at("topics").as_array()) {
        topics.insert(topic.at("id").as_int64());
        for (const auto& q : topic.at("questions").as_array()) {
          questions[q.at("id").as_int64()] = &q.as_object();
          EXPECT_EQ(q.at("topic_id"), topic.at("id"));
          EXPECT_TRUE(difficulties.count(q.at("difficulty_id").as_int64()));
        }
      }
    }
    for (const auto& [difficulty, count] : model.at("difficulty_question_count").as_object())
      byDifficulty += count.as_int64();
    // An exam is described twice, by questions per part and by questions per difficulty. Both have
    // to add up to the same number: parts of 20 and 10 need difficulty counts that sum to 30.
    EXPECT_EQ(parts, byDifficulty) << "an exam of " << model.at("abbreviations").at("de").as_string()
                                   << " cannot be assembled";
  }
  EXPECT_GE(questions.size(), 60u);
  EXPECT_GE(topics.size(), 6u);
  EXPECT_EQ(difficulties.size(), 3u);
  int pairs = 0, pictures = 0;
  for (const auto& [id, q] : questions) {
    const auto& content = q->at("question_contents").as_array().at(0).as_object();
    EXPECT_EQ(content.at("languageID").as_string(), "de");
    bool right = false;
    for (const auto& a : content.at("answers").as_array()) right = right || a.at("correct").as_bool();
    EXPECT_TRUE(right) << "question " << id << " has no right answer";
    if (!q->at("additional_question_id").is_null()) {
      // Counts questions that carry a link, so two questions pointing at each other count as two.
      ++pairs;
      EXPECT_TRUE(questions.count(q->at("additional_question_id").as_int64())) << "question " << id << " links to nothing";
    }
    if (!q->at("image").is_null()) {
      ++pictures;
      const std::string url(q->at("image").at("url").as_string());
      EXPECT_EQ(server.get(url.substr(server.url("").size())).status, 200u) << url;
    }
  }
  EXPECT_GE(pairs, 3);
  EXPECT_GE(pictures, 5);
}

// Gathers message kinds over all of the student's chats, since no single chat has to hold every
// kind.
TEST(PlatformServerSeed, chatsCarryEveryMessageKindAndLiveVotingHasAnOpenRound) {
  ServerProcess server;
  std::set<std::string> kinds;
  const json::value chats = server.get("v2/chats", std::string(kLukasToken)).json();
  for (const auto& chat : chats.as_array()) {
    // A chat's history is addressed by the ID of its receiver, not by an ID of the chat.
    const std::string partner(chat.at("receiver").at("id").as_string());
    const Response history = server.get("v2/chat/history/" + partner, std::string(kLukasToken));
    ASSERT_EQ(history.status, 200u) << partner;
    const json::value messages = history.json();
    for (const auto& m : messages.as_array()) kinds.insert(std::string(m.at("type").as_string()));
  }
  for (const char* kind : {"opener", "message", "image", "file", "voice", "group_leave", "group_kicked", "group_join",
                           "group_create", "write_toggle"})
    EXPECT_TRUE(kinds.count(kind)) << kind;

  const json::value rounds = server.get("presentation/voting/student/rounds", std::string(kLukasToken)).json();
  // One open round is enough, but every round must carry the keys checked below.
  bool open = false;
  for (const auto& round : rounds.at("rounds").as_array()) {
    open = open || round.at("open").as_bool();
    for (const char* key : {"id", "courseLessonId", "courseId", "questions", "startedAt"})
      EXPECT_TRUE(round.as_object().contains(key)) << key;
  }
  EXPECT_TRUE(open);
  for (const char* board :
       {"rounds/lv-round-0/leaderboard", "lessons/cl-2001/leaderboard", "courses/crs-2026-11/leaderboard"}) {
    const Response r = server.get(std::string("presentation/voting/student/") + board, std::string(kLukasToken));
    ASSERT_EQ(r.status, 200u) << board;
    EXPECT_FALSE(r.json().at("entries").as_array().empty());
  }
}

// Covers generated logbook documents and a stored invoice alike, then the requests that must be
// refused.
TEST(PlatformServerSeed, pdfDownloadsAreDocuments) {
  ServerProcess server;
  for (const char* path :
       {"v2/student/logbook/car/pdf?carIDs=lbc-1", "v2/student/logbook/companion/pdf?companionIDs=lbp-1",
        "v2/student/logbook/list-type/pdf?listTypes=1", "v2/student/logbook/range/pdf?start=01.01.1000&end=01.01.3000",
        "files/invoices/RE-2026-0117.pdf"}) {
    const Response r = server.get(path, std::string(kLukasToken));
    ASSERT_EQ(r.status, 200u) << path;
    EXPECT_EQ(r.header("content-type"), "application/pdf") << path;
    // rfind with position 0 tests only the very start of the body, where a PDF has its signature.
    EXPECT_EQ(r.body.rfind("%PDF-", 0), 0u) << path;
  }
  // Without any car IDs there is nothing to print, so the request itself counts as wrong.
  EXPECT_EQ(server.get("v2/student/logbook/car/pdf", std::string(kLukasToken)).status, 400u);
  EXPECT_EQ(server.get("files/invoices/RE-0000.pdf").status, 404u);
  EXPECT_EQ(server.get("files/accounts.json").status, 404u);  // only what lies in files/ is served
  // %2F is an encoded slash, so the name would decode to ../accounts.json, outside files/. Any
  // error status will do here.
  EXPECT_GE(server.get("files/..%2Faccounts.json").status, 400u);
}

}  // namespace
