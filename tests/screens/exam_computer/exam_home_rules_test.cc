// The home's pure rules: which open exams are listed in which order, how the cards fill the
// space, the models line of a card and the birthday check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "screens/exam_computer/exam_home_rules.h"

namespace {

using namespace exam_computer;

std::shared_ptr<models::V2LearningSession> session(std::string id, std::string first, std::string last) {
  auto s = std::make_shared<models::V2LearningSession>();
  s->id = std::move(id);
  s->student = std::make_shared<models::V2ExamComputerLearningSessionStudent>();
  s->student->firstname = std::move(first);
  s->student->surname = std::move(last);
  s->examModelIDs = {102, 101};
  return s;
}

TEST(ExamHomeRules, openExamsLeaveOutStartedSessionsAndSortByLowerCaseCharacterCodes) {
  records::List<models::V2LearningSession> sessions{session("1", "zoe", "Berger"), session("2", "Özil", "Ali"),
                                                    session("3", "Anna", "Huber"), session("4", "bernd", "Kofler"),
                                                    session("5", "Lukas", "Gruber")};
  auto missing = std::make_shared<models::V2LearningSession>();
  missing->id = "6";
  sessions.push_back(missing);
  const auto exams = openExams(sessions, {"5"});
  std::vector<std::string> names;
  for (const auto& exam : exams) names.push_back(exam.name);
  // Umlauts come after z; a session without a student has the name " ".
  EXPECT_EQ(names, (std::vector<std::string>{" ", "Anna Huber", "bernd Kofler", "zoe Berger", "Özil Ali"}));
  EXPECT_EQ(exams[1].examModelIDs, (std::vector<std::int64_t>{102, 101}));
}

TEST(ExamHomeRules, theGridKeepsCardsBetween220And440WideAndScrollsOnlyBelow) {
  struct Case {
    double width, height;
    int count;
    int columns;
    double cardWidth;
    bool scrolls;
  };
  const Case cases[] = {
      // One exam in a wide window: one card at its designed width.
      {1888, 700, 1, 1, 440, false},
      // Four in a wide, low window: one row, capped at 440.
      {1888, 300, 4, 4, 440, false},
      // Two in a narrow, tall window: one column as wide as the window.
      {400, 900, 2, 1, 400, false},
      // Thirty in a small window: 220 wide, as many columns as fit, scrolling.
      {900, 400, 30, 3, 220, true},
      // Narrower than a card: the window's width, one column.
      {180, 300, 30, 1, 180, true},
  };
  for (const Case& c : cases) {
    const auto layout = openExamGridLayout(c.width, c.height, c.count);
    EXPECT_EQ(layout.columns, c.columns) << c.width << "x" << c.height << " n=" << c.count;
    EXPECT_NEAR(layout.cardWidth, c.cardWidth, 0.01) << c.width << "x" << c.height << " n=" << c.count;
    EXPECT_EQ(layout.scrolls, c.scrolls) << c.width << "x" << c.height << " n=" << c.count;
    EXPECT_NEAR(layout.boxWidth, c.columns * c.cardWidth + (c.columns - 1) * 8 + 0.01, 0.001);
  }
  // The tie between one and two columns (both 440 wide) goes to two.
  EXPECT_EQ(openExamGridLayout(1000, 1000, 2).columns, 2);
}

TEST(ExamHomeRules, theModelsLineFollowsTheSessionsIdsAndLeavesOutUnknownOnes) {
  auto model = [](std::int64_t id, const char* abbreviation) {
    auto m = std::make_shared<models::V2ExamModel>();
    m->id = id;
    if (abbreviation) m->abbreviations.set("de", abbreviation);
    return m;
  };
  const std::vector<std::shared_ptr<models::V2ExamModel>> all{model(101, "GW"), model(102, "B"), model(103, nullptr)};
  const auto chosen = examModelsFor(all, {102, 999, 103, 101});
  ASSERT_EQ(chosen.size(), 3u);
  const auto line = examModelsLine(chosen, [](const records::OrderedMap<std::string, std::string>& texts) {
    const std::string* text = texts.find("de");
    return text ? std::optional<std::string>(*text) : std::nullopt;
  });
  EXPECT_EQ(line, "B, GW");
}

TEST(ExamHomeRules, theBirthdayMatchesOnTheLocalDayWhateverTheTimeOfDay) {
  setenv("TZ", "Europe/Vienna", 1);
  tzset();
  // The server's 22:00 UTC is midnight of the next day in Vienna.
  const auto birthday = records::parseIso8601("2007-09-02T22:00:00.000Z");
  struct Case {
    const char* chosen;
    bool same;
  };
  for (const Case& c :
       {Case{"2007-09-03T00:00:00", true}, Case{"2007-09-03T23:59:00", true}, Case{"2007-09-02T12:00:00", false},
        Case{"2008-09-03T00:00:00", false}, Case{"2007-10-03T00:00:00", false}})
    EXPECT_EQ(isSameBirthday(records::parseIso8601(c.chosen), birthday), c.same) << c.chosen;
}

TEST(ExamHomeRules, theBirthdayIsTheSchoolsDayWhateverTheMachinesZone) {
  // Midnight of 3 September 2007 in Vienna, as the server stores it.
  const auto birthday = records::parseIso8601("2007-09-02T22:00:00.000Z");
  for (const char* zone : {"UTC", "America/New_York", "Asia/Tokyo", "Europe/Vienna"}) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    tzset();
    EXPECT_TRUE(isSameBirthday(records::parseIso8601("2007-09-03T00:00:00"), birthday));
    EXPECT_FALSE(isSameBirthday(records::parseIso8601("2007-09-02T00:00:00"), birthday));
  }
  setenv("TZ", "Europe/Vienna", 1);
  tzset();
}

}  // namespace
