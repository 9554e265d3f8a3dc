/*
 * Drives the question list screens in a GTK window against a server process and checks what a
 * student would see and start. A fixture loads the provider's data, a helper builds a screen and
 * shows it in the shared harness, and the tests then click, type and scroll. Results are read back
 * from the screen's search object, and from a recorder that takes the place of the session screen
 * and the mix dialog. The harness and the preferences are set up once per suite, while server,
 * clock, provider and recorder are new for each test.
 */
#include "widgets/questions/question_overview_screen.h"

#include <gtkmm/entry.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "server_process.h"
#include "signed_in_executor.h"
#include "ui/preferences/preference.h"
#include "ui_harness.h"
#include "utils/network/dio.h"
#include "widgets/questions/question_overview_card.h"

namespace {

using namespace questions;

// Drives a task to its end before returning, so the next statement can rely on its result. The
// task is moved in and cannot be used again by the caller.
template <typename T>
T run(async::Task<T> task) {
  return async::runUntilDone(std::move(task));
}

// Built at the first call and never deleted, so its destructor does not run at exit. Tests share
// this one instance, and a screen shown by one test is not isolated from the harness state of the
// last.
ui_test::UiHarness& harness() {
  static auto* display = new ui_test::UiHarness(900, 1000);
  return *display;
}

std::vector<std::int64_t> ids(const QuestionList& list) {
  std::vector<std::int64_t> out;
  for (const auto& q : list) out.push_back(q->id);
  return out;
}

// Looks the field up by widget name and throws when there is none, so a renamed widget fails the
// test here instead of handing out a null pointer.
Gtk::Entry& searchEntry(Gtk::Widget& root) {
  for (auto* widget : toolkit::descendants(root))
    if (auto* entry = dynamic_cast<Gtk::Entry*>(widget); entry && entry->get_name() == "question_overview_search_bar")
      return *entry;
  throw std::runtime_error("no search field");
}

// What the practise button opened and offered, instead of the session screen and the dialog.
struct Recorded {
  std::vector<QuestionList> sessions;
  std::vector<std::vector<home::QuestionMix>> offers;
  // Both callbacks capture this, so the recorder must stay at its address for as long as a screen
  // may call them. The fixture keeps it as a member for that reason.
  home::LearnActionUi ui() {
    return {[this](QuestionList list) { sessions.push_back(std::move(list)); },
            [this](std::vector<home::QuestionMix> choices, std::function<void(home::QuestionMix)> chosen) {
              offers.push_back(choices);
              // Answers the offer at once with keepOrder, so the session that follows can be
              // compared with the shown order.
              chosen(home::QuestionMix::keepOrder);
            }};
  }
};

// The seeded student's provider over the platform server, every write over the network.
class QuestionLists : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    harness();
    // The process id keeps test processes that run side by side out of each other's preferences.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("question-lists-test-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(dir);
    // Has to come before init(), so that the preferences start from the emptied directory and keep
    // secrets in memory.
    ui::Preference::resetForTesting({dir + "/preferences.json", std::make_shared<ui::MemorySecretStore>()});
    run(ui::Preference::init());
    intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  }

  // The catalogue and the progress must be loaded before a test opens a screen, because
  // catalogue() and the screens read them from the provider.
  QuestionLists() : provider(executor(), clock) {
    run(provider.getV2Student());
    run(provider.getV2Languages());
    run(provider.getV2StudentQuestionCatalogs());
    run(provider.getV2StudentQuestionProgress());
  }
  // The request stamps live outside the fixture, so they are cleared here to keep one test from
  // affecting the next.
  ~QuestionLists() override { network::resetRequestStamps(); }

  std::shared_ptr<network::DioParser> executor() { return server_test::signedInExecutor(server); }

  QuestionList catalogue() const {
    QuestionList list;
    for (const auto& q : provider.questionCalculator.catalogQuestions()) list.push_back(q);
    return list;
  }

  // The widget is managed, so its parent container owns it and callers must not delete the
  // returned pointer. Two frames pass before it is returned, which gives the layout time to
  // settle.
  QuestionOverviewScreen* open(QuestionList questions, std::optional<QuestionSort> sort = QuestionSort::questionNrAsc) {
    QuestionOverviewOptions options;
    options.questions = std::move(questions);
    options.title = "Frage suchen";
    options.initialSort = sort;
    options.learnUi = recorded.ui();
    auto* screen = Gtk::manage(new QuestionOverviewScreen(provider, std::move(options)));
    harness().show(*screen);
    harness().waitForFrame(2);
    return screen;
  }

  // The order of these members matters: the provider's initialiser calls executor(), which uses
  // the server, and also takes the clock, so both must be declared before it.
  server_test::ServerProcess server;
  async::ManualClock clock;
  provider::ApiProvider provider;
  Recorded recorded;
};

