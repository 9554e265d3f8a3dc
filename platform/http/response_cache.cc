/*
 * Keeps answers to GET requests, as files in a directory or in a map in memory, and serves them
 * back in place of the network. Before a request is sent, the interceptor reads the entry's
 * description and either answers from the store or adds a validator header. A successful answer is
 * then written with its freshness time, while a 304 arrives as a failure and is turned back into
 * the stored answer with a renewed description. File work runs on a worker while the store's lock
 * is held, so operations of one store do not overlap; the memory form needs neither. A body and
 * its later refresh are tied together by bodyStoredAt, which stays the same while storedAt moves
 * on.
 */
#include "platform/http/response_cache.h"

#include <fcntl.h>
#include <glib.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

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

// The file: one line of compact JSON with the entry's description, then the body's bytes. A
// refresh lies beside it in "<key>.meta": the same description with the body it belongs to.
constexpr const char* kSideSuffix = ".meta";
// Unfinished writes are named "<key>.entry.partial-XXXXXX". Their extension is not ".entry", so
// they are not taken for entries, and the cleanup finds them by this part of the name.
constexpr std::string_view kPartial = ".partial-";
// Bounds how much of a file without a newline is read into memory before it is given up as not an
// entry.
constexpr std::size_t kLongestDescription = std::size_t(1) << 20;

// Headers become an array of pairs rather than an object, so their order and repeated names
// survive the round trip.
boost::json::object describe(const CacheEntry& entry) {
  boost::json::array headers;
  for (const auto& [name, value] : entry.headers.fields()) headers.push_back(boost::json::array{name, value});
  return boost::json::object{{"url", entry.url},
                             {"status", entry.status},
                             {"headers", std::move(headers)},
                             {"storedAt", entry.storedAt},
                             {"freshUntil", entry.freshUntil}};
}

