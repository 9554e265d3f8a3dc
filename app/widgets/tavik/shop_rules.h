// The shop's amounts and texts without a display: the euro format of the shop, the payments
// and the practice areas, the top-up page's amount rules and the purchase pages' terms.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "intl/text_lookup.h"
#include "models/models/account.h"
#include "models/models/booking.h"

namespace tavik {

// Exactly two decimals, a decimal comma and " €", no thousands separator, a minus kept:
// 12.5 gives "12,50 €", 1234 gives "1234,00 €", -3 gives "-3,00 €".
std::string formatEuro(double amount);

// The amount chosen when the top-up page opens: the second offered one, the only one, or none.
std::optional<double> initialTopUpAmount(const std::vector<double>& offered);
// The typed amount ("25,5", " 40 ") as a number; none when it is not one. A blank text gives
// the chosen amount.
std::optional<double> topUpAmount(const std::string& typed, std::optional<double> chosen);
// Within the shop's range and above zero: a top-up of nothing (or less) is never a payment.
bool topUpValid(std::optional<double> amount, const models::V2StudentShop& shop);

// The seller of the school's shop: the company name when not blank, else the school's name.
std::string shopSeller(const models::V2DrivingSchool* school);
// The street, and postal code with city, the blank parts left out, joined by ", ".
std::string shopAddress(const models::V2DrivingSchool* school);
// "Vertragspartner ist {seller}{address}. …" with `appTitle` as the one who handles the payment.
std::string shopTermsText(const models::V2DrivingSchool* school, const std::string& appTitle,
                          intl::TextLookup lookup = intl::kProgramTexts);

}  // namespace tavik
