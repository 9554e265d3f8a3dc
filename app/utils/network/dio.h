// The program's HTTP clients: the base client (language and authentication interceptors, the
// 15 s connect time-out) and the one application client, which adds the response cache and the
// write tagging of the offline queue.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/http/http_client.h"
#include "platform/http/response_cache.h"

namespace network {

inline constexpr const char* kCacheScopeKey = "tavik.cacheScope";
inline constexpr const char* kCacheRevalidatedKey = "tavik.cacheRevalidated";

// Where the interceptors read what they stamp on requests. Tests replace them; the defaults
// read the UI locale, the stored token and the build's version.
struct RequestStamps {
  std::function<std::string()> languageCode;
  // Throws when the preference store is not open yet.
  std::function<std::optional<std::string>()> authToken;
  std::function<async::Task<std::string>()> appVersion;
  // The configured API base addresses; Authorization goes only to their hosts.
  std::function<std::vector<std::string>()> apiEndpoints;
};
RequestStamps& requestStamps();
void resetRequestStamps();

// "app <version> <build> linux".
async::Task<std::string> getAppVersion();

// Whether scheme, host and port of `url` are those of one of the addresses.
bool isApiHost(const std::string& url, const std::vector<std::string>& apiEndpoints);

class CustomDioLanguageInterceptor : public http::Interceptor {
 public:
  async::Task<std::optional<http::Response>> onRequest(std::shared_ptr<http::Request> request) override;
};

class CustomDioAuthInterceptor : public http::Interceptor {
 public:
  async::Task<std::optional<http::Response>> onRequest(std::shared_ptr<http::Request> request) override;
  static std::string _cacheScope(const std::optional<std::string>& token);
};

// Gives every write without one a fresh "X-Request-ID"; a write that failed because the server
// was out of reach is kept in the offline store and replayed later with the same id, so the
// server can recognise a repetition. The caller still gets the failure.
class CustomDioOfflineQueueInterceptor : public http::Interceptor {
 public:
  async::Task<std::optional<http::Response>> onRequest(std::shared_ptr<http::Request> request) override;
  async::Task<std::optional<http::Response>> onError(std::shared_ptr<http::Request> request,
                                                     std::shared_ptr<http::RequestFailure> failure) override;
  // Whether the failed request is (or was) put into the queue; false for a failure of another kind.
  static bool isQueued(const http::RequestFailure& failure);
  static bool isQueued(const std::exception_ptr& failure);

 private:
  static async::Task<void> _store(std::string requestId, std::shared_ptr<const http::Request> request);
};

// The response cache with the repair of a 304 that the store cannot serve: one unconditional
// re-send through the application client.
class CustomDioCacheInterceptor : public http::CacheInterceptor {
 public:
  CustomDioCacheInterceptor(std::weak_ptr<http::HttpClient> client, http::CacheOptions options);
  async::Task<std::optional<http::Response>> onError(std::shared_ptr<http::Request> request,
                                                     std::shared_ptr<http::RequestFailure> failure) override;

  // The defaults: the store under "http_cache" in `supportDirectory` (stale entries dropped),
  // the standard policy, 365 days of staleness, the key below; kept process-wide.
  static async::Task<http::CacheOptions> buildCacheOptions(std::string supportDirectory);
  static std::string defaultCacheKeyBuilder(const http::Request& request);
  // Answers of credentials and exam-computer calls never go to the disk.
  static bool neverStored(const http::Request& request);
  // None until the cache is built.
  static std::optional<http::CachePolicy> cachedFirst();
  // Empties the store; nothing happens before the cache is built.
  static async::Task<void> clear();
  static void resetForTesting();
  // From the next build on, answers are kept in memory for the run only (public learning).
  static void setMemoryOnly(bool memoryOnly);

 private:
  std::weak_ptr<http::HttpClient> _client;
};

// A new client with the 15 s connect time-out, the language and then the authentication
// interceptor.
std::shared_ptr<http::HttpClient> buildBaseDio();
// The one application client, created on first use.
std::shared_ptr<http::HttpClient> appDio();
// The client of the map tiles: the 15 s connect time-out and, once registerDioInterceptors has
// built it, the response cache under standard HTTP rules (its store shared with the application
// client), but neither the language nor the authentication interceptor: a tile host is no API
// host, and even a tile server on an API host never sees the token. Created on first use.
std::shared_ptr<http::HttpClient> tileDio();
// Builds the cache and puts its interceptor directly after the authentication interceptor of
// the application client, and into the tile client. Called once at start-up.
async::Task<void> registerDioInterceptors(std::string supportDirectory);
void resetAppDioForTesting();

}  // namespace network
