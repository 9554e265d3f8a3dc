// The round page against the real platform server: the poll (never two at once, stopped at the
// reveal, as the server's request counts show), the submission and its failures, and in a real
// window a student's whole round with screenshots of every state in the light and the dark theme.
#include "screens/live_voting/live_voting_screen.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>

#include <filesystem>
#include <unistd.h>

#include "frame/routes.h"
#include "frame/theme.h"
#include "live_voting_support.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/live_voting/live_voting_leaderboard.h"
#include "screens/live_voting/live_voting_list.h"
#include "screens/live_voting/live_voting_points_chart.h"
#include "screens/live_voting/live_voting_question_card.h"
#include "widgets/questions/question_view_controls.h"
#include "ui/preferences/preference.h"

namespace live_voting {
namespace {

using live_voting_test::display;
using live_voting_test::pumpFor;
using live_voting_test::pumpUntil;
using live_voting_test::requestsOf;
namespace bj = boost::json;

// Lets a test or a fixture call an asynchronous function like an ordinary one: it returns once the
// task is done, with the task's result.
template <typename T>
T run(async::Task<T> task) {
  return async::runUntilDone(std::move(task));
}

// Dialogs are answered by the test.
class RecordingUi : public RoundUi {
 public:
  // Records the question first, then either agrees within the call or, with confirmAll off, does
  // nothing, which is what a cancelled dialog amounts to.
  void confirmSubmit(const std::string& text, std::function<void()> confirm) override {
    questions.push_back(text);
    if (confirmAll) confirm();
  }
  void showError(const std::string& message) override { errors.push_back(message); }
  std::vector<std::string> questions, errors;
  bool confirmAll = true;
};

class LiveRound : public ::testing::Test {
 protected:
  // The members are built in the order of their declaration, not of this list: the server has to
  // run before the executor signs in to it, and the API needs the executor.
  LiveRound() : executor(server_test::signedInExecutor(server)), api(executor) { display(); }
  // The request stamps are not part of the fixture and would outlive it, so they are reset between
  // tests.
  ~LiveRound() override { network::resetRequestStamps(); }

  // Moves the round on by one state on the server: the first call closes it, the second reveals
  // it. The controller hears nothing of this until its next load. A failed ASSERT ends only this
  // helper, not the calling test.
  void advance(const char* round = "lv-round-1") {
    ASSERT_EQ(server.post(std::string("__control/voting/rounds/") + round + "/advance", "").status, 200u);
  }
  // One poll period, then until its load has ended.
  void tick(LiveVotingRoundController& c) {
    // Time stands still unless a test moves it, so polls happen exactly where a test asks for
    // them.
    clock.advance(kPollPeriod);
    ASSERT_TRUE(pumpUntil([&] { return !c.loading(); }));
  }