// The description alone; none when it does not read.
std::optional<CacheEntry> decodeDescription(std::string_view text, boost::json::object* all = nullptr) {
  boost::json::value meta;
  try {
    meta = json::parse(text);
  } catch (const json::ParseError&) {
    return std::nullopt;
  }
  if (!meta.is_object()) return std::nullopt;
  const auto& object = meta.as_object();
  // The at and as_ calls throw on a missing field or a wrong type, so a damaged description ends
  // in the catch below and counts as no entry.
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
    // An entry file does not record bodyStoredAt: its own storedAt is the time its body was
    // written. applySide later changes storedAt but leaves this one.
    entry.bodyStoredAt = entry.storedAt;
    // Hands over the whole object so that applySide can read the two fields that only a refresh
    // has.
    if (all) *all = object;
    return entry;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Only the last extension is replaced, so "a.b.entry" gives "a.b.meta" and keys with dots keep
// separate refreshes.
fs::path sideFileOf(const fs::path& file) {
  fs::path side = file;
  side.replace_extension(kSideSuffix);
  return side;
}

// The refresh beside an entry, applied when it names the entry's body (its time and length).
void applySide(const fs::path& file, CacheEntry& entry, std::uint64_t bodyBytes) {
  gchar* contents = nullptr;
  gsize length = 0;
  // A missing file is the ordinary case of an entry that has not been refreshed; the entry then
  // stays as read.
  if (!g_file_get_contents(sideFileOf(file).c_str(), &contents, &length, nullptr)) return;
  const std::string text(contents, length);
  g_free(contents);
  boost::json::object all;
  auto refreshed = decodeDescription(text, &all);
  if (!refreshed) return;
  const auto* of = all.if_contains("bodyStoredAt");
  const auto* bytes = all.if_contains("bodyBytes");
  if (!of || !bytes || !of->is_int64() || !bytes->is_int64()) return;
  // Guards against a refresh left over from an earlier body. If the entry was stored at 1000 with
  // 500 bytes, a refresh naming 1000 and 500 applies, while one naming 900 is ignored.
  if (of->as_int64() != entry.storedAt || static_cast<std::uint64_t>(bytes->as_int64()) != bodyBytes) return;
  entry.headers = std::move(refreshed->headers);
  entry.storedAt = refreshed->storedAt;
  entry.freshUntil = refreshed->freshUntil;
}

// Reads the description and, when asked, the body straight into its place: one allocation of the
// body's size, no copies. A body of `storedBodyFrom` bytes or more stays in the file, kept open.
std::optional<CacheEntry> readOnWorker(const fs::path& file, bool withBody = true, std::uint64_t* bodySize = nullptr,
                                       std::size_t storedBodyFrom = SIZE_MAX) {
  // Once open, the descriptor keeps reading the same file even when a new entry is renamed over
  // the path.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  std::string start;
  std::size_t newline = std::string::npos;
  char buffer[16384];
  // Reads in blocks until the first newline, which ends the description. The last block usually
  // holds the beginning of the body too, and that part is kept in start and used below.
  while (newline == std::string::npos) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // The end of the file before any newline means there is no description, so this is not an
    // entry.
    if (got <= 0) return std::nullopt;
    const std::size_t before = start.size();
    start.append(buffer, static_cast<std::size_t>(got));
    // The search begins at the new block because the earlier ones are known to hold no newline.
    const auto found = start.find('\n', before);
    if (found != std::string::npos) newline = found;
    else if (start.size() > kLongestDescription) return std::nullopt;
  }
  auto entry = decodeDescription(std::string_view(start).substr(0, newline));
  if (!entry) return std::nullopt;
  // The size was taken before reading, so it may be smaller than what was read if the file
  // changed. This check keeps the next subtraction from wrapping.
  if (size < newline + 1) return std::nullopt;
  // With the newline at 299 in a file of 1300 bytes, the body is 1300 - 300 = 1000 bytes.
  const std::uint64_t bodyBytes = size - (newline + 1);
  applySide(file, *entry, bodyBytes);
  if (bodySize) *bodySize = bodyBytes;
  if (!withBody) return entry;
  if (bodyBytes >= storedBodyFrom) {
    // The closer closes fd on return, so the StoredBody gets a duplicate of its own to keep and
    // close.
    const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return std::nullopt;
    entry->storedBody = std::make_shared<const StoredBody>(kept, newline + 1, bodyBytes);
    return entry;
  }
  std::string body;
  body.reserve(static_cast<std::size_t>(bodyBytes) + 64);  // room for a parser's padding after the end
  // Growing within the reserved capacity does not move the text, so the room for padding stays
  // behind it.
  body.resize(static_cast<std::size_t>(bodyBytes));
  // The part of the body that came with the description. The limit to body.size() prevents an
  // overrun if the file has grown since its size was taken.
  const std::size_t already = std::min<std::size_t>(start.size() - (newline + 1), body.size());
  std::memcpy(body.data(), start.data() + newline + 1, already);
  std::size_t filled = already;
  while (filled < body.size()) {
    const ssize_t got = ::read(fd, body.data() + filled, body.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;  // the file shrank under us: not this entry
    filled += static_cast<std::size_t>(got);
  }
  entry->body = std::move(body);
  return entry;
}

// Used for the refresh files. The contents are replaced as a whole, so a reader finds either the
// old description or the new one, not a mixture.
void writeOnWorker(const fs::path& file, const std::string& text) {
  GError* error = nullptr;
  if (!g_file_set_contents_full(file.c_str(), text.data(), static_cast<gssize>(text.size()), G_FILE_SET_CONTENTS_CONSISTENT,
                                0600, &error)) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("Cannot store the answer: " + message);
  }
}

// The description line and the body, written to a new file beside the entry and moved over it
// once whole on the disk; the refresh of the body it replaces goes with it.
void writeEntryOnWorker(const fs::path& file, const std::string& description, const std::string& body) {
  // mkostemp replaces the X characters in place, so partial holds the real name afterwards. The
  // file lies in the entry's own directory, which keeps the rename within one file system.
  std::string partial = file.string() + std::string(kPartial) + "XXXXXX";
  const int fd = ::mkostemp(partial.data(), O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::string("Cannot store the answer: ") + std::strerror(errno));
  // The error code is passed by value because close and unlink may change errno before the message
  // is built.
  auto fail = [&](int code) {
    ::close(fd);
    ::unlink(partial.c_str());
    throw std::runtime_error(std::string("Cannot store the answer: ") + std::strerror(code));
  };
  for (const std::string* part : {&description, &body}) {
    std::size_t done = 0;
    while (done < part->size()) {
      // write may take only part of what it is given, so done moves on until the whole part is
      // written.
      const ssize_t wrote = ::write(fd, part->data() + done, part->size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) fail(errno);
      done += static_cast<std::size_t>(wrote);
    }
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the entry's name
  // on a file with missing contents.
  if (::fsync(fd) != 0) fail(errno);
  // A failed close is handled apart from fail, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(partial.c_str());
    throw std::runtime_error(std::string("Cannot store the answer: ") + std::strerror(code));
  }
  if (::rename(partial.c_str(), file.c_str()) != 0) {
    const int code = errno;
    ::unlink(partial.c_str());
    throw std::runtime_error(std::string("Cannot store the answer: ") + std::strerror(code));
  }
  // The old refresh goes only after the rename. If the program stops in between, applySide still
  // rejects it unless it names the new body's time and length.
  std::error_code ignored;
  fs::remove(sideFileOf(file), ignored);
}

