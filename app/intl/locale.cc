/*
 * Joins the non-empty parts of a locale with "-" or "_", so an absent script or country leaves no
 * stray separator.
 */
#include "intl/locale.h"

namespace intl {

std::string Locale::toLanguageTag() const {
  std::string tag = languageCode;
  if (!scriptCode.empty()) tag += "-" + scriptCode;
  if (!countryCode.empty()) tag += "-" + countryCode;
  return tag;
}

std::string Locale::toString() const {
  std::string text = languageCode;
  if (!scriptCode.empty()) text += "_" + scriptCode;
  if (!countryCode.empty()) text += "_" + countryCode;
  return text;
}

}  // namespace intl