TEST_F(QuestionLists, thePractiseButtonPractisesWhatTheListShowsInThatOrder) {
  auto* screen = open(catalogue());
  auto& search = screen->searchScreen().search();
  harness().screenshot("catalogue");

  // Searching, hiding the easy questions and sorting by points.
  searchEntry(*screen).grab_focus();
  harness().type("a");
  harness().click("Filter ändern");
  harness().waitForFrame(2);
  harness().screenshot("filter_menu");
  harness().click("Leichte Fragen");
  harness().pressKey(GDK_KEY_Escape);
  search.setSort(QuestionSort::difficultyDesc);
  harness().waitForFrame(3);
  harness().screenshot("filtered");

  const auto shown = ids(search.displayed());
  // These two checks guard the rest: an empty list, or one that nothing was filtered from, would
  // let the later comparisons pass without proving anything.
  ASSERT_FALSE(shown.empty());
  ASSERT_LT(shown.size(), catalogue().size());
  for (const auto& q : search.displayed()) EXPECT_NE(q->difficultyID, 1);
  harness().click(intl::intl("Üben"));
  ASSERT_EQ(recorded.sessions.size(), 1u);
  EXPECT_EQ(ids(recorded.sessions[0]), shown);

  // The long press offers the mixes of the same questions.
  screen->learnButton().chooseAndPractise();
  ASSERT_EQ(recorded.offers.size(), 1u);
  std::set<std::int64_t> topics;
  for (const auto& q : search.displayed()) topics.insert(q->topicID);
  // The number of mixes depends on the topics shown: questions from topics 3 and 7 give three
  // choices, questions from topic 3 alone give two.
  EXPECT_EQ(recorded.offers[0].size(), topics.size() > 1 ? 3u : 2u);
  EXPECT_EQ(ids(recorded.sessions.back()), shown);
}

TEST_F(QuestionLists, aNumberSearchShowsThatQuestionFirstAndCardsOpenAndCloseTogether) {
  auto list = catalogue();
  auto* screen = open(list);
  auto& search = screen->searchScreen().search();
  // Taken from the middle of the catalogue, so that the first place is more likely to come from
  // the search than from the order of the list.
  const auto target = list[list.size() / 2];
  screen->searchScreen().setSearchText(std::to_string(target->number));
  harness().waitForFrame(2);
  ASSERT_FALSE(search.displayed().empty());
  EXPECT_EQ(search.displayed()[0]->id, target->id);

  auto& expandAll = harness().find(intl::intl("Alle aufklappen"));
  auto& collapseAll = harness().find(intl::intl("Alle zuklappen"));
  EXPECT_FALSE(collapseAll.get_sensitive());
  harness().click(intl::intl("Alle aufklappen"));
  harness().waitForFrame(3);
  EXPECT_FALSE(expandAll.get_sensitive());
  EXPECT_TRUE(collapseAll.get_sensitive());
  // cardAt() gives null for a row that is not built, so this must hold before the card is used.
  ASSERT_NE(screen->searchScreen().cardAt(0), nullptr);
  EXPECT_TRUE(screen->searchScreen().cardAt(0)->expanded());
  harness().waitUntil([] { return false; }, 400);  // the opening animation
  harness().screenshot("expanded");
  harness().click(intl::intl("Alle zuklappen"));
  harness().waitForFrame(2);
  EXPECT_FALSE(screen->searchScreen().cardAt(0)->expanded());
}

TEST_F(QuestionLists, rowsAreBuiltAsTheyScrollIntoReach) {
  // The catalogue several times over stands for a long list.
  QuestionList many;
  // Four rounds put each question into the list four times under the same id.
  for (int round = 0; round < 4; ++round)
    for (const auto& q : catalogue()) many.push_back(q);
  auto* screen = open(many, QuestionSort::defaultSort);
  auto& list = screen->searchScreen();
  // The list must be longer than one step, otherwise there would be no row left to build by
  // scrolling.
  ASSERT_GT(list.search().displayed().size(), SearchScreen::kRowsPerStep);
  EXPECT_EQ(list.shownRows(), SearchScreen::kRowsPerStep);
  // Indexes start at 0, so this is the first row beyond the first step.
  EXPECT_EQ(list.cardAt(SearchScreen::kRowsPerStep), nullptr);
  // Scrolls again on each try, because the upper end moves down as rows are added. The frame
  // inside the condition lets the new rows be built before they are counted.
  harness().waitUntil([&] {
    for (auto* widget : toolkit::descendants(*screen))
      if (auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(widget)) {
        auto adjustment = scroll->get_vadjustment();
        adjustment->set_value(adjustment->get_upper());
      }
    harness().waitForFrame();
    return list.shownRows() > SearchScreen::kRowsPerStep && list.cardAt(SearchScreen::kRowsPerStep) != nullptr;
  });
  EXPECT_NE(list.cardAt(SearchScreen::kRowsPerStep), nullptr);
  harness().screenshot("scrolled");
}

// The seeded student saved 10009 and 10040.
TEST_F(QuestionLists, theSavedQuestionsListShowsTheMarkedQuestionsAndKeepsAnUnsavedOne) {
  auto* saved = Gtk::manage(new SavedQuestionOverviewScreen(provider, recorded.ui()));
  harness().show(*saved);
  harness().waitForFrame(2);
  auto& search = saved->overview().searchScreen().search();
  EXPECT_EQ(search.sort(), QuestionSort::progressAsc);
  auto shown = ids(search.displayed());
  // Sorted by id because only the set of questions matters here; the screen itself orders them by
  // progress.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::int64_t>{10009, 10040}));
  EXPECT_NE(harness().tryFind("Markierte Fragen"), nullptr);
  harness().screenshot("saved");

  // Removes the mark while the list is open. The count must stay at two, so a question does not
  // vanish under the user's hand.
  run(provider.deleteV2StudentQuestionSave(10040));
  harness().waitForFrame(2);
  EXPECT_EQ(search.displayed().size(), 2u);
}

}  // namespace
