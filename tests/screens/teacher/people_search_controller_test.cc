// The people search's rules with a fake fetch that holds every request until the test answers
// it: which answers are applied when they arrive out of order, when the next page is asked for,
// and what a failed request leaves behind.
#include "screens/teacher/people_search_controller.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>

#include "platform/async/one_shot.h"

namespace teacher {
namespace {

std::shared_ptr<schemas::Student> student(const std::string& id) {
  auto s = std::make_shared<schemas::Student>();
  s->id = id;
  s->active = true;
  s->firstname = "Schüler";
  s->surname = id;
  return s;
}

records::List<schemas::Student> students(const std::string& prefix, int count) {
  records::List<schemas::Student> out;
  // Ids are the prefix plus a running index, so "p2-" yields "p2-0", "p2-1" and so on. An id
  // therefore shows which answer a student came from and at which place.
  for (int i = 0; i < count; ++i) out.push_back(student(prefix + std::to_string(i)));
  return out;
}

std::shared_ptr<schemas::Employee> colleague(std::string firstname, std::string surname, bool active = true) {
  auto e = std::make_shared<schemas::Employee>();
  // The id is copied from the first name before the next line moves that string away; swapping the
  // two would leave the id unspecified.
  e->id = firstname;
  e->firstname = std::move(firstname);
  e->surname = std::move(surname);
  e->active = active;
  return e;
}

// Every request waits until the test answers it, in any order.
struct FakeServer {
  // One held request. The vector and the waiting coroutine share it, so the test can fill in the
  // answer or the failure flag while the coroutine is suspended, and the coroutine reads them
  // after `answered` fires.
  struct Request {
    std::int64_t offset;
    std::string query;
    std::shared_ptr<async::OneShot> answered = std::make_shared<async::OneShot>();
    records::List<schemas::Student> answer;
    bool fails = false;
  };
  // Kept in the order the requests started and never removed, so an index names the same request
  // for the whole test. Index 0 is the one that start() sends.
  std::vector<std::shared_ptr<Request>> requests;
  std::vector<std::string> reported;

  PeopleSearchController::FetchStudents fetch() {
    return [this](std::int64_t offset, std::string query) -> async::Task<records::List<schemas::Student>> {
      auto request = std::make_shared<Request>();
      request->offset = offset;
      request->query = query;
      // The request is recorded before the wait, which lets a test check its offset and text while
      // it is still unanswered.
      requests.push_back(request);
      co_await async::untilFired(request->answered);
      if (request->fails) throw std::runtime_error("503");
      co_return request->answer;
    };
  }
  PeopleSearchController::Report report() {
    return [this](std::exception_ptr failure) {
      // An exception_ptr can only be read by rethrowing it; the message is kept so that a test can
      // tell which failure arrived.
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& error) {
        reported.push_back(error.what());
      }
    };
  }
  // The list must be in place before the event fires, because the resumed coroutine reads it.
  // Running the pending work here means the controller has dealt with the answer by the time this
  // returns. Answering an index that does not exist throws from at().
  void answer(std::size_t index, records::List<schemas::Student> list) {
    requests.at(index)->answer = std::move(list);
    requests.at(index)->answered->fire();
    async::runPending();
  }
  void fail(std::size_t index) {
    // Set before firing for the same reason as in answer(): the coroutine looks at the flag when
    // it resumes and then throws "503".
    requests.at(index)->fails = true;
    requests.at(index)->answered->fire();
    async::runPending();
  }
};

std::vector<std::string> ids(const records::List<schemas::Student>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s->id);
  return out;
}

// Scrolled to the end of a long list.
void scrollToEnd(PeopleSearchController& search) { search.scrolled(4000, 4500); }

