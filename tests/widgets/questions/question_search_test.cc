/*
 * Checks the search, sort, filter and card state behind the question list without any widgets, and
 * the sorting of topics. Each search test fills a table-backed source, hands a question list and
 * that source to a QuestionSearch, changes text, sort or filter, and compares the displayed ids
 * with an expected order. One source counts its reads to show what the search keeps, the other
 * adds question pairs and statistics and works out a reference order with the learning engine's
 * own functions. The search goes on reading its source, so the source is created first and
 * outlives it, and dataChanged() follows each edit of the source.
 */
#include "widgets/questions/question_search.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

using namespace questions;

// One question together with its learning state. The tables fill it by position, so a new field
// belongs at the end: {1, 1234, "...", 40, 3, 3, 2} is id 1, number 1234, 40 percent, 3 points,
// difficulty 3, version 2, not saved and not additional.
struct Fixture {
  std::int64_t id;
  std::int64_t number;
  std::optional<std::string> text;  // none: no displayable content
  double percentage = 0;
  std::int64_t points = 1;
  // 1 is easy, 2 medium and 3 hard, as the filter cases below show.
  std::int64_t difficulty = 1;
  std::int64_t version = 0;
  bool saved = false;
  bool additional = false;
};

// The learning state of a small table: no pairs, no statistics.
class TableSource : public QuestionSearchSource, public learning_algorithm::QuestionOrderingSource {
 public:
  // Rows are keyed by id, so a second row with the same id would replace the first. The getters
  // use at() and throw for an id that is not in the table.
  explicit TableSource(std::vector<Fixture> rows) {
    for (auto& row : rows) _rows[row.id] = row;
  }
  double percentage(std::int64_t id) const override {
    ++percentageReads;
    return _rows.at(id).percentage;
  }
  std::int64_t points(const models::V2Question& q) const override { return _rows.at(q.id).points; }
  bool isSaved(std::int64_t id) const override { return _rows.at(id).saved; }
  std::int64_t catalogVersionID(std::int64_t id) const override { return _rows.at(id).version; }
  // The same table serves both interfaces, so the search and the ordering see the same
  // percentages.
  const learning_algorithm::QuestionOrderingSource& ordering() const override { return *this; }
  // An empty result marks a question without content, which the search leaves out of its list.
  std::optional<std::string> displayedText(const models::V2Question& q) const override {
    ++textReads;
    return _rows.at(q.id).text;
  }
  std::string numberLine(const models::V2Question& q) const override {
    ++numberLineReads;
    return std::string(_rows.at(q.id).additional ? "Zusatzfrage " : "Hauptfrage ") + std::to_string(q.number);
  }
  std::string textKey() const override { return key; }

  bool isAdditionalQuestion(std::int64_t) const override { return false; }
  std::shared_ptr<models::V2Question> getAdditionalQuestion(std::int64_t, std::optional<std::int64_t>) const override {
    return nullptr;
  }
  std::optional<std::int64_t> linkedQuestionID(std::int64_t) const override { return std::nullopt; }
  bool hasQuestionStatistics() const override { return false; }
  // Does not count, unlike percentage(), so reads that come through the ordering interface are not
  // part of percentageReads.
  double questionPercentage(std::int64_t id) const override { return _rows.at(id).percentage; }
  double successProbabilityFor(std::int64_t) const override { return 0.5; }

  // Gives write access for changing the learning state in the middle of a test. The tests call
  // dataChanged() afterwards to have the search read it again.
  Fixture& row(std::int64_t id) { return _rows.at(id); }
  // Mutable because the getters that count are const in the interface.
  mutable int textReads = 0;
  mutable int numberLineReads = 0;
  mutable int percentageReads = 0;
  // Names the language of the texts. A test changes it together with a text to show that kept
  // texts are read anew.
  std::string key = "de";

 private:
  std::map<std::int64_t, Fixture> _rows;
};

// Sets only what is read from the question itself. Percentage, points, version, saved mark and
// text come from the source by id, so list and source must be built from matching rows.
QuestionList listOf(const std::vector<Fixture>& rows) {
  QuestionList list;
  for (const auto& row : rows) {
    auto q = std::make_shared<models::V2Question>();
    q->id = row.id;
    q->number = row.number;
    q->difficultyID = row.difficulty;
    list.push_back(q);
  }
  return list;
}