  server_test::ServerProcess server;
  std::shared_ptr<network::DioParser> executor;
  provider::LiveVotingApi api;
  async::ManualClock clock;
  RecordingUi ui;
};

TEST_F(LiveRound, pollsEveryTwoSecondsOneAtATimeAndStopsAtTheReveal) {
  LiveVotingRoundController c("lv-round-1", api, ui, clock);
  c.start();
  ASSERT_TRUE(pumpUntil([&] { return c.round() != nullptr && !c.loading(); }));
  EXPECT_EQ(c.body(), RoundBody::answer);
  EXPECT_TRUE(c.polling());
  // The first load goes out on start(), without waiting for a poll period.
  EXPECT_EQ(requestsOf(server, "getLiveVotingRound"), 1);

  // A slow answer: the ticks while it runs send nothing.
  server.setFault(bj::object{{"route", "getLiveVotingRound"}, {"delayMs", 1500}, {"times", 1}});
  clock.advance(kPollPeriod);
  // The slow request must really be running before the clock moves on, otherwise the next two
  // ticks would not test the overlap.
  ASSERT_TRUE(pumpUntil([&] { return c.loading(); }));
  clock.advance(kPollPeriod);
  clock.advance(kPollPeriod);
  ASSERT_TRUE(pumpUntil([&] { return !c.loading(); }));
  // One first load and the slow poll. The two ticks during it are dropped, not queued, or the
  // count would rise once the answer is in.
  EXPECT_EQ(requestsOf(server, "getLiveVotingRound"), 2);

  // A failed poll keeps the round.
  server.setFault(bj::object{{"route", "getLiveVotingRound"}, {"drop", true}, {"times", 1}});
  tick(c);
  EXPECT_EQ(c.body(), RoundBody::answer);
  // A load error is for a page that has no round to show. Here the student keeps the questions and
  // can go on choosing.
  EXPECT_FALSE(c.loadError());

  advance();
  tick(c);
  // Closed but not revealed: there is nothing left to answer, yet polling has to go on, since the
  // next poll is how the page learns of the reveal.
  EXPECT_EQ(c.body(), RoundBody::waiting);
  EXPECT_TRUE(c.polling());
  advance();
  tick(c);
  EXPECT_EQ(c.body(), RoundBody::result);
  EXPECT_FALSE(c.polling());
  // Taken after the reveal has been loaded, so any later difference is a request that should not
  // have been sent.
  const std::int64_t atReveal = requestsOf(server, "getLiveVotingRound");
  for (int i = 0; i < 3; ++i) clock.advance(kPollPeriod);
  pumpFor(300);  // gives a stray request the time to arrive
  EXPECT_EQ(requestsOf(server, "getLiveVotingRound"), atReveal);
}

TEST_F(LiveRound, togglingAndSubmittingSendEveryQuestionAndAskOnlyWhenSomethingIsMissing) {
  LiveVotingRoundController c("lv-round-1", api, ui, clock);
  c.start();
  ASSERT_TRUE(pumpUntil([&] { return c.round() != nullptr && !c.loading(); }));
  // The third option is switched on and off again, so only the first stays ticked. The two calls
  // after that must change nothing: an index of 3 is past the three options, and 4711 is no
  // question of this round.
  c.toggle(10009, 0);
  c.toggle(10009, 2);
  c.toggle(10009, 2);
  c.toggle(10009, 3);  // beyond the options: nothing
  c.toggle(4711, 0);   // not in the round: nothing
  EXPECT_EQ(c.selections().at(10009), (std::vector<bool>{true, false, false}));
  // Only touched questions have an entry; the ignored id must not have created one.
  EXPECT_EQ(c.selections().size(), 1u);
  c.setQuestionIndex(9);
  // An index past the end is limited to the last question: 9 becomes 2 with three questions.
  EXPECT_EQ(c.questionIndex(), 2u);

  // Declining first shows that the question comes before the request: submitting() stays false and
  // the choices survive for the second try.
  ui.confirmAll = false;
  c.submit();
  EXPECT_EQ(ui.questions, (std::vector<std::string>{"Bei 2 von 3 Fragen hast du nichts ausgewählt. Trotzdem abgeben?"}));
  EXPECT_FALSE(c.submitting());
  ui.confirmAll = true;
  c.submit();
  ASSERT_TRUE(pumpUntil([&] { return !c.submitting() && c.round()->mine; }));
  EXPECT_EQ(c.body(), RoundBody::waiting);
  // Held in a local, because the reference from back() must not outlive the array.
  const bj::array writes = server.writes();
  // Questions without an entry are still sent, with a full list of false values, and in the order
  // of the round. The server thus gets an answer for each of the three questions.
  EXPECT_EQ(json::write(writes.back().at("body")), R"({"answers":[{"questionId":10009,"selected":[true,false,false]},)"
                                                   R"({"questionId":10012,"selected":[false,false,false]},)"
                                                   R"({"questionId":10016,"selected":[false,false,false]}]})");
}

// A question announcing 100 million options (a broken or hostile server) is answered and shown
// with at most provider::kMaxAnswerOptions: the announced count never sizes what is allocated.
TEST_F(LiveRound, aQuestionAnnouncingMillionsOfOptionsIsClampedToAFew) {
  // Replaces the server's whole answer while keeping status 200, so the round passes through the
  // normal loading path.
  server.setFault({{"route", "getLiveVotingRound"},
                   {"status", 200},
                   {"body", bj::parse(R"({"id": "lv-round-1", "courseLessonId": "l", "courseId": "",
                                           "startedAt": "2026-12-15T08:00:00Z", "open": true,
                                           "questions": [{"id": 7, "number": 3, "answers": 100000000}]})")}});
  LiveVotingRoundController c("lv-round-1", api, ui, clock);
  c.start();
  ASSERT_TRUE(pumpUntil([&] { return c.round() != nullptr && !c.loading(); }));
  // The reference points into the controller's current round. It stays valid here because the
  // clock is not moved and so no poll replaces the round.
  const auto& question = *c.round()->questions.at(0);
  const auto most = static_cast<std::size_t>(provider::kMaxAnswerOptions);
  EXPECT_EQ(c.flagsOf(question).size(), most);
  // The last index inside the limit is accepted and the one after it is not, which pins the limit
  // from both sides.
  c.toggle(7, most - 1);
  c.toggle(7, most);  // beyond the clamp: nothing
  ASSERT_EQ(c.selections().at(7).size(), most);
  EXPECT_TRUE(c.selections().at(7).back());
  // The texts and the flags unpacked from bits are sized separately from the controller's
  // selections, so each has to keep the limit itself.
  EXPECT_EQ(answerTexts(question, nullptr, nullptr).size(), most);
  EXPECT_EQ(provider::flagsOfBits(1, question.answers).size(), most);
}

TEST_F(LiveRound, aSubmissionToAClosedRoundSaysSoAndShowsTheClosedRound) {
  LiveVotingRoundController c("lv-round-1", api, ui, clock);
  c.start();
  ASSERT_TRUE(pumpUntil([&] { return c.round() != nullptr && !c.loading(); }));
  // One choice for every question, so that no confirmation comes up and the submission goes
  // straight out.
  for (std::int64_t id : {10009, 10012, 10016}) c.toggle(id, 0);
  // The round closes on the server without a poll in between, so the controller still takes it for
  // open and sends the answers.
  advance();
  c.submit();
  // Waits for the reload that follows the refusal: only then does the controller hold the closed
  // round.
  ASSERT_TRUE(pumpUntil([&] { return !c.submitting() && !c.loading() && !c.round()->open; }));
  EXPECT_EQ(ui.questions.size(), 0u);
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"Das Live-Voting ist bereits beendet."}));
  EXPECT_EQ(c.body(), RoundBody::waiting);
  // The refused choices must not be shown as if they had been handed in.
  EXPECT_EQ(c.round()->mine, nullptr);
}

TEST_F(LiveRound, otherFailedSubmissionsKeepTheChoicesForAnotherTry) {
  LiveVotingRoundController c("lv-round-1", api, ui, clock);
  c.start();
  ASSERT_TRUE(pumpUntil([&] { return c.round() != nullptr && !c.loading(); }));
  for (std::int64_t id : {10009, 10012, 10016}) c.toggle(id, 1);
  // The connection is dropped for one request only, so the second submission below reaches the
  // server.
  server.setFault(bj::object{{"route", "postLiveVotingAnswers"}, {"drop", true}, {"times", 1}});
  c.submit();
  ASSERT_TRUE(pumpUntil([&] { return !c.submitting(); }));
  EXPECT_EQ(ui.errors,
            (std::vector<std::string>{"Keine Verbindung. Bitte prüfe deine Internetverbindung und versuche es erneut."}));
  EXPECT_EQ(c.body(), RoundBody::answer);
  // The choices must outlast the failure; the second submit() is called without ticking anything
  // again.
  EXPECT_EQ(c.selections().at(10016), (std::vector<bool>{false, true, false}));
  c.submit();
  ASSERT_TRUE(pumpUntil([&] { return !c.submitting() && c.round()->mine; }));
}

TEST_F(LiveRound, aControllerThatGoesWhileItsLoadRunsLeavesNothingBehind) {
  // No "times" here: the delay applies to each load, so the answer is certain to arrive after the
  // controller has gone.
  server.setFault(bj::object{{"route", "getLiveVotingRound"}, {"delayMs", 500}});
  {
    // The inner block ends the controller's life while its request is still running.
    LiveVotingRoundController c("lv-round-1", api, ui, clock);
    c.start();
    ASSERT_TRUE(pumpUntil([&] { return c.loading(); }));
  }
  // Longer than the 500 ms delay, so the late answer arrives and would reach the destroyed
  // controller if the load were still tied to it.
  pumpFor(700);
  // The same check for the poll timer: the clock outlives the controller, and a callback left on
  // it would run now.
  clock.advance(kPollPeriod);
  EXPECT_TRUE(ui.errors.empty());
}

// ---------------------------------------------------------------- in a real window

class LiveRoundPages : public ::testing::Test {
 protected:
  // In microseconds: 1,797,336,000 seconds since 1970 times 1,000,000.
  static constexpr std::int64_t kNow = 1'797'336'000'000'000;  // 15 Dec 2026, noon UTC