TEST(PeopleSearch, onlyTheAnswerToTheLatestRequestIsApplied) {
  // Each case: the steps that start requests, then the order in which their answers arrive.
  struct Case {
    const char* name;
    std::function<void(PeopleSearchController&, FakeServer&)> steps;
    // Indexes into the server's requests. In the first two cases 0 is the empty text from start(),
    // 1 is "a" and 2 is "an". In the third, 0 is answered within the steps, 1 is the next page of
    // the empty text and 2 is "an".
    std::vector<std::size_t> answerOrder;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"a slow answer to an earlier text arrives last",
       [](PeopleSearchController& s, FakeServer&) {
         s.setQuery("a");
         s.setQuery("an");
       },
       {2, 1, 0},
       {"an0"}},
      {"the answers arrive in order",
       [](PeopleSearchController& s, FakeServer&) {
         s.setQuery("a");
         s.setQuery("an");
       },
       {0, 1, 2},
       {"an0"}},
      {"a page of the earlier text arrives after the new text's first page",
       [](PeopleSearchController& s, FakeServer& server) {
         server.answer(0, students("first", 50));
         scrollToEnd(s);
         s.setQuery("an");
       },
       {2, 1},
       {"an0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server;
    PeopleSearchController search({}, server.fetch(), server.report());
    search.start();
    c.steps(search, server);
    for (std::size_t index : c.answerOrder) {
      const auto& request = server.requests.at(index);
      // The single student is named after the request's own text, so "an0" can only come from the
      // answer to "an". A stale answer that was applied would show up as "a0" or "first0".
      server.answer(index, students(request->query.empty() ? "first" : request->query, 1));
    }
    EXPECT_EQ(ids(search.students()), c.shown);
    // Answers that are dropped must not leave either flag set, even when they arrive after the one
    // that counts.
    EXPECT_FALSE(search.loading());
    EXPECT_FALSE(search.pageLoading());
  }
}

TEST(PeopleSearch, scrollingNearTheEndAsksForTheNextPageOnceAtATime) {
  FakeServer server;
  PeopleSearchController search({}, server.fetch(), server.report());
  search.start();
  // Before the first page arrives no page is asked for.
  scrollToEnd(search);
  ASSERT_EQ(server.requests.size(), 1u);
  server.answer(0, students("p1-", 50));

  struct Step {
    double position, maxExtent;
    std::size_t requests;
  };
  // At 3000 of 4500 there are 1500 left, which is too far from the end to ask. At 3501 only 999
  // are left and the second request goes out. Reaching 4500 adds none, because that page is still
  // loading.
  for (const Step step : {Step{3000, 4500, 1}, Step{3501, 4500, 2}, Step{4500, 4500, 2}}) {
    search.scrolled(step.position, step.maxExtent);
    EXPECT_EQ(server.requests.size(), step.requests) << step.position;
  }
  EXPECT_TRUE(search.pageLoading());
  // The offset is the number of students already loaded: 50 after the first page, and 100 after
  // the second.
  EXPECT_EQ(server.requests[1]->offset, 50);
  EXPECT_EQ(server.requests[1]->query, "");
  server.answer(1, students("p2-", 50));
  EXPECT_EQ(search.students().size(), 100u);
  EXPECT_EQ(search.students()[50]->id, "p2-0");
  scrollToEnd(search);
  ASSERT_EQ(server.requests.size(), 3u);
  EXPECT_EQ(server.requests[2]->offset, 100);
}

TEST(PeopleSearch, anEmptyNextPageEndsThePagingUntilTheTextChanges) {
  FakeServer server;
  PeopleSearchController search({}, server.fetch(), server.report());
  search.start();
  server.answer(0, students("p1-", 50));
  scrollToEnd(search);
  server.answer(1, {});
  // Only an empty page marks the end here, and the 50 students already loaded stay.
  EXPECT_TRUE(search.exhausted());
  EXPECT_EQ(search.students().size(), 50u);
  scrollToEnd(search);
  scrollToEnd(search);
  EXPECT_EQ(server.requests.size(), 2u) << "no request after the list ended";

  search.setQuery("Schüler");
  EXPECT_FALSE(search.exhausted());
  server.answer(2, students("q-", 50));
  scrollToEnd(search);
  ASSERT_EQ(server.requests.size(), 4u);
  // A new text starts its own list, so its second page begins at 50, counted from the "q-"
  // students and not from the earlier ones.
  EXPECT_EQ(server.requests[3]->offset, 50);
}

TEST(PeopleSearch, aFailedRequestIsReportedAndClearsLoadingSoTheNextScrollRetries) {
  FakeServer server;
  PeopleSearchController search({}, server.fetch(), server.report());
  search.start();
  server.fail(0);
  EXPECT_EQ(server.reported, (std::vector<std::string>{"503"}));
  EXPECT_FALSE(search.loading());
  // With no colleagues and no students, a failed first load ends up in the same state as a search
  // without results.
  EXPECT_TRUE(search.nothingFound());

  search.setQuery("Hu");
  server.answer(1, students("hu", 50));
  scrollToEnd(search);
  // Request 2 is the second page for "Hu". Its failure keeps the 50 students of the first page and
  // does not end the paging, so the next scroll sends the same offset and text again as request 3.
  server.fail(2);
  EXPECT_EQ(server.reported.size(), 2u);
  EXPECT_FALSE(search.loading());
  EXPECT_FALSE(search.pageLoading());
  EXPECT_EQ(search.students().size(), 50u);
  scrollToEnd(search);
  ASSERT_EQ(server.requests.size(), 4u);
  EXPECT_EQ(server.requests[3]->offset, 50);
  EXPECT_EQ(server.requests[3]->query, "Hu");
  server.answer(3, students("more", 10));
  EXPECT_EQ(search.students().size(), 60u);
}

TEST(PeopleSearch, colleaguesAreFilteredByNameInAnyCaseAndTheTextIsSentUnchanged) {
  const records::List<schemas::Employee> all{colleague("Maria", "Berger"), colleague("Tobias", "Reiter"),
                                             colleague("Jörg", "Öhlinger", false)};
  struct Case {
    const char* query;
    std::vector<std::string> shown;
  };
  // "a b" matches across the space between first name and surname in "Maria Berger". "ÖHL" needs
  // case folding beyond ASCII, and it finds Jörg although he is inactive.
  for (const Case& c : {Case{"", {"Maria", "Tobias", "Jörg"}}, Case{"BERG", {"Maria"}}, Case{"a b", {"Maria"}},
                        Case{"ÖHL", {"Jörg"}}, Case{"Zz", {}}}) {
    SCOPED_TRACE(c.query);
    FakeServer server;
    PeopleSearchController search(all, server.fetch(), server.report());
    search.start();
    search.setQuery(c.query);
    std::vector<std::string> shown;
    for (const auto& e : search.colleagues()) shown.push_back(e->firstname);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(server.requests.back()->query, c.query);
    EXPECT_EQ(server.requests.back()->offset, 0);
    server.answer(server.requests.size() - 1, {});
    // The request from start() is answered last, with three students. For "Zz" they must not be
    // applied, or the search would no longer count as having found nothing.
    server.answer(0, students("late", 3));
    EXPECT_EQ(search.nothingFound(), c.shown.empty());
  }
}

TEST(PeopleSearch, typingFiltersTheColleaguesAtOnceAndAsksTheServerOnceItPauses) {
  FakeServer server;
  // Declared before the controller and so destroyed after it. Time moves only through advance(),
  // which makes the pause exact without real waiting.
  async::ManualClock clock;
  PeopleSearchController search({colleague("Anna", "Berger"), colleague("Bernd", "Huber")}, server.fetch(), server.report(),
                                PeopleSearchController::kTypingPause, clock);
  search.start();
  server.answer(0, students("all", 3));
  for (const char* typed : {"h", "hu", "hub"}) {
    search.setQuery(typed);
    // Each key shows its colleagues at once; the server hears nothing yet.
    EXPECT_EQ(search.colleagues().size(), 1u) << typed;
    clock.advance(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(search.colleagues().size(), 1u);
  EXPECT_EQ(search.colleagues()[0]->firstname, "Bernd");
  EXPECT_EQ(server.requests.size(), 1u);
  // The search already counts as loading during the pause, before a request is sent, so the page
  // does not claim that nothing was found while the user types.
  EXPECT_TRUE(search.loading());
  EXPECT_FALSE(search.nothingFound());

  // Once the pause has passed after the last key, a single request goes out with the final text;
  // "h" and "hu" are never sent.
  clock.advance(PeopleSearchController::kTypingPause);
  ASSERT_EQ(server.requests.size(), 2u);
  EXPECT_EQ(server.requests[1]->query, "hub");
  EXPECT_EQ(server.requests[1]->offset, 0);
  server.answer(1, students("hub", 2));
  EXPECT_EQ(ids(search.students()), (std::vector<std::string>{"hub0", "hub1"}));
  EXPECT_FALSE(search.loading());
}

}  // namespace
}  // namespace teacher
