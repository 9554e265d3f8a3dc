// The settings pages' rules without a display: the maker's mail, the student's card, which
// entries and feedback choices show, the feedback option and review rules, the catalogue's
// version rows, the language rows and the vote.
#include "screens/homepage/settings_tab/settings_rules.h"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "provider/api/api_provider.h"
#include "screens/homepage/settings_tab/contact_mail.h"
#include "screens/sign_in/qr_code_codec.h"
#include "catalogue_builders.h"
#include "offline_db_support.h"
#include "server_process.h"
#include "signed_in_executor.h"
#include "utils/network/command.h"

namespace homepage::settings_tab {
namespace {

// One day in microseconds, the unit of Instant::micros: 24 * 3600 * 1,000,000. The version dates
// below are whole multiples of it, added to kNow.
constexpr std::int64_t kDay = 86'400'000'000;
// A fixed present, handed to the rules as an argument, so that what counts as past or coming does
// not depend on the day the tests run.
const records::Instant kNow = records::Instant::utc(1'780'000'000'000'000);

// Sets the German abbreviation only. Without `languages` the model has no official exam language
// at all, which is a case of its own for germanOnlyModules.
std::shared_ptr<models::V2ExamModel> model(std::string abbreviation, std::vector<std::string> languages = {}) {
  auto made = std::make_shared<models::V2ExamModel>();
  made->abbreviations.set("de", abbreviation);
  for (auto& language : languages) made->officialLanguageIDs.push_back(language);
  return made;
}

using test_catalogue::catalog;

// The first name and surname are in lower case on purpose: the mail must repeat them as stored.
// The school's name already begins with "Fahrschule", so the mail's own label makes the word
// appear twice.
std::shared_ptr<models::V2Student> lukas() {
  auto student = std::make_shared<models::V2Student>();
  student->id = "stu-lukas";
  student->firstname = "lukas";
  student->surname = "gruber";
  student->drivingSchool = std::make_shared<models::V2DrivingSchool>();
  student->drivingSchool->name = "Fahrschule Wenlow Graz";
  return student;
}

class SettingsRules : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a test may fill the provider's fields
  // directly without leaving anything to the next.
  provider::ApiProvider provider;
};

TEST_F(SettingsRules, theMakersMailListsTheStudentAsStoredAndEveryModuleInCodeUnitOrder) {
  auto student = lukas();
  struct Case {
    const char* name;
    std::optional<std::string> ticket;
    std::vector<std::vector<std::string>> catalogs;
    const char* lastTwoLines;
  } cases[] = {
      {"no ticket, no catalogues", std::nullopt, {}, "Tavik Ticket \nLernmodule "},
      {"a shared model twice, sorted",
       std::string("WNLW-1"),
       {{"B", "GW"}, {"B", "AM"}},
       "Tavik Ticket WNLW-1\nLernmodule AM, B, B, GW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same student serves both cases, so the ticket is taken away first; only a case that
    // names a code gets a new one.
    student->ticket = nullptr;
    if (c.ticket) {
      student->ticket = std::make_shared<models::V2Ticket>();
      student->ticket->code = *c.ticket;
    }
    // The catalogues, too, would otherwise pile up from case to case.
    provider.questionCatalogs.clear();
    for (const auto& abbreviations : c.catalogs) {
      std::vector<std::shared_ptr<models::V2ExamModel>> models;
      // Each abbreviation becomes an object of its own, so the two B are separate models with an
      // equal name. Both stay in the mail: B, GW, B, AM is sorted to AM, B, B, GW, with no
      // duplicate removed.
      for (const auto& each : abbreviations) models.push_back(model(each));
      provider.questionCatalogs.push_back(catalog(models));
    }
    const std::string body = makerMailBody(provider, *student);
    // The whole body is compared, blank lines included. Without a ticket or catalogues the last
    // two labels still stand, each ending in its space.
    EXPECT_EQ(body, std::string(
                        "Liebes Tavik Team!\n\nUnter dieser Telefonnummer könnt ihr mich erreichen:\n\nMein Anliegen:\n\n\n"
                        "Mit freundlichen Grüßen\nlukas gruber \n\nFahrschule Fahrschule Wenlow Graz\n") +
                        c.lastTwoLines);
  }
  // The text holds the characters that have a meaning in a mailto link. A bare & would start
  // another parameter and a bare # would end the query, so both are escaped; the space becomes
  // %20, not a plus, and the line break %0A.
  const auto link = makerMailLink("kontakt@tavik.invalid", "a b&c=d#e?f+g\nh");
  ASSERT_TRUE(link);
  EXPECT_EQ(*link, "mailto:kontakt@tavik.invalid?subject=Kontakt%20zu%20Tavik&body=a%20b%26c%3Dd%23e%3Ff%2Bg%0Ah");
  EXPECT_EQ(makerMailLink("a@b.at?bcc=x@y.at", "x"), std::nullopt) << "an address that adds parameters is refused";
}

TEST_F(SettingsRules, theStudentsCardEncodesTheIdAndTheTilePrefersTheServersCode) {
  EXPECT_EQ(studentCardPayload(nullptr), std::nullopt);
  auto student = lukas();
  const auto payload = studentCardPayload(student.get());
  ASSERT_TRUE(payload);
  EXPECT_EQ(*payload, sign_in::QrCodeCodec::studentId().encode("stu-lukas"));
  EXPECT_TRUE(payload->starts_with("TAVIK_") && payload->ends_with("_ID")) << *payload;
  // With no code from the server the tile falls back to the payload made from the id; once
  // identificationQrCode is filled, that one wins.
  EXPECT_EQ(qrTileContent(student.get(), payload), payload);
  student->identificationQrCode = "SERVER-CODE";
  EXPECT_EQ(qrTileContent(student.get(), payload), "SERVER-CODE");
  student->id.clear();
  EXPECT_EQ(studentCardPayload(student.get()), std::nullopt) << "no id, no card";
  // The student still carries SERVER-CODE here. The server's code therefore replaces a payload
  // that exists, but does not stand in for a missing one.
  EXPECT_EQ(qrTileContent(student.get(), std::nullopt), std::nullopt) << "the tile says it could not make one";
}

TEST_F(SettingsRules, theNumberOfPracticeAreasPicksTheEntry) {
  // A missing education and one without areas give the same answer, so a caller may pass the
  // pointer before the education is there.
  EXPECT_EQ(practiceAreaEntry(nullptr), PracticeAreaEntry::none);
  models::V2StudentEducation education;
  EXPECT_EQ(practiceAreaEntry(&education), PracticeAreaEntry::none);
  education.practiceAreas.push_back(std::make_shared<models::V2PracticeArea>());
  EXPECT_EQ(practiceAreaEntry(&education), PracticeAreaEntry::one);
  // Two more areas bring the count to three, which is `many`.
  education.practiceAreas.push_back(std::make_shared<models::V2PracticeArea>());
  education.practiceAreas.push_back(std::make_shared<models::V2PracticeArea>());
  EXPECT_EQ(practiceAreaEntry(&education), PracticeAreaEntry::many);
}

TEST_F(SettingsRules, theFeedbackChooserFollowsTheSwitchesAndTheLessonsOfTheEducation) {
  provider.student = lukas();
  EXPECT_FALSE(opensFeedbackChooser(provider)) << "all three off: the app dialog at once";
  // A single switch is enough to open the chooser. The app's own entry has no switch and is added
  // to it, hence two choices from one feature.
  provider.student->drivingSchool->features.push_back("/feedback/driving_lesson");
  ASSERT_TRUE(opensFeedbackChooser(provider));
  auto choices = feedbackChoices(provider);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].label, "Zur letzten Fahrstunde");
  EXPECT_FALSE(choices[0].enabled) << "no driving lesson in the education";
  EXPECT_EQ(choices[1].label, "Zu unserer App");
  EXPECT_TRUE(choices[1].enabled);

