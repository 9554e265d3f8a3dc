// The ticket code of the sign-in: sixteen letters and digits shown as four groups of four
// ("XXXX-XXXX-XXXX-XXXX"), and the small text routines around it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sign_in {

inline constexpr std::size_t kTicketCodeLength = 19;

// What a successful ticket lookup names: the code and its holder, as the server sent them.
struct AuthTokenResult {
  std::string ticketCode;
  std::string firstname;
  std::string surname;
  bool operator==(const AuthTokenResult&) const = default;
};

// Letters and digits only, "-" after every fourth, upper case: abcd1234efgh5678 → ABCD-1234-EFGH-5678.
std::string formatLicenseCode(std::string_view text);
// The characters the code field accepts (A–Z, a–z, 0–9, "-"); everything else is dropped.
std::string filterLicenseInput(std::string_view text);
// A code from a code (16 or 19 characters) or from a sign-in link's query parameter "c".
std::optional<std::string> extractTicket(const std::optional<std::string>& text);
// Trimmed; every run of non-blanks with its first character upper case and the rest lower case.
std::string capitalizeWords(std::string_view text);

}  // namespace sign_in
