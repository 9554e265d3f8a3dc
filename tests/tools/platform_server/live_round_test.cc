// A live-voting round walked through as a class runs it, with the control path as the presentation.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "json_text.h"
#include "server_process.h"

namespace {

namespace json = boost::json;
using namespace server_test;

// Prefix of the student's routes, without a leading slash. The presentation's side of a round is
// reached under __control/voting/ instead.
const std::string kVoting = "presentation/voting/student/";

// Reads the round as Lukas, so "mine" and "rank" in the result are his. The check is an EXPECT
// because ASSERT macros can only be used in functions returning void.
json::value roundOf(const ServerProcess& server, const std::string& id) {
  const Response r = server.get(kVoting + "rounds/" + id, std::string(kLukasToken));
  EXPECT_EQ(r.status, 200u) << r.body;
  return r.json();
}

// Moves a round one step on: open to closed, then closed to revealed. It takes no token, as the
// control path plays the presentation.
json::value advance(const ServerProcess& server, const std::string& id) {
  const Response r = server.post("__control/voting/rounds/" + id + "/advance", "");
  EXPECT_EQ(r.status, 200u) << r.body;
  return r.json();
}

// Finds a student's line on a board. The reference points into the board passed in, so that value
// must outlive it; call it on a named variable, not on a temporary. A missing student throws,
// which fails the test.
const json::object& entryOf(const json::value& board, const char* studentId) {
  for (const auto& e : board.at("entries").as_array())
    if (e.at("studentId").as_string() == studentId) return e.as_object();
  throw std::out_of_range(studentId);
}

// Follows one round through its states, reading it again after each step because the student's
// view changes with the state. The right answers stay null until the reveal, and the steps cannot
// be reordered, since a closed round takes no more answers.
TEST(PlatformServerLiveRound, runsOpenAnsweredClosedRevealedWithCountedBoards) {
  ServerProcess server;
  json::value round = roundOf(server, "lv-round-1");
  EXPECT_TRUE(round.at("open").as_bool());
  EXPECT_EQ(round.at("participants").as_int64(), 6);
  EXPECT_TRUE(round.at("questions").at(0).at("correct").is_null());

  // A classmate answers: one more participant.
  ASSERT_EQ(server
                .post("__control/voting/rounds/lv-round-1/answers",
                      R"({"studentId": "stu-ben", "name": "Ben T.", "answers": {"10009": 1, "10012": 1, "10016": 1}})")
                .status,
            200u);
  EXPECT_EQ(roundOf(server, "lv-round-1").at("participants").as_int64(), 7);

  // Each list marks the ticked options in order, while the control path above names an option by
  // its number, counted from 1. Lukas is right on the first and third question and wrong on the
  // second, which at 100 points each makes 200.
  const Response answered = server.post(kVoting + "rounds/lv-round-1/answers",
                                        R"({"answers": [{"questionId": 10009, "selected": [true, false, false]},
                                                        {"questionId": 10012, "selected": [false, true, false]},
                                                        {"questionId": 10016, "selected": [true, false, false]}]})",
                                        std::string(kLukasToken));
  ASSERT_EQ(answered.status, 200u) << answered.body;
  EXPECT_EQ(answered.json().at("mine").at("points").as_int64(), 200);
  // Six from the seed, then Ben, then Lukas.
  EXPECT_EQ(answered.json().at("participants").as_int64(), 8);
  // No rank while the round is open, even for someone who has answered.
  EXPECT_TRUE(answered.json().at("rank").is_null());

  EXPECT_FALSE(advance(server, "lv-round-1").at("open").as_bool());
  round = roundOf(server, "lv-round-1");
  EXPECT_FALSE(round.at("closedAt").is_null());
  EXPECT_FALSE(round.at("revealed").as_bool());
  EXPECT_TRUE(round.at("questions").at(0).at("correct").is_null());
  // Lea and Ben have 300 points; Jana, Felix, Elias and Lukas share the third place with 200.
  EXPECT_EQ(round.at("rank").as_int64(), 3);
  // The closed state is reported before anything else about the request matters, so an empty list
  // is enough to provoke it.
  const Response late = server.post(kVoting + "rounds/lv-round-1/answers", R"({"answers": []})", std::string(kLukasToken));
  EXPECT_EQ(late.json().at("code").as_string(), "round_closed");

  EXPECT_TRUE(advance(server, "lv-round-1").at("revealed").as_bool());
  round = roundOf(server, "lv-round-1");
  // Option number 1, the one Lukas ticked first in his list.
  EXPECT_EQ(round.at("questions").at(0).at("correct").as_int64(), 1);
  EXPECT_EQ(round.at("mine").at("answers").at(0).at("correct").as_bool(), true);
  EXPECT_EQ(round.at("mine").at("answers").at(1).at("correct").as_bool(), false);
  EXPECT_FALSE(round.at("lessonRank").is_null());
  EXPECT_FALSE(round.at("courseRank").is_null());
  // Revealed is the last state, so a third advance is refused.
  EXPECT_EQ(server.post("__control/voting/rounds/lv-round-1/advance", "").status, 400u);

  const json::value board = server.get(kVoting + "rounds/lv-round-1/leaderboard", std::string(kLukasToken)).json();
  // One step per question on a round's board.
  EXPECT_EQ(board.at("steps").as_array().size(), 3u);
  const json::object& me = entryOf(board, "stu-lukas");
  EXPECT_TRUE(me.at("me").as_bool());
  EXPECT_EQ(me.at("points").as_int64(), 200);
  EXPECT_EQ(me.at("correct").as_int64(), 2);
  EXPECT_EQ(me.at("questions").as_int64(), 3);
  EXPECT_FALSE(entryOf(board, "stu-lea").at("me").as_bool());
  EXPECT_EQ(entryOf(board, "stu-lea").at("rank").as_int64(), 1);
  for (const auto& s : board.at("series").as_array())
    if (s.at("studentId").as_string() == "stu-lukas") {
      // The series is a running total: 100 after the first question, still 100 after the wrong
      // second, 200 after the third. Comparing the serialized text checks length, order and values
      // at once.
      EXPECT_EQ(json::serialize(s.at("points")), "[100,100,200]");
    }

  // The course spans both lessons, one step each; the lesson board of the new round has one step.
  const json::value course = server.get(kVoting + "courses/crs-2026-11/leaderboard", std::string(kLukasToken)).json();
  EXPECT_EQ(course.at("steps").as_array().size(), 2u);
  // A previous rank needs an earlier step to compare with, which the course has and the one-step
  // lesson below does not.
  EXPECT_FALSE(entryOf(course, "stu-jana").at("previousRank").is_null());
  const json::value lesson = server.get(kVoting + "lessons/cl-2002/leaderboard", std::string(kLukasToken)).json();
  EXPECT_EQ(lesson.at("steps").as_array().size(), 1u);
  EXPECT_TRUE(entryOf(lesson, "stu-jana").at("previousRank").is_null());
}

