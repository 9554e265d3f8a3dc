// Which sub-tabs the driving-school tab offers for what the data provider holds, how a target
// picks one, and the school's shown name.
#include "screens/homepage/drivingschool_tab/driving_school_tabs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "models/records/json.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/calendar_export_dialog.h"
#include "screens/homepage/home_destinations.h"
#include "utils/env/environment.h"

namespace {

using namespace homepage::drivingschool_tab;

// What one test case puts into the provider. A null education or shop stands for a record that is
// absent, while "{}" is one that is there with nothing in it; the tabs may treat the two
// differently, so cases name which they mean.
struct Holdings {
  std::vector<std::string> features;
  const char* education = nullptr;  // JSON, none: not loaded
  const char* shop = nullptr;       // JSON, none: no shop
  // True puts one empty chat into the provider; its mere presence is what counts.
  bool chats = false;
};

// Replaces the student, education, shop and chats together, so a test can call it again on the
// same provider without anything left from the earlier call. The school is new each time, which is
// why its features can simply be appended.
void fill(provider::ApiProvider& provider, const Holdings& h) {
  provider.student = std::make_shared<models::V2Student>();
  provider.student->drivingSchool = std::make_shared<models::V2DrivingSchool>();
  for (const auto& f : h.features) provider.student->drivingSchool->features.push_back(f);
  provider.education = h.education ? models::V2StudentEducation::fromJson(records::parseJson(h.education).as_object())
                                   : nullptr;
  provider.shop = h.shop ? models::V2StudentShop::fromJson(records::parseJson(h.shop).as_object()) : nullptr;
  // Without this, a second call with chats off would keep the chat of the first and still offer
  // messages.
  provider.chats.clear();
  if (h.chats) provider.chats.push_back(std::make_shared<models::V2Chat>());
}

// Joins the visible labels with single spaces in tab order, so one string comparison checks both
// which tabs show and where they stand. No visible tab gives an empty string.
std::string shown(const provider::ApiProvider& provider) {
  std::string out;
  for (const auto& tab : visibleTabs(provider)) out += (out.empty() ? "" : " ") + tab.label().text;
  return out;
}

// The feature that turns the driving-school tab on; M is the separate one for messages.
const std::string S = "/driving_school_tab/students";
const std::string M = "/driving_school_tab/students/messages";

// The to-dos have two sources: entries in the education, or an open balance of 0 or more while
// there is no shop. With a shop the balance of 3 no longer brings them, but payments appear if the
// shop has something to show. Messages need either their feature or a chat, and stay visible even
// when S is off.
TEST(DrivingSchoolTabs, subTabsFollowFeaturesAndTheStudentsData) {
  const struct {
    const char* why;
    Holdings holdings;
    const char* expected;
  } cases[] = {
      // clang-format off
      {"only the tab itself on, nothing in the education", {{S}, "{}", nullptr, false}, "Termine"},
      {"no education loaded counts as empty lists", {{S}, nullptr, nullptr, false}, "Termine"},
      {"an open balance of exactly 0 without a shop offers the to-dos", {{S}, R"({"open_balance": 0})", nullptr, false},
       // clang-format on
       "Termine Aufgaben"},
      {"a negative balance offers them only with to-dos", {{S}, R"({"open_balance": -5})", nullptr, false}, "Termine"},
      {"to-dos offer them whatever the balance",
       {{S}, R"({"open_balance": -5, "todos": [{"text": "Foto"}]})", nullptr, false},
       "Termine Aufgaben"},
      {"a shop balance hides the balance's to-do tab",
       {{S}, R"({"open_balance": 3})", R"({"balance": 10})", false},
       "Termine Zahlungen"},
      {"a shop without balance, top-ups or payments has no payments tab",
       // clang-format off
       {{S}, "{}", R"({"top_up_enabled": false})", false}, "Termine"},
      {"top-ups make the payments tab", {{S}, "{}", R"({"top_up_enabled": true})", false}, "Termine Zahlungen"},
      {"chats offer messages with the feature off", {{S}, "{}", nullptr, true}, "Termine Nachrichten"},
      {"the messages feature alone", {{S, M}, "{}", nullptr, false}, "Termine Nachrichten"},
      {"card entries and curricula", {{S}, R"({"education_card_entries": [{}], "curricula": [{"id": 1}]})", nullptr, false},
       // clang-format on
       "Termine Praxis Theorie"},
      {"without the tab's feature only messages can show",
       {{M}, R"({"todos": [{"text": "x"}], "curricula": [{}]})", R"({"balance": 1})", false},
       "Nachrichten"},
  };
  for (const auto& c : cases) {
    // A provider of its own for each case, so that no state passes from one to the next.
    provider::ApiProvider provider;
    fill(provider, c.holdings);
    EXPECT_EQ(shown(provider), c.expected) << c.why;
  }
}

// Before the first shop request has ended the tab shows what does not read the shop; when it
// ends, the payments and to-do sub-tabs it makes visible join in their places, none leaves.
TEST(DrivingSchoolTabs, theShopsSubTabsJoinTheOthersWhenTheShopComes) {
  // Does for a finished list what shown does for a provider; here the list before the shop and the
  // merged one both have to be read.
  auto names = [](const std::vector<TabInfo>& tabs) {
    std::string out;
    for (const auto& tab : tabs) out += (out.empty() ? "" : " ") + tab.label().text;
    return out;
  };
  // An open balance of 3 offers to-dos only if no shop exists. That is unknown before the request
  // ends, so the first list leaves them out, while practice and theory show at once.
  const char* education = R"({"open_balance": 3, "education_card_entries": [{}], "curricula": [{"id": 1}]})";
  const struct {
    const char* why;
    const char* education;
    const char* shop;  // the shop that came (none: none came)
    // A failed request leaves provider.shop null just as an absent shop does, so the failure has
    // to be passed on separately.
    bool failed;
    const char *before, *after;
  } cases[] = {
      // clang-format off
      {"a shop with a balance: payments join, the balance's to-dos do not", education, R"({"balance": 10})", false,
       "Termine Praxis Theorie", "Termine Zahlungen Praxis Theorie"},
      {"no shop: the open balance's to-dos join", education, nullptr, false,
       "Termine Praxis Theorie", "Termine Aufgaben Praxis Theorie"},
      {"a failed read: the payments tab says so in its place", education, nullptr, true,
       "Termine Praxis Theorie", "Termine Aufgaben Zahlungen Praxis Theorie"},
      {"to-dos of the education do not wait for the shop", R"({"todos": [{"text": "Foto"}]})", R"({"balance": 1})", false,
       "Termine Aufgaben", "Termine Aufgaben Zahlungen"},
      {"a shop without anything to show adds nothing", "{}", R"({"top_up_enabled": false})", false,
       "Termine", "Termine"},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    provider::ApiProvider provider;
    // The shop is left out even where the case has one, because the first list describes the time
    // before the answer.
    fill(provider, {{S}, c.education, nullptr, false});
    // Has to be taken before provider.shop is set below; this list is then the base into which the
    // shop's tabs are merged.
    const auto before = tabsBeforeShop(provider);
    EXPECT_EQ(names(before), c.before);
    if (c.shop) provider.shop = models::V2StudentShop::fromJson(records::parseJson(c.shop).as_object());
    // New tabs go to their fixed places and not to the end: payments land between "Termine" and
    // "Praxis" in the first case. After a failure the balance's to-dos and the payments tab both
    // join.
    EXPECT_EQ(names(tabsWithShop(before, provider, c.failed)), c.after);
  }
}

// buildTabs returns every candidate whether or not it can be shown, so an empty provider is enough
// to check the order. Only appointments and messages carry a key and can be picked by a target;
// the others read as "-".
TEST(DrivingSchoolTabs, candidatesKeepTheirOrderKeysAndLabels) {
  provider::ApiProvider provider;
  const auto tabs = buildTabs(provider);
  // Stops the test here if the number differs.
  ASSERT_EQ(tabs.size(), 7u);
  std::vector<std::string> keys, icons;
  for (const auto& tab : tabs) {
    keys.push_back(tab.key.value_or("-"));
    icons.push_back(tab.label().icon);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"appointments", "-", "messages", "-", "-", "-", "-"}));
  EXPECT_EQ(icons, (std::vector<std::string>{"event", "event", "event", "school", "account_balance_wallet_outlined",
                                             "school", "book"}));
  // Without a signed-in student nothing is offered (the employee calendar tab included).
  EXPECT_EQ(shown(provider), "");
}

