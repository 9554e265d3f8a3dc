// The ticket code's text routines and the QR payload format.
#include <gtest/gtest.h>

#include "screens/sign_in/qr_code_codec.h"
#include "screens/sign_in/ticket_code.h"

namespace {

using namespace sign_in;

// Hyphens in the input are dropped and set anew, and one is written only once a fifth character
// follows, so "ABCD-" gives "ABCD" but "abcd1" gives "ABCD-1". Umlauts are dropped, not raised to
// upper case.
TEST(TicketCode, formatKeepsLettersAndDigitsInUpperCaseGroupsOfFour) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"abcd1234efgh5678", "ABCD-1234-EFGH-5678"},
      {"ab-c d e", "ABCD-E"},
      {"ABCD", "ABCD"},
      {"ABCD-", "ABCD"},
      {"abcd1", "ABCD-1"},
      {"äöü.ß", ""},
      {"", ""},
      // 19 letters and digits become 23 characters; the lookup refuses them by length.
      {"ABCD1234EFGH5678XYZ", "ABCD-1234-EFGH-5678-XYZ"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatLicenseCode(c.in), c.out) << c.in;
}

// Unlike the formatter, the filter keeps case and leaves typed hyphens where they are; "ä" and "€"
// go with all their UTF-8 bytes.
TEST(TicketCode, inputFilterDropsEverythingButLettersDigitsAndHyphens) {
  EXPECT_EQ(filterLicenseInput("AB CD.ef-12ä€"), "ABCDef-12");
}

// A bare code and the "c" parameter of a link end in the same form: 16 letters and digits plus
// three hyphens make 19 characters. Anything shorter gives nothing, not a partial code.
TEST(TicketCode, extractTicketReadsCodesAndSignInLinks) {
  const struct {
    std::optional<std::string> in;
    std::optional<std::string> out;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"abcd1234efgh5678", "ABCD-1234-EFGH-5678"},
      {"abcd-1234-efgh-5678", "abcd-1234-efgh-5678"},  // 19 characters come back unchanged
      {"https://wenlow.example/dl?c=abcd1234efgh5678", "ABCD-1234-EFGH-5678"},
      {"/dl?c=WNLW-A7K3-Q9PX-2M4T", "WNLW-A7K3-Q9PX-2M4T"},
      {"NavigationRoute.fetcher/dl?c=abcd1234efgh5678&x=1", "ABCD-1234-EFGH-5678"},
      {"https://wenlow.example/dl?x=abcd1234efgh5678", std::nullopt},
      {"https://wenlow.example/dl?c=abc", std::nullopt},
      {"ABC", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extractTicket(c.in), c.out) << c.in.value_or("(none)");
}

// Only a blank starts a new word, so "martin" after the hyphen stays lower case. Blanks at both
// ends are trimmed, while a run between words keeps its length.
TEST(TicketCode, capitalizeWordsKeepsTheBlanksBetweenWords) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"aNNA maria", "Anna Maria"},
      {"  anna   maria  ", "Anna   Maria"},
      {"ö", "Ö"},
      {"élodie DUPONT-martin", "Élodie Dupont-martin"},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(capitalizeWords(c.in), c.out) << c.in;
}

TEST(QrCodeCodec, payloadIsTheKeyedByteSumInPaddedBase64UrlBetweenPrefixAndSuffix) {
  const std::string key(60, 'A');  // 0x41
  QrCodeCodec codec("TAVIK_", "_HANDOFF", key);
  // 'a' (0x61) + 'A' (0x41) = 0xA2; 0xA2 0xA2 → "oqI=" in Base64url.
  EXPECT_EQ(codec.encode("aa"), "TAVIK_oqI=_HANDOFF");
  // No bytes give no Base64 characters and no padding, so prefix and suffix meet with two
  // underscores.
  EXPECT_EQ(codec.encode(""), "TAVIK__HANDOFF");
  // The URL-safe alphabet, and the sum wraps at 256 (0xFF + 0x41 = 0x40).
  EXPECT_EQ(base64Url({0xFB, 0xFF}), "-_8=");
  EXPECT_EQ(codec.scramble("\xff"), std::vector<std::uint8_t>{0x40});
  // The payload depends on text and key alone, so the same text gives the same code each time.
  EXPECT_EQ(codec.encode("handoff-7"), codec.encode("handoff-7"));
}

