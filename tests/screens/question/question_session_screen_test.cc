// The session screen in a real window: a session of the platform server's questions trained by
// keyboard only, the layouts by window size, the next picture decoded ahead, the exam's page two
// ahead built out of sight, the sliding panel of portrait windows, and the reveal, hint and
// read-aloud states (screenshots under build/screenshots/).
#include "screens/question/question_screen.h"

#include <gtest/gtest.h>

#include <gtkmm/switch.h>

#include <cstdint>

#include "frame/locked_modes.h"
#include "frame/theme.h"
#include "platform/toolkit/auto_shrink_label.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "platform/toolkit/sliding_up_panel.h"
#include "pointer_strokes.h"
#include "provider/api/question_pictures.h"
#include "screens/exam_computer/exam.h"
#include "screens/question/official_exam_layout.h"
#include "screens/question/question_panel_layout.h"
#include "screens/question/question_screen_preferences.h"
#include "screens/question/saved_question_icon_button.h"
#include "session_fixture.h"
#include "time_scale.h"
#include "ui/widgets/simple_network_image.h"
#include "utils/assets/asset_bundle.h"
#include "widgets/tavik/image_views.h"
#include "widgets/tavik/own_pictures.h"
#include "ui_harness.h"

namespace question_test {
namespace {

// Fixture for the session tests. It builds a QuestionScreen on the base fixture's provider,
// server, random source and fake audio, shows it in a harness window and collects what the screen
// reports. A typical test fills QuestionSessionInputs, calls show(), drives the window with keys
// or clicks, then looks at the controller, the widgets and the requests the server received.
class SessionScreen : public Session {
 protected:
  // This static method hides the base's, and the test framework calls just the one it finds on
  // this class, so the base's set-up has to be called by hand. The picture source comes after it
  // and is what the picture widgets load from.
  static void SetUpTestSuite() {
    Session::SetUpTestSuite();
    ui::setNetworkPictureSource(provider::questionPictureSource());
  }

  // The callbacks capture the fixture and the random source is passed as a pointer into it, so a
  // screen built with these options must not outlive the test. Without a clock argument the
  // pointer stays null; tests that measure time pass the fixture's clock and move it themselves.
  QuestionSessionOptions options(async::Clock* sessionClock = nullptr) {
    QuestionSessionOptions options;
    options.clock = sessionClock;
    options.random = &random;
    options.audioPlayers = [this] { return std::make_unique<FakePlayer>(audio); };
    options.onResult = [this](SessionResult result) { results.push_back(std::move(result)); };
    // Copied when the options are made, so a test has to change the member before it calls show();
    // changing it later has no effect on a screen already built.
    options.pagesAhead = pagesAhead;
    return options;
  }
  // Whether the screen may build pages before their turn. Set it to false to test the path where
  // the next picture alone is fetched ahead.
  bool pagesAhead = true;
  // Puts a new screen in an overlay host, which the dialogs need, and shows it in the harness
  // window. The returned reference belongs to the widget tree, so it is valid just as long as the
  // host lives in that window. A prompt, if given, stands in for the exam computer's password
  // dialog.
  QuestionScreen& show(ui_test::UiHarness& h, QuestionSessionInputs inputs, async::Clock* sessionClock = nullptr,
                       ExamPasswordPrompt prompt = {}) {
    auto* host = Gtk::manage(new toolkit::OverlayHost());
    auto settings = options(sessionClock);
    settings.examPasswordPrompt = std::move(prompt);
    auto* screen = Gtk::manage(new QuestionScreen(provider, std::move(inputs), settings));
    host->setContent(*screen);
    h.show(*host);
    // Both conditions are needed because the page can appear before the server has returned the
    // session record. This is an EXPECT since the fatal ASSERT macros work only in functions
    // returning void; after a timeout the test therefore goes on with a screen that isn't ready.
    EXPECT_TRUE(h.waitUntil([&] { return screen->controller().learningSession() && screen->pageView(); }));
    return *screen;
  }
  // Until the current page's picture has arrived (or failed) and faded in.
  static bool pictureShown(ui_test::UiHarness& h, QuestionScreen& screen) {
    // A page without a picture counts as ready at once, and a failed picture ends the wait as
    // well. A true result therefore doesn't prove that a picture is visible; tests that depend on
    // it check the phase themselves.
    return h.waitUntil([&] {
      auto* picture = screen.currentPicture();
      return !picture || picture->phase() == ui::SimpleNetworkImage::Phase::shown ||
             picture->phase() == ui::SimpleNetworkImage::Phase::failed;
    });
  }
  // Takes the first catalog questions that have a picture and stand on neither side of an
  // additional-question link, so the session keeps exactly the questions passed in. The result is
  // shorter than asked when the catalog runs out. The size is compared after each push, so a count
  // of 0 would match nothing and return them all.
  std::vector<QuestionPtr> withPictures(std::size_t count) const {
    std::vector<QuestionPtr> found;
    for (const auto& q : provider.questionCalculator.catalogQuestions())
      if (q->image && !q->additionalQuestionID && !provider.questionCalculator.isAdditionalQuestion(*q)) {
        found.push_back(q);
        if (found.size() == count) break;
      }
    return found;
  }

