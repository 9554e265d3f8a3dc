// The help centre read from asset bundles: the one that ships, and small ones written here with
// the faults a content editor can make.
#include "provider/help/help_notifier.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include <unistd.h>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "provider/help/help_config.h"
#include "utils/assets/asset_bundle.h"

namespace provider {
namespace {

namespace fs = std::filesystem;

// Runs what is queued on the main loop, such as the watchers' coalesced notification.
void drain() {
  // FALSE keeps each iteration from blocking. A round ends when nothing was dispatched, so
  // callbacks queued by other callbacks run too, and further rounds pick up what became ready in
  // between.
  for (int i = 0; i < 5; ++i)
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

class Help : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A fatal assertion returns from this function, so GTK's wrappers and the texts are not set up
    // without a display.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "the tests need a display";
    Gtk::Main::init_gtkmm_internals();
    intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  }
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder. A
    // folder left over under the same name is cleared before use.
    _root = fs::temp_directory_path() / ("help-test-" + std::to_string(::getpid()));
    fs::remove_all(_root);
  }
  void TearDown() override { fs::remove_all(_root); }

  // Writes one file of a bundle of our own under assets/help/de/.
  void write(const std::string& name, const std::string& text) {
    // The name may contain a folder, as in "unter/ordner.md", so the parent folders are created
    // from the full path.
    const fs::path path = _root / "assets/help/de" / name;
    fs::create_directories(path.parent_path());
    // Binary mode keeps bytes such as 0xff and the line ends as given. The temporary stream closes
    // at the end of the statement, so the file can be read straight after the call.
    std::ofstream(path, std::ios::binary) << text;
  }
  std::shared_ptr<const HelpConfig> load(HelpNotifier& help, int* notified = nullptr) {
    auto listening = help.addListener([notified] {
      if (notified) ++*notified;
    });
    // The notification waits on the main loop, so the loop is drained while `listening` and the
    // caller's counter still exist. `notified` may be null when a test does not count.
    async::runUntilDone(help.loadConfig("de"));
    drain();
    return help.getConfig();
  }

  fs::path _root;
};

std::vector<std::string> titlesOf(const HelpConfig& config) {
  std::vector<std::string> titles;
  for (const auto& category : config.categories) titles.push_back(category.title);
  return titles;
}

// Reads the help content from the source tree and walks through every article, so a broken link,
// an article without views or a heading left out in the content fails here.
TEST_F(Help, theShippedBundleLoadsCompleteWithEveryLinkResolving) {
  assets::AssetBundle bundle(TAVIK_SOURCE_DIR);
  HelpNotifier help(bundle);
  EXPECT_EQ(help.getConfig(), nullptr);
  int notified = 0;
  // Whatever language is asked for, the German content is loaded.
  auto listening = help.addListener([&notified] { ++notified; });
  async::runUntilDone(help.loadConfig("en"));
  drain();
  const auto config = help.getConfig();
  ASSERT_NE(config, nullptr);
  // One notification covers the whole load, however many articles were read for it.
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(titlesOf(*config), (std::vector<std::string>{"Erste Schritte", "Lernen und Prüfung", "App und Einstellungen"}));
  EXPECT_EQ(config->categories[0].icon, HelpCategoryIcon::questionMark);
  EXPECT_EQ(config->categories[1].icon, HelpCategoryIcon::description);
  EXPECT_EQ(config->categories[2].icon, HelpCategoryIcon::settings);

  // An article listed twice is read once and is the same in both categories.
  EXPECT_EQ(config->categories[0].articles[1], config->categories[1].articles[0]);
  EXPECT_EQ(config->categories[0].articles[1]->id, "lernfaecher");

  const std::regex link(R"(\]\(help://([^)]+)\))");
  std::set<std::string> ids;
  for (const auto& category : config->categories)
    for (const auto& article : category.articles) {
      ids.insert(article->id);
      EXPECT_NE(article->title, "Unbekannter Titel") << article->id;
      EXPECT_FALSE(article->viewTypes.empty()) << article->id;
      EXPECT_EQ(article->content.rfind("# ", 0), 0u) << article->id << " starts with its heading";
      for (std::sregex_iterator it(article->content.begin(), article->content.end(), link), end; it != end; ++it) {
        std::string target = (*it)[1];
        target = std::regex_replace(target, std::regex(R"(\.md)"), "");
        EXPECT_NE(config->findArticle(target), nullptr) << article->id << " links " << target;
      }
    }
  // The set holds an id once even if two categories list the article, so this counts articles and
  // not list entries.
  EXPECT_EQ(ids.size(), 5u);

  // Loaded once: a second call keeps the stored configuration and tells the watchers again.
  async::runUntilDone(help.loadConfig("de"));
  drain();
  // Compares pointers: the second call has to keep the same object, not load an equal one.
  EXPECT_EQ(help.getConfig(), config);
  EXPECT_EQ(notified, 2);
}

