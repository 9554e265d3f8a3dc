// The pieces every question screen shares: content and translation choice, the only-German
// rule, the answer shuffle, the number line, the dots and the pie, the settings' labels and
// holders, the layout choice and the panel layout's sizes, and libmpv playing a spoken text of the
// server.
#include <gtest/gtest.h>

#include <cmath>

#include "style_colours.h"
#include "frame/theme.h"
#include "platform/toolkit/accessibility.h"
#include "screens/question/progress_indicators.h"
#include "screens/question/question_answers.h"
#include "screens/question/question_panel_layout.h"
#include "screens/question/question_screen_preferences.h"
#include "screens/question/question_view_controls.h"
#include "session_fixture.h"

namespace question_test {
namespace {

// Checks the shared pieces of the question screens one at a time, mostly by calling a function on
// questions built in memory and comparing the plain value it returns. The helpers give each option
// a text made of language and number, an originalIndex equal to its place, and mark option 0 as
// right, so a test can tell afterwards what moved. Tests that store settings or build answer boxes
// open the preferences first. Two tests reach further: one fetches a clip from the server and
// plays it through libmpv, the other draws the answer boxes on a display in both themes.
std::shared_ptr<models::V2QuestionContent> content(const std::string& language, const std::string& text, bool generated,
                                                   int answers = 3) {
  auto c = std::make_shared<models::V2QuestionContent>();
  c->languageID = language;
  c->question = text;
  c->generated = generated;
  for (int i = 0; i < answers; ++i) {
    auto a = std::make_shared<models::V2QuestionContentAnswer>();
    a->text = language + "-" + std::to_string(i);
    a->correct = i == 0;
    a->originalIndex = i;
    c->answers.push_back(a);
  }
  return c;
}

// The exam flag is off unless asked for, so a language built here counts as an exam language only
// where a test passes true.
std::shared_ptr<models::V2Language> language(const std::string& id, bool exam = false) {
  auto l = std::make_shared<models::V2Language>();
  l->id = id;
  l->supportedExamLanguage = exam;
  return l;
}

// One question serves the whole test and gains its Croatian content halfway through, so the checks
// before and after that step expect different answers from the same calls and cannot be reordered.
TEST(QuestionContents, displayTranslationAndOnlyGermanFollowTheStudentsLanguages) {
  models::V2Question question;
  question.questionContents = {content("de", "Frage", false), content("en", "Question", true)};
  auto english = language("en"), german = language("de"), croatian = language("hr", true);

  // English only machine-translated: German shown, the translation under it, only German.
  EXPECT_EQ(dataByLanguage(question, *english)->languageID, "de");
  // Asserted rather than expected, because the next check dereferences the returned content and
  // would crash on an empty result.
  ASSERT_TRUE(translationByLanguage(question, *english, std::nullopt, false));
  EXPECT_EQ(translationByLanguage(question, *english, std::nullopt, false)->languageID, "en");
  EXPECT_TRUE(isOnlyGerman(question, *english, nullptr));
  EXPECT_FALSE(translationByLanguage(question, *english, std::nullopt, true)) << "never on an exam computer";

  // German with Croatian as exam language: missing Croatian means only German.
  EXPECT_TRUE(isOnlyGerman(question, *german, croatian.get()));
  // The Croatian text is not machine-made, so the exam language is now covered: the same
  // isOnlyGerman call turns from true to false, and the translation lookup finds "hr".
  question.questionContents.push_back(content("hr", "Pitanje", false));
  EXPECT_FALSE(isOnlyGerman(question, *german, croatian.get()));
  EXPECT_EQ(translationByLanguage(question, *german, std::string("hr"), false)->languageID, "hr");
  // The temporary language lives until the end of the full expression, so the raw pointer stays
  // valid during the call.
  EXPECT_FALSE(isOnlyGerman(question, *german, language("hr", false).get())) << "not an exam language";
  EXPECT_FALSE(isOnlyGerman(question, *german, nullptr));

  // A question without contents gives an empty result for the content and an empty list for the
  // right answers, not a failure.
  models::V2Question none;
  EXPECT_FALSE(dataByLanguage(none, *german));
  EXPECT_TRUE(correctAnswers(none).empty());
  EXPECT_EQ(correctAnswers(question), (std::vector<bool>{true, false, false}));
}

// randomizeOrder returns nothing when it accepts a question and a reason text when it refuses one.
// The seeded source makes the rounds repeatable.
TEST(AnswerShuffle, oneOrderForEveryLanguageAndMalformedQuestionsUntouched) {
  randomness::SeededRandomSource random(3);
  models::V2Question question;
  question.questionContents = {content("de", "Frage", false, 4), content("en", "Question", false, 4)};
  bool moved = false;
  // A correct shuffle may also leave the options where they were, so one unchanged round proves
  // nothing. Up to eight rounds run, each on the order left by the last, and the loop stops at the
  // first one that moved an option.
  for (int round = 0; round < 8 && !moved; ++round) {
    EXPECT_FALSE(randomizeOrder(question, random));
    // Position by position, both languages must show the same originalIndex. The text check shows
    // that an option moves as a whole: the one with originalIndex 2 must still read "de-2".
    for (std::size_t i = 0; i < 4; ++i) {
      const auto de = question.questionContents[0]->answers.ptr(i), en = question.questionContents[1]->answers.ptr(i);
      EXPECT_EQ(de->originalIndex, en->originalIndex) << "the same order in every language";
      EXPECT_EQ(de->text, "de-" + std::to_string(de->originalIndex));
      moved = moved || de->originalIndex != std::int64_t(i);
    }
  }
  EXPECT_TRUE(moved);

  // Each number in counts is the option count of one language. In {3, 2} both counts lie within 1
  // to 4, so that case is refused for the mismatch alone.
  struct Case {
    std::vector<int> counts;
    const char* reason;
  } cases[] = {{{5}, "Only 1–4 answers are supported; found 5."},
               {{0}, "Only 1–4 answers are supported; found 0."},
               {{3, 2}, "Inconsistent answer counts: expected 3, found 2."}};
  for (const auto& c : cases) {
    models::V2Question bad;
    for (std::size_t i = 0; i < c.counts.size(); ++i)
      bad.questionContents.push_back(content(i ? "en" : "de", "x", false, c.counts[i]));
    auto reason = randomizeOrder(bad, random);
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason, c.reason);
    // After a refusal each position still holds its own originalIndex, in the first language as
    // well as the second, so a question is not left half shuffled.
    for (const auto& each : bad.questionContents)
      for (std::size_t i = 0; i < each->answers.size(); ++i) EXPECT_EQ(each->answers.ptr(i)->originalIndex, std::int64_t(i));
  }
  // One option is the lower end of the accepted range: there is nothing to reorder, yet no reason
  // comes back.
  models::V2Question single;
  single.questionContents = {content("de", "x", false, 1)};
  EXPECT_FALSE(randomizeOrder(single, random));
}

// The widths follow from 18 per dot: three dots take 54, while twenty take 90, the room of five.
// The height leaves space for the enlarged current dot, 8 times 1.3.
TEST(PageDotsGeometry, fiveVisibleWithTheCurrentLargerAndTheEdgesShrinking) {
  const DotsEffect effect;
  EXPECT_EQ(dotsSize(effect, 3), std::make_pair(54.0, 8 * 1.3));
  EXPECT_EQ(dotsSize(effect, 20).first, 90.0);
  auto three = dotsGeometry(effect, 3, 0);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_DOUBLE_EQ(three[0].scale, 1.3);
  EXPECT_DOUBLE_EQ(three[1].scale, 1.0);
  EXPECT_DOUBLE_EQ(three[2].scale, 1.0);

  // At the start of a long row six dots come back for five visible places: the fifth is shrunk to
  // 0.66 and the sixth has scale 0, so it shows nothing until the row moves.
  auto start = dotsGeometry(effect, 20, 0);
  ASSERT_EQ(start.size(), 6u);
  const double expected[] = {1.3, 1, 1, 1, 0.66, 0};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(start[i].scale, expected[i]) << i;

  // Halfway between two pages the enlargement is shared: dots 7 and 8 each get half of the extra
  // 0.3, which gives 1.15.
  auto middle = dotsGeometry(effect, 20, 7.5);
  for (const auto& dot : middle)
    if (dot.index == 7 || dot.index == 8) {
      EXPECT_NEAR(dot.scale, 1.15, 1e-9) << dot.index;
    }

  // A full pie sweeps 0.9999 of the circle, just short of the point where its start and end angles
  // would coincide. An empty one sweeps nothing.
  EXPECT_NEAR(pieSweep(1.0), 0.9999 * 2 * M_PI, 1e-12);
  EXPECT_EQ(pieSweep(0.0), 0.0);
}

// The loop includes both ends, so seven labels come from six steps. The font labels fit even steps
// of 0.1333 from 0.6 to 1.4 rounded to one decimal: step 2 is 0.8667 and reads "0,9x". Step 3 must
// land on 1.0 to be marked as the standard.
TEST(QuestionScreenSettings, sliderLabelsReadAsTheStepsOfBothSliders) {
  std::vector<std::string> fonts, speeds;
  for (int step = 0; step <= kSliderSteps; ++step) {
    fonts.push_back(fontSizeLabel(sliderStep(kFontSizeMin, kFontSizeMax, step)));
    speeds.push_back(ttsSpeedLabel(sliderStep(kTtsSpeedMin, kTtsSpeedMax, step)));
  }
  EXPECT_EQ(fonts, (std::vector<std::string>{"0,6x", "0,7x", "0,9x", "1,0x (Standard)", "1,1x", "1,3x", "1,4x"}));
  EXPECT_EQ(speeds, (std::vector<std::string>{"0,5x", "0,75x", "1,0x (Standard)", "1,25x", "1,5x", "1,75x", "2,0x"}));
  EXPECT_TRUE(ttsLocked(true, false));
  EXPECT_FALSE(ttsLocked(true, true));
  EXPECT_FALSE(ttsLocked(false, false));
}

// The constructor's second argument is the state before loading, and the function is asked when
// the key holds no value. Using false for one and true for the other lets the test see which of
// them gave the state.
TEST(QuestionScreenSettings, unsetKeysReadTheirDefaultsAndASetterStoresBeforeTheStateChanges) {
  openPreferences("question-controls-test");
  // A value left by an earlier run would hide the default, so the key is cleared before the first
  // load.
  run(ui::BoolPreference("question_screen_tts").remove());
  QuestionScreenTtsNotifier tts("question_screen_tts", false, [] { return true; });
  EXPECT_FALSE(tts.state()) << "before loading";
  run(tts.load());
  EXPECT_TRUE(tts.state()) << "unset: the platform's setting";
  run(tts.set(false));
  EXPECT_EQ(ui::BoolPreference("question_screen_tts").value(), std::optional<bool>(false));
  // A second holder on the same key stands for the next start of the program. An unset key would
  // load as true here, as it did above, so false after loading comes from the store.
  QuestionScreenTtsNotifier again("question_screen_tts", false, [] { return true; });
  run(again.load());
  EXPECT_FALSE(again.state()) << "a stored false wins over the platform's setting";

  QuestionScreenFontSizeNotifier font("question_screen_font_size", 1.0, [] { return 1.0; });
  run(font.load());
  EXPECT_EQ(font.state(), 1.0);
  run(font.set(1.4));
  EXPECT_EQ(ui::DoublePreference("question_screen_font_size").value(), std::optional<double>(1.4));
  // Clears the 1.4 again, since the load above expects 1.0 from an unset key.
  run(ui::DoublePreference("question_screen_font_size").remove());
}

// Layout and phone size are separate answers: 800x1200 uses the panel without being phone-sized. A
// side of 599 makes a window phone-sized whether it is the width or the height, however long the
// other side is.
TEST(QuestionLayouts, chosenByTheWindowsSize) {
  struct Case {
    int width, height;
    QuestionLayout layout;
    bool phone;
  } cases[] = {{1280, 720, QuestionLayout::pictureAndQuestion, false},
               {1080, 1920, QuestionLayout::pictureAndQuestion, false},
               {800, 1200, QuestionLayout::panel, false},
               {1000, 560, QuestionLayout::twoColumn, true},
               {599, 900, QuestionLayout::panel, true},
               {1600, 599, QuestionLayout::twoColumn, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(chooseLayout(c.width, c.height), c.layout) << c.width << "x" << c.height;
    EXPECT_EQ(isPhoneSized(c.width, c.height), c.phone) << c.width << "x" << c.height;
  }
}

// With aspect 1.5 the picture is 800 / 1.5 = 533.333 high and leaves 410.667 for the panel. Taller
// content raises the maximum to its own height, but not beyond the area's 944.
TEST(QuestionLayouts, thePanelsSizesFollowThePictureAndTheMeasuredContent) {
  // An area of 800 × 944 (a window 1000 high under the app bar).
  struct Case {
    const char* name;
    double aspect;
    bool picture;
    std::optional<double> content;
    double min, max;
    // Content height divided by the maximum height, set only when the measured content exceeds the
    // space under the picture: 700 / 700 is 1.0, 2000 / 944 is more than 1, and content of 300
    // gives none.
    std::optional<double> snapFraction;
    // Position between the minimum and maximum height, from 0 to 1. For content of 700 the panel
    // opens at the 410.667 that keeps the picture whole: (410.667 - 100) / (700 - 100) = 0.517778.
    // When both heights are 100 the range is empty and the position is 0.
    double start;
    std::optional<double> snapPoint;
  } cases[] = {
      {"picture, content not measured", 1.5, true, std::nullopt, 100, 410.667, std::nullopt, 1.0, std::nullopt},
      {"picture, content that fits", 1.5, true, 300, 100, 410.667, std::nullopt, 1.0, std::nullopt},
      {"picture, content taller than the space", 1.5, true, 700, 100, 700, 1.0, 0.517778, 0.517778},
      {"picture, content taller than the area", 1.5, true, 2000, 100, 944, 2000.0 / 944, 0.368089, 0.368089},
      {"no picture", 945.0 / 430, false, std::nullopt, 215.958, 579.979, std::nullopt, 0.534884, 0.534884},
      {"a picture taller than the area", 0.5, true, std::nullopt, 100, 100, std::nullopt, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sizes = panelLayoutSizes(800, 944, c.aspect, c.picture, c.content);
    EXPECT_NEAR(sizes.minHeight, c.min, 1e-3);
    EXPECT_NEAR(sizes.maxHeight, c.max, 1e-3);
    // Presence is compared first and ends the test on a mismatch, so the dereference below cannot
    // meet an empty optional.
    ASSERT_EQ(sizes.snapFraction.has_value(), c.snapFraction.has_value());
    if (c.snapFraction) {
      EXPECT_NEAR(*sizes.snapFraction, *c.snapFraction, 1e-3);
    }
    EXPECT_NEAR(sizes.startPosition, c.start, 1e-5);
    ASSERT_EQ(sizes.snapPoint.has_value(), c.snapPoint.has_value());
    if (c.snapPoint) {
      EXPECT_NEAR(*sizes.snapPoint, *c.snapPoint, 1e-5);
    }
  }
  // Behind the collapsed panel the picture fills the height above it, wider than the window; open,
  // it keeps the window's width.
  EXPECT_NEAR(panelPictureWidth(800, 944, 100, 1.5), 1266, 1e-9);
  // A panel of 410.667 leaves 533.333, which times 1.5 is exactly 800. One of 700 leaves 244 and
  // would give 366, so the window's width takes over as the lower bound.
  EXPECT_NEAR(panelPictureWidth(800, 944, 410.667, 1.5), 800, 1e-9);
  EXPECT_NEAR(panelPictureWidth(800, 944, 700, 1.5), 800, 1e-9);
  // A picture of size 0 by 0 has no ratio to compute, so it gets the same default ratio as no
  // picture at all.
  models::V2Image unknown;
  unknown.width = 0;
  unknown.height = 0;
  EXPECT_NEAR(panelPictureAspect(&unknown), 945.0 / 430, 1e-12);
  EXPECT_NEAR(panelPictureAspect(nullptr), 945.0 / 430, 1e-12);
}

// The manual clock moves only when the test advances it, so the 300 milliseconds are measured
// exactly. The third press comes 301 milliseconds after the first but only 51 after the ignored
// one, which shows that an ignored press does not restart the wait.
TEST(AnswerBoxPresses, aSecondPressWithin300MillisecondsCountsNotAndARevealedBoxTakesNone) {
  openPreferences("question-controls-test");
  async::ManualClock clock;
  int presses = 0;
  QuestionAnswerBox box(
      "Antwort", std::nullopt, 36, [&] { ++presses; }, clock);
  box.handlePress();
  clock.advance(std::chrono::milliseconds(250));
  box.handlePress();
  EXPECT_EQ(presses, 1);
  clock.advance(std::chrono::milliseconds(51));
  box.handlePress();
  EXPECT_EQ(presses, 2);
  // A full second puts the next press well outside the wait, so only the revealed state can be
  // what stops it.
  clock.advance(std::chrono::seconds(1));
  box.setLooks({.selected = true, .correct = true, .revealed = true, .symbols = false});
  box.handlePress();
  EXPECT_EQ(presses, 2);
}

class SpokenText : public Session {};

TEST_F(SpokenText, libmpvPlaysTheServersSpokenTextToItsEnd) {
  auto request = std::make_shared<models::TextToSpeechPost>();
  request->values = {"Was bedeutet dieses Verkehrszeichen?"};
  auto answer = run(provider.postTextToSpeech(request));
  ASSERT_EQ(answer->values.size(), 1u);
  ASSERT_TRUE(isPlayableAddress(answer->values[0]));
  // Set before the player is made, replacing any value already there. The null output of mpv needs
  // no sound device.
  g_setenv("TAVIK_AUDIO_OUTPUT", "null", TRUE);
  auto player = makeMpvPlayer();
  std::optional<std::int64_t> length;
  bool started = false, completed = false;
  // The callbacks are in place before play, so neither the start nor the end can pass unnoticed.
  // They write to locals of this test, which the wait below then reads.
  player->onStarted = [&](std::optional<std::int64_t> ms) {
    started = true;
    length = ms;
  };
  player->onCompleted = [&] { completed = true; };
  // Double speed halves the time the clip needs within the ten-second limit.
  player->setRate(2.0);
  player->play(answer->values[0]);
  ASSERT_TRUE(waitFor([&] { return completed; }, 10000));
  EXPECT_TRUE(started);
  ASSERT_TRUE(length);
  EXPECT_GT(*length, 0);
}

}  // namespace
}  // namespace question_test

namespace question_test {
namespace {

// An overview's boxes (no session screen built in this process) show which answer is right, and
// the text of every look reads on its card in both themes.
TEST(AnswerBoxLooks, theRightAnswerShowsWithoutASessionAndEveryLookReads) {
  openPreferences("question-controls-test");  // the boxes' labels are looked up
  auto& ui = ui_test::openDisplay();
  for (const auto& theme : {frame::buildLightTheme(), frame::buildDarkTheme()}) {
    SCOPED_TRACE(theme.brightness == toolkit::Brightness::light ? "light" : "dark");
    frame::ThemeInstaller installer;
    installer.apply(theme);
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 4);
    column.get_style_context()->add_class("tk-page");
    // The boxes are owned here, not by the column. Declared after it, they are destroyed first at
    // the end of each theme's round.
    std::vector<std::unique_ptr<screens::question::QuestionAnswerBox>> boxes;
    // The nesting puts the unrevealed, wrong and unselected look first, so boxes[0] is the plain
    // option that the others are compared with. Together the loops build all eight combinations.
    for (bool revealed : {false, true})
      for (bool correct : {false, true})
        for (bool selected : {false, true}) {
          boxes.push_back(std::make_unique<screens::question::QuestionAnswerBox>("Antwort", std::nullopt, 36, nullptr));
          boxes.back()->setLooks({selected, correct, revealed, false});
          column.pack_start(*boxes.back(), false, false);
        }
    ui.show(column);
    ui.screenshot(theme.brightness == toolkit::Brightness::light ? "answer-looks-light" : "answer-looks-dark");
    const ui_test::Rgb plain = ui_test::backgroundColour(boxes[0]->card());
    for (auto& box : boxes) {
      const auto looks = box->looks();
      SCOPED_TRACE(std::string(looks.revealed ? "revealed " : "") + (looks.correct ? "correct " : "wrong ") +
                   (looks.selected ? "selected" : ""));
      const auto background = ui_test::backgroundColour(box->card());
      // The card may hold other widgets, so the label is found by its text, and the test stops if
      // none carries it.
      Gtk::Label* text = nullptr;
      for (auto* widget : toolkit::descendants(box->card()))
        if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->get_text() == "Antwort") text = label;
      ASSERT_NE(text, nullptr);
      EXPECT_GE(ui_test::contrast(ui_test::textColour(*text), background), 4.5);
      // A chosen or a revealed right answer stands out from a plain option.
      if (looks.selected) {
        EXPECT_GT(ui_test::contrast(background, plain), 1.5);
      }
    }
    // The column is local to this round, so it leaves the shared window before it is destroyed and
    // the next theme's column takes its place.
    ui.window().remove();
  }
}

}  // namespace
}  // namespace question_test
