#include "utils/env/environment.h"

namespace env {

namespace {

struct Values {
  std::vector<std::string> endpoints;
  std::optional<std::string> debugLicense;
};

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
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    out[std::string(key)] = std::string(value);
  }
  return out;
}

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
  } else {
    v.endpoints.push_back(defaultApiBaseUrl());
  }
  if (auto it = entries.find("DEBUG_LICENSE"); it != entries.end()) v.debugLicense = it->second;
  values() = std::move(v);
}

async::Task<void> loadEnvironment(assets::AssetBundle& bundle, std::string key) {
  std::string text = co_await bundle.loadString(key);
  loadEnvironmentFromText(text);
}

const std::vector<std::string>& apiEndpoints() { return loaded().endpoints; }
const std::string& apiEndpoint() { return loaded().endpoints.front(); }
const std::optional<std::string>& debugLicense() { return loaded().debugLicense; }

const char* defaultApiBaseUrl() { return TAVIK_DEFAULT_API_URL; }

}  // namespace env