// Keys name files inside the store's directory: a key that could name anything else (a path,
// "..", a hidden file) is refused rather than written outside it.
fs::path fileFor(const fs::path& directory, const std::string& key) {
  // For example "3f2a-01" is accepted and becomes "3f2a-01.entry", while "", "..", ".x" and "a/b"
  // are refused.
  const bool plain = !key.empty() && key.front() != '.' && std::all_of(key.begin(), key.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
  });
  if (!plain) throw std::invalid_argument("Not a key of the answer store: " + key);
  return directory / (key + kSuffix);
}

// Entries (with their refreshes) for which `which` holds; refreshes without an entry and writes
// that never finished go too.
void removeWhereOnWorker(const fs::path& directory, const std::function<bool(const fs::path&)>& which) {
  std::error_code error;
  // Paths are gathered first and deleted after the loop, so the directory does not change while it
  // is being listed.
  std::vector<fs::path> doomed;
  for (const auto& item : fs::directory_iterator(directory, error)) {
    const fs::path& path = item.path();
    const std::string name = path.filename().string();
    if (path.extension() == kSuffix) {
      if (which(path)) {
        doomed.push_back(path);
        doomed.push_back(sideFileOf(path));
      }
    } else if (path.extension() == kSideSuffix) {
      fs::path entry = path;
      entry.replace_extension(kSuffix);
      // A refresh without its entry can remain when a removal stops halfway, and nothing else
      // would delete it.
      if (!fs::exists(entry, error)) doomed.push_back(path);
    } else if (name.find(kSuffix + std::string(kPartial)) != std::string::npos) {
      doomed.push_back(path);
    }
  }
  for (const auto& path : doomed) fs::remove(path, error);
}

// Seconds of a "max-age=N" directive; none when absent or malformed.
std::optional<long long> maxAgeOf(const std::string& cacheControl) {
  const std::string text = lower(cacheControl);
  auto at = text.find("max-age=");
  if (at == std::string::npos || (at > 0 && text[at - 1] == '-')) return std::nullopt;  // not "s-max-age"
  at += 8;
  // Accepts the quoted form too: max-age="60" gives 60.
  if (at < text.size() && text[at] == '"') ++at;
  long long value = 0;
  bool digits = false;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    value = value * 10 + (text[at++] - '0');
    digits = true;
    // Stops once the value passes 100 years, 3,153,600,000 seconds. It is then below 32 billion,
    // so the caller's multiplication by 1,000,000 stays within 64 bits.
    if (value > 100LL * 365 * 86400) break;
  }
  if (!digits) return std::nullopt;
  return value;
}

// Gives microseconds since the Unix epoch, the unit of the store's times; a missing or unreadable
// date gives none.
std::optional<async::WallMicros> httpDate(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  GDateTime* parsed = soup_date_time_new_from_http_string(text->c_str());
  if (!parsed) return std::nullopt;
  const auto micros = static_cast<async::WallMicros>(g_date_time_to_unix(parsed)) * 1'000'000;
  g_date_time_unref(parsed);
  return micros;
}

// The header is lowered before the search but the directive is not, so it must be passed in lower
// case.
bool hasDirective(const std::optional<std::string>& cacheControl, std::string_view directive) {
  if (!cacheControl) return false;
  return lower(*cacheControl).find(directive) != std::string::npos;
}

// The answer takes the body over: a large body is never copied on the main thread.
Response responseOf(CacheEntry&& entry) {
  Response response;
  response.status = entry.status;
  // The entry keeps no reason text, so every stored answer gets this one whatever its status.
  response.reason = "OK";
  response.headers = std::move(entry.headers);
  response.body = std::move(entry.body);
  response.storedBody = std::move(entry.storedBody);
  response.fromCache = true;
  return response;
}

}  // namespace

