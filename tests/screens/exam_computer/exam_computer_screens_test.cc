// The exam computer in a real window against the platform server and its exam-computer socket:
// linking with the connection code, the open exams following the socket, the administrator
// password in front of the settings, the power button and the window's close request, the
// birthday check and the start of an exam, and no token in a log line or the disk cache.
// Screenshots of every screen and dialog go to the test output.
#include "exam_computer_fixture.h"
#include "ui/widgets/simple_network_image.h"
#include "provider/api/question_pictures.h"
#include "utils/assets/asset_bundle.h"
#include "widgets/tavik/own_pictures.h"

namespace {

using namespace exam_computer_test;

TEST_F(ExamComputerScreens, aConnectionCodeLinksTheComputerAndItsHomeListsTheOpenExam) {
  startProgram(false);
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Verknüpfungscode") != nullptr; }, 20000));
  settle();
  h->screenshot("01-setup");

  typeInto("Verknüpfungscode", "PC-0000-NONE");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(waitFor("Code nicht gültig"));
  EXPECT_TRUE(waitFor("Der Code wurde entweder nicht gefunden oder wurde schon verwendet"));
  h->waitForFrame(20);
  h->screenshot("02-code-not-valid");
  h->pressKey(GDK_KEY_Escape);
  h->waitForFrame(10);
  // The field keeps its text and nothing was stored.
  EXPECT_EQ(entry("Verknüpfungscode").get_text(), "PC-0000-NONE");
  EXPECT_TRUE(Exam::code().empty());

  typeInto("Verknüpfungscode", kConnectionCode);
  h->click("Computer aktivieren");
  ASSERT_TRUE(waitFor("Lukas Gruber", 20000));
  settle();
  EXPECT_TRUE(waitFor("GW, B"));
  h->screenshot("03-home");

  EXPECT_EQ(Exam::code(), kToken);
  EXPECT_EQ(async::runUntilDone(secrets->lookup("exam_code")).value_or(""), kToken);
  EXPECT_EQ(fileText(support / "preferences.json").find(kToken), std::string::npos);
  // The record's password is kept only as its digest.
  ASSERT_TRUE(provider.examComputer);
  EXPECT_EQ(provider.examComputer->name, "Prüfungs-PC 1 (Kursraum)");
  EXPECT_FALSE(provider.examComputer->adminPassword);
  EXPECT_TRUE(exam_computer::isPasswordDigest(Exam::passwordDigest()));
  EXPECT_TRUE(async::runUntilDone(Exam::checkPassword("demo-admin")));
  // The home speaks to the server's exam-computer channel with the new token.
  EXPECT_TRUE(h->waitUntil([&] { return socketAuthenticated(); }, 10000));
  EXPECT_GE(requests("deleteV2ExamComputerCurrentLearningSession"), 1);
  // One card at its designed width in this wide window.
  exam_computer::ExamHomeScreen* home = nullptr;
  for (auto* widget : toolkit::descendants(h->window()))
    if (auto* found = dynamic_cast<exam_computer::ExamHomeScreen*>(widget)) home = found;
  ASSERT_TRUE(home && home->grid());
  EXPECT_EQ(home->grid()->layout().columns, 1);
  EXPECT_NEAR(home->grid()->layout().cardWidth, 440, 0.01);

  // On a short window the logo and the manual button leave the card its lines whole.
  h->window().resize(1024, 600);
  settle();
  Gtk::Button* card = nullptr;
  for (auto* widget : toolkit::descendants(*home->grid()))
    if (auto* button = dynamic_cast<Gtk::Button*>(widget)) card = button;
  ASSERT_TRUE(card);
  int minimum = 0, natural = 0;
  card->get_preferred_height(minimum, natural);
  EXPECT_GE(home->grid()->get_allocated_height(), minimum);
  EXPECT_GE(card->get_allocated_height(), minimum);
  h->screenshot("02-home-1024x600");
}

TEST_F(ExamComputerScreens, theOpenExamsFollowTheSocketAndNoTokenReachesALogLineOrTheDiskCache) {
  startProgram(true);
  ASSERT_TRUE(waitFor("Lukas Gruber", 20000));
  ASSERT_TRUE(h->waitUntil([&] { return socketAuthenticated(); }, 10000));
  settle();

  // The school opens a second exam; the server tells the computer on its channel.
  auto sessions = server.get("v2/exam-computer/open-learning-sessions?examComputerToken=" + std::string(kToken)).json();
  boost::json::object anna = sessions.as_array().at(0).as_object();
  anna["id"] = "ls-exam-open-2";
  anna["student"].as_object()["firstname"] = "Anna";
  anna["student"].as_object()["surname"] = "Huber";
  anna["exam_model_ids"] = boost::json::array{102};
  sessions.as_array().push_back(anna);
  server.setFault({{"route", "getV2ExamComputerOpenLearningSessions"}, {"status", 200}, {"body", sessions}});
  const auto before = requests("getV2ExamComputerOpenLearningSessions");
  server.post("__control/sockets/exam-computer/push", R"({"type": "refresh-learning-sessions", "payload": {}})");
  ASSERT_TRUE(waitFor("Anna Huber", 10000));
  EXPECT_TRUE(waitFor("Lukas Gruber"));
  EXPECT_EQ(requests("getV2ExamComputerOpenLearningSessions"), before + 1);
  settle();
  h->screenshot("01-two-open-exams");

  // A burst of events while the list loads slowly costs one fetch running and one after it.
  server.setFault(
      {{"route", "getV2ExamComputerOpenLearningSessions"}, {"status", 200}, {"body", sessions}, {"delayMs", 1000}});
  const auto beforeBurst = requests("getV2ExamComputerOpenLearningSessions");
  for (int i = 0; i < 100; ++i)
    server.post("__control/sockets/exam-computer/push", R"({"type": "refresh-learning-sessions", "payload": {}})");
  ASSERT_TRUE(h->waitUntil([&] { return requests("getV2ExamComputerOpenLearningSessions") >= beforeBurst + 2; }, 10000));
  h->waitUntil([] { return false; }, 1500);
  EXPECT_EQ(requests("getV2ExamComputerOpenLearningSessions"), beforeBurst + 2);
  server.setFault({{"route", "getV2ExamComputerOpenLearningSessions"}, {"status", 200}, {"body", sessions}});

  // A started session leaves the list although the server still lists it.
  provider.startedExamSessionIDs.insert("ls-exam-open-2");
  provider.tellListeners();
  ASSERT_TRUE(h->waitUntil([&] { return !showsText(h->window(), "Anna Huber"); }));
  // It is kept on disk for a start after a kill, without the token.
  ASSERT_TRUE(
      h->waitUntil([&] { return fileText(support / "preferences.json").find("ls-exam-open-2") != std::string::npos; }));
  EXPECT_EQ(fileText(support / "preferences.json").find(kToken), std::string::npos);

  for (const auto& line : log->lines) {
    EXPECT_EQ(line.find(kToken), std::string::npos) << line;
    EXPECT_EQ(line.find(kConnectionCode), std::string::npos) << line;
  }
  EXPECT_FALSE(log->lines.empty());
  std::size_t stored = 0;
  for (const auto& file : fs::recursive_directory_iterator(support / "http_cache")) {
    if (!file.is_regular_file()) continue;
    ++stored;
    const std::string text = fileText(file.path());
    EXPECT_EQ(text.find(kToken), std::string::npos) << file.path();
    EXPECT_EQ(text.find("exam-computer"), std::string::npos) << file.path();
  }
  // The languages were stored; the cache itself works.
  EXPECT_GT(stored, 0u);
}

TEST_F(ExamComputerScreens, thePasswordGuardsTheSettingsThePowerButtonAndTheWindowsCloseRequest) {
  openHomeDirectly();
  Exam::setClock(clock);

  // Settings: a wrong password keeps the dialog open, the right one opens the page.
  h->click("Einstellungen");
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Passwort") != nullptr; }));
  EXPECT_FALSE(entry("Passwort").get_visibility());
  h->type("demo");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(waitFor("Falsches Passwort"));
  EXPECT_EQ(openDialogs(), 1u);
  EXPECT_EQ(entry("Passwort").get_text(), "demo");
  h->click("Passwort anzeigen");
  h->waitForFrame(5);
  EXPECT_TRUE(entry("Passwort").get_visibility());
  EXPECT_TRUE(h->tryFind("Passwort verbergen"));
  h->screenshot("01-wrong-password");
  // Right at once is still refused: a wrong password makes the next one wait a second, and the
  // dialog says so (not "Falsches Passwort") and keeps the text.
  entry("Passwort").set_text("demo-admin");
  h->click("Weiter");
  ASSERT_TRUE(waitFor(
      intl::IntlLocalizations::i18nPlural("Noch {seconds} Sekunden warten, dann erneut versuchen.", {{"seconds", "1"}}, 1)));
  EXPECT_FALSE(showsText(h->window(), "Falsches Passwort"));
  EXPECT_EQ(entry("Passwort").get_text(), "demo-admin");
  EXPECT_EQ(openDialogs(), 1u);
  clock.advance(std::chrono::seconds(1));
  h->click("Weiter");
  ASSERT_TRUE(waitFor("Prüfungs-PC 1 (Kursraum)"));
  settle();
  EXPECT_EQ(openDialogs(), 0u);
  h->screenshot("02-settings");
  AppNavigator::navigator().pop();
  ASSERT_TRUE(h->waitUntil([&] { return !showsText(h->window(), "Prüfungs-PC 1 (Kursraum)"); }));
  settle();

  // The power button asks first (the record wants it); cancelling ends nothing.
  h->click("Abmelden");
  const bool asked = h->waitUntil([&] { return h->tryFind("Passwort") != nullptr; });
  h->screenshot("03-power-button");
  ASSERT_TRUE(asked);
  h->click("Abbrechen");
  h->waitForFrame(20);
  EXPECT_TRUE(recorded.exits.empty());

  // The window's close request goes through the same rule: refused without the password.
  auto closing = frame::Exam::mayExit();
  closing.start();
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Passwort") != nullptr; }));
  h->screenshot("04-close-request");
  h->pressKey(GDK_KEY_Escape);
  ASSERT_TRUE(h->waitUntil([&] { return closing.done(); }));
  EXPECT_FALSE(async::runUntilDone(std::move(closing)));

  auto closingAgain = frame::Exam::mayExit();
  closingAgain.start();
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Passwort") != nullptr; }));
  h->type("demo-admin");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(h->waitUntil([&] { return closingAgain.done(); }));
  EXPECT_TRUE(async::runUntilDone(std::move(closingAgain)));

  // Power with the right password ends the program with status 0.
  h->click("Abmelden");
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Passwort") != nullptr; }));
  entry("Passwort").set_text("demo-admin");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(h->waitUntil([&] { return !recorded.exits.empty(); }));
  EXPECT_EQ(recorded.exits, std::vector<int>{0});
}

// A Secret Service that does not answer at start hides the computer's token: the computer is
// still linked, so it shows itself locked with a retry, never the set-up screen (whose way out
// would need no password without a stored one).
TEST_F(ExamComputerScreens, aSecretServiceThatDoesNotAnswerLeavesTheComputerLockedNotUnlinked) {
  struct AwayStore : ui::SecretStore {
    explicit AwayStore(std::shared_ptr<ui::MemorySecretStore> held) : held(std::move(held)) {}
    async::Task<std::optional<std::string>> lookup(std::string key) override {
      ++lookups;
      if (away) throw ui::SecretServiceUnavailable("away");
      co_return co_await held->lookup(std::move(key));
    }
    async::Task<void> store(std::string key, std::string value) override {
      if (away) throw ui::SecretServiceUnavailable("away");
      co_await held->store(std::move(key), std::move(value));
    }
    async::Task<void> clear(std::string key) override {
      if (away) throw ui::SecretServiceUnavailable("away");
      co_await held->clear(std::move(key));
    }
    std::shared_ptr<ui::MemorySecretStore> held;
    bool away = true;
    int lookups = 0;
  };
  async::runUntilDone(secrets->store("exam_code", kToken));
  auto store = std::make_shared<AwayStore>(secrets);
  ui::Preference::resetForTesting({(support / "preferences.json").string(), store});
  async::runUntilDone(ui::Preference::init());
  startProgram(false);
  ASSERT_TRUE(waitFor("Gesperrt", 20000));
  EXPECT_EQ(h->tryFind("Verknüpfungscode"), nullptr);
  EXPECT_EQ(h->tryFind("Prüfungsmodus verlassen"), nullptr);
  settle();
  h->screenshot("01-locked");

  // Still away: locked again. Back: the stored token opens the home.
  // The notice shown now is the new road's, not the one just closed: the store was asked again
  // and the fetcher's restart has come in.
  const int asked = store->lookups;
  h->click("Erneut versuchen");
  ASSERT_TRUE(h->waitUntil([&] { return store->lookups > asked; }, 10000));
  settle();
  ASSERT_TRUE(waitFor("Gesperrt", 10000));
  settle();
  EXPECT_EQ(h->tryFind("Verknüpfungscode"), nullptr);
  store->away = false;
  h->click("Erneut versuchen");
  ASSERT_TRUE(waitFor("Lukas Gruber", 20000));
  EXPECT_EQ(Exam::code(), kToken);
}

TEST_F(ExamComputerScreens, theBirthdayCheckAndTheGreetingLeadIntoTheOfficialExam) {
  openHomeDirectly();

  // A wrong birthday: the red bar, and the student may try again.
  h->click("Lukas Gruber");
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Dein Geburtsdatum") != nullptr; }));
  typeInto("Dein Geburtsdatum", "02.09.2007");
  h->waitForFrame(5);
  h->screenshot("01-birthday");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(waitFor("Falsches Geburtsdatum, bitte versuche es erneut."));
  h->waitForFrame(10);
  h->screenshot("02-wrong-birthday");

  ASSERT_NO_FATAL_FAILURE(greetLukas());
  h->screenshot("03-greeting");

  const auto fetchesBefore = requests("getV2ExamComputerOpenLearningSessions");
  h->click("Prüfung starten");
  ASSERT_EQ(recorded.starts.size(), 1u);
  const auto& start = recorded.starts[0];
  ASSERT_TRUE(start.openLearningSession);
  EXPECT_EQ(start.openLearningSession->id, "ls-exam-open-1");
  std::vector<std::int64_t> ids;
  for (const auto& model : start.examModels) ids.push_back(model->id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{101, 102}));
  EXPECT_FALSE(start.questions.empty());
  // The questions come model after model.
  std::size_t firstOfSecond = 0;
  while (firstOfSecond < start.questions.size() && start.questions[firstOfSecond]->examModel &&
         start.questions[firstOfSecond]->examModel->id == 101)
    ++firstOfSecond;
  EXPECT_GT(firstOfSecond, 0u);
  for (std::size_t i = firstOfSecond; i < start.questions.size(); ++i)
    EXPECT_EQ(start.questions[i]->examModel ? start.questions[i]->examModel->id : 0, 102);

