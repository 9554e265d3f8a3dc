#include "utils/env/environment.h"

#include <glib.h>

#include <chrono>
#include <cstdlib>

#include "platform/http/http_client.h"
#include "platform/map/web_mercator.h"

namespace env {

namespace {

struct Values {
  std::vector<std::string> endpoints;
  std::optional<std::string> debugLicense;
  std::optional<std::string> signopadCertificateFile;
  int backgroundReceiveTimeoutSeconds = kDefaultBackgroundReceiveTimeoutSeconds;
  std::string mapTileServer = TAVIK_DEFAULT_MAP_TILE_SERVER;
  std::string mapSearchAddress = TAVIK_DEFAULT_MAP_SEARCH_ADDRESS;
};

// The values before the file is loaded.
const Values& defaults() {
  static const Values instance;
  return instance;
}

std::optional<Values>& values() {
  static std::optional<Values> instance;
  return instance;
}

const Values& loaded() {
  if (!values()) throw EnvironmentNotInitialized();
  return *values();
}

std::string_view trim(std::string_view s) {
  const char* blanks = " \t\r";
  size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::map<std::string, std::string> parseEnvironmentFile(std::string_view text) {
  std::map<std::string, std::string> out;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // byte-order mark of editors
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.substr(0, 7) == "export ") line = trim(line.substr(7));
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = trim(line.substr(0, equals));
    std::string_view value = trim(line.substr(equals + 1));
    if (key.empty()) continue;
    size_t closing = std::string_view::npos;
    if (!value.empty() && (value.front() == '"' || value.front() == '\'')) closing = value.find(value.front(), 1);
    if (closing != std::string_view::npos) {
      value = value.substr(1, closing - 1);
    } else {
      for (size_t i = 1; i < value.size(); ++i) {
        if (value[i] == '#' && (value[i - 1] == ' ' || value[i - 1] == '\t')) {
          value = trim(value.substr(0, i));
          break;
        }
      }
    }
    out[std::string(key)] = std::string(value);
  }
  return out;
}

std::string redactedAddress(std::string_view address) {
  // scheme://user:password@host/... : the part between "//" and the "@" before the path.
  size_t authority = address.find("//");
  if (authority == std::string_view::npos) return std::string(address);
  authority += 2;
  size_t pathStart = address.find_first_of("/?#", authority);
  size_t at = address.substr(0, pathStart).rfind('@');
  if (at == std::string_view::npos || at < authority) return std::string(address);
  return std::string(address.substr(0, authority)) + "***@" + std::string(address.substr(at + 1));
}

namespace {

bool isWebAddress(const std::string& entry) {
  g_autofree char* scheme = g_uri_parse_scheme(entry.c_str());
  g_autofree char* lower = scheme ? g_ascii_strdown(scheme, -1) : nullptr;
  bool web = lower && (g_str_equal(lower, "http") || g_str_equal(lower, "https"));
  return web && g_uri_is_valid(entry.c_str(), G_URI_FLAGS_NONE, nullptr);
}

void checkEndpoint(const std::string& entry, size_t index) {
  const std::string where = "BASE_URL entry " + std::to_string(index + 1);
  if (entry.empty()) throw EnvironmentInvalid("Environment file: " + where + " is empty");
  if (!isWebAddress(entry))
    throw EnvironmentInvalid("Environment file: " + where + " (\"" + redactedAddress(entry) +
                             "\") is not an http or https address");
}

}  // namespace

void loadEnvironmentFromText(std::string_view text) {
  auto entries = parseEnvironmentFile(text);
  Values v;
  if (auto it = entries.find("BASE_URL"); it != entries.end()) {
    const std::string& list = it->second;
    size_t from = 0;
    for (;;) {
      size_t semicolon = list.find(';', from);
      v.endpoints.push_back(list.substr(from, semicolon == std::string::npos ? std::string::npos : semicolon - from));
      if (semicolon == std::string::npos) break;
      from = semicolon + 1;
    }
    for (size_t i = 0; i < v.endpoints.size(); ++i) checkEndpoint(v.endpoints[i], i);
  } else {
    v.endpoints.push_back(defaultApiBaseUrl());
  }
  if (auto it = entries.find("DEBUG_LICENSE"); it != entries.end()) v.debugLicense = it->second;
  if (auto it = entries.find("SIGNOPAD_CERTIFICATE"); it != entries.end() && !it->second.empty())
    v.signopadCertificateFile = it->second;
  if (auto it = entries.find("BACKGROUND_RECEIVE_TIMEOUT"); it != entries.end()) {
    // Whole seconds from 1 up; anything else keeps the default.
    const std::string& text = it->second;
    char* end = nullptr;
    const long seconds = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
    if (end && *end == '\0' && seconds >= 1 && seconds <= 86400)
      v.backgroundReceiveTimeoutSeconds = static_cast<int>(seconds);
  }
  if (auto it = entries.find("MAP_TILE_SERVER"); it != entries.end()) {
    if (!it->second.empty()) {
      try {
        map::checkTileTemplate(it->second);
      } catch (const map::TileTemplateInvalid& e) {
        throw EnvironmentInvalid(std::string("Environment file: MAP_TILE_SERVER ") + e.what());
      }
    }
    v.mapTileServer = it->second;
  }
  if (auto it = entries.find("MAP_SEARCH_ADDRESS"); it != entries.end()) {
    std::string address = it->second;
    while (!address.empty() && address.back() == '/') address.pop_back();
    if (!isWebAddress(address))
      throw EnvironmentInvalid("Environment file: MAP_SEARCH_ADDRESS (\"" + redactedAddress(address) +
                               "\") is not an http or https address");
    v.mapSearchAddress = std::move(address);
  }
  // Every client of the program sends through the platform's transport, which gives each request
  // without a deadline of its own this one.
  http::setDefaultReceiveTimeout(std::chrono::seconds(v.backgroundReceiveTimeoutSeconds));
  values() = std::move(v);
}

async::Task<void> loadEnvironment(assets::AssetBundle& bundle, std::string key) {
  std::string text = co_await bundle.loadString(key);
  loadEnvironmentFromText(text);
}

const std::vector<std::string>& apiEndpoints() { return loaded().endpoints; }
const std::string& apiEndpoint() { return loaded().endpoints.front(); }
const std::optional<std::string>& debugLicense() { return loaded().debugLicense; }
const std::optional<std::string>& signopadCertificateFile() { return loaded().signopadCertificateFile; }

const std::string& mapTileServer() { return (values() ? *values() : defaults()).mapTileServer; }
const std::string& mapSearchAddress() { return (values() ? *values() : defaults()).mapSearchAddress; }

int backgroundReceiveTimeoutSeconds() {
  return values() ? values()->backgroundReceiveTimeoutSeconds : kDefaultBackgroundReceiveTimeoutSeconds;
}

const char* defaultApiBaseUrl() { return TAVIK_DEFAULT_API_URL; }
const char* makerWebAddress() { return TAVIK_MAKER_WEB_ADDRESS; }

}  // namespace env