  // Filled by the onResult callback in the order the screen reports. An empty list means that the
  // session is still open, which the exit tests rely on.
  std::vector<SessionResult> results;
};

// One pass over nine pages in which the page index decides what happens: answers fail from page 3,
// page 4 is skipped, the server returns before page 6 is answered, and page 7 opens and closes the
// exit dialog. At the end the posted answers are compared with those given.
TEST_F(SessionScreen, trainsASessionOfTheServersQuestionsByKeyboardOnlyAndItsAnswersReachTheServer) {
  ui_test::UiHarness h(1280, 720);
  auto main = question(10001);
  std::vector<QuestionPtr> list = plainQuestions(7);
  // Seven plain questions and this one make eight; the additional question that follows it makes
  // nine. It sits at index 2, so its additional question takes index 3.
  list.insert(list.begin() + 2, main);  // its additional question joins right after it
  QuestionSessionInputs inputs;
  inputs.questions = tagged(list);
  // The loop below ties its actions to fixed page indexes, so the order must stay as listed.
  inputs.shuffle = false;
  inputs.withAdditionalQuestions = true;
  auto& screen = show(h, inputs);
  auto& session = screen.controller();
  const std::size_t n = session.questions().size();
  ASSERT_EQ(n, 9u);
  const std::string sessionId = session.learningSession()->id;

  std::vector<std::int64_t> answered;
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(session.currentIndex(), i);
    // Set before page 3 is answered. Pages 3 and 5 are then answered against a server returning
    // 503, while page 4 gives no answer, which is where the two kept posts awaited on page 6 come
    // from.
    if (i == 3) server.setFault({{"route", "postV2StudentQuestionAnswers"}, {"status", 503}, {"body", {{"error", "down"}}}});
    if (i == 6) {
      // Both answers given while it was down have failed (and are kept) before it comes back.
      ASSERT_TRUE(waitFor([&] { return provider.keptAnswerPostCount() >= 2; }));
      server.clearFaults();
    }
    if (i == 4) {
      // Skipping leaves the page out of the answered list, so eight ids are expected from nine
      // pages.
      h.pressKey(GDK_KEY_Right);  // on to the next page without an answer
      continue;
    }
    // Even pages use a digit and odd pages a letter, with a keypad digit added on page 5, so the
    // three kinds of answer key are all used in one session.
    h.pressKey(i % 2 ? GDK_KEY_b : GDK_KEY_1);
    if (i == 5) h.pressKey(GDK_KEY_KP_3);
    EXPECT_TRUE(session.page().anySelected());
    // The first Space reveals the solution and leaves the page current. The key at the end of the
    // loop body is the one that moves on.
    h.pressKey(GDK_KEY_space);
    EXPECT_TRUE(session.page().revealed());
    EXPECT_NE(session.answers()[i].state, AnswerState::notAnswered);
    h.pressKey(GDK_KEY_1);  // a revealed question keeps its selection
    // The id is read from the controller's list and not from the one passed in, because only the
    // controller's includes the additional question.
    answered.push_back(session.questions()[i].question->id);
    if (i == 0) {
      h.waitForFrame(2);
      h.screenshot("reveal");
    }
    // The system's back action asks first; Escape closes the question again.
    if (i == 7) {
      // Pressed on a page that is already revealed. After the second Escape no dialog may be open,
      // or the key at the end of the loop would go to the dialog and the index check of page 8
      // would fail.
      h.pressKey(GDK_KEY_Escape);
      ASSERT_TRUE(h.waitUntil([&] { return h.tryFind(intl::intl("Weiter lernen")) != nullptr; }));
      h.screenshot("exit-dialog");
      h.pressKey(GDK_KEY_Escape);
      ASSERT_TRUE(h.waitUntil([&] { return toolkit::OverlayHost::of(screen)->openDialogs() == 0; }));
    }
    // The last page is finished with Return and the others are left with Space, so both keys are
    // shown to work as the button's.
    h.pressKey(i + 1 == n ? GDK_KEY_Return : GDK_KEY_space);
  }
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].finishedSession);

  // The answers given while the server was down were kept and go out when it is back.
  run(provider.retryKeptAnswerPosts());
  // Eight posts are expected, one for each answered page, whether they went out at once or were
  // kept and sent again.
  ASSERT_TRUE(waitFor([&] { return bodies("postV2StudentQuestionAnswers").size() == answered.size(); }));
  std::vector<std::int64_t> received;
  // Each post carries its answer as the first element of an array. The throwing accessors make the
  // test fail on a missing field or a wrong type instead of reading a default.
  for (const auto& post : bodies("postV2StudentQuestionAnswers")) {
    const auto& answer = post.at("answers").as_array().at(0).as_object();
    received.push_back(answer.at("question_id").as_int64());
    EXPECT_EQ(answer.at("learning_session_id").as_string(), sessionId);
    // The answer time must be above zero, since the page was on screen before it was revealed. The
    // review time may be exactly zero, because the next key can follow the reveal immediately.
    EXPECT_GT(answer.at("answer_time_seconds").to_number<double>(), 0.0);
    EXPECT_GE(answer.at("review_time_seconds").to_number<double>(), 0.0);
    const auto& question = *provider.questionCalculator.questionsByID().at(received.back());
    // The shown order and the selection both need one entry per answer of the question, chosen or
    // not; a list of just the selected ones would be shorter and fail here.
    EXPECT_EQ(answer.at("answers_order").as_array().size(), question.questionContents.front()->answers.size());
    EXPECT_EQ(answer.at("answers_selection").as_array().size(), question.questionContents.front()->answers.size());
  }
  // Kept answers may arrive after those of later pages, so the order of arrival says nothing.
  // Sorting both lists compares them as sets while still exposing an id that was sent twice.
  std::sort(received.begin(), received.end());
  std::sort(answered.begin(), answered.end());
  EXPECT_EQ(received, answered) << "every answer once, none for the skipped page";
  ASSERT_TRUE(waitFor([&] { return requests("patchV2StudentLearningSessionFinish") == 1; }));
  // The condition is never true, so this just keeps the main loop turning for the whole time
  // given. Requests still under way can complete before the window and the fixture go away.
  waitFor([] { return false; }, 300);
}

// The loop checks the layout a real window gets; the calls after it check the deciding functions
// for further sizes without opening a window.
TEST_F(SessionScreen, theWindowsSizeChoosesTheLayout) {
  // The name serves both as the trace shown with a failure and as the name of the screenshot, so
  // it must differ from case to case.
  struct Case {
    const char* name;
    int width, height;
    QuestionLayout layout;
  } cases[] = {{"small", 1000, 560, QuestionLayout::twoColumn},
               {"medium", 800, 1000, QuestionLayout::panel},
               {"large", 1280, 720, QuestionLayout::pictureAndQuestion}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The harness lives for one turn of the loop, so each size starts with a window and a session
    // of its own instead of resizing the last one.
    ui_test::UiHarness h(c.width, c.height);
    QuestionSessionInputs inputs;
    inputs.questions = tagged(withPictures(2));
    auto& screen = show(h, inputs);
    EXPECT_EQ(screen.layout(), c.layout);
    ASSERT_TRUE(pictureShown(h, screen));
    h.waitForFrame(2);
    h.screenshot(c.name);
  }
  EXPECT_EQ(chooseLayout(1280, 720), QuestionLayout::pictureAndQuestion);
  // Portrait alone doesn't lead to the sliding panel: 1080 by 1920 keeps picture and question
  // together but stacks them, while the narrower 800 by 1200 gets the panel.
  EXPECT_EQ(chooseLayout(1080, 1920), QuestionLayout::pictureAndQuestion);
  EXPECT_EQ(chooseLayout(800, 1200), QuestionLayout::panel);
  EXPECT_EQ(chooseLayout(1000, 560), QuestionLayout::twoColumn);
  EXPECT_TRUE(stackPictureAndQuestion(1080, 1920));
  EXPECT_FALSE(stackPictureAndQuestion(1280, 720));
}

// The proof is by identity: the widget fetched ahead on the first page must be the very one the
// second page shows. A second widget for the same address would look alike but would have loaded
// the picture again.
TEST_F(SessionScreen, withoutPagesBuiltAheadTheNextPictureIsDecodedAheadAndTheNextPageShowsIt) {
  pagesAhead = false;
  ui_test::UiHarness h(1280, 720);
  QuestionSessionInputs inputs;
  inputs.questions = tagged(withPictures(3));
  auto& screen = show(h, inputs);
  const ui::SimpleNetworkImage* ahead = screen.prefetchedPicture();
  ASSERT_NE(ahead, nullptr);
  // Waiting for the end of loading covers success and failure alike; the next line then rules out
  // failure.
  ASSERT_TRUE(h.waitUntil([&] { return ahead->phase() != ui::SimpleNetworkImage::Phase::loading; }));
  EXPECT_NE(ahead->phase(), ui::SimpleNetworkImage::Phase::failed) << "the server's picture decodes";
  // Taken before the key press, so the difference of one belongs to the page change alone.
  const std::size_t builds = screen.pageBuilds();
  h.pressKey(GDK_KEY_Right);
  EXPECT_EQ(screen.pageBuilds(), builds + 1) << "the page is built when it becomes current";
  EXPECT_EQ(screen.currentPicture(), ahead) << "the page took the picture decoded ahead";
  h.waitForFrame(2);
  EXPECT_TRUE(screen.pagesAhead().empty()) << "no page is built ahead when that is off";
}