  // Five seconds later the list is fetched again.
  clock.advance(std::chrono::milliseconds(4999));
  h->waitForFrame(5);
  EXPECT_EQ(requests("getV2ExamComputerOpenLearningSessions"), fetchesBefore);
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(h->waitUntil([&] { return requests("getV2ExamComputerOpenLearningSessions") == fetchesBefore + 1; }));

  // "Manuelle Prüfung" hands the exam models to the selection.
  AppNavigator::navigator().pop();
  settle();
  h->click("Manuelle Prüfung");
  ASSERT_EQ(recorded.manual.size(), 1u);
  EXPECT_EQ(recorded.manual[0].size(), 2u);
}

TEST_F(ExamComputerScreens, deactivatingFromTheSettingsLeavesAnOrdinaryComputerAfterTwoSeconds) {
  openHomeDirectly();
  h->click("Einstellungen");
  ASSERT_TRUE(h->waitUntil([&] { return h->tryFind("Passwort") != nullptr; }));
  h->type("demo-admin");
  h->pressKey(GDK_KEY_Return);
  ASSERT_TRUE(waitFor("Prüfungs-PC 1 (Kursraum)"));
  settle();
  h->click("Prüfungsmodus deaktivieren");
  ASSERT_TRUE(
      waitFor("Du kannst optional auch diesen Prüfungscomputer deaktivieren, wenn du diesen Computer regulär zum "
              "Lernen verwenden möchtest."));
  h->waitForFrame(10);
  h->screenshot("01-deactivate");
  h->click("Deaktivieren");
  ASSERT_TRUE(h->waitUntil([&] { return !Exam::activated(); }));
  EXPECT_FALSE(fs::exists(root / "wenlow\\exam"));
  clock.advance(std::chrono::milliseconds(1999));
  h->waitForFrame(10);
  EXPECT_TRUE(recorded.exits.empty());
  // Until the exit the screen stays as it is.
  EXPECT_TRUE(showsText(h->window(), "Prüfungs-PC 1 (Kursraum)"));
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(h->waitUntil([&] { return !recorded.exits.empty(); }));
  EXPECT_EQ(recorded.exits, std::vector<int>{0});
  EXPECT_NE(fileText(support / "preferences.json").find("\"exam_activated\":false"), std::string::npos);
  EXPECT_EQ(async::runUntilDone(secrets->lookup("exam_code")).value_or(""), "");
}