TEST_F(Help, aBrokenConfigurationStoresNothingNotifiesAndIsTriedAgain) {
  // A valid article, so that the cases below fail because of the configuration alone.
  write("a.md", "---\ntitle: A\nview: [signed_in]\n---\nText");
  // Each case carries a single fault, and any of them rejects the configuration as a whole: the
  // number 2 in a list of items also loses the valid "a" beside it. Watchers are still told once,
  // so that they learn the load has ended.
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"missing file", std::nullopt},
      {"not JSON", "{\"categories\": ["},
      {"a list, not an object", "[]"},
      {"no categories", "{}"},
      {"categories not a list", R"({"categories": {}})"},
      {"a category that is text", R"({"categories": ["x"]})"},
      {"title missing", R"({"categories": [{"icon": "settings", "items": ["a"]}]})"},
      {"title a number", R"({"categories": [{"title": 1, "icon": "settings", "items": ["a"]}]})"},
      {"icon null", R"({"categories": [{"title": "T", "icon": null, "items": ["a"]}]})"},
      {"items missing", R"({"categories": [{"title": "T", "icon": "settings"}]})"},
      {"an item a number", R"({"categories": [{"title": "T", "icon": "settings", "items": ["a", 2]}]})"},
  };
  for (const auto& [name, text] : cases) {
    // The file of the case before is removed so that "missing file" really finds none. Bundle and
    // notifier are new for each case, as a bundle keeps the texts it has read.
    fs::remove(_root / "assets/help/de/config.json");
    if (text) write("config.json", *text);
    assets::AssetBundle bundle(_root.string());
    HelpNotifier help(bundle);
    int notified = 0;
    EXPECT_EQ(load(help, &notified), nullptr) << name;
    EXPECT_EQ(notified, 1) << name;
  }

  // After a failure the next load tries again (the bundle keeps texts it has read, so the
  // file is one that was missing).
  fs::remove(_root / "assets/help/de/config.json");
  assets::AssetBundle bundle(_root.string());
  HelpNotifier help(bundle);
  EXPECT_EQ(load(help), nullptr);
  write("config.json", R"({"categories": [{"title": "T", "icon": "settings", "items": ["a"]}]})");
  // The same notifier and bundle as in the failed load, so an earlier failure must neither be
  // remembered nor count as loaded.
  const auto config = load(help);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->categories.at(0).articles.at(0)->title, "A");
}

// Faults in articles are milder than faults in the configuration: an article that cannot be read
// is dropped from its category, and a category goes only when none of its articles is left.
TEST_F(Help, articlesThatFailAreLeftOutAndCategoriesWithoutArticlesDisappear) {
  write("gut.md", "---\ntitle: Gut\nview: [signed_in, signed_out]\n---\nInhalt");
  write("zahl.md", "---\ntitle: 123\n---\nInhalt");
  write("niemand.md", "---\ntitle: Niemand\nview: [guests]\n---\nInhalt");
  // The byte 0xff cannot occur in UTF-8, so this article fails on its encoding and not on its
  // header.
  write("kaputt.md", "---\ntitle: Kaputt \xff\n---\nInhalt");
  write("unter/ordner.md", "---\ntitle: Im Ordner\nview: [signed_in]\n---\nInhalt");
  // A file beside the help folder that no id may reach.
  fs::create_directories(_root / "assets");
  // Seen from assets/help/de, "../../geheim" would lead exactly here. The file exists and is well
  // formed, so its absence from the result shows that the id was refused and not merely not found.
  std::ofstream(_root / "assets/geheim.md") << "---\ntitle: Geheim\nview: [signed_in]\n---\n";
  // "Gemischt" loses "zahl" for its numeric title and "fehlt" for having no file, and keeps the
  // other two in their listed order. "Nur Fehler" loses all five items and disappears. "Für
  // niemanden" stays, because its article can be read.
  write("config.json", R"({"categories": [
      {"title": "Gemischt", "icon": "faq", "items": ["zahl", "gut", "fehlt", "unter/ordner"]},
      {"title": "Nur Fehler", "icon": "settings", "items": ["zahl", "fehlt", "kaputt", "../../geheim", "/etc/passwd"]},
      {"title": "Für niemanden", "icon": "description", "items": ["niemand"]}]})");
  assets::AssetBundle bundle(_root.string());
  HelpNotifier help(bundle);
  const auto config = load(help);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(titlesOf(*config), (std::vector<std::string>{"Gemischt", "Für niemanden"}));
  // The text "faq" gives the help icon, whose name for display is "help_outline".
  EXPECT_EQ(config->categories[0].icon, HelpCategoryIcon::help);
  EXPECT_EQ(iconName(config->categories[0].icon), "help_outline");
  ASSERT_EQ(config->categories[0].articles.size(), 2u);
  EXPECT_EQ(config->categories[0].articles[0]->id, "gut");
  EXPECT_EQ(config->categories[0].articles[1]->title, "Im Ordner");
  // Listed under a view nobody has: it loads, and is shown to nobody.
  ASSERT_EQ(config->categories[1].articles.size(), 1u);
  EXPECT_TRUE(config->categories[1].articles[0]->viewTypes.empty());
  // An id that was refused or could not be loaded is simply unknown afterwards: the search gives
  // null and does not throw.
  EXPECT_EQ(config->findArticle("../../geheim"), nullptr);
  EXPECT_EQ(config->findArticle("fehlt"), nullptr);
}

