// Date, time, size and amount formats shown to people.
#pragma once

#include <glibmm/datetime.h>

#include <cstdint>
#include <optional>
#include <regex>
#include <string>

namespace ui {

// A fixed date pattern (ICU syntax). Dates are formatted in the time zone they carry.
class DatePattern {
 public:
  explicit DatePattern(std::string pattern) : _pattern(std::move(pattern)) {}
  std::string format(const Glib::DateTime& date, const std::optional<std::string>& locale = std::nullopt) const;
  const std::string& pattern() const { return _pattern; }

 private:
  std::string _pattern;
};

// Digits only, so the locale does not change them.
extern const DatePattern kGermanDateFormat;  // "dd.MM.yyyy HH:mm"
extern const DatePattern kGermanDayFormat;   // "dd.MM.yyyy"

// "d. MMMM yyyy" with the full month name of `locale` (a language code such as "de"); none
// means the formatting library's default locale.
std::string formatDateToLocalString(const Glib::DateTime& date, const std::optional<std::string>& locale);

// "09:00 Uhr" when both read the same, else "09:00–10:30 Uhr" (en dash, no blanks).
std::string formatTimeRange(const Glib::DateTime& start, const Glib::DateTime& end);

// The replacement for each match of kThousandsPattern: its first group and a blank.
std::string currencyMapper(const std::smatch& match);
// Puts a blank before every group of three digits that ends a run of digits.
extern const std::regex kThousandsPattern;
// "€ " and the amount with two decimals, a decimal comma and blank-grouped thousands:
// 1234.5 gives "€ 1 234,50".
std::string formatEuro(double amount);

// A size for people: "0 Bytes" below one byte, else the value in the largest unit of 1024 it
// reaches (chosen by integer comparison), with exactly `decimals` decimals, halves rounded away
// from zero: 1536 with 2 gives "1.50 KB", with 0 "2 KB".
std::string formatBytes(std::int64_t bytes, int decimals);

}  // namespace ui