// Messages are offered here through a chat alone, without their feature. A quick action that
// looked just at the feature would give false for the first filling.
TEST(DrivingSchoolTabs, theQuickActionsAskTheTabsOwnMessagesTest) {
  provider::ApiProvider provider;
  fill(provider, {{S}, "{}", nullptr, true});
  EXPECT_TRUE(homepage::quickActionInputsFromApi(provider).messagesTab);
  // The second filling clears the chat, the one thing that had offered messages.
  fill(provider, {{S}, "{}", nullptr, false});
  EXPECT_FALSE(homepage::quickActionInputsFromApi(provider).messagesTab);
}

TEST(DrivingSchoolTabs, openBalanceAndPaymentsReadTheirFields) {
  // nullopt leaves the balance unset, which is not the same as a balance of 0.
  auto education = [](std::optional<double> balance) {
    models::V2StudentEducation e;
    e.openBalance = balance;
    return e;
  };
  // Zero counts as open, so the test is "not below zero" and not "above zero". A missing balance
  // does not count, nor does NaN, for which such a comparison is false.
  EXPECT_TRUE(hasOpenBalance(education(0)));
  EXPECT_TRUE(hasOpenBalance(education(12.5)));
  EXPECT_FALSE(hasOpenBalance(education(-0.01)));
  EXPECT_FALSE(hasOpenBalance(education(std::nullopt)));
  EXPECT_FALSE(hasOpenBalance(education(std::nan(""))));
  provider::ApiProvider provider;
  EXPECT_FALSE(studentPaymentsTabIsAvailable(provider));
  // One payment is enough; the JSON names neither a balance nor top-ups.
  provider.shop = models::V2StudentShop::fromJson(records::parseJson(R"({"payments": [{"id": "p"}]})").as_object());
  EXPECT_TRUE(studentPaymentsTabIsAvailable(provider));
}