async::Task<std::shared_ptr<CacheStore>> CacheStore::open(std::filesystem::path directory, async::Duration maxStale,
                                                          async::Clock* clock) {
  auto store = std::make_shared<CacheStore>(directory, clock ? *clock : async::defaultClock());
  // The path is captured by value because the lambda runs on a worker.
  auto create = [directory] {
    if (!files::makePrivateDirectory(directory.string()))
      throw std::system_error(errno, std::generic_category(), "Cannot create the answer store " + directory.string());
  };
  co_await async::runOnWorker(std::move(create));
  // Runs after the directory exists and before the store is handed out, so a caller does not see
  // entries already older than maxStale at opening.
  co_await store->deleteOlderThan(store->clock().wallNow() - maxStale.count());
  co_return store;
}

std::shared_ptr<CacheStore> CacheStore::inMemory(async::Clock* clock) {
  auto store = std::make_shared<CacheStore>(std::filesystem::path(), clock ? *clock : async::defaultClock());
  // A set _memory is what switches every operation to the map, past the lock, the worker and the
  // check of the key's characters.
  store->_memory = std::make_shared<std::map<std::string, CacheEntry>>();
  return store;
}

async::Task<std::optional<CacheEntry>> CacheStore::get(std::string key, std::size_t storedBodyFrom) {
  if (_memory) {
    auto found = _memory->find(key);
    if (found == _memory->end()) co_return std::nullopt;
    // The map keeps its entry and the caller gets a copy with the full body; storedBodyFrom
    // applies only to files.
    co_return found->second;
  }
  // The guard lives until the coroutine ends, so the lock covers the worker's read as well.
  auto guard = co_await _lock.lock();
  // fileFor runs here, while the capture is built, so a key it refuses throws before any work
  // reaches the worker.
  auto read = [file = fileFor(_directory, key), storedBodyFrom] {
    return readOnWorker(file, true, nullptr, storedBodyFrom);
  };
  co_return co_await async::runOnWorker(std::move(read));
}

async::Task<std::optional<CacheEntry>> CacheStore::head(std::string key) {
  if (_memory) {
    auto found = _memory->find(key);
    if (found == _memory->end()) co_return std::nullopt;
    CacheEntry entry = found->second;  // a copy of the body too: the memory form holds small answers
    entry.body.clear();
    co_return entry;
  }
  auto guard = co_await _lock.lock();
  // An entry that does not exist or does not read gives none, as in get. The body is not read,
  // only the description and any refresh that applies to it.
  auto read = [file = fileFor(_directory, key)] { return readOnWorker(file, false); };
  co_return co_await async::runOnWorker(std::move(read));
}

async::Task<void> CacheStore::put(std::string key, CacheEntry entry) {
  // Moved into this coroutine's frame, where it stays alive until putBody, which takes it by
  // reference, has finished.
  std::string body = std::move(entry.body);
  co_await putBody(std::move(key), std::move(entry), body);
}

// The body is passed to the worker by reference, not copied, so the caller must keep it alive and
// unchanged until the task ends.
async::Task<void> CacheStore::putBody(std::string key, CacheEntry entry, const std::string& body) {
  // A new body starts a new identity: refreshes made for the body it replaces no longer match.
  entry.bodyStoredAt = entry.storedAt;
  if (_memory) {
    entry.body = body;
    (*_memory)[std::move(key)] = std::move(entry);
    co_return;
  }
  auto guard = co_await _lock.lock();
  entry.body.clear();
  // The newline is what readOnWorker looks for, so the JSON before it must stay on one line.
  std::string description = json::write(describe(entry)) + '\n';
  auto write = [file = fileFor(_directory, key), description = std::move(description), &body] {
    writeEntryOnWorker(file, description, body);
  };
  co_await async::runOnWorker(std::move(write));
}