  static void SetUpTestSuite() {
    display();
    // The process id keeps test processes running side by side from sharing one preference file.
    // Ids are reused, hence the removal of a leftover directory.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("live-voting-test-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(dir);
    // Has to come before init(), so that the preferences are read from the temporary directory and
    // secrets stay in memory.
    ui::Preference::resetForTesting({dir + "/preferences.json", std::make_shared<ui::MemorySecretStore>()});
    run(ui::Preference::init());
  }

  // The comma expression sets the wall clock before the provider is built from it, and then passes
  // the executor on. This works because the clock and the executor are declared ahead of the
  // provider.
  LiveRoundPages()
      : executor(server_test::signedInExecutor(server)), provider((wall.setWallTime(kNow), executor), wall), api(executor) {}

  void SetUp() override {
    themes.apply(frame::buildLightTheme());
    frame::AppNavigator::setNavigator(&navigator);
    // Student, languages and catalogues are loaded before a page opens, so the question cards can
    // show catalogue texts from their first build.
    run(provider.getV2Student());
    run(provider.getV2Languages());
    run(provider.getV2StudentQuestionCatalogs());
    // A page at the bottom of the stack, so that a test can pop the round page and still have one
    // to show.
    navigator.push(
        std::make_unique<toolkit::FadeRoute>([]() -> Gtk::Widget* { return Gtk::manage(new Gtk::Label("Start")); }));
    host.setContent(navigator);
    display().show(host);
    settle();
  }
  void TearDown() override {
    // The navigator is a member and goes with the fixture; the global pointer to it has to be
    // cleared first.
    frame::AppNavigator::setNavigator(nullptr);
    // The window is shared by the tests, so the host is taken out of it before the host is
    // destroyed.
    display().window().remove();
    network::resetRequestStamps();
  }

