// The environment file among the assets: API base addresses, the debug ticket code and the
// addresses of the map services.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "utils/assets/asset_bundle.h"
#include "platform/async/task.h"

namespace env {

inline constexpr const char* kEnvironmentAssetKey = "assets/.env";

class EnvironmentNotInitialized : public std::logic_error {
 public:
  EnvironmentNotInitialized() : std::logic_error("Environment file not loaded yet") {}
};

// BASE_URL holds an entry that is no usable API address, or a map setting no usable address.
class EnvironmentInvalid : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// KEY=VALUE lines. A leading UTF-8 byte-order mark is dropped, blank lines and lines starting
// with "#" are skipped, an "export " prefix is allowed, blanks around the key and an unquoted
// value are dropped, an unquoted value ends before a "#" that follows a blank (a comment), and a
// value in matching single or double quotes is taken as written between them (anything after
// the closing quote is ignored). A later key replaces an earlier.
std::map<std::string, std::string> parseEnvironmentFile(std::string_view text);

// Reads the file once at start-up (awaited by the entry routine). A missing file throws
// assets::AssetNotFound; a BASE_URL entry that is empty or not an http(s) address, and a map
// setting that is not one of the forms below, throw EnvironmentInvalid, whose message names the
// entry without any user name or password (nor a tile address's query) in it. Loading again
// replaces the values (for tests).
async::Task<void> loadEnvironment(assets::AssetBundle& bundle, std::string key = kEnvironmentAssetKey);
// For tests and tools that have the text already.
void loadEnvironmentFromText(std::string_view text);

// The values; each read before loadEnvironment() throws EnvironmentNotInitialized.
// BASE_URL split at every ";", exactly as written; without the key, the build's default
// address alone.
const std::vector<std::string>& apiEndpoints();
// The first of apiEndpoints(), as written.
const std::string& apiEndpoint();
// DEBUG_LICENSE, or nothing when the key is absent.
const std::optional<std::string>& debugLicense();
// SIGNOPAD_CERTIFICATE: the PEM file of the local signature-pad service's own certificate, the
// one certificate trusted for it; nothing when absent or empty.
const std::optional<std::string>& signopadCertificateFile();

// BACKGROUND_RECEIVE_TIMEOUT: how many seconds any request of any client of the program (the
// application client, live voting, the synchronisation, the replay of queued requests, pictures
// and map tiles) waits for its whole answer once connected before it gives the request up, so
// that a server that never answers, or answers a byte now and then, cannot hold it. Whole seconds
// from 1 to 86400; the default also before the file is loaded. Loading the file makes it the
// transport's default deadline (http::setDefaultReceiveTimeout).
inline constexpr int kDefaultBackgroundReceiveTimeoutSeconds = 120;
int backgroundReceiveTimeoutSeconds();

// MAP_TILE_SERVER: the address of the maps' raster tiles (PNG, 256 pixels) with "{z}", "{x}" and
// "{y}" for zoom, column and row, e.g. "https://tiles.example/{z}/{x}/{y}.png" (the rule is
// map::checkTileTemplate). Empty, as by default, the maps draw their background with the pins
// and lines over it. The build's default also before the file is loaded.
const std::string& mapTileServer();
// MAP_SEARCH_ADDRESS: scheme and host of the web map service whose search a map opens, an http(s)
// address; a "/" at its end is dropped. The build's default without the key and before the file
// is loaded.
const std::string& mapSearchAddress();

// The address for messages and logs: any user name and password in it left out.
std::string redactedAddress(std::string_view address);

// The address used when BASE_URL is absent (a setting of the build).
const char* defaultApiBaseUrl();

// The maker's web address, scheme and host as the build's setting writes them: links to it open
// in the program, and its "/dl" is the download page.
const char* makerWebAddress();

}  // namespace env
