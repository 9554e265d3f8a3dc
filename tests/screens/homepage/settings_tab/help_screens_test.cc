// The help centre's pages in a real window: the list for a reader who is signed out, its
// search, an article with the program's embeds, video tile and article links, and the pure
// filter behind the list.
#include "screens/homepage/settings_tab/help_screens.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "frame/routes.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "local_http_server.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/markdown_services.h"
#include "server_process.h"
#include "ui/preferences/preference.h"
#include "ui/widgets/kit_theme.h"
#include "ui_harness.h"
#include "utils/assets/asset_bundle.h"
#include "utils/network/dio.h"
#include "video_file.h"
#include "widgets/home/grade_cards.h"
#include "widgets/home/video_screen.h"
#include "widgets/tavik/error_screen.h"

namespace homepage::settings_tab {
namespace {

using provider::HelpArticle;
using provider::HelpArticleViewType;

// Drives a coroutine task to its end on the calling thread and hands back its result, so a test
// can load data in plain sequence.
template <typename T>
T run(async::Task<T> task) {
  return async::runUntilDone(std::move(task));
}

// One window serves all tests here. It is made on the first call and never deleted, so no
// destructor of it runs at program exit.
ui_test::UiHarness& display() {
  static ui_test::UiHarness* harness = new ui_test::UiHarness(900, 900);
  return *harness;
}

// The shipped help bundle, loaded once.
provider::HelpNotifier& shippedHelp() {
  // Neither the bundle nor the notifier built from it is deleted, so pages and hooks may keep
  // references to either.
  static assets::AssetBundle* bundle = new assets::AssetBundle(TAVIK_SOURCE_DIR);
  // The initializer runs the load to its end before the first caller gets the reference, so pages
  // built on this notifier start with a loaded config.
  static provider::HelpNotifier* help = [] {
    auto* notifier = new provider::HelpNotifier(*bundle);
    run(notifier->loadConfig("de"));
    return notifier;
  }();
  return *help;
}

// Collects only mapped labels. A label that exists but is hidden, or has not been shown yet, does
// not count as visible to the reader.
std::vector<Gtk::Label*> shownLabels(Gtk::Widget& root) {
  std::vector<Gtk::Label*> labels;
  for (auto* widget : toolkit::descendants(root))
    if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->get_mapped()) labels.push_back(label);
  return labels;
}

// Compares the whole text of a label, not a part of it: a paragraph must be given in full, and a
// longer label that merely contains the text does not match.
bool showsText(Gtk::Widget& root, const std::string& text) {
  for (auto* label : shownLabels(root))
    if (label->get_text() == text) return true;
  return false;
}

// Rows of the list: the accessible names of its article buttons, top to bottom.
std::vector<std::string> listedArticles(HelpScreen& screen) {
  // The titles come from the list the screen holds, not from its widgets. After a change, tests
  // therefore wait a few more frames before they look at labels or click a row.
  std::vector<std::string> titles;
  for (const auto& category : screen.shown().categories)
    for (const auto& article : category.articles) titles.push_back(article->title);
  return titles;
}

// Gives each test its own server process, clock, provider and navigator inside the shared window.
// Process-wide settings (navigator, markdown hooks, request stamps) point at these members while a
// test runs and are cleared in TearDown, before the members are destroyed. A test is signed out
// unless it calls signIn().
class HelpPages : public ::testing::Test {
 protected:
  // 15 Dec 2026, noon UTC: the seeded answers are recent.
  static constexpr std::int64_t kNow = 1'797'336'000'000'000;

  static void SetUpTestSuite() {
    display();
    // The process id keeps the preferences of test runs going on at the same time apart.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("help-screens-test-" + std::to_string(getpid()))).string();
    // A directory left by an earlier process with the same id would bring old preferences into
    // this run.
    std::filesystem::remove_all(dir);
    ui::Preference::resetForTesting({dir + "/preferences.json", std::make_shared<ui::MemorySecretStore>()});
    run(ui::Preference::init());
    intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  }

  // The comma expression sets the clock before executor() runs and before the provider is
  // constructed, so the provider never sees another time. kNow counts microseconds: 1'797'336'000
  // seconds since 1970.
  HelpPages() : provider((clock.setWallTime(kNow), executor()), clock) {}