  void advance(const char* round) {
    ASSERT_EQ(server.post(std::string("__control/voting/rounds/") + round + "/advance", "").status, 200u);
  }
  void settle() { display().settle(navigator, 3); }
  LiveVotingScreen& openRound(const std::string& id) {
    // The widget is managed, so its container owns it. The returned reference is good only as long
    // as the page stays on the navigator: do not use it after a pop().
    auto* screen = Gtk::manage(new LiveVotingScreen(id, api, provider, clock));
    navigator.push(std::make_unique<toolkit::FadeRoute>([screen]() -> Gtk::Widget* { return screen; }));
    settle();
    return *screen;
  }
  void waitLoaded(LiveVotingScreen& screen) {
    // Not loading is not enough, since that could also be true before the first load begins. A
    // load error counts as loaded too, which the failure test relies on.
    ASSERT_TRUE(display().waitUntil(
        [&] { return !screen.controller().loading() && screen.controller().body() != RoundBody::loading; }));
    display().waitForFrame(3);
  }
  void tick(LiveVotingScreen& screen) {
    clock.advance(kPollPeriod);
    ASSERT_TRUE(display().waitUntil([&] { return !screen.controller().loading(); }));
    display().waitForFrame(3);
  }
  void waitBoard() {
    // Searches the page again on each try, because a poll may have rebuilt it and replaced the
    // view found before.
    display().waitUntil([this] {
      for (auto* w : toolkit::descendants(*navigator.topPage()))
        if (auto* board = dynamic_cast<LiveVotingLeaderboardView*>(w); board && !board->loading()) return true;
      return false;
    });
    display().waitForFrame(4);
  }
  bool shows(const std::string& text) { return showsIn(*navigator.topPage(), text); }
  static bool showsIn(Gtk::Widget& root, const std::string& text) {
    // Compares whole label texts and skips unmapped labels, so "Frage 1" does not match "Frage 1:
    // richtig".
    for (auto* widget : toolkit::descendants(root))
      if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->get_mapped() && label->get_text() == text)
        return true;
    return false;
  }
  template <class T>
  T* shown() {
    // Returns the first mapped widget of the type. Choices and polls rebuild the page, so look the
    // widget up again after them instead of keeping the pointer.
    for (auto* widget : toolkit::descendants(*navigator.topPage()))
      if (auto* found = dynamic_cast<T*>(widget); found && found->get_mapped()) return found;
    return nullptr;
  }
  // Scrolls the page so that `widget` is at the top.
  void scrollTo(Gtk::Widget& widget) {
    for (Gtk::Widget* at = widget.get_parent(); at; at = at->get_parent())
      if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(at)) {
        int x = 0, y = 0;
        widget.translate_coordinates(*scroller->get_child(), 0, 0, x, y);
        // Leaves 40 pixels above the widget: a y of 500 scrolls to 460. The adjustment limits the
        // value to its range, so widgets near either end may stand elsewhere.
        scroller->get_vadjustment()->set_value(y - 40);
        display().waitForFrame(3);
        return;
      }
  }
  // The dialog's button of that text (the page below may have one of the same name).
  void clickDialogButton(const std::string& text) {
    for (auto* widget : toolkit::descendants(host)) {
      auto* button = dynamic_cast<Gtk::Button*>(widget);
      // Dialogs lie in the overlay host beside the navigator, so leaving out the navigator's
      // descendants leaves the dialog's buttons.
      if (!button || !button->get_mapped() || button->is_ancestor(navigator)) continue;
      for (auto* inner : toolkit::descendants(*button))
        if (auto* label = dynamic_cast<Gtk::Label*>(inner); label && label->get_text() == text) {
          display().clickAt(*button, button->get_allocated_width() / 2, button->get_allocated_height() / 2);
          return;
        }
    }
    ADD_FAILURE() << "no dialog button " << text;
  }
  // Returns with the light theme applied again, so the steps that follow start from the same look.
  // The frames in between give the new style time to be drawn.
  void bothThemes(const std::string& name) {
    display().screenshot(name + "-light");
    themes.apply(frame::buildDarkTheme());
    display().waitForFrame(4);
    display().screenshot(name + "-dark");
    themes.apply(frame::buildLightTheme());
    display().waitForFrame(2);
  }

  server_test::ServerProcess server;
  // Separate from the poll clock below: moving on by a poll period must not change the time of day
  // the provider sees.
  async::ManualClock wall;
  std::shared_ptr<network::DioParser> executor;
  provider::ApiProvider provider;
  provider::LiveVotingApi api;
  async::ManualClock clock;
  frame::ThemeInstaller themes;
  toolkit::OverlayHost host;
  // Declared last and so destroyed first, before the provider, the API and the clock that were
  // handed to its pages.
  toolkit::Navigator navigator;
};

