/*
 * Checks the profile's text rules and the account deletion against exact expected results. The
 * text tests build models by hand and compare strings; the language they depend on is set through
 * static calls, so it is shared between tests and has to be put back. The deletion tests run
 * AccountDeletion against a server process, with callbacks that record failures and sign-outs in
 * the fixture. Outcome, records and the server's request counter together show what happened and
 * in which order.
 */
#include "screens/profile/profile_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "models/models/account.h"
#include "models/models/catalog.h"
#include "profile_fixture.h"
#include "provider/api/api_provider.h"

namespace {

using namespace profile;
using namespace profile_test;

class ProfileRules : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initTexts(); }
  // The locale outlives a test, so without this the Croatian set below would leak into the next
  // one.
  void TearDown() override { intl::IntlLocalizations::setLocale(intl::Locale("de")); }
};

TEST_F(ProfileRules, theConfirmationWordMatchesOnlyItsExactSpellingInAnyLetterCase) {
  const std::string word = confirmationWord();
  // Stops the test on a different word, because the cases below are spelled for this one.
  ASSERT_EQ(word, "LÖSCHEN");
  struct Case {
    const char* typed;
    bool matches;
  };
  // Ö takes two bytes in UTF-8, so folding only ASCII letters would fail "löschen". Spaces around
  // the word are not trimmed, and OE does not stand in for Ö.
  for (const Case& c : std::vector<Case>{{"LÖSCHEN", true},
                                         {"löschen", true},
                                         {"LöScHeN", true},
                                         {"LOESCHEN", false},
                                         {"LÖSCHEN ", false},
                                         {" LÖSCHEN", false},
                                         {"LÖSCHE", false},
                                         {"", false}})
    EXPECT_EQ(confirmationMatches(c.typed, word), c.matches) << '"' << c.typed << '"';
}

TEST_F(ProfileRules, inAnotherLanguageTheWordIsTheTranslationUpperCased) {
  intl::IntlLocalizations::setLocale(intl::Locale("en"));
  EXPECT_EQ(confirmationWord(), "DELETE");
  EXPECT_TRUE(confirmationMatches("delete", confirmationWord()));
  EXPECT_FALSE(confirmationMatches("löschen", confirmationWord()));
  intl::IntlLocalizations::setLocale(intl::Locale("hr"));
  EXPECT_EQ(confirmationWord(), "IZBRIŠI");
  EXPECT_TRUE(confirmationMatches("izbriši", confirmationWord()));
}

TEST_F(ProfileRules, namesAreStoredForTheProfileAndCapitalisedForTheSmallAvatar) {
  models::V2Student student;
  student.firstname = "  sophie ";
  student.surname = "WALLNER-huber";
  // The name parts are joined by one space and otherwise left alone: the trailing space of "
  // sophie " plus the joining one gives two in the middle.
  EXPECT_EQ(fullName(student), "  sophie  WALLNER-huber");
  // Here the outer spaces go and the rest of each word is lowercased. A hyphen starts no new word,
  // hence "huber".
  EXPECT_EQ(avatarName(student), "Sophie Wallner-huber");
  struct Case {
    const char* text;
    const char* capitalised;
  };
  for (const Case& c :
       std::vector<Case>{{"", ""}, {"   ", ""}, {"österreich", "Österreich"}, {"anna  maria", "Anna  Maria"}})
    EXPECT_EQ(capitalizeWords(c.text), c.capitalised) << c.text;
}

std::shared_ptr<models::V2ExamModel> model(const char* abbreviation, bool done = false, bool expired = false) {
  auto m = std::make_shared<models::V2ExamModel>();
  m->abbreviations["de"] = abbreviation;
  if (done) m->doneSince = records::Instant::utc(1);
  if (expired) m->expiredSince = records::Instant::utc(1);
  return m;
}

