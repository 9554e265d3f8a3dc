// The rules of the ticket sign-in, the confirmation and the QR hand-off card, without a display.
#include <gtest/gtest.h>

#include <map>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/async/one_shot.h"
#include "platform/http/failure.h"
#include "screens/sign_in/legacy_sign_in.h"
#include "screens/sign_in/license_sign_in_controller.h"
#include "screens/sign_in/qr_code_codec.h"
#include "screens/sign_in/qr_handoff_controller.h"
#include "screens/sign_in/ticket_exchange.h"
#include "ui_harness.h"

namespace {

using namespace sign_in;
using Validity = LicenseSignInController::Validity;

// Each round dispatches until nothing is ready, without blocking. A timer that is not yet due is
// therefore not waited for.
void pump() {
  for (int i = 0; i < 50; ++i)
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

std::exception_ptr statusFailure(int status) {
  http::Response response;
  response.status = status;
  response.body = "{}";
  return std::make_exception_ptr(http::RequestFailure::badResponse(response));
}

// A ticket lookup whose answers the test releases one by one.
struct FakeLookup {
  // One slot per lookup. The test fires `release` to let that lookup answer.
  struct Pending {
    std::shared_ptr<async::OneShot> release = std::make_shared<async::OneShot>();
    std::exception_ptr failure;
  };
  std::map<std::string, std::shared_ptr<Pending>> pending;
  std::vector<std::string> asked;
  bool holdAnswers = false;
  std::map<std::string, int> statusOf;  // codes that fail with this status

  // The returned function captures this object, so the tests declare the fake before the
  // controller that uses it.
  LicenseSignInController::Lookup lookup() {
    return [this](std::string code) -> async::Task<AuthTokenResult> {
      // Recorded before any wait or failure, so `asked` counts lookups started, not lookups
      // answered.
      asked.push_back(code);
      auto slot = std::make_shared<Pending>();
      // Asking for the same code again replaces its slot here. The waiting coroutine keeps its own
      // shared pointer, so its slot stays alive.
      pending[code] = slot;
      if (holdAnswers) co_await async::untilFired(slot->release);
      // Read after the wait, so a status set while the answer is held still applies.
      if (auto it = statusOf.find(code); it != statusOf.end()) std::rethrow_exception(statusFailure(it->second));
      co_return AuthTokenResult{code, "anna", "huber"};
    };
  }
  // `at` throws if the code was never asked for, so a test has to pump until the lookup has
  // started before it releases it.
  void release(const std::string& code) { pending.at(code)->release->fire(); }
};

// Writes every callback into one list, so a test checks the order and the absence of extra calls
// with a single comparison.
struct RecordingUi : LicenseSignInController::Ui {
  std::vector<std::string> events;
  void showCodeTooShort() override { events.push_back("too short"); }
  void showLookupFailure(std::exception_ptr failure) override {
    events.push_back("failure " + std::to_string(failureStatus(failure)));
  }
  void openConfirmation(const AuthTokenResult& result) override { events.push_back("confirm " + result.firstname); }
};

// A complete code has 19 characters: four groups of four and three hyphens.
constexpr const char* kCode = "ABCD-1234-EFGH-5678";

TEST(LicenseSignIn, onlyACompleteCodeIsLookedUpAndAValidOneOpensTheConfirmation) {
  FakeLookup fake;
  LicenseSignInController controller(fake.lookup());
  RecordingUi ui;
  controller.start();
  // One digit short, 18 characters, so no lookup may start.
  controller.setCode("ABCD-1234-EFGH-567");
  pump();
  EXPECT_TRUE(fake.asked.empty());
  controller.setCode(kCode);
  pump();
  EXPECT_EQ(fake.asked, std::vector<std::string>{kCode});
  EXPECT_EQ(controller.validity(), Validity::valid);
  // The lookup has already succeeded by now, so the press has a result to use.
  async::spawn(controller.onNextPressed(ui));
  pump();
  // "Weiter" took the lookup already made.
  EXPECT_EQ(fake.asked.size(), 1u);
  EXPECT_EQ(ui.events, std::vector<std::string>{"confirm anna"});
  ASSERT_TRUE(controller.result());
  EXPECT_EQ(controller.result()->ticketCode, kCode);
}

TEST(LicenseSignIn, weiterWaitsForTheRunningLookupInsteadOfStartingASecond) {
  FakeLookup fake;
  fake.holdAnswers = true;
  // Here the code comes through the constructor, so `start()` is what sets off the lookup, without
  // any `setCode`.
  LicenseSignInController controller(fake.lookup(), kCode);
  RecordingUi ui;
  controller.start();
  async::spawn(controller.onNextPressed(ui));
  pump();
  // The press has run but the answer is still held, so neither a confirmation nor a failure may
  // show yet.
  EXPECT_TRUE(ui.events.empty());
  fake.release(kCode);
  pump();
  EXPECT_EQ(fake.asked.size(), 1u);
  EXPECT_EQ(ui.events, std::vector<std::string>{"confirm anna"});
}

TEST(LicenseSignIn, emptyAndShortCodesOnWeiter) {
  FakeLookup fake;
  RecordingUi ui;
  LicenseSignInController empty(fake.lookup());
  empty.start();
  async::spawn(empty.onNextPressed(ui));
  pump();
  // An empty code is passed over silently, while the incomplete one below gets a message.
  EXPECT_TRUE(ui.events.empty());

  LicenseSignInController shortCode(fake.lookup());
  shortCode.start();
  shortCode.setCode("ABCD-1234-EFGH-567");
  async::spawn(shortCode.onNextPressed(ui));
  pump();
  // A 23-character paste is refused the same way.
  shortCode.setCode("ABCD-1234-EFGH-5678-XYZ");
  async::spawn(shortCode.onNextPressed(ui));
  pump();
  EXPECT_EQ(ui.events, (std::vector<std::string>{"too short", "too short"}));
  EXPECT_TRUE(fake.asked.empty());
}

TEST(LicenseSignIn, anUnknownTicketShakesOncePerRejectedCodeAndWeiterAsksAgain) {
  FakeLookup fake;
  const std::string other = "ZZZZ-1234-EFGH-5678";
  // Status 500 is the answer that counts as a rejected ticket; the next test shows that 503 does
  // not.
  fake.statusOf = {{kCode, 500}, {other, 500}};
  LicenseSignInController controller(fake.lookup());
  RecordingUi ui;
  controller.start();
  controller.setCode(kCode);
  pump();
  EXPECT_EQ(controller.validity(), Validity::rejected);
  EXPECT_EQ(controller.errorCounter(), 1);
  async::spawn(controller.onNextPressed(ui));
  pump();
  // A rejected answer is not reused: the press makes a second lookup, and that one's failure is
  // reported.
  EXPECT_EQ(fake.asked.size(), 2u);
  EXPECT_EQ(ui.events, std::vector<std::string>{"failure 500"});
  controller.setCode(other);
  pump();
  // The counter goes 1 for the first code, stays there through the repeated lookup, then reaches 2
  // for the other code. It counts rejected codes, not failed requests.
  EXPECT_EQ(controller.errorCounter(), 2);
}

TEST(LicenseSignIn, otherFailuresShowNothingUntilWeiterReportsThem) {
  FakeLookup fake;
  fake.statusOf = {{kCode, 503}};
  LicenseSignInController controller(fake.lookup(), kCode);
  RecordingUi ui;
  controller.start();
  pump();
  // A 503 says nothing about the ticket, so the code is neither valid nor rejected and the counter
  // stays at 0. The failure surfaces only through the press below.
  EXPECT_EQ(controller.validity(), Validity::undecided);
  EXPECT_EQ(controller.errorCounter(), 0);
  async::spawn(controller.onNextPressed(ui));
  pump();
  EXPECT_EQ(ui.events, std::vector<std::string>{"failure 503"});
}

TEST(LicenseSignIn, theAnswerForAnOldCodeChangesNothingVisible) {
  FakeLookup fake;
  fake.holdAnswers = true;
  const std::string newer = "WNLW-A7K3-Q9PX-2M4T";
  fake.statusOf = {{kCode, 500}};
  LicenseSignInController controller(fake.lookup(), kCode);
  controller.start();
  // Lets the first lookup start before the code changes. Without it there might be no slot for
  // `kCode` to release later.
  pump();
  controller.setCode(newer);
  pump();
  // The old code's answer is a 500, which would reject the code and raise the counter if it were
  // applied to the newer one.
  fake.release(kCode);
  pump();
  EXPECT_EQ(controller.validity(), Validity::undecided);
  EXPECT_EQ(controller.errorCounter(), 0);
  fake.release(newer);
  pump();
  // The newer lookup was not disturbed by the late answer and still decides the validity.
  EXPECT_EQ(controller.validity(), Validity::valid);
}

// --- confirmation ---

struct ExchangeLog {
  // Each service except the language getter records its step on entry, so a call that then waits
  // or fails is still listed.
  std::vector<std::string> steps;
  std::string language = "de";
  std::exception_ptr postFailure;
  std::exception_ptr studentFailure;
  bool employee = false;
  // Left null, the post answers without waiting.
  std::shared_ptr<async::OneShot> hold;

  // The functions capture this log and read its fields when called. The log must outlive the
  // controller, and a test can change an outcome between two presses.
  TicketExchangeServices services() {
    TicketExchangeServices s;
    s.postAuthToken = [this](std::string ticket) -> async::Task<std::string> {
      steps.push_back("post " + ticket);
      if (hold) co_await async::untilFired(hold);
      if (postFailure) std::rethrow_exception(postFailure);
      co_return "token-1";
    };
    s.storeToken = [this](std::string token) -> async::Task<void> {
      steps.push_back("store " + token);
      co_return;
    };
    s.preferredLanguage = [this] { return language; };
    s.loadStudent = [this]() -> async::Task<void> {
      steps.push_back("student");
      if (studentFailure) std::rethrow_exception(studentFailure);
      co_return;
    };
    s.isEmployee = [this]() -> async::Task<bool> {
      steps.push_back("user");
      co_return employee;
    };
    s.patchLanguagePreferred = [this](std::string code) -> async::Task<void> {
      steps.push_back("language " + code);
      co_return;
    };
    return s;
  }
};

struct ConfirmUi : LicenseConfirmController::Ui {
  std::vector<std::string> events;
  void openFetcher() override { events.push_back("fetcher"); }
  void openLanguageChoice() override { events.push_back("language choice"); }
  void showFailure(std::exception_ptr failure) override {
    events.push_back("failure " + std::to_string(failureStatus(failure)));
  }
};

// An instructor's account has no student (its student load is refused with 403): there is no
// student language to set, so it goes on to the fetcher; a student refused so stays on the page.
TEST(LicenseConfirm, theTokenIsStoredThenGermanGoesToTheFetcherAndOtherLanguagesToTheChoice) {
  // Each row lists the exact calls expected, in order. An empty language behaves like "de": the
  // student is not loaded. The "user" step appears only after a 403, so the row with status 500
  // fails directly even though `employee` is true.
  const struct {
    std::string language;
    int studentStatus;  // 0: the student loads
    bool employee;
    std::vector<std::string> steps;
    std::string next;
  } cases[] = {
      {"de", 0, false, {"post ABCD-1234-EFGH-5678", "store token-1"}, "fetcher"},
      {"", 0, false, {"post ABCD-1234-EFGH-5678", "store token-1"}, "fetcher"},
      {"en", 0, false, {"post ABCD-1234-EFGH-5678", "store token-1", "student", "language en"}, "language choice"},
      {"en", 403, true, {"post ABCD-1234-EFGH-5678", "store token-1", "student", "user"}, "fetcher"},
      {"en", 403, false, {"post ABCD-1234-EFGH-5678", "store token-1", "student", "user"}, "failure 403"},
      {"en", 500, true, {"post ABCD-1234-EFGH-5678", "store token-1", "student"}, "failure 500"},
  };
  for (const auto& c : cases) {
    ExchangeLog log;
    log.language = c.language;
    // With status 0 the pointer stays null, and `loadStudent` succeeds.
    if (c.studentStatus) log.studentFailure = statusFailure(c.studentStatus);
    log.employee = c.employee;
    LicenseConfirmController controller({kCode, "anna", "huber"}, log.services());
    ConfirmUi ui;
    async::spawn(controller.submitLicense(ui));
    pump();
    EXPECT_EQ(log.steps, c.steps) << c.language;
    // A single expected event also rules out a failure being shown together with a page change.
    EXPECT_EQ(ui.events, std::vector<std::string>{c.next}) << c.language;
  }
}

TEST(LicenseConfirm, aSecondPressWhileTheFirstRunsSendsNothing) {
  ExchangeLog log;
  // Keeps the first post open, so the second press arrives while the exchange is still running.
  log.hold = std::make_shared<async::OneShot>();
  LicenseConfirmController controller({kCode, "anna", "huber"}, log.services());
  ConfirmUi ui;
  async::spawn(controller.submitLicense(ui));
  async::spawn(controller.submitLicense(ui));
  pump();
  EXPECT_TRUE(controller.submitting());
  log.hold->fire();
  pump();
  // One post and one store for two presses: the second was dropped, not queued until the first
  // finished.
  EXPECT_EQ(log.steps, (std::vector<std::string>{"post ABCD-1234-EFGH-5678", "store token-1"}));
  EXPECT_EQ(ui.events, std::vector<std::string>{"fetcher"});
  EXPECT_FALSE(controller.submitting());
}

TEST(LicenseConfirm, aFailureIsShownAndThePageCanTryAgain) {
  ExchangeLog log;
  log.postFailure = statusFailure(409);
  LicenseConfirmController controller({kCode, "anna", "huber"}, log.services());
  ConfirmUi ui;
  async::spawn(controller.submitLicense(ui));
  pump();
  EXPECT_EQ(ui.events, std::vector<std::string>{"failure 409"});
  // The services read this field at each call, so the same controller's next post succeeds.
  log.postFailure = nullptr;
  async::spawn(controller.submitLicense(ui));
  pump();
  // The second press gets through only if the failed first one also ended the submitting state.
  EXPECT_EQ(ui.events, (std::vector<std::string>{"failure 409", "fetcher"}));
}

// The question asked before the exchange: a "no" sends and shows nothing, a failed question is
// shown as a failed exchange would be, a "yes" goes on.
TEST(LicenseConfirm, theQuestionBeforeTheExchangeDecidesWhetherItIsSent) {
  // `steps` shows what was sent and `events` what the user saw. They are separate because a failed
  // question sends nothing yet still shows a failure.
  const struct {
    int answer;  // 0 no, 1 yes, 2 fails with 409
    std::vector<std::string> steps;
    std::vector<std::string> events;
  } cases[] = {
      {0, {}, {}},
      {1, {"post ABCD-1234-EFGH-5678", "store token-1"}, {"fetcher"}},
      {2, {}, {"failure 409"}},
  };
  for (const auto& c : cases) {
    ExchangeLog log;
    auto services = log.services();
    // Copied so that the lambda captures a plain int and not a reference to the table row.
    const int answer = c.answer;
    // `services()` does not set this hook, so the other confirmation tests run without a question.
    services.beforeExchange = [answer](const AuthTokenResult&) -> async::Task<bool> {
      if (answer == 2) std::rethrow_exception(statusFailure(409));
      co_return answer == 1;
    };
    LicenseConfirmController controller({kCode, "anna", "huber"}, services);
    ConfirmUi ui;
    async::spawn(controller.submitLicense(ui));
    pump();
    EXPECT_EQ(log.steps, c.steps) << c.answer;
    EXPECT_EQ(ui.events, c.events) << c.answer;
    // All three ways out have to end the submitting state, including the "no" that shows nothing,
    // or the page would ignore the next press.
    EXPECT_FALSE(controller.submitting()) << c.answer;
  }
}

TEST(LicenseConfirm, theGreetingKeepsTheNameAsSentAndTheSentenceCapitalisesIt) {
  // The sentences checked here are localised texts, so the localisations are set up before the
  // controller is asked for them.
  ui_test::openDisplay();
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  ExchangeLog log;
  LicenseConfirmController controller({kCode, "anna", "von huber"}, log.services());
  EXPECT_EQ(controller.greeting(), "Hallo anna!");
  // Each word is capitalised, so "von huber" becomes "Von Huber". Only this part of the sentence
  // is searched for; the wording around it may change.
  EXPECT_NE(controller.validitySentence().find("dass du Anna Von Huber bist"), std::string::npos);
}

// --- QR hand-off ---

websockets::WebsocketMessage message(std::string type, boost::json::object payload = {}) {
  return {std::move(type), std::move(payload)};
}

TEST(QrHandoff, theCardFollowsHelloPreviewClearAndConfirm) {
  std::vector<std::string> signedIn;
  QrHandoffController card([&](std::string token) { signedIn.push_back(token); });
  EXPECT_EQ(card.look(), QrHandoffController::Look::waiting);
  // A preview that is present but null counts as none, so the card shows the code.
  card.handle(message("hello", {{"token", "handoff-1"}, {"login_preview", nullptr}}));
  EXPECT_EQ(card.look(), QrHandoffController::Look::codeShown);
  EXPECT_EQ(card.qrText(), QrCodeCodec::handoff().encode("handoff-1"));
  card.handle(message("login_preview", {{"firstname", "Anna"}, {"surname", "Huber"}}));
  EXPECT_EQ(card.look(), QrHandoffController::Look::preview);
  EXPECT_EQ(card.preview()->fullName(), "Anna Huber");
  // Dropping the preview goes back to the same code: the token from the hello is kept while a
  // preview is shown.
  card.handle(message("clear_login_preview"));
  EXPECT_EQ(card.look(), QrHandoffController::Look::codeShown);
  EXPECT_EQ(card.qrText(), QrCodeCodec::handoff().encode("handoff-1"));
  // An unknown message type leaves the card as it was.
  card.handle(message("something_else", {{"x", 1}}));
  EXPECT_EQ(card.look(), QrHandoffController::Look::codeShown);
  // A hello that carries a preview shows it at once.
  card.handle(message("hello", {{"token", "handoff-2"}, {"login_preview", {{"firstname", "Lukas"}, {"surname", "G"}}}}));
  EXPECT_EQ(card.look(), QrHandoffController::Look::preview);
  // The second hello replaces the token even though the preview is what the card shows.
  EXPECT_EQ(card.qrText(), QrCodeCodec::handoff().encode("handoff-2"));
  card.handle(message("login_confirmed", {{"auth_token", "tok-9"}}));
  // The callback ran once, with the token from the confirmation and not the hand-off token in the
  // code.
  EXPECT_EQ(signedIn, std::vector<std::string>{"tok-9"});
}

// Covers a missing token, an empty one and one that is a number. The callback must not run for any
// of them, and the wrong type must not throw out of `handle`.
TEST(QrHandoff, aConfirmationWithoutTokenSignsNobodyIn) {
  std::vector<std::string> signedIn;
  QrHandoffController card([&](std::string token) { signedIn.push_back(token); });
  card.handle(message("login_confirmed"));
  card.handle(message("login_confirmed", {{"auth_token", ""}}));
  card.handle(message("login_confirmed", {{"auth_token", 42}}));
  EXPECT_TRUE(signedIn.empty());
}

TEST(QrHandoff, anEmptyTokenShowsThePrefixDirectlyFollowedByTheSuffix) {
  QrHandoffController card([](std::string) {});
  card.handle(message("hello"));
  // The expected text is written out instead of built with `encode`, so a change to the codec's
  // fixed parts fails here, whereas the comparisons with `encode` above would still pass.
  EXPECT_EQ(card.qrText(), std::string("TAVIK__HANDOFF"));
}

}  // namespace

namespace {

using sign_in::AuthServiceError;
using sign_in::LocalizedMessage;

TEST(LegacySignIn, failuresOfEachWayAreReportedByKind) {
  ui_test::openDisplay();
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  // Collects what one sign-in attempt reported: the loading switches in order, the last message,
  // and the number of failures passed on as exceptions.
  struct Outcome {
    std::vector<bool> loading;
    std::string message;
    int failures = 0;
  };
  // Runs one attempt to its end before returning, so the callbacks can refer to the local
  // `outcome`.
  auto run = [](std::function<async::Task<void>()> way) {
    Outcome outcome;
    sign_in::LoginFeedback feedback{[&](bool on) { outcome.loading.push_back(on); },
                                    [&](const LocalizedMessage& m) { outcome.message = m.title + " / " + m.text; },
                                    [&](std::exception_ptr) { ++outcome.failures; }};
    async::runUntilDone(sign_in::loginAuthHandler(std::move(way), feedback));
    return outcome;
  };
  // The `co_return` after the throw is never reached, but it makes the lambda a coroutine. The
  // exception then travels in the task instead of leaving the call itself.
  auto known = run([]() -> async::Task<void> {
    throw AuthServiceError("wrong-password", "bad");
    co_return;
  });
  EXPECT_EQ(known.message, "Falsches Passwort / Das Passwort, welches du eingegeben hast, ist nicht korrekt.");
  // Loading is switched off again after a failure as well.
  EXPECT_EQ(known.loading, (std::vector<bool>{true, false}));
  auto unknown = run([]() -> async::Task<void> {
    throw AuthServiceError("too-many-requests", "slow down");
    co_return;
  });
  // A code without a text of its own falls back to the general message, which carries both the
  // code and the error's text: "too-many-requests - slow down".
  EXPECT_EQ(unknown.message, "Unbekannter Fehler / Ein unbekannter Fehler ist aufgetreten: too-many-requests - slow down");

  sign_in::FirebaseAuthProvider auth;
  // This way ends quietly: no message and no failure, though loading is still switched on and off.
  auto apple = run([&]() -> async::Task<void> { co_await auth.signInWithApple(); });
  EXPECT_TRUE(apple.message.empty());
  EXPECT_EQ(apple.failures, 0);
  EXPECT_EQ(apple.loading, (std::vector<bool>{true, false}));
  auto google = run([&]() -> async::Task<void> { co_await auth.signInWithGoogle(); });
  // Reported through the failure callback, which is separate from the one for localised messages.
  EXPECT_EQ(google.failures, 1);
  // An empty address is enough to fail, even with a password given. The filled-in call below
  // passes, so the difference lies in the address.
  auto mail = run([&]() -> async::Task<void> { co_await auth.signInWithMail("", "secret"); });
  EXPECT_EQ(mail.failures, 1);
  auto filled = run([&]() -> async::Task<void> { co_await auth.signInWithMail("anna@example.org", "secret"); });
  EXPECT_EQ(filled.failures, 0);
  EXPECT_TRUE(filled.message.empty());
}

}  // namespace
