// The prepared contact mail: the body byte for byte, the one encoding of mail-link texts, and
// the address check that keeps an address from adding link parameters.
#include "screens/homepage/settings_tab/contact_mail.h"

#include <gtest/gtest.h>

#include "provider/api/api_provider.h"

namespace {

using namespace homepage::settings_tab;

// A null ticket leaves the student without a ticket object, which is different from a ticket with
// an empty code.
std::shared_ptr<models::V2Student> student(const char* school, const char* ticket) {
  auto s = std::make_shared<models::V2Student>();
  s->firstname = "Lena";
  s->surname = "Gruber";
  s->drivingSchool = std::make_shared<models::V2DrivingSchool>();
  s->drivingSchool->name = school;
  if (ticket) {
    s->ticket = std::make_shared<models::V2Ticket>();
    s->ticket->code = ticket;
  }
  return s;
}

TEST(ContactMail, mailLinkValuesKeepOnlyUnreservedCharacters) {
  const struct {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"Kontakt zu Fahrschule A&B #1", "Kontakt%20zu%20Fahrschule%20A%26B%20%231"},
      {"a=b?c+d%e", "a%3Db%3Fc%2Bd%25e"},
      {"Zeile\nGrüße", "Zeile%0AGr%C3%BC%C3%9Fe"},
      {"keep-._~AZaz09", "keep-._~AZaz09"},
      {"”Foto\"", "%E2%80%9DFoto%22"},
  };
  // Encoding works on UTF-8 bytes, so ü becomes %C3%BC and the curly quote three groups. A space
  // has to be %20, because a plus sign in a mail link stands for itself.
  for (const auto& c : cases) EXPECT_EQ(encodeMailLinkValue(c.text), c.encoded) << c.text;
}

TEST(ContactMail, anAddressThatWouldAddLinkParametersIsRefused) {
  const struct {
    const char* address;
    bool safe;
  } cases[] = {
      {"office@fahrschule-wenlow.at", true},
      {"o'neil+kurs@example.at", true},
      {"", true},  // no recipient: the mail program asks
      {"office@example.at?bcc=spy@example.org", false},
      {"office@example.at&attach=/etc/passwd", false},
      {"office@example.at#", false},
      {"a@b.at,c@d.at", false},
      {"office@example.at%3Fcc=x", false},
      {"office @example.at", false},
      {"office@example.at\n", false},
  };
  // The check and the link builder must agree on each row: a refused address yields no link at
  // all, while the empty one still does.
  for (const auto& c : cases) {
    EXPECT_EQ(isSafeMailAddress(c.address), c.safe) << c.address;
    EXPECT_EQ(mailtoLink(c.address, "S", "B").has_value(), c.safe) << c.address;
  }
  // Subject and body arrive already encoded and are inserted unchanged. Encoding them a second
  // time would turn %20 into %2520.
  EXPECT_EQ(mailtoLink("office@example.at", "Kontakt%20zu%20A", "Hallo%0A"),
            std::optional<std::string>("mailto:office@example.at?subject=Kontakt%20zu%20A&body=Hallo%0A"));
}

TEST(ContactMail, theBodyGreetsTheRecipientAndListsTheStudentsFacts) {
  // The facts take a raw pointer to the student, so this shared pointer has to live until the body
  // has been built.
  const auto lena = student("Fahrschule A&B #1", "WNLW-A7K3");
  ContactMailFacts facts;
  facts.student = lena.get();
  // Deliberately unsorted: the body below lists them as A, AM, B.
  facts.moduleAbbreviations = std::vector<std::string>{"B", "AM", "A"};
  facts.managementUrl = "https://verwaltung.example.at/s/7";
  // With no recipient set the greeting goes to the driving school, and with no reason given the
  // line "Mein Anliegen:" is left for the student to fill in.
  EXPECT_EQ(contactMailBodyText(facts),
            "Liebes Team der Fahrschule Fahrschule A&B #1,\n\n"
            "Unter dieser Telefonnummer könnt ihr mich erreichen:\n\n"
            "Mein Anliegen:\n"
            "\n\nMit freundlichen Grüßen\n"
            "Lena Gruber\n\nTavik Ticket WNLW-A7K3\nLernmodule A, AM, B\n"
            "https://verwaltung.example.at/s/7\n");

  const auto noTicket = student("Wenlow", nullptr);
  ContactMailFacts maker;
  maker.student = noTicket.get();
  maker.recipient = MailContact::drennel;
  maker.reason = "Ich habe in meinem Fahrtenbuch 1000 Kilometer erreicht. Bitte um nächsten Termin.";
  maker.moduleAbbreviations = std::nullopt;  // reading them failed
  maker.managementUrl = "";
  // The ticket line stays even without a ticket, just with no code after it. Missing modules read
  // N/A, and an empty management address adds no line.
  EXPECT_EQ(contactMailBodyText(maker),
            "Liebes Team der Firma Drennel,\n\n"
            "Unter dieser Telefonnummer könnt ihr mich erreichen:\n\n"
            "Ich habe in meinem Fahrtenbuch 1000 Kilometer erreicht. Bitte um nächsten Termin."
            "\n\nMit freundlichen Grüßen\n"
            "Lena Gruber\n\nTavik Ticket \nLernmodule N/A\n");

  ContactMailFacts nobody;
  // Without a student the school name is blank and the text stops after the closing formula: no
  // name, ticket or module lines follow.
  EXPECT_EQ(contactMailBodyText(nobody),
            "Liebes Team der Fahrschule ,\n\nUnter dieser Telefonnummer könnt ihr mich erreichen:\n\nMein Anliegen:\n"
            "\n\nMit freundlichen Grüßen\n");
}

TEST(ContactMail, theProvidersCataloguesGiveTheModulesInTheStudentsLanguage) {
  provider::ApiProvider provider;
  auto catalog = std::make_shared<models::V2QuestionCatalog>();
  // One model has both languages, one only German and one no abbreviation at all. The last must be
  // left out and not appear as an empty entry between commas.
  for (auto [de, en] : {std::pair{"B", "B-en"}, std::pair{"AM", ""}, std::pair{"", ""}}) {
    auto model = std::make_shared<models::V2ExamModel>();
    if (*de) model->abbreviations.set("de", de);
    if (*en) model->abbreviations.set("en", en);
    catalog->examModels.push_back(model);
  }
  provider.questionCatalogs.push_back(catalog);
  const auto lena = student("Wenlow", "T-1");
  const auto facts = contactMailFacts(provider, lena.get(), std::nullopt, std::nullopt);
  // The facts keep the catalogue's order, B before AM. Sorting happens when the body is written,
  // which is why the search below looks for AM first.
  EXPECT_EQ(facts.moduleAbbreviations, (std::vector<std::string>{"B", "AM"}));
  EXPECT_EQ(facts.managementUrl, std::nullopt);  // no education: no address line
  const std::string body = getContactMailBody(provider, lena.get());
  EXPECT_NE(body.find("Lernmodule%20AM%2C%20B%0A"), std::string::npos) << body;
  // No plain space may remain: this function returns the encoded body, ready to be placed in a
  // link, unlike contactMailBodyText, which returns readable text.
  EXPECT_EQ(body.find(' '), std::string::npos);
}

}  // namespace