// The home's logo: the computer's driving school's, loaded from the network; without one (the
// brand's school has none here), and when it cannot be loaded, the flavour's launch picture, our
// own drawing, at 200 by 200.
TEST_F(ExamComputerScreens, theHomeShowsTheSchoolsLogoElseTheLaunchPicture) {
  const std::string programsBundle = assets::rootBundle().root();
  assets::useRootBundleForTesting(TAVIK_BUNDLE_DIR "/data");
  ui::setNetworkPictureSource(provider::cachedPictureSource());
  auto& home = openHomeDirectly();
  auto shown = [&]() -> tavik::StillPicture* {
    for (auto* widget : toolkit::descendants(home))
      if (auto* picture = dynamic_cast<tavik::StillPicture*>(widget);
          picture && picture->get_mapped() && picture->key() == "assets/LaunchImage.webp")
        return picture;
    return nullptr;
  };
  auto logo = [&]() -> ui::SimpleNetworkImage* {
    for (auto* widget : toolkit::descendants(home))
      if (auto* image = dynamic_cast<ui::SimpleNetworkImage*>(widget); image && image->get_mapped()) return image;
    return nullptr;
  };
  ASSERT_TRUE(provider.examComputer && provider.examComputer->drivingSchool && provider.examComputer->drivingSchool->logo);
  ASSERT_TRUE(h->waitUntil([&] { return logo() && logo()->phase() == ui::SimpleNetworkImage::Phase::shown; }));
  EXPECT_EQ(shown(), nullptr) << "the school's logo loaded";

  struct Case {
    const char* name;
    std::optional<std::string> logoPath;
  };
  for (const Case& c : {Case{"02-no-logo", std::nullopt}, Case{"03-logo-not-found", "files/no-such-logo.png"}}) {
    SCOPED_TRACE(c.name);
    provider.examComputer->drivingSchool->logo.reset();
    if (c.logoPath) {
      provider.examComputer->drivingSchool->logo = std::make_shared<models::V2Image>();
      provider.examComputer->drivingSchool->logo->url = server.url(*c.logoPath);
    }
    h->click("Neuladen");
    ASSERT_TRUE(h->waitUntil([&] { return shown() && shown()->drawn(); }));
    EXPECT_EQ(shown()->get_allocated_width(), 200);
    EXPECT_EQ(shown()->get_allocated_height(), 200);
    EXPECT_EQ(logo(), nullptr);
    h->screenshot(c.name);
  }
  ui::setNetworkPictureSource({});
  assets::useRootBundleForTesting(programsBundle);
}

}  // namespace