std::vector<std::int64_t> ids(const QuestionList& list) {
  std::vector<std::int64_t> out;
  for (const auto& q : list) out.push_back(q->id);
  return out;
}

// The rows are chosen to pull the sorts apart: 1234 is contained in 12345, the percentages all
// differ, and question 5 has the lowest percentage but no text, so it must never show up.
const std::vector<Fixture> kRows = {
    {1, 1234, "Wann darfst du überholen?", 40, 3, 3, 2},
    {2, 12345, "Was bedeutet dieses Zeichen?", 10, 1, 1, 1},
    {3, 17, "Straßenbahn im Kreisverkehr", 90, 2, 2, 1, true},
    {4, 5, "Fahren bei Nebel", 70, 4, 3, 2, false, true},
    {5, 900, std::nullopt, 5, 1, 1, 1},
};

// The difficulty sorts are settled by points where the difficulty is equal: 1 and 4 are both hard,
// and 3 points put 1 before 4 with its 4 points. For the default sort, version 1 holds numbers 17
// and 12345 and version 2 holds 5 and 1234, which gives 3, 2, 4, 1.
TEST(QuestionSearch, eachSortOrdersTheListAndDropsQuestionsWithoutContent) {
  struct Case {
    QuestionSort sort;
    std::vector<std::int64_t> expected;
  } cases[] = {
      {QuestionSort::questionNrAsc, {4, 3, 1, 2}},
      {QuestionSort::questionNrDesc, {2, 1, 3, 4}},
      {QuestionSort::difficultyAsc, {2, 3, 1, 4}},
      {QuestionSort::difficultyDesc, {4, 1, 3, 2}},
      {QuestionSort::progressAsc, {2, 1, 4, 3}},
      {QuestionSort::progressDesc, {3, 4, 1, 2}},
      // By the catalogue's version, then by number.
      {QuestionSort::defaultSort, {3, 2, 4, 1}},
  };
  for (const auto& c : cases) {
    // Names the case in the failure message, since the checks in this loop share the same lines.
    SCOPED_TRACE(toString(c.sort));
    TableSource source(kRows);
    QuestionSearch search(listOf(kRows), c.sort, false, source);
    EXPECT_EQ(ids(search.displayed()), c.expected);
  }
}

TEST(QuestionSearch, withoutAnInitialSortTheListStartsWithTheLowestLearningPercentage) {
  TableSource source(kRows);
  QuestionSearch search(listOf(kRows), std::nullopt, false, source);
  EXPECT_EQ(search.sort(), QuestionSort::progressAsc);
  // Question 2 leads with 10 percent. Question 5 has only 5 percent but no content, so it does not
  // count.
  EXPECT_EQ(ids(search.displayed()).front(), 2);
}

TEST(QuestionSearch, excludedFiltersHideTheirQuestionsUntilCheckedAgainAndKeepOpenCards) {
  struct Case {
    QuestionFilter filter;
    std::vector<std::int64_t> expected;
  } cases[] = {
      // clang-format off
      {QuestionFilter::difficultyEasy, {4, 3, 1}},
      {QuestionFilter::difficultyMedium, {4, 1, 2}},
      {QuestionFilter::difficultyHard, {3, 2}},
      {QuestionFilter::savedQuestions, {4, 1, 2}},
      {QuestionFilter::notSavedQuestions, {3}},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.filter));
    TableSource source(kRows);
    QuestionSearch search(listOf(kRows), QuestionSort::questionNrAsc, false, source);
    // Card 3 is opened first because some of the cases hide that very question: it is the medium
    // one and the saved one. Its open state must survive being hidden and shown again.
    search.setExpanded(3, true);
    search.setExcluded(c.filter, true);
    EXPECT_EQ(ids(search.displayed()), c.expected);
    EXPECT_TRUE(search.isExpanded(3));
    search.setExcluded(c.filter, false);
    EXPECT_EQ(ids(search.displayed()), (std::vector<std::int64_t>{4, 3, 1, 2}));
    EXPECT_TRUE(search.isExpanded(3));
  }
}

