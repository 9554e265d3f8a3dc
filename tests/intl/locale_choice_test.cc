/*
 * Checks how a language is chosen and how a change of it reaches listeners. The first tests feed
 * locale names and preference lists to the choosing functions; the later ones start the runtime
 * and switch its locale. The runtime and the environment variables are shared by the whole
 * process, so a test sets the names it relies on before it reads them. A new locale counts at
 * once, but listeners hear of it when the pending work of the main context is run, hence the calls
 * to runPending before a check of what was delivered.
 */
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <vector>

#include "intl/app_localizations.h"
#include "intl/intl_change_builder.h"
#include "intl/intl_error.h"
#include "intl/system_locales.h"
#include "intl_test_support.h"

namespace intl {
namespace {

// The language part decides: sl_SI.UTF-8 gives sl. A language without texts, such as that of
// fr_FR, and the names C and "" fall back to German.
TEST(LocaleChoice, systemLocaleNamesChooseTheLanguage) {
  const struct {
    const char* name;
    Locale chosen;
  } cases[] = {
      // clang-format off
      {"de_AT", Locale("de")},       {"de", Locale("de")},      {"en_US", Locale("en")},
      {"en_US.UTF-8", Locale("en")}, {"hr_HR", Locale("hr")},   {"sl", Locale("sl")},
      {"sl_SI.UTF-8", Locale("sl")}, {"fr_FR", Locale("de")},   {"C", Locale("de")},
      {"C.UTF-8", Locale("de")},     {"", Locale("de")},
      // clang-format on
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntlLocalizations::_getPossibleLocaleBySystem(c.name, appSupportedLocales()), c.chosen) << c.name;
  }
  // The region is taken as written, encoding and all; further parts are ignored.
  EXPECT_EQ(IntlLocalizations::_defaultLocaleStringAsLocale("de_AT.UTF-8"), Locale("de", "AT.UTF-8"));
  EXPECT_EQ(IntlLocalizations::_defaultLocaleStringAsLocale("sr_RS_latin"), Locale("sr", "RS"));
  // An empty name stands for German in Austria, region included, not for bare German.
  EXPECT_EQ(IntlLocalizations::_defaultLocaleStringAsLocale(""), Locale("de", "AT"));
}

// LANGUAGE is split at colons and the locale name is added last. Unlike the function above, this
// one cuts off encodings and modifiers, so en_US@euro becomes en_US. Empty entries, C and POSIX
// are skipped, and a locale that comes twice is kept once, as the last case shows.
TEST(LocaleChoice, preferredLocalesComeFromLanguageThenTheLocaleName) {
  EXPECT_EQ(parsePreferredLocales("fr_FR.UTF-8:hr:en_US@euro", "de_AT.UTF-8"),
            (std::vector<Locale>{Locale("fr", "FR"), Locale("hr"), Locale("en", "US"), Locale("de", "AT")}));
  EXPECT_EQ(parsePreferredLocales("", "C.UTF-8"), std::vector<Locale>{});
  EXPECT_EQ(parsePreferredLocales("POSIX::", "C"), std::vector<Locale>{});
  EXPECT_EQ(parsePreferredLocales("en_US", "en_US.UTF-8"), std::vector<Locale>{Locale("en", "US")});
}

TEST(LocaleChoice, supportedPreferredLocaleFollowsTheSystemsOrder) {
  // French has no texts, so the next entry wins, although English is supported too.
  EXPECT_EQ(getSupportedPreferredLocale({Locale("fr"), Locale("hr"), Locale("en")}), Locale("hr"));
  EXPECT_EQ(getSupportedPreferredLocale({Locale("en", "US")}), Locale("en"));
  EXPECT_EQ(getSupportedPreferredLocale({Locale("de", "AT"), Locale("en")}), Locale("de"));
  EXPECT_EQ(getSupportedPreferredLocale({Locale("fr")}), Locale("de"));
  EXPECT_EQ(getSupportedPreferredLocale({}), Locale("de"));

  testing::setPlatformLocaleName("");
  EXPECT_EQ(getPreferredLocale(), Locale("de"));
  setenv("LANGUAGE", "fr_FR:en", 1);
  // The plain preference is the first entry, supported or not; the supported one below moves on to
  // English.
  EXPECT_EQ(getPreferredLocale(), Locale("fr"));
  EXPECT_EQ(getSupportedPreferredLocale(), Locale("en"));
  unsetenv("LANGUAGE");
}

TEST(LocaleChoice, delegateLoadsTheFourLanguagesOnly) {
  const auto& delegate = AppLocalizationsDelegate::delegate;
  EXPECT_TRUE(delegate.isSupported(Locale("en", "US")));
  EXPECT_TRUE(delegate.isSupported(Locale("de", "CH")));
  EXPECT_FALSE(delegate.isSupported(Locale("fr")));
  EXPECT_EQ(delegate.load(Locale("de", "AT"))->localeName, "de");
  EXPECT_EQ(delegate.load(Locale("sl"))->localeName, "sl");
  EXPECT_FALSE(delegate.shouldReload(delegate));
  try {
    lookupAppLocalizations(Locale("fr", "FR"));
    FAIL() << "fr_FR loaded";
  } catch (const IntlError& error) {
    // rfind from position 0 tests that the message starts with this text; what follows it is left
    // open.
    EXPECT_EQ(std::string(error.what()).rfind("AppLocalizations.delegate failed to load unsupported locale \"fr_FR\". ", 0),
              0u)
        << error.what();
  }
  const auto& delegates = appLocalizationsDelegates();
  ASSERT_EQ(delegates.size(), 4u);
  EXPECT_EQ(delegates[0], &delegate);
  EXPECT_EQ(appSupportedLocales(), (std::vector<Locale>{Locale("de"), Locale("en"), Locale("hr"), Locale("sl")}));
}

// Each test begins in German with a fresh configuration, and the event of that start is already
// delivered, so it does not mix with the events a test causes.
class LocaleStream : public ::testing::Test {
 protected:
  void SetUp() override { testing::startRuntime(); }
};

TEST_F(LocaleStream, initAppliesTheSystemLanguage) {
  testing::startRuntime("hr_HR");
  EXPECT_EQ(IntlLocalizations::locale(), Locale("hr"));
  std::vector<Locale> seen;
  auto subscription = IntlLocalizations::stream().listen([&](const Locale& l) { seen.push_back(l); });
  // The locale was delivered before this listener came, so what it sees is the replayed latest
  // one, and that too is awaited here.
  async::runPending();
  EXPECT_EQ(seen, std::vector<Locale>{Locale("hr")});

  testing::startRuntime("");
  EXPECT_EQ(IntlLocalizations::locale(), Locale("de"));
}

TEST_F(LocaleStream, setLocaleAppliesAtOnceAndDeliversLaterInOrder) {
  std::vector<Locale> seen;
  // listenChanges does not replay the current locale, so the list below begins with en and not
  // with de.
  auto subscription = IntlLocalizations::stream().listenChanges([&](const Locale& l) { seen.push_back(l); });
  IntlLocalizations::setLocale(Locale("en"));
  EXPECT_EQ(intl("Hallo {name}!", {{"name", "Anna"}}), "Hello Anna!");  // already current
  EXPECT_EQ(IntlLocalizations::locale(), Locale("en"));
  // An explicit choice is not narrowed to its language as a system name is: hr_HR is not in the
  // supported list and gives German, not Croatian.
  IntlLocalizations::setLocale(Locale("hr", "HR"));
  EXPECT_EQ(IntlLocalizations::locale(), Locale("de"));
  IntlLocalizations::setLocale(Locale("fr"));
  IntlLocalizations::setLocale(Locale("sl"));
  IntlLocalizations::setLocale(Locale("sl"));
  EXPECT_TRUE(seen.empty()) << "delivered inside setLocale";
  async::runPending();
  // Five calls make five events. Both unsupported locales arrive as de, and the repeated sl is not
  // merged with the one before.
  EXPECT_EQ(seen, (std::vector<Locale>{Locale("en"), Locale("de"), Locale("de"), Locale("sl"), Locale("sl")}));
}

TEST_F(LocaleStream, aLateListenerGetsTheLatestLocaleFirst) {
  IntlLocalizations::setLocale(Locale("en"));
  IntlLocalizations::setLocale(Locale("hr"));
  async::runPending();
  std::vector<Locale> seen;
  auto subscription = IntlLocalizations::stream().listen([&](const Locale& l) { seen.push_back(l); });
  async::runPending();
  EXPECT_EQ(seen, std::vector<Locale>{Locale("hr")});
}

TEST_F(LocaleStream, aSystemLocaleChangeReplacesTheExplicitChoice) {
  IntlLocalizations::setLocale(Locale("sl"));
  testing::setPlatformLocaleName("en_GB.UTF-8");
  notifySystemLocalesChanged();
  EXPECT_EQ(IntlLocalizations::locale(), Locale("en"));
}

TEST_F(LocaleStream, theDesktopsInterfaceLanguagesComeBeforeTheLocaleName) {
  const struct {
    const char* language;
    const char* lang;
    Locale chosen;
  } cases[] = {
      // clang-format off
      {"en", "C.UTF-8", Locale("en")},
      {"sl_SI:de", "de_AT.UTF-8", Locale("sl")},
      {"C:hr", "en_US.UTF-8", Locale("hr")},
      {"", "en_GB.UTF-8", Locale("en")},
      {"fr", "en_GB.UTF-8", Locale("en")},
      {"fr", "", Locale("de")},
      // clang-format on
  };
  for (const auto& c : cases) {
    // This call clears LANGUAGE, so it has to come before the setenv below; the other way round
    // the case's language list would be lost.
    testing::setPlatformLocaleName(c.lang);
    setenv("LANGUAGE", c.language, 1);
    IntlLocalizations::setPossibleLocaleBySystem();
    EXPECT_EQ(IntlLocalizations::locale(), c.chosen) << c.language << " / " << c.lang;
  }
  unsetenv("LANGUAGE");
}

TEST_F(LocaleStream, changeBuilderRebuildsForEveryDeliveredLocale) {
  IntlLocalizations::setLocale(Locale("en"));
  async::runPending();
  std::vector<Locale> built;
  int alive = 0;
  // Counts its living instances, which shows whether a rebuild destroys the content it replaces.
  struct Content : Gtk::Label {
    int& alive;
    explicit Content(int& counter) : alive(counter) { ++alive; }
    ~Content() override { --alive; }
  };
  auto view = std::make_unique<IntlChangeBuilder>([&](Gtk::Widget&, const Locale& locale) {
    built.push_back(locale);
    return std::make_unique<Content>(alive);
  });
  // The first content is built inside the constructor, without waiting for the stream.
  EXPECT_EQ(built, std::vector<Locale>{Locale("en")});
  async::runPending();  // the replayed latest locale
  IntlLocalizations::setLocale(Locale("sl"));
  IntlLocalizations::setLocale(Locale("sl"));
  EXPECT_EQ(built.size(), 2u);
  async::runPending();
  // The second en is the replay. A repeated locale is delivered and built again, so sl stands here
  // twice.
  EXPECT_EQ(built, (std::vector<Locale>{Locale("en"), Locale("en"), Locale("sl"), Locale("sl")}));
  EXPECT_EQ(view->get_children().size(), 1u);
  // Four contents were built and three are gone: the new one takes the place of the old.
  EXPECT_EQ(alive, 1);
  view.reset();
  EXPECT_EQ(alive, 0);
  IntlLocalizations::setLocale(Locale("en"));
  async::runPending();  // nothing listens any more
  EXPECT_EQ(built.size(), 4u);
}

}  // namespace
}  // namespace intl
