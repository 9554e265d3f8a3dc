// The rules of the live-voting views without a window: the chart's axis, lines and colours, the
// leaderboard rows, the submission question, the tiles' status and the open-rounds card; and the
// round controller over a fake of the requests.
#include <gtest/gtest.h>

#include "live_voting_support.h"
#include "models/records/instant.h"
#include "platform/json/json.h"
#include "screens/live_voting/live_voting_controller.h"
#include "screens/live_voting/live_voting_leaderboard.h"
#include "screens/live_voting/live_voting_list.h"
#include "screens/live_voting/live_voting_points_chart.h"
#include "screens/live_voting/live_voting_question_card.h"
#include "screens/live_voting/live_voting_screen.h"

namespace live_voting {
namespace {

using live_voting_test::display;

// Takes a plain C string, so callers that build their text as a std::string pass c_str(). The
// temporary lives until the end of the calling expression, which covers the parsing done here.
std::shared_ptr<models::Leaderboard> board(const char* text) {
  return models::Leaderboard::fromJson(json::parse(text).as_object());
}
// Parses one round. The fake below has a member of the same name that hides this function, so the
// fake has to call it qualified as live_voting::round.
std::shared_ptr<models::StudentRound> round(const std::string& text) {
  return models::StudentRound::fromJson(json::parse(text).as_object());
}

// One line with the points 0 and the given value, so that value alone decides the axis: 60 gives
// "points": [0, 60].
std::string boardWithHighest(std::int64_t points) {
  return R"({"series": [{"studentId": "a", "points": [0, )" + std::to_string(points) + "]}]}";
}

TEST(LiveVotingPointsChartRules, theAxisTopIsTheHighestValueRoundedUpToANiceInterval) {
  // The top is the smallest multiple of the interval that reaches the highest value: 60 with
  // interval 25 gives 75, 401 with interval 200 gives 600. A value already on a multiple stays
  // there, so 100 gives 100 and not 125. A highest value of 0 still gets an axis up to 25.
  const struct {
    std::int64_t highest;
    double interval, top;
  } cases[] = {{0, 25, 25},     {60, 25, 75},    {100, 25, 100},   {180, 50, 200},
               {250, 100, 300}, {401, 200, 600}, {1000, 250, 1000}};
  for (const auto& c : cases) {
    const auto axis = LiveVotingPointsChart::axisOf(*board(boardWithHighest(c.highest).c_str()));
    EXPECT_DOUBLE_EQ(axis.interval, c.interval) << c.highest;
    EXPECT_DOUBLE_EQ(axis.top, c.top) << c.highest;
  }
  // The expected values fit a quarter of the input, rounded up to a round number: 100 / 4 = 25,
  // 400 / 4 = 100, 7 / 4 = 1.75 becomes 2, 4 / 4 = 1. Zero and negative input give 50, unlike the
  // axis of a board whose highest value is 0, which uses 25.
  const std::pair<std::int64_t, double> nice[] = {{100, 25}, {400, 100}, {0, 50}, {-3, 50}, {7, 2}, {4, 1}};
  for (const auto& [value, interval] : nice) EXPECT_DOUBLE_EQ(LiveVotingPointsChart::niceInterval(value), interval) << value;
  // A board without any series must not break the search for the highest value; it gets the same
  // top as a highest value of 0.
  EXPECT_DOUBLE_EQ(LiveVotingPointsChart::axisOf(*board("{}")).top, 25);
}

TEST(LiveVotingPointsChartRules, linesStartAtZeroAndStopAtTheStepsOrTheirPoints) {
  const auto b = board(R"({"series": [{"studentId": "a", "points": [10, 20, 30]}]})");
  const auto& series = *b->series[0];
  // The origin is put in front, so the point at index i lands at x = i + 1. With two steps the
  // third value, 30, is cut off.
  EXPECT_EQ(LiveVotingPointsChart::linePoints(series, 2), (std::vector<chart::ChartPoint>{{0, 0}, {1, 10}, {2, 20}}));
  // More steps than points do not stretch or pad the line: it ends at x = 3 although the axis has
  // five steps.
  EXPECT_EQ(LiveVotingPointsChart::linePoints(series, 5),
            (std::vector<chart::ChartPoint>{{0, 0}, {1, 10}, {2, 20}, {3, 30}}));
  // The boundary is inclusive: twelve steps still get dots on the student's own line, thirteen do
  // not.
  EXPECT_TRUE(LiveVotingPointsChart::ownDots(12));
  EXPECT_FALSE(LiveVotingPointsChart::ownDots(13));
  // The pairs fit a fifth of the steps, rounded up: 6 / 5 gives 2, 13 / 5 gives 3, 26 / 5 gives 6.
  // The result must stay at least 1, also for zero steps, because it is the distance between two
  // labels.
  const std::pair<std::size_t, std::size_t> every[] = {{12, 3}, {13, 3}, {5, 1}, {6, 2}, {1, 1}, {0, 1}, {26, 6}};
  for (const auto& [steps, interval] : every) EXPECT_EQ(LiveVotingPointsChart::bottomLabelEvery(steps), interval) << steps;
}

TEST(LiveVotingPointsChartRules, theOwnLineIsDrawnLastInThePrimaryColourAndOthersTakeThePalette) {
  display();
  std::string series, entries;
  // Eleven students s0 to s10 with i * 10 points each. They share rank 1, so the rank cannot
  // explain the line order; only s4 carries the "me" flag.
  for (int i = 0; i < 11; ++i) {
    series += std::string(i ? "," : "") + R"({"studentId": "s)" + std::to_string(i) + R"(", "points": [)" +
              std::to_string(i * 10) + "]}";
    entries += std::string(i ? "," : "") + R"({"studentId": "s)" + std::to_string(i) + R"(", "name": "S)" +
               std::to_string(i) + R"(", "rank": 1, "me": )" + (i == 4 ? "true" : "false") + "}";
  }
  const auto b = board(
      ("{\"entries\": [" + entries +
       "], \"steps\": [{\"id\": \"x\", \"label\": \"1\", \"at\": \"2026-12-15T08:00:00Z\"}], \"series\": [" + series + "]}")
          .c_str());
  // The order holds indices into the series, not student ids. The own line comes last so that it
  // lies on top of the lines it crosses, and no line may be lost on the way: eleven in, eleven
  // out.
  const auto order = LiveVotingPointsChart::lineOrder(*b);
  ASSERT_EQ(order.size(), 11u);
  EXPECT_EQ(order.back(), 4u);
  // No palette index for the own line, since it takes the primary colour instead.
  EXPECT_EQ(LiveVotingPointsChart::paletteIndex(*b, "s4"), std::nullopt);
  // The values fit series positions that wrap after nine: 10 mod 9 is 1, the same index as s1. An
  // id that is not on the board still gets an index, 8, so the missing value stays reserved for
  // the own line.
  EXPECT_EQ(LiveVotingPointsChart::paletteIndex(*b, "s10"), 1u);
  EXPECT_EQ(LiveVotingPointsChart::paletteIndex(*b, "s1"), 1u);
  EXPECT_EQ(LiveVotingPointsChart::paletteIndex(*b, "nobody"), 8u);

  const toolkit::Color primary(0xFF112233);
  // The three colours differ from each other, so a mix-up of the arguments would show in the
  // comparison of the own line's colour below.
  const auto data = LiveVotingPointsChart::chartData(*b, primary, toolkit::Color(0xFFCCCCCC), toolkit::Color(0xFF444444));
  ASSERT_EQ(data.lines.size(), 11u);
  // The chart's lines follow lineOrder, so the own line is the last one here too. It stands out by
  // its width of 4 against 2, its full colour and its dots, which the single step allows.
  const auto& own = data.lines.back();
  EXPECT_EQ(own.color, primary);
  EXPECT_DOUBLE_EQ(own.width, 4);
  EXPECT_TRUE(own.dots);
  // The series holds only the student's id; the name in the tooltip comes from the entry with the
  // same id.
  EXPECT_EQ(own.tooltipText(40), "S4: 40");
  EXPECT_DOUBLE_EQ(data.lines.front().width, 2);
  EXPECT_DOUBLE_EQ(data.lines.front().opacity, 0.7);
  EXPECT_FALSE(data.lines.front().dots);
  // Labels only at whole positions from 1 to the number of steps.
  EXPECT_EQ(data.bottomLabel(0), std::nullopt);
  // The text is built from the step's own label, "1". value_or turns a missing label into a failed
  // comparison instead of an exception.
  EXPECT_EQ(data.bottomLabel(1).value_or(""), "Frage 1");
  EXPECT_EQ(data.bottomLabel(0.5), std::nullopt);
  EXPECT_EQ(data.leftLabel(75), "75");
}