TEST_F(ProfileRules, ticketRowsLeaveOutTheExpiryWithoutOneAndListOnlyCurrentModels) {
  models::V2Student student;
  student.drivingSchool = std::make_shared<models::V2DrivingSchool>();
  student.drivingSchool->name = "Fahrschule Wenlow Graz";
  TicketInputs inputs;
  inputs.languageCode = "de";
  // Always reads the German entry, which model() fills, so switching languageCode below affects
  // only the date.
  inputs.abbreviation = [](const models::V2ExamModel& m) -> std::optional<std::string> {
    return *m.abbreviations.find("de");
  };

  // No ticket, no current model: "Module" stays with an empty value.
  inputs.examModels = {model("GW", true), model("B", false, true)};
  EXPECT_EQ(ticketDetails(student, inputs),
            (std::vector<TicketDetail>{{"Module", ""}, {"Fahrschule", "Fahrschule Wenlow Graz"}}));

  // A ticket without an expiry date still has no "Gültig bis".
  student.ticket = std::make_shared<models::V2Ticket>();
  // "A" is done and drops out; the others keep their order, giving "GW, B".
  inputs.examModels = {model("GW"), model("A", true), model("B")};
  EXPECT_EQ(ticketDetails(student, inputs),
            (std::vector<TicketDetail>{{"Module", "GW, B"}, {"Fahrschule", "Fahrschule Wenlow Graz"}}));

  // The expiry adds a row at the front, so two rows become three.
  student.ticket->expires = records::parseIso8601("2028-03-31T09:00:00.000Z");
  const auto rows = ticketDetails(student, inputs);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (TicketDetail{"Gültig bis", "31. März 2028"}));
  inputs.languageCode = "en";
  EXPECT_EQ(ticketDetails(student, inputs)[0].value, "31. March 2028");
}

// The deletion road against the platform server.
class DeletionRoad : public SignedIn {
 protected:
  // The callbacks capture the fixture, so the returned object must not outlive it.
  AccountDeletion deletion() {
    AccountDeletion::Services services;
    services.deleteUser = [this] { return provider.deleteUser(); };
    services.showFailure = [this](std::exception_ptr failure) { failures.push_back(failure); };
    services.signOut = [this]() -> async::Task<void> {
      // Signing out after the server answered: the account is gone by then.
      signedOutWhileStudentThere.push_back(studentStillThere());
      co_return;
    };
    return AccountDeletion(services);
  }
  std::vector<std::exception_ptr> failures;
  // One entry per sign-out: the size counts the calls, and false means the account was already
  // gone.
  std::vector<bool> signedOutWhileStudentThere;
};

TEST_F(DeletionRoad, aConfirmedDeletionSignsOutAfterTheServerDeletedTheAccount) {
  auto road = deletion();
  EXPECT_EQ(run(road.run()), AccountDeletion::Outcome::deleted);
  EXPECT_EQ(signedOutWhileStudentThere, std::vector<bool>{false});
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(requests("deleteUser"), 1);
  EXPECT_FALSE(road.running());
}

TEST_F(DeletionRoad, aFailedDeletionShowsTheErrorAndKeepsTheStudentSignedIn) {
  const std::vector<boost::json::object> faults = {
      {{"route", "deleteUser"}, {"status", 500}, {"body", {{"error", "boom"}}}},
      {{"route", "deleteUser"}, {"drop", true}},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(boost::json::serialize(fault));
    // Each round starts with its own fault and an empty failure list, while the sign-out list is
    // left uncleared because it must stay empty throughout.
    server.clearFaults();
    server.setFault(fault);
    failures.clear();
    auto road = deletion();
    EXPECT_EQ(run(road.run()), AccountDeletion::Outcome::failed);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_TRUE(signedOutWhileStudentThere.empty());
    EXPECT_TRUE(studentStillThere());
    EXPECT_FALSE(road.running());
  }
}

TEST_F(DeletionRoad, aSecondPressWhileTheRequestRunsSendsNothing) {
  // The delay keeps the first request open while the second press arrives.
  server.setFault({{"route", "deleteUser"}, {"delayMs", 300}, {"status", 204}});
  auto road = deletion();
  // The task is passed as a parameter, so it lives in the coroutine's frame; a capture would die
  // with the temporary lambda at the end of this statement.
  async::spawn(
      [](async::Task<AccountDeletion::Outcome> first) -> async::Task<void> { co_await std::move(first); }(road.run()));
  // Holds before the main loop is pumped here, so the flag is set as soon as the first run starts.
  EXPECT_TRUE(road.running());
  EXPECT_EQ(run(road.run()), AccountDeletion::Outcome::alreadyRunning);
  while (road.running()) g_main_context_iteration(nullptr, TRUE);
  // Counted only after the first run has ended, so a request from either press would show.
  EXPECT_EQ(requests("deleteUser"), 1);
  EXPECT_EQ(signedOutWhileStudentThere.size(), 1u);
}

}  // namespace