TEST_F(LiveRoundPages, aStudentAnswersWaitsAndSeesTheRevealTheResultAndTheLeaderboard) {
  auto& screen = openRound("lv-round-1");
  waitLoaded(screen);
  EXPECT_TRUE(shows("Frage 1 von 3"));
  EXPECT_NE(display().tryFind("Weiter"), nullptr);
  auto* card = shown<LiveVotingQuestionCard>();
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(card->boxes().size(), 3u);
  bothThemes("answer");

  // The first answer of each question is the seed's right one; the second question is left out.
  // The question's picture stands above the answers at the page's width: they are scrolled to.
  scrollTo(*card->boxes()[0]);
  display().clickAt(*card->boxes()[0], 20, 20);
  display().waitForFrame(3);
  EXPECT_EQ(screen.controller().selections().at(10009), (std::vector<bool>{true, false, false}));

  // By keyboard: Space ticks the second answer and takes the tick back, the chip "3" chooses the
  // last question. Each builds the page anew; the focus stays on the new page's control at the
  // same place, and Tab goes on to the next answer.
  {
    // Looks the card up on each call, since every tick builds the page anew. After a key press the
    // same call therefore returns the new page's control, and comparing it with the focus shows
    // that the focus moved over.
    const auto answer = [&](std::size_t i) {
      return &static_cast<::questions::QuestionAnswerBox*>(shown<LiveVotingQuestionCard>()->boxes()[i])->card();
    };
    const auto card = [&] { return answer(1); };
    const auto third = [&] { return answer(2); };
    card()->grab_focus();
    // Tab forward and back first, to prove that the focus order holds before any rebuild.
    display().pressKey(GDK_KEY_Tab);
    ASSERT_EQ(display().focused(), third());
    display().pressKey(GDK_KEY_Tab, GDK_SHIFT_MASK);
    ASSERT_EQ(display().focused(), card());
    for (const auto& ticked : {std::vector<bool>{true, true, false}, std::vector<bool>{true, false, false}}) {
      // Has to watch the old control before the key is pressed; waiting for its removal is what
      // tells the rebuilt page from the one before.
      ui_test::RemovalWatch old(*card());
      display().pressKey(GDK_KEY_space);
      ASSERT_TRUE(display().waitUntil([&] { return old.removed(); }));
      display().waitForFrame(3);
      // The mouse click has already ticked the first answer, so Space on the second gives true,
      // true, false and then true, false, false.
      EXPECT_EQ(screen.controller().selections().at(10009), ticked);
      EXPECT_EQ(display().focused(), card());
    }
    display().pressKey(GDK_KEY_Tab);
    EXPECT_EQ(display().focused(), third());

    auto* chip = ui_test::shownNamed<Gtk::Button>(*navigator.topPage(), "3");
    ASSERT_NE(chip, nullptr);
    chip->grab_focus();
    display().pressKey(GDK_KEY_Tab);
    ASSERT_EQ(display().focused(), answer(0));
    display().pressKey(GDK_KEY_Tab, GDK_SHIFT_MASK);
    ASSERT_EQ(display().focused(), chip);
    ui_test::RemovalWatch old(*chip);
    display().pressKey(GDK_KEY_space);
    ASSERT_TRUE(display().waitUntil([&] { return old.removed(); }));
    display().waitForFrame(3);
    EXPECT_TRUE(shows("Frage 3 von 3"));
    // Compared by name, because the chip that was pressed is gone and a new one has its place.
    EXPECT_EQ(display().focusedName(), "3");
    display().pressKey(GDK_KEY_Tab);
    EXPECT_EQ(display().focused(), answer(0)) << "the third question's first answer";
  }
  display().click("3");
  display().waitForFrame(3);
  EXPECT_TRUE(shows("Frage 3 von 3"));
  // The card found at the start of the test went with its page, so it is looked up again here.
  scrollTo(*shown<LiveVotingQuestionCard>()->boxes()[0]);
  display().clickAt(*shown<LiveVotingQuestionCard>()->boxes()[0], 20, 20);
  display().waitForFrame(3);
  display().screenshot("answer-last");
  display().click("Abgeben");
  ASSERT_TRUE(display().waitUntil([this] { return host.openDialogs() == 1; }));
  display().waitForFrame(3);
  // Questions 1 and 3 have a choice and question 2 has none, hence 1 of 3.
  EXPECT_TRUE(showsIn(host, "Bei 1 von 3 Fragen hast du nichts ausgewählt. Trotzdem abgeben?"));
  EXPECT_TRUE(showsIn(host, "Wirklich abgeben?"));
  bothThemes("confirm");
  clickDialogButton("Abgeben");
  ASSERT_TRUE(display().waitUntil([&] { return screen.controller().round()->mine != nullptr; }));
  display().waitForFrame(4);
  EXPECT_TRUE(shows("Warte auf die Auflösung …"));
  EXPECT_TRUE(shows("Deine Antworten wurden abgegeben. 7 haben bereits abgestimmt."));
  bothThemes("waiting");

  // The presentation closes the round: the next poll shows the points and the board.
  advance("lv-round-1");
  tick(screen);
  waitBoard();
  EXPECT_TRUE(shows("Auflösung folgt"));
  // The points are already shown once the round is closed; the right answers follow with the
  // reveal.
  EXPECT_TRUE(shows("Du hast 200 Punkte erreicht."));
  EXPECT_TRUE(shows("Platz in der Runde"));
  bothThemes("closed");

  advance("lv-round-1");
  tick(screen);
  waitBoard();
  EXPECT_FALSE(screen.controller().polling());
  EXPECT_TRUE(shows("200 Punkte"));
  // Question 2 was handed in without a choice and counts as wrong, which leaves 2 of 3 and matches
  // the 200 points.
  EXPECT_TRUE(shows("2 von 3 richtig"));
  EXPECT_TRUE(shows("Frage 1: richtig"));
  EXPECT_TRUE(shows("Frage 2: falsch"));
  EXPECT_TRUE(shows("Lukas G. (du)"));
  auto* chart = shown<LiveVotingPointsChart>();
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->chart().data().lines.size(), 7u);
  bothThemes("result");
  scrollTo(*chart);
  // Touches the chart at x = 2, the position after the second step, so that the pictures show it
  // in its touched state.
  chart->chart().touch(2.0);
  display().waitForFrame(4);
  bothThemes("result-chart");
  const std::int64_t atReveal = requestsOf(server, "getLiveVotingRound");
  clock.advance(kPollPeriod);
  clock.advance(kPollPeriod);
  display().waitForFrame(6);
  EXPECT_EQ(requestsOf(server, "getLiveVotingRound"), atReveal);

  // Another scope, then back: the round's board shows at once while it reloads.
  scrollTo(display().find("Termin"));
  display().click("Termin");
  waitBoard();
  // Switching the scope rebuilds the segments but not this view, so the pointer can be used for
  // the rest of the test.
  auto* board = shown<LiveVotingLeaderboardView>();
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->scope(), models::LeaderboardScope::lesson);
  display().screenshot("board-lesson");
  display().click("Kurs");
  waitBoard();
  display().screenshot("board-course");
  // The delay keeps the reload running well beyond the two frames waited for, so loading() and the
  // earlier board can be seen together.
  server.setFault(bj::object{{"route", "getLiveVotingRoundLeaderboard"}, {"delayMs", 800}, {"times", 1}});
  display().click("Runde");
  display().waitForFrame(2);
  EXPECT_TRUE(board->loading());
  EXPECT_TRUE(shows("Lukas G. (du)"));

  // By keyboard: Space on a scope builds the segments anew; the focus stays on the chosen one,
  // and Tab goes on to the control that followed it.
  waitBoard();
  auto* segment = ui_test::shownNamed<Gtk::Button>(*board, "Termin");
  ASSERT_NE(segment, nullptr);
  segment->grab_focus();
  display().pressKey(GDK_KEY_Tab);
  ASSERT_NE(display().focused(), nullptr);
  // Kept as a name, not a pointer, because the rebuild may replace the control that follows.
  const std::string next = display().focusedName();
  display().pressKey(GDK_KEY_Tab, GDK_SHIFT_MASK);
  ASSERT_EQ(display().focused(), segment);
  ui_test::RemovalWatch old(*segment);
  display().pressKey(GDK_KEY_space);
  ASSERT_TRUE(display().waitUntil([&] { return old.removed(); }));
  waitBoard();
  EXPECT_EQ(board->scope(), models::LeaderboardScope::lesson);
  EXPECT_EQ(display().focusedName(), "Termin");
  display().pressKey(GDK_KEY_Tab);
  EXPECT_EQ(display().focusedName(), next);
}