TEST(LiveVotingLeaderboardRules, placesShowMedalsAndMovementIsThePreviousMinusTheCurrentPlace) {
  // Only the first three places have a medal; from the fourth on the number is written with a full
  // stop.
  const std::pair<std::int64_t, const char*> places[] = {{1, "🥇"}, {2, "🥈"}, {3, "🥉"}, {4, "4."}, {12, "12."}};
  for (const auto& [rank, text] : places) EXPECT_EQ(placeText(rank), text);
  // Positive means climbed: from place 5 to place 2 is 5 - 2 = 3. An unchanged place and a missing
  // previous place both give no value, so a movement of 0 is not something a caller has to handle.
  const struct {
    const char* entry;
    std::optional<std::int64_t> movement;
  } moves[] = {
      {R"({"studentId": "a", "rank": 2, "previousRank": 5})", 3},
      {R"({"studentId": "a", "rank": 5, "previousRank": 2})", -3},
      {R"({"studentId": "a", "rank": 2, "previousRank": 2})", std::nullopt},
      {R"({"studentId": "a", "rank": 2})", std::nullopt},
  };
  for (const auto& m : moves)
    EXPECT_EQ(rankMovement(*models::LeaderboardEntry::fromJson(json::parse(m.entry).as_object())), m.movement) << m.entry;
}

