// What clients write: kept, answered once per request id, written to the state file and back
// after a restart, and refused whole when the input is bad.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <glib/gstdio.h>

#include "json_text.h"
#include "server_process.h"

namespace {

namespace json = boost::json;
using namespace server_test;

// Posts what a client would write and then looks at four places: the answer, the next read, the
// server's counters and its write log. answersBody builds valid answers for the tests that need
// them, and answersWithClientId counts how many of them were stored. A request id sent again
// brings back the first answer without a second write. With a state file this must also hold over
// a restart, so that test runs several servers one after another on the same file.
std::string answersBody(std::initializer_list<std::pair<const char*, std::int64_t>> answers) {
  json::array list;
  for (const auto& [clientId, question] : answers)
    list.push_back(json::object{{"client_id", clientId},
                                {"correct", true},
                                {"answers_selection", json::array{true, false}},
                                // clang-format off
                                {"answers_order", json::array{0, 1}}, {"question_id", question}, {"question_catalog_version_id", 12},
                                {"answer_time_seconds", 7.5}, {"review_time_seconds", nullptr}, {"exam_model_id", 101},
                                {"date", "2026-12-15T08:00:00.000Z"}, {"learning_session_id", nullptr},
                                // clang-format on
                                {"learning_session_client_id", nullptr}});
  return platform_server::writeJson(json::object{{"answers", std::move(list)}});
}

// Returns a count and not a yes or no, because the same client id can be stored more than once
// under different request ids. It only sees the progress of the student behind kLukasToken and
// returns 0 when nothing matches.
std::size_t answersWithClientId(const ServerProcess& server, const std::string& clientId) {
  std::size_t n = 0;
  const json::value progress = server.get("v2/student/question/progress", std::string(kLukasToken)).json();
  for (const auto& a : progress.at("question_answers").as_array())
    if (a.at("client_id") == json::value(clientId)) ++n;
  return n;
}

TEST(PlatformServerWrites, repeatedRequestIdIsAnsweredAsTheFirstAndCountedNotApplied) {
  ServerProcess server;
  // These headers serve for the first request and again at the end, where the same id goes to
  // another route.
  const std::map<std::string, std::string> first = {{"X-Request-ID", "7d0c6f1e-0000-4000-8000-000000000001"},
                                                    {"X-Request-Retry", "1"}};
  const Response a = server.post("v2/student/learning-session", R"({"client_id": "cs-1", "type": "practice",
      "start": "2026-12-15T08:00:00.000Z", "questions": [], "exam_model_ids": [101], "language_id": "de"})",
                                 std::string(kLukasToken), first);
  ASSERT_EQ(a.status, 200u) << a.body;
  // A copy, so the request id stays the same and only the retry number differs.
  auto retry = first;
  retry["X-Request-Retry"] = "2";
  const Response b = server.post("v2/student/learning-session", "{}", std::string(kLukasToken),
                                 retry);  // the body does not matter any more
  EXPECT_EQ(b.status, a.status);
  // The whole body must be equal, which includes whatever the server generated for the first
  // answer.
  EXPECT_EQ(b.body, a.body);

  const json::object counters = server.counters();
  // Two requests reached the route: one was applied and counts as a write, the other counts as a
  // duplicate, and requests counts both.
  EXPECT_EQ(counters.at("writes").as_int64(), 1);
  EXPECT_EQ(counters.at("duplicates").as_int64(), 1);
  EXPECT_EQ(counters.at("duplicatesByRoute").at("postV2StudentLearningSession").as_int64(), 1);
  EXPECT_EQ(counters.at("requests").at("postV2StudentLearningSession").as_int64(), 2);
  // The repetition adds no entry to the log. The one entry is that of the first request, which is
  // why its retry below is "1" and not "2".
  const json::array writes = server.writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].at("requestId").as_string(), "7d0c6f1e-0000-4000-8000-000000000001");
  EXPECT_EQ(writes[0].at("retry").as_string(), "1");
  EXPECT_EQ(writes[0].at("body").at("client_id").as_string(), "cs-1");
  EXPECT_FALSE(writes[0].as_object().contains("Authorization"));

  // Ticket codes and tokens stay out of the write log.
  ASSERT_EQ(server.post("v2/auth/auth-token", R"({"ticket": "WNLW-A7K3-Q9PX-2M4T"})").status, 200u);
  // Other entries keep the body as an object, as seen above; for a ticket exchange a fixed text
  // takes its place.
  EXPECT_EQ(server.writes().back().at("body").as_string(), "(withheld)");
  // Searches the whole log as text, so the code would be found in any field of any entry. Its
  // first half is enough to recognise it.
  EXPECT_EQ(platform_server::writeJson(server.writes()).find("WNLW-A7K3"), std::string::npos);

  // The same id on another route is another request.
  const Response other = server.post("v2/student/question/answers", answersBody({{"ca-1", 10001}}), std::string(kLukasToken),
                                     first);
  EXPECT_EQ(other.status, 204u);
  // The three writes are the learning session, the ticket exchange and these answers. The exchange
  // carried no request id and counts all the same, while the repetition is not among them.
  EXPECT_EQ(server.counters().at("writes").as_int64(), 3);
}