TEST_F(SessionScreen, showsTheRevealHintAndReadAloudStates) {
  ui_test::UiHarness h(1280, 720);
  QuestionSessionInputs inputs;
  inputs.questions = tagged({question(10001)});
  // Question 10001 brings an additional question with it, as the keyboard session above shows. It
  // is switched off here to keep a session of one page.
  inputs.withAdditionalQuestions = false;
  // The setting is kept outside the screen and must be on before the page is built for the
  // speakers to be there from the start. It is switched off again at the end, for the sake of
  // later tests.
  run(questionScreenTtsProvider().set(true));
  auto& screen = show(h, inputs);
  ASSERT_TRUE(pictureShown(h, screen));

  // Reading aloud: the question's speaker asks for the spoken texts and plays the first.
  auto buttons = screen.readAloudButtons();
  // One speaker for the question text, which comes first, and one for each answer.
  ASSERT_EQ(buttons.size(), 1 + screen.controller().page().content()->answers.size());
  h.clickAt(*buttons[0], 20, 20);
  ASSERT_TRUE(h.waitUntil([&] { return audio.played.size() == 1; }));
  ASSERT_NE(audio.last, nullptr);
  // The fake player plays nothing by itself, so the test reports start and end in its place. The
  // button must follow those reports: it counts as playing after the first and stops after the
  // second.
  audio.last->onStarted(4000);
  ASSERT_TRUE(h.waitUntil([&] { return screen.readAloudButtons()[0]->playing(); }));
  h.waitForFrame(10);
  h.screenshot("read-aloud");
  audio.last->onCompleted();
  ASSERT_TRUE(h.waitUntil([&] { return !screen.readAloudButtons()[0]->playing(); }));

  // The hint of the question, then the reveal with its explanation.
  h.click(intl::intl("Hinweis anzeigen"));
  ASSERT_TRUE(h.waitUntil([&] { return toolkit::OverlayHost::of(screen)->openDialogs() == 1; }));
  h.waitForFrame(10);
  h.screenshot("hint");
  toolkit::OverlayHost::of(screen)->closeDialog();
  ASSERT_TRUE(h.waitUntil([&] { return toolkit::OverlayHost::of(screen)->openDialogs() == 0; }));
  // The pointer left the focus on a speaker, whose Return is its own: Tab on to the reveal button.
  h.pressKey(GDK_KEY_1);
  h.tabTo(intl::intl("Überprüfen"));
  h.pressKey(GDK_KEY_Return);
  EXPECT_TRUE(screen.controller().page().revealed());
  ASSERT_TRUE(h.waitUntil([&] { return screen.explanationVisible(); }));
  h.waitForFrame(4);
  h.screenshot("reveal-explanation");
  // This restores the setting and at the same time checks that an open page drops its speakers
  // when the setting changes.
  run(questionScreenTtsProvider().set(false));
  EXPECT_TRUE(h.waitUntil([&] { return screen.readAloudButtons().empty(); }));
}

// Time moves only when the test advances the fixture's clock, so thirty minutes pass in an instant
// and the label has exact values.
TEST_F(SessionScreen, anExamShowsTheTimeLeftInItsTitleAndTellsWhenItRanOut) {
  ui_test::UiHarness h(1280, 720);
  QuestionSessionInputs inputs;
  inputs.mode = QuestionScreenMode::tavikExam;
  inputs.learningSessionType = "simulated_exam";
  auto model = std::make_shared<models::V2ExamModel>();
  model->id = 3;
  inputs.examModels = {model};
  inputs.questions = tagged(plainQuestions(3), model);
  auto& screen = show(h, inputs, &clock);
  const Gtk::Label& title = screen.clockLabel();
  EXPECT_TRUE(title.get_mapped());
  const std::size_t builds = screen.pageBuilds();
  // The steps add up: after 1 second the title reads 30:00, after 10 minutes and 1 second it reads
  // 20:00, and the last jump ends at 30 minutes and 2 seconds, which is past the limit.
  clock.advance(std::chrono::seconds(1));
  // Advancing the clock only makes the timers due. The loop has to run before the label shows the
  // new time.
  h.drain();
  EXPECT_EQ(title.get_text(), "30:00");
  clock.advance(std::chrono::minutes(10));
  h.drain();
  EXPECT_EQ(title.get_text(), "20:00");
  EXPECT_EQ(screen.pageBuilds(), builds) << "the clock changes its label only";
  h.screenshot("exam-clock");
  clock.advance(std::chrono::minutes(20) + std::chrono::seconds(1));
  ASSERT_TRUE(h.waitUntil([&] { return h.tryFind(intl::intl("Zeit ausgelaufen")) != nullptr; }));
  // The result is delivered as the time runs out, while the dialog is still open. It is marked as
  // an exam but not as finished, since the student didn't reach the end.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].finishedSession);
  EXPECT_TRUE(results[0].isExam);
  h.waitForFrame(4);
  h.screenshot("time-expired");
  h.pressKey(GDK_KEY_Escape);
  h.drain();
  EXPECT_TRUE(h.tryFind(intl::intl("Zeit ausgelaufen")) != nullptr) << "only its button closes it";
}

// Searches depth first and returns the first widget of the type that is on screen. A match that
// isn't mapped is passed over, but its children are still searched. The result is null when
// nothing fits, so callers can poll with it until a dialog has opened.
template <typename T>
T* findWidget(Gtk::Widget& root) {
  if (auto* match = dynamic_cast<T*>(&root); match && root.get_mapped()) return match;
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (auto* child : container->get_children())
      if (auto* found = findWidget<T>(*child)) return found;
  }
  return nullptr;
}

// The stored setting is on and the exam has to override it without changing it. That is why the
// test looks at the speakers, the switch and the stored state separately.
TEST_F(SessionScreen, aSimulatedExamKeepsReadAloudOffAndExplainsWhy) {
  run(questionScreenTtsProvider().set(true));
  ui_test::UiHarness h(1280, 720);
  QuestionSessionInputs inputs;
  inputs.mode = QuestionScreenMode::tavikExam;
  auto model = std::make_shared<models::V2ExamModel>();
  model->id = 3;
  inputs.examModels = {model};
  inputs.questions = tagged(plainQuestions(2), model);
  auto& screen = show(h, inputs);
  EXPECT_TRUE(screen.readAloudButtons().empty()) << "no speakers for a student without the voice assistant";
  screen.openReadAloudMenu();
  auto* host = toolkit::OverlayHost::of(screen);
  ASSERT_TRUE(h.waitUntil([&] { return findWidget<Gtk::Switch>(*host) != nullptr; }));
  auto* toggle = findWidget<Gtk::Switch>(*host);
  EXPECT_FALSE(toggle->get_active()) << "shown off whatever the setting";
  h.screenshot("read-aloud-menu");
  // Switching it on must open the explaining note in place of the menu. One open dialog afterwards
  // means that the menu has gone and the two aren't stacked.
  toggle->set_active(true);
  ASSERT_TRUE(h.waitUntil([&] { return h.tryFind(intl::intl("Hinweis")) != nullptr; }));
  EXPECT_EQ(host->openDialogs(), 1u) << "the menu closed before the note opened";
  EXPECT_TRUE(questionScreenTtsProvider().state()) << "the setting itself is left as it was";
  h.waitForFrame(4);
  h.screenshot("read-aloud-locked");
  host->closeDialog();
  run(questionScreenTtsProvider().set(false));
}

}  // namespace
}  // namespace question_test