TEST(QuestionSearch, aNumberPutsThatQuestionFirstAheadOfTheOthersThatContainIt) {
  TableSource source(kRows);
  QuestionSearch search(listOf(kRows), QuestionSort::questionNrDesc, false, source);
  // Question 1 has exactly this number and comes first, although the descending sort alone would
  // put 12345 before 1234.
  search.setSearchText("1234");
  EXPECT_EQ(ids(search.displayed()), (std::vector<std::int64_t>{1, 2}));
  // The exact match also wins over progress, where question 2 with 10 percent would stand before
  // question 1 with 40.
  search.setSort(QuestionSort::progressAsc);
  EXPECT_EQ(ids(search.displayed()), (std::vector<std::int64_t>{1, 2}));
  search.setSearchText("12345");
  EXPECT_EQ(ids(search.displayed()), (std::vector<std::int64_t>{2}));
  // Not a whole number: contained digits only, in the sort's order.
  search.setSearchText("234 ");
  EXPECT_TRUE(search.displayed().empty());
  // No question has the number 234, so nothing is moved to the front. Both numbers contain the
  // digits, and the descending sort puts 12345 before 1234.
  search.setSearchText("234");
  EXPECT_EQ(ids(search.displayed()), (std::vector<std::int64_t>{2, 1}));
}

// Upper and lower case match for umlauts too, so "ÜBERHOLEN" finds "überholen". The letter ß is
// not treated as ss, so "STRASSENBAHN" finds nothing. The number line is searched like the text:
// "hauptfrage 17" finds question 3, and "zusatzfrage" finds the only additional question.
TEST(QuestionSearch, textMatchesWhateverTheCaseAndUmlautsAndTheNumberLineCounts) {
  struct Case {
    std::string text;
    std::vector<std::int64_t> expected;
  } cases[] = {
      // clang-format off
      {"ÜBERHOLEN", {1}},
      {"straßenbahn", {3}},
      {"STRASSENBAHN", {}},
      {"nebel", {4}},
      {"zusatzfrage", {4}},
      {"hauptfrage 17", {3}},
      {"", {4, 3, 1, 2}},
      {"nebel ", {}},  // nothing is trimmed
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TableSource source(kRows);
    QuestionSearch search(listOf(kRows), QuestionSort::questionNrAsc, false, source);
    search.setSearchText(c.text);
    EXPECT_EQ(ids(search.displayed()), c.expected);
  }
}

TEST(QuestionSearch, keystrokesReadEachTextAndNumberLineOnceUntilTheLanguageChanges) {
  TableSource source(kRows);
  QuestionSearch search(listOf(kRows), QuestionSort::questionNrAsc, false, source);
  // Prepares the texts in small steps until warmUp() reports that nothing is left. Only then do
  // the counters give a fixed starting point.
  while (search.warmUp(2)) {
  }
  const int afterOpen = source.textReads;
  EXPECT_EQ(source.numberLineReads, 4);  // the question without content has none
  // Mixes growing words with digits, because both kinds of input have to be answered from the
  // texts already read.
  for (const char* text : {"w", "wa", "wan", "wann", "1", "12"}) search.setSearchText(text);
  search.setSearchText("wann");
  EXPECT_EQ(source.textReads, afterOpen);
  EXPECT_EQ(source.numberLineReads, 4);
  EXPECT_EQ(ids(search.displayed()), (std::vector<std::int64_t>{1}));
  // Text and language key change together, then dataChanged() makes the search look again. The
  // search text "wann" is still in force, so question 3 now matches as well and its number 17 puts
  // it before 1234.
  source.row(3).text = "Wann fährt die Straßenbahn?";
  source.key = "en";
  search.dataChanged();
  EXPECT_EQ(ids(search.displayed()), (std::vector<std::int64_t>{3, 1}));
}

// A change of sort or filter sorts again without asking the learning state: the percentages are
// read once per question at each change of that state.
TEST(QuestionSearch, learningPercentagesAreReadOncePerChangeOfTheLearningState) {
  TableSource source(kRows);
  QuestionSearch search(listOf(kRows), std::nullopt, false, source);
  // Reads made while the search was constructed, the cost of one change of the learning state.
  const int perChange = source.percentageReads;
  // An upper bound and not an exact count, so it stays open whether the question without content
  // is read too.
  EXPECT_LE(perChange, int(kRows.size()));
  search.setSort(QuestionSort::progressDesc);
  search.setExcluded(QuestionFilter::difficultyEasy, true);
  search.setSort(QuestionSort::questionNrAsc);
  search.setSort(QuestionSort::progressAsc);
  search.setSearchText("a");
  EXPECT_EQ(source.percentageReads, perChange);
  // Question 2 is easy and therefore hidden. The others all contain an "a" and stand at 40, 70 and
  // 90 percent.
  EXPECT_EQ(ids(search.displayed()), (std::vector<std::int64_t>{1, 4, 3}));

  source.row(3).percentage = 0;
  search.dataChanged();
  // A second full round of reads and no more: the new percentage of 0 moves question 3 to the
  // front, with filter, sort and search text unchanged.
  EXPECT_EQ(source.percentageReads, 2 * perChange);
  EXPECT_EQ(ids(search.displayed()), (std::vector<std::int64_t>{3, 1, 4}));
}