  // The switches now stand in the order lesson, school, course, while the choices come out as
  // school, lesson, course, app: the order belongs to the chooser, not to the feature list.
  provider.student->drivingSchool->features.push_back("/feedback/driving_school");
  provider.student->drivingSchool->features.push_back("/feedback/course_lesson");
  provider.education = std::make_shared<models::V2StudentEducation>();
  // An empty driving lesson is enough to enable its choice. The course lesson has none, so that
  // choice stays in the list but disabled.
  provider.education->drivingLessons.push_back(std::make_shared<models::V2StudentEducationDrivingLesson>());
  choices = feedbackChoices(provider);
  std::vector<std::tuple<std::string, ChoicePosition, bool>> shown;
  for (const auto& choice : choices) shown.emplace_back(choice.label, choice.position, choice.enabled);
  // The position follows the place in the list: the first is upper, the last lower and those
  // between are middle.
  EXPECT_EQ(shown, (std::vector<std::tuple<std::string, ChoicePosition, bool>>{
                       {"Zur Fahrschule allgemein", ChoicePosition::upper, true},
                       {"Zur letzten Fahrstunde", ChoicePosition::middle, true},
                       {"Zur letzten Kursstunde", ChoicePosition::middle, false},
                       {"Zu unserer App", ChoicePosition::lower, true}}));
}

TEST_F(SettingsRules, theReviewFollowsOnlyATopRatingWithABlankNote) {
  // Each row that must not ask breaks just one condition: a rating of 4, the switch off, or a note
  // with text in it. Spaces, tabs and line breaks alone still count as blank.
  struct Case {
    bool enabled;
    int rating;
    const char* note;
    bool asks;
  } cases[] = {{true, 5, "", true},
               {true, 5, "  \n\t", true},
               {true, 4, "", false},
               {false, 5, "", false},
               {true, 5, " gut ", false}};
  for (const auto& c : cases)
    EXPECT_EQ(asksForReview(c.enabled, c.rating, c.note), c.asks) << c.enabled << " " << c.rating << " '" << c.note << "'";
}

TEST_F(SettingsRules, feedbackOptionsComeFromTheNegativeCategoryInTheOrderChosen) {
  // Read from the inside out: B is added, A is added, and the second B takes the first one away,
  // which leaves A.
  EXPECT_EQ(toggledOption(toggledOption(toggledOption({}, "B"), "A"), "B"), std::vector<std::string>{"A"});
  records::List<models::V2FeedbackOptionCategory> categories;
  auto app = std::make_shared<models::V2FeedbackOptionCategory>();
  app->category = "app";
  // The app category gets an option too, so the empty result below comes from the category's name
  // and not from a lack of options.
  app->feedbackOptions.push_back(std::make_shared<models::V2FeedbackOption>());
  categories.push_back(app);
  EXPECT_TRUE(negativeFeedbackOptions(categories).empty()) << "no negative category: no badges";
  auto negative = std::make_shared<models::V2FeedbackOptionCategory>();
  negative->category = "negative";
  auto option = std::make_shared<models::V2FeedbackOption>();
  option->option = "slow";
  negative->feedbackOptions.push_back(option);
  categories.push_back(negative);
  const auto options = negativeFeedbackOptions(categories);
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0]->option, "slow");
}