namespace question_test {
namespace {

// How many opaque pixels of colour `rgb` the widget draws.
int pixelsDrawn(Gtk::Widget& widget, frame::Color rgb) {
  const int width = widget.get_allocated_width(), height = widget.get_allocated_height();
  // The widget is drawn once more into a picture in memory that starts fully transparent, so
  // nothing behind it in the window can be counted.
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
  gtk_widget_draw(widget.gobj(), Cairo::Context::create(surface)->cobj());
  // Cairo may still hold drawing back; the flush is required before the bytes are read directly.
  surface->flush();
  // The alpha is forced to opaque and only an exact match counts. A colour 0x80112233 is looked
  // for as 0xFF112233, and the blended pixels along a smooth edge are left out. Callers therefore
  // compare with a low minimum and not an exact number.
  const std::uint32_t wanted = 0xFF000000u | (rgb.argb & 0xFFFFFF);  // ARGB32 holds 0xAARRGGBB
  int count = 0;
  // Rows are found by the stride, which can be longer than four bytes times the width. Each pixel
  // is a 32-bit value in the machine's own byte order, so it can be compared as a number.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride())[x] == wanted) ++count;
  return count;
}

TEST_F(SessionScreen, theBookmarkMarksTheCurrentQuestionAndFollowsThePage) {
  // Remembered so that the last line of the test can put it back; the bundle is shared by whatever
  // runs afterwards in this process.
  const std::string programsBundle = assets::rootBundle().root();
  assets::useRootBundleForTesting(TAVIK_BUNDLE_DIR "/data");  // the pictures the program ships
  ui_test::UiHarness h(1280, 720);
  auto list = plainQuestions(2);
  // The questions are shared with the learning state, so clearing the mark here clears it for the
  // screen too. Marks loaded from the server would otherwise make the first checks depend on its
  // data.
  for (const auto& q : list) q->savedAt.reset();
  QuestionSessionInputs inputs;
  inputs.questions = tagged(list);
  inputs.shuffle = false;
  inputs.withAdditionalQuestions = false;
  auto& screen = show(h, inputs);
  auto* bookmark = screen.savedQuestionButton();
  ASSERT_NE(bookmark, nullptr);
  const auto first = screen.controller().page().question().question;
  EXPECT_EQ(bookmark->shownQuestion()->id, first->id);
  EXPECT_FALSE(bookmark->saved());
  // Our own still: the outline of the mark in the primary colour, not yet filled.
  const auto& scheme = frame::themeInForce().scheme;
  auto& still = bookmark->still();
  h.waitForFrame();
  EXPECT_TRUE(still.drawn());
  EXPECT_GT(pixelsDrawn(still, scheme.primary), 10);
  // The two colours tell the states apart: an outline in the primary colour without any container
  // colour is unmarked, and container colour inside it is marked.
  EXPECT_EQ(pixelsDrawn(still, scheme.primaryContainer), 0);

  // Marking: the learning state holds it at once, the animation plays for its time, the server
  // gets the moment. No runtime plays the animation here, so the filled still shows at once in
  // its place, never a blank button.
  h.click(intl::intl("Frage markieren"));
  // Checked straight after the click and without waiting, so the mark can't depend on the server's
  // reply. The request is awaited further down.
  EXPECT_TRUE(question(first->id)->savedAt.has_value());
  EXPECT_TRUE(bookmark->animationPlaying());
  EXPECT_NE(h.tryFind(intl::intl("Frage nicht mehr markieren")), nullptr);
  h.waitForFrame();
  ASSERT_TRUE(bookmark->animationPlaying());
  EXPECT_EQ(still.get_opacity(), 1.0);
  EXPECT_TRUE(still.drawn());
  EXPECT_GT(pixelsDrawn(still, scheme.primaryContainer), 20) << "the mark is filled";
  EXPECT_GT(pixelsDrawn(*bookmark, scheme.primaryContainer), 20) << "and the button shows it";
  h.screenshot("bookmarking");
  // The animation must end by itself within the limit. Its end and the request are awaited
  // separately because neither depends on the other.
  ASSERT_TRUE(h.waitUntil([&] { return !bookmark->animationPlaying(); }, 3000));
  ASSERT_TRUE(h.waitUntil([&] { return bodies("putV2StudentQuestionSave").size() == 1; }));
  EXPECT_TRUE(bodies("putV2StudentQuestionSave")[0].contains("saved_at"));
  h.screenshot("bookmarked");

  // The next page has its own bookmark, unmarked (the focus stays on the bookmark, whose Return is
  // its own: the right arrow goes on).
  h.pressKey(GDK_KEY_Right);
  ASSERT_TRUE(h.waitUntil([&] { return screen.controller().currentIndex() == 1; }));
  // Each page has its own button, so the pointer is fetched again after a page change; the old one
  // belongs to the page that was left.
  bookmark = screen.savedQuestionButton();
  ASSERT_NE(bookmark, nullptr);
  EXPECT_EQ(bookmark->shownQuestion()->id, list[1]->id);
  EXPECT_FALSE(bookmark->saved());

  // Back on the first page the mark is shown, and a press removes it without an animation.
  h.pressKey(GDK_KEY_Left);
  ASSERT_TRUE(h.waitUntil([&] { return screen.controller().currentIndex() == 0; }));
  // The press goes to the button of the page now shown, once it is on screen (the app bar follows
  // the page change in a later turn).
  ASSERT_TRUE(h.waitUntil([&] {
    auto* shown = screen.savedQuestionButton();
    return shown && shown->get_mapped() && shown->shownQuestion()->id == first->id && shown->saved();
  }));
  h.waitForFrame();
  bookmark = screen.savedQuestionButton();
  EXPECT_EQ(bookmark->get_tooltip_text(), intl::intl("Frage nicht mehr markieren"));
  // Pressed by position in its middle, so the press reaches exactly the button that was just
  // checked.
  h.clickAt(*bookmark, bookmark->get_allocated_width() / 2, bookmark->get_allocated_height() / 2);
  EXPECT_FALSE(question(first->id)->savedAt.has_value());
  EXPECT_FALSE(bookmark->animationPlaying());
  EXPECT_TRUE(h.waitUntil([&] { return requests("deleteV2StudentQuestionSave") == 1; }));
  assets::useRootBundleForTesting(programsBundle);
}

}  // namespace
}  // namespace question_test

