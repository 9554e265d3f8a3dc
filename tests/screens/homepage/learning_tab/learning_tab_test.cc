// The learning tab over the seeded student in a real window: what its pages open through the
// home page's links, the streak it shows, and screenshots in the light and the dark theme.
#include "screens/homepage/learning_tab/learning_tab.h"

#include "../../../widgets/home/home_fixture.h"
#include "frame/theme.h"
#include "platform/toolkit/accessibility.h"
#include "ui/widgets/streamable_badge.h"
#include "widgets/home/learn_recommended_card.h"
#include "widgets/home/topics_card.h"

namespace home_test {
namespace {

using homepage::learning_tab::LearningTab;

// Puts one seeded random source and the fixture's clock behind the options, so each tab built in a
// test draws from the same two objects. The options hold plain addresses of them, so a tab made
// from these options belongs inside the test body, where the fixture is still alive.
class LearningTabShown : public SignedIn {
 protected:
  LearningTabShown() {
    options.random = &random;
    options.clock = &clock;
  }
  // The fixed seed repeats the same draws on every run, which keeps screenshots and chosen cards
  // comparable.
  randomness::SeededRandomSource random{11};
  homepage::learning_tab::LearningTabOptions options;
};

TEST_F(LearningTabShown, itsPagesOpenTheSearchTheSavedQuestionsAndTheExamSelection) {
  LearningTab tab(provider, recorded.links(), options);
  display().show(tab);
  display().waitForFrame(2);

  display().click("Frage suchen");
  // The size is asserted, not just expected, because the next line indexes the vector. The
  // reference taken there stays valid as long as no further overview is recorded, and the clicks
  // below land in other records.
  ASSERT_EQ(recorded.overviews.size(), 1u);
  const auto& search = recorded.overviews[0];
  EXPECT_EQ(search.title, "Frage suchen");
  EXPECT_EQ(search.initialSort, "questionNrAsc");
  EXPECT_FALSE(search.showGrades);
  EXPECT_EQ(search.questions, provider.questionCalculator.catalogQuestions());

  display().click("Markierte Fragen");
  EXPECT_EQ(recorded.savedQuestions, 1);

  display().click("Prüfung");
  ASSERT_EQ(recorded.selections.size(), 1u);
  EXPECT_TRUE(recorded.selections[0].preselect);
  const auto active = provider.questionCalculator.examModels();
  // Equal sizes have to be certain before the loop walks both lists with one index. The comparison
  // is by position, so the same models in another order fail too.
  ASSERT_EQ(recorded.selections[0].models.size(), active.size());
  for (std::size_t i = 0; i < active.size(); ++i) EXPECT_EQ(recorded.selections[0].models[i], active[i]);

  // No card carries this id, so the function is called directly: an id it does not know gives
  // false.
  EXPECT_FALSE(homepage::learning_tab::openLearningTabPage("unknown", provider, recorded.links()));
}

TEST_F(LearningTabShown, theSavedQuestionsIconIsFilledOnlyWithSavedQuestions) {
  const auto pages = homepage::learning_tab::learningTabPages(provider);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].id, "search_questions");
  EXPECT_EQ(pages[1].id, "marked_questions");
  EXPECT_EQ(pages[2].id, "exam");
  // The expected icon follows from the student's own saved questions, so the test holds whichever
  // way the data is seeded, but a single run covers one of the two icons.
  const bool saved = !provider.questionCalculator.savedCatalogQuestions().empty();
  EXPECT_EQ(pages[1].icon, saved ? "user-bookmarks-symbolic" : "bookmark-new-symbolic");
}

TEST_F(LearningTabShown, aTopicCardOpensTheTopicsQuestionsThroughTheLinks) {
  LearningTab tab(provider, recorded.links(), options);
  display().show(tab);
  display().waitForFrame(2);
  // Repeats the sorting with percentDesc, the order in which a new tab is expected to show its
  // topics. If the tab started with another order, front() would no longer be the first card and
  // the click could miss it.
  const auto topics = home::sortTopics(home::topicsOfExamModels(provider.questionCalculator.examModels()),
                                       home::TopicSort::percentDesc, provider.questionCalculator.topicPercentages(),
                                       provider.questionCalculator.topicQuestionCounts());
  ASSERT_FALSE(topics.empty());
  const auto& topic = topics.front();  // the first card, in view without scrolling
  display().click(provider.localize(topic->designations).value_or(""));
  ASSERT_EQ(recorded.overviews.size(), 1u);
  EXPECT_EQ(recorded.overviews[0].heroTagPrefix, "topic_");
  EXPECT_EQ(recorded.overviews[0].questions, provider.questionCalculator.topicQuestions().at(topic->id));
}

