#include "utils/offline/offline_queue.h"

#include <glib.h>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/timer.h"
#include "platform/json/json.h"
#include "ui/log/logger.h"
#include "utils/network/dio.h"
#include "utils/network/dio_parser.h"
#include "utils/offline/offline_store.h"

namespace network {

namespace {

bool isMultipart(const http::Request& request) {
  std::string type = request.bodyContentType;
  if (type.empty()) type = request.headers.get("content-type").value_or("");
  return g_ascii_strncasecmp(type.c_str(), "multipart/", 10) == 0;
}

// The URL without its query, and the query as texts.
std::pair<std::string, boost::json::object> splitQuery(const std::string& url) {
  const std::size_t mark = url.find('?');
  if (mark == std::string::npos) return {url, {}};
  boost::json::object query;
  GHashTable* params = g_uri_parse_params(url.c_str() + mark + 1, -1, "&", G_URI_PARAMS_NONE, nullptr);
  if (params) {
    GHashTableIter iter;
    gpointer key = nullptr, value = nullptr;
    g_hash_table_iter_init(&iter, params);
    while (g_hash_table_iter_next(&iter, &key, &value))
      query[static_cast<const char*>(key)] = static_cast<const char*>(value);
    g_hash_table_unref(params);
  }
  return {url.substr(0, mark), std::move(query)};
}

// The address as the row keeps it: the path under the API address it went to, so that the replay
// joins it with the address configured then; an address under none of them stays whole.
std::string storedPath(const std::string& url) {
  for (const auto& base : requestStamps().apiEndpoints()) {
    if (base.empty() || url.rfind(base, 0) != 0) continue;
    if (base.back() == '/') return url.substr(base.size());
    if (url.size() > base.size() && url[base.size()] == '/') return url.substr(base.size() + 1);
  }
  return url;
}

// Set on a request once its queue row is written.
constexpr const char* kQueuedKey = "tavik.queued";

// Whether the failure is one the queue keeps.
bool queueable(const http::RequestFailure& failure) {
  const auto& request = failure.request();
  if (!request) return false;
  if (!request->headers.get("X-Request-ID")) return false;
  if (!offline::OfflineStore::isAvailable()) return false;
  using K = http::FailureKind;
  const K kind = failure.kind();
  const bool reachability = kind == K::ConnectionError || kind == K::ConnectionTimeout || kind == K::ReceiveTimeout ||
                            kind == K::Unknown || kind == K::SendTimeout || kind == K::BadCertificate;
  // A status is the server's answer, never a reason to queue.
  if (!reachability || failure.status()) return false;
  if (request->headers.has("X-Request-Retry")) return false;
  if (isMultipart(*request)) return false;
  // Besides the calls that make no sense later, the interactive writes of the school's pages
  // (booking, cancelling and confirming lessons, payment mails, votes, feedback, the employee's
  // lesson writes): the person is told at once that it failed and tries again, so a replay
  // later would carry the same action out a second time.
  static constexpr std::array<std::string_view, 9> kNeverQueued = {"/open-barrier",
                                                                   "/v2/auth",
                                                                   "/v2/exam-computer",
                                                                   "/presentation/voting/",
                                                                   "/v2/student/booking/",
                                                                   "/v2/student/shop/",
                                                                   "/v2/student/vote",
                                                                   "/v2/student/feedback",
                                                                   "/employee/"};
  for (const auto& part : kNeverQueued)
    if (request->url.find(part) != std::string::npos) return false;
  return true;
}

}  // namespace

bool CustomDioOfflineQueueInterceptor::isQueued(const http::RequestFailure& failure) {
  const auto& request = failure.request();
  return request && request->flag(kQueuedKey);
}

bool CustomDioOfflineQueueInterceptor::isQueued(const std::exception_ptr& failure) {
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const http::RequestFailure& error) {
    return isQueued(error);
  } catch (...) {
    // Only a request failure can have been queued.
  }
  return false;
}

async::Task<std::optional<http::Response>> CustomDioOfflineQueueInterceptor::onError(
    std::shared_ptr<http::Request> request, std::shared_ptr<http::RequestFailure> failure) {
  if (!failure->request()) failure->setRequest(request);
  // Queued only once the row is written: a write that could not be kept (a full disk) is reported
  // as the failure it is, never as queued.
  if (queueable(*failure)) {
    auto id = *request->headers.get("X-Request-ID");
    bool kept = false;
    try {
      co_await _store(std::move(id), std::make_shared<const http::Request>(*request));
      kept = true;
    } catch (const std::exception& error) {
      ui::Logger().warning(std::string("OfflineRequests: failed to save request, it is not kept: ") + error.what());
    }
    if (kept) request->extra[kQueuedKey] = true;
  }
  co_return std::nullopt;
}

