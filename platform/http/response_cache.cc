#include "platform/http/response_cache.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/async/gio_async.h"
#include "platform/files/private_files.h"
#include "platform/http/uuid.h"
#include "platform/json/json.h"

namespace http {

namespace {

namespace fs = std::filesystem;
constexpr const char* kSuffix = ".entry";

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The file: one line of compact JSON with the entry's description, then the body's bytes.
std::string encode(const CacheEntry& entry) {
  boost::json::array headers;
  for (const auto& [name, value] : entry.headers.fields()) headers.push_back(boost::json::array{name, value});
  boost::json::object meta{{"url", entry.url},
                           {"status", entry.status},
                           {"headers", std::move(headers)},
                           {"storedAt", entry.storedAt},
                           {"freshUntil", entry.freshUntil}};
  std::string text = json::write(meta);
  text += '\n';
  text += entry.body;
  return text;
}

std::optional<CacheEntry> decode(const std::string& text) {
  const auto newline = text.find('\n');
  if (newline == std::string::npos) return std::nullopt;
  boost::json::value meta;
  try {
    meta = json::parse(std::string_view(text).substr(0, newline));
  } catch (const json::ParseError&) {
    return std::nullopt;
  }
  if (!meta.is_object()) return std::nullopt;
  const auto& object = meta.as_object();
  try {
    CacheEntry entry;
    entry.url = std::string(object.at("url").as_string());
    entry.status = static_cast<int>(object.at("status").as_int64());
    for (const auto& field : object.at("headers").as_array()) {
      const auto& pair = field.as_array();
      entry.headers.add(std::string(pair.at(0).as_string()), std::string(pair.at(1).as_string()));
    }
    entry.storedAt = object.at("storedAt").as_int64();
    entry.freshUntil = object.at("freshUntil").as_int64();
    entry.body = text.substr(newline + 1);
    return entry;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<CacheEntry> readOnWorker(const fs::path& file) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(file.c_str(), &contents, &length, nullptr)) return std::nullopt;
  std::string text(contents, length);
  g_free(contents);
  return decode(text);
}

void writeOnWorker(const fs::path& file, const std::string& text) {
  GError* error = nullptr;
  if (!g_file_set_contents_full(file.c_str(), text.data(), static_cast<gssize>(text.size()), G_FILE_SET_CONTENTS_CONSISTENT,
                                0600, &error)) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("Cannot store the answer: " + message);
  }
}

// Keys name files inside the store's directory: a key that could name anything else (a path,
// "..", a hidden file) is refused rather than written outside it.
fs::path fileFor(const fs::path& directory, const std::string& key) {
  const bool plain = !key.empty() && key.front() != '.' && std::all_of(key.begin(), key.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
  });
  if (!plain) throw std::invalid_argument("Not a key of the answer store: " + key);
  return directory / (key + kSuffix);
}

void removeWhereOnWorker(const fs::path& directory, const std::function<bool(const fs::path&)>& which) {
  std::error_code error;
  for (const auto& item : fs::directory_iterator(directory, error)) {
    if (item.path().extension() != kSuffix) continue;
    if (which(item.path())) fs::remove(item.path(), error);
  }
}

// Seconds of a "max-age=N" directive; none when absent or malformed.
std::optional<long long> maxAgeOf(const std::string& cacheControl) {
  const std::string text = lower(cacheControl);
  auto at = text.find("max-age=");
  if (at == std::string::npos || (at > 0 && text[at - 1] == '-')) return std::nullopt;  // not "s-max-age"
  at += 8;
  if (at < text.size() && text[at] == '"') ++at;
  long long value = 0;
  bool digits = false;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    value = value * 10 + (text[at++] - '0');
    digits = true;
    if (value > 100LL * 365 * 86400) break;
  }
  if (!digits) return std::nullopt;
  return value;
}

std::optional<async::WallMicros> httpDate(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  GDateTime* parsed = soup_date_time_new_from_http_string(text->c_str());
  if (!parsed) return std::nullopt;
  const auto micros = static_cast<async::WallMicros>(g_date_time_to_unix(parsed)) * 1'000'000;
  g_date_time_unref(parsed);
  return micros;
}