// The start has no zone on purpose: it is read as local time, so the subtitle test expects 08:05
// whatever the zone of the machine. The text ends with a comma, so whatever is appended must hold
// at least one more member.
constexpr const char* kRoundHead = R"("id": "r", "courseLessonId": "l", "startedAt": "2026-12-15T08:05:00", )";

std::string roundWith(const std::string& rest) { return std::string("{") + kRoundHead + rest + "}"; }

TEST(LiveVotingRoundRules, submittingAsksAboutQuestionsWithoutAChoice) {
  display();
  std::string questions;
  // The questions differ by id only; they share the number 1. Selections are keyed by id, so a
  // lookup by number would find the wrong ones.
  for (int i = 1; i <= 5; ++i)
    questions += std::string(i > 1 ? "," : "") + R"({"id": )" + std::to_string(i) + R"(, "number": 1, "answers": 3})";
  const auto r = round(roundWith(R"("courseId": "", "questions": [)" + questions + "]"));
  // Two kinds of unanswered question: 4 has an entry without a tick, 5 has no entry at all. Both
  // count, which makes 2 of 5.
  std::map<std::int64_t, std::vector<bool>> selections = {{1, {true, false, false}},
                                                          {2, {false, true, false}},
                                                          {3, {false, false, true}},
                                                          {4, {false, false, false}}};
  EXPECT_EQ(submitQuestion(*r, selections), "Bei 2 von 5 Fragen hast du nichts ausgewählt. Trotzdem abgeben?");
  // With nothing chosen anywhere the text changes instead of saying 5 of 5.
  EXPECT_EQ(submitQuestion(*r, {}), "Du hast noch keine Antwort ausgewählt. Trotzdem abgeben?");
  selections[4] = {true, false, false};
  selections[5] = {false, false, true};
  // No text means there is nothing to ask, and the answers can be submitted directly.
  EXPECT_EQ(submitQuestion(*r, selections), std::nullopt);
}

TEST(LiveVotingRoundRules, placesOfARoundWithoutCourseAreTwo) {
  display();
  const auto noCourse = round(roundWith(R"("courseId": "", "rank": 3, "lessonRank": 1)"));
  const auto cells = rankCells(*noCourse);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0], (std::pair<std::string, std::string>{"Platz in der Runde", "3."}));
  EXPECT_EQ(cells[1], (std::pair<std::string, std::string>{"Platz im Termin", "1."}));
  const auto course = round(roundWith(R"("courseId": "c", "rank": 3)"));
  // With a course there is a third cell. This round brings no value for it, so a dash stands there
  // and the cell is not dropped.
  ASSERT_EQ(rankCells(*course).size(), 3u);
  EXPECT_EQ(rankCells(*course)[2].second, "–");
}

