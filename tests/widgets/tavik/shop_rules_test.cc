// The shop's euro amounts, the top-up page's amount rules and the terms' seller and address,
// without a display.
#include "widgets/tavik/shop_rules.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "models/records/json.h"

namespace {

using namespace tavik;

// Parses the text and hands the resulting object to T::fromJson. as_object() throws when the JSON
// is anything but an object, so even a model with no fields set is read from "{}".
template <class T>
std::shared_ptr<T> read(const std::string& json) {
  return T::fromJson(records::parseJson(json).as_object());
}

TEST(ShopRules, euroAmountsHaveTwoDecimalsACommaAndNoThousandsSeparator) {
  // The rows fix sign, padding and rounding together: 12.5 is filled up to two decimals, 0.005
  // goes up to 0,01 and 1234567.891 goes down to ,89 with its digits left ungrouped.
  const struct {
    double amount;
    const char* text;
  } cases[] = {{12.5, "12,50 €"}, {1234, "1234,00 €"},          {-3, "-3,00 €"}, {0, "0,00 €"}, {-12.5, "-12,50 €"},
               {0.005, "0,01 €"}, {1234567.891, "1234567,89 €"}};
  for (const auto& c : cases) EXPECT_EQ(formatEuro(c.amount), c.text) << c.amount;
}

TEST(ShopRules, aTopUpIsATypedOrChosenAmountWithinTheRangeAndAboveZero) {
  // With three offers the 50 is preselected, with a single one that one. An empty list gives no
  // value at all rather than 0, so "nothing chosen" stays distinct from an amount.
  EXPECT_EQ(initialTopUpAmount({20, 50, 100}), 50);
  EXPECT_EQ(initialTopUpAmount({20}), 20);
  EXPECT_EQ(initialTopUpAmount({}), std::nullopt);

  const auto shop = read<models::V2StudentShop>(R"({"top_up_minimum": 10, "top_up_maximum": 500})");
  // The amount and its validity are expected separately, because text can be readable and still be
  // refused: "5" gives 5 but lies below the minimum of 10. Unreadable text such as "abc" gives no
  // amount and does not fall back to the chosen 50; only empty or blank text does.
  const struct {
    const char* typed;
    std::optional<double> chosen;
    std::optional<double> amount;
    bool valid;
  } cases[] = {
      // clang-format off
      {"", 50, 50, true},           // the chip
      {"   ", 50, 50, true},        // blank: the chip
      {"25,5", 50, 25.5, true},     // typed wins over the chip
      {" 40 ", std::nullopt, 40, true},
      {"abc", 50, std::nullopt, false},
      {"1e2", 50, std::nullopt, false},
      {"-20", 50, std::nullopt, false},
      {"12,5,0", 50, std::nullopt, false},
      {"5", 50, 5, false},          // below the minimum
      {"500", 50, 500, true},
      {"500,01", 50, 500.01, false},
      {"", std::nullopt, std::nullopt, false},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto amount = topUpAmount(c.typed, c.chosen);
    EXPECT_EQ(amount, c.amount);
    // The result goes straight on into the check, so topUpValid must also take a missing amount
    // and refuse it.
    EXPECT_EQ(topUpValid(amount, *shop), c.valid);
  }
  // Without a range (both absent, so 0) the only amount in range is 0, and a top-up of nothing
  // is no payment.
  const auto noRange = read<models::V2StudentShop>("{}");
  // 0 lies within a range of 0 to 0, so this fails only through the rule that a top-up is above
  // zero; 20 already fails on the maximum.
  EXPECT_FALSE(topUpValid(0.0, *noRange));
  EXPECT_FALSE(topUpValid(20.0, *noRange));
}

// Absent parts are passed as std::nullopt and blank ones as spaces, so the tests can show that
// both are treated alike.
std::shared_ptr<models::V2DrivingSchool> school(std::string name, std::optional<std::string> company,
                                                std::optional<std::string> street, std::optional<std::string> postalCode,
                                                std::optional<std::string> city) {
  auto made = std::make_shared<models::V2DrivingSchool>();
  made->name = std::move(name);
  made->companyName = std::move(company);
  made->street = std::move(street);
  made->postalCode = std::move(postalCode);
  made->city = std::move(city);
  return made;
}

TEST(ShopRules, theTermsNameTheSellerAndTheNonBlankPartsOfItsAddress) {
  // A blank company falls back to the school's name. In the address a comma parts the street from
  // the rest and a space parts postal code and city; a separator appears only between parts that
  // are there, so "8020" alone stays "8020".
  const struct {
    std::shared_ptr<models::V2DrivingSchool> school;
    const char* seller;
    const char* address;
  } cases[] = {
      // clang-format off
      {school("Fahrschule Wenlow", "Wenlow GmbH", "Annenstraße 12", "8020", "Graz"), "Wenlow GmbH", "Annenstraße 12, 8020 Graz"},
      {school("Fahrschule Wenlow", "  ", std::nullopt, std::nullopt, "Graz"), "Fahrschule Wenlow", "Graz"},
      {school("Fahrschule Wenlow", std::nullopt, " ", "8020", std::nullopt), "Fahrschule Wenlow", "8020"},
      {school("Fahrschule Wenlow", std::nullopt, std::nullopt, std::nullopt, std::nullopt), "Fahrschule Wenlow", ""},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seller);
    EXPECT_EQ(shopSeller(c.school.get()), c.seller);
    EXPECT_EQ(shopAddress(c.school.get()), c.address);
  }
  const auto full = school("", "Wenlow GmbH", "Annenstraße 12", "8020", "Graz");
  // rfind with position 0 can match only at the very start, so this checks how the text begins and
  // leaves the rest open.
  EXPECT_EQ(shopTermsText(full.get(), "Wenlow", intl::kTextsAsWritten)
                .rfind("Vertragspartner ist Wenlow GmbH, Annenstraße 12, 8020 Graz. Der", 0),
            0u);
  const auto bare = school("Fahrschule Wenlow", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  const std::string text = shopTermsText(bare.get(), "Wenlow", intl::kTextsAsWritten);
  // Without an address the full stop must follow the seller directly, with no comma left over.
  EXPECT_EQ(text.rfind("Vertragspartner ist Fahrschule Wenlow. Der", 0), 0u);
  EXPECT_NE(text.find(", Wenlow wickelt nur die Zahlung technisch ab."), std::string::npos);
  EXPECT_EQ(shopSeller(nullptr), "");
}

}  // namespace