TEST_F(LiveRoundPages, everyFailureCodeOfTheFirstLoadShowsItsMessageWithARetry) {
  // Each case holds only what differs; the loop adds the route. The last two answer with status
  // 200 but a body that is not a complete round.
  const struct {
    bj::object fault;
    const char* text;
  } cases[] = {
      // clang-format off
      {{{"status", 409}, {"body", bj::object{{"code", "round_closed"}}}}, "Das Live-Voting ist bereits beendet."},
      {{{"status", 409}, {"body", bj::object{{"code", "already_answered"}}}}, "Du hast bei diesem Live-Voting bereits abgestimmt."},
      {{{"status", 403}, {"body", bj::object{{"code", "not_in_course"}}}}, "Du bist nicht in diesem Kurs eingetragen."},
      {{{"status", 404}, {"body", bj::object{{"code", "round_not_found"}}}}, "Dieses Live-Voting wurde nicht gefunden."},
      {{{"status", 404}, {"body", bj::object{{"code", "lesson_not_found"}}}}, "Dieser Kurstermin wurde nicht gefunden."},
      {{{"status", 403}, {"body", bj::object{{"code", "no_driving_school"}}}}, "Du bist keiner Fahrschule zugeordnet."},
      {{{"drop", true}}, "Keine Verbindung. Bitte prüfe deine Internetverbindung und versuche es erneut."},
      {{{"status", 500}, {"body", "kaputt"}}, "Etwas ist schiefgelaufen. Bitte versuche es erneut."},
      // An answer that does not read as a round is told the same way.
      {{{"status", 200}, {"body", bj::array{1, 2}}}, "Etwas ist schiefgelaufen. Bitte versuche es erneut."},
      {{{"status", 200}, {"body", bj::object{{"id", "lv-round-1"}}}}, "Etwas ist schiefgelaufen. Bitte versuche es erneut."},
      // clang-format on
  };
  int n = 0;
  for (const auto& c : cases) {
    // These faults have no "times" and would otherwise stay in force for the following case.
    server.clearFaults();
    bj::object fault = c.fault;
    fault["route"] = "getLiveVotingRound";
    server.setFault(fault);
    auto& screen = openRound("lv-round-1");
    waitLoaded(screen);
    EXPECT_EQ(screen.controller().body(), RoundBody::loadError) << c.text;
    EXPECT_TRUE(shows(c.text)) << c.text;
    EXPECT_NE(display().tryFind("Erneut versuchen"), nullptr);
    display().screenshot("failure-" + std::to_string(++n));
    // Destroys the page, so the reference to the screen ends with this pass of the loop.
    navigator.pop();
    settle();
  }
  // The retry loads again and shows the round.
  server.clearFaults();
  // Fails once only: the first load shows the error, and the retry gets the real round without the
  // fault being cleared.
  server.setFault(bj::object{{"route", "getLiveVotingRound"}, {"status", 503}, {"times", 1}});
  auto& screen = openRound("lv-round-1");
  waitLoaded(screen);
  display().click("Erneut versuchen");
  ASSERT_TRUE(display().waitUntil([&] { return screen.controller().body() == RoundBody::answer; }));
}

