// A change of the exam language switches the program at once; when the server did not take it,
// the program switches back unless the offline queue kept the change for later, so the program
// never shows a language the server will not hold.
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtest/gtest.h>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "provider_fixture.h"

namespace {

using namespace provider_test;

class LanguageChange : public Provider {
 protected:
  LanguageChange() {
    static bool started = false;
    if (!started) {
      EXPECT_TRUE(gtk_init_check(nullptr, nullptr)) << "the tests need a display";
      Gtk::Main::init_gtkmm_internals();
      intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
      started = true;
    }
    intl::IntlLocalizations::setLocale(intl::Locale("de"));
  }

  // Changes to English, with a Croatian translation, and returns whether it failed.
  bool changeToEnglish(provider::ApiProvider& p) {
    auto patch = std::make_shared<models::V2StudentLanguagePatch>();
    patch->languageID = "en";
    patch->secondaryLanguageID = "hr";
    auto send = [](provider::ApiProvider& p, std::shared_ptr<models::V2StudentLanguagePatch> patch) -> async::Task<bool> {
      try {
        co_await p.patchV2StudentLanguage(patch);
      } catch (const std::exception&) {
        co_return true;
      }
      co_return false;
    };
    return run(send(p, patch));
  }
};

TEST_F(LanguageChange, aChangeTheServerDidNotTakeSwitchesBackUnlessTheQueueKeptIt) {
  struct Case {
    const char* name;
    boost::json::object fault;  // none: the change goes through
    bool outOfReach;
    const char* language;
    std::optional<std::string> secondary;
  } cases[] = {
      {"taken", {}, false, "en", "hr"},
      {"refused",
       {{"route", "patchV2StudentLanguage"}, {"status", 400}, {"body", {{"error", "no"}}}},
       false,
       "de",
       std::nullopt},
      {"server error page",
       {{"route", "patchV2StudentLanguage"}, {"html", true}, {"status", 503}},
       false,
       "de",
       std::nullopt},
      {"out of reach, kept by the queue", {}, true, "en", "hr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearFaults();
    if (!c.fault.empty()) server.setFault(c.fault);
    intl::IntlLocalizations::setLocale(intl::Locale("de"));
    const std::vector<std::string> bases = {c.outOfReach ? std::string("http://127.0.0.1:1/") : server.url("")};
    network::requestStamps().apiEndpoints = [bases] { return bases; };
    auto client = network::buildBaseDio();
    client->addInterceptor(std::make_shared<network::CustomDioOfflineQueueInterceptor>());
    provider::ApiProvider p(std::make_shared<network::DioParser>(client, bases), clock);
    p.student = std::make_shared<models::V2Student>();
    p.student->languageID = "de";
    EXPECT_EQ(changeToEnglish(p), std::string(c.name) != "taken");
    EXPECT_EQ(p.student->languageID, c.language);
    EXPECT_EQ(p.student->secondaryLanguageID, c.secondary);
    EXPECT_EQ(intl::IntlLocalizations::locale().languageCode, c.language);
  }
  EXPECT_EQ(run(store().offlineRequests()).size(), 1u);
}

}  // namespace