// Main and additional questions, a linked pair, statistics, and many equal percentages.
class PairedSource : public QuestionSearchSource, public learning_algorithm::QuestionOrderingSource {
 public:
  // One question with its ordering data. The position in the table also matters, because questions
  // with equal percentages keep it.
  struct Row {
    std::int64_t id;
    double percentage;
    double probability;
    std::optional<std::int64_t> additional = std::nullopt;  // the additional question it names
    std::int64_t difficulty = 1;
  };
  // Creates one question per row, in row order, with ten times the id as its number. The list and
  // the lookup by id share the same objects, so a partner found by id is the very question in the
  // list.
  explicit PairedSource(std::vector<Row> rows) : _rows(std::move(rows)) {
    for (const auto& row : _rows) {
      auto q = std::make_shared<models::V2Question>();
      q->id = row.id;
      q->number = row.id * 10;
      q->difficultyID = row.difficulty;
      q->additionalQuestionID = row.additional;
      _byID[row.id] = q;
      list.push_back(q);
    }
  }
  double percentage(std::int64_t id) const override { return row(id).percentage; }
  std::int64_t points(const models::V2Question&) const override { return 1; }
  bool isSaved(std::int64_t) const override { return false; }
  std::int64_t catalogVersionID(std::int64_t) const override { return 0; }
  const learning_algorithm::QuestionOrderingSource& ordering() const override { return *this; }
  std::optional<std::string> displayedText(const models::V2Question& q) const override {
    return "Frage " + std::to_string(q.id);
  }
  std::string numberLine(const models::V2Question& q) const override { return std::to_string(q.number); }
  std::string textKey() const override { return "de"; }

  // A question is additional when some row names it. An empty optional equals no id, so rows
  // without a partner never match.
  bool isAdditionalQuestion(std::int64_t id) const override {
    for (const auto& r : _rows)
      if (r.additional == id) return true;
    return false;
  }
  // Answers in both directions. For 3 with additional 4 it returns question 4; for 4 without one
  // it finds the row that names 4 and returns question 3; for 1 it returns null.
  std::shared_ptr<models::V2Question> getAdditionalQuestion(std::int64_t id,
                                                            std::optional<std::int64_t> additional) const override {
    if (additional) return _byID.at(*additional);
    for (const auto& r : _rows)
      if (r.additional == id) return _byID.at(r.id);
    return nullptr;
  }
  // The link runs both ways, so 5 leads to 6 and 6 to 5.
  std::optional<std::int64_t> linkedQuestionID(std::int64_t id) const override {
    if (id == 5) return 6;
    if (id == 6) return 5;
    return std::nullopt;
  }
  bool hasQuestionStatistics() const override { return statistics; }
  double questionPercentage(std::int64_t id) const override { return row(id).percentage; }
  double successProbabilityFor(std::int64_t id) const override { return row(id).probability; }

  // The learning engine's own road: a stable sort, the pairing, the weave.
  QuestionList reference(QuestionSort sort, std::optional<std::int64_t> hiddenDifficulty) const {
    // Filtering comes before the ordering, so a hidden question cannot influence where the others
    // stand. An empty hiddenDifficulty equals no row's difficulty, so nothing is dropped.
    QuestionList kept;
    for (const auto& q : list)
      if (q->difficultyID != hiddenDifficulty) kept.push_back(q);
    // Descending swaps the operands instead of reversing the sorted list. Equal percentages
    // compare as false either way and keep the order of the list in both directions.
    const bool descending = sort == QuestionSort::progressDesc;
    kept.sort([&](const models::V2Question& a, const models::V2Question& b) {
      return descending ? percentage(b.id) < percentage(a.id) : percentage(a.id) < percentage(b.id);
    });
    // Pairing needs the sorted list, because whichever partner comes first decides where the pair
    // stands. The weave then works on the paired order.
    kept = learning_algorithm::reorderQuestions(*this, kept, learning_algorithm::MissingQuestions::leaveOut);
    return learning_algorithm::weaveGroupsByStatistics(*this, kept);
  }

