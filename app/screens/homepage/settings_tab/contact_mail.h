// The prepared mails to the driving school or to the maker: the body with the student's facts,
// and the one encoding of the texts in a "mailto:" link. No toolkit.
//
// Every byte but the ASCII letters, digits and "-._~" is written as %XX, so the mail program
// shows subject and body exactly as built. The address is not encoded but checked: one that
// could add parameters of its own to the link ("?", "&", "#", "%", ",", blanks) is refused, and
// the caller falls back to copying it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/models/account.h"
#include "ui/widgets/external_links.h"

namespace provider {
class ApiProvider;
}

namespace homepage::settings_tab {

enum class MailContact { drennel };

std::string encodeMailLinkValue(std::string_view text);

// A mail address that can stand before "?subject=" without changing the link's parameters: the
// empty text (no recipient) or letters, digits and the other characters of an address.
using ui::isSafeMailAddress;

// "mailto:" + address + "?subject=" + subject + "&body=" + body, subject and body already
// encoded; none for an address that fails isSafeMailAddress.
std::optional<std::string> mailtoLink(std::string_view address, std::string_view encodedSubject,
                                      std::string_view encodedBody);

struct ContactMailFacts {
  const models::V2Student* student = nullptr;
  std::optional<std::string> reason;
  std::optional<MailContact> recipient;
  // The localised abbreviations of the cached exam models, in catalogue order (absent ones left
  // out); none when reading them failed.
  std::optional<std::vector<std::string>> moduleAbbreviations;
  std::optional<std::string> managementUrl;
};

// The body before encoding; its texts are German whatever the chosen language.
std::string contactMailBodyText(const ContactMailFacts& facts);
// The facts the data provider holds for `student`.
ContactMailFacts contactMailFacts(const provider::ApiProvider& provider, const models::V2Student* student,
                                  std::optional<std::string> reason, std::optional<MailContact> recipient);

// The encoded body of the mail `student` writes to the school (or to the maker).
std::string getContactMailBody(const provider::ApiProvider& provider, const models::V2Student* student,
                               std::optional<std::string> reason = std::nullopt,
                               std::optional<MailContact> recipient = std::nullopt);

}  // namespace homepage::settings_tab