TEST_F(LiveRoundPages, aRevealedRoundWithoutOwnAnswersShowsTheLockAndNoRightAnswers) {
  auto& screen = openRound("lv-round-0");
  waitLoaded(screen);
  waitBoard();
  EXPECT_EQ(screen.controller().body(), RoundBody::result);
  EXPECT_FALSE(screen.controller().polling());
  EXPECT_TRUE(shows("🔒"));
  // The whole label is compared, so this also proves that no ": richtig" or ": falsch" follows the
  // question's name.
  EXPECT_TRUE(shows("Frage 1"));
  EXPECT_TRUE(shows("Frage 2"));
  EXPECT_TRUE(shows("Live-Voting"));  // the blank title
  bothThemes("result-not-answered");
}

TEST_F(LiveRoundPages, theListTheOpenRoundsCardAndThePromptLeadIntoTheRound) {
  provider::LiveVotingRefreshCounter refresh;
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  auto* card = Gtk::manage(new LiveVotingOpenRoundsCard(api, refresh, provider));
  column->pack_start(*card, false, false);
  // Fills the rest of the column, so the pictures show how the card sits above other content.
  column->pack_start(*Gtk::manage(new Gtk::Label("Fahrschule")), true, true);
  navigator.push(std::make_unique<toolkit::FadeRoute>([column]() -> Gtk::Widget* { return column; }));
  settle();
  // The card loads by itself once it is shown; until the answer is in, its list is empty.
  ASSERT_TRUE(display().waitUntil([card] { return !card->openRounds().empty(); }));
  display().waitForFrame(3);
  EXPECT_NE(display().tryFind("Live-Voting läuft, Jetzt abstimmen: Vorrang-Quiz"), nullptr);
  bothThemes("open-rounds-card");

  // The round closes; a push message bumps the counter and the card goes.
  ASSERT_EQ(server.post("__control/voting/rounds/lv-round-1/advance", "").status, 200u);
  // No clock is involved here: the bump alone makes the card load again and find that the round is
  // no longer open.
  refresh.bump();
  ASSERT_TRUE(display().waitUntil([card] { return card->openRounds().empty(); }));
  display().waitForFrame(2);
  // An empty card must be hidden, not just blank, or it would keep its place in the column.
  EXPECT_FALSE(card->get_visible());
  EXPECT_EQ(display().tryFind("Live-Voting läuft, Jetzt abstimmen: Vorrang-Quiz"), nullptr);

  auto* list = Gtk::manage(new LiveVotingListScreen(api, provider));
  navigator.push(std::make_unique<toolkit::FadeRoute>([list]() -> Gtk::Widget* { return list; }));
  settle();
  // The list has no value until its first load has ended, which keeps "not loaded yet" apart from
  // "no rounds".
  ASSERT_TRUE(display().waitUntil([list] { return list->rounds().has_value(); }));
  display().waitForFrame(3);
  // The first round was closed above but not revealed. The second has a blank title and falls back
  // to "Live-Voting".
  EXPECT_NE(display().tryFind("Vorrang-Quiz, Auflösung folgt"), nullptr);
  EXPECT_NE(display().tryFind("Live-Voting, Beendet"), nullptr);
  bothThemes("list");

  showLiveVotingStartedPrompt(*list, provider, "lv-round-1");
  ASSERT_TRUE(display().waitUntil([this] { return host.openDialogs() == 1; }));
  display().waitForFrame(3);
  EXPECT_NE(display().tryFind("Später"), nullptr);
  bothThemes("prompt");
  clickDialogButton("Jetzt abstimmen");
  // The prompt has to open the round page itself; the type of the top page is what is checked,
  // whatever state the round is in by now.
  ASSERT_TRUE(display().waitUntil([this] { return dynamic_cast<LiveVotingScreen*>(navigator.topContent()) != nullptr; }));
  settle();
}

}  // namespace
}  // namespace live_voting