TEST_F(SettingsRules, catalogueVersionsAreNamedByTheirDatesInTheCataloguesOwnOrder) {
  // `daysFromNow` is negative for a version already in force and positive for one still to come.
  auto version = [](std::int64_t id, std::int64_t daysFromNow, bool selected) {
    auto made = std::make_shared<models::V2QuestionCatalogVersion>();
    made->id = id;
    made->validFrom = records::Instant::utc(kNow.micros + daysFromNow * kDay);
    made->selected = selected;
    return made;
  };
  models::V2QuestionCatalog mixed;
  // The versions are in order neither of id nor of date, so rows sorted by either would not come
  // out as 3, 1, 2.
  mixed.versions.push_back(version(3, 30, false));
  mixed.versions.push_back(version(1, -365, false));
  mixed.versions.push_back(version(2, -30, true));
  EXPECT_TRUE(isDecidableCatalog(mixed));
  // Versions 1 and 2 have both begun; 2 did so later, 30 days ago against 365, and is the current
  // one. Version 3 starts in 30 days and does not count yet.
  EXPECT_EQ(currentCatalogVersionId(mixed, kNow), 2);
  EXPECT_EQ(chosenCatalogVersionId(mixed), 2);
  std::vector<std::tuple<std::int64_t, std::string, std::string, bool>> rows;
  for (const auto& row : catalogVersionRows(mixed, kNow)) rows.emplace_back(row.id, row.title, row.subtitle, row.selected);
  // The subtitle keeps its {value} placeholder; the date travels separately in the row's `date`.
  EXPECT_EQ(rows, (std::vector<std::tuple<std::int64_t, std::string, std::string, bool>>{
                      {3, "Kommende Prüfungsfragen", "Gültig ab {value}", false},
                      {1, "Frühere Prüfungsfragen", "Gültig seit {value}", false},
                      {2, "Aktuelle Prüfungsfragen", "Gültig seit {value}", true}}));
  EXPECT_EQ(catalogVersionRows(mixed, kNow)[0].date.size(), 10u) << "dd.MM.yyyy";

  models::V2QuestionCatalog ahead;
  ahead.versions.push_back(version(7, 10, false));
  // The only version is still ahead, so there is nothing to decide and no current version, yet it
  // keeps its row.
  EXPECT_FALSE(isDecidableCatalog(ahead));
  EXPECT_EQ(currentCatalogVersionId(ahead, kNow), std::nullopt);
  // Unlike the current version, a missing choice is reported as 0 and not as nullopt, so callers
  // must treat 0 as no selection.
  EXPECT_EQ(chosenCatalogVersionId(ahead), 0) << "none selected";
  EXPECT_EQ(catalogVersionRows(ahead, kNow)[0].title, "Kommende Prüfungsfragen");
  EXPECT_FALSE(catalogVersionRows(ahead, kNow)[0].selected);
}