  void SetUp() override {
    kit.apply(toolkit::ColorScheme{});
    frame::AppNavigator::setNavigator(&navigator);
    // The hooks are built on this test's provider, so they are installed anew for each test.
    ui::setDefaultMarkdownHooks(homepage::markdownHooks(provider, shippedHelp()));
    // The start page is depth 1 of the navigator. The depths checked in the tests count from it:
    // an article pushed directly is at 2.
    navigator.push(
        std::make_unique<toolkit::FadeRoute>([]() -> Gtk::Widget* { return Gtk::manage(new Gtk::Label("Start")); }));
    display().show(navigator);
    settle();
  }
  // Undoes the process-wide settings while the members they refer to still exist, and takes the
  // navigator out of the shared window so that the next test can show its own.
  void TearDown() override {
    ui::setDefaultMarkdownHooks({});
    frame::AppNavigator::setNavigator(nullptr);
    display().window().remove();
    network::resetRequestStamps();
  }

  // The auth token is stamped on requests in every test, so it does not make a reader signed in.
  // That takes these loads, which fill the provider with the student and the data the embeds show.
  void signIn() {
    run(provider.getV2Student());
    run(provider.getV2Languages());
    run(provider.getV2StudentQuestionCatalogs());
    run(provider.getV2StudentQuestionProgress());
  }

  // Called from the constructor's initializer list, when only the server and the clock exist. It
  // must not touch the provider, the kit or the navigator.
  std::shared_ptr<network::DioParser> executor() {
    std::vector<std::string> bases = {server.url("")};
    auto& stamps = network::requestStamps();
    stamps.languageCode = [] { return std::string("de"); };
    stamps.authToken = [] { return std::optional<std::string>(server_test::kLukasToken); };
    stamps.appVersion = []() -> async::Task<std::string> { co_return "app 1.0.0 7 linux"; };
    // Captures the addresses by copy, because the stamp is called long after this function has
    // returned.
    stamps.apiEndpoints = [bases] { return bases; };
    return std::make_shared<network::DioParser>(network::buildBaseDio(), bases);
  }

  void settle() { display().settle(navigator, 3); }
  // Null when the top page is of another type, which lets tests use it as a condition to wait for.
  template <class Page>
  Page* top() {
    return dynamic_cast<Page*>(navigator.topContent());
  }

