/*
 * Pins the number that a text hashes to, so that a change to the hashing shows up as a failed
 * build or test. The static_asserts check it at compile time, the tests at run time through the
 * key string and by comparing keys. Both UTF-8 and UTF-16 input must lead to one key.
 */
#include "intl/text_key.h"

#include <gtest/gtest.h>

namespace intl {
namespace {

// Keys of literal texts are constants.
static_assert(TextKey::of(std::string_view("VZ")).value == 753989889);
static_assert(TextKey::of(u"Abbrechen").value == 414099715);
// The empty text has a key too: 1, which the table below expects as "t1".
static_assert(IntlText("").key().value == 1);

TEST(TextKey, matchesTheWorkedExamples) {
  const struct {
    const char* text;
    // "t" and the value in decimal: VZ gives 753989889, so "t753989889". Placeholder names count,
    // so renaming {name} to {firstname} changes the key.
    const char* key;
  } cases[] = {
      {"", "t1"},
      {"VZ", "t753989889"},
      {"Abbrechen", "t414099715"},
      {"Dunkel (OLED)", "t767821112"},
      {"Dunkel(OLED)", "t767821112"},
      {"{amount} Module ausgewählt", "t507706451"},
      {"Scanne den Code von deiner\nFahrschule und beginne zu lernen 💪", "t819353657"},
      {"Frage\u00a0hat kein\u00a0Bild", "t18205251"},
      {"Hallo {name}!", "t246702103"},
      {"Hallo {firstname}!", "t905317192"},
      {"Vollbild", "t30225871"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(intlSanitizedKey(std::string_view(c.text)), c.key) << c.text;
  }
}

TEST(TextKey, utf8AndUtf16FormsOfATextShareTheKey) {
  EXPECT_EQ(TextKey::of(std::string_view("Du verlässt Österreich! ⚠️")),
            TextKey::of(std::u16string_view(u"Du verlässt Österreich! ⚠️")));
  EXPECT_EQ(TextKey::of(std::string_view("💪")), TextKey::of(std::u16string_view(u"\xD83D\xDCAA")));
}

TEST(TextKey, ignoresOnlyLineFeedsBlanksAndTabs) {
  const TextKey key = TextKey::of(std::string_view("Neuladen"));
  EXPECT_EQ(TextKey::of(std::string_view("Neu laden")), key);
  EXPECT_EQ(TextKey::of(std::string_view("Neu\tla\nden ")), key);
  // A carriage return counts, so a text with CRLF line ends gets another key than with LF.
  EXPECT_NE(TextKey::of(std::string_view("Neu\rladen")), key);
  EXPECT_NE(TextKey::of(std::string_view("Neu\u00a0laden")), key);
  // The variation selector counts.
  EXPECT_NE(TextKey::of(std::string_view("Du verlässt Österreich! ⚠")),
            TextKey::of(std::string_view("Du verlässt Österreich! ⚠️")));
}

TEST(TextKey, hashesMalformedUtf8AsReplacementCharacters) {
  // The literal is split because \x would otherwise take the b as a further hex digit.
  EXPECT_EQ(TextKey::of(std::string_view("a\xff"
                                         "b")),
            TextKey::of(std::u16string_view(u"a\uFFFDb")));
  // 0xC3 opens a two-byte sequence that the end of the text cuts short; it becomes one U+FFFD.
  EXPECT_EQ(TextKey::of(std::string_view("a\xc3")), TextKey::of(std::u16string_view(u"a\uFFFD")));
}

}  // namespace
}  // namespace intl