TEST_F(SettingsRules, germanOnlyModulesAreTheActiveModelsExaminedOnlyInGermanEachOnce) {
  // AM drops out because English is allowed as well, and GW because it names no language: an empty
  // list does not mean German only.
  EXPECT_EQ(germanOnlyModules({model("B", {"de"}), model("AM", {"de", "en"}), model("GW", {})}), "B");
  // Here, unlike in the maker's mail, a repeated B is named once. The model without an
  // abbreviation is skipped and leaves no stray comma.
  EXPECT_EQ(germanOnlyModules({model("B", {"de"}), model("C", {"de"}), model("B", {"de"}), model("", {"de"})}), "B, C");
  EXPECT_EQ(germanOnlyModules({model("AM", {"de", "en"})}), "");
}

TEST_F(SettingsRules, languageRowsNameEachLanguageInItsOwnAndTheCurrentLanguage) {
  auto language = [](std::string id, bool exam, std::vector<std::pair<std::string, std::string>> names) {
    auto made = std::make_shared<models::V2Language>();
    made->id = id;
    made->supportedExamLanguage = exam;
    // The same emoji for every language; the rows put it before the title, as in "* Deutsch".
    made->emoji = "*";
    for (auto& [code, name] : names) made->designations.set(code, name);
    return made;
  };
  records::List<models::V2Language> languages;
  languages.push_back(language("de", true, {{"de", "Deutsch"}}));
  languages.push_back(language("en", true, {{"en", "English"}, {"de", "Englisch"}}));
  languages.push_back(language("tr", false, {{"tr", "Türkçe"}}));
  const auto& german = *languages[0];
  std::vector<std::tuple<std::string, std::string, bool>> exam;
  // Turkish is missing because it is no exam language. The title is the language's own name, the
  // subtitle its name in the current language, and the current language is the selected row.
  for (const auto& row : examLanguageRows(languages, german)) exam.emplace_back(row.title, row.subtitle, row.selected);
  EXPECT_EQ(exam, (std::vector<std::tuple<std::string, std::string, bool>>{{"* Deutsch", "Deutsch", true},
                                                                           {"* English", "Englisch", false}}));
  std::vector<std::tuple<std::string, std::string, bool>> translation;
  for (const auto& row : translationLanguageRows(languages, german, std::string("tr")))
    translation.emplace_back(row.title, row.subtitle, row.selected);
  EXPECT_EQ(translation, (std::vector<std::tuple<std::string, std::string, bool>>{{"* English", "Englisch", false},
                                                                                  {"* Türkçe", "TR", true}}))
      << "no name in the current language: the code in capitals; the current language is no translation";
  // The exam language made the translation language: it leaves the list, and nothing is selected.
  for (const auto& row : translationLanguageRows(languages, *languages[1], std::string("en"))) EXPECT_FALSE(row.selected);
}

