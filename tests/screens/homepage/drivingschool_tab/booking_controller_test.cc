// The booking commands against the real platform server, one table: command × the command's
// answer (taken, refused, lost once after the server applied it, lost every time) × the education
// reload after it (fine or failing) → what the view is told, whether the page closes, how often
// the education is asked for, how many requests of the command reach the server and what it keeps.
#include "screens/homepage/drivingschool_tab/booking_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "offline_db_support.h"
#include "platform/async/clock.h"
#include "provider/api/api_provider.h"
#include "server_process.h"
#include "signed_in_executor.h"
#include "utils/network/api_error.h"
#include "utils/network/command.h"

namespace homepage::drivingschool_tab {
namespace {

namespace json = boost::json;

// Lets a plain test body wait for a coroutine: the task is moved in, since running it takes it
// over, and its result is handed back.
template <typename T>
T run(async::Task<T> task) {
  return async::runUntilDone(std::move(task));
}

// Stands in for the view: it agrees to any question and keeps what it was asked and shown, in
// order. The tests read both lists once the command has ended.
class RecordingUi : public BookingUi {
 public:
  async::Task<bool> ask(BookingCommand command, LessonPtr) override {
    asked.push_back(command);
    co_return true;
  }
  void show(const BookingOutcome& outcome) override { shown.push_back(outcome); }