TEST(LiveVotingListRules, tilesShowTheStatusAndTheLocalStart) {
  display();
  const std::string mine = R"("mine": {"answeredAt": "2026-12-15T08:06:00Z", "points": 200})";
  // The cases pin which fact wins. Once revealed, the own points replace "Beendet"; while the
  // round is open, an own answer replaces the call to vote; a round closed but not yet revealed
  // announces the reveal.
  const struct {
    std::string round;
    const char* status;
    toolkit::Color color;
  } cases[] = {
      // clang-format off
      {roundWith(R"("courseId": "", "open": true)"), "Jetzt abstimmen", toolkit::Color(0xFF2E7D32)},
      {roundWith(R"("courseId": "", "revealed": true)"), "Beendet", toolkit::Color(0xFF757575)},
      {roundWith(R"("courseId": "", "revealed": true, )" + mine), "200 Punkte", toolkit::Color(0xFF757575)},
      {roundWith(R"("courseId": "", "closedAt": "2026-12-15T08:10:00Z")"), "Auflösung folgt", toolkit::Color(0xFF757575)},
      {roundWith(R"("courseId": "", "open": true, )" + mine), "Abgestimmt – warte auf Auflösung", toolkit::Color(0xFFE65100)},
      // clang-format on
  };
  for (const auto& c : cases) {
    const auto status = roundStatus(*round(c.round));
    EXPECT_EQ(status.text, c.status) << c.round;
    EXPECT_EQ(status.color, c.color) << c.round;
  }
  // A start without a zone is a local time of the device.
  const auto r = round(roundWith(R"("courseId": "", "questions": [{"id": 1, "number": 1, "answers": 3},
      {"id": 2, "number": 2, "answers": 3}, {"id": 3, "number": 3, "answers": 3}])"));
  // The time comes from the shared round head, the count from the three questions listed above.
  EXPECT_EQ(roundSubtitle(*r), "08:05 · 3 Fragen");
}

TEST(LiveVotingListRules, theOpenRoundsCardTargetsTheFirstUnansweredRound) {
  display();
  const std::string mine = R"("mine": {"answeredAt": "2026-12-15T08:06:00Z", "points": 0})";
  const auto answered = round(R"({"id": "a", "courseLessonId": "l", "courseId": "", "title": "Erste", "open": true,
      "startedAt": "2026-12-15T08:00:00Z", )" +
                              mine + "}");
  const auto unanswered = round(R"({"id": "b", "courseLessonId": "l", "courseId": "", "title": "Zweite", "open": true,
      "startedAt": "2026-12-15T08:00:00Z"})");
  // The answered round stands first in the list, so taking simply the first open round would give
  // "a". With two open rounds a tap leads to the list; with a single one, as below, it does not.
  const auto both = openRoundsTarget({answered, unanswered});
  ASSERT_TRUE(both);
  EXPECT_EQ(both->round->id, "b");
  EXPECT_EQ(both->subtitle, "Jetzt abstimmen: Zweite");
  EXPECT_TRUE(both->opensList);
  // An answered round is still a target when no other is left; only the subtitle changes to
  // waiting.
  const auto one = openRoundsTarget({answered});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->subtitle, "Warte auf die Auflösung …");
  EXPECT_FALSE(one->opensList);
  EXPECT_FALSE(openRoundsTarget({}));
}

TEST(LiveVotingQuestionCardRules, theCatalogueQuestionIsFoundByIdThenNumberAndBoxesFollowTheOptions) {
  display();
  auto question = [](std::int64_t id, std::int64_t number) {
    auto q = std::make_shared<models::V2Question>();
    q->id = id;
    q->number = number;
    return q;
  };
  // Ids and numbers overlap on purpose: 12 is the id of the third question and the number of the
  // second, so the results show which of the two was compared first.
  const std::vector<std::shared_ptr<models::V2Question>> catalogue = {question(1, 9), question(2, 12), question(12, 3)};
  auto live = [](std::int64_t id, std::int64_t number, std::int64_t answers) {
    return models::LiveVotingQuestion::fromJson(json::parse(R"({"id": )" + std::to_string(id) + R"(, "number": )" +
                                                            std::to_string(number) + R"(, "answers": )" +
                                                            std::to_string(answers) + "}")
                                                    .as_object());
  };
  EXPECT_EQ(catalogQuestion(catalogue, *live(12, 9, 3))->id, 12);
  // No question has the id 99, so the number 12 decides and finds the question with id 2.
  EXPECT_EQ(catalogQuestion(catalogue, *live(99, 12, 3))->id, 2);
  EXPECT_EQ(catalogQuestion(catalogue, *live(99, 99, 3)), nullptr);

  std::vector<std::string> lettered;
  // Without catalogue content the texts are made up from the announced count: letters up to D,
  // then plain numbers from the fifth option on.
  for (const auto& t : answerTexts(*live(1, 1, 6), nullptr, nullptr)) {
    lettered.push_back(t.text);
    EXPECT_FALSE(t.secondLine);
  }
  EXPECT_EQ(lettered,
            (std::vector<std::string>{"Antwort A", "Antwort B", "Antwort C", "Antwort D", "Antwort 5", "Antwort 6"}));

  auto content = [](std::vector<std::pair<const char*, std::int64_t>> answers) {
    auto c = std::make_shared<models::V2QuestionContent>();
    for (const auto& [text, index] : answers) {
      auto a = std::make_shared<models::V2QuestionContentAnswer>();
      a->text = text;
      a->originalIndex = index;
      c->answers.push_back(a);
    }
    return c;
  };
  // The answers are given out of order. The boxes must follow originalIndex, and the second
  // language is matched by that index too, not by its position in the list.
  const auto german = content({{"C", 2}, {"A", 0}, {"B", 1}});
  const auto english = content({{"b", 1}, {"a", 0}});
  // Four options are announced but the content has three, so three boxes result. English lacks
  // index 2, which leaves C without a second line.
  const auto three = answerTexts(*live(1, 1, 4), german.get(), english.get());
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].text, "A");
  EXPECT_EQ(three[0].secondLine, "a");
  EXPECT_EQ(three[1].secondLine, "b");
  EXPECT_EQ(three[2].text, "C");
  EXPECT_FALSE(three[2].secondLine);
  const auto five = content({{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}, {"5", 4}});
  // The other way round the announced count is the limit: five texts, four boxes.
  EXPECT_EQ(answerTexts(*live(1, 1, 4), five.get(), nullptr).size(), 4u);
}