bool hasDirective(const std::optional<std::string>& cacheControl, std::string_view directive) {
  if (!cacheControl) return false;
  return lower(*cacheControl).find(directive) != std::string::npos;
}

Response responseOf(const CacheEntry& entry) {
  Response response;
  response.status = entry.status;
  response.reason = "OK";
  response.headers = entry.headers;
  response.body = entry.body;
  response.fromCache = true;
  return response;
}

}  // namespace

async::Task<std::shared_ptr<CacheStore>> CacheStore::open(std::filesystem::path directory, async::Duration maxStale,
                                                          async::Clock* clock) {
  auto store = std::make_shared<CacheStore>(directory, clock ? *clock : async::defaultClock());
  auto create = [directory] {
    if (!files::makePrivateDirectory(directory.string()))
      throw std::system_error(errno, std::generic_category(), "Cannot create the answer store " + directory.string());
  };
  co_await async::runOnWorker(std::move(create));
  co_await store->deleteOlderThan(store->clock().wallNow() - maxStale.count());
  co_return store;
}

std::shared_ptr<CacheStore> CacheStore::inMemory(async::Clock* clock) {
  auto store = std::make_shared<CacheStore>(std::filesystem::path(), clock ? *clock : async::defaultClock());
  store->_memory = std::make_shared<std::map<std::string, CacheEntry>>();
  return store;
}

async::Task<std::optional<CacheEntry>> CacheStore::get(std::string key) {
  if (_memory) {
    auto found = _memory->find(key);
    if (found == _memory->end()) co_return std::nullopt;
    co_return found->second;
  }
  auto guard = co_await _lock.lock();
  auto read = [file = fileFor(_directory, key)] { return readOnWorker(file); };
  co_return co_await async::runOnWorker(std::move(read));
}

async::Task<void> CacheStore::put(std::string key, CacheEntry entry) {
  if (_memory) {
    (*_memory)[std::move(key)] = std::move(entry);
    co_return;
  }
  auto guard = co_await _lock.lock();
  auto write = [file = fileFor(_directory, key), text = encode(entry)] { writeOnWorker(file, text); };
  co_await async::runOnWorker(std::move(write));
}

async::Task<void> CacheStore::remove(std::string key) {
  if (_memory) {
    _memory->erase(key);
    co_return;
  }
  auto guard = co_await _lock.lock();
  auto erase = [file = fileFor(_directory, key)] {
    std::error_code error;
    fs::remove(file, error);
  };
  co_await async::runOnWorker(std::move(erase));
}

async::Task<void> CacheStore::clear() {
  if (_memory) {
    _memory->clear();
    co_return;
  }
  auto guard = co_await _lock.lock();
  auto erase = [directory = _directory] { removeWhereOnWorker(directory, [](const fs::path&) { return true; }); };
  co_await async::runOnWorker(std::move(erase));
}

async::Task<void> CacheStore::deleteOlderThan(async::WallMicros storedBefore) {
  if (_memory) {
    std::erase_if(*_memory, [storedBefore](const auto& entry) { return entry.second.storedAt < storedBefore; });
    co_return;
  }
  auto guard = co_await _lock.lock();
  auto erase = [directory = _directory, storedBefore] {
    removeWhereOnWorker(directory, [storedBefore](const fs::path& file) {
      auto entry = readOnWorker(file);
      return !entry || entry->storedAt < storedBefore;
    });
  };
  co_await async::runOnWorker(std::move(erase));
}

Storability storabilityOf(const Headers& requestHeaders, const Response& response, async::WallMicros now) {
  const auto cacheControl = response.headers.get("cache-control");
  if (hasDirective(cacheControl, "no-store") || hasDirective(requestHeaders.get("cache-control"), "no-store")) return {};
  if (response.status < 200 || response.status > 299) return {};
  const bool validators = response.headers.has("etag") || response.headers.has("last-modified");
  std::optional<async::WallMicros> freshUntil;
  if (auto maxAge = cacheControl ? maxAgeOf(*cacheControl) : std::nullopt) {
    freshUntil = now + *maxAge * 1'000'000;
  } else if (auto expires = httpDate(response.headers.get("expires"))) {
    const auto date = httpDate(response.headers.get("date")).value_or(now);
    freshUntil = now + (*expires - date);
  }
  if (!validators && !freshUntil) return {};
  Storability result{true, freshUntil.value_or(now)};
  if (hasDirective(cacheControl, "no-cache")) result.freshUntil = now;
  return result;
}

