// The payments sub-tab's rules without a display: what the balance card shows, the lines of a
// payment's tile and sheet, and what the student is told after asking for the confirmation mail.
#pragma once

#include <optional>
#include <string>

#include "intl/text_lookup.h"
#include "models/models/booking.h"

namespace homepage::drivingschool_tab {

// The balance card stands for a shop with a balance or with top-ups.
bool showsShopBalanceCard(const models::V2StudentShop& shop);

// The balance line: owing below 0 ("Offener Betrag" and "-" with the amount's absolute value),
// else "Guthaben" with the balance (a negative zero shows as 0,00 €). None without a balance.
struct ShopBalanceRow {
  bool owing = false;
  std::string label;  // looked up
  std::string amount;
};
std::optional<ShopBalanceRow> shopBalanceRow(const models::V2StudentShop& shop,
                                             intl::TextLookup lookup = intl::kProgramTexts);
// Owing: the balance is present and below 0.
bool shopOwes(const models::V2StudentShop& shop);

// A top-up payment shows the add-card icon, any other payment a ticket.
std::string paymentIcon(const models::V2ShopPaymentEntry& payment);
// "dd.MM.yyyy, HH:mm" in Vienna.
std::string paymentTime(const records::Instant& paidAt);
// "Beleg {number}", none without a receipt number.
std::optional<std::string> paymentReceipt(const models::V2ShopPaymentEntry& payment,
                                          intl::TextLookup lookup = intl::kProgramTexts);
// The time, and " · " with the receipt where there is one.
std::string paymentSubtitle(const models::V2ShopPaymentEntry& payment, intl::TextLookup lookup = intl::kProgramTexts);

// What the student hears once the confirmation request was answered: the address it went to,
// or, when the server says it sent nothing, that it could not be sent.
struct ConfirmationNotice {
  bool sent = false;
  std::string text;
};
ConfirmationNotice confirmationNotice(const models::V2ShopConfirmationResult* answer,
                                      intl::TextLookup lookup = intl::kProgramTexts);

}  // namespace homepage::drivingschool_tab