// Renews the headers and times of an entry without rewriting its body. It does nothing if the
// entry has gone or has been given another body since the caller read it.
async::Task<void> CacheStore::refresh(std::string key, CacheEntry entry) {
  if (_memory) {
    auto found = _memory->find(key);
    if (found == _memory->end() || found->second.bodyStoredAt != entry.bodyStoredAt) co_return;
    found->second.headers = std::move(entry.headers);
    found->second.storedAt = entry.storedAt;
    found->second.freshUntil = entry.freshUntil;
    co_return;
  }
  auto guard = co_await _lock.lock();
  auto write = [file = fileFor(_directory, key), entry = std::move(entry)] {
    std::uint64_t bodyBytes = 0;
    const auto current = readOnWorker(file, false, &bodyBytes);
    // If the caller read a body stored at 1000 and a put at 2000 has replaced it, the times differ
    // and the refresh is dropped. An earlier refresh does not matter, since bodyStoredAt stays the
    // same through it.
    if (!current || current->bodyStoredAt != entry.bodyStoredAt) return;
    boost::json::object side = describe(entry);
    side["url"] = current->url;
    side["status"] = current->status;
    // This time and the length below are what applySide compares before it trusts the refresh for
    // a body.
    side["bodyStoredAt"] = entry.bodyStoredAt;
    side["bodyBytes"] = static_cast<std::int64_t>(bodyBytes);
    writeOnWorker(sideFileOf(file), json::write(side));
  };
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
    // The entry goes first: a refresh left alone is ignored by reads and deleted by the next
    // cleanup. Files that do not exist are no error.
    fs::remove(file, error);
    fs::remove(sideFileOf(file), error);
  };
  co_await async::runOnWorker(std::move(erase));
}

async::Task<void> CacheStore::clear() {
  if (_memory) {
    _memory->clear();
    co_return;
  }
  auto guard = co_await _lock.lock();
  // Only entries, refreshes and partial files are deleted; other files in the directory and the
  // directory itself stay.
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
      auto entry = readOnWorker(file, false);
      // Entries that do not read are deleted too. storedAt already includes an applied refresh, so
      // an entry confirmed recently is kept even if its body is old.
      return !entry || entry->storedAt < storedBefore;
    });
  };
  co_await async::runOnWorker(std::move(erase));
}

// Decides whether an answer may be stored and until when it is fresh. It needs a 2xx status, no
// "no-store" on either side, and either a validator or a freshness time.
Storability storabilityOf(const Headers& requestHeaders, const Response& response, async::WallMicros now) {
  const auto cacheControl = response.headers.get("cache-control");
  if (hasDirective(cacheControl, "no-store") || hasDirective(requestHeaders.get("cache-control"), "no-store")) return {};
  if (response.status < 200 || response.status > 299) return {};
  const bool validators = response.headers.has("etag") || response.headers.has("last-modified");
  std::optional<async::WallMicros> freshUntil;
  if (auto maxAge = cacheControl ? maxAgeOf(*cacheControl) : std::nullopt) {
    // max-age wins over Expires. With max-age=60 the answer is fresh until now plus 60,000,000
    // microseconds.
    freshUntil = now + *maxAge * 1'000'000;
  } else if (auto expires = httpDate(response.headers.get("expires"))) {
    // The lifetime is the distance between the server's own two dates, so a difference between its
    // clock and ours cancels out. Date 12:00 and Expires 12:10 give ten minutes from now; without
    // a Date, Expires is taken as it stands.
    const auto date = httpDate(response.headers.get("date")).value_or(now);
    freshUntil = now + (*expires - date);
  }
  if (!validators && !freshUntil) return {};
  // An answer with only a validator is fresh until now, which means it is stored but must be
  // confirmed before its next use under the standard rules.
  Storability result{true, freshUntil.value_or(now)};
  if (hasDirective(cacheControl, "no-cache")) result.freshUntil = now;
  return result;
}

CacheInterceptor::CacheInterceptor(CacheOptions options) : _options(std::move(options)) {}

// The default key depends on the URL alone, so requests that differ only in headers share an
// entry. Keys from a keyBuilder must pass fileFor when the store is on disk.
std::string CacheInterceptor::keyFor(const Request& request) const {
  return _options.keyBuilder ? _options.keyBuilder(request) : uuidV5(kUrlNamespace, request.url);
}