  // The order of these members matters: executor() needs the server's address, and the provider
  // needs the clock. Destruction runs backwards, so the navigator goes before the provider its
  // pages were built on.
  server_test::ServerProcess server;
  async::ManualClock clock;
  provider::ApiProvider provider;
  ui::KitTheme kit;
  toolkit::Navigator navigator;
};

TEST_F(HelpPages, anArticleShowsTheProgramsEmbedsAndItsLinkCardOpensTheLinkedArticle) {
  signIn();
  // The clip is read into memory, and the local server answers each request with these bytes,
  // whatever path is asked for.
  const std::string clip = video_test::writeY4m(64, 36, 30, 145, 54, 34);
  std::string bytes;
  {
    std::ifstream in(clip, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The handler refers to bytes, which is declared first and so outlives the server.
  testing_http::LocalHttpServer videos([&bytes](SoupServerMessage* message, const testing_http::SeenRequest&) {
    testing_http::reply(message, 200, bytes, "video/x-yuv4mpeg");
  });
  // Capitals in the extension and a query after it: the image syntax must still become a video
  // tile.
  const std::string videoUrl = videos.url("clips/vorrang.MP4?start=0");
  auto article = std::make_shared<const HelpArticle>(
      HelpArticle::parse("ueberblick",
                         "---\ntitle: Lernen im Überblick\nview: [signed_in]\n---\n"
                         "# Überblick\n\n"
                         "Fragen im letzten Fach fallen nach %learning_algo_time% Tagen zurück, %unbekannt% bleibt.\n\n"
                         "<tavik-widget>grade_card</tavik-widget>\n\n"
                         "<tavik-widget> learning_algo_time ,x</tavik-widget>\n\n"
                         "![Vorrang an der Kreuzung](" +
                             videoUrl +
                             ")\n\n"
                             "![](help://pruefungssimulation.md)\n\n"
                             "![](help://anmeldung.md)\n\n"
                             "![](help://gibt-es-nicht.md)\n"));
  navigator.push(helpArticleRoute(article));
  settle();
  ASSERT_NE(top<HelpArticleDetailScreen>(), nullptr);
  auto& page = *navigator.topPage();

  // The known placeholder becomes 30, while the unknown one keeps its name and percent signs.
  EXPECT_TRUE(showsText(page, "Fragen im letzten Fach fallen nach 30 Tagen zurück, %unbekannt% bleibt."));
  auto* grades = ui_test::shownFirst<home::GradeCards>(page);
  ASSERT_NE(grades, nullptr);
  EXPECT_FALSE(grades->grades().empty());
  EXPECT_TRUE(showsText(page, "Fortschritt"));
  // Comes from the second embed, whose name is written with blanks around it and a trailing ",x"
  // and is recognised all the same.
  EXPECT_NE(display().tryFind("Die Tage die es benötig, dass Fragen im Fach fallen: 30"), nullptr);
  EXPECT_NE(display().tryFind("Vorrang an der Kreuzung"), nullptr);
  // A signed-in reader: the signed-out article is refused, the missing one is said to be missing.
  EXPECT_NE(display().tryFind("Die Prüfungssimulation"), nullptr);
  EXPECT_TRUE(showsText(page, "Üben unter echten Bedingungen, mit Zeitlimit und Fehlerpunkten."));
  EXPECT_TRUE(showsText(page, "Du musst abgemeldet sein um diesen Artikel zu sehen"));
  EXPECT_TRUE(showsText(page, "Verlinkter Artikel nicht gefunden"));
  display().screenshot("article");

  // The video tile opens the player with the address as written.
  display().click("Vorrang an der Kreuzung");
  ASSERT_TRUE(display().waitUntil([this] { return top<home::VideoScreen>() != nullptr; }));
  settle();
  auto* player = top<home::VideoScreen>();
  EXPECT_TRUE(player->playing());
  EXPECT_TRUE(showsText(*player, "Vorrang an der Kreuzung"));
  // The result is not checked. The wait only gives the player time to draw a few frames for the
  // screenshot.
  display().waitUntil([player] { return player->player().framesDrawn() > 2; }, 8000);
  display().screenshot("video");
  navigator.pop();
  settle();

  // The card puts the linked article in place of this one.
  ASSERT_EQ(navigator.depth(), 2u);
  display().click("Die Prüfungssimulation");
  // An article page is on top before the click as well, so its type alone would end the wait at
  // once. Only the id tells the new page from the old.
  ASSERT_TRUE(display().waitUntil([this] {
    auto* shown = top<HelpArticleDetailScreen>();
    return shown && shown->article().id == "pruefungssimulation";
  }));
  settle();
  // Start page and article make 2. Had the card pushed a page, the depth would be 3.
  EXPECT_EQ(navigator.depth(), 2u);
  // Asks the navigator for the page again, because the page reference above belongs to the article
  // that was replaced.
  EXPECT_TRUE(showsText(*navigator.topPage(), "Die Prüfungssimulation"));
  display().screenshot("linked_article");
  g_remove(clip.c_str());
}

TEST_F(HelpPages, linkCardsFollowTheReaderAndTheLoadedHelp) {
  // Nobody signed in: a signed-in article is refused with the other text.
  navigator.push(helpArticleRoute(std::make_shared<const HelpArticle>(
      HelpArticle::parse("x", "---\ntitle: Links\n---\n![](help://lernfaecher.md)\n\n![](help://anmeldung.md)\n"))));
  settle();
  auto& page = *navigator.topPage();
  EXPECT_TRUE(showsText(page, "Du musst angemeldet sein um diesen Artikel zu sehen"));
  EXPECT_NE(display().tryFind("Anmelden mit dem Ticketcode"), nullptr);

  // A card built before the help centre has loaded shows the article once it has.
  assets::AssetBundle bundle(TAVIK_SOURCE_DIR);
  // Has no config until loadConfig runs below, unlike the shared notifier behind the page's own
  // cards.
  provider::HelpNotifier later(bundle);
  auto* card = helpArticleLinkCard("anmeldung", provider, later);
  auto* holder = dynamic_cast<Gtk::Box*>(&page);
  ASSERT_NE(holder, nullptr);
  holder->pack_start(*card, false, false);
  // The page is already on display, so the added card must be shown explicitly; showsText counts
  // mapped labels only.
  card->show_all();
  display().waitForFrame(2);
  EXPECT_TRUE(showsText(*card, "Verlinkter Artikel nicht gefunden"));
  run(later.loadConfig("de"));
  // The page is not built again here: the card itself has to react to the load.
  ASSERT_TRUE(display().waitUntil([&] { return !showsText(*card, "Verlinkter Artikel nicht gefunden"); }));
  EXPECT_TRUE(showsText(*card, "Anmelden mit dem Ticketcode"));
  // The page holding the card lives until the fixture is taken down, but the card's notifier and
  // bundle are locals of this test. Destroying the card here ends it before they go.
  gtk_widget_destroy(GTK_WIDGET(card->gobj()));
}

TEST_F(HelpPages, theSignedOutListShowsOnlyItsArticlesAndTheSearchFiltersIt) {
  // The program's own route reads the bundle beside the executable; the test's is the source tree's.
  navigator.push(std::make_unique<toolkit::FadeRoute>([this]() -> Gtk::Widget* {
    return Gtk::manage(new HelpScreen(provider, HelpArticleViewType::signedOut, shippedHelp()));
  }));
  settle();
  auto* screen = top<HelpScreen>();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(showsText(*screen, "Hilfe"));
  // The three articles come from more than one category and stand in the order of the list.
  EXPECT_EQ(listedArticles(*screen), (std::vector<std::string>{"Anmelden mit dem Ticketcode", "Sprache und Design ändern",
                                                               "Die App lädt nicht richtig"}));
  EXPECT_TRUE(showsText(*screen, "Erste Schritte"));
  // A category whose articles are all filtered out loses its heading too.
  EXPECT_FALSE(showsText(*screen, "Lernen und Prüfung"));  // holds only signed-in articles
  EXPECT_FALSE(showsText(*screen, "Wie funktionieren die Lernfächer?"));
  display().screenshot("signed_out");

  // Capitals find what small letters find; the text of an article counts too.
  display().click("Suchen");
  display().type("INTERNET");
  ASSERT_TRUE(display().waitUntil([&] { return listedArticles(*screen).size() == 1; }));
  display().waitForFrame(3);
  EXPECT_EQ(listedArticles(*screen), (std::vector<std::string>{"Die App lädt nicht richtig"}));
  EXPECT_TRUE(showsText(*screen, "App und Einstellungen"));
  EXPECT_FALSE(showsText(*screen, "Erste Schritte"));
  display().screenshot("search");

  // Typing goes on after the earlier text, so the field now holds INTERNETxyz: 8 + 3 = 11
  // characters, the number of BackSpace presses below.
  display().type("xyz");
  ASSERT_TRUE(display().waitUntil([&] { return showsText(*screen, "Keine Artikel gefunden"); }));
  EXPECT_TRUE(listedArticles(*screen).empty());
  display().screenshot("nothing_found");

  // Emptied, the whole list is back; a row opens its article over the list.
  for (int i = 0; i < 11; ++i) display().pressKey(GDK_KEY_BackSpace);
  ASSERT_TRUE(display().waitUntil([&] { return listedArticles(*screen).size() == 3; }));
  // The list already has its three entries, but the row to be clicked needs some frames to appear.
  display().waitForFrame(3);
  display().click("Sprache und Design ändern");
  ASSERT_TRUE(display().waitUntil([this] { return top<HelpArticleDetailScreen>() != nullptr; }));
  settle();
  // Start page, list and article: a row pushes its article, whereas a link card replaces the page
  // it is on.
  EXPECT_EQ(navigator.depth(), 3u);
  EXPECT_EQ(top<HelpArticleDetailScreen>()->article().id, "sprache-und-design");
  display().screenshot("article_from_list");
}

TEST_F(HelpPages, aListOpenedBeforeTheHelpHasLoadedShowsTheErrorView) {
  assets::AssetBundle bundle(TAVIK_SOURCE_DIR);
  provider::HelpNotifier notLoaded(bundle);
  navigator.push(std::make_unique<toolkit::FadeRoute>([this, &notLoaded]() -> Gtk::Widget* {
    return Gtk::manage(new HelpScreen(provider, HelpArticleViewType::signedIn, notLoaded));
  }));
  settle();
  auto* screen = top<HelpScreen>();
  ASSERT_NE(screen, nullptr);
  EXPECT_NE(ui_test::shownFirst<tavik::ErrorScreen>(*screen), nullptr);
  EXPECT_TRUE(showsText(*screen, "Fehler: initialConfig is null"));
  // Loading later does not change the open page.
  run(notLoaded.loadConfig("de"));
  // Gives a rebuild time to happen, so the check below would notice one. A link card, by contrast,
  // does follow a later load.
  display().waitForFrame(3);
  EXPECT_NE(ui_test::shownFirst<tavik::ErrorScreen>(*screen), nullptr);
  display().screenshot("not_loaded");
}

// Needs no window or server: the filter takes a config, a reader type and a search text and
// returns a new config.
TEST(HelpFilter, keepsTheReadersArticlesThatHoldTheSearchText) {
  auto article = [](const char* id, const char* header, const char* body) {
    return std::make_shared<const HelpArticle>(HelpArticle::parse(id, std::string("---\n") + header + "\n---\n" + body));
  };
  provider::HelpConfig config;
  // Places each search word so that a hit shows where it was found: "Code" is in the description
  // of b and the text of d, and c is open to both readers.
  config.categories.push_back(
      {"Eins",
       provider::HelpCategoryIcon::help,
       {article("a", "title: Üben für die Prüfung\nview: [signed_in]", "Am Ende steht die Prüfung."),
        article("b", "title: Ticket\ndescription: Der Code der Fahrschule\nview: [signed_out]", "Text"),
        article("c", "title: Für alle\nview: [signed_in, signed_out]", "Ärger mit dem Login")}});
  config.categories.push_back(
      {"Zwei", provider::HelpCategoryIcon::settings, {article("d", "title: Nur angemeldet\nview: [signed_in]", "Code")}});
  // Flattens the result to category/id, so an expected list such as Eins/b, Eins/c checks the
  // grouping, the order and the choice of articles at once.
  auto ids = [&](HelpArticleViewType type, const std::string& search) {
    std::vector<std::string> out;
    for (const auto& category : filteredHelpConfig(config, type, search).categories)
      for (const auto& each : category.articles) out.push_back(category.title + "/" + each->id);
    return out;
  };
  using V = HelpArticleViewType;
  using L = std::vector<std::string>;
  EXPECT_EQ(ids(V::signedOut, ""), (L{"Eins/b", "Eins/c"}));
  EXPECT_EQ(ids(V::signedIn, ""), (L{"Eins/a", "Eins/c", "Zwei/d"}));
  EXPECT_EQ(ids(V::signedOut, "CODE"), (L{"Eins/b"}));  // description, any case; d is not theirs
  EXPECT_EQ(ids(V::signedIn, "code"), (L{"Zwei/d"}));   // text
  EXPECT_EQ(ids(V::signedIn, "ÄRGER"), (L{"Eins/c"}));  // capitals beyond ASCII
  EXPECT_EQ(ids(V::signedIn, "prüfung"), (L{"Eins/a"}));
  // In a, the word ends the title and is followed by a full stop in the text, so neither place
  // holds it with a blank after it.
  EXPECT_EQ(ids(V::signedIn, "prüfung "), (L{}));  // the blank belongs to the search
  // Several words are sought as one phrase, here found in the title of a.
  EXPECT_EQ(ids(V::signedIn, "FÜR DIE PRÜFUNG"), (L{"Eins/a"}));
  // Article a holds the word but is for signed-in readers only: an article must pass both the view
  // and the search.
  EXPECT_EQ(ids(V::signedOut, "prüfung"), (L{}));
}

}  // namespace
}  // namespace homepage::settings_tab
