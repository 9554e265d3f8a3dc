/*
 * Turns a student's shop data into the texts and choices the payments tab shows, without touching
 * a widget. The functions keep no state and build on one another: the balance line asks
 * shopOwes(), and a subtitle joins the time with the receipt.
 */
#include "screens/homepage/drivingschool_tab/student_payments_rules.h"

#include <cmath>

#include "screens/homepage/drivingschool_tab/student_appointments.h"
#include "widgets/tavik/shop_rules.h"
#include "widgets/tavik/text_params.h"

namespace homepage::drivingschool_tab {

// Presence counts, not the amount: a balance of 0 still shows the card.
bool showsShopBalanceCard(const models::V2StudentShop& shop) { return shop.balance.has_value() || shop.topUpEnabled; }

bool shopOwes(const models::V2StudentShop& shop) { return shop.balance && *shop.balance < 0; }

// The sign is written here, so the formatter gets the absolute value: -12.5 becomes "-" followed
// by the text for 12.5. A balance of exactly 0 is credit, not debt.
std::optional<ShopBalanceRow> shopBalanceRow(const models::V2StudentShop& shop, intl::TextLookup lookup) {
  if (!shop.balance) return std::nullopt;
  const double balance = *shop.balance;
  if (shopOwes(shop)) return ShopBalanceRow{true, lookup("Offener Betrag"), "-" + tavik::formatEuro(std::fabs(balance))};
  // + 0.0 turns a negative zero into zero, so it never reads "-0,00 €".
  return ShopBalanceRow{false, lookup("Guthaben"), tavik::formatEuro(balance + 0.0)};
}

// Compared with the untranslated German text, because the designation is data and not a looked-up
// label.
std::string paymentIcon(const models::V2ShopPaymentEntry& payment) {
  return payment.designation == "Guthaben aufladen" ? "add_card" : "confirmation_number";
}

std::string paymentTime(const records::Instant& paidAt) { return timeToAustria(paidAt).format("%d.%m.%Y, %H:%M"); }

std::optional<std::string> paymentReceipt(const models::V2ShopPaymentEntry& payment, intl::TextLookup lookup) {
  if (!payment.receiptNumber) return std::nullopt;
  return tavik::lookUpWithParams(lookup, "Beleg {number}", {{"number", std::to_string(*payment.receiptNumber)}});
}

std::string paymentSubtitle(const models::V2ShopPaymentEntry& payment, intl::TextLookup lookup) {
  std::string out = paymentTime(payment.paidAt);
  if (auto receipt = paymentReceipt(payment, lookup)) out += " · " + *receipt;
  return out;
}

// A missing answer is treated like one that says nothing was sent.
ConfirmationNotice confirmationNotice(const models::V2ShopConfirmationResult* answer, intl::TextLookup lookup) {
  if (!answer || !answer->sent) return {false, lookup("Die Bestätigung konnte nicht gesendet werden.")};
  return {true, tavik::lookUpWithParams(lookup, "Die Bestätigung wurde an {mail} gesendet.", {{"mail", answer->mail}})};
}

}  // namespace homepage::drivingschool_tab