// As on the real server, only the request id makes a repetition: the same answers under a fresh
// request id are stored again, so a client must repeat a lost write under its first id.
TEST(PlatformServerWrites, answersJoinTheProgressOncePerRequestId) {
  ServerProcess server;
  // Three requests with two ids: r-1 and r-2 are applied, the second r-1 is answered 204 again but
  // stores nothing. That makes two copies of each client id, two writes and one duplicate.
  for (const char* id : {"r-1", "r-2", "r-1"})
    ASSERT_EQ(server
                  .post("v2/student/question/answers", answersBody({{"ca-7", 10005}, {"ca-8", 10006}}),
                        std::string(kLukasToken), {{"X-Request-ID", id}})
                  .status,
              204u);
  EXPECT_EQ(answersWithClientId(server, "ca-7"), 2u);
  EXPECT_EQ(answersWithClientId(server, "ca-8"), 2u);
  EXPECT_EQ(server.counters().at("writes").as_int64(), 2);
  EXPECT_EQ(server.counters().at("duplicates").as_int64(), 1);
  // Another student's progress is not touched.
  const Response token = server.post("v2/auth/auth-token", R"({"ticket": "WNLW-A7K3-Q9PX-2M4T"})");
  // A second student signs in on the same server, so both progress lists come from the same stored
  // data.
  const std::string anna(token.json().at("token").as_string());
  const json::value annasProgress = server.get("v2/student/question/progress", anna).json();
  for (const auto& a : annasProgress.at("question_answers").as_array()) EXPECT_NE(a.at("client_id"), json::value("ca-7"));
}

// Each case breaks one thing in an otherwise usable request, and the name tells which in the
// failure message. Refused whole means that no part of the body is stored, even when some of it is
// valid.
TEST(PlatformServerWrites, badInputIsRefusedWholeWithAReason) {
  ServerProcess server;
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"malformed JSON", R"({"answers": [)"},
      {"not an object", "[]"},
      {"question id as text",
       R"({"answers": [{"client_id": "x", "correct": true, "question_id": "10001", "answer_time_seconds": 3,
                                   "date": "2026-12-15T08:00:00.000Z"}]})"},
      {"correct as number", R"({"answers": [{"client_id": "x", "correct": 1, "question_id": 10001, "answer_time_seconds": 3,
                                 "date": "2026-12-15T08:00:00.000Z"}]})"},
      {"date in another form",
       R"({"answers": [{"client_id": "x", "correct": true, "question_id": 10001, "answer_time_seconds": 3,
                                   "date": "15.12.2026"}]})"},
      {"second answer broken",
       R"({"answers": [{"client_id": "ok", "correct": true, "question_id": 10001, "answer_time_seconds": 3,
                                   "date": "2026-12-15T08:00:00.000Z"}, {"client_id": "bad"}]})"},
  };
  for (const auto& c : cases) {
    const Response r = server.post("v2/student/question/answers", c.body, std::string(kLukasToken));
    EXPECT_EQ(r.status, 400u) << c.name;
    // The reason must be a text that is not empty; its wording is left open.
    EXPECT_FALSE(r.json().at("error").as_string().empty()) << c.name;
  }
  // In the last case the answer "ok" is valid and stands before the broken one. Finding none of it
  // shows that an answer is not kept when a later one in the same list fails.
  EXPECT_EQ(answersWithClientId(server, "ok"), 0u);
  // Refused requests do not count as writes, although each of them appears in the log: six cases
  // give a counter of 0 and six log entries.
  EXPECT_EQ(server.counters().at("writes").as_int64(), 0);
  EXPECT_EQ(server.writes().size(), std::size(cases));  // the log keeps refused writes with their status
}

