/*
 * Builds the process's HTTP clients and stamps each request on its way out. A request through the
 * application client gets its language, then its token and cache scope, then meets the response
 * cache, and last the write tagging. That order matters: the cache key is made from the language
 * header and the scope which the first two interceptors have set. The stamps, the cache options
 * and the two clients live in function-local statics, so each is created on first use and shared
 * by all callers. The cache joins both clients only when registerDioInterceptors runs, and
 * setMemoryOnly has to be called before that to have an effect.
 */
#include "utils/network/dio.h"

#include <glib.h>

#include <filesystem>

#include "intl/intl_localizations.h"
#include "platform/http/uuid.h"
#include "provider/auth/auth_token.h"
#include "ui/preferences/preference.h"
#include "utils/env/environment.h"

namespace network {

namespace {

// The stamps are functions rather than values, so they are read for each request: a new locale or
// token counts from the next request on, without rebuilding a client.
RequestStamps defaultStamps() {
  RequestStamps stamps;
  stamps.languageCode = [] { return intl::IntlLocalizations::locale().languageCode; };
  // An empty token is no token, and an exam computer has none: neither is ever sent.
  stamps.authToken = [] { return provider::authToken(); };
  stamps.appVersion = [] { return getAppVersion(); };
  stamps.apiEndpoints = [] { return env::apiEndpoints(); };
  return stamps;
}

// The options stay empty until buildCacheOptions has finished; cachedFirst and clear take that as
// the sign that there is no cache yet. resetForTesting empties the options but leaves memoryOnly
// as it was.
struct CacheState {
  std::optional<http::CacheOptions> options;
  bool memoryOnly = false;
};
CacheState& cacheState() {
  static CacheState state;
  return state;
}

// Returned by reference, so that appDio can fill the slot and resetAppDioForTesting can empty it.
std::shared_ptr<http::HttpClient>& appDioSlot() {
  static std::shared_ptr<http::HttpClient> client;
  return client;
}

std::shared_ptr<http::HttpClient>& tileDioSlot() {
  static std::shared_ptr<http::HttpClient> client;
  return client;
}

bool isWrite(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

// scheme, host and port of an address; none when it is not an absolute URL.
std::optional<std::tuple<std::string, std::string, int>> originOf(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  // Host names do not depend on case, so both parts are compared in lower case. A part the address
  // lacks becomes an empty string.
  auto lowered = [](const char* text) {
    if (!text) return std::string();
    gchar* down = g_ascii_strdown(text, -1);
    std::string out(down);
    g_free(down);
    return out;
  };
  const std::string scheme = lowered(g_uri_get_scheme(uri));
  const std::string host = lowered(g_uri_get_host(uri));
  int port = g_uri_get_port(uri);
  // GLib reports -1 when the address names no port. Filling in the scheme's default makes an https
  // address without a port equal to the same one with :443; other schemes keep -1.
  if (port < 0) port = scheme == "https" ? 443 : scheme == "http" ? 80 : -1;
  g_uri_unref(uri);
  return std::make_tuple(scheme, host, port);
}

}  // namespace

RequestStamps& requestStamps() {
  static RequestStamps stamps = defaultStamps();
  return stamps;
}

void resetRequestStamps() { requestStamps() = defaultStamps(); }

async::Task<std::string> getAppVersion() {
  co_return std::string("app ") + TAVIK_APP_VERSION + " " + TAVIK_BUILD_NUMBER + " linux";
}

// The path plays no part. An endpoint that does not parse gives an empty origin, which cannot
// equal the target's, as that one is known to hold a value here.
bool isApiHost(const std::string& url, const std::vector<std::string>& apiEndpoints) {
  const auto target = originOf(url);
  if (!target) return false;
  for (const auto& endpoint : apiEndpoints)
    if (originOf(endpoint) == target) return true;
  return false;
}

async::Task<std::optional<http::Response>> CustomDioLanguageInterceptor::onRequest(std::shared_ptr<http::Request> request) {
  // This header is also part of the cache key, so an answer stored in one language is not served
  // for another.
  request->headers.set("accept-language", requestStamps().languageCode());
  co_return std::nullopt;
}

// The prefix keeps the two cases apart: a token with the text "anon" gives "t:anon", while no
// token gives "anon".
std::string CustomDioAuthInterceptor::_cacheScope(const std::optional<std::string>& token) {
  return token ? "t:" + *token : "anon";
}

async::Task<std::optional<http::Response>> CustomDioAuthInterceptor::onRequest(std::shared_ptr<http::Request> request) {
  auto version = requestStamps().appVersion();
  request->headers.set("content-type", "application/json");
  const std::optional<std::string> token = requestStamps().authToken();
  // Set for every host, also those that do not get the token, because the key builder reads it
  // later.
  request->extra[kCacheScopeKey] = _cacheScope(token);
  // The token is a credential of our API: other hosts (complete URLs from server data) never see it.
  if (token && isApiHost(request->url, requestStamps().apiEndpoints())) {
    request->headers.set("Authorization", "AuthToken " + *token);
  }
  // The same check on every redirect hop: a hop off our API's hosts goes without the token.
  request->onRedirect = [](http::Request& hop) {
    // The hop can only lose the header here. A request that began on another host does not gain
    // the token by being redirected to the API.
    if (!isApiHost(hop.url, requestStamps().apiEndpoints())) hop.headers.remove("Authorization");
  };
  request->headers.set("X-Client-Version", co_await version);
  co_return std::nullopt;
}

async::Task<std::optional<http::Response>> CustomDioOfflineQueueInterceptor::onRequest(
    std::shared_ptr<http::Request> request) {
  // An id that is already there stays, such as the one DioParser sets from its options; a new one
  // would make a repeated write look like a different one.
  if (isWrite(request->method) && !request->headers.has("X-Request-ID"))
    request->headers.set("X-Request-ID", http::uuidV4());
  co_return std::nullopt;
}

// The client owns its interceptors, so an owning pointer back to it would be a cycle and neither
// would ever be freed.
CustomDioCacheInterceptor::CustomDioCacheInterceptor(std::weak_ptr<http::HttpClient> client, http::CacheOptions options)
    : http::CacheInterceptor(std::move(options)), _client(std::move(client)) {}

// For German without a token the text is the address followed by "|accept-language:de|scope:anon".
// The version 5 UUID is a hash of that text: equal requests find the same entry in later runs too,
// and the token does not appear readably in the key.
std::string CustomDioCacheInterceptor::defaultCacheKeyBuilder(const http::Request& request) {
  std::string text = request.url;
  const auto languages = request.headers.all("accept-language");
  std::string joined;
  for (const auto& each : languages) joined += (joined.empty() ? "" : ",") + each;
  if (!joined.empty()) text += "|accept-language:" + joined;
  if (auto scope = request.text(kCacheScopeKey); scope && !scope->empty()) text += "|scope:" + *scope;
  return http::uuidV5(http::kUrlNamespace, text);
}

// Reduces the address to its path below an API base and tests that. With the base path "/api",
// "/api/v2/auth/login" becomes "v2/auth/login" and is not stored. An address that does not parse
// is tested as it stands.
bool CustomDioCacheInterceptor::neverStored(const http::Request& request) {
  GUri* uri = g_uri_parse(request.url.c_str(), G_URI_FLAGS_NONE, nullptr);
  std::string path = uri ? g_uri_get_path(uri) : request.url;
  if (uri) g_uri_unref(uri);
  for (const auto& endpoint : requestStamps().apiEndpoints()) {
    GUri* base = g_uri_parse(endpoint.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!base) continue;
    std::string basePath = g_uri_get_path(base);
    g_uri_unref(base);
    // The closing slash makes the match end at a whole segment: "/api" is not cut from
    // "/apix/user".
    if (!basePath.empty() && basePath.back() != '/') basePath += '/';
    if (!basePath.empty() && path.rfind(basePath, 0) == 0) {
      path = path.substr(basePath.size());
      break;
    }
  }
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  const auto endsWith = [&](std::string_view tail) {
    return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
  };
  // The first two tests are prefixes, while "user" must match exactly, so "user/settings" may be
  // stored. The bare "token" needs its own test because its leading slash is already gone.
  return path.rfind("v2/exam-computer", 0) == 0 || path.rfind("v2/auth/", 0) == 0 || endsWith("/token") || path == "token" ||
         path == "user";
}

async::Task<http::CacheOptions> CustomDioCacheInterceptor::buildCacheOptions(std::string supportDirectory) {
  http::CacheOptions options;
  options.maxStale = std::chrono::hours(24 * 365);
  if (cacheState().memoryOnly) options.store = http::CacheStore::inMemory();
  else
    options.store = co_await http::CacheStore::open(std::filesystem::path(supportDirectory) / "http_cache",
                                                    options.maxStale);
  options.keyBuilder = &CustomDioCacheInterceptor::defaultCacheKeyBuilder;
  options.neverStore = &CustomDioCacheInterceptor::neverStored;
  // Set only after the store is open: if opening throws, cachedFirst and clear go on as if there
  // were no cache.
  cacheState().options = options;
  co_return options;
}

std::optional<http::CachePolicy> CustomDioCacheInterceptor::cachedFirst() {
  if (!cacheState().options) return std::nullopt;
  return http::CachePolicy::CacheFirst;
}

async::Task<void> CustomDioCacheInterceptor::clear() {
  if (!cacheState().options) co_return;
  // The local copy keeps the store in use even if the options are reset while the clearing is
  // awaited.
  auto store = cacheState().options->store;
  co_await store->clear();
}

void CustomDioCacheInterceptor::resetForTesting() { cacheState().options.reset(); }

void CustomDioCacheInterceptor::setMemoryOnly(bool memoryOnly) { cacheState().memoryOnly = memoryOnly; }

async::Task<std::optional<http::Response>> CustomDioCacheInterceptor::onError(
    std::shared_ptr<http::Request> request, std::shared_ptr<http::RequestFailure> failure) {
  if (failure->status() != 304 || g_ascii_strcasecmp(request->method.c_str(), "GET") != 0 || !options().store) {
    co_return co_await standardOnError(std::move(request), std::move(failure));
  }
  const std::string key = keyFor(*request);
  // The description is enough to compare validators; the body is read once, to answer.
  auto entry = co_await options().store->head(key);
  std::optional<std::string> etag = failure->response()->headers.get("etag");
  // A 304 may come without an etag; then the one the request asked with stands for it.
  if (!etag) etag = request->headers.get("if-none-match");
  const auto storedEtag = entry ? entry->headers.get("etag") : std::nullopt;
  if (entry && storedEtag && etag && *storedEtag == *etag)
    co_return co_await standardOnError(std::move(request), std::move(failure));

  // The stored entry is missing, has no etag or has another one, say "a" against the server's "b",
  // so it cannot be the answer the 304 means.
  co_await options().store->remove(key);
  auto client = _client.lock();
  // The mark limits the repair to one round: if the repeated request meets a 304 again, it ends
  // here instead of being sent without end.
  if (request->flag(kCacheRevalidatedKey) || !client) co_return std::nullopt;
  auto again = std::make_shared<http::Request>(*request);
  // Without these two headers the request is no longer conditional, so the server has no ground
  // for another 304.
  again->headers.remove("if-none-match");
  again->headers.remove("if-modified-since");
  again->extra[kCacheRevalidatedKey] = true;
  again->cachePolicy = http::CachePolicy::Refresh;
  co_return co_await client->send(again);
}

std::shared_ptr<http::HttpClient> buildBaseDio() {
  http::TransportOptions options;
  options.connectTimeout = std::chrono::seconds(15);
  auto client = std::make_shared<http::HttpClient>(std::make_shared<http::Transport>(options));
  client->addInterceptor(std::make_shared<CustomDioLanguageInterceptor>());
  client->addInterceptor(std::make_shared<CustomDioAuthInterceptor>());
  return client;
}

std::shared_ptr<http::HttpClient> appDio() {
  auto& client = appDioSlot();
  if (!client) {
    client = buildBaseDio();
    client->addInterceptor(std::make_shared<CustomDioOfflineQueueInterceptor>());
  }
  return client;
}

std::shared_ptr<http::HttpClient> tileDio() {
  auto& client = tileDioSlot();
  if (!client) {
    http::TransportOptions options;
    options.connectTimeout = std::chrono::seconds(15);
    client = std::make_shared<http::HttpClient>(std::make_shared<http::Transport>(options));
  }
  return client;
}

// Each call adds a further cache interceptor to both clients, which is why it must run only once
// per pair of clients.
async::Task<void> registerDioInterceptors(std::string supportDirectory) {
  auto options = co_await CustomDioCacheInterceptor::buildCacheOptions(std::move(supportDirectory));
  // Tiles are stored by their address alone: no language or token scope, and nothing of the
  // API's never-stored answers applies to them.
  http::CacheOptions tileOptions;
  tileOptions.store = options.store;
  tileOptions.maxStale = options.maxStale;
  tileDio()->addInterceptor(std::make_shared<http::CacheInterceptor>(std::move(tileOptions)));
  auto client = appDio();
  const http::Interceptor* auth = nullptr;
  for (const auto& each : client->interceptors()) {
    if (dynamic_cast<const CustomDioAuthInterceptor*>(each.get())) {
      auth = each.get();
      break;
    }
  }
  // The options are moved away here, so the tile options have to take their store and staleness
  // before this.
  client->insertInterceptorAfter(auth, std::make_shared<CustomDioCacheInterceptor>(client, std::move(options)));
}

// Callers that still hold a client keep it. The next appDio() builds one without a cache until
// registerDioInterceptors runs again.
void resetAppDioForTesting() {
  appDioSlot().reset();
  tileDioSlot().reset();
  CustomDioCacheInterceptor::resetForTesting();
}

}  // namespace network