  std::vector<BookingCommand> asked;
  std::vector<BookingOutcome> shown;
};

// How the command's own request fares. In taken and refused the server's answer arrives. In
// lostThenReplayed the server carries the command out but its first answer is dropped; in lost
// each attempt has its connection reset. Reload concerns the education read that follows and is
// varied independently.
enum class Answer { taken, refused, lostThenReplayed, lost };
enum class Reload { fine, failing };

// The names returned here are keys in three places: the faults set on the server, its request
// counters, and the operation named by a classified error. They have to match the server's route
// names exactly.
const char* routeOf(BookingCommand command) {
  switch (command) {
    case BookingCommand::book: return "postV2StudentBookingServicesBook";
    case BookingCommand::cancel: return "postV2StudentBookingPlanningsCancel";
    case BookingCommand::confirm: return "postV2StudentBookingPlanningsConfirm";
  }
  return "";
}

// A route the server has not counted yet is absent from its group and reads as 0. The group itself
// has to exist, since at() throws on a missing key.
std::int64_t count(const json::object& counters, const char* group, const std::string& route) {
  const auto* found = counters.at(group).as_object().if_contains(route);
  return found ? found->to_number<std::int64_t>() : 0;
}

class BookingControllerTest : public ::testing::Test {
 protected:
  // One server process serves the whole suite. The reset in SetUp gives each test a fresh state
  // without starting another process.
  static void SetUpTestSuite() { server = new server_test::ServerProcess(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    server->reset();
    // The resend policy is shared by the whole process. The short first pause keeps the rows with
    // lost answers quick, and TearDown puts the default back so that later tests don't inherit it.
    network::resendPolicy().firstPause = std::chrono::milliseconds(10);
    // The command ids live in one shared instance, so ids left by an earlier test are dropped
    // before the next one sends anything.
    network::CommandIds::instance().clear();
  }
  void TearDown() override {
    network::resendPolicy() = network::ResendPolicy{};
    network::resetRequestStamps();
  }

  // The lesson of the planning as the education answer gives it.
  LessonPtr lessonOf(std::int64_t planningId) {
    // Looks in the provider's loaded education, so getV2StudentEducation must have run before; the
    // pointer is followed without a check. A planning that isn't there gives null.
    for (const auto& lesson : provider.education->drivingLessons)
      if (lesson->planningID == planningId) return lesson;
    return nullptr;
  }
  // Asks the server directly instead of the provider, so the answer shows what the server keeps
  // and not what the client has cached. An empty object means the lesson is gone, which is how a
  // cancellation is proved. Faults must be cleared before the call, or a failing reload row would
  // break this read as well.
  json::object educationLesson(std::int64_t planningId) const {
    const auto education = server->get("v2/student/education", std::string(server_test::kLukasToken)).json();
    for (const auto& lesson : education.at("driving_lessons").as_array())
      if (lesson.at("planning_id") == json::value(planningId)) return lesson.as_object();
    return {};
  }

  static server_test::ServerProcess* server;
  // Members are built in this order and destroyed in reverse. The provider is given the clock and
  // therefore has to come after it; the database is set up before both.
  offline_test::FreshDatabase fresh;
  async::ManualClock clock;
  provider::ApiProvider provider{server_test::signedInExecutor(*server), clock};
};

server_test::ServerProcess* BookingControllerTest::server = nullptr;

// Three commands, four answers and two reloads make 24 rows, each run from a reset server with its
// own controller and view. The expected result follows from the command and its answer; the reload
// may change just the number of education reads.
TEST_F(BookingControllerTest, theCommandsOwnAnswerDecidesAndAReloadOnlyFollows) {
  struct Case {
    BookingCommand command;
    Answer answer;
    Reload reload;
  };
  std::vector<Case> cases;
  for (auto command : {BookingCommand::book, BookingCommand::cancel, BookingCommand::confirm})
    for (auto answer : {Answer::taken, Answer::refused, Answer::lostThenReplayed, Answer::lost})
      for (auto reload : {Reload::fine, Reload::failing}) cases.push_back({command, answer, reload});

  // Planning 3202 is pending and free to cancel, 3200 confirmed by the school; 3203 waits for the
  // student's confirmation.
  constexpr std::int64_t kCancelable = 3202, kConfirmed = 3200, kToConfirm = 3203;
  for (const auto& c : cases) {
    const std::string route = routeOf(c.command);
    SCOPED_TRACE(route + " answer " + std::to_string(int(c.answer)) + " reload " + std::to_string(int(c.reload)));
    // Earlier rows cancel, confirm or book for real, so the plannings have to be put back before
    // the next row uses them.
    server->reset();
    // Loads what the command needs while no fault is set yet. A failing education read at this
    // point would leave lessonOf nothing to search.
    run(provider.getV2StudentEducation());
    auto services = run(provider.getV2StudentBookingServices());
    ASSERT_FALSE(services.empty());
    auto slots = run(provider.getV2StudentBookingServicesSlots(services[0]->id, std::nullopt));
    ASSERT_TRUE(slots && !slots->slots.empty());
    auto slot = slots->slots[0];

    // "apply" with "drop" makes the server carry out the command and then withhold the answer, and
    // "times" limits that to one request. The resend therefore meets a command that has already
    // been done.
    if (c.answer == Answer::lostThenReplayed)
      server->setFault({{"route", route}, {"drop", true}, {"apply", true}, {"times", 1}});
    // No "times" here, so the reset hits each attempt until the faults are cleared.
    if (c.answer == Answer::lost) server->setFault({{"route", route}, {"reset", true}});
    if (c.reload == Reload::failing)
      server->setFault({{"route", "getV2StudentEducation"}, {"status", 500}, {"body", {{"error", "down"}}}});
    // Taken after the setup, whose own education read would otherwise be counted as a reload.
    const auto before = server->counters();

    RecordingUi ui;
    std::vector<std::exception_ptr> reported;
    BookingController controller(provider, ui, [&](std::exception_ptr failure) { reported.push_back(failure); });
    std::optional<BookingOutcome> outcome;
    json::object after;
    bool stored = false;
    if (c.command == BookingCommand::book) {
      if (c.answer == Answer::refused) {
        // The slot is shared with the provider's answer, so the key is changed on a copy. The
        // server doesn't know the new key and refuses the booking.
        slot = std::make_shared<models::V2BookingSlot>(*slot);
        slot->key = "taken-meanwhile";
      }
      outcome = run(controller.runBook(services[0], slot, std::nullopt));
      // The order matters: the counters are read first so that the test's own education request
      // isn't counted, and the faults are cleared next so that this request can succeed.
      after = server->counters();
      server->clearFaults();
      const auto education = server->get("v2/student/education", std::string(server_test::kLukasToken)).json();
      // The test has no planning id for the new lesson, so it finds it by its start, written by
      // the same converter as in the server's JSON.
      for (const auto& lesson : education.at("driving_lessons").as_array())
        if (lesson.at("start") == json::value(records::CustomDateTimeConverter::toJson(slot->start))) stored = true;
    } else if (c.command == BookingCommand::cancel) {
      // For the refusal the cancellation goes to 3200, which the server won't let go. "stored"
      // means gone from the education here, so it must come out false for that row.
      const std::int64_t planning = c.answer == Answer::refused ? kConfirmed : kCancelable;
      outcome = run(controller.runCommand(c.command, lessonOf(planning)));
      after = server->counters();
      server->clearFaults();
      stored = educationLesson(planning).empty();
    } else {
      auto lesson = lessonOf(kToConfirm);
      ASSERT_TRUE(lesson);
      if (c.answer == Answer::refused) {
        // Moved by the school since the list was read.
        auto moved = std::make_shared<models::V2StudentEducationDrivingLesson>(*lesson);
        // One hour in microseconds, taken from a copy so that the provider's own lesson keeps its
        // start. The start no longer agrees with the server's, which brings about the refusal.
        moved->start.micros -= 3600LL * 1000000;
        lesson = moved;
      }
      outcome = run(controller.runCommand(c.command, lesson));
      after = server->counters();
      server->clearFaults();
      const auto confirmed = educationLesson(kToConfirm);
      // contains comes first because at() throws when a lesson has no booking_status.
      stored = confirmed.contains("booking_status") && confirmed.at("booking_status") == json::value("confirmed_by_student");
    }
    ASSERT_TRUE(outcome);
    // The controller must be free again after each kind of ending, a lost answer included, or the
    // next press would be ignored.
    EXPECT_FALSE(controller.busy());
    ASSERT_EQ(ui.shown.size(), 1u);
    // Booking goes ahead without a question; cancelling and confirming ask exactly once.
    EXPECT_EQ(ui.asked.size(), c.command == BookingCommand::book ? 0u : 1u);

    const bool taken = c.answer == Answer::taken || c.answer == Answer::lostThenReplayed;
    const BookingOutcomeKind expected = taken                         ? BookingOutcomeKind::done
                                        : c.answer == Answer::refused ? BookingOutcomeKind::refused
                                                                      : BookingOutcomeKind::failed;
    EXPECT_EQ(ui.shown[0].kind, expected);
    EXPECT_EQ(outcome->kind, expected);
    // The server's state has to agree with what the view was told. In the lost rows the reset
    // keeps the command from being applied, so "failed" is true on both sides.
    EXPECT_EQ(stored, taken);
    // The page: the sheet closes on an answer, the lesson page after its cancellation.
    const bool closes = c.command == BookingCommand::book ? c.answer != Answer::lost
                                                          : taken && c.command == BookingCommand::cancel;
    // A refused booking closes its sheet too, since the refusal is an answer; a lost one leaves it
    // open. A confirmation doesn't close the page in any row.
    EXPECT_EQ(ui.shown[0].closesPage, closes);
    if (c.answer == Answer::refused) {
      EXPECT_FALSE(ui.shown[0].message.empty());
    }
    if (c.answer == Answer::lost) {
      // Told that the connection failed and the command was not carried out, in words of its own.
      ASSERT_EQ(reported.size(), 1u);
      // The reported exception goes through the default error handlers, so the row also proves
      // that it still carries the route it belongs to.
      const auto choice = network::classifyApiError(reported[0], {}, network::defaultErrorHandlers());
      EXPECT_EQ(choice.kind, network::ApiErrorKind::CommandNotDone);
      EXPECT_EQ(choice.operation, route);
    } else {
      EXPECT_TRUE(reported.empty());
    }
    // Requests of the command: one, two when its answer was lost once, every try when always.
    const std::int64_t requests = count(after, "requests", route) - count(before, "requests", route);
    // The policy's number of tries includes the first request, so it is compared with the total
    // and not with the resends alone.
    EXPECT_EQ(requests, c.answer == Answer::lostThenReplayed ? 2
                        : c.answer == Answer::lost           ? network::resendPolicy().tries
                                                             : 1);
    // The server counts the resend as a duplicate, which shows that it knew it as the same command
    // and didn't carry it out a second time.
    EXPECT_EQ(count(after, "duplicatesByRoute", route) - count(before, "duplicatesByRoute", route),
              c.answer == Answer::lostThenReplayed ? 1 : 0);
    // The education after an answer (a refused booking reloads the slots only), once more when it fails.
    const bool reloads = c.answer != Answer::lost && !(c.command == BookingCommand::book && c.answer == Answer::refused);
    const std::int64_t educationReads = count(after, "requests", "getV2StudentEducation") -
                                        count(before, "requests", "getV2StudentEducation");
    // A failing reload is tried one more time, giving two reads, and the outcome stays done or
    // refused as checked above.
    EXPECT_EQ(educationReads, reloads ? (c.reload == Reload::failing ? 2 : 1) : 0);
    if (c.command != BookingCommand::book && taken) {
      // Must hold in the failing reload rows as well: the controller remembers the finished
      // command by itself, while the cached education may still show the old lesson.
      EXPECT_TRUE(controller.done(c.command, c.command == BookingCommand::cancel ? kCancelable : kToConfirm));
    }
    server->clearFaults();
  }
}

// A press while a command is under way sends nothing; a declined question sends nothing.
TEST_F(BookingControllerTest, aSecondPressWhileBusyAndADeclinedQuestionSendNothing) {
  // Says no to the question but still records what is shown.
  class Declining : public RecordingUi {
   public:
    async::Task<bool> ask(BookingCommand, LessonPtr) override { co_return false; }
  } ui;
  run(provider.getV2StudentEducation());
  BookingController controller(provider, ui, [](std::exception_ptr) {});
  const auto before = server->counters();
  // A declined question ends with an empty outcome and leaves the controller free.
  EXPECT_FALSE(run(controller.runCommand(BookingCommand::cancel, lessonOf(3202))));
  EXPECT_FALSE(controller.busy());
  // The delay of 300 ms holds the first command open long enough for the second press to fall into
  // it.
  server->setFault({{"route", "postV2StudentBookingPlanningsCancel"}, {"delayMs", 300}});
  RecordingUi yes;
  BookingController other(provider, yes, [](std::exception_ptr) {});
  auto first = other.runCommand(BookingCommand::cancel, lessonOf(3202));
  // start() runs the command without waiting for its end, so it is already marked busy on the next
  // line.
  first.start();
  EXPECT_TRUE(other.busy(BookingCommand::cancel));
  // The second press is a different command on a different lesson and still yields nothing: one
  // running command blocks the whole controller.
  EXPECT_FALSE(run(other.runCommand(BookingCommand::confirm, lessonOf(3203))));
  while (!first.done()) g_main_context_iteration(nullptr, TRUE);
  const auto after = server->counters();
  // The difference spans both controllers. Had the declined cancellation been sent, it would be
  // two.
  EXPECT_EQ(count(after, "requests", "postV2StudentBookingPlanningsCancel") -
                count(before, "requests", "postV2StudentBookingPlanningsCancel"),
            1);
  // No earlier count needs subtracting, since SetUp reset the server and this test is the first to
  // touch the route.
  EXPECT_EQ(count(after, "requests", "postV2StudentBookingPlanningsConfirm"), 0);
}

}  // namespace
}  // namespace homepage::drivingschool_tab