// Three servers run in turn on one state file. The first writes and stops, the second finds
// everything again and resets, the third must start from the seed. Each sits in its own block, so
// it is gone before the next one opens the file.
TEST(PlatformServerWrites, stateFileKeepsWritesAndRequestIdsOverARestart) {
  gchar* dir = g_dir_make_tmp("platform-server-XXXXXX", nullptr);
  const std::string state = std::string(dir) + "/state.json";
  // Under an open umask the state file, which holds what clients wrote, is still private.
  const mode_t umaskBefore = umask(022);
  {
    // The umask belongs to the process and is inherited by a server started now, so it has to be
    // set before this line.
    ServerProcess server({"--state", state});
    ASSERT_EQ(server
                  .post("v2/student/question/answers", answersBody({{"kept-1", 10003}}), std::string(kLukasToken),
                        {{"X-Request-ID", "req-kept"}})
                  .status,
              204u);
    Request save;
    save.method = "PUT";
    save.path = "v2/student/question/10004/save";
    save.body = R"({"saved_at": "2026-12-15T08:01:00.000Z"})";
    save.token = std::string(kLukasToken);
    ASSERT_EQ(server.send(save).status, 204u);
    ASSERT_EQ(server.post("v2/auth/auth-token", R"({"ticket": "WNLW-A7K3-Q9PX-2M4T"})").status, 200u);
    // Stopped explicitly to see the exit code, and so that the file is inspected after the server
    // has finished with it.
    EXPECT_EQ(server.stop(), 0);
  }
  // Restored only after the server has stopped, so the changed umask covers the whole run without
  // affecting later tests.
  umask(umaskBefore);
  struct stat status;
  ASSERT_EQ(::stat(state.c_str(), &status), 0);
  // The mask drops the file type bits and leaves the permissions. Under umask 022 a file created
  // with 0666 would end up as 0644, so 0600 shows that the server restricts the file itself.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // The state file is whole JSON; nothing half-written is left beside it.
  gchar* text = nullptr;
  ASSERT_TRUE(g_file_get_contents(state.c_str(), &text, nullptr, nullptr));
  // A file cut off in the middle would make the parser throw.
  EXPECT_NO_THROW(platform_server::parseJson(text));
  g_free(text);
  GDir* folder = g_dir_open(dir, 0, nullptr);
  int files = 0;
  while (g_dir_read_name(folder)) ++files;
  g_dir_close(folder);
  // g_dir_read_name leaves out "." and "..", so the one entry is state.json and a temporary file
  // left over would make it two.
  EXPECT_EQ(files, 1);
  {
    ServerProcess server({"--state", state});
    EXPECT_EQ(answersWithClientId(server, "kept-1"), 1u);
    bool saved = false;
    const json::value progress = server.get("v2/student/question/progress", std::string(kLukasToken)).json();
    for (const auto& s : progress.at("saved_questions").as_array()) saved = saved || s.at("question_id").as_int64() == 10004;
    EXPECT_TRUE(saved);
    // The activation of the ticket was saved as well; otherwise this exchange would succeed a
    // second time.
    EXPECT_EQ(server.post("v2/auth/auth-token", R"({"ticket": "WNLW-A7K3-Q9PX-2M4T"})").status, 409u);
    // A retry of a request from before the restart is still known.
    EXPECT_EQ(server
                  .post("v2/student/question/answers", answersBody({{"kept-2", 10003}}), std::string(kLukasToken),
                        {{"X-Request-ID", "req-kept"}})
                  .status,
              204u);
    // The retry carried a different client id on purpose: had it been applied, kept-2 would show
    // up here.
    EXPECT_EQ(answersWithClientId(server, "kept-2"), 0u);
    EXPECT_EQ(server.counters().at("duplicates").as_int64(), 1);
    // The counters outlive the restart too. The three writes are the answers, the saved question
    // and the ticket exchange of the first run; the refused exchange and the retry of this run add
    // none.
    EXPECT_EQ(server.counters().at("writes").as_int64(), 3);
    // A reset goes back to the seed, in the state file too.
    server.reset();
    EXPECT_EQ(answersWithClientId(server, "kept-1"), 0u);
  }
  {
    // Nothing is written between the reset and this start, so what is read here is what the reset
    // left in the file. The ticket can be exchanged again, as in the seed.
    ServerProcess server({"--state", state});
    EXPECT_EQ(answersWithClientId(server, "kept-1"), 0u);
    EXPECT_EQ(server.post("v2/auth/auth-token", R"({"ticket": "WNLW-A7K3-Q9PX-2M4T"})").status, 200u);
  }
  // The file goes first because g_rmdir only removes an empty directory. The name from
  // g_dir_make_tmp belongs to the caller and is freed last.
  g_unlink(state.c_str());
  g_rmdir(dir);
  g_free(dir);
}

