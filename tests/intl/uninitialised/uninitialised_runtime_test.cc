// A program of its own: the runtime must never have been started in this process.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "intl/intl_config.h"
#include "intl/intl_error.h"
#include "intl/intl_localizations.h"

namespace intl {
namespace {

TEST(UninitialisedRuntime, lookupsFailToTheirCaller) {
  EXPECT_THROW(intl("Abbrechen"), IntlNotInitialized);
  EXPECT_THROW(IntlLocalizations::i18nPlural("{amount} Module ausgewählt", {{"amount", "1"}}, 1), IntlNotInitialized);
  EXPECT_THROW(IntlLocalizations::setLocale(Locale("en")), IntlNotInitialized);
  EXPECT_THROW(IntlLocalizations::supportedLocales(), IntlNotInitialized);
}

TEST(UninitialisedRuntime, initNeedsTheUiBinding) {
  // No display was opened in this program.
  EXPECT_THROW(IntlLocalizations::init(std::make_shared<IntlConfig>()), std::logic_error);
  EXPECT_THROW(IntlLocalizations::locale(), IntlNotInitialized);
}

}  // namespace
}  // namespace intl