TEST_F(LearningTabShown, showsTheStreakOfTheLearningState) {
  LearningTab tab(provider, recorded.links(), options);
  display().show(tab);
  display().waitForFrame(2);
  auto& calculator = provider.questionCalculator;
  EXPECT_EQ(tab.streakChip().days(), calculator.learningStreakDays());
  const auto tooltip = home::learningStreakTooltip(calculator.learningStreakDays(), calculator.hasLearnedToday());
  // When the helper has no tooltip for this streak, the chip is expected to show this sentence
  // instead.
  EXPECT_EQ(tab.streakChip().get_tooltip_text(), tooltip.value_or("Lerne heute, damit deine Serie weiterbrennt!"));
}

// Gives the first descendant of type T, or null if there is none. The widget tree keeps ownership,
// so look the widget up again after a rebuild.
template <typename T>
T* firstOf(Gtk::Widget& root) {
  for (auto* widget : toolkit::descendants(root))
    if (auto* found = dynamic_cast<T*>(widget)) return found;
  return nullptr;
}

// Any change of the data rebuilds the page; what the student chose and the badge on screen
// must not start over with it.
TEST_F(LearningTabShown, aDataChangeKeepsTheChosenPracticeTheTopicsOrderAndTheBadgeInPlace) {
  // Loaded before the tab is built, so that the badge has reminders to count.
  run(provider.getV2StudentNotifications());
  LearningTab tab(provider, recorded.links(), options);
  display().show(tab);
  display().waitForFrame(2);
  auto* badge = firstOf<ui::StreamableBadge>(tab);
  ASSERT_NE(badge, nullptr);
  ASSERT_TRUE(badge->badgeShown());
  // The entrance must have finished before the rebuild. Otherwise a value below 1.0 afterwards
  // could be the old animation still running and not a restarted one.
  ASSERT_TRUE(display().waitUntil([&] { return badge->entrance() == 1.0; }));
  // The red count says what it counts, to a screen reader and under the pointer.
  const std::string meaning = "Neue Lernerinnerungen: " + std::to_string(badge->count());
  EXPECT_EQ(toolkit::accessibleName(badge->badge()), meaning);
  EXPECT_EQ(badge->badge().get_tooltip_text(), meaning);

  display().click("30 Fragen");
  display().click(home::recommendedDifficulties().front().label);
  const auto chosen = firstOf<home::LearnRecommendedCard>(tab)->choice();
  ASSERT_EQ(chosen.count, 30);
  // If the choice equalled the recommended preset, a rebuild that fell back to the preset would
  // pass unnoticed.
  ASSERT_NE(chosen, home::recommendedPreset(homepage::learning_tab::goalPercentage(provider)));
  firstOf<home::TopicsCard>(tab)->setSort(home::TopicSort::questionAsc);

  // The count is read before the listeners are told, and the wait is for it to grow, since the
  // rebuild need not happen inside the call.
  const int builds = tab.view().buildCount();
  provider.tellListeners();
  ASSERT_TRUE(display().waitUntil([&] { return tab.view().buildCount() > builds; }));
  display().waitForFrame(1);

  EXPECT_EQ(firstOf<home::LearnRecommendedCard>(tab)->choice(), chosen);
  EXPECT_EQ(firstOf<home::TopicsCard>(tab)->sort(), home::TopicSort::questionAsc);
  badge = firstOf<ui::StreamableBadge>(tab);
  ASSERT_TRUE(badge->badgeShown());
  // Read one frame after the rebuild, when an entrance that started over would still be below 1.0.
  EXPECT_EQ(badge->entrance(), 1.0);
  EXPECT_EQ(badge->badge().get_opacity(), 1.0);
}

TEST_F(LearningTabShown, screenshotsInTheLightAndTheDarkTheme) {
  frame::ThemeInstaller themes;
  for (bool dark : {false, true}) {
    themes.apply(dark ? frame::buildDarkTheme() : frame::buildLightTheme());
    // Built after the theme is applied and destroyed at the end of each pass, so no widget is
    // carried from the light pass into the dark one.
    LearningTab tab(provider, recorded.links(), options);
    display().show(tab);
    display().waitForFrame(3);
    display().screenshot(dark ? "dark" : "light");
  }
  // The loop ends on dark, so light is put back for whatever runs next in this process.
  themes.apply(frame::buildLightTheme());
}

}  // namespace
}  // namespace home_test
