// Question links and quick actions.
#include <gtest/gtest.h>

#include "frame/routes.h"
#include "platform/async/main_context.h"
#include "screens/app_links/app_link_navigation.h"
#include "screens/app_links/app_links.h"
#include "screens/sign_in/ticket_code.h"

namespace {

using namespace app_links;

constexpr const char* kMaker = "https://wenlow.example/";

TEST(AppLinks, linksBecomeCleanPaths) {
  EXPECT_EQ(sanitizeUriPath("tavik://fragen/12,7/", kMaker), "/fragen/12,7");
  EXPECT_EQ(sanitizeUriPath("https://wenlow.example/frage/5/", kMaker), "/frage/5");
  // %2F is decoded to a slash, so the encoded link gives the same path as a plain one, and the
  // blank at the end is dropped.
  EXPECT_EQ(sanitizeUriPath("tavik://fragen%2F5 ", kMaker), "/fragen/5");
  EXPECT_EQ(sanitizeUriPath("tavik://fragen/5%zz", kMaker), "/fragen/5%zz");  // malformed: undecoded
  // Dropping closing slashes stops at the root: a link of slashes alone gives "/" and not an empty
  // path.
  EXPECT_EQ(sanitizeUriPath("tavik:///", kMaker), "/");
}

TEST(AppLinks, theThreeQuestionPatternsAndWhatTheyOpen) {
  const struct {
    const char* link;
    // The numbers stay text and in link order. The last flag is correctPreview, set only by
    // richtigeAntworten; the flag before it is true only for the single-question links. No value
    // means the link fits no pattern: a capital letter, an extra segment, a word for a number or a
    // foreign host is enough.
    std::optional<QuestionLink> opens;
  } cases[] = {
      {"tavik://question/5", QuestionLink{{"5"}, true, false}},
      {"https://wenlow.example/frage/5/", QuestionLink{{"5"}, true, false}},
      {"tavik://fragen/12,7/ohneZusatz", QuestionLink{{"12", "7"}, false, false}},
      {"tavik://questions/12,7/withoutAddition", QuestionLink{{"12", "7"}, false, false}},
      {"tavik://fragen/12,7/richtigeAntworten", QuestionLink{{"12", "7"}, false, true}},
      {"tavik://Frage/5", std::nullopt},
      {"tavik://fragen/5/extra", std::nullopt},
      {"tavik://fragen/abc", std::nullopt},
      {"https://other.example/frage/5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseQuestionLink(c.link, kMaker), c.opens) << c.link;
}

// A link is outside text: one of any length is read in one pass, whether it matches or not.
TEST(AppLinks, longLinksAreReadWithoutRecursion) {
  for (std::size_t n : {10u, 1'000u, 50'000u, 130'015u, 1'000'000u}) {
    std::string numbers;
    while (numbers.size() < n) numbers += "12,";
    numbers += "7";
    const auto link = parseQuestionLink("tavik://fragen/" + numbers + "/richtigeAntworten", kMaker);
    ASSERT_TRUE(link) << n;
    // Each "12," has three characters and the closing "7" one, so the division counts the twelves
    // and the 1 adds the seven. For n = 10 the text has 13 characters: 13 / 3 + 1 = 5 numbers.
    // Repeats are therefore kept here; selectLinkedQuestions drops them later.
    EXPECT_EQ(link->numbers.size(), numbers.size() / 3 + 1);
    EXPECT_TRUE(link->correctPreview);
    // The mismatch stands at the very end, so the whole list is read before the link can be
    // refused.
    EXPECT_FALSE(parseQuestionLink("tavik://fragen/" + numbers + "x", kMaker)) << n;
    // A long run of slashes that does not close the link, because a letter follows it.
    EXPECT_FALSE(parseQuestionLink("tavik://" + std::string(n, '/') + "a", kMaker)) << n;
  }
}

TEST(AppLinks, theStartingLinkIsTheFirstArgumentWithTheSchemeOrTheMakersAddress) {
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::string> link;
  } cases[] = {
      {{"tavik://fragen/5", "--decoration-layout=:minimize,maximize,close", "--composited"}, "tavik://fragen/5"},
      {{"--decoration-layout=", "https://wenlow.example/frage/5/"}, "https://wenlow.example/frage/5/"},
      {{"https://wenlow.example/dl?c=abcd1234efgh5678", "tavik://fragen/5"}, "https://wenlow.example/dl?c=abcd1234efgh5678"},
      // Only the maker's own host: the closing "/" keeps a look-alike host out.
      {{"https://wenlow.example.evil.test/frage/5"}, std::nullopt},
      {{"https://other.example/frage/5", "--decoration-layout="}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(linkAmongArguments(c.arguments, kMaker), c.link) << c.arguments.size();
}

TEST(ProgramAppLinks, aStartingSignInLinkIsTheFirstRouteOnceAndNoLinkForTheHomePage) {
  frame::RouteGenerator::setTicketExtractor([](std::string_view link) { return sign_in::extractTicket(std::string(link)); });
  frame::RouteGenerator::setTicketPage([](const std::string&) -> Gtk::Widget* { return nullptr; });
  AppLinkNavigationService::setMakerAddress(kMaker);
  ProgramAppLinks links;
  // initialLink returns a task, so it is run to its end here to compare the plain value; each call
  // starts a new one.
  auto initial = [&links] { return async::runUntilDone(links.initialLink()); };

  links.setStartArguments({"https://wenlow.example/dl?c=abcd1234efgh5678", "--decoration-layout="});
  // The code is put in capitals and split into groups of four.
  EXPECT_EQ(frame::RouteGenerator::ticketOf("https://wenlow.example/dl?c=abcd1234efgh5678"), "ABCD-1234-EFGH-5678");
  EXPECT_EQ(links.takeSignInLink(), "https://wenlow.example/dl?c=abcd1234efgh5678");
  // The first take used the link up, so neither a second take nor the home page's initialLink sees
  // it again.
  EXPECT_EQ(links.takeSignInLink(), std::nullopt);
  EXPECT_EQ(initial(), std::nullopt);

  // A question link waits for the home page; a sign-in link without a usable code is no
  // sign-in and waits there too (it opens nothing, and the home page says so).
  for (const char* link : {"tavik://fragen/12,7", "https://wenlow.example/dl?c=short"}) {
    links.setStartArguments({link});
    EXPECT_EQ(links.takeSignInLink(), std::nullopt) << link;
    EXPECT_EQ(initial(), link);
  }
  links.setStartArguments({"--composited"});
  EXPECT_EQ(initial(), std::nullopt);
  // The address is static and would outlast this test, so it is set back to empty.
  AppLinkNavigationService::setMakerAddress("");
}

TEST(AppLinks, linkedQuestionsComeInTheLinksOrderWithoutRepeatsOrGaps) {
  const std::vector<std::string> catalogue = {"5", "7", "12", "30"};
  // The results are positions in the catalogue, not question numbers: "12" stands at 2 and "7" at
  // 1.
  EXPECT_EQ(selectLinkedQuestions(catalogue, {"12", "7"}), (std::vector<std::size_t>{2, 1}));
  // "7" gives 1, its repeat is dropped, "999" is not in the catalogue and is skipped, and "5"
  // gives 0.
  EXPECT_EQ(selectLinkedQuestions(catalogue, {"7", "7", "999", "5"}), (std::vector<std::size_t>{1, 0}));
  EXPECT_TRUE(selectLinkedQuestions(catalogue, {"999"}).empty());
}

TEST(QuickActions, theOfferFollowsTheStudentsFeaturesAndStopsAtFour) {
  QuickActionInputs student;
  student.activeExamModels = true;
  EXPECT_EQ(availableQuickActions(student), (std::vector<AppQuickAction>{AppQuickAction::practice, AppQuickAction::exam}));

  QuickActionInputs partner;
  partner.partnerLearning = true;
  partner.activeExamModels = true;
  partner.logbook = true;
  // partnerLearning replaces the whole offer: the exam models and the logbook, though switched on,
  // add nothing.
  EXPECT_EQ(availableQuickActions(partner), std::vector<AppQuickAction>{AppQuickAction::learnExternal});

  // The values are matched to the fields by position, so reordering the struct changes what this
  // case tests. Exam, which the student above is offered, falls behind the fourth place here.
  QuickActionInputs everything{false, true, true, true, true, true, true};
  EXPECT_EQ(availableQuickActions(everything),
            (std::vector<AppQuickAction>{AppQuickAction::employeeAppointments, AppQuickAction::practice,
                                         AppQuickAction::book, AppQuickAction::messages}));
}

TEST(QuickActions, typesNameTheirActions) {
  EXPECT_EQ(quickActionFromType("action_logbook_entry"), AppQuickAction::logbookEntry);
  EXPECT_EQ(std::string(infoOf(AppQuickAction::practice).subtitle), "Für dein Lernziel");
  EXPECT_EQ(quickActionFromType("action_unknown"), std::nullopt);
}

}  // namespace

namespace {

using namespace app_links;

TEST(FrameQuickActions, aPendingActionReachesEachNewListenerUntilItIsConsumed) {
  FrameQuickActions holder;

  // Declared before the subscriptions whose callbacks write into them, so they are destroyed after
  // them.
  std::vector<std::string> home, before;
  auto early = holder.listen([&](const std::string& type) { before.push_back(type); });
  async::runPending();
  EXPECT_TRUE(before.empty());  // starts empty: nothing is replayed

  // Listeners are checked only after runPending, which lets the main context carry out what is
  // waiting.
  holder.deliver("action_exam");
  async::runPending();
  EXPECT_EQ(before, std::vector<std::string>{"action_exam"});

  // The home page built later still gets the action chosen before it existed.
  auto first = holder.listen([&](const std::string& type) { home.push_back(type); });
  async::runPending();
  EXPECT_EQ(home, std::vector<std::string>{"action_exam"});

  holder.consume();
  async::runPending();
  std::vector<std::string> rebuilt;
  auto second = holder.listen([&](const std::string& type) { rebuilt.push_back(type); });
  async::runPending();
  EXPECT_TRUE(rebuilt.empty());
  // The empty value of the consumption reaches no listener either.
  EXPECT_EQ(before, std::vector<std::string>{"action_exam"});
  EXPECT_EQ(home, std::vector<std::string>{"action_exam"});

  // An empty type is not passed on as an action: rebuilt receives just the one that follows.
  holder.deliver("");
  holder.deliver("action_practice");
  async::runPending();
  EXPECT_EQ(rebuilt, std::vector<std::string>{"action_practice"});
  // Leaves no action pending and runs what is still queued while the captured vectors exist.
  holder.consume();
  async::runPending();
}

}  // namespace