// Fails when the row could not be written.
async::Task<void> CustomDioOfflineQueueInterceptor::_store(std::string requestId,
                                                           std::shared_ptr<const http::Request> request) {
  auto [address, query] = splitQuery(request->url);
  std::string path = storedPath(address);
  ui::Logger().debug("OfflineRequests: saving " + request->method + " " + path + " (" + requestId + ")");
  boost::json::object headers;
  for (const auto& [name, value] : request->headers.fields()) headers[name] = value;
  std::optional<std::string> body;
  if (request->body && !request->body->empty()) body = json::write(json::parse(*request->body));
  co_await offline::OfflineStore::instance().saveOfflineRequest(std::move(body), std::move(headers), request->method,
                                                                std::move(path), std::move(query), std::move(requestId));
}

}  // namespace network

namespace offline {

namespace {

bool& busy() {
  static bool flag = false;
  return flag;
}

void queueLog(const std::string& text) { ui::Logger().debug("FlushOfflineQueue: " + text); }

// A row's path joined with the current API address; rows of older files hold the whole address.
std::string replayAddress(const std::string& path, const std::vector<std::string>& bases) {
  if (path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0) return path;
  if (bases.empty()) throw std::runtime_error("All base paths failed.");
  std::string base = bases.front();
  if (!base.empty() && base.back() != '/') base += '/';
  return base + (!path.empty() && path.front() == '/' ? path.substr(1) : path);
}

async::Task<void> replay(QueueReplaySettings settings) {
  if (!OfflineStore::isAvailable()) co_return;
  auto& store = settings.store ? *settings.store : OfflineStore::instance();
  auto client = settings.client ? settings.client : network::appDio();
  async::Clock& clock = settings.clock ? *settings.clock : async::defaultClock();
  const std::vector<std::string> bases = network::requestStamps().apiEndpoints();
  const auto rows = co_await store.offlineRequests();
  for (const auto& row : rows) {
    co_await store.recordOfflineRequestAttempt(row.requestId);
    const std::string n = std::to_string(row.attempts + 1);
    // The try failed: the name for the log line and the text for the row.
    std::optional<std::string> reason;
    std::string text;
    std::optional<int> refused;
    try {
      auto request = std::make_shared<http::Request>();
      request->method = row.method;
      network::Query query;
      for (const auto& [key, value] : row.queryParameters)
        if (value.is_string()) query[std::string(key)] = network::QueryValue(std::string(value.get_string()));
        else query[std::string(key)] = network::QueryValue(json::write(value));
      request->url = network::DioParser::withQuery(replayAddress(row.path, bases), query);
      for (const auto& [name, value] : row.headers)
        if (value.is_string()) request->headers.set(std::string(name), std::string(value.get_string()));
      request->headers.set("X-Request-ID", row.requestId);
      request->headers.set("X-Request-Retry", n);
      if (row.body) {
        // Checked before it is sent: a body that is no JSON fails this try like a failed send.
        request->body = json::write(json::parse(*row.body));
        request->headers.set("Content-Type", "application/json");
      }
      request->receiveTimeout = settings.receiveTimeout;
      co_await client->send(request);
    } catch (const http::RequestFailure& error) {
      const auto status = error.status();
      if (status && *status >= 400 && *status <= 499 && *status != 401 && *status != 403) {
        refused = *status;
      } else {
        reason = std::string(http::failureKindName(error.kind()));
        text = error.what();
      }
    } catch (const std::exception& error) {
      reason = error.what();
      text = error.what();
    }
    if (reason) {
      co_await store.recordOfflineRequestAttempt(row.requestId, text);
      queueLog("Retry #" + n + ": Failed " + row.requestId + " " + row.path + " because of " + *reason);
      continue;
    }
    co_await store.deleteOfflineRequest(row.requestId);
    co_await async::sleepFor(std::chrono::milliseconds(200), clock);
    if (refused)
      queueLog("Retry #" + n + ": Dropped " + row.requestId + " " + row.path + " (" + std::to_string(*refused) + ")");
    else queueLog("Retry #" + n + ": Success " + row.requestId + " " + row.path);
  }
}

}  // namespace

bool offlineQueueReplayRunning() { return busy(); }

async::Task<void> flushOfflineQueue(QueueReplaySettings settings) {
  if (busy()) co_return;
  busy() = true;
  const auto failure = (co_await async::tryAwait(replay(std::move(settings)))).error;
  busy() = false;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace offline