namespace question_test {
namespace {

// Fixture for the official layout. The exam computer's mode and the layout option are kept outside
// the screen, so they are put back in the destructor, which also runs when an ASSERT has ended the
// test early.
class OfficialExam : public SessionScreen {
 protected:
  // The base part of the fixture is still alive while this body runs, so run() can be used here to
  // wait for the option to be stored.
  ~OfficialExam() override {
    frame::Exam::resetForTesting();
    run(frame::desktopLayoutOptionsProvider().setPreference(frame::DesktopLayoutOptions::ONLY_OFFICIAL_EXAM));
  }
  // Builds a session of three questions in fixed order: two with pictures, so that the second can
  // be decoded ahead, and a plain one last. The progress fraction of one third depends on this
  // number. It also sets the model member, which the tests compare the footer with.
  QuestionSessionInputs exam(QuestionScreenMode mode) {
    QuestionSessionInputs inputs;
    inputs.mode = mode;
    inputs.learningSessionType = "simulated_exam";
    inputs.shuffle = false;
    inputs.withAdditionalQuestions = false;
    model = provider.questionCatalogs.front()->examModels.front();
    inputs.examModels = {model};
    auto list = withPictures(2);
    list.push_back(plainQuestions(1).front());
    inputs.questions = tagged(list, model);
    return inputs;
  }
  std::string studentName() const { return provider.student->firstname + " " + provider.student->surname; }
  // Null until exam() has been called.
  ExamModelPtr model;
};

TEST_F(OfficialExam, showsTheExamComputersScreenAtFullHd) {
  ui_test::UiHarness h(1920, 1080);
  auto& screen = show(h, exam(QuestionScreenMode::officialExam));
  EXPECT_TRUE(screen.officialLayout());
  EXPECT_EQ(screen.layout(), QuestionLayout::official);
  EXPECT_EQ(screen.appBar(), nullptr) << "no app bar in the official exam";
  auto* view = screen.officialView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(pictureShown(h, screen));
  h.waitForFrame(2);
  // At 1920 by 1080 the scale is exactly 1, so the sizes that follow can be compared as plain
  // numbers without rounding.
  EXPECT_DOUBLE_EQ(view->sizes().scale, 1.0);
  EXPECT_DOUBLE_EQ(view->sizes().optionsHeight, 621.25);
  EXPECT_EQ(view->nextButton().get_allocated_width(), 80);
  EXPECT_EQ(view->nextButton().get_allocated_height(), 200);
  EXPECT_DOUBLE_EQ(view->questionLabel().fontSize(), 30);
  EXPECT_EQ(view->footer().candidate, studentName());
  EXPECT_EQ(view->footer().examModels, model->abbreviations.begin()->second);
  // Searching backwards from position 0 can match just at the start, so this means that the text
  // begins with the word and a space. The rest of the text comes from the catalog and isn't fixed
  // here.
  EXPECT_EQ(view->footer().catalog.rfind(intl::intl("Fragenkatalog") + " ", 0), 0u) << view->footer().catalog;
  ASSERT_NE(view->exitButton(), nullptr);
  ASSERT_GE(view->optionRows().size(), 2u);

  // An option row pressed twice: "X", then its number again.
  auto& row = *view->optionRows()[1];
  h.clickAt(row, 30, 30);
  // Options are indexed from 0 but numbered from 1 on screen: the row at index 1 shows "X" while
  // it is selected and "2" otherwise.
  EXPECT_EQ(view->optionMark(1), "X");
  EXPECT_TRUE(row.get_style_context()->has_class("selected"));
  h.clickAt(row, 30, 30);
  EXPECT_EQ(view->optionMark(1), "2");
  h.pressKey(GDK_KEY_1);
  EXPECT_EQ(screen.officialView()->optionMark(0), "X");
  h.waitForFrame(2);
  h.screenshot("official-exam");

  // The picture opens large in a dialog, and a tap on it closes it.
  auto* host = toolkit::OverlayHost::of(screen);
  ASSERT_NE(view->pictureButton(), nullptr);
  h.click(intl::intl("Bild vergrößern"));
  ASSERT_TRUE(h.waitUntil([&] { return host->openDialogs() == 1; }));
  h.waitForFrame(4);
  h.screenshot("official-picture");
  h.click(intl::intl("Bild schließen"));
  ASSERT_TRUE(h.waitUntil([&] { return host->openDialogs() == 0; }));

  // ">" goes on, to the picture decoded meanwhile; the progress bar counts the answered question.
  const ui::SimpleNetworkImage* ahead = screen.prefetchedPicture();
  ASSERT_NE(ahead, nullptr);
  // The point is the middle of the button, which was measured above as 80 by 200.
  h.clickAt(screen.officialView()->nextButton(), 40, 100);
  ASSERT_EQ(screen.controller().currentIndex(), 1u);
  EXPECT_EQ(screen.currentPicture(), ahead);
  // One of the three questions has been answered, so a page left with an answer counts and the
  // page now shown doesn't.
  EXPECT_DOUBLE_EQ(screen.officialView()->progressFraction(), 1.0 / 3.0);

  // Leaving asks first (outside the exam computer's mode, without a password).
  h.waitForFrame(2);
  h.clickAt(*screen.officialView()->exitButton(), 10, 10);
  ASSERT_TRUE(h.waitUntil([&] { return h.tryFind(intl::intl("Beenden")) != nullptr; }));
  h.screenshot("official-exit");
  h.click(intl::intl("Beenden"));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].finishedSession);
}

TEST_F(OfficialExam, theFooterNamesTheExamModelsOnceTheSessionRecordArrives) {
  // The delay opens a gap in which the page already shows but the session record is missing. It
  // grows with the slowdown factor so that slow builds still get to see that gap.
  server.setFault({{"route", "postV2StudentLearningSession"}, {"delayMs", 1500 * test_timing::kSlowdown}});
  ui_test::UiHarness h(1920, 1080);
  auto* host = Gtk::manage(new toolkit::OverlayHost());
  // The screen is put together by hand because show() waits for the session record, and the state
  // before its arrival is what matters here.
  auto* screen = Gtk::manage(new QuestionScreen(provider, exam(QuestionScreenMode::officialExam), options()));
  host->setContent(*screen);
  h.show(*host);
  ASSERT_TRUE(h.waitUntil([&] { return screen->officialView() != nullptr; }));
  ASSERT_EQ(screen->controller().learningSession(), nullptr) << "the page shows before the session exists";
  EXPECT_EQ(screen->officialView()->footer().examModels, "");
  // Kept to prove that the late record changes the footer of the existing page. A rebuilt page
  // would lose what the student had already entered.
  auto* view = screen->officialView();
  // The limit of 8000 lies well above the delay of 1500, and both are multiplied by the same
  // factor.
  ASSERT_TRUE(h.waitUntil([&] { return screen->controller().learningSession() != nullptr; }, 8000 * test_timing::kSlowdown));
  h.drain();
  EXPECT_EQ(screen->officialView(), view) << "the page is not rebuilt for it";
  EXPECT_EQ(view->footer().examModels, model->abbreviations.begin()->second);
  server.clearFaults();
}

// Three attempts to leave are answered from a list: wrong, wrong through the Escape key, then
// right. The exit dialog may appear after the third only, and cancelling it must leave the exam
// running without a result.
TEST_F(OfficialExam, onAnExamComputerOnlyTheRightPasswordLeadsToTheExitDialog) {
  // A linked computer: its session goes through the exam computer's routes.
  frame::Exam::setCode(server_test::kExamComputerToken);
  frame::Exam::setActivated(true);
  provider.examComputer->passwordPromptOnExamCancel = true;
  std::vector<bool> answers = {false, true};
  int asked = 0;
  // Returns the next entry of the list and counts the call. List and counter are captured by
  // reference, so the test can extend the list while the screen is up and can tell from the count
  // whether the password was asked for.
  ExamPasswordPrompt prompt = [&](Gtk::Widget&) -> async::Task<bool> {
    co_return answers[static_cast<std::size_t>(asked++)];
  };
  ui_test::UiHarness h(1920, 1080);
  auto& screen = show(h, exam(QuestionScreenMode::officialExam), nullptr, prompt);
  const std::string title = intl::intl("Prüfung abbrechen");
  h.waitForFrame(2);
  h.click(intl::intl("Prüfung verlassen"));
  ASSERT_TRUE(h.waitUntil([&] { return asked == 1; }));
  h.waitForFrame(2);
  EXPECT_EQ(h.tryFind(title), nullptr) << "a wrong password leaves the exam running";
  // The back key asks for the password as well.
  answers.insert(answers.begin() + 1, false);
  h.pressKey(GDK_KEY_Escape);
  ASSERT_TRUE(h.waitUntil([&] { return asked == 2; }));
  h.waitForFrame(2);
  EXPECT_EQ(h.tryFind(title), nullptr);
  h.click(intl::intl("Prüfung verlassen"));
  ASSERT_TRUE(h.waitUntil([&] { return h.tryFind(title) != nullptr; }));
  EXPECT_EQ(asked, 3);
  h.screenshot("exam-computer-exit");
  h.click(intl::intl("Abbrechen"));
  ASSERT_TRUE(h.waitUntil([&] { return toolkit::OverlayHost::of(screen)->openDialogs() == 0; }));
  EXPECT_TRUE(results.empty());

  // Without the setting the exit dialog comes at once.
  provider.examComputer->passwordPromptOnExamCancel = false;
  h.click(intl::intl("Prüfung verlassen"));
  ASSERT_TRUE(h.waitUntil([&] { return h.tryFind(title) != nullptr; }));
  EXPECT_EQ(asked, 3);
  h.click(intl::intl("Abbrechen"));
}