  QuestionList list;
  bool statistics = false;

 private:
  // Throws for an unknown id, so a wrong lookup shows up as a failure and not as a made-up
  // percentage.
  const Row& row(std::int64_t id) const {
    for (const auto& r : _rows)
      if (r.id == id) return r;
    throw std::out_of_range("no row " + std::to_string(id));
  }
  std::vector<Row> _rows;
  std::map<std::int64_t, std::shared_ptr<models::V2Question>> _byID;
};

// The list's order (3 names 4 as its additional question, 7 names 8; 5 and 6 are linked):
// percentages 0: 7; 20: 1 2 4 5 6 9 10 12; 50: 3 11; 90: 8.
const std::vector<PairedSource::Row> kPairedRows = {
    {1, 20, 0.90}, {2, 20, 0.40},  {3, 50, 0.50, 4}, {4, 20, 0.60, std::nullopt, 2},
    {5, 20, 0.70}, {6, 20, 0.30},  {7, 0, 0.80, 8},  {8, 90, 0.50},
    {9, 20, 0.35}, {10, 20, 0.95}, {11, 50, 0.45},   {12, 20, 0.55},
};

// Ascending starts with 7 at 0 percent, which brings 8 along from 90. Among the questions at 20
// percent, 4 draws 3 forward from 50 and stands behind it. Descending starts with 8, which brings
// 7 in front of itself, and 3 now takes 4 along to the 50 percent group.
TEST(QuestionSearch, equalPercentagesKeepTheListsOrderAndPairsStandTogether) {
  struct Case {
    QuestionSort sort;
    std::vector<std::int64_t> expected;
  } cases[] = {
      // An additional question pulls its main question to its own place, and the other way round.
      {QuestionSort::progressAsc, {7, 8, 1, 2, 3, 4, 5, 6, 9, 10, 12, 11}},
      {QuestionSort::progressDesc, {7, 8, 3, 4, 11, 1, 2, 5, 6, 9, 10, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.sort));
    PairedSource source(kPairedRows);
    QuestionSearch search(source.list, c.sort, false, source);
    EXPECT_EQ(ids(search.displayed()), c.expected);
    // Also ties the reference to the orders written out by hand, since the next test relies on the
    // reference alone.
    EXPECT_EQ(ids(search.displayed()), ids(source.reference(c.sort, std::nullopt)));
  }
}

TEST(QuestionSearch, theProgressOrdersAreTheLearningEnginesWithFiltersAndTheWeave) {
  struct Case {
    const char* name;
    QuestionSort sort;
    bool statistics;
    std::optional<QuestionFilter> excluded;  // difficultyMedium hides 4, the additional question of 3
  } cases[] = {
      {"ascending", QuestionSort::progressAsc, false, std::nullopt},
      {"ascending, woven", QuestionSort::progressAsc, true, std::nullopt},
      {"descending, woven", QuestionSort::progressDesc, true, std::nullopt},
      {"ascending without 4", QuestionSort::progressAsc, false, QuestionFilter::difficultyMedium},
      {"descending without 4, woven", QuestionSort::progressDesc, true, QuestionFilter::difficultyMedium},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PairedSource source(kPairedRows);
    source.statistics = c.statistics;
    // Starts with another sort, so the progress order is worked out after the filter is set and
    // not at construction.
    QuestionSearch search(source.list, QuestionSort::questionNrAsc, false, source);
    if (c.excluded) search.setExcluded(*c.excluded, true);
    search.setSort(c.sort);
    // Difficulty 2 is what difficultyMedium hides, and in this table only question 4 has it.
    const auto hidden = c.excluded ? std::optional<std::int64_t>(2) : std::nullopt;
    const auto expected = ids(source.reference(c.sort, hidden));
    EXPECT_EQ(ids(search.displayed()), expected);
    // Shows that the woven cases prove something: without statistics the reference must come out
    // differently. The expected ids were copied before the switch is turned off, so they are not
    // affected.
    if (c.statistics) {
      source.statistics = false;
      EXPECT_NE(expected, ids(source.reference(c.sort, hidden))) << "the weave changes nothing here";
    }
  }
}