TEST_F(SettingsRules, theVoteSendsTheFourFlagsInOrderAndTheMomentInUtc) {
  // The alternating flags would read differently if reversed or inverted. The moment is passed as
  // a local Instant, so the Z that must close the timestamp shows that it was converted.
  const auto post = votePost({false, true, false, true}, records::Instant::local(kNow.micros));
  const auto json = boost::json::serialize(post->toJson());
  EXPECT_NE(json.find("\"answers_selection\":[false,true,false,true]"), std::string::npos) << json;
  EXPECT_NE(json.find("Z\""), std::string::npos) << json;
}

// The three ratings are sent after their dialog has closed: a failure that remains after the
// data layer's resends is told afterwards through the reporter (the shared banner), never only
// logged; an answer lost after the server kept the rating is asked for again and counts as taken.
TEST(SettingsRatings, aRatingThatDidNotArriveIsToldAfterwardsAndALostAnswerIsTakenOnce) {
  // The server, the database and the clock are declared before the provider, so they outlive it:
  // locals are destroyed in reverse order.
  server_test::ServerProcess server;
  offline_test::FreshDatabase fresh;
  async::ManualClock clock;
  provider::ApiProvider api(server_test::signedInExecutor(server), clock);
  // resendPolicy() hands out a shared object, so this short pause would outlast the test; the
  // default is put back at the end.
  network::resendPolicy().firstPause = std::chrono::milliseconds(5);
  struct Target {
    FeedbackTarget target;
    const char* route;
  };
  const Target targets[] = {{FeedbackTarget::drivingSchool, "postV2StudentFeedbackDrivingSchool"},
                            {FeedbackTarget::lastDrivingLesson, "postV2StudentFeedbackLastDrivingLesson"},
                            {FeedbackTarget::lastCourseLesson, "postV2StudentFeedbackLastCourseLesson"}};
  // The bool says whether the rating counts as taken. The last two faults keep the rating and lose
  // the answer only once or twice, so a resend gets through.
  const std::vector<std::pair<boost::json::object, bool>> faults = {
      {{{"status", 500}, {"body", {{"error", "down"}}}}, false},
      {{{"status", 400}, {"body", {{"error", "invalid"}}}}, false},
      {{{"status", 503}, {"html", true}}, false},
      {{{"drop", true}}, false},
      {{{"reset", true}}, false},
      {{{"drop", true}, {"apply", true}, {"times", 1}}, true},
      {{{"reset", true}, {"apply", true}, {"times", 2}}, true},
  };
  // Counts on through all 21 runs. The first result is a rating of 2 with "Note 2"; the fifth
  // wraps round to 1 with "Note 6". Ratings repeat, but the note's number does not.
  int rating = 1;
  for (const auto& [fault, taken] : faults) {
    for (const auto& t : targets) {
      SCOPED_TRACE(std::string(t.route) + " " + boost::json::serialize(fault));
      server.clearFaults();
      // A copy, because the same fault is used for all three routes and each needs its own name in
      // it.
      boost::json::object switched = fault;
      switched["route"] = t.route;
      server.setFault(switched);
      // The counters run on over the whole test, so only the difference before and after says what
      // this rating wrote.
      const auto before = server.counters();
      std::vector<std::exception_ptr> reported;
      // A new rating each time: each is a command of its own.
      FeedbackDialogResult result{rating++ % 5 + 1, "Note " + std::to_string(rating)};
      // The task is run to its end here, so the reporter may hold `reported` by reference.
      const bool sent = async::runUntilDone(
          sendRating(api, t.target, result, [&](std::exception_ptr failure) { reported.push_back(failure); }));
      const auto after = server.counters();
      // A route without an entry in the counters reads as 0 writes instead of failing.
      const auto writes = [&](const boost::json::object& counters) -> std::int64_t {
        const auto* found = counters.at("writesByRoute").as_object().if_contains(t.route);
        return found ? found->to_number<std::int64_t>() : 0;
      };
      EXPECT_EQ(sent, taken);
      // One report for each lost rating, however many times it was resent.
      EXPECT_EQ(reported.size(), taken ? 0u : 1u);
      // Exactly one write even where the answer was lost twice: the resends must not store the
      // rating again.
      EXPECT_EQ(writes(after) - writes(before), taken ? 1 : 0);
    }
  }
  // Policy and request stamps are shared beyond this test, so both are reset for whatever runs
  // next in the same process.
  network::resendPolicy() = network::ResendPolicy{};
  network::resetRequestStamps();
}

}  // namespace
}  // namespace homepage::settings_tab
