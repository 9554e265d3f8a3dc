// The payments sub-tab without a display, read in New York: the balance card's line, a payment's
// lines in Vienna time and what the student is told after asking for the confirmation mail.
#include "screens/homepage/drivingschool_tab/student_payments_rules.h"

#include <gtest/gtest.h>

#include "new_york_zone.h"
#include "record_from_json.h"

namespace {

using namespace homepage::drivingschool_tab;
using record_from_json::read;

// Never read, hence maybe_unused; it refers to the New York zone, against which the Vienna times
// below are told apart from device times.
[[maybe_unused]] const bool kStudentPaymentsRulesZone = new_york_zone::kNewYorkZone;

// The sign means the opposite of the one openBalanceAmount takes: here a negative balance is owed,
// and the amount shows it unchanged. Negative zero is not less than zero, so it counts as credit
// and must also print without a minus.
TEST(StudentPayments, theBalanceCardShowsOwingAndCreditAndStandsOnlyForABalanceOrTopUps) {
  const struct {
    const char* name;
    const char* shop;
    bool card;
    // The card and its row are separate decisions. Enabled top-ups are enough for a card, but a
    // row needs a balance, even if that balance is zero.
    bool hasRow;
    bool owing;
    const char* label;
    const char* amount;
  } cases[] = {
      {"owing", R"({"balance": -12.5})", true, true, true, "Offener Betrag", "-12,50 €"},
      {"a zero balance is credit", R"({"balance": 0.0})", true, true, false, "Guthaben", "0,00 €"},
      {"a negative zero is no debt", R"({"balance": -0.0})", true, true, false, "Guthaben", "0,00 €"},
      {"credit", R"({"balance": 1234.5, "top_up_enabled": true})", true, true, false, "Guthaben", "1234,50 €"},
      {"top-ups without balance: the button alone", R"({"top_up_enabled": true})", true, false, false, "", ""},
      {"neither balance nor top-ups: no card", R"({"payments": [{"id": "p"}]})", false, false, false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shop = read<models::V2StudentShop>(c.shop);
    EXPECT_EQ(showsShopBalanceCard(*shop), c.card);
    EXPECT_EQ(shopOwes(*shop), c.owing);
    const auto row = shopBalanceRow(*shop, intl::kTextsAsWritten);
    // The assertion ends the test on a mismatch. When both sides agree that there is no row, the
    // loop moves on before row is dereferenced, so the empty label and amount in those cases are
    // never compared.
    ASSERT_EQ(row.has_value(), c.hasRow);
    if (!row) continue;
    EXPECT_EQ(row->owing, c.owing);
    EXPECT_EQ(row->label, c.label);
    EXPECT_EQ(row->amount, c.amount);
  }
}

TEST(StudentPayments, aPaymentShowsItsViennaTimeAndItsReceiptOnlyWhenItHasOne) {
  // Vienna is at UTC+1 in November and UTC+2 in July. 22:30Z on 31 July therefore becomes 00:30 on
  // 1 August, so the date has to be taken after the conversion.
  const struct {
    const char* name;
    const char* payment;
    const char* icon;
    const char* subtitle;
    // A receipt number that is null and one that is absent both mean no receipt, and the subtitle
    // then ends after the time without a separator. The icon depends on the designation instead,
    // not on the receipt.
    bool receipt;
  } cases[] = {
      {"with receipt, winter time",
       R"({"id": "p1", "paid_at": "2026-11-03T09:40:00.000Z", "designation": "Paket", "receipt_number": 20260117})",
       "confirmation_number", "03.11.2026, 10:40 · Beleg 20260117", true},
      {"a top-up without receipt, summer time across midnight",
       R"({"id": "p2", "paid_at": "2026-07-31T22:30:00.000Z", "designation": "Guthaben aufladen", "receipt_number": null})",
       "add_card", "01.08.2026, 00:30", false},
      {"only the exact designation is a top-up",
       R"({"id": "p3", "paid_at": "2026-01-01T00:00:00Z", "designation": "Guthaben aufgeladen"})", "confirmation_number",
       "01.01.2026, 01:00", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto payment = read<models::V2ShopPaymentEntry>(c.payment);
    EXPECT_EQ(paymentIcon(*payment), c.icon);
    EXPECT_EQ(paymentSubtitle(*payment, intl::kTextsAsWritten), c.subtitle);
    EXPECT_EQ(paymentReceipt(*payment, intl::kTextsAsWritten).has_value(), c.receipt);
  }
}

TEST(StudentPayments, anAnswerThatNothingWasSentIsToldAsAFailureNotAsSent) {
  const auto sent = read<models::V2ShopConfirmationResult>(R"({"sent": true, "mail": "anna@example.at"})");
  // The refusal still carries a mail address, so an address alone must not lead to the success
  // text.
  const auto notSent = read<models::V2ShopConfirmationResult>(R"({"sent": false, "mail": "anna@example.at"})");
  const auto absent = read<models::V2ShopConfirmationResult>(R"({})");
  auto notice = confirmationNotice(sent.get(), intl::kTextsAsWritten);
  EXPECT_TRUE(notice.sent);
  EXPECT_EQ(notice.text, "Die Bestätigung wurde an anna@example.at gesendet.");
  // An answer without the "sent" field and no answer at all are treated like an explicit false.
  // The cast is needed because the elements of a braced list must share one type, and a bare
  // nullptr has its own. The pointers are borrowed; the records above keep ownership throughout
  // the loop.
  for (const auto* answer : {notSent.get(), absent.get(), static_cast<models::V2ShopConfirmationResult*>(nullptr)}) {
    notice = confirmationNotice(answer, intl::kTextsAsWritten);
    EXPECT_FALSE(notice.sent);
    EXPECT_EQ(notice.text, "Die Bestätigung konnte nicht gesendet werden.");
  }
}

}  // namespace
