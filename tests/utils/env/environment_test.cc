#include "utils/env/environment.h"

#include <gtest/gtest.h>

namespace {

TEST(Environment, readsBeforeLoadingFail) {
  // Runs first in this program: nothing is loaded yet.
  EXPECT_THROW(env::apiEndpoints(), env::EnvironmentNotInitialized);
  EXPECT_THROW(env::debugLicense(), env::EnvironmentNotInitialized);
  // The map settings are the build's until then.
  EXPECT_EQ(env::mapTileServer(), "");
  EXPECT_EQ(env::mapSearchAddress(), "https://www.google.com");
}

TEST(Environment, baseUrlIsSplitAtEverySemicolonExactlyAsWritten) {
  struct Case {
    const char* file;
    std::vector<std::string> endpoints;
  };
  // clang-format off
  const Case cases[] = {
      {"", {env::defaultApiBaseUrl()}},
      {"BASE_URL=https://a.test/;https://b.test", {"https://a.test/", "https://b.test"}},
      {"# comment\nexport BASE_URL = \"https://q.test;http://x.test\"\n", {"https://q.test", "http://x.test"}},
      {"\xEF\xBB\xBF" "BASE_URL=https://bom.test/\n", {"https://bom.test/"}},
      {"BASE_URL=https://a.test/api # the local server\n", {"https://a.test/api"}},
      {"BASE_URL=\"https://a.test/#x\" # quoted\n", {"https://a.test/#x"}},
      {"BASE_URL=HTTPS://a.test/x#frag\n", {"HTTPS://a.test/x#frag"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    env::loadEnvironmentFromText(c.file);
    EXPECT_EQ(env::apiEndpoints(), c.endpoints) << c.file;
    EXPECT_EQ(env::apiEndpoint(), c.endpoints.front());
  }
}

// Each file is refused with its message, and the values loaded before it stay.
template <class Cases>
void expectRefused(const Cases& cases) {
  for (const auto& c : cases) {
    try {
      env::loadEnvironmentFromText(c.file);
      ADD_FAILURE() << c.file;
    } catch (const env::EnvironmentInvalid& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(env::apiEndpoint(), "https://good.test");
  }
}

TEST(Environment, emptyOrNonWebEntriesAreRejectedWithoutTheirUserInfo) {
  env::loadEnvironmentFromText("BASE_URL=https://good.test\n");
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      // clang-format off
      {"BASE_URL=\n", "Environment file: BASE_URL entry 1 is empty"},
      {"BASE_URL=https://a.test;", "Environment file: BASE_URL entry 2 is empty"},
      {"BASE_URL=file:///etc/passwd", "Environment file: BASE_URL entry 1 (\"file:///etc/passwd\") is not an http or https address"},
      {"BASE_URL=javascript:alert(1)", "Environment file: BASE_URL entry 1 (\"javascript:alert(1)\") is not an http or https address"},
      {"BASE_URL=https://a.test; https://b.test", "Environment file: BASE_URL entry 2 (\" https://b.test\") is not an http or https address"},
      {"BASE_URL=ftp://max:geheim@a.test/x@y", "Environment file: BASE_URL entry 1 (\"ftp://***@a.test/x@y\") is not an http or https address"},
      // clang-format on
  };
  expectRefused(cases);
  EXPECT_EQ(env::redactedAddress("https://max:geheim@a.test:8443/p?q=1"), "https://***@a.test:8443/p?q=1");
  EXPECT_EQ(env::redactedAddress("https://a.test/p@q"), "https://a.test/p@q");
}

TEST(Environment, debugLicenseIsPresentOnlyWhenTheKeyIs) {
  env::loadEnvironmentFromText("BASE_URL=https://a.test\n");
  EXPECT_EQ(env::debugLicense(), std::nullopt);
  env::loadEnvironmentFromText("DEBUG_LICENSE=AB12-CD34\r\n");
  EXPECT_EQ(env::debugLicense(), "AB12-CD34");
  env::loadEnvironmentFromText("DEBUG_LICENSE=\n");
  EXPECT_EQ(env::debugLicense(), "");
}

TEST(Environment, signopadCertificateIsAFileNameOrNothing) {
  env::loadEnvironmentFromText("BASE_URL=https://a.test\n");
  EXPECT_EQ(env::signopadCertificateFile(), std::nullopt);
  env::loadEnvironmentFromText("SIGNOPAD_CERTIFICATE=\n");
  EXPECT_EQ(env::signopadCertificateFile(), std::nullopt);
  env::loadEnvironmentFromText("SIGNOPAD_CERTIFICATE=/etc/signopad/pad.pem\n");
  EXPECT_EQ(env::signopadCertificateFile(), "/etc/signopad/pad.pem");
}

TEST(Environment, mapSettingsAreTileAddressesAndAWebHostOrTheLoadFails) {
  const struct {
    const char* file;
    const char* tiles;
    const char* search;
  } read[] = {
      // clang-format off
      {"BASE_URL=https://a.test\n", "", "https://www.google.com"},
      {"MAP_TILE_SERVER=http://127.0.0.1:8700/tiles/{z}/{x}/{y}.png\n", "http://127.0.0.1:8700/tiles/{z}/{x}/{y}.png", "https://www.google.com"},
      {"MAP_TILE_SERVER=\n", "", "https://www.google.com"},
      {"MAP_SEARCH_ADDRESS=https://maps.test/\n", "", "https://maps.test"},
      {"MAP_SEARCH_ADDRESS=http://127.0.0.1:9\n", "", "http://127.0.0.1:9"},
      // clang-format on
  };
  for (const auto& c : read) {
    env::loadEnvironmentFromText(c.file);
    EXPECT_EQ(env::mapTileServer(), c.tiles) << c.file;
    EXPECT_EQ(env::mapSearchAddress(), c.search) << c.file;
  }
  env::loadEnvironmentFromText("BASE_URL=https://good.test\n");
  const struct {
    const char* file;
    const char* message;
  } refused[] = {
      // clang-format off
      {"MAP_TILE_SERVER=https://t.test/{z}/{x}.png", "Environment file: MAP_TILE_SERVER tile address \"https://t.test/{z}/{x}.png\" lacks {y}"},
      {"MAP_TILE_SERVER=https://{s}.t.test/{z}/{x}/{y}.png?key=geheim", "Environment file: MAP_TILE_SERVER tile address \"https://{s}.t.test/{z}/{x}/{y}.png?…\" holds {s}, which is none of {z}, {x} and {y}"},
      {"MAP_SEARCH_ADDRESS=maps.test", "Environment file: MAP_SEARCH_ADDRESS (\"maps.test\") is not an http or https address"},
      {"MAP_SEARCH_ADDRESS=", "Environment file: MAP_SEARCH_ADDRESS (\"\") is not an http or https address"},
      // clang-format on
  };
  expectRefused(refused);
}

TEST(Environment, theBundledFileLoadsAndAMissingOneFails) {
  assets::AssetBundle bundle(TAVIK_BUNDLE_DIR "/data");
  EXPECT_NO_THROW(async::runUntilDone(env::loadEnvironment(bundle)));
  EXPECT_FALSE(env::apiEndpoints().empty());
  assets::AssetBundle empty("/nonexistent");
  EXPECT_THROW(async::runUntilDone(env::loadEnvironment(empty)), assets::AssetNotFound);
}

}  // namespace
