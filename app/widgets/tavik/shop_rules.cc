/*
 * Turns amounts and school data into the texts and decisions of the shop pages, keeping no state
 * between calls. Typed text goes through topUpAmount, which yields a number, the chosen amount or
 * none, and topUpValid then holds that result against the shop's limits. The school's optional
 * fields are trimmed first, so a field of blanks counts as missing.
 */
#include "widgets/tavik/shop_rules.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "widgets/tavik/text_params.h"

namespace tavik {

namespace {

std::string trimmed(const std::string& text) {
  const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  auto first = std::find_if_not(text.begin(), text.end(), blank);
  // For a text of blanks, first stands at the end and last at the beginning, so the comparison
  // below gives an empty string.
  auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return first < last ? std::string(first, last) : std::string();
}

std::string nonBlank(const std::optional<std::string>& text) { return text ? trimmed(*text) : std::string(); }

}  // namespace

std::string formatEuro(double amount) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", amount);
  std::string out(text);
  std::replace(out.begin(), out.end(), '.', ',');
  return out + " €";
}

std::optional<double> initialTopUpAmount(const std::vector<double>& offered) {
  if (offered.empty()) return std::nullopt;
  return offered.size() < 2 ? offered.front() : offered[1];
}

std::optional<double> topUpAmount(const std::string& typed, std::optional<double> chosen) {
  std::string text = trimmed(typed);
  if (text.empty()) return chosen;
  // With both separators made alike, the count below refuses "1.234,50" as "1.234.50": a thousands
  // separator is not accepted beside a decimal one.
  std::replace(text.begin(), text.end(), ',', '.');
  // Digits with at most one decimal point; no sign, exponent or hexadecimal form.
  if (std::count(text.begin(), text.end(), '.') > 1 || text == ".") return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) || c == '.'; }))
    return std::nullopt;
  // strtod reports overflow through errno but does not reset it, so an older error would refuse a
  // good number.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool topUpValid(std::optional<double> amount, const models::V2StudentShop& shop) {
  return amount && *amount > 0 && shop.topUpMinimum <= *amount && *amount <= shop.topUpMaximum;
}

std::string shopSeller(const models::V2DrivingSchool* school) {
  if (!school) return {};
  if (const std::string company = nonBlank(school->companyName); !company.empty()) return company;
  return school->name;
}

std::string shopAddress(const models::V2DrivingSchool* school) {
  if (!school) return {};
  std::vector<std::string> parts;
  if (const std::string street = nonBlank(school->street); !street.empty()) parts.push_back(street);
  std::string place = nonBlank(school->postalCode);
  // The space depends on a postal code being there: "10115" and "Berlin" give "10115 Berlin", the
  // city alone "Berlin".
  if (const std::string city = nonBlank(school->city); !city.empty()) place += (place.empty() ? "" : " ") + city;
  if (!place.empty()) parts.push_back(place);
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : ", ") + part;
  return out;
}

std::string shopTermsText(const models::V2DrivingSchool* school, const std::string& appTitle, intl::TextLookup lookup) {
  // The address brings its own leading ", " into the sentence, so a missing address leaves no
  // stray comma behind the seller.
  const std::string address = shopAddress(school);
  return lookUpWithParams(
      lookup,
      "Vertragspartner ist {seller}{address}. Der Vertrag kommt ausschließlich zwischen dir und deiner Fahrschule zustande, "
      "{app} wickelt nur die Zahlung technisch ab.",
      {{"seller", shopSeller(school)}, {"address", address.empty() ? std::string() : ", " + address}, {"app", appTitle}});
}

}  // namespace tavik