TEST(QuestionSearch, searchOrSortCollapseTheCardsAndTheButtonsFollowTheOpenSet) {
  TableSource source(kRows);
  QuestionSearch search(listOf(kRows), QuestionSort::questionNrAsc, false, source);
  std::vector<std::vector<std::int64_t>> results;
  // Set after construction, so the first computation is not recorded.
  search.onResults = [&](const QuestionList& shown) { results.push_back(ids(shown)); };
  EXPECT_TRUE(search.canExpandAll());
  EXPECT_FALSE(search.canCollapseAll());
  search.expandAll();
  EXPECT_FALSE(search.canExpandAll());
  EXPECT_TRUE(search.canCollapseAll());
  search.setSearchText("a");
  EXPECT_FALSE(search.canCollapseAll());
  // Opens a card again before the sort changes, so that the check after it really sees a card
  // being closed.
  search.setExpanded(1, true);
  search.setSort(QuestionSort::progressDesc);
  EXPECT_FALSE(search.isExpanded(1));
  search.setExpanded(1, true);
  search.collapseAll();
  EXPECT_FALSE(search.canCollapseAll());
  // Only a lower bound: six calls above change the text, the sort or the open cards, and the exact
  // count is left free.
  EXPECT_GE(search.changeCounter(), 4);
  // The text and the sort each deliver one result. Opening and closing cards deliver none.
  ASSERT_EQ(results.size(), 2u);  // one per recomputation
  EXPECT_EQ(results.back(), ids(search.displayed()));
}

TEST(QuestionSearch, aSessionListKeepsItsOrderAndItsAnswersFollowTheShownRows) {
  using questions::Answer;
  using questions::AnswerState;
  TableSource source(kRows);
  const std::vector<Fixture> session = {kRows[3], kRows[0], kRows[2]};
  // The third argument marks a session list. With it the default sort keeps the given order 4, 1,
  // 3, where the same rows would otherwise be sorted by version and number into 3, 4, 1.
  QuestionSearch search(listOf(session), QuestionSort::defaultSort, true, source);
  EXPECT_EQ(ids(search.displayed()), (std::vector<std::int64_t>{4, 1, 3}));
  // The answers belong to the questions in the order of the session list: 4 is wrong, 1 is correct
  // and 3 is not answered. After sorting by descending number the rows are 1, 3, 4, and the
  // answers must have moved with them.
  search.setSessionAnswers({Answer{AnswerState::wrong}, Answer{AnswerState::correct}, Answer{AnswerState::notAnswered}});
  search.setSort(QuestionSort::questionNrDesc);
  auto answers = search.displayedAnswers();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].state, AnswerState::correct);  // 1234
  EXPECT_EQ(answers[1].state, AnswerState::notAnswered);
  EXPECT_EQ(answers[2].state, AnswerState::wrong);
}

// Without questions there is nothing to open, and a number search has no match to put first. Both
// must work without a special case in the caller.
TEST(QuestionSearch, anEmptyListShowsNothingAndCannotExpand) {
  TableSource source(kRows);
  QuestionSearch search(QuestionList{}, std::nullopt, false, source);
  EXPECT_TRUE(search.displayed().empty());
  EXPECT_FALSE(search.canExpandAll());
  search.setSearchText("1234");
  EXPECT_TRUE(search.displayed().empty());
}

TEST(TopicSorts, orderTopicsByAveragePercentOrQuestionCount) {
  // Percent and count give different orders, 2, 3, 1 and 1, 2, 3, so mixing up the two accessors
  // would be noticed.
  struct Topic {
    int id;
    double percent;
    int count;
  };
  struct Case {
    TopicSort sort;
    std::vector<int> expected;
  } cases[] = {
      {TopicSort::percentAsc, {2, 3, 1}},
      {TopicSort::percentDesc, {1, 3, 2}},
      {TopicSort::questionAsc, {1, 2, 3}},
      {TopicSort::questionDesc, {3, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.sort));
    // Built anew for each case, because sortTopics() sorts the vector in place and the next case
    // must start from the same order.
    std::vector<Topic> topics = {{1, 80, 5}, {2, 10, 12}, {3, 50, 40}};
    sortTopics(
        topics, c.sort, [](const Topic& t) { return t.percent; }, [](const Topic& t) { return t.count; });
    std::vector<int> order;
    for (const auto& t : topics) order.push_back(t.id);
    EXPECT_EQ(order, c.expected);
  }
}

}  // namespace
