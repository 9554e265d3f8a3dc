/*
 * Checks live voting from its JSON records up to the client: how rounds and leaderboards are read,
 * how bit sets become flags, which German texts a failure shows, and which requests go out. The
 * record tests need no server and read literal JSON. The client tests share a fixture that signs
 * in to the platform server and records each request, and they cause failures by setting faults on
 * the server. Expected texts are German, so startTexts has to run before a test that compares
 * them.
 */
#include "provider/live_voting/live_voting_api.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <boost/json.hpp>

#include "intl/intl_localizations.h"
#include "models/records/errors.h"
#include "platform/http/http_client.h"
#include "platform/json/json.h"
#include "server_process.h"
#include "utils/network/dio_parser.h"
#include "signed_in_executor.h"

namespace {

namespace bj = boost::json;
using models::LeaderboardScope;
using provider::LiveVotingApi;
using provider::LiveVotingException;
using server_test::ServerProcess;

// Done once per process. The flag is set last, so if there is no display the next test tries
// again. The assertion leaves only this function; the calling test goes on.
void startTexts() {
  static bool started = false;
  if (started) return;
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "the tests need a display";
  Gtk::Main::init_gtkmm_internals();
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  intl::IntlLocalizations::setLocale(intl::Locale("de"));
  started = true;
}

std::shared_ptr<models::StudentRound> roundOf(const char* text) {
  return models::StudentRound::fromJson(json::parse(text).as_object());
}
std::shared_ptr<models::Leaderboard> boardOf(const char* text) {
  return models::Leaderboard::fromJson(json::parse(text).as_object());
}

// Holds just the keys a round cannot do without, and one question. courseId may be empty but has
// to be present.
constexpr const char* kMinimalRound =
    R"({"id": "r", "courseLessonId": "l", "courseId": "", "startedAt": "2026-12-15T08:00:00Z",
        "questions": [{"id": 7, "number": 3, "answers": 4}]})";

// Absent flags read as false and an absent count as 0, but an absent rank, correct answer or set
// of own answers stays absent, so it can be told from a real zero.
TEST(LiveVotingRecords, aMinimalRoundReadsAsAnUntitledClosedRoundWithoutOwnAnswers) {
  startTexts();
  const auto round = roundOf(kMinimalRound);
  EXPECT_EQ(provider::displayTitle(*round), "Live-Voting");
  EXPECT_FALSE(round->revealed);
  EXPECT_FALSE(round->open);
  EXPECT_EQ(round->participants, 0);
  EXPECT_EQ(round->mine, nullptr);
  EXPECT_FALSE(round->rank.has_value());
  EXPECT_FALSE(round->questions.at(0)->correct.has_value());
  // A title of blanks alone counts as no title. One with other characters is shown as it stands,
  // as " Quiz " below keeps its blanks.
  const auto blank = roundOf(R"({"id": "r", "courseLessonId": "l", "courseId": "c", "title": "   ",
                                 "startedAt": "2026-12-15T08:00:00Z"})");
  EXPECT_EQ(provider::displayTitle(*blank), "Live-Voting");
  const auto titled = roundOf(R"({"id": "r", "courseLessonId": "l", "courseId": "c", "title": " Quiz ",
                                  "startedAt": "2026-12-15T08:00:00Z"})");
  EXPECT_EQ(provider::displayTitle(*titled), " Quiz ");
}

