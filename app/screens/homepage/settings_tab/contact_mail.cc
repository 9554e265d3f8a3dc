/*
 * Composes the German text of a contact mail and packs it into a "mailto:" link.
 * getContactMailBody runs the chain: gather the facts from the provider, build plain text from
 * them, percent-encode the result. mailtoLink joins finished pieces and encodes nothing, so
 * subject and body must pass through encodeMailLinkValue exactly once beforehand.
 */
#include "screens/homepage/settings_tab/contact_mail.h"

#include <algorithm>

#include "provider/api/api_provider.h"

namespace homepage::settings_tab {

std::string encodeMailLinkValue(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // Goes byte by byte, so a UTF-8 "ü" (C3 BC) becomes "%C3%BC" and a line break "%0A". The byte
  // must be unsigned: a negative char would index outside hex.
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                       c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

std::optional<std::string> mailtoLink(std::string_view address, std::string_view encodedSubject,
                                      std::string_view encodedBody) {
  if (!isSafeMailAddress(address)) return std::nullopt;
  std::string link = "mailto:";
  link += address;
  link += "?subject=";
  link += encodedSubject;
  link += "&body=";
  link += encodedBody;
  return link;
}

std::string contactMailBodyText(const ContactMailFacts& facts) {
  std::string body;
  if (facts.recipient == MailContact::drennel) {
    body += "Liebes Team der Firma Drennel,\n\n";
  } else {
    const auto* school = facts.student && facts.student->drivingSchool ? facts.student->drivingSchool.get() : nullptr;
    body += "Liebes Team der Fahrschule " + (school ? school->name : std::string()) + ",\n\n";
  }
  body += "Unter dieser Telefonnummer könnt ihr mich erreichen:\n\n";
  // A given reason replaces the "Mein Anliegen:" line, even when it is empty.
  body += facts.reason ? *facts.reason : std::string("Mein Anliegen:\n");
  body += "\n\nMit freundlichen Grüßen\n";
  if (facts.student) {
    const auto& student = *facts.student;
    std::string modules;
    if (facts.moduleAbbreviations) {
      // Sorts a copy, as the facts are const: "C", "A", "B" reads "A, B, C". Duplicates stay.
      auto sorted = *facts.moduleAbbreviations;
      std::sort(sorted.begin(), sorted.end());
      for (std::size_t i = 0; i < sorted.size(); ++i) modules += (i ? ", " : "") + sorted[i];
    }
    // A failed read and an empty list both end as "N/A", since modules is empty in either case.
    body += student.firstname + " " + student.surname + "\n\nTavik Ticket " +
            (student.ticket ? student.ticket->code : std::string()) + "\nLernmodule " +
            (modules.empty() ? std::string("N/A") : modules) + "\n";
  }
  if (facts.managementUrl && !facts.managementUrl->empty()) body += *facts.managementUrl + "\n";
  return body;
}

ContactMailFacts contactMailFacts(const provider::ApiProvider& provider, const models::V2Student* student,
                                  std::optional<std::string> reason, std::optional<MailContact> recipient) {
  ContactMailFacts facts;
  // Borrowed, not copied: the student must outlive the facts.
  facts.student = student;
  facts.reason = std::move(reason);
  facts.recipient = recipient;
  try {
    // Filled locally and moved into the facts after the loops, so an exception halfway leaves no
    // partial list behind.
    std::vector<std::string> abbreviations;
    for (const auto& catalog : provider.questionCatalogs) {
      if (!catalog) continue;
      for (const auto& model : catalog->examModels) {
        if (!model) continue;
        if (auto text = provider.localize(model->abbreviations)) abbreviations.push_back(*text);
      }
    }
    facts.moduleAbbreviations = std::move(abbreviations);
  } catch (const std::exception&) {
    // The list then reads "N/A"; the rest of the mail stands.
    facts.moduleAbbreviations = std::nullopt;
  }
  if (provider.education) facts.managementUrl = provider.education->managementURL;
  return facts;
}

std::string getContactMailBody(const provider::ApiProvider& provider, const models::V2Student* student,
                               std::optional<std::string> reason, std::optional<MailContact> recipient) {
  return encodeMailLinkValue(contactMailBodyText(contactMailFacts(provider, student, std::move(reason), recipient)));
}

}  // namespace homepage::settings_tab