CacheInterceptor::CacheInterceptor(CacheOptions options) : _options(std::move(options)) {}

std::string CacheInterceptor::keyFor(const Request& request) const {
  return _options.keyBuilder ? _options.keyBuilder(request) : uuidV5(kUrlNamespace, request.url);
}

async::Task<std::optional<Response>> CacheInterceptor::onRequest(std::shared_ptr<Request> request) {
  if (request->method != "GET" || !_options.store) co_return std::nullopt;
  const CachePolicy policy = policyFor(*request);
  if (policy == CachePolicy::Refresh) co_return std::nullopt;
  if (policy == CachePolicy::NoCache || (_options.neverStore && _options.neverStore(*request))) {
    co_await _options.store->remove(keyFor(*request));
    co_return std::nullopt;
  }
  auto entry = co_await _options.store->get(keyFor(*request));
  if (!entry) co_return std::nullopt;
  const auto now = _options.store->clock().wallNow();
  if (policy == CachePolicy::CacheFirst || entry->freshUntil > now) co_return responseOf(*entry);
  if (auto etag = entry->headers.get("etag")) {
    request->headers.set("if-none-match", *etag);
  } else if (auto modified = entry->headers.get("last-modified")) {
    request->headers.set("if-modified-since", *modified);
  } else if (auto date = entry->headers.get("date")) {
    request->headers.set("if-modified-since", *date);
  }
  co_return std::nullopt;
}

async::Task<void> CacheInterceptor::onResponse(std::shared_ptr<Request> request, std::shared_ptr<Response> response) {
  if (request->method != "GET" || !_options.store || response->fromCache) co_return;
  if (policyFor(*request) == CachePolicy::NoCache || (_options.neverStore && _options.neverStore(*request))) co_return;
  const auto now = _options.store->clock().wallNow();
  const Storability storability = storabilityOf(request->headers, *response, now);
  if (!storability.storable) co_return;
  CacheEntry entry{request->url, response->status, response->headers, response->body, now, storability.freshUntil};
  co_await _options.store->put(keyFor(*request), std::move(entry));
}

async::Task<std::optional<Response>> CacheInterceptor::onError(std::shared_ptr<Request> request,
                                                               std::shared_ptr<RequestFailure> failure) {
  co_return co_await standardOnError(std::move(request), std::move(failure));
}

async::Task<std::optional<Response>> CacheInterceptor::standardOnError(std::shared_ptr<Request> request,
                                                                       std::shared_ptr<RequestFailure> failure) {
  if (request->method != "GET" || !_options.store) co_return std::nullopt;
  const CachePolicy policy = policyFor(*request);
  if (policy == CachePolicy::NoCache || failure->kind() == FailureKind::Cancelled) co_return std::nullopt;
  const std::string key = keyFor(*request);
  const auto status = failure->status();
  if (status == 304) {
    auto entry = co_await _options.store->get(key);
    if (!entry) co_return std::nullopt;
    // The 304 carries the current validators and freshness of the stored answer.
    const auto& fresh = failure->response()->headers;
    for (const char* name : {"cache-control", "date", "etag", "expires", "last-modified"})
      if (auto value = fresh.get(name)) entry->headers.set(name, *value);
    const auto now = _options.store->clock().wallNow();
    Response probe = responseOf(*entry);
    entry->storedAt = now;
    entry->freshUntil = storabilityOf(request->headers, probe, now).freshUntil;
    Response answer = responseOf(*entry);
    co_await _options.store->put(key, std::move(*entry));
    co_return answer;
  }
  if (status && *status >= 400 && *status <= 599) co_return std::nullopt;
  auto entry = co_await _options.store->get(key);
  if (!entry) co_return std::nullopt;
  if (entry->storedAt < _options.store->clock().wallNow() - _options.maxStale.count()) co_return std::nullopt;
  co_return responseOf(*entry);
}

}  // namespace http