// Each of the 60 key characters differs, so a wrong key index shows up in the sums.
TEST(QrCodeCodec, aTextLongerThanTheKeyReusesTheKeyFromItsFirstByte) {
  std::string key;
  for (int i = 0; i < 60; ++i) key += static_cast<char>('!' + i);
  QrCodeCodec codec("TAVIK_", "_ID", key);
  const std::string text(61, '\x01');
  const auto bytes = codec.scramble(text);
  ASSERT_EQ(bytes.size(), 61u);
  EXPECT_EQ(bytes[0], static_cast<std::uint8_t>('!' + 1));
  EXPECT_EQ(bytes[59], static_cast<std::uint8_t>('!' + 59 + 1));
  // Byte 60 takes key index 60 mod 60 = 0.
  EXPECT_EQ(bytes[60], bytes[0]);
  EXPECT_EQ(codec.unscramble(bytes), text);
}

TEST(QrCodeCodec, aPayloadDecodesToItsTextAndAnythingElseToNothing) {
  const auto& codec = QrCodeCodec::studentId();
  // One, two and three bytes cover Base64's two, one and no padding characters; the last text is
  // longer than the 60-byte key.
  for (const char* text :
       {"stu-anna", "", "a", "ab", "abc",
        "ü-ß 0123456789 längere Kennung mit mehr als sechzig Zeichen, damit der Schlüssel wiederholt wird"})
    EXPECT_EQ(codec.decode(codec.encode(text)), std::optional<std::string>(text)) << text;
  const std::string good = codec.encode("stu-anna");
  // Cuts off the 6 characters of "TAVIK_" and the 3 of "_ID". The 8 bytes of "stu-anna" leave 12
  // characters, so dropping one below breaks the multiple of four, while putting "ab=c" in front
  // keeps it and tests the padding's position alone.
  const std::string middle = good.substr(6, good.size() - 9);
  const struct {
    const char* name;
    std::string payload;
  } refused[] = {
      {"another codec's payload", QrCodeCodec::handoff().encode("stu-anna")},
      {"the server's own code", "WNLW:stu-anna"},
      {"no suffix", "TAVIK_" + middle},
      {"prefix and suffix overlapping", "TAVIK_ID"},
      {"not Base64url", "TAVIK_" + std::string(middle.size(), '*') + "_ID"},
      {"a length that is no multiple of four", "TAVIK_" + middle.substr(1) + "_ID"},
      {"padding inside", "TAVIK_ab=c" + middle + "_ID"},
      {"padding before a character", "TAVIK_ab=c_ID"},
  };
  for (const auto& c : refused) EXPECT_EQ(codec.decode(c.payload), std::nullopt) << c.name;
  EXPECT_EQ(fromBase64Url("-_8="), (std::vector<std::uint8_t>{0xFB, 0xFF}));
}

TEST(QrCodeCodec, theBuildsKeyHasSixtyPrintableCharacters) {
  const auto& key = QrCodeCodec::defaultKey();
  EXPECT_EQ(key.size(), 60u);
  // A byte above 127 fails whether char is signed (negative) or unsigned.
  for (char c : key) EXPECT_TRUE(c > ' ' && c < 127) << c;
  // Both codecs share the prefix, so the suffix tells their payloads apart.
  EXPECT_TRUE(QrCodeCodec::handoff().encode("x").starts_with("TAVIK_"));
  EXPECT_TRUE(QrCodeCodec::handoff().encode("x").ends_with("_HANDOFF"));
  EXPECT_TRUE(QrCodeCodec::studentId().encode("x").ends_with("_ID"));
}

}  // namespace
