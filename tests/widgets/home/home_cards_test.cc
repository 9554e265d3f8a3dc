// The learning cards: grade colours, the streak chip, the recommended-practice presets, the grade
// cards' counts and the topic cards, over the seeded student in a real window.
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <numeric>

#include "home_fixture.h"
#include "style_colours.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "screens/question/practice_sessions.h"
#include "screens/question/question_screen.h"
#include "widgets/home/driving_school_colors.h"
#include "widgets/home/grade_cards.h"
#include "widgets/home/learn_recommended_card.h"
#include "widgets/home/learning_streak_chip.h"
#include "widgets/home/topic_card.h"
#include "widgets/home/topics_card.h"
#include "widgets/tavik/error_card.h"

namespace home_test {
namespace {

using toolkit::Color;

// Only the type and the two colours are set; the other fields keep their defaults. The result is a
// shared pointer because the algorithm's list of compartments holds pointers.
std::shared_ptr<models::V2LearningAlgorithmCompartment> compartment(std::string type, std::string light, std::string dark) {
  auto c = std::make_shared<models::V2LearningAlgorithmCompartment>();
  c->type = std::move(type);
  c->colorLight = std::move(light);
  c->colorDark = std::move(dark);
  return c;
}

// Four compartments go in and three colours come out: the one of type "new" is left out, and the
// rest are returned in reverse, so the blue one added last stands first in each expected list.
TEST(DrivingSchoolColors, mixesEachRegularCompartmentWithTheCardColourLastFirst) {
  models::V2LearningAlgorithm algorithm;
  algorithm.compartments.push_back(compartment("new", "#BDBDBD", "#616161"));
  algorithm.compartments.push_back(compartment("compartment", "#FF0000", "#800000"));
  algorithm.compartments.push_back(compartment("compartment", "#00FF00", "#008000"));
  algorithm.compartments.push_back(compartment("compartment", "#0000FF", "#000080"));
  // On the light card the compartment #FF0000 keeps red at 255, while green and blue take 15 % of
  // the white card: 0.15 * 255 = 38.25, rounded to 0x26. On the dark card the dark shade #800000
  // is used and black adds nothing: 0.85 * 128 = 108.8, rounded to 109, which is 0x6D.
  struct Case {
    toolkit::Brightness brightness;
    Color card;
    std::vector<Color> expected;
  };
  // 85 % compartment, 15 % card, each channel rounded.
  // clang-format off
  const std::vector<Case> cases = {
      {toolkit::Brightness::light, Color(0xFFFFFFFF),
       {Color(0xFF2626FF), Color(0xFF26FF26), Color(0xFFFF2626)}},
      {toolkit::Brightness::dark, Color(0xFF000000),
       {Color(0xFF00006D), Color(0xFF006D00), Color(0xFF6D0000)}},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The brightness chooses between colorLight and colorDark, while the card colour is the one
    // mixed in, so a case has to set both.
    frame::ThemeData theme;
    theme.brightness = c.brightness;
    theme.cardColor = c.card;
    EXPECT_EQ(home::DrivingSchoolColors::regularCompartmentsColors(algorithm, theme), c.expected)
        << "dark=" << (c.brightness == toolkit::Brightness::dark);
  }
  // With nothing but a "new" compartment the scale is empty, so a caller can't count on a first
  // colour being there.
  models::V2LearningAlgorithm none;
  none.compartments.push_back(compartment("new", "#BDBDBD", "#616161"));
  EXPECT_TRUE(home::DrivingSchoolColors::regularCompartmentsColors(none, frame::ThemeData{}).empty());
}

// A lower bound belongs to the better grade: with four grades 75 gives 0 and 74.9 gives 1. A
// negative percentage gives 4, which is the number of grades and no valid index, so code that
// indexes a list of grades with the result has to allow for it.
TEST(DrivingSchoolColors, placesPercentagesInGradesBestFirst) {
  struct Case {
    double percentage;
    std::size_t grade;
  };
  // Four grades: 75 and above is the best, below 25 the last.
  for (const auto& c : std::vector<Case>{{100, 0}, {75, 0}, {74.9, 1}, {50, 1}, {25, 2}, {24.9, 3}, {0, 3}, {-1, 4}})
    EXPECT_EQ(home::gradeOfPercentage(c.percentage, 4), c.grade) << c.percentage;
}

TEST(LearningStreakChip, tooltipNamesTheDaysOnceLearnedToday) {
  struct Case {
    std::int64_t days;
    bool learnedToday;
    std::optional<std::string> tooltip;
  };
  // Only 1 takes the singular, and 0 is worded like the plural. Without learning today there is no
  // tooltip from this function, however long the streak is.
  const std::vector<Case> cases = {
      {1, true, "1 Tag Lernserie"},    {2, true, "2 Tage Lernserie"}, {0, true, "0 Tage Lernserie"},
      {14, true, "14 Tage Lernserie"}, {5, false, std::nullopt},
  };
  // The tooltip texts are looked up, so the localizations must be initialised first. Only the
  // first call in the process does the work; later ones return at once, whatever name they pass.
  openPreferences("home-widgets-test");
  for (const auto& c : cases) EXPECT_EQ(home::learningStreakTooltip(c.days, c.learnedToday), c.tooltip) << c.days;
}

// The number shown moves from the old count to the new one with the progress: halfway between 3
// and 13 is 8, and counting down from 13 to 3 gives the same 8.
TEST(LearningStreakChip, countsFromTheShownNumberToTheNewOne) {
  EXPECT_EQ(home::learningStreakShownDays(3, 13, 0.0), 3);
  EXPECT_EQ(home::learningStreakShownDays(3, 13, 0.5), 8);
  EXPECT_EQ(home::learningStreakShownDays(3, 13, 1.0), 13);
  EXPECT_EQ(home::learningStreakShownDays(13, 3, 0.5), 8);

  openPreferences("home-widgets-test");
  home::LearningStreakChip chip(4, true, false);
  display().show(chip);
  EXPECT_EQ(chip.get_tooltip_text(), "4 Tage Lernserie");
  // The tooltip changes as soon as update is called, while the number is still the old 4 because
  // no frame has run yet. The order of the checks matters: once frames are processed, shownDays
  // begins to move.
  chip.update(1, true, false);
  EXPECT_EQ(chip.get_tooltip_text(), "1 Tag Lernserie");
  // The count runs over the frames of 1100 ms and ends on the new number.
  EXPECT_EQ(chip.shownDays(), 4);
  // The limit of 4000 ms leaves room beyond the length of the count for a slow display.
  EXPECT_TRUE(display().waitUntil([&] { return chip.shownDays() == 1; }, 4000));
  // Same count, but not learned today and with the third argument set: the tooltip becomes the
  // appeal to learn, and the chip carries the style class for it.
  chip.update(1, false, true);
  EXPECT_EQ(chip.get_tooltip_text(), "Lerne heute, damit deine Serie weiterbrennt!");
  EXPECT_TRUE(chip.get_style_context()->has_class("needs-rescue"));
}

// The steps lie at 30 and 60, and each bound belongs to the higher step: 29.99 still gives 10
// questions of level 3, while 30 gives 20 of levels 3 and 2.
TEST(LearnRecommendedCard, presetFollowsTheGoalPercentage) {
  struct Case {
    double percentage;
    home::RecommendedPreset preset;
  };
  const std::vector<Case> cases = {
      {0, {{3}, 10}},        {29.99, {{3}, 10}},    {30, {{3, 2}, 20}},
      {59.99, {{3, 2}, 20}}, {60, {{1, 2, 3}, 30}}, {100, {{1, 2, 3}, 30}},
  };
  for (const auto& c : cases) EXPECT_EQ(home::recommendedPreset(c.percentage), c.preset) << c.percentage;
}

// Stands in for the real dialogs and screens, so a test can read what the card decided without a
// page being opened.
class RecordingRecommendedUi : public home::RecommendedQuestionsUi {
 public:
  // Only the title is kept; the body of the dialog is dropped.
  void infoDialog(intl::IntlText title, intl::IntlText) override { dialogs.push_back(std::string(title.text())); }
  void pushQuestionScreen(records::List<models::V2Question> questions) override { pushed.push_back(std::move(questions)); }
  std::vector<std::string> dialogs;
  // One entry for each set the card asked to open, in order.
  std::vector<records::List<models::V2Question>> pushed;
};

// Each test gets its own server, clock, provider and recorded links from SignedIn, so a test may
// change these members without touching the next one. The preferences are shared by the whole
// process.
class LearnRecommendedCardShown : public SignedIn {};

TEST_F(LearnRecommendedCardShown, opensASetOfThePresetSizeAndDifficulties) {
  struct Case {
    double percentage;
    std::size_t count;
    std::vector<std::int64_t> levels;
  };
  // The levels are written in ascending order because the chosen ones are sorted before the
  // comparison.
  for (const auto& c : std::vector<Case>{{10, 10, {3}}, {45, 20, {2, 3}}, {80, 30, {1, 2, 3}}}) {
    // Declared before the card, because the options carry a plain pointer to it: locals are
    // destroyed in reverse order, so the card goes first.
    RecordingRecommendedUi ui;
    home::LearnRecommendedCardOptions options;
    options.ui = &ui;
    options.clock = &clock;
    home::LearnRecommendedCard card(provider, c.percentage, false, false, options);
    display().show(card);
    auto levels = card.chosenLevels();
    std::sort(levels.begin(), levels.end());
    EXPECT_EQ(levels, c.levels);
    EXPECT_EQ(card.chosenCount(), std::int64_t(c.count));
    display().screenshot("preset_" + std::to_string(c.count));
    display().click("Üben");
    // A set is either opened in full or not at all. When none was pushed, exactly one dialog must
    // have appeared, and the checks on the set are skipped for this case.
    if (ui.pushed.empty()) {
      // The seeded catalogue may hold fewer questions of a level than asked for: the entry says so.
      ASSERT_EQ(ui.dialogs.size(), 1u) << c.percentage;
      continue;
    }
    ASSERT_EQ(ui.pushed.size(), 1u);
    EXPECT_EQ(ui.pushed[0].size(), c.count);
    // The difficulty is checked on every question, since a set of the right size could still have
    // been filled up from other levels.
    for (const auto& q : ui.pushed[0])
      EXPECT_NE(std::find(c.levels.begin(), c.levels.end(), q->difficultyID), c.levels.end()) << q->id;
  }
}

// At 10 percent the preset count is 10, so choosing 30 must also release the button for 10. The
// casts are to references and throw if the widget found under that name is no toggle button.
TEST_F(LearnRecommendedCardShown, aCountChosenReplacesTheOthers) {
  RecordingRecommendedUi ui;
  home::LearnRecommendedCardOptions options;
  options.ui = &ui;
  home::LearnRecommendedCard card(provider, 10, false, true, options);
  display().show(card);
  display().click("30 Fragen");
  EXPECT_EQ(card.chosenCount(), 30);
  EXPECT_TRUE(dynamic_cast<Gtk::ToggleButton&>(display().find("30 Fragen")).get_active());
  EXPECT_FALSE(dynamic_cast<Gtk::ToggleButton&>(display().find("10 Fragen")).get_active());
}

// Searches depth first and returns the first question screen found. A null widget gives null, so
// the navigator's top page can be passed in unchecked.
screens::question::QuestionScreen* findSession(Gtk::Widget* widget) {
  if (!widget) return nullptr;
  if (auto* session = dynamic_cast<screens::question::QuestionScreen*>(widget)) return session;
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (auto* child : container->get_children())
      if (auto* found = findSession(child)) return found;
  return nullptr;
}

TEST_F(LearnRecommendedCardShown, opensTheSessionScreenOverTheWindowByItself) {
  toolkit::Navigator navigator;
  navigator.push(std::make_unique<toolkit::FadeRoute>([this] {
    home::LearnRecommendedCardOptions options;
    options.clock = &clock;
    options.makeUi = &screens::question::makeRecommendedQuestionsUi;
    // Gtk::manage leaves the card to the container it is put in, so the test must not delete it.
    return Gtk::manage(new home::LearnRecommendedCard(provider, 100, false, false, options));
  }));
  display().show(navigator);
  display().click("Üben");
  // The depth and the top page are read only after the transition has ended, when the pushed page
  // is settled.
  ASSERT_TRUE(display().waitUntil([&] { return !navigator.isTransitioning(); }));
  ASSERT_EQ(navigator.depth(), 2u);
  auto* session = findSession(navigator.topPage());
  // 100 percent asks for 30 questions. Unlike the test of the presets, this one has no way out for
  // a short catalogue: the seed must hold enough questions to fill the set.
  ASSERT_NE(session, nullptr);
  // Additional questions may follow their main questions.
  EXPECT_GE(session->controller().questions().size(), 30u);
  display().waitForFrame(2);
  display().screenshot("session");
}

// With three grades the bounds lie at about 66.7 and 33.3, so 70 still falls in the best grade and
// 40 in the middle one.
TEST(GradeQuestions, countsEachQuestionOnceInTheGradeOfItsPercentage) {
  learning_algorithm::QuestionList questions;
  std::unordered_map<std::int64_t, double> percentages;
  const std::vector<double> values = {100, 80, 70, 40, 10, 0};
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto q = std::make_shared<models::V2Question>();
    q->id = std::int64_t(i + 1);
    questions.push_back(q);
    percentages[q->id] = values[i];
  }
  questions.push_back(questions.front());  // a repeat counts once
  auto q = std::make_shared<models::V2Question>();
  q->id = 99;  // never answered: the last grade
  questions.push_back(q);
  const auto grades = home::gradeQuestions(questions, percentages, 3);
  ASSERT_EQ(grades.size(), 3u);
  EXPECT_EQ(grades[0].questions.size(), 3u);  // 100, 80, 70
  EXPECT_EQ(grades[1].questions.size(), 1u);  // 40
  EXPECT_EQ(grades[2].questions.size(), 3u);  // 10, 0, unanswered
  // The shares are taken of the distinct questions: 3, 1 and 3 out of 7 add up to 100. Counting
  // the repeat in the total would break the sum.
  EXPECT_DOUBLE_EQ(grades[0].percentage + grades[1].percentage + grades[2].percentage, 100);
  // Zero grades is allowed and gives an empty list.
  EXPECT_TRUE(home::gradeQuestions(questions, percentages, 0).empty());
}

class GradeCardsShown : public SignedIn {};

TEST_F(GradeCardsShown, countTheCatalogueAndOpenAGradesQuestions) {
  home::GradeCardsOptions options;
  options.links = recorded.links();
  home::GradeCards cards(provider, options);
  display().show(cards);
  display().waitForFrame(2);
  const auto& grades = cards.grades();
  ASSERT_FALSE(grades.empty());
  std::size_t total = 0;
  for (const auto& g : grades) total += g.questions.size();
  // The ids are gathered in a set because the grades count a question once, even if the catalogue
  // lists it more than once.
  std::set<std::int64_t> unique;
  for (const auto& q : provider.questionCalculator.catalogQuestions()) unique.insert(q->id);
  EXPECT_EQ(total, unique.size());
  EXPECT_NE(display().tryFind("Fortschritt"), nullptr);
  display().screenshot("grade_cards");

  const auto& best = grades[0];
  // The card is found by the name built from its grade, so the test need not know the seeded
  // counts.
  display().click(home::gradeCardName(best));
  ASSERT_EQ(recorded.overviews.size(), 1u);
  EXPECT_EQ(recorded.overviews[0].questions.size(), best.questions.size());
}

// Pale grades and dark ones alike: each card's count and share read on its colour.
TEST_F(GradeCardsShown, theirNumbersReadOnEveryGradesColour) {
  home::GradeCards cards(provider);
  display().show(cards);
  display().waitForFrame(2);
  ASSERT_FALSE(cards.grades().empty());
  // Counts the labels checked, so the test can't pass by finding no card or no text at all.
  int labels = 0;
  for (auto* widget : toolkit::descendants(cards)) {
    auto* card = dynamic_cast<Gtk::Button*>(widget);
    if (!card) continue;
    // The background is taken from the button, as the labels lie on it.
    const auto background = ui_test::backgroundColour(*card);
    for (auto* inner : toolkit::descendants(*card))
      if (auto* label = dynamic_cast<Gtk::Label*>(inner)) {
        ++labels;
        EXPECT_GE(ui_test::contrast(ui_test::textColour(*label), background), 4.5) << label->get_text();
      }
  }
  EXPECT_GT(labels, 0);
}

TEST_F(GradeCardsShown, showTheErrorCardWithoutAStudent) {
  // Cleared before the cards are built, so they start without a student.
  provider.student = nullptr;
  home::GradeCards cards(provider);
  display().show(cards);
  display().waitForFrame(2);
  EXPECT_NE(dynamic_cast<tavik::ErrorCard*>(cards.view().get_child()), nullptr);
  EXPECT_TRUE(cards.grades().empty());
}

// Topics 1 and 4 tie on both measures, and 1 comes first in every order. Descending is therefore
// not the reverse of ascending: by percent, ascending gives 3, 1, 4, 2 and descending gives 2, 1,
// 4, 3.
TEST(TopicSortOrder, sortsByPercentOrQuestionsKeepingTiesInOrder) {
  openPreferences("home-widgets-test");  // the labels are looked up
  learning_algorithm::TopicList topics;
  std::unordered_map<std::int64_t, double> percent = {{1, 50}, {2, 90}, {3, 10}, {4, 50}};
  std::unordered_map<std::int64_t, std::int64_t> counts = {{1, 5}, {2, 1}, {3, 9}, {4, 5}};
  for (std::int64_t id = 1; id <= 4; ++id) {
    auto t = std::make_shared<models::V2Topic>();
    t->id = id;
    topics.push_back(t);
  }
  struct Case {
    home::TopicSort sort;
    std::vector<std::int64_t> ids;
    std::string label;
  };
  const std::vector<Case> cases = {
      {home::TopicSort::percentDesc, {2, 1, 4, 3}, "Prozent ↓"},
      {home::TopicSort::percentAsc, {3, 1, 4, 2}, "Prozent ↑"},
      {home::TopicSort::questionDesc, {3, 1, 4, 2}, "Fragen ↓"},
      {home::TopicSort::questionAsc, {2, 1, 4, 3}, "Fragen ↑"},
  };
  for (const auto& c : cases) {
    std::vector<std::int64_t> ids;
    for (const auto& t : home::sortTopics(topics, c.sort, percent, counts)) ids.push_back(t->id);
    EXPECT_EQ(ids, c.ids) << c.label;
    EXPECT_EQ(home::topicSortLabel(c.sort), c.label);
  }
}

class TopicsCardShown : public SignedIn {
 protected:
  // A fixed seed makes the random choices repeatable. As a member of the fixture it outlives the
  // cards that the tests build on the stack.
  randomness::SeededRandomSource random{7};
};

TEST_F(TopicsCardShown, startsBestLearnedFirstAndATapOpensTheTopicsQuestions) {
  const auto models = provider.questionCalculator.examModels();
  ASSERT_FALSE(models.empty());
  home::TopicsCard card(provider, home::topicsOfExamModels(models), models, recorded.links(), random);
  display().show(card);
  EXPECT_EQ(card.sort(), home::TopicSort::percentDesc);
  const auto& shown = card.shownTopics();
  ASSERT_GE(shown.size(), 2u);
  const auto& percentages = provider.questionCalculator.topicPercentages();
  // A topic without an entry counts as 0 percent, so topics never practised belong at the end.
  const auto percent = [&](const auto& t) {
    auto f = percentages.find(t->id);
    return f == percentages.end() ? 0.0 : f->second;
  };
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GE(percent(shown[i - 1]), percent(shown[i]));
  display().screenshot("topics_card");

  const auto first = shown.front();
  // The localized title serves twice: as the name to click and as the title expected in the
  // request.
  const auto title = provider.localize(first->designations).value_or("");
  display().click(title);
  ASSERT_EQ(recorded.overviews.size(), 1u);
  const auto& request = recorded.overviews[0];
  EXPECT_EQ(request.title, title);
  EXPECT_TRUE(request.showGrades);
  EXPECT_EQ(request.heroTagPrefix, "topic_");
  // at() throws when the topic has no entry, so the first topic shown must have questions. They
  // are then compared one by one, because the order counts too.
  const auto& expected = provider.questionCalculator.topicQuestions().at(first->id);
  ASSERT_EQ(request.questions.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(request.questions[i], expected[i]);

  // The button bears the name of the current order, and a press moves on to the next one: from
  // percentDesc to questionAsc.
  display().click("Prozent ↓");
  EXPECT_EQ(card.sort(), home::TopicSort::questionAsc);
}

TEST_F(TopicsCardShown, examButtonStartsOneModelAtOnceAndOffersSeveral) {
  const auto models = provider.questionCalculator.examModels();
  ASSERT_FALSE(models.empty());
  {
    // The inner block destroys this card before the second one is shown, so the later click on the
    // same text can only reach the second card.
    std::vector<std::shared_ptr<models::V2ExamModel>> one = {models.front()};
    home::TopicsCard card(provider, home::topicsOfExamModels(one), one, recorded.links(), random);
    display().show(card);
    display().click("Prüfung simulieren");
    ASSERT_EQ(recorded.exams.size(), 1u);
    EXPECT_EQ(recorded.exams[0].models.size(), 1u);
    EXPECT_EQ(recorded.exams[0].models[0], models.front());
    EXPECT_TRUE(recorded.selections.empty());
  }
  // If there is only one current model, the last of all exam models fills the list. That may be
  // the same model again, which would leave nothing to choose between, so the test is then
  // skipped.
  auto several = models;
  if (several.size() < 2) several.push_back(provider.questionCalculator.allExamModels().back());
  if (several.size() < 2 || several[0] == several[1]) GTEST_SKIP() << "the seed has one exam model";
  home::TopicsCard card(provider, home::topicsOfExamModels(several), several, recorded.links(), random);
  display().show(card);
  display().click("Prüfung simulieren");
  ASSERT_EQ(recorded.selections.size(), 1u);
  EXPECT_TRUE(recorded.selections[0].preselect);
  EXPECT_EQ(recorded.selections[0].models.size(), several.size());
  // Still the one exam from the first card: with several models the press opens the selection and
  // starts nothing.
  EXPECT_EQ(recorded.exams.size(), 1u);
}

TEST_F(TopicsCardShown, aGivenColourReplacesTheGradeColour) {
  const auto models = provider.questionCalculator.examModels();
  ASSERT_FALSE(models.empty());
  const auto topic = home::topicsOfExamModels(models).front();
  home::TopicCard card(provider, topic, Color(0xFF123456), recorded.links());
  display().show(card);
  display().screenshot("topic_card_coloured");
  EXPECT_EQ(card.shade(), Color(0xFF123456));
  // Without a colour: the colour of the topic's grade in the school's scale.
  home::TopicCard graded(provider, topic);
  const auto scale = home::DrivingSchoolColors::regularCompartmentsColors(*provider.questionCalculator.algorithm(),
                                                                          home::themeAround(graded));
  EXPECT_EQ(graded.shade(), home::gradeColor(scale, graded.content().grade, home::themeAround(graded)));
  const auto content = home::topicCardContent(provider, *topic);
  EXPECT_NE(content.subtitle.find("Fragen"), std::string::npos);
  // Only the first card is in the window and only it was given the links, so the single overview
  // comes from it.
  display().click(content.title);
  EXPECT_EQ(recorded.overviews.size(), 1u);
}

}  // namespace
}  // namespace home_test
