// The exam pages in a real window over the platform server's student and catalogue: the tile
// grid by width, the exam-model page on a student's machine and on an exam computer, the exam
// start's dialogs, the result page and the time-out notice on the home page (screenshots under
// build/screenshots/).
#include <gtest/gtest.h>

#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>

#include "exam_fixture.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "frame/confetti.h"
#include "screens/exam/exam_models_selection.h"
#include "screens/exam/exam_timeout_notice.h"
#include "screens/exam/question_result_screen.h"
#include "widgets/home/exam_model_info.h"

namespace exam_test {
namespace {

using namespace question_test;
using screens::question::QuestionScreenMode;

// Copies the shared pointers and not the models, so a model taken from the list is the same object
// as the one passed in and can be compared by pointer.
ExamModelList listOf(const std::vector<std::shared_ptr<models::V2ExamModel>>& models) {
  ExamModelList list;
  for (const auto& m : models) list.push_back(m);
  return list;
}

// Three columns start at a width of 450, or at once on an exam computer. The 8-pixel gaps come off
// first: 450 gives (450 - 16) / 3 = 434 / 3, and 449 gives (449 - 8) / 2 = 220.5. A width of 0
// would give -4 by that sum, and the grid reports 0 instead.
TEST(TileGrid, columnsAndTileSizesFollowTheWidthAndTheExamComputer) {
  struct Case {
    double width;
    bool examComputer;
    int columns;
    double tileWidth;
  } cases[] = {
      {450, false, 3, 434.0 / 3}, {449, false, 2, 220.5},     {300, false, 2, 146},
      {449, true, 3, 433.0 / 3},  {900, false, 3, 884.0 / 3}, {0, false, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const auto grid = tileGridFor(c.width, c.examComputer);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_DOUBLE_EQ(grid.tileWidth, c.tileWidth);
    EXPECT_DOUBLE_EQ(grid.tileHeight, c.tileWidth / 1.2);
  }
}

TEST(Preselection, theStudiedModelsComeFirstAtMostTwoOtherwiseTheFirstOffered) {
  auto a = model(1, 1, "GW"), b = model(2, 2, "B"), c = model(3, 3, "A"), d = model(4, 4, "C");
  auto student = std::make_shared<models::V2Student>();
  student->goal = std::make_shared<models::V2Goal>();
  // Replaces the settings of the one shared goal on each call, so every check below sees just the
  // settings named before it.
  auto studying = [&](std::vector<std::pair<std::int64_t, bool>> settings) {
    student->goal->examModelSettings.clear();
    for (auto [id, on] : settings) {
      auto s = std::make_shared<models::V2GoalExamModelSetting>();
      s->examModelID = id;
      s->currentlyStudying = on;
      student->goal->examModelSettings.push_back(s);
    }
  };
  const auto offered = listOf({a, b, c, d});
  auto ids = [](const std::vector<std::shared_ptr<models::V2ExamModel>>& models) {
    std::vector<std::int64_t> found;
    for (const auto& m : models) found.push_back(m->id);
    return found;
  };
  // Walking the goal takes 3, passes over 9, which is not offered, and over 1, which is switched
  // off, then takes 4. That makes two, so 2 is left out although it is studied.
  studying({{3, true}, {9, true}, {1, false}, {4, true}, {2, true}});  // goal order, unknown 9 skipped
  EXPECT_EQ(ids(preselectedModels(offered, student.get(), true)), (std::vector<std::int64_t>{3, 4}));
  // With nothing being studied the first two offered models are taken, or the only one when just
  // one is offered.
  studying({{1, false}});
  EXPECT_EQ(ids(preselectedModels(offered, student.get(), true)), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(ids(preselectedModels(listOf({c}), student.get(), true)), (std::vector<std::int64_t>{3}));
  // A false last argument turns the preselection off altogether; a missing student, checked next,
  // only leads to the first two offered.
  EXPECT_TRUE(preselectedModels(offered, student.get(), false).empty());
  EXPECT_EQ(ids(preselectedModels(offered, nullptr, true)), (std::vector<std::int64_t>{1, 2}));
}

class ExamScreens : public Session {
 protected:
  static void SetUpTestSuite() { Session::SetUpTestSuite(); }
  // The locale and the noted time-out are kept behind static functions and outlive a test, so both
  // are put back; a test that starts an exam in English would otherwise leave that language to the
  // next one.
  void TearDown() override {
    intl::IntlLocalizations::setLocale(intl::Locale("de"));
    ExamTimeoutNotice::reset();
  }
  ExamModelList activeModels() const { return listOf(provider.questionCalculator.examModels()); }
};

// The readiness gate's real dialogs; only the session page is recorded.
class DialogsRecordingPages : public ExamStartDialogs {
 public:
  // The vector is held by reference and stays with the test, which must keep it alive as long as
  // the dialogs can still push a session.
  DialogsRecordingPages(Gtk::Widget& context, provider::ApiProvider& provider,
                        std::vector<screens::question::QuestionSessionInputs>& pushed)
      : ExamStartDialogs(context, provider), _pushed(pushed) {}
  // Takes the place of the last step only. Whatever lands in the vector has therefore passed
  // through the gate's own decisions and dialogs.
  void pushQuestionScreen(screens::question::QuestionSessionInputs inputs) override { _pushed.push_back(std::move(inputs)); }

 private:
  std::vector<screens::question::QuestionSessionInputs>& _pushed;
};

// Measures the laid-out cards where the TileGrid test checks the bare arithmetic. At 450 a card is
// (450 - 16) / 3 = 144.67, cut to 144 pixels wide and 120 high; at 449 it is 220 by 183; at 400 on
// an exam computer, 128 by 106.
TEST_F(ExamScreens, theTilesAreSizedByTheWidthTheyAreGiven) {
  const auto models = activeModels();
  ASSERT_GE(models.size(), 2u);
  struct Case {
    int width;
    bool examComputer;
    int columns;
  } cases[] = {{450, false, 3}, {449, false, 2}, {400, true, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    ui_test::UiHarness h(c.width, 300);
    ExamModelChoice choice;
    auto* grid = Gtk::manage(new ExamModelSelection(models, choice, {}, std::nullopt, c.examComputer, {}));
    h.show(*grid);
    // The grid learns its width only when the window lays it out; until then the tile width is 0
    // and the cards have no size worth comparing.
    ASSERT_TRUE(h.waitUntil([&] { return grid->grid().tileWidth > 0; }));
    h.waitForFrame(2);
    EXPECT_EQ(grid->grid().columns, c.columns);
    const int expected = static_cast<int>((c.width - (c.columns - 1) * 8.0) / c.columns);
    for (auto* card : grid->cards()) {
      EXPECT_EQ(card->get_allocated_width(), expected);
      EXPECT_EQ(card->get_allocated_height(), static_cast<int>(expected / 1.2));
    }
    h.screenshot("width-" + std::to_string(c.width) + (c.examComputer ? "-exam-computer" : ""));
  }
}

// A window made narrow after a wide one: the page follows it (the tiles do not hold it at the
// wide width), and each tile's grid cell, a focus stop of its own, bears the tile's name.
TEST_F(ExamScreens, thePageNarrowsWithItsWindowAndEachCellIsNamed) {
  const auto models = activeModels();
  ui_test::UiHarness h(1920, 1080);
  ExamModelsSelectionOptions options;
  options.random = &random;
  options.examComputer = false;
  auto* page = Gtk::manage(new ExamModelsSelection(provider, {}, models, true, options));
  h.show(*page);
  ASSERT_TRUE(h.waitUntil([&] { return page->selection()->grid().tileWidth > 0; }));
  h.waitForFrame(2);
  // The window starts at 1920 pixels so that the page has first been laid out with three columns;
  // starting narrow would not show whether wide tiles hold it open.
  EXPECT_EQ(page->selection()->grid().columns, 3);
  h.window().resize(800, 1280);
  // Half of the column between 16-pixel margins: under 450, so two columns.
  ASSERT_TRUE(h.waitUntil([&] { return page->selection()->grid().columns == 2; }));
  h.waitForFrame(3);
  EXPECT_EQ(page->get_allocated_width(), 800);
  // The 16-pixel margins on both sides leave 768 of the 800 pixels, and the selection gets half of
  // that, 384.
  EXPECT_EQ(page->selection()->get_allocated_width(), (800 - 32) / 2);
  // Moves the control's origin into the page's coordinates and checks all four edges against the
  // 800 by 1280 window, so a control that is merely cut off fails too.
  auto within = [&](Gtk::Widget& control) {
    int x = 0, y = 0;
    EXPECT_TRUE(control.translate_coordinates(*page, 0, 0, x, y));
    return x >= 0 && y >= 0 && x + control.get_allocated_width() <= 800 && y + control.get_allocated_height() <= 1280;
  };
  EXPECT_TRUE(within(h.find(intl::intl("Prüfung starten"))));
  for (auto* card : page->selection()->cards()) {
    EXPECT_TRUE(within(*card));
    ASSERT_NE(card->get_parent(), nullptr);
    EXPECT_EQ(toolkit::accessibleName(*card->get_parent()), home::additionalInfo(*card->examModel()).label);
  }
  h.screenshot("portrait-after-landscape");
}

TEST_F(ExamScreens, aStudentChoosesModelsAndTheGateDecidesBeforeAnyExamOpens) {
  ui_test::UiHarness h(1280, 800);
  const auto models = activeModels();
  std::vector<screens::question::QuestionSessionInputs> pushed;
  ExamModelsSelectionOptions options;
  options.random = &random;
  options.examComputer = false;
  // The page asks for its dialogs through this factory, which is how the recording class gets in
  // without any change to the page.
  options.startUi = [this, &pushed](Gtk::Widget& context) {
    return std::make_shared<DialogsRecordingPages>(context, provider, pushed);
  };
  // The gate's dialogs open in the overlay host around the page, and the test counts and closes
  // them there.
  auto* host = Gtk::manage(new toolkit::OverlayHost());
  auto* page = Gtk::manage(new ExamModelsSelection(provider, {}, models, true, options));
  host->setContent(*page);
  h.show(*host);
  h.waitForFrame(2);

  // The student's studied models are chosen (the seed studies the basic knowledge).
  const auto expected = preselectedModels(models, provider.student.get(), true);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(page->choice().chosen(), expected);
  const auto amount = static_cast<std::int64_t>(expected.size());
  EXPECT_NE(h.tryFind(intl::IntlLocalizations::i18nPlural("{amount} Module ausgewählt", {{"amount", std::to_string(amount)}},
                                                          amount)),
            nullptr);
  h.screenshot("preselected");

  // Unchoosing every tile disables the start; choosing again puts the model at the end.
  // (A person taps again a frame later at the earliest: the tiles are rebuilt in between.)
  auto tap = [&](const std::shared_ptr<models::V2ExamModel>& m) {
    h.click(home::additionalInfo(*m).label);
    h.waitForFrame(1);
  };
  for (const auto& chosen : expected) tap(chosen);
  ASSERT_TRUE(h.waitUntil([&] { return page->choice().chosen().empty(); }));
  EXPECT_FALSE(page->canStart());
  // The choice is empty before the button has been redrawn, so one more frame passes before its
  // sensitivity is read.
  h.waitForFrame(1);
  EXPECT_FALSE(h.find(intl::intl("Prüfung starten")).is_sensitive());
  // The second model is tapped first on purpose: the order of choice then differs from the order
  // on offer, and the question sets can be told apart by it at the end.
  tap(models[1]);
  tap(models[0]);
  ASSERT_TRUE(h.waitUntil([&] { return page->choice().chosen().size() == 2; })) << page->choice().chosen().size();
  EXPECT_EQ(page->choice().chosen()[0], models[1]);
  // Each tap is one change: one for every preselected model taken out, then two for the models put
  // in. With one preselected model that makes 3.
  EXPECT_EQ(page->changes(), static_cast<int>(expected.size()) + 2);

  // By keyboard: Space on the first tile takes it out and puts it back, the tiles built anew each
  // time; the keyboard stays on the tile at that place, and Tab goes on to the one after it.
  {
    // Looks the tile up anew on each call, because every change of the choice rebuilds the tiles
    // and a kept pointer would lead to a removed one.
    const auto tile = [&]() -> Gtk::Widget* {
      for (auto* card : page->selection()->cards())
        if (card->examModel() == models[0]) return card;
      return nullptr;
    };
    ASSERT_NE(tile(), nullptr);
    ASSERT_TRUE(tile()->get_can_focus());
    tile()->grab_focus();
    // Tab goes forward once to learn which tile comes next, and Shift+Tab returns. Only the
    // neighbour's name is kept, since the widget itself does not survive the rebuilding.
    h.pressKey(GDK_KEY_Tab);
    Gtk::Widget* after = h.focused();
    ASSERT_NE(after, nullptr);
    ASSERT_TRUE(after->is_ancestor(*page->selection()));
    const std::string next = toolkit::accessibleName(*after);
    h.pressKey(GDK_KEY_Tab, GDK_SHIFT_MASK);
    ASSERT_EQ(h.focused(), tile());
    // The first Space takes the model out and leaves 1 chosen, the second puts it back and makes
    // 2.
    for (const std::size_t chosen : {1u, 2u}) {
      // The watch has to be set on the old tile before the key is pressed, so that the wait below
      // ends with the removal of that very tile and not with an earlier state.
      ui_test::RemovalWatch old(*tile());
      h.pressKey(GDK_KEY_space);
      ASSERT_TRUE(h.waitUntil([&] { return old.removed(); }));
      h.waitForFrame(2);
      EXPECT_EQ(page->choice().chosen().size(), chosen);
      EXPECT_EQ(h.focused(), tile());
    }
    h.pressKey(GDK_KEY_Tab);
    EXPECT_EQ(h.focusedName(), next);
    // The model put back goes to the end of the choice, so models[1] is still first; the order of
    // the question sets checked at the end relies on this.
    EXPECT_EQ(page->choice().chosen()[0], models[1]);
  }

  // The school's minimum (80 %) is not reached by the seeded student: nothing opens.
  h.waitForFrame(1);
  h.click(intl::intl("Prüfung starten"));
  ASSERT_TRUE(h.waitUntil([&] { return h.tryFind(intl::intl("Nicht zugelassen")) != nullptr; }, 10000));
  h.screenshot("not-admitted");
  EXPECT_TRUE(pushed.empty());
  // The refusal has to be closed completely before the next start, or its dialog would still lie
  // over the button.
  host->closeDialog();
  ASSERT_TRUE(h.waitUntil([&] { return host->openDialogs() == 0; }));

  // Without the minimum the gate warns (few questions answered), and "Trotzdem prüfen" asks how.
  provider.questionCalculator.drivingSchool()->minSimulatedExamPercentage = std::nullopt;
  h.click(intl::intl("Prüfung starten"));
  ASSERT_TRUE(h.waitUntil([&] { return h.tryFind(intl::intl("Trotzdem prüfen")) != nullptr; }, 10000));
  h.screenshot("learn-first");
  h.click(intl::intl("Trotzdem prüfen"));
  ASSERT_TRUE(h.waitUntil([&] { return h.tryFind(intl::intl("Simulierte Prüfung")) != nullptr; }));
  EXPECT_NE(h.tryFind(intl::intl("Prüfung im Lernmodus")), nullptr);
  h.screenshot("how-to-test");
  h.click(intl::intl("Simulierte Prüfung"));
  ASSERT_TRUE(h.waitUntil([&] { return !pushed.empty(); }));
  EXPECT_EQ(pushed[0].mode, QuestionScreenMode::tavikExam);
  EXPECT_EQ(pushed[0].examModels.size(), 2u);
  // An empty list has no front or back, so the test stops here instead of reading them.
  ASSERT_FALSE(pushed[0].questions.empty());
  // The sets follow the order of the choice: the model chosen first comes first.
  EXPECT_EQ(pushed[0].questions.front().examModel->id, models[1]->id);
  EXPECT_EQ(pushed[0].questions.back().examModel->id, models[0]->id);
}

// Runs one page through two starts, without and with the password prompt, then a second page that
// has no password dialog. The start callback replaces the exam itself and records what it was
// given.
TEST_F(ExamScreens, onAnExamComputerNothingIsChosenAndTheChosenLanguageHoldsForTheExam) {
  ui_test::UiHarness h(1280, 800);
  const auto models = activeModels();
  ExamModelList started;
  std::size_t questions = 0;
  intl::Locale localeAtStart;
  ExamModelsSelectionOptions options;
  options.random = &random;
  options.examComputer = true;
  int passwordAsked = 0;
  // Answers at once as if the right password had been typed, so the counter tells whether the page
  // asked at all.
  options.showPasswordDialog = [&](Gtk::Widget&, std::function<void()> onCorrect) {
    ++passwordAsked;
    onCorrect();
  };
  auto* host = Gtk::manage(new toolkit::OverlayHost());
  auto* page = Gtk::manage(new ExamModelsSelection(
      provider,
      [&](ExamModelList m, ExamQuestionList q, Gtk::Widget&) {
        started = m;
        questions = q.size();
        // The locale is read inside the callback because the rule concerns the moment the exam
        // starts; reading it later would also accept a language set too late.
        localeAtStart = intl::IntlLocalizations::locale();
      },
      models, false, options));
  host->setContent(*page);
  h.show(*host);
  h.waitForFrame(2);
  EXPECT_TRUE(page->choice().chosen().empty());
  EXPECT_FALSE(h.find(intl::intl("Prüfung starten")).is_sensitive());
  EXPECT_NE(h.tryFind(intl::intl("Vorprüfung")), nullptr);
  h.click(home::additionalInfo(*models[0]).label);
  ASSERT_TRUE(h.waitUntil([&] { return page->canStart(); }));

  // One entry per language the provider holds; English is picked.
  std::shared_ptr<models::V2Language> english;
  for (const auto& l : provider.languages)
    if (l->id == "en") english = l;
  // The entry's text is built from this language, so the test stops here if the provider has no
  // "en".
  ASSERT_TRUE(english);
  // The list shows each language as its emoji and its German name, so this text must be put
  // together the same way to be found.
  const std::string entry = english->emoji + " " + *english->designations.find("de");
  h.click(entry);
  EXPECT_EQ(page->languageCode(), "en");
  h.waitForFrame(2);
  h.screenshot("exam-computer");

  // The password prompt for manual exams is off in the seed: the exam starts at once.
  provider.examComputer->passwordPromptOnManualExam = false;
  h.waitForFrame(1);
  h.click(intl::intl("Prüfung starten"));
  ASSERT_TRUE(h.waitUntil([&] { return !started.empty(); }, 10000));
  EXPECT_EQ(passwordAsked, 0);
  EXPECT_EQ(started.size(), 1u);
  EXPECT_GT(questions, 0u);
  EXPECT_EQ(localeAtStart.languageCode, "en");

  // Switched on, the password comes first.
  intl::IntlLocalizations::setLocale(intl::Locale("de"));
  provider.examComputer->passwordPromptOnManualExam = true;
  // Emptied before each further start, or the wait would be met at once by the models of the one
  // before.
  started = {};
  page->startPressed();
  ASSERT_TRUE(h.waitUntil([&] { return !started.empty(); }, 10000));
  EXPECT_EQ(passwordAsked, 1);

  // A page given no password dialog starts nothing while the prompt is on.
  auto* unguarded = Gtk::manage(new ExamModelsSelection(
      provider, [&](ExamModelList m, ExamQuestionList, Gtk::Widget&) { started = m; }, models, false,
      [&] {
        // Changes a copy, so the options of the first page keep their password dialog.
        auto o = options;
        o.showPasswordDialog = nullptr;
        return o;
      }()));
  host->setContent(*unguarded);
  h.waitForFrame(2);
  h.click(home::additionalInfo(*models[0]).label);
  ASSERT_TRUE(h.waitUntil([&] { return unguarded->canStart(); }));
  started = {};
  unguarded->startPressed();
  // That nothing happens cannot be waited for, so a few frames pass to give a wrong start the
  // chance to show. The page must not be left assembling either, as if an exam were on its way.
  h.waitForFrame(3);
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(unguarded->assembling());
}

TEST_F(ExamScreens, aLanguageOutsideTheProgramsFourGivesGerman) {
  // The locale is read back after setting it: "tr" goes in and "de" comes out.
  intl::IntlLocalizations::setLocale(intl::Locale("tr"));
  EXPECT_EQ(intl::IntlLocalizations::locale().languageCode, "de");
}

// Records the window's side of the result page.
class RecordingResultWindow : public QuestionResultUi {
 public:
  // Each session the result page wants to open is kept with its inputs, so a test can count them
  // and look at their questions.
  void restartSession(screens::question::QuestionSessionInputs inputs) override { sessions.push_back(std::move(inputs)); }
  void showLimitReached() override { ++limit; }
  void setLanguage(const std::string&) override {}
  // A coroutine with nothing to wait for: its result is an empty list, and no exam is put
  // together.
  async::Task<records::List<models::V2ExamQuestion>> assembleExam(records::List<models::V2ExamModel>) override {
    co_return records::List<models::V2ExamQuestion>{};
  }
  void playConfetti() override { ++confetti; }
  async::Task<void> askForFeedback() override { co_return; }
  std::vector<screens::question::QuestionSessionInputs> sessions;
  int limit = 0, confetti = 0;
};

TEST_F(ExamScreens, theResultOfAnExamShowsItsBadgeSentenceAndModelCards) {
  ui_test::UiHarness h(1280, 800);
  const auto models = activeModels();
  ASSERT_GE(models.size(), 2u);
  // Every question of the first model right, of the second every other one.
  screens::question::SessionResult session;
  session.isExam = true;
  session.finishedSession = true;
  for (std::size_t m = 0; m < 2; ++m) {
    const auto questions = provider.questionCalculator.getExamModelQuestions(*models[m]);
    // At most eight questions per model keep the session short, and a model with fewer simply
    // gives what it has.
    for (std::size_t i = 0; i < questions.size() && i < 8; ++i) {
      session.questions.push_back({questions[i], models[m]});
      Answer a;
      // The condition groups as (m == 0 || i % 2), so the second model is right at odd positions
      // and wrong at even ones: of eight questions, 0, 2, 4 and 6 are wrong, which leaves
      // something to practise.
      a.state = m == 0 || i % 2 ? AnswerState::correct : AnswerState::wrong;
      session.answers.push_back(a);
    }
    session.examModels.push_back(models[m]);
  }
  // The test keeps its own share of the window, so the recorded calls can be read after the screen
  // has used it.
  auto window = std::make_shared<RecordingResultWindow>();
  QuestionResultOptions options;
  options.examComputer = false;
  options.ui = window;
  auto* host = Gtk::manage(new toolkit::OverlayHost());
  auto* screen = Gtk::manage(new QuestionResultScreen(provider, resultInputsOf(session), options));
  host->setContent(*screen);
  h.show(*host);
  h.waitForFrame(3);
  h.screenshot("exam");

  const auto& result = screen->controller().result();
  ASSERT_EQ(screen->modelCards().size(), 2u);
  // 80 is the pass mark a result has when none is set, and the cards stand in the order of the
  // model results.
  EXPECT_EQ(screen->modelCards()[0]->passed(), modelCardPassed(result.examModelResults[0], 80));
  for (auto* card : screen->modelCards()) EXPECT_NE(h.tryFind(card->titleText()), nullptr) << card->titleText();
  EXPECT_NE(h.tryFind(intl::intl(screen->controller().headline().title)), nullptr);
  // Builds the sentence with the same function as the page, naming the models by their localized
  // abbreviations, so the check follows the seed's names and numbers.
  const std::string sentence = getExamResultText(result, [&](const models::V2ExamModel& m) {
    return provider.localize(m.abbreviations).value_or("");
  });
  EXPECT_NE(h.tryFind(sentence), nullptr) << sentence;
  EXPECT_EQ(window->confetti, 0);  // the window's celebration is the answered share's, not reached here
  // The wrong questions go to practice.
  ASSERT_NE(screen->practiceButton(), nullptr);
  h.click(screen->controller().practiceButtonLabel());
  ASSERT_EQ(window->sessions.size(), 1u);
  // The session opened by the button must hold as many questions as the controller counts as
  // wrong, not the whole exam.
  EXPECT_EQ(window->sessions[0].questions.size(), screen->controller().wrongQuestions().size());
}

TEST_F(ExamScreens, theRouteWithoutAnArgumentShowsAnEmptyResult) {
  ui_test::UiHarness h(800, 600);
  auto* host = Gtk::manage(new toolkit::OverlayHost());
  QuestionResultOptions options;
  options.examComputer = false;
  options.ui = std::make_shared<RecordingResultWindow>();
  // Default inputs are no exam and have no questions, so the page falls to the lowest practice
  // headline at 0 % and has nothing to offer for practice.
  auto* screen = Gtk::manage(new QuestionResultScreen(provider, QuestionResultInputs{}, options));
  host->setContent(*screen);
  h.show(*host);
  h.waitForFrame(2);
  EXPECT_NE(h.tryFind(intl::intl("Das wird schon")), nullptr);
  EXPECT_NE(h.tryFind(screen->controller().learningText()), nullptr);
  EXPECT_EQ(screen->controller().shownPercent(), 0);
  EXPECT_EQ(screen->practiceButton(), nullptr);
  h.screenshot("empty");
}

TEST_F(ExamScreens, theResultsRetryOnAnExamComputerCountsItsTries) {
  ui_test::UiHarness h(1280, 800);
  provider.examComputer->retryExamsCount = 2;
  const auto models = activeModels();
  screens::question::SessionResult session;
  session.isExam = true;
  const auto questions = provider.questionCalculator.getExamModelQuestions(*models[0]);
  session.questions.push_back({questions[0], models[0]});
  session.answers.push_back(Answer{});
  session.examModels.push_back(models[0]);
  // The session is already the second try of the two allowed, so the button reads (2/2), and
  // pressing it reports the limit instead of opening a session.
  session.currentTry = 2;
  auto window = std::make_shared<RecordingResultWindow>();
  QuestionResultOptions options;
  options.examComputer = true;
  options.ui = window;
  auto* host = Gtk::manage(new toolkit::OverlayHost());
  auto* screen = Gtk::manage(new QuestionResultScreen(provider, resultInputsOf(session), options));
  host->setContent(*screen);
  h.show(*host);
  h.waitForFrame(2);
  EXPECT_EQ(screen->practiceButton(), nullptr);
  h.screenshot("exam-computer-retry");
  h.click("Erneut versuchen (2/2)");
  EXPECT_EQ(window->limit, 1);
  EXPECT_TRUE(window->sessions.empty());
}

TEST_F(ExamScreens, theTimeOutNoticeWaitsForTheHomePageAndStaysUntilConfirmed) {
  ui_test::UiHarness h(800, 600);
  auto* host = Gtk::manage(new toolkit::OverlayHost());
  // A plain label is enough as the home page, since the notice needs only a widget inside the
  // overlay host to open from.
  auto* homePage = Gtk::manage(new Gtk::Label("home"));
  host->setContent(*homePage);
  h.show(*host);
  ExamTimeoutNotice::showPending(*homePage);
  EXPECT_EQ(host->openDialogs(), 0u);  // nothing noted, nothing shown

  // Noting and showing are separate steps: the time can run out while another page is open, and
  // the notice appears once the home page asks for what is pending.
  ExamTimeoutNotice::noteTimeExpired();
  ExamTimeoutNotice::showPending(*homePage);
  ExamTimeoutNotice::showPending(*homePage);  // shown again while open: still one
  ASSERT_TRUE(h.waitUntil([&] { return h.tryFind(intl::intl("Zeit ausgelaufen")) != nullptr; }));
  EXPECT_EQ(host->openDialogs(), 1u);
  h.waitForFrame(2);
  h.screenshot("notice");
  h.pressKey(GDK_KEY_Escape);  // not dismissible
  h.waitForFrame(1);
  EXPECT_EQ(host->openDialogs(), 1u);
  h.click(intl::intl("Weiter"));
  ASSERT_TRUE(h.waitUntil([&] { return host->openDialogs() == 0; }));
  // Confirming clears the note, so the next visit to the home page opens nothing; Escape before
  // that left the dialog standing.
  EXPECT_FALSE(ExamTimeoutNotice::pending());
  ExamTimeoutNotice::showPending(*homePage);
  EXPECT_EQ(host->openDialogs(), 0u);
}

// The program's own window side: a passed, finished exam celebrates with the window's confetti.
TEST_F(ExamScreens, aPassedFinishedExamStartsTheConfetti) {
  ui_test::UiHarness h(1280, 800);
  const auto models = activeModels();
  ASSERT_FALSE(models.empty());
  screens::question::SessionResult session;
  session.isExam = true;
  session.finishedSession = true;
  const auto questions = provider.questionCalculator.getExamModelQuestions(*models[0]);
  for (std::size_t i = 0; i < questions.size() && i < 8; ++i) {
    session.questions.push_back({questions[i], models[0]});
    Answer a;
    a.state = AnswerState::correct;
    session.answers.push_back(a);
  }
  session.examModels.push_back(models[0]);
  // The confetti controllers are shared by the whole program and may have played before, so the
  // test looks for one play more than now and not for a count of 1.
  const auto before = frame::confettiControllerLeft().plays();
  // No window is set in these options, unlike in the tests above, so the celebration runs through
  // to the real controllers.
  QuestionResultOptions options;
  options.examComputer = false;
  auto* host = Gtk::manage(new toolkit::OverlayHost());
  host->setContent(*Gtk::manage(new QuestionResultScreen(provider, resultInputsOf(session), options)));
  h.show(*host);
  ASSERT_TRUE(h.waitUntil([&] { return frame::confettiControllerLeft().plays() == before + 1; }));
  // Both sides must have played equally often; the wait above watched the left one alone.
  EXPECT_EQ(frame::confettiControllerRight().plays(), frame::confettiControllerLeft().plays());
}

}  // namespace
}  // namespace exam_test
