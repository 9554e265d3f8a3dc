/*
 * Checks the text lookup against the data file the texts are kept in, and against hand-written
 * cases for blanks, placeholders, plurals and errors. A text is looked up by its German wording
 * and comes back in the current language with its values filled in. A lookup that fails does not
 * throw: it shows the German text and prints a report, so many tests capture standard output along
 * with the result. The fixture restarts the runtime in German, so a language left set by one test
 * does not reach the next. The last test works below the lookup, on a configuration of its own.
 */
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "intl/generated/app_localizations_tables.h"
#include "intl/intl_error.h"
#include "platform/json/json.h"
#include "intl_test_support.h"

namespace intl {
namespace {

using testing::ConsoleCapture;

class Lookup : public ::testing::Test {
 protected:
  void SetUp() override { testing::startRuntime(); }
};

// The file is found through the source directory compiled in, so the test does not depend on where
// it is started. Binary mode keeps line feeds as they are, which the exact comparison needs.
boost::json::array readRows() {
  std::ifstream file(TAVIK_SOURCE_DIR "/packages/intl_extractor/texts.json", std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return json::parse(content.str()).as_array();
}

std::string str(const boost::json::value& v) { return std::string(v.as_string()); }

// Fills marks the way a reader of the data file expects: each {name} by "<name>".
std::string filledByHand(std::string text, const boost::json::array& params) {
  // Replaces the first occurrence of each mark and leaves a text without the mark unchanged. The
  // filled-in values have no braces, so they cannot be mistaken for a later mark.
  for (const auto& p : params) {
    const std::string mark = "{" + str(p) + "}";
    const auto at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), "<" + str(p) + ">");
  }
  return text;
}

TEST_F(Lookup, everyRowOfEveryTableComesBackCharacterExact) {
  const boost::json::array rows = readRows();
  // The generated table must have as many rows as the data file; a table that lags behind by a row
  // is noticed here.
  ASSERT_EQ(rows.size(), kTextRowCount);
  for (const char* language : {"de", "en", "hr", "sl"}) {
    IntlLocalizations::setLocale(Locale(language));
    for (const auto& value : rows) {
      const auto& row = value.as_object();
      const std::string kind = str(row.at("kind"));
      IntlParams params;
      boost::json::array names;
      if (row.contains("params")) names = row.at("params").as_array();
      for (const auto& p : names) params[str(p)] = "<" + str(p) + ">";
      if (kind == "plural") {
        const auto& forms = row.at(language).as_object();
        const std::string source = str(row.at("de").as_object().at("other"));
        // A plural row is found by its German "other" form, whichever language is current. In
        // these four languages a count of 5 takes the "other" form and 1 the "one" form.
        EXPECT_EQ(IntlLocalizations::i18nPlural(source, params, 5), filledByHand(str(forms.at("other")), names))
            << language << " " << source;
        EXPECT_EQ(IntlLocalizations::i18nPlural(source, params, 1), filledByHand(str(forms.at("one")), names))
            << language << " " << source;
      } else {
        const std::string source = str(row.at("de"));
        EXPECT_EQ(intl(source, params), filledByHand(str(row.at(language)), names)) << language << " " << source;
      }
    }
  }
}

// What comes back is the table's spelling, not the caller's: "Neu laden" finds the row "Neuladen",
// and "Offener Betrag" gains the blank its row ends with.
TEST_F(Lookup, textsThatDifferOnlyInBlanksFindTheTableText) {
  const struct {
    const char* written;
    const char* shown;
  } cases[] = {
      {"", ""},
      {"Dunkel (OLED)", "Dunkel (OLED)"},
      {"Dunkel(OLED)", "Dunkel (OLED)"},
      {"Neu laden", "Neuladen"},
      {" Schüler", "Schüler"},
      {"Offener Betrag", "Offener Betrag "},
      {"Frage\u00a0hat kein\u00a0Bild", "Frage\u00a0hat kein\u00a0Bild"},
      {"Übertragungs‑Timeout", "Übertragungs‑Timeout"},
      {"Du verlässt Österreich! ⚠️", "Du verlässt Österreich! ⚠️"},
  };
  ConsoleCapture console;
  for (const auto& c : cases) EXPECT_EQ(intl(std::string_view(c.written)), c.shown) << c.written;
  // A text without a row is shown as written, so the cases where both columns are alike would pass
  // even if the row were missing. The empty output proves that the rows were found.
  EXPECT_EQ(console.take(), "");
}

TEST_F(Lookup, fillsPlaceholdersWithTheValuesAsGiven) {
  EXPECT_EQ(intl("Hallo {name}!", {{"name", "Anna"}}), "Hallo Anna!");
  EXPECT_EQ(intl("Hallo {name}!", {{"name", "Anna"}, {"unused", "x"}}), "Hallo Anna!");
  // A value is not searched for marks again; otherwise a name typed with braces would be filled in
  // or reported.
  EXPECT_EQ(intl("Hallo {name}!", {{"name", "{name}"}}), "Hallo {name}!");
  EXPECT_EQ(intl("Unbekannte Seite\n\n{value}", {{"value", "x"}}), "Unbekannte Seite\n\nx");
  EXPECT_EQ(intl("Vertragspartner ist {seller}{address}. Der Vertrag kommt ausschließlich zwischen dir und deiner "
                 "Fahrschule zustande, {app} wickelt nur die Zahlung technisch ab.",
                 {{"seller", "Fahrschule Muster"}, {"address", ""}, {"app", "Wenlow"}}),
            "Vertragspartner ist Fahrschule Muster. Der Vertrag kommt ausschließlich zwischen dir und deiner "
            "Fahrschule zustande, Wenlow wickelt nur die Zahlung technisch ab.");
  // A plain row ignores whatever it is given.
  EXPECT_EQ(intl("Abbrechen", {{"name", "x"}}), "Abbrechen");
}

// A row fails when a value is missing, or when it is asked for through the lookup of the other
// kind. The caller then gets the German text with its marks still in it, even if some values were
// given.
TEST_F(Lookup, aFailingRowIsReportedEveryTimeAndShowsTheGermanText) {
  ConsoleCapture console;
  EXPECT_EQ(intl("Hallo {name}!"), "Hallo {name}!");
  EXPECT_EQ(intl("Hallo {name}!", {{"firstname", "Anna"}}), "Hallo {name}!");
  // A plural row through the plain lookup, and plain or placeholder rows through the plural one.
  EXPECT_EQ(intl("{amount} Fragen durchsuchen...", {{"amount", "3"}}), "{amount} Fragen durchsuchen...");
  EXPECT_EQ(IntlLocalizations::i18nPlural("Abbrechen", {}, 2), "Abbrechen");
  EXPECT_EQ(IntlLocalizations::i18nPlural("Hallo {name}!", {{"name", "Anna"}}, 2), "Hallo {name}!");
  EXPECT_EQ(IntlLocalizations::i18nPlural("{amount} Fragen durchsuchen...", {}, 3), "{amount} Fragen durchsuchen...");
  const std::string out = console.take();
  auto count = [&](const std::string& needle) {
    int n = 0;
    for (auto at = out.find(needle); at != std::string::npos; at = out.find(needle, at + 1)) ++n;
    return n;
  };
  // Two failures of the same text give two reports: one call had no values, the other a value
  // under the wrong name. The plural lookup's reports start differently, so they are not counted
  // here.
  EXPECT_EQ(count("i18n error for \"Hallo {name}!\": "), 2);
  EXPECT_EQ(count("i18n error for \"{amount} Fragen durchsuchen...\": "), 1);
  EXPECT_EQ(count("i18nPlural error for \"Abbrechen\": "), 1);
  EXPECT_EQ(count("i18nPlural error for \"Hallo {name}!\": "), 1);
  EXPECT_EQ(count("i18nPlural error for \"{amount} Fragen durchsuchen...\": "), 1);
  // The row exists, so the failure must not be reported as a missing text.
  EXPECT_EQ(out.find("Translation for"), std::string::npos);
  EXPECT_EQ(out.find("\n\n"), std::string::npos) << "a report ends with one line feed";
  EXPECT_EQ(out.back(), '\n');
}

TEST_F(Lookup, anErrorReportWritesLineFeedsOfTheTextAsBackslashN) {
  const std::string text =
      "Du hast {percent}% der möglichen Punkte erreicht.\n{correctAnswers} von {totalAnswers} Antworten die du "
      "gegeben hast sind richtig.";
  ConsoleCapture console;
  // With one of three values given, nothing is filled in: the text comes back whole, real line
  // feed included.
  EXPECT_EQ(IntlLocalizations::i18nPlural(text, {{"percent", "50"}}, 2), text);
  const std::string out = console.take();
  const std::string head =
      "i18nPlural error for \"Du hast {percent}% der möglichen Punkte erreicht.\\n{correctAnswers} von "
      "{totalAnswers} Antworten die du gegeben hast sind richtig.\": ";
  // The check below cuts the output at the length of this head, so the test stops here if the
  // output does not start with it.
  ASSERT_EQ(out.rfind(head, 0), 0u) << out;
  // The message ends its first line; the stack trace follows on the next lines.
  const auto lineEnd = out.find('\n');
  // The rest of the first line is the error's message, which has to name a value that was missing.
  EXPECT_NE(out.substr(head.size(), lineEnd - head.size()).find("correctAnswers"), std::string::npos);
  EXPECT_GT(out.size(), lineEnd + 1);
}

// Texts that screens write at their call sites (window buttons, the logbook tab's states, the
// calendar's weekdays, the fetcher's question before a new ticket wipes data) have rows.
TEST_F(Lookup, theScreensTextsFindTheirRows) {
  ConsoleCapture console;
  IntlLocalizations::setLocale(Locale("en"));
  for (const char* text :
       {"Minimieren", "Maximieren", "Wiederherstellen", "Trotzdem anmelden", "Nicht übertragene Daten",
        "Auf diesem Gerät sind noch Lernfortschritte oder Fahrten, die noch nicht übertragen wurden. Wenn du dich jetzt "
        "mit dem neuen Ticket anmeldest, gehen sie verloren.",
        "Wird geladen…", "Das Fahrtenbuch konnte nicht geladen werden.", "Noch keine Fahrten", "Rückgängig", "Mo", "Di",
        "Mi", "Do", "Fr", "Sa", "So"})
    intl(std::string_view(text));
  // The results of the loop are thrown away; a text without a row would have left a line here.
  EXPECT_EQ(console.take(), "");
  EXPECT_EQ(intl("Noch keine Fahrten"), "No trips yet");
  EXPECT_EQ(intl("Di"), "Tu");
  IntlLocalizations::setLocale(Locale("hr"));
  EXPECT_EQ(intl("So"), "Ne");
  EXPECT_EQ(intl("Frage\u00a0hat kein\u00a0Bild"), "Pitanje nema sliku");
  IntlLocalizations::setLocale(Locale("de"));
}

// The plain and the plural lookup share the memory of what was reported: the first three calls
// print one line between them.
TEST_F(Lookup, aMissingTextIsReportedOnceAndShownAsWritten) {
  ConsoleCapture console;
  EXPECT_EQ(intl("Gibt es nicht {amount}"), "Gibt es nicht {amount}");
  EXPECT_EQ(intl("Gibt es nicht {amount}"), "Gibt es nicht {amount}");
  EXPECT_EQ(IntlLocalizations::i18nPlural("Gibt es nicht {amount}", {}, 2), "Gibt es nicht {amount}");
  // Compared exactly: the same words with another blank are another text.
  EXPECT_EQ(intl("Gibt es  nicht {amount}"), "Gibt es  nicht {amount}");
  EXPECT_EQ(IntlLocalizations::i18nPlural("Auch nicht", {}, 2), "Auch nicht");
  EXPECT_EQ(IntlLocalizations::i18nPlural("Auch nicht", {}, 2), "Auch nicht");
  // Six lookups leave three lines, one for each different text, in the order they were first asked
  // for.
  EXPECT_EQ(console.take(),
            "Translation for [Gibt es nicht {amount}] not found\n"
            "Translation for [Gibt es  nicht {amount}] not found\n"
            "Translation for [Auch nicht] not found\n");
}

// A row may have a form for zero: 0 modules reads "Probeprüfung". Topics have none, so 0 takes the
// "other" form there, as do counts whose own form is missing, such as 2 in Slovenian. The amount
// is given as "n", so the expected text shows the chosen form and not the count.
TEST_F(Lookup, pluralRowsChooseTheirFormByCountAndLanguage) {
  const std::string modules = "{amount} Module ausgewählt";
  const std::string topics = "{amount} Themen durchsuchen...";
  const std::string hours = "{amount} Stunden gelernt";
  // language, row, count, expected text with amount "n"
  const struct {
    const char* language;
    // A reference into the strings above, which therefore have to outlive the table.
    const std::string& text;
    std::int64_t count;
    const char* expected;
  } cases[] = {
      {"de", modules, 0, "Probeprüfung"},
      {"de", modules, 1, "n Modul ausgewählt"},
      {"de", modules, 5, "n Module ausgewählt"},
      {"de", modules, -1, "n Module ausgewählt"},
      {"de", topics, 0, "n Themen durchsuchen..."},
      {"de", topics, 21, "n Themen durchsuchen..."},
      {"en", topics, 1, "Search n topic..."},
      {"en", topics, 21, "Search n topics..."},
      {"en", modules, 0, "Mock test"},
      // Croatian: one for a last digit 1 except 11; few has no form of its own.
      {"hr", topics, 21, "Pretraži n temu..."},
      {"hr", topics, 101, "Pretraži n temu..."},
      {"hr", topics, 11, "Pretraži n tema..."},
      {"hr", topics, 22, "Pretraži n tema..."},
      {"hr", modules, 0, "Probni ispit"},
      // Slovenian: one for last two digits 01; two and few have no forms of their own.
      {"sl", hours, 101, "n ura naučena"},
      {"sl", hours, 201, "n ura naučena"},
      {"sl", hours, 2, "n ur naučenih"},
      {"sl", hours, 3, "n ur naučenih"},
      {"sl", hours, 102, "n ur naučenih"},
      {"sl", hours, 21, "n ur naučenih"},
      {"sl", modules, 0, "Poskusni izpit"},
      {"sl", topics, 0, "Preišči n tem..."},
  };
  for (const auto& c : cases) {
    // The same count can take different forms: 21 is "one" in Croatian, but "other" in German,
    // English and Slovenian.
    IntlLocalizations::setLocale(Locale(c.language));
    EXPECT_EQ(IntlLocalizations::i18nPlural(c.text, {{"amount", "n"}}, c.count), c.expected)
        << c.language << " " << c.text << " " << c.count;
  }
  // The form is chosen under the table's own language, whatever the values say.
  IntlLocalizations::setLocale(Locale("sl"));
  const std::string results =
      "Du hast {percent}% der möglichen Punkte erreicht.\n{correctAnswers} von {totalAnswers} Antworten die du "
      "gegeben hast sind richtig.";
  const IntlParams scores = {{"percent", "90"}, {"correctAnswers", "101"}, {"totalAnswers", "110"}};
  // Only the beginning is compared here, which shows that the Slovenian text was found and its
  // percentage filled in.
  EXPECT_EQ(IntlLocalizations::i18nPlural(results, scores, 101).rfind("Dosegel si 90% možnih točk.\n", 0), 0u);
  EXPECT_EQ(IntlLocalizations::i18nPlural(results, scores, 5).rfind("Dosegel si 90%", 0), 0u);
  IntlLocalizations::setLocale(Locale("de"));
  // The German "one" form of this row starts with a blank, and it is kept.
  EXPECT_EQ(IntlLocalizations::i18nPlural("{correct} richtig, {wrong} falsch und {amount} insgesamt",
                                          {{"correct", "0"}, {"wrong", "1"}, {"amount", "1"}}, 1),
            " 0 richtig, 1 falsch und 1 insgesamt");
  EXPECT_EQ(IntlLocalizations::i18nPlural("{correct} richtig, {wrong} falsch und {amount} insgesamt",
                                          {{"correct", "2"}, {"wrong", "3"}, {"amount", "5"}}, 5),
            "2 richtig, 3 falsch und 5 insgesamt");
  // The number shown is the value; the count only picks the form.
  EXPECT_EQ(IntlLocalizations::i18nPlural(modules, {{"amount", "7"}}, 1), "7 Modul ausgewählt");
}

TEST_F(Lookup, aLanguageSwitchReachesTheSameEntryWithoutANewKeyTable) {
  auto config = std::make_shared<IntlConfig>();
  // The reference is held across the switch below: the same address afterwards means that the
  // entries were not built anew.
  const IntlMapperEntry& entry = config->mapper().at(IntlText("Hell").key());
  EXPECT_EQ(config->mapper().size(), kTextRowCount);
  EXPECT_EQ(config->localization().localeName, "de");
  config->setLocalization(Locale("en"));
  EXPECT_EQ(config->localization().localeName, "en");
  EXPECT_EQ(&config->mapper().at(IntlText("Hell").key()), &entry);
  // German for Austria keeps the table and still becomes the locale.
  config->setLocalization(Locale("de", "AT"));
  EXPECT_EQ(config->localization().localeName, "en");
  EXPECT_EQ(config->locale(), Locale("de", "AT"));
  // A key without a row still gives an entry, which yields an empty text instead of throwing.
  EXPECT_EQ(config->mapper().at(TextKey(1))(), "");
  // At this level a failure throws: a placeholder row called without values, and below it a plain
  // row called with a count. The lookups in the tests above turn such failures into a report and
  // the German text.
  EXPECT_THROW(config->mapper().at(IntlText("Hallo {name}!").key())(), IntlError);
  EXPECT_THROW(config->mapper().at(IntlText("Hell").key())(3), IntlError);
}

}  // namespace
}  // namespace intl