TEST(LiveVotingRecords, aRoundWithAMissingRequiredKeyABadTypeOrABadDateFailsWhole) {
  // Each text is a valid round but for one fault. The last three have theirs inside a nested
  // record: a question without its number, own answers without their time, and an answer without
  // its selection. A fault there also fails the whole round instead of dropping the part.
  const char* broken[] = {
      R"({"courseLessonId": "l", "courseId": "", "startedAt": "2026-12-15T08:00:00Z"})",
      R"({"id": "r", "courseLessonId": "l", "startedAt": "2026-12-15T08:00:00Z"})",
      R"({"id": "r", "courseLessonId": "l", "courseId": ""})",
      R"({"id": "r", "courseLessonId": "l", "courseId": "", "startedAt": "yesterday"})",
      R"({"id": 5, "courseLessonId": "l", "courseId": "", "startedAt": "2026-12-15T08:00:00Z"})",
      R"({"id": "r", "courseLessonId": "l", "courseId": "", "startedAt": "2026-12-15T08:00:00Z", "open": "yes"})",
      R"({"id": "r", "courseLessonId": "l", "courseId": "", "startedAt": "2026-12-15T08:00:00Z", "school": 3})",
      R"({"id": "r", "courseLessonId": "l", "courseId": "", "startedAt": "2026-12-15T08:00:00Z",
          "questions": [{"id": 7, "answers": 4}]})",
      R"({"id": "r", "courseLessonId": "l", "courseId": "", "startedAt": "2026-12-15T08:00:00Z",
          "mine": {"points": 100, "answers": []}})",
      R"({"id": "r", "courseLessonId": "l", "courseId": "", "startedAt": "2026-12-15T08:00:00Z",
          "mine": {"answeredAt": "2026-12-15T08:01:00Z", "points": 100, "answers": [{"questionId": 7}]}})",
  };
  // Any exception will do, since a wrong type and a bad date need not raise the same one.
  for (const char* text : broken) EXPECT_ANY_THROW(roundOf(text)) << text;
}

// The lowest bit is the first option: 5 is binary 0101 and gives true, false, true, false for four
// options. No value at all gives flags that are all false, as 0 does, and -1 has every bit set.
TEST(LiveVotingRecords, bitSetsGiveOneFlagPerOptionUpToTheMostOptions) {
  const std::tuple<std::optional<std::int64_t>, std::int64_t, std::vector<bool>> cases[] = {
      {5, 4, {true, false, true, false}},
      {0, 4, {false, false, false, false}},
      {std::nullopt, 3, {false, false, false}},
      {-1, 2, {true, true}},
  };
  for (const auto& [bits, options, flags] : cases) EXPECT_EQ(provider::flagsOfBits(bits, options), flags) << options;
  // An announced count beyond the most options gives that many flags, never the count.
  const std::vector<bool> wide = provider::flagsOfBits(-1, 66);
  // A 64-bit number has no bits for 66 options, so the count is cut to kMaxAnswerOptions. That
  // also keeps a bad count in an answer from asking for a huge vector.
  EXPECT_EQ(wide, std::vector<bool>(static_cast<std::size_t>(provider::kMaxAnswerOptions), true));
}

TEST(LiveVotingRecords, leaderboardScopesSeriesAndStepLabelsRead) {
  startTexts();
  // Scopes are compared with case, so "Course" is as unknown as any other text. Unknown and absent
  // scopes both read as a round's board and do not fail.
  const struct {
    const char* scope;
    LeaderboardScope expected;
  } scopes[] = {{"lesson", LeaderboardScope::lesson},
                {"course", LeaderboardScope::course},
                {"Course", LeaderboardScope::round},
                {"unknown", LeaderboardScope::round}};
  for (const auto& c : scopes) {
    const std::string text = std::string(R"({"scope": ")") + c.scope + R"("})";
    EXPECT_EQ(models::Leaderboard::fromJson(json::parse(text).as_object())->scope, c.expected) << c.scope;
  }
  EXPECT_EQ(boardOf("{}")->scope, LeaderboardScope::round);
  const auto series = boardOf(R"({"series": [{"studentId": "s", "points": [12.9, -0.5, 3]}]})");
  // Fractions are cut towards zero: 12.9 gives 12 and -0.5 gives 0, where rounding down would give
  // -1.
  EXPECT_EQ(series->series.at(0)->points, (std::vector<std::int64_t>{12, 0, 3}));

  // The course day is the local day of the step: noon UTC is the same day in every zone in use.
  const struct {
    const char* board;
    std::size_t index;
    const char* label;
  } labels[] = {
      // clang-format off
      {R"({"scope": "round", "steps": [{"id": "a", "label": " 3 ", "at": "2026-03-05T12:00:00Z"}]})", 0, "Frage 3"},
      {R"({"scope": "round", "steps": [{"id": "a", "at": "2026-03-05T12:00:00Z"}]})", 0, "Frage "},
      {R"({"scope": "lesson", "steps": [{"id": "a", "label": "x", "at": "2026-03-05T12:00:00Z"},
                                        {"id": "b", "label": "", "at": "2026-03-05T12:00:00Z"}]})", 1, "Voting 2"},
      {R"({"scope": "lesson", "steps": [{"id": "a", "label": " Vorrang ", "at": "2026-03-05T12:00:00Z"}]})", 0, "Vorrang"},
      {R"({"scope": "course", "steps": [{"id": "a", "label": "", "at": "2026-03-05T12:00:00Z"}]})", 0, "05.03."},
      {R"({"scope": "course", "steps": [{"id": "a", "label": "Termin 1", "at": "2026-03-05T12:00:00Z"}]})", 0, "Termin 1"},
      // clang-format on
  };
  for (const auto& c : labels) EXPECT_EQ(provider::stepLabel(*boardOf(c.board), c.index), c.label) << c.board;
}