async::Task<std::optional<Response>> CacheInterceptor::onRequest(std::shared_ptr<Request> request) {
  if (request->method != "GET" || !_options.store) co_return std::nullopt;
  const CachePolicy policy = policyFor(*request);
  // Goes to the network without a validator header, so the server sends a full answer; the old
  // entry stays until onResponse replaces it.
  if (policy == CachePolicy::Refresh) co_return std::nullopt;
  // Such a request also deletes what an earlier one may have stored under the same key.
  if (policy == CachePolicy::NoCache || (_options.neverStore && _options.neverStore(*request))) {
    co_await _options.store->remove(keyFor(*request));
    co_return std::nullopt;
  }
  // The description decides; the body is read only to be served.
  auto entry = co_await _options.store->head(keyFor(*request));
  if (!entry) co_return std::nullopt;
  const auto now = _options.store->clock().wallNow();
  // CacheFirst serves an entry whatever its age. Otherwise freshUntil must lie after now, so an
  // entry stored with freshUntil equal to its storing time is not fresh.
  if (policy == CachePolicy::CacheFirst || entry->freshUntil > now) {
    auto whole = co_await _options.store->get(keyFor(*request), request->storedBodyFrom);
    if (whole) co_return responseOf(std::move(*whole));
    // The lock is free between head and get, so the entry may have gone meanwhile; the request
    // then goes to the network.
    co_return std::nullopt;
  }
  // The entry is stale, so the server is asked to confirm it. One validator is sent, the ETag
  // before the dates, and an entry with none of them leads to a plain request.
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
  // An answer that came from the store is not stored again, which would give an old body a new
  // storing time.
  if (request->method != "GET" || !_options.store || response->fromCache) co_return;
  if (policyFor(*request) == CachePolicy::NoCache || (_options.neverStore && _options.neverStore(*request))) co_return;
  // One reading of the clock serves as both the storing time and the start of the freshness
  // period.
  const auto now = _options.store->clock().wallNow();
  const Storability storability = storabilityOf(request->headers, *response, now);
  if (!storability.storable) co_return;
  // The body goes to the disk from the answer itself, which outlives the write.
  CacheEntry entry{request->url, response->status, response->headers, {}, now, storability.freshUntil};
  co_await _options.store->putBody(keyFor(*request), std::move(entry), response->body);
}

async::Task<std::optional<Response>> CacheInterceptor::onError(std::shared_ptr<Request> request,
                                                               std::shared_ptr<RequestFailure> failure) {
  co_return co_await standardOnError(std::move(request), std::move(failure));
}

async::Task<std::optional<Response>> CacheInterceptor::standardOnError(std::shared_ptr<Request> request,
                                                                       std::shared_ptr<RequestFailure> failure) {
  if (request->method != "GET" || !_options.store) co_return std::nullopt;
  const CachePolicy policy = policyFor(*request);
  // A cancelled request must stay failed. Refresh is not excluded here, so such a request may
  // still get the stored answer when the network fails.
  if (policy == CachePolicy::NoCache || failure->kind() == FailureKind::Cancelled) co_return std::nullopt;
  const std::string key = keyFor(*request);
  const auto status = failure->status();
  // A 304 lies outside 200 to 299 and so arrives as a failure. It confirms the stored body, which
  // is served in its place.
  if (status == 304) {
    auto entry = co_await _options.store->get(key, request->storedBodyFrom);
    // Without the entry there is no body to serve, so the failure passes on to the next hook.
    if (!entry) co_return std::nullopt;
    // The 304 carries the current validators and freshness of the stored answer.
    const auto& fresh = failure->response()->headers;
    // Only these five fields are taken over, and only where the 304 has them; the others, such as
    // the content type, still describe the stored body.
    for (const char* name : {"cache-control", "date", "etag", "expires", "last-modified"})
      if (auto value = fresh.get(name)) entry->headers.set(name, *value);
    const auto now = _options.store->clock().wallNow();
    // The freshness is worked out from the stored status and the merged headers, because
    // storabilityOf would turn down the 304 itself.
    Response probe;
    probe.status = entry->status;
    probe.headers = entry->headers;
    entry->storedAt = now;
    entry->freshUntil = storabilityOf(request->headers, probe, now).freshUntil;
    // Only the description is stored again: the body on the disk is the one just served.
    CacheEntry refreshed{entry->url,      entry->status,     entry->headers,     {},
                         entry->storedAt, entry->freshUntil, entry->bodyStoredAt};
    // Moves the entry's contents away, so it has to come after the copy made for the refresh.
    Response answer = responseOf(std::move(*entry));
    co_await _options.store->refresh(key, std::move(refreshed));
    co_return answer;
  }
  // A 4xx or 5xx is the server's own answer and is not hidden behind a stored one. What goes on
  // from here is mainly failures without a status, such as a lost connection.
  if (status && *status >= 400 && *status <= 599) co_return std::nullopt;
  auto entry = co_await _options.store->get(key, request->storedBodyFrom);
  if (!entry) co_return std::nullopt;
  if (entry->storedAt < _options.store->clock().wallNow() - _options.maxStale.count()) co_return std::nullopt;
  co_return responseOf(std::move(*entry));
}

}  // namespace http
