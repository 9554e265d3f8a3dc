#include "utils/env/environment.h"

#include <gtest/gtest.h>

namespace {

TEST(Environment, readsBeforeLoadingFail) {
  // Runs first in this program: nothing is loaded yet.
  EXPECT_THROW(env::apiEndpoints(), env::EnvironmentNotInitialized);
  EXPECT_THROW(env::debugLicense(), env::EnvironmentNotInitialized);
}

TEST(Environment, baseUrlIsSplitAtEverySemicolonExactlyAsWritten) {
  struct Case {
    const char* file;
    std::vector<std::string> endpoints;
  };
  const Case cases[] = {
      {"", {env::defaultApiBaseUrl()}},
      {"BASE_URL=https://a.test/;https://b.test", {"https://a.test/", "https://b.test"}},
      {"BASE_URL=https://a.test;", {"https://a.test", ""}},
      {"BASE_URL=https://a.test; https://b.test", {"https://a.test", " https://b.test"}},
      {"# comment\nexport BASE_URL = \"https://q.test;x\"\n", {"https://q.test", "x"}},
  };
  for (const auto& c : cases) {
    env::loadEnvironmentFromText(c.file);
    EXPECT_EQ(env::apiEndpoints(), c.endpoints) << c.file;
    EXPECT_EQ(env::apiEndpoint(), c.endpoints.front());
  }
}

TEST(Environment, debugLicenseIsPresentOnlyWhenTheKeyIs) {
  env::loadEnvironmentFromText("BASE_URL=https://a.test\n");
  EXPECT_EQ(env::debugLicense(), std::nullopt);
  env::loadEnvironmentFromText("DEBUG_LICENSE=AB12-CD34\r\n");
  EXPECT_EQ(env::debugLicense(), "AB12-CD34");
  env::loadEnvironmentFromText("DEBUG_LICENSE=\n");
  EXPECT_EQ(env::debugLicense(), "");
}

TEST(Environment, theBundledFileLoadsAndAMissingOneFails) {
  assets::AssetBundle bundle(TAVIK_BUNDLE_DIR "/data");
  EXPECT_NO_THROW(async::runUntilDone(env::loadEnvironment(bundle)));
  EXPECT_FALSE(env::apiEndpoints().empty());
  assets::AssetBundle empty("/nonexistent");
  EXPECT_THROW(async::runUntilDone(env::loadEnvironment(empty)), assets::AssetNotFound);
}

}  // namespace