TEST(PlatformServerWrites, brokenStateFileStopsTheStartInsteadOfLosingIt) {
  gchar* dir = g_dir_make_tmp("platform-server-XXXXXX", nullptr);
  const std::string state = std::string(dir) + "/state.json";
  // The text breaks off after "documents", so it is no valid JSON. The length -1 tells GLib to
  // take the text up to its terminating null.
  ASSERT_TRUE(g_file_set_contents(state.c_str(), "{\"version\": 1, \"documents\": ", -1, nullptr));
  // The constructor reports a server that does not come up by throwing, so no object is left to
  // stop.
  EXPECT_THROW(ServerProcess({"--state", state}), std::runtime_error);
  gchar* text = nullptr;
  ASSERT_TRUE(g_file_get_contents(state.c_str(), &text, nullptr, nullptr));
  // The content must be unchanged: a server that replaced it with the seed would destroy what
  // might still be recovered by hand.
  EXPECT_STREQ(text, "{\"version\": 1, \"documents\": ");
  g_free(text);
  g_unlink(state.c_str());
  g_rmdir(dir);
  g_free(dir);
}

// Follows one trip through its life: the car it refers to is created first, then the trip is
// uploaded, read back, changed and removed. The order matters because the trip names the car by
// its client id.
TEST(PlatformServerWrites, logbookTripWithSignaturesAndTrackIsStoredAndServed) {
  ServerProcess server;
  const Response car = server.post("v2/student/logbook/car",
                                   R"({"client_id": "car-c1", "name": "Leihwagen", "license_plate": "G-999 X"})",
                                   std::string(kLukasToken));
  ASSERT_EQ(car.status, 200u) << car.body;
  // The id given by the server; the trip below must come back with it although it only knows the
  // client id.
  const std::string carId(car.json().at("id").as_string());
  // A repetition is recognised by its request id alone: the same create under its first request id
  // is answered as the first time, under a fresh one it is a second car with that client id.
  const std::map<std::string, std::string> once = {{"X-Request-ID", "car-c2-create"}};
  const std::string second = R"({"client_id": "car-c2", "name": "Zweitwagen", "license_plate": "G-998 X"})";
  const std::string secondId(
      server.post("v2/student/logbook/car", second, std::string(kLukasToken), once).json().at("id").as_string());
  EXPECT_EQ(server.post("v2/student/logbook/car", second, std::string(kLukasToken), once).json().at("id").as_string(),
            secondId);
  // Without a request id nothing marks this as a repetition, so the same body creates another car
  // with an id of its own.
  EXPECT_NE(server.post("v2/student/logbook/car", second, std::string(kLukasToken)).json().at("id").as_string(), secondId);

  // The car is named by client id with car_id null, the companion the other way round by its
  // server id, so both ways of referring are covered in one entry.
  const std::string entry = platform_server::writeJson(json::object{
      // clang-format off
      {"client_id", "trip-c1"}, {"start_kilometers", 100.0}, {"end_kilometers", 142.5}, {"waypoints", json::array{"Graz", "Weiz"}},
      {"date", "2026-12-14T10:00:00.000Z"}, {"car_id", nullptr}, {"companion_id", "lbp-1"}, {"car_client_id", "car-c1"},
      {"companion_client_id", nullptr},
      {"data_points", json::array{json::object{{"start", true}, {"latitude", 47.07}, {"longitude", 15.43}, {"timestamp", "2026-12-14T10:00:00.000Z"}},
                   // clang-format on
                   json::object{{"latitude", 47.2}, {"longitude", 15.6}, {"timestamp", "2026-12-14T10:30:00.000Z"}}}},
      {"weather_conditions", json::array{"dry"}},
      {"road_conditions", json::array{"country"}},
      {"invalid", false},
      {"invalid_reason", nullptr}});
  std::string body;
  // The entry travels as JSON text in the field "body" and the signature as a file beside it. No
  // file is sent for the companion, so signature_companion must be null in the answer.
  const std::string type = multipartBody({{"body", entry}}, {{"signature_student", tinyPng()}}, body);
  Request create;
  create.method = "POST";
  create.path = "v2/student/logbook/entry";
  create.body = body;
  create.contentType = type;
  create.token = std::string(kLukasToken);
  const Response created = server.send(create);
  ASSERT_EQ(created.status, 200u) << created.body;
  const json::value trip = created.json();
  // The server has looked up car-c1 and filled in the id of that car.
  EXPECT_EQ(trip.at("car_id").as_string(), carId);
  EXPECT_TRUE(trip.at("has_data_points").as_bool());
  EXPECT_TRUE(trip.at("signature_companion").is_null());
  const std::string signature(trip.at("signature_student").at("url").as_string());
  // The url is absolute while get expects a path below the server's address, so the leading part,
  // as long as url(""), is cut off. The image is fetched without a token.
  const Response png = server.get(signature.substr(server.url("").size()));
  EXPECT_EQ(png.status, 200u);
  EXPECT_EQ(png.body, tinyPng());
  const std::string tripId(trip.at("id").as_string());
  // The trip itself only says that it has data points. The two that were sent are served by a
  // route of their own.
  EXPECT_EQ(
      server.get("v2/student/logbook/entry/" + tripId + "/data-points", std::string(kLukasToken)).json().as_array().size(),
      2u);

  // An update changes only what it names; an entry that names an unknown car is refused.
  std::string patchBody;
  Request update;
  update.method = "PATCH";
  update.path = "v2/student/logbook/entry/" + tripId;
  // Only the end kilometers are in this body, and no file is attached.
  update.contentType = multipartBody({{"body", R"({"end_kilometers": 150.0})"}}, {}, patchBody);
  update.body = patchBody;
  update.token = std::string(kLukasToken);
  const Response updated = server.send(update);
  ASSERT_EQ(updated.status, 200u) << updated.body;
  // 142.5 has become 150.0, while car and signature, which the update did not mention, keep their
  // values.
  EXPECT_EQ(updated.json().at("end_kilometers").as_double(), 150.0);
  EXPECT_EQ(updated.json().at("car_id").as_string(), carId);
  EXPECT_EQ(updated.json().at("signature_student").at("url").as_string(), signature);
  std::string badBody;
  // Reuses the request that created the trip: method, path and token stay, and only content type
  // and body are exchanged, both from the same call.
  create.contentType = multipartBody({{"body",
                                       R"({"client_id": "trip-c2", "date": "2026-12-14T10:00:00.000Z", "car_id": "nope"})"}},
                                     {}, badBody);
  create.body = badBody;
  EXPECT_EQ(server.send(create).status, 400u);

  const json::value logbook = server.get("v2/student/logbook", std::string(kLukasToken)).json();
  // Two seeded entries and the new trip make three; the refused trip-c2 must not have added a
  // fourth.
  EXPECT_EQ(logbook.at("entries").as_array().size(), 3u);
  Request removal;
  removal.method = "DELETE";
  removal.path = "v2/student/logbook/entry/" + tripId;
  removal.token = std::string(kLukasToken);
  EXPECT_EQ(server.send(removal).status, 200u);
  // The first removal succeeded, so the identical request no longer finds the trip.
  EXPECT_EQ(server.send(removal).status, 404u);
}

