// The file-backed response cache: GET answers stored one file per key, served under standard
// HTTP freshness rules or a per-request policy, revalidated with ETag and Last-Modified, and
// used as a fallback when the network fails.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/async_lock.h"
#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/http/http_client.h"

namespace http {

struct CacheEntry {
  std::string url;
  int status = 200;
  Headers headers;
  std::string body;
  async::WallMicros storedAt = 0;
  // Served without asking the server until then; at or before storedAt it is always revalidated.
  async::WallMicros freshUntil = 0;
  // When the body was written, as the store read it: a refresh names the body it belongs to.
  async::WallMicros bodyStoredAt = 0;
  // Set instead of `body` when the body was left in the store's file.
  std::shared_ptr<const StoredBody> storedBody{};
};

// One file per key in a directory; a key that is not a plain file name throws
// std::invalid_argument. Reads and writes run on a worker thread, one at a time;
// a write replaces a file atomically, so a reader sees the old entry or the new, never a part.
// A refresh (new validators and dates after a 304) goes to a small side file beside the entry and
// never rewrites the body; it names the body it belongs to, so a refresh left over from an older
// body is ignored. The memory-only form keeps the same entries for the run and writes nothing
// anywhere.
class CacheStore {
 public:
  // Creates the directory and drops the entries stored longer than `maxStale` ago.
  static async::Task<std::shared_ptr<CacheStore>> open(std::filesystem::path directory, async::Duration maxStale,
                                                       async::Clock* clock = nullptr);
  static std::shared_ptr<CacheStore> inMemory(async::Clock* clock = nullptr);

  CacheStore(std::filesystem::path directory, async::Clock& clock) : _directory(std::move(directory)), _clock(clock) {}
  // A missing or unreadable entry is none. A body of `storedBodyFrom` bytes or more is left in
  // the file (CacheEntry::storedBody); the memory-only form always holds the body.
  async::Task<std::optional<CacheEntry>> get(std::string key, std::size_t storedBodyFrom = SIZE_MAX);
  // The same without the body, which stays on the disk.
  async::Task<std::optional<CacheEntry>> head(std::string key);
  async::Task<void> put(std::string key, CacheEntry entry);
  // Stores `entry` with the body read from `body`, which must stay alive and unchanged until the
  // returned task ends: the bytes are written on the worker without a copy.
  async::Task<void> putBody(std::string key, CacheEntry entry, const std::string& body);
  // Replaces headers, storedAt and freshUntil of the entry whose body `entry.bodyStoredAt` names;
  // the body is left as it lies. Nothing happens when the key holds another body or none.
  async::Task<void> refresh(std::string key, CacheEntry entry);
  async::Task<void> remove(std::string key);
  async::Task<void> clear();
  async::Task<void> deleteOlderThan(async::WallMicros storedBefore);
  const std::filesystem::path& directory() const { return _directory; }
  async::Clock& clock() const { return _clock; }
  bool memoryOnly() const { return _memory != nullptr; }

 private:
  std::filesystem::path _directory;
  std::shared_ptr<std::map<std::string, CacheEntry>> _memory;
  async::Clock& _clock;
  async::AsyncLock _lock;
};

struct CacheOptions {
  std::shared_ptr<CacheStore> store;
  CachePolicy policy = CachePolicy::Standard;
  // A stored answer stays usable as a fallback this long.
  async::Duration maxStale = std::chrono::hours(24 * 365);
  // The key of a request, which names its file: letters, digits, '-', '_' and '.', not starting
  // with '.'. The default is the name-based UUID of the URL.
  std::function<std::string(const Request&)> keyBuilder;
  // Requests whose answers are never stored (secrets, credentials), whatever their headers say.
  std::function<bool(const Request&)> neverStore;
};

// Standard cache behaviour as an interceptor. Only GET requests are touched.
class CacheInterceptor : public Interceptor {
 public:
  explicit CacheInterceptor(CacheOptions options);

  async::Task<std::optional<Response>> onRequest(std::shared_ptr<Request> request) override;
  async::Task<void> onResponse(std::shared_ptr<Request> request, std::shared_ptr<Response> response) override;
  async::Task<std::optional<Response>> onError(std::shared_ptr<Request> request,
                                               std::shared_ptr<RequestFailure> failure) override;

  const CacheOptions& options() const { return _options; }
  std::string keyFor(const Request& request) const;
  CachePolicy policyFor(const Request& request) const { return request.cachePolicy.value_or(_options.policy); }

 protected:
  // A 304 is answered with the stored entry, its cache headers refreshed from the 304; other
  // failures without an answer, or with a status outside 400 to 599, fall back to a stored
  // answer younger than maxStale. Cancelled requests are never answered from the store.
  async::Task<std::optional<Response>> standardOnError(std::shared_ptr<Request> request,
                                                       std::shared_ptr<RequestFailure> failure);

 private:
  CacheOptions _options;
};

// Whether an answer may be stored under standard HTTP caching, and until when it is fresh.
struct Storability {
  bool storable = false;
  async::WallMicros freshUntil = 0;
};
Storability storabilityOf(const Headers& requestHeaders, const Response& response, async::WallMicros now);

}  // namespace http