// Switches one open session from the official layout to the normal one and back. The answer
// selected with key 2 is the marker that must survive both changes.
TEST_F(OfficialExam, aSimulatedExamFollowsTheLayoutOptionAtOnce) {
  // Stored before the screen is built, so that the first page already comes up in the official
  // layout.
  run(frame::desktopLayoutOptionsProvider().setPreference(frame::DesktopLayoutOptions::ONLY_OFFICIAL_EXAM));
  ui_test::UiHarness h(1920, 1080);
  auto& screen = show(h, exam(QuestionScreenMode::tavikExam));
  ASSERT_TRUE(screen.officialLayout());
  ASSERT_NE(screen.officialView(), nullptr);
  EXPECT_EQ(screen.officialView()->exitButton(), nullptr) << "the exit button is the exam computer's";
  EXPECT_EQ(screen.officialView()->footer().candidate, studentName());
  ASSERT_NE(screen.appBar(), nullptr) << "the simulated exam keeps its clock";
  EXPECT_EQ(h.tryFind(intl::intl("Farbschema")), nullptr);
  EXPECT_NE(h.tryFind(intl::intl("Layout")), nullptr);
  h.pressKey(GDK_KEY_2);
  h.waitForFrame(2);
  h.screenshot("simulated-official");

  // "Normale Ansicht": the app bar gets its settings back and the page its normal layout, with
  // the selection kept.
  screen.openLayoutMenu();
  h.waitForFrame(2);
  h.click(intl::intl("Normale Ansicht"));
  ASSERT_TRUE(h.waitUntil([&] { return !screen.officialLayout() && screen.officialView() == nullptr; }));
  EXPECT_EQ(screen.layout(), QuestionLayout::pictureAndQuestion);
  ASSERT_TRUE(h.waitUntil([&] { return h.tryFind(intl::intl("Farbschema")) != nullptr; }));
  EXPECT_TRUE(screen.clockLabel().get_mapped());
  // Key 2 selected the answer at index 1. The selection belongs to the controller's page and not
  // to the widgets, so it outlives the view that was replaced.
  EXPECT_TRUE(screen.controller().page().selection()[1]);
  h.waitForFrame(4);
  h.screenshot("simulated-normal");

  EXPECT_EQ(toolkit::OverlayHost::of(screen)->openDialogs(), 0u) << "the menu closed with the change";

  // And back: the option was stored and shows at once.
  run(frame::desktopLayoutOptionsProvider().setPreference(frame::DesktopLayoutOptions::ONLY_OFFICIAL_EXAM));
  ASSERT_TRUE(h.waitUntil([&] { return screen.officialView() != nullptr; }));
  EXPECT_EQ(screen.officialView()->optionMark(1), "X");
  EXPECT_EQ(h.tryFind(intl::intl("Farbschema")), nullptr);
  EXPECT_NE(screen.savedQuestionButton(), nullptr);
}

// Outside the official layout the picture opens as a route of its own and not as a dialog. That
// needs a navigator around the screen, which show() doesn't provide, so the widgets are assembled
// here.
TEST_F(SessionScreen, thePictureOpensFullScreenAndATapClosesIt) {
  ui_test::UiHarness h(1280, 720);
  QuestionSessionInputs inputs;
  inputs.questions = tagged(withPictures(2));
  inputs.shuffle = false;
  auto* host = Gtk::manage(new toolkit::OverlayHost());
  auto* navigator = Gtk::manage(new toolkit::Navigator());
  host->setContent(*navigator);
  QuestionScreen* screen = nullptr;
  // The screen comes into being when the route builds its content. The pointer is null until then,
  // so the wait below tests it first.
  navigator->push(std::make_unique<toolkit::FadeRoute>([&] {
    screen = Gtk::manage(new QuestionScreen(provider, inputs, options()));
    return screen;
  }));
  h.show(*host);
  ASSERT_TRUE(h.waitUntil([&] { return screen && screen->pageView() && !navigator->isTransitioning(); }));
  ASSERT_TRUE(pictureShown(h, *screen));
  const auto question = screen->controller().page().question().question;
  h.click(intl::intl("Bild vergrößern"));
  // The depth changes before the fade has ended, so both are awaited; a click during the
  // transition might not reach the new page.
  ASSERT_TRUE(h.waitUntil([&] { return navigator->depth() == 2 && !navigator->isTransitioning(); }));
  auto* view = findWidget<tavik::DesktopFullscreenImageView>(*navigator);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->image().currentAddress(), question->image->url);
  ASSERT_TRUE(h.waitUntil([&] { return view->image().phase() == ui::SimpleNetworkImage::Phase::shown; }));
  EXPECT_NE(h.tryFind(screen->controller().page().content()->question), nullptr) << "titled with the question";
  h.waitForFrame(2);
  h.screenshot("fullscreen-picture");
  h.click(intl::intl("Bild schließen"));
  ASSERT_TRUE(h.waitUntil([&] { return navigator->depth() == 1 && !navigator->isTransitioning(); }));
  EXPECT_EQ(screen->controller().currentIndex(), 0u) << "the session goes on where it was";
}

// The mode is checked three ways: on when the screen opens, following the setting while it is
// open, and given back when the screen leaves its window although the setting is still on.
TEST_F(SessionScreen, focusModeShowsOnlyTheSessionWhileItIsOn) {
  run(questionScreenFocusModeProvider().set(true));
  ui_test::UiHarness h(1280, 720);
  QuestionSessionInputs inputs;
  inputs.questions = tagged(plainQuestions(2));
  auto& screen = show(h, inputs);
  EXPECT_EQ(screen.systemUiMode(), SystemUiMode::immersiveSticky);
  run(questionScreenFocusModeProvider().set(false));
  EXPECT_TRUE(h.waitUntil([&] { return screen.systemUiMode() == SystemUiMode::edgeToEdge; }));
  run(questionScreenFocusModeProvider().set(true));
  EXPECT_TRUE(h.waitUntil([&] { return screen.systemUiMode() == SystemUiMode::immersiveSticky; }));
  // A screen that leaves its window gives the window back.
  screen.reference();
  static_cast<Gtk::Container*>(screen.get_parent())->remove(screen);
  EXPECT_EQ(screen.systemUiMode(), SystemUiMode::edgeToEdge);
  screen.unreference();
  run(questionScreenFocusModeProvider().set(false));
}

}  // namespace
}  // namespace question_test