TEST(PlatformServerWrites, liveVotingTakesOneAnswerSetPerRound) {
  ServerProcess server;
  const std::string path = "presentation/voting/student/rounds/lv-round-1/answers";
  // Both requests to the open round use this same body, so the second is refused for being the
  // second and not for its content.
  const std::string body = R"({"answers": [{"questionId": 10009, "selected": [true, false, false]},
                                           {"questionId": 10012, "selected": [false, true, false]}]})";
  const Response first = server.post(path, body, std::string(kLukasToken));
  ASSERT_EQ(first.status, 200u) << first.body;
  const json::value round = first.json();
  EXPECT_EQ(round.at("mine").at("points").as_int64(), 100);
  // The selection goes in as a list of booleans and comes back as an integer: [true, false, false]
  // for question 10009 reads as 1.
  EXPECT_EQ(round.at("mine").at("answers").at(0).at("selected").as_int64(), 1);
  EXPECT_EQ(round.at("participants").as_int64(), 7);
  const Response again = server.post(path, body, std::string(kLukasToken));
  EXPECT_EQ(again.status, 409u);
  // Clients tell the refusals apart by the code member. The closed round and the unknown round
  // below are checked by it alone, without looking at the status.
  EXPECT_EQ(again.json().at("code").as_string(), "already_answered");
  const Response closed = server.post("presentation/voting/student/rounds/lv-round-0/answers", body,
                                      std::string(kLukasToken));
  EXPECT_EQ(closed.json().at("code").as_string(), "round_closed");
  EXPECT_EQ(server.get("presentation/voting/student/rounds/nope", std::string(kLukasToken)).json().at("code").as_string(),
            "round_not_found");
}

}  // namespace