// The index counts in the visible list, not among all candidates: messages is the third candidate
// but gets 1 here, because the tab between does not show. Passing a list other than the one on
// display would select the wrong tab.
TEST(DrivingSchoolTabs, aTargetSelectsTheFirstVisibleTabOfItsKey) {
  provider::ApiProvider provider;
  fill(provider, {{S, M}, "{}", nullptr, false});
  const auto withMessages = visibleTabs(provider);
  EXPECT_EQ(targetTabIndex(withMessages, std::string("messages")), std::optional<std::size_t>(1));
  EXPECT_EQ(targetTabIndex(withMessages, std::string("appointments")), std::optional<std::size_t>(0));
  // No target gives no index instead of 0, so a caller can tell it from a choice of the first tab.
  // A target whose tab is hidden gives the same result below.
  EXPECT_EQ(targetTabIndex(withMessages, std::nullopt), std::nullopt);
  fill(provider, {{S}, "{}", nullptr, false});
  EXPECT_EQ(targetTabIndex(visibleTabs(provider), std::string("messages")), std::nullopt);
}

TEST(DrivingSchoolTabs, theShownNameIsTheAppNameUnlessItIsBlank) {
  const struct {
    std::optional<std::string> nameInApp;
    const char* expected;
  } cases[] = {
      {std::nullopt, "Fahrschule Wenlow"},
      {"   ", "Fahrschule Wenlow"},
      {"", "Fahrschule Wenlow"},
      {" Wenlow App ", " Wenlow App "},  // kept as stored
  };
  for (const auto& c : cases) {
    models::V2DrivingSchool school;
    school.name = "Fahrschule Wenlow";
    // For nullopt the school gets no white label at all, so the name has to cope with a null
    // pointer as well as with a blank text.
    if (c.nameInApp) {
      school.whiteLabel = std::make_shared<models::V2WhiteLabel>();
      school.whiteLabel->nameInApp = *c.nameInApp;
    }
    EXPECT_EQ(displayName(school), c.expected) << c.nameInApp.value_or("(none)");
  }
}

// Without a ticket the address ends after "calendar/". The base may end in a slash or not: "v1"
// and "v1/" both lead to a single slash before "calendar".
TEST(DrivingSchoolTabs, theFeedAddressIsTheFirstApiAddressWithTheTicketCode) {
  models::V2Student student;
  EXPECT_EQ(calendarFeedAddress("https://api.example.at/v1", student), "https://api.example.at/v1/calendar/");
  student.ticket = std::make_shared<models::V2Ticket>();
  student.ticket->code = "WNLW-A7K3";
  EXPECT_EQ(calendarFeedAddress("https://api.example.at/v1/", student), "https://api.example.at/v1/calendar/WNLW-A7K3");
  // Two addresses separated by a semicolon; apiEndpoint is expected to give the first. The setting
  // belongs to env and not to an object of this test, so it is loaded last, after the checks that
  // pass their base directly.
  env::loadEnvironmentFromText("BASE_URL=https://one.example.at;https://two.example.at\n");
  EXPECT_EQ(calendarFeedAddress(env::apiEndpoint(), student), "https://one.example.at/calendar/WNLW-A7K3");
}
}  // namespace