// The round as a server would give it, answered or not, and the answer refused as already
// given: the student answered on another device meanwhile.
class AnsweredElsewhere : public provider::LiveVotingRequests {
 public:
  async::Task<records::List<models::StudentRound>> rounds() override { co_return {}; }
  async::Task<std::shared_ptr<models::StudentRound>> round(std::string roundId) override {
    ++loads;
    // Only loads after the refused submission carry an own answer; that is how the controller
    // learns what happened on the other device.
    const std::string mine = answered ? R"(, "mine": {"answeredAt": "2026-12-15T08:06:00Z", "points": 200})" : "";
    co_return live_voting::round(R"({"id": ")" + roundId + R"(", "courseLessonId": "l", "courseId": "", "title": "Quiz",
                                      "open": true, "startedAt": "2026-12-15T08:00:00Z")" +
                                 mine + "}");
  }
  async::Task<std::shared_ptr<models::StudentRound>> answer(std::string, provider::LiveVotingSelections) override {
    ++answers;
    // Set before the throw, so that the reload triggered by the refusal already sees the answer.
    answered = true;
    throw provider::LiveVotingException("already_answered", 409, false);
    // Not reached, but needed: the co_return makes this function a coroutine. Without it the
    // exception would leave the call itself instead of surfacing when the task is awaited.
    co_return nullptr;
  }
  async::Task<std::shared_ptr<models::Leaderboard>> leaderboard(models::LeaderboardScope, std::string) override {
    co_return nullptr;
  }
  int loads = 0, answers = 0;
  bool answered = false;
};

class ConfirmingUi : public RoundUi {
 public:
  // Agrees at once and within the call, so submit() goes straight on to the request.
  void confirmSubmit(const std::string&, std::function<void()> confirm) override { confirm(); }
  void showError(const std::string& message) override { errors.push_back(message); }
  std::vector<std::string> errors;
};

TEST(LiveRoundRules, anAnswerRefusedAsAlreadyGivenSaysSoAndLoadsTheRoundAgain) {
  display();
  // The fake, the UI and the clock are declared before the controller that uses them, so they are
  // destroyed after it.
  AnsweredElsewhere api;
  ConfirmingUi ui;
  // Never advanced in this test, so no poll is due and the second load can only come from the
  // refusal.
  async::ManualClock clock;
  LiveVotingRoundController c("lv-1", api, ui, clock);
  c.start();
  ASSERT_TRUE(live_voting_test::pumpUntil([&] { return c.round() != nullptr && !c.loading(); }));
  EXPECT_EQ(c.body(), RoundBody::answer);
  c.submit();
  // Waiting for loads == 2 as well matters: between the refusal and the reload neither flag has to
  // be set.
  ASSERT_TRUE(live_voting_test::pumpUntil([&] { return !c.submitting() && !c.loading() && api.loads == 2; }));
  EXPECT_EQ(api.answers, 1);
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"Du hast bei diesem Live-Voting bereits abgestimmt."}));
  // The round is still open on the server; the own answer alone moves the page from answering to
  // waiting.
  EXPECT_EQ(c.body(), RoundBody::waiting);
}

}  // namespace
}  // namespace live_voting