namespace question_test {
namespace {

// Looks a page up by its index in the session and returns a copy, or nothing when that page isn't
// built ahead. The view and picture pointers in the copy still refer to the screen's own widgets.
std::optional<QuestionScreen::PageAhead> aheadAt(const std::vector<QuestionScreen::PageAhead>& pages, std::size_t index) {
  for (const auto& page : pages)
    if (page.index == index) return page;
  return std::nullopt;
}

// Reads the first answer in the post, which is enough here because each post carries one.
std::int64_t postedAnswerId(const boost::json::object& post) {
  return post.at("answers").as_array().at(0).as_object().at("question_id").as_int64();
}

// In training the page ahead is the very next one. Comparing widget pointers and the build count
// shows that the key press only brings the waiting page to the front.
TEST_F(SessionScreen, trainingBuildsTheNextPageWhileTheStudentReadsAndTheKeyOnlyShowsIt) {
  ui_test::UiHarness h(1280, 720);
  QuestionSessionInputs inputs;
  inputs.questions = tagged(withPictures(3));
  auto& screen = show(h, inputs, &clock);

  // After the first page's frame, the next page is built behind it with its picture decoded.
  ASSERT_TRUE(h.waitUntil([&] {
    const auto next = aheadAt(screen.pagesAhead(), 1);
    // The page can be there before its picture, and the picture before it is decoded, so the three
    // conditions are tested in this order.
    return next && next->picture && next->picture->phase() != ui::SimpleNetworkImage::Phase::loading;
  }));
  EXPECT_NE(aheadAt(screen.pagesAhead(), 1)->picture->phase(), ui::SimpleNetworkImage::Phase::failed);
  EXPECT_FALSE(aheadAt(screen.pagesAhead(), 2).has_value()) << "only the next page";
  h.waitForFrame(2);
  Gtk::Widget* next = aheadAt(screen.pagesAhead(), 1)->view;
  EXPECT_FALSE(next->get_mapped());

  // Answered, revealed and on: the page built ahead is shown, nothing is built for it, and it
  // takes the keys.
  const std::size_t builds = screen.pageBuilds();
  // The 1 selects, the first Space reveals and the second goes on, so three keys make up one
  // training page.
  h.pressKey(GDK_KEY_1);
  h.pressKey(GDK_KEY_space);
  clock.advance(std::chrono::seconds(4));
  h.pressKey(GDK_KEY_space);
  ASSERT_EQ(screen.controller().currentIndex(), 1u);
  EXPECT_EQ(screen.pageWidget(), next);
  EXPECT_EQ(screen.pageBuilds(), builds);
  EXPECT_TRUE(next->get_mapped());
  ASSERT_NE(h.focused(), nullptr);
  // The keyboard focus must move into the new page as well; a page that was built out of sight
  // can't have held it.
  EXPECT_TRUE(h.focused()->is_ancestor(*next));
  EXPECT_FALSE(screen.controller().page().revealed());
  h.pressKey(GDK_KEY_1);
  EXPECT_TRUE(screen.controller().page().selection()[0]) << "the keys reach the page shown";
  ASSERT_TRUE(h.waitUntil([&] { return aheadAt(screen.pagesAhead(), 2).has_value(); })) << "and the one after it is built";
  h.waitForFrame(2);
  h.screenshot("second-page-shown-from-ahead");

  // Back to the first page: built anew; the page ahead is the next one.
  h.pressKey(GDK_KEY_Left);
  ASSERT_EQ(screen.controller().currentIndex(), 0u);
  // Page 2 was built ahead since the count was taken, yet the count rises by one only. It covers
  // pages built as they become current and leaves out those built ahead.
  EXPECT_EQ(screen.pageBuilds(), builds + 1);
  ASSERT_TRUE(h.waitUntil([&] { return aheadAt(screen.pagesAhead(), 1).has_value(); }));
  EXPECT_FALSE(aheadAt(screen.pagesAhead(), 2).has_value());
}

// An exam builds the page after next, so page 1 is still built on its turn while page 2 waits
// behind it. The clock is moved by hand to prove that the hidden waiting time isn't charged to the
// student.
TEST_F(SessionScreen, anExamBuildsThePageTwoAheadOutOfSightAndShowsItWhenItsTurnComes) {
  // Keeps the exam in the normal layout. The last line of the test stores the official option
  // again for the tests that follow.
  run(frame::desktopLayoutOptionsProvider().setPreference(frame::DesktopLayoutOptions::NEVER));
  ui_test::UiHarness h(1280, 720);
  QuestionSessionInputs inputs;
  inputs.mode = QuestionScreenMode::tavikExam;
  inputs.learningSessionType = "simulated_exam";
  auto model = std::make_shared<models::V2ExamModel>();
  model->id = 3;
  inputs.examModels = {model};
  inputs.questions = tagged(withPictures(4), model);
  auto& screen = show(h, inputs, &clock);
  const auto& questions = screen.controller().questions();

  // While page 0 shows, page 2 is built behind it: laid out at the page's size, its picture
  // decoded, and never shown.
  ASSERT_TRUE(h.waitUntil([&] {
    const auto two = aheadAt(screen.pagesAhead(), 2);
    return two && two->picture && two->picture->phase() != ui::SimpleNetworkImage::Phase::loading;
  }));
  EXPECT_FALSE(aheadAt(screen.pagesAhead(), 1).has_value()) << "only the page two ahead is built";
  EXPECT_NE(aheadAt(screen.pagesAhead(), 2)->picture->phase(), ui::SimpleNetworkImage::Phase::failed);
  h.waitForFrame(2);
  Gtk::Widget* two = aheadAt(screen.pagesAhead(), 2)->view;
  // The hidden page already has the size of the visible one, so showing it needs no new layout,
  // although it isn't mapped yet.
  EXPECT_EQ(two->get_allocated_width(), screen.pageWidget()->get_allocated_width());
  EXPECT_EQ(two->get_allocated_height(), screen.pageWidget()->get_allocated_height());
  EXPECT_FALSE(two->get_mapped());
  h.screenshot("page-one-with-page-three-behind");

  // Page 0 answered by keyboard: page 1 is built as it becomes current, page 2 stays behind and
  // page 3 joins it.
  const std::size_t builds = screen.pageBuilds();
  h.pressKey(GDK_KEY_1);
  // In an exam nothing is revealed, so a single Space after the selection moves on, unlike in
  // training.
  h.pressKey(GDK_KEY_space);
  ASSERT_EQ(screen.controller().currentIndex(), 1u);
  EXPECT_EQ(screen.pageBuilds(), builds + 1);
  ASSERT_TRUE(h.waitUntil([&] { return aheadAt(screen.pagesAhead(), 3).has_value(); }));
  ASSERT_TRUE(aheadAt(screen.pagesAhead(), 2).has_value());
  EXPECT_EQ(aheadAt(screen.pagesAhead(), 2)->view, two) << "kept until its turn";

  // Five seconds on page 1, then page 2 shows: the view built ahead, now taking the keys, and its
  // answer time counted from the moment it showed.
  clock.advance(std::chrono::seconds(5));
  h.pressKey(GDK_KEY_1);
  h.pressKey(GDK_KEY_space);
  ASSERT_EQ(screen.controller().currentIndex(), 2u);
  EXPECT_EQ(screen.pageWidget(), two) << "the view built ahead is the page now";
  // Page 3 was built ahead in the meantime and doesn't count either, so the one build is still
  // that of page 1.
  EXPECT_EQ(screen.pageBuilds(), builds + 1) << "nothing was built for it";
  EXPECT_TRUE(two->get_mapped());
  ASSERT_NE(h.focused(), nullptr);
  EXPECT_TRUE(h.focused()->is_ancestor(*two));
  EXPECT_FALSE(aheadAt(screen.pagesAhead(), 2).has_value());
  clock.advance(std::chrono::seconds(3));
  h.pressKey(GDK_KEY_1);
  EXPECT_TRUE(screen.controller().page().selection()[0]);
  h.waitForFrame(2);
  h.screenshot("page-three-shown");
  h.pressKey(GDK_KEY_space);
  ASSERT_EQ(screen.controller().currentIndex(), 3u);

  // Three posts for pages 0 to 2. Page 3 is only shown, and no answer is given on it.
  ASSERT_TRUE(waitFor([&] { return bodies("postV2StudentQuestionAnswers").size() == 3; }));
  // Keyed by question, so the order in which the posts arrive doesn't matter.
  std::map<std::int64_t, double> answerTimes;
  for (const auto& post : bodies("postV2StudentQuestionAnswers"))
    answerTimes[postedAnswerId(post)] =
        post.at("answers").as_array().at(0).as_object().at("answer_time_seconds").to_number<double>();
  EXPECT_DOUBLE_EQ(answerTimes.at(questions[1].question->id), 5.0);
  // The page was built while page 0 showed, before the 5 seconds on page 1. Counted from then its
  // time would be 5 + 3 = 8 seconds; counted from when it appeared it is 3.
  EXPECT_DOUBLE_EQ(answerTimes.at(questions[2].question->id), 3.0) << "not from when it was built";
  run(frame::desktopLayoutOptionsProvider().setPreference(frame::DesktopLayoutOptions::ONLY_OFFICIAL_EXAM));
}

// Runs the main loop until the panel rests (no drag, no animation).
bool panelResting(ui_test::UiHarness& h, toolkit::SlidingUpPanel& panel) {
  return h.waitUntil([&] { return !panel.isAnimating() && !panel.isDragging(); });
}

// Height of the widget's upper edge measured from the top of the area. The two must be in the same
// window for the translation to work.
int topIn(Gtk::Widget& widget, Gtk::Widget& area) {
  int x = 0, y = 0;
  widget.translate_coordinates(area, 0, 0, x, y);
  return y;
}

// Follows the panel through its resting places: the start position under the picture, collapsed at
// 0, fully open at 1, and wherever a drag leaves it. Then it turns to a question without a
// picture, whose panel behaves differently.
TEST_F(SessionScreen, inAPortraitWindowTheQuestionSlidesUpOverThePicture) {
  ui_test::UiHarness h(800, 1000);
  std::vector<QuestionPtr> list = withPictures(1);
  // Adds the first question without a picture. It has to be free of additional questions like the
  // pictured one, so that index 1 is certain to be this question.
  for (const auto& q : provider.questionCalculator.catalogQuestions())
    if (!q->image && !q->additionalQuestionID && !provider.questionCalculator.isAdditionalQuestion(*q)) {
      list.push_back(q);
      break;
    }
  ASSERT_EQ(list.size(), 2u);
  QuestionSessionInputs inputs;
  inputs.questions = tagged(list);
  inputs.withAdditionalQuestions = false;
  auto& screen = show(h, inputs);
  ASSERT_EQ(screen.layout(), QuestionLayout::panel);
  QuestionPanelLayout* panel = screen.panelLayout();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(pictureShown(h, screen));
  ASSERT_TRUE(panelResting(h, *panel));
  h.waitForFrame(2);

  // At the start the picture stands at the window's width and the panel begins right under it.
  ui::SimpleNetworkImage* picture = screen.currentPicture();
  ASSERT_NE(picture, nullptr);
  Gtk::Widget& surface = panel->panelSurface();
  EXPECT_TRUE(panel->snapping());
  // One pixel of tolerance covers the rounding of computed sizes to whole pixels.
  EXPECT_NEAR(picture->get_allocated_width(), panel->get_allocated_width(), 1);
  EXPECT_NEAR(topIn(surface, *panel), picture->get_allocated_height(), 1);
  EXPECT_NEAR(surface.get_allocated_height(), panel->panelHeight(), 1);
  h.screenshot("panel-start");

  // The picture is a control: Enter on it collapses the panel and the picture fills the height
  // above it, wider than the window, to be panned across.
  h.tabTo(intl::intl("Bild vergrößern"));
  h.pressKey(GDK_KEY_Return);
  ASSERT_TRUE(panelResting(h, *panel));
  EXPECT_EQ(panel->position(), 0.0);
  // The position is final before the widgets have been given their new sizes, so a frame has to
  // pass before they are measured.
  h.waitForFrame(2);
  EXPECT_NEAR(surface.get_allocated_height(), panel->minHeight(), 1);
  // The picture takes what the collapsed panel leaves: the full height less the panel's minimum.
  EXPECT_NEAR(picture->get_allocated_height(), panel->get_allocated_height() - panel->minHeight(), 1);
  EXPECT_GT(picture->get_allocated_width(), panel->get_allocated_width());
  // The answer keys hold whatever the panel does.
  h.pressKey(GDK_KEY_1);
  EXPECT_TRUE(screen.controller().page().selection()[0]);
  h.screenshot("panel-collapsed");

  // Enter again opens it all the way.
  h.pressKey(GDK_KEY_Return);
  ASSERT_TRUE(panelResting(h, *panel));
  EXPECT_EQ(panel->position(), 1.0);
  h.waitForFrame(2);
  EXPECT_NEAR(surface.get_allocated_height(), panel->maxHeight(), 1);
  h.screenshot("panel-open");

  // Dragged down with the pointer, it moves and, released, rests on one of its stops.
  std::vector<std::pair<double, double>> stroke;
  // Thirteen points straight down from 20 to 260 in the middle of the 800 wide window, a drag of
  // 240 pixels on the panel itself.
  for (int y = 20; y <= 260; y += 20) stroke.emplace_back(400, y);
  ui_test::drawStroke(surface, stroke);
  ASSERT_TRUE(panelResting(h, *panel));
  EXPECT_LT(panel->position(), 1.0);
  // Where the panel comes to rest depends on the drag, so any of the three stops is accepted. The
  // small tolerance allows for an animation that ends a rounding error away from its target.
  const double stops[] = {0.0, panel->sizes().startPosition, 1.0};
  EXPECT_TRUE(std::any_of(std::begin(stops), std::end(stops), [&](double stop) {
    return std::abs(stop - panel->position()) < 1e-6;
  })) << panel->position();

  // A question without a picture: the placeholder centred in the space above the panel, which
  // does not snap.
  h.pressKey(GDK_KEY_Right);
  ASSERT_EQ(screen.controller().currentIndex(), 1u);
  // The next page has a panel of its own, so the old pointer must not be used any further.
  panel = screen.panelLayout();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panelResting(h, *panel));
  h.waitForFrame(2);
  EXPECT_FALSE(panel->snapping());
  Gtk::Widget* placeholder = panel->placeholder();
  ASSERT_NE(placeholder, nullptr);
  const int above = topIn(*placeholder, *panel);
  // What is left between placeholder and panel: the panel's top less the space above less the
  // placeholder's height. With the panel at 600 and a placeholder 200 high starting at 200, 200
  // remain below, so it is centred.
  const int below = topIn(panel->panelSurface(), *panel) - above - placeholder->get_allocated_height();
  EXPECT_NEAR(above, below, 2);
  int x = 0, y = 0;
  placeholder->translate_coordinates(*panel, 0, 0, x, y);
  EXPECT_NEAR(x + placeholder->get_allocated_width() / 2.0, panel->get_allocated_width() / 2.0, 2);
  h.screenshot("panel-without-picture");
}

}  // namespace
}  // namespace question_test