// Checks first that unknown IDs get a 404 with a code the client can act on, then that each
// live-voting route obeys its own switch.
TEST(PlatformServerLiveRound, unknownScopesAnswerTheirCodesAndFaultSwitchesReachTheRoutes) {
  ServerProcess server;
  const struct {
    const char* path;
    const char* code;
  } missing[] = {{"rounds/nope/leaderboard", "round_not_found"},
                 {"lessons/nope/leaderboard", "lesson_not_found"},
                 {"courses/nope/leaderboard", "not_in_course"},
                 {"rounds/nope", "round_not_found"}};
  for (const auto& m : missing) {
    const Response r = server.get(kVoting + m.path, std::string(kLukasToken));
    EXPECT_EQ(r.status, 404u) << m.path;
    EXPECT_EQ(r.json().at("code").as_string(), m.code) << m.path;
  }
  for (const char* route :
       {"getLiveVotingRounds", "getLiveVotingRound", "postLiveVotingAnswers", "getLiveVotingRoundLeaderboard",
        "getLiveVotingLessonLeaderboard", "getLiveVotingCourseLeaderboard"}) {
    // Leaves one switch standing per pass, so a 409 can only come from the route under test.
    server.clearFaults();
    server.setFault(json::object{{"route", route}, {"status", 409}, {"body", json::object{{"code", "no_driving_school"}}}});
    // Picks a path that reaches the route named by the switch. The names are wrapped in
    // std::string because == on two char pointers would compare addresses. A new route in the list
    // needs its own branch here, or it falls through to the course leaderboard.
    const std::string path = std::string(route) == "getLiveVotingRounds"              ? "rounds"
                             : std::string(route) == "getLiveVotingRound"             ? "rounds/lv-round-1"
                             : std::string(route) == "postLiveVotingAnswers"          ? "rounds/lv-round-1/answers"
                             : std::string(route) == "getLiveVotingRoundLeaderboard"  ? "rounds/lv-round-0/leaderboard"
                             : std::string(route) == "getLiveVotingLessonLeaderboard" ? "lessons/cl-2001/leaderboard"
                                                                                      : "courses/crs-2026-11/leaderboard";
    // Only the answers route is a POST; a GET on its path would not reach the switch.
    const Response r = std::string(route) == "postLiveVotingAnswers"
                           ? server.post(kVoting + path, R"({"answers": []})", std::string(kLukasToken))
                           : server.get(kVoting + path, std::string(kLukasToken));
    EXPECT_EQ(r.status, 409u) << route;
    EXPECT_EQ(r.json().at("code").as_string(), "no_driving_school") << route;
  }
  // The control path reports an unknown round as 400, unlike the 404 of the student routes.
  EXPECT_EQ(server.post("__control/voting/rounds/nope/advance", "").status, 400u);
}

}  // namespace