// The header lies between the first two marker lines, and the content is what follows, trimmed. In
// the second case the text before the header is dropped, a blank after the marker is allowed, and
// the third "---" stays in the content. A text without a header gives empty content, so its words
// are lost. A header that is no mapping counts as empty.
TEST_F(Help, articleHeadersAreReadByTheYamlCoreSchema) {
  using V = HelpArticleViewType;
  struct Case {
    const char* name;
    const char* text;
    const char* title;
    std::optional<std::string> description;
    std::vector<V> views;
    const char* content;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"full header", "---\ntitle: Titel\ndescription: Kurz\nview:\n  - signed_in\n  - signed_out\n---\n\n# Text\n\n",
       "Titel", "Kurz", {V::signedIn, V::signedOut}, "# Text"},
      {"header after a first line", "Vorwort\n--- \ntitle: Später\nview: [signed_out]\n---\nRest\n---\nmehr", "Später",
       std::nullopt, {V::signedOut}, "Rest\n---\nmehr"},
      {"no title", "---\nview: [signed_in]\n---\nx", "Unbekannter Titel", std::nullopt, {V::signedIn}, "x"},
      {"null title and description", "---\ntitle: ~\ndescription: null\n---\nx", "Unbekannter Titel", std::nullopt, {}, "x"},
      {"quoted number", "---\ntitle: \"123\"\n---\nx", "123", std::nullopt, {}, "x"},
      {"unknown views ignored", "---\ntitle: T\nview: [guests, signed_in, Signed_Out]\n---\n", "T", std::nullopt,
       {V::signedIn}, ""},
      {"blank description kept", "---\ntitle: T\ndescription: '   '\n---\nx", "T", "   ", {}, "x"},
      {"header that is a list", "---\n- a\n- b\n---\nBody", "Unbekannter Titel", std::nullopt, {}, "Body"},
      {"header that is no YAML", "---\ntitle: [unclosed\n---\nBody", "Unbekannter Titel", std::nullopt, {}, "Body"},
      {"empty header", "------\nBody", "Unbekannter Titel", std::nullopt, {}, "Body"},
      {"no header", "# Nur Text\n", "Unbekannter Titel", std::nullopt, {}, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    // parse works on the text alone, without a bundle, and the id is taken over as given.
    const HelpArticle article = HelpArticle::parse("id", c.text);
    EXPECT_EQ(article.id, "id") << c.name;
    EXPECT_EQ(article.title, c.title) << c.name;
    EXPECT_EQ(article.description, c.description) << c.name;
    EXPECT_EQ(article.viewTypes, c.views) << c.name;
    EXPECT_EQ(article.content, c.content) << c.name;
  }

  // A value of the wrong type is an error, while an absent or null title or description is not.
  // Unquoted 1.5e3 and 0x1F are numbers in this schema, and the tag !!int makes even a quoted "5"
  // one, whereas the quoted "123" above is text. `view` has to be a list of texts; a single text
  // is refused.
  for (const char* text :
       {"---\ntitle: 123\n---\n", "---\ntitle: 1.5e3\n---\n", "---\ntitle: true\n---\n", "---\ntitle: [a]\n---\n",
        "---\ndescription: 0x1F\n---\n", "---\nview: signed_in\n---\n", "---\nview: [signed_in, 7]\n---\n",
        "---\nview: [signed_in, ~]\n---\n", "---\ntitle: !!int \"5\"\n---\n"})
    EXPECT_THROW(HelpArticle::parse("id", text), HelpFormatError) << text;
}

// The texts must match exactly, including case and blanks. toString gives the qualified name of
// the value and not the text that is read, so its result cannot be fed back into
// helpArticleViewTypeFromString.
TEST(HelpArticleViewType, readsOnlyItsTwoTexts) {
  EXPECT_EQ(helpArticleViewTypeFromString("signed_in"), HelpArticleViewType::signedIn);
  EXPECT_EQ(helpArticleViewTypeFromString("signed_out"), HelpArticleViewType::signedOut);
  for (const char* other : {"", "signedIn", "SIGNED_IN", "signed_in "})
    EXPECT_EQ(helpArticleViewTypeFromString(other), std::nullopt);
  EXPECT_EQ(toString(HelpArticleViewType::signedOut), "HelpArticleViewType.signedOut");
}

}  // namespace
}  // namespace provider