// A known code decides the text even when `offline` is set, as "round_closed" shows. With an
// unknown code or none, `offline` chooses between the text about the connection and the general
// one.
TEST(LiveVotingException, messagesFollowTheCodeThenTheMissingAnswer) {
  startTexts();
  const struct {
    std::optional<std::string> code;
    bool offline;
    const char* text;
  } cases[] = {
      {"round_closed", true, "Das Live-Voting ist bereits beendet."},
      {"already_answered", false, "Du hast bei diesem Live-Voting bereits abgestimmt."},
      {"not_in_course", false, "Du bist nicht in diesem Kurs eingetragen."},
      {"round_not_found", false, "Dieses Live-Voting wurde nicht gefunden."},
      {"lesson_not_found", false, "Dieser Kurstermin wurde nicht gefunden."},
      {"no_driving_school", false, "Du bist keiner Fahrschule zugeordnet."},
      {"other", true, "Keine Verbindung. Bitte prüfe deine Internetverbindung und versuche es erneut."},
      {std::nullopt, true, "Keine Verbindung. Bitte prüfe deine Internetverbindung und versuche es erneut."},
      {"other", false, "Etwas ist schiefgelaufen. Bitte versuche es erneut."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LiveVotingException(c.code, 409, c.offline).message(), c.text) << c.code.value_or("-");
  // what() carries the status and then the code, with "null" for an absent one. It does not depend
  // on the language, unlike message().
  EXPECT_STREQ(LiveVotingException(std::nullopt, std::nullopt, true).what(), "LiveVotingException(null, null)");
  EXPECT_STREQ(LiveVotingException("round_closed", 409, false).what(), "LiveVotingException(409, round_closed)");
}

// Records every request the client sends, as the interceptors see it.
class Recorder : public http::Interceptor {
 public:
  // Returning no response lets the request go on to the server. The shared pointer is kept and not
  // a copy, so a test also sees what is changed on the request after this point, such as its
  // headers.
  async::Task<std::optional<http::Response>> onRequest(std::shared_ptr<http::Request> request) override {
    sent.push_back(request);
    co_return std::nullopt;
  }
  std::vector<std::shared_ptr<http::Request>> sent;
};

class LiveVotingClient : public ::testing::Test {
 protected:
  // The executor is built from the server and the API from the executor, in the order the members
  // are declared. The recorder already exists when the body runs and joins the same client that
  // `api` sends through.
  LiveVotingClient() : executor(server_test::signedInExecutor(server)), api(executor) {
    startTexts();
    executor->client()->addInterceptor(recorder);
  }
  ~LiveVotingClient() override { network::resetRequestStamps(); }

  // Catches only the exception the client promises; a different one passes through and fails the
  // test. If the task succeeds, the failure is noted and an empty exception returned, so that the
  // caller's comparisons can still run.
  LiveVotingException failureOf(async::Task<std::shared_ptr<models::StudentRound>> task) {
    try {
      async::runUntilDone(std::move(task));
    } catch (const LiveVotingException& e) {
      return e;
    }
    ADD_FAILURE() << "no LiveVotingException";
    return LiveVotingException(std::nullopt, std::nullopt, false);
  }

  ServerProcess server;
  std::shared_ptr<network::DioParser> executor;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  LiveVotingApi api;
};

TEST_F(LiveVotingClient, readsRoundsAndBoardsBelowThePrefixBypassingTheCache) {
  const auto rounds = async::runUntilDone(api.rounds());
  ASSERT_GE(rounds.size(), 2u);
  const auto round = async::runUntilDone(api.round("lv-round-0"));
  EXPECT_TRUE(round->revealed);
  const auto board = async::runUntilDone(api.leaderboard(LeaderboardScope::lesson, "cl-2001"));
  EXPECT_EQ(board->scope, LeaderboardScope::lesson);
  // One request for each of the three calls; asserted because the leaderboard's is read by its
  // index below.
  ASSERT_EQ(recorder->sent.size(), 3u);
  EXPECT_EQ(recorder->sent[2]->url, server.url("presentation/voting/student/lessons/cl-2001/leaderboard"));
  for (const auto& request : recorder->sent) {
    // Votes change while a round is open, so an answer from the cache could show an old state.
    EXPECT_EQ(request->cachePolicy, http::CachePolicy::NoCache) << request->url;
    EXPECT_EQ(request->headers.get("Authorization").value_or(""), std::string("AuthToken ") + server_test::kLukasToken);
  }
}

// The questions are sent in the order given and are not sorted by id, and a question with nothing
// ticked is sent as well. The flags come back as a bit set: the first option alone is 1, the
// second alone is 2.
TEST_F(LiveVotingClient, sendsEveryQuestionsFlagsInOrderAndGetsTheRoundWithOwnAnswers) {
  const auto round = async::runUntilDone(
      api.answer("lv-round-1",
                 {{10012, {false, true, false}}, {10009, {true, false, false}}, {10016, {false, false, false}}}));
  ASSERT_NE(round->mine, nullptr);
  EXPECT_EQ(provider::answerFor(*round->mine, 10009)->selected, 1);
  EXPECT_EQ(provider::answerFor(*round->mine, 10012)->selected, 2);
  EXPECT_EQ(provider::answerFor(*round->mine, 99), nullptr);
  const bj::array writes = server.writes();
  // Refers into `writes`, which is kept in a variable so that the body outlives this statement.
  const bj::value& body = writes.back().at("body");
  // Compared as text, so the order of the questions and of the keys inside each answer is part of
  // the check.
  EXPECT_EQ(json::write(body), R"({"answers":[{"questionId":10012,"selected":[false,true,false]},)"
                               R"({"questionId":10009,"selected":[true,false,false]},)"
                               R"({"questionId":10016,"selected":[false,false,false]}]})");
}

// Slash, question mark and hash are encoded. The dots stay, but without slashes around them ".."
// is no path segment of its own and cannot lead upwards.
TEST_F(LiveVotingClient, anIdThatLooksLikeAPathStaysOneSegment) {
  EXPECT_EQ(LiveVotingApi::leaderboardPath(LeaderboardScope::course, "c/../x?y#z"),
            "courses/c%2F..%2Fx%3Fy%23z/leaderboard");
  // Unencoded, the query mark would cut the id down to a round that exists.
  const LiveVotingException e = failureOf(api.round("lv-round-0?x#y"));
  EXPECT_EQ(e.code, "round_not_found");
  EXPECT_EQ(e.statusCode, 404);
  // The server counted one request on the route for a single round, so the odd id arrived there
  // whole and was looked up as an id.
  EXPECT_EQ(server.counters().at("requests").as_object().at("getLiveVotingRound").as_int64(), 1);
}

TEST_F(LiveVotingClient, failedExchangesBecomeExceptionsWithTheirMessage) {
  // A dropped connection has neither code nor status and is the only case that counts as offline.
  // An answer with an error status keeps that status; its code is taken only if it is text, so the
  // number 7, a plain string and an HTML page all lead to the general message.
  const struct {
    const char* fault;
    std::optional<std::string> code;
    std::optional<int> status;
    bool offline;
    const char* text;
  } cases[] = {
      {R"({"route": "getLiveVotingRound", "drop": true})", std::nullopt, std::nullopt, true,
       "Keine Verbindung. Bitte prüfe deine Internetverbindung und versuche es erneut."},
      {R"({"route": "getLiveVotingRound", "status": 409, "body": {"code": "already_answered"}})", "already_answered", 409,
       false, "Du hast bei diesem Live-Voting bereits abgestimmt."},
      {R"({"route": "getLiveVotingRound", "status": 500, "body": "kaputt"})", std::nullopt, 500, false,
       "Etwas ist schiefgelaufen. Bitte versuche es erneut."},
      {R"({"route": "getLiveVotingRound", "status": 400, "body": {"code": 7}})", std::nullopt, 400, false,
       "Etwas ist schiefgelaufen. Bitte versuche es erneut."},
      {R"({"route": "getLiveVotingRound", "html": true, "status": 502})", std::nullopt, 502, false,
       "Etwas ist schiefgelaufen. Bitte versuche es erneut."},
  };
  for (const auto& c : cases) {
    // Clears the fault of the case before, so that each case meets its own alone.
    server.clearFaults();
    server.setFault(json::parse(c.fault).as_object());
    const LiveVotingException e = failureOf(api.round("lv-round-1"));
    EXPECT_EQ(e.code, c.code) << c.fault;
    EXPECT_EQ(e.statusCode, c.status) << c.fault;
    EXPECT_EQ(e.offline, c.offline) << c.fault;
    EXPECT_EQ(e.message(), c.text) << c.fault;
  }
}

// The exchange itself succeeded with status 200, so the wrong shape is reported as a CastError and
// is not turned into an exception with a text about the connection.
TEST_F(LiveVotingClient, anAnswerThatIsNotAnObjectFailsAsAParseErrorNotAsAFailedExchange) {
  server.setFault(json::parse(R"({"route": "getLiveVotingRound", "status": 200, "body": [1, 2]})").as_object());
  EXPECT_THROW(async::runUntilDone(api.round("lv-round-1")), records::CastError);
}

// The first address cannot be reached and the second is a working server, so a client that moved
// on to the next address would get its rounds and fail this test.
TEST(LiveVotingAddress, alwaysTheFirstBaseAddressNeverTheNext) {
  startTexts();
  ServerProcess server;
  auto executor = std::make_shared<network::DioParser>(network::buildBaseDio(),
                                                       std::vector<std::string>{"http://127.0.0.1:1/", server.url("")});
  auto& stamps = network::requestStamps();
  // This test has no fixture that signs in, so it sets the stamps itself.
  stamps.authToken = [] { return std::optional<std::string>(server_test::kLukasToken); };
  stamps.apiEndpoints = [&server] { return std::vector<std::string>{"http://127.0.0.1:1/", server.url("")}; };
  LiveVotingApi api(executor);
  EXPECT_EQ(api.addressOf("rounds"), "http://127.0.0.1:1/presentation/voting/student/rounds");
  try {
    async::runUntilDone(api.rounds());
    ADD_FAILURE() << "the second address answered";
  } catch (const LiveVotingException& e) {
    EXPECT_TRUE(e.offline);
  }
  // The endpoint function refers to the local `server`, so it is removed before the server goes
  // out of scope.
  network::resetRequestStamps();
}

}  // namespace
