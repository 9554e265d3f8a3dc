/*
 * Keeps downloaded pictures by address, either as files listed in a JSON index or, in memory-only
 * mode, as byte strings with a total size limit. The get methods look in the entry table first and
 * fall back to _fetch, which lets callers for the same address share one download. A download
 * waits for a slot, requests the picture, stores it according to the mode in force when the answer
 * arrives, evicts old entries and then wakes the waiters. The entry table belongs to the main
 * thread; workers only get copies or shared objects. Code resuming after a suspension must check
 * that the manager still exists before touching its members.
 */
#include "utils/network/image_cache_manager.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/async/gio_async.h"
#include "platform/files/private_files.h"
#include "platform/http/uuid.h"
#include <boost/json.hpp>

#include "platform/json/json.h"
#include "ui/log/logger.h"
#include "ui/platform/app_directories.h"

namespace network {

namespace {

const ui::Logger kImageCacheManagerLog("imageCache");
constexpr const char* kIndexName = "imageCache.json";

bool isWebAddress(const std::string& url) {
  const auto colon = url.find("://");
  if (colon == std::string::npos) return false;
  const std::string scheme = url.substr(0, colon);
  return g_ascii_strcasecmp(scheme.c_str(), "http") == 0 || g_ascii_strcasecmp(scheme.c_str(), "https") == 0;
}

// Writes through a temporary file and a rename, so a crash leaves the old file or the new one.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  g_autoptr(GError) error = nullptr;
  if (!g_file_set_contents_full(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error))
    throw std::runtime_error(std::string("Image cache write failed: ") + error->message);
}

// Throws when the file can't be read. The text is copied with its length, so zero bytes inside a
// picture survive, and GLib's buffer is freed on return.
std::shared_ptr<const std::string> readFile(const std::string& path) {
  g_autofree char* bytes = nullptr;
  gsize length = 0;
  g_autoptr(GError) error = nullptr;
  if (!g_file_get_contents(path.c_str(), &bytes, &length, &error))
    throw std::runtime_error(std::string("Image cache read failed: ") + error->message);
  return std::make_shared<const std::string>(bytes, length);
}

}  // namespace

// The index writes of one cache, from the main thread and from workers: numbered as they are
// asked for, and a write older than the last one written is dropped.
struct ImageCacheManager::IndexWrites {
  // Held across the file write as well as the number check, so two writes can't overlap or finish
  // in the wrong order.
  std::mutex mutex;
  std::uint64_t asked = 0;    // main thread only
  std::uint64_t written = 0;  // under the mutex
  void write(std::uint64_t number, const std::filesystem::path& path, const std::string& text) {
    std::lock_guard lock(mutex);
    // If write 5 reaches the disk before write 4 gets the lock, 4 finds written = 5 and returns,
    // leaving the newer index in place.
    if (number <= written) return;
    writeFile(path, text);
    written = number;
  }
};

ImageCacheManager& ImageCacheManager::instance() {
  // Built once, on the first call, and never deleted.
  static auto* shared = new ImageCacheManager(
      Options{(std::filesystem::path(ui::applicationSupportDirectory()) / "imageCache").string()});
  return *shared;
}

ImageCacheManager::ImageCacheManager(Options options, std::shared_ptr<http::Transport> transport)
    : _options(std::move(options)),
      _client(transport ? std::move(transport) : std::make_shared<http::Transport>()),
      _indexWrites(std::make_shared<IndexWrites>()) {
  // The folder is made with the first file: in memory-only mode it never is.
  _loadIndex();
}

ImageCacheManager::~ImageCacheManager() {
  if (_saveSource) {
    // The timer holds a raw pointer to this object, so it must go before the object does. The
    // write it stood for is then done at once, in place.
    g_source_remove(_saveSource);
    _saveIndex();
  }
}

// One index write per second at most: a pre-cache run stores thousands of pictures.
void ImageCacheManager::_scheduleSave() {
  // A pending timer covers later changes too, since the rows are gathered when it fires and not
  // when it is set.
  if (_saveSource) return;
  _saveSource = g_timeout_add_seconds(
      1,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<ImageCacheManager*>(data);
        // Cleared before the save starts: GLib drops this source on return, so the old id must not
        // be removed again, and a change made during the write can set a new timer.
        self->_saveSource = 0;
        async::spawn(self->_saveIndexOnWorker());
        return G_SOURCE_REMOVE;
      },
      this);
}

void ImageCacheManager::setMemoryOnly(bool memoryOnly) {
  if (memoryOnly == _memoryOnly) return;
  if (_saveSource) {
    g_source_remove(_saveSource);
    _saveSource = 0;
    // Must come before the mode flips and the entries are cleared: _saveIndex does nothing in
    // memory-only mode and writes whatever the table holds at that moment.
    if (!_memoryOnly) _saveIndex();
  }
  _memoryOnly = memoryOnly;
  _entries.clear();
  _memoryBytes = 0;
  if (!_memoryOnly) _loadIndex();
}

// A hit also marks the entry as used, which moves it back in the eviction order. The disk is
// checked on each hit because the table alone doesn't prove that the file is still there.
std::optional<std::string> ImageCacheManager::cachedFile(const std::string& url) {
  if (_memoryOnly) return std::nullopt;
  const auto found = _entries.find(url);
  if (found == _entries.end()) return std::nullopt;
  const auto path = std::filesystem::path(_options.directory) / found->second.file;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    // Removed behind our back: forget it, so the next request downloads again.
    _entries.erase(found);
    return std::nullopt;
  }
  _touch(found->second);
  return path.string();
}

// Null means a miss. In file mode the picture is read from disk on each call; a failing read
// throws instead of counting as a miss.
std::shared_ptr<const std::string> ImageCacheManager::_cachedBytes(const std::string& url) {
  if (!_memoryOnly) {
    const auto file = cachedFile(url);
    return file ? readFile(*file) : nullptr;
  }
  const auto found = _entries.find(url);
  if (found == _entries.end()) return nullptr;
  _touch(found->second);
  return found->second.bytes;
}

async::Task<std::string> ImageCacheManager::getSingleFile(std::string url) {
  if (!isWebAddress(url)) throw std::invalid_argument("Image cache takes only http and https addresses");
  if (_memoryOnly) throw std::logic_error("Image cache keeps no files in memory-only mode");
  if (auto file = cachedFile(url)) co_return *file;
  auto done = co_await _fetch(std::move(url));
  // The mode is checked again through the result, since it may have changed while the download was
  // suspended; a download that ended in memory-only mode has bytes but no file.
  if (!done->file) throw std::logic_error("Image cache switched to memory-only mode during the download");
  co_return *done->file;
}

async::Task<std::string> ImageCacheManager::getBytes(std::string url) {
  if (!isWebAddress(url)) throw std::invalid_argument("Image cache takes only http and https addresses");
  if (auto bytes = _cachedBytes(url)) co_return *bytes;
  auto done = co_await _fetch(std::move(url));
  // Bytes are set when the download ended in memory-only mode; otherwise the picture is read back
  // from its file.
  if (done->bytes) co_return *done->bytes;
  co_return *readFile(*done->file);
}

async::Task<void> ImageCacheManager::precache(std::string url) {
  if (!isWebAddress(url)) throw std::invalid_argument("Image cache takes only http and https addresses");
  if (_memoryOnly ? _entries.count(url) != 0 : cachedFile(url).has_value()) co_return;
  co_await _fetch(std::move(url));
}

async::Task<std::shared_ptr<ImageCacheManager::Download>> ImageCacheManager::_fetch(std::string url) {
  // A second caller for an address already on its way queues a one-shot and gets the same result
  // or the same exception as the first.
  if (auto running = _downloads.find(url); running != _downloads.end()) {
    auto shared = running->second;
    auto shot = std::make_shared<async::OneShot>();
    shared->waiters.push_back(shot);
    co_await async::untilFired(shot);
    if (shared->error) std::rethrow_exception(shared->error);
    co_return shared;
  }
  auto shared = std::make_shared<Download>();
  // Registered before the first suspension, so that a request arriving meanwhile finds this
  // download and doesn't start its own.
  _downloads.emplace(url, shared);
  co_await _download(std::move(url), shared);
  co_return shared;
}

async::Task<void> ImageCacheManager::_load(std::string url, std::shared_ptr<Download> shared) {
  // Taken before any suspension, and tested after the request and after the disk write, as the
  // manager may be destroyed during either.
  const auto alive = _liveness.guard();
  co_await _takeSlot();
  auto request = std::make_shared<http::Request>();
  request->url = url;
  request->maxBodyBytes = _options.maxBodyBytes;
  http::Response response;
  try {
    response = co_await _client.send(request);
  } catch (...) {
    // A failed request must give its slot back too, or each failure would lower the number of
    // downloads that can run.
    if (alive) _releaseSlot();
    throw;
  }
  if (!alive) throw std::runtime_error("Image cache closed");
  // Released before the picture is stored, so the limit counts network requests and not disk
  // writes.
  _releaseSlot();
  if (_memoryOnly) {
    auto bytes = std::make_shared<const std::string>(std::move(response.body));
    Entry entry{{}, 0, bytes};
    _touch(entry);
    // A replaced picture leaves the total first: swapping 300 bytes for 500 raises _memoryBytes by
    // 200.
    if (auto old = _entries.find(url); old != _entries.end() && old->second.bytes) _memoryBytes -= old->second.bytes->size();
    _memoryBytes += bytes->size();
    _entries[url] = std::move(entry);
    _evict();
    shared->bytes = std::move(bytes);
  } else {
    // A version 5 UUID depends only on its namespace and name, so the same address gets the same
    // file name each time and a new download replaces the old file.
    const std::string name = http::uuidV5(http::kUrlNamespace, url);
    const auto path = std::filesystem::path(_options.directory) / name;
    auto body = std::make_shared<const std::string>(std::move(response.body));
    // On a worker: the write waits for the disk, and a session's frames must not.
    auto write = [directory = _options.directory, path, body] {
      files::makePrivateDirectory(directory);
      writeFile(path, *body);
    };
    co_await async::runOnWorker(std::move(write));
    if (!alive) throw std::runtime_error("Image cache closed");
    if (_memoryOnly) {
      // Switched meanwhile: the folder is left alone, and this caller gets the bytes.
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
      shared->bytes = std::move(body);
    } else {
      // Entered only after the write succeeded, so a failed write leaves no new entry pointing at
      // a missing file.
      Entry entry{name};
      _touch(entry);
      _entries[url] = entry;
      _evict();
      _scheduleSave();
      shared->file = path.string();
    }
  }
}

async::Task<void> ImageCacheManager::_download(std::string url, std::shared_ptr<Download> shared) {
  const auto alive = _liveness.guard();
  const auto failure = (co_await async::tryAwait(_load(url, shared))).error;
  // Removed before the waiters are woken: one that asks for the address again must not join a
  // finished download. The waiters live in the shared object, so they are woken even if the
  // manager is gone.
  if (alive) _downloads.erase(url);
  shared->error = failure;
  // Resumed here, after the bookkeeping: each waiter reads the shared result.
  while (!shared->waiters.empty()) {
    auto shot = shared->waiters.front();
    shared->waiters.pop_front();
    shot->fire();
  }
  if (failure) std::rethrow_exception(failure);
}

async::Task<void> ImageCacheManager::_takeSlot() {
  // With a limit of 4, the fifth caller queues; when one of the four ends, it passes its slot on
  // and _running stays 4.
  if (_running < _options.maxConcurrent) {
    ++_running;
    co_return;
  }
  auto shot = std::make_shared<async::OneShot>();
  _slotWaiters.push_back(shot);
  // The slot is handed over by the download that ends, so the count stays as it is.
  co_await async::untilFired(shot);
}

void ImageCacheManager::_releaseSlot() {
  if (!_slotWaiters.empty()) {
    auto next = _slotWaiters.front();
    _slotWaiters.pop_front();
    next->fire();
    return;
  }
  // Reached only when nobody waits; lowering the count after a handover would let one download too
  // many start.
  --_running;
}

// Removes the least recently used entries until both limits hold; the byte limit counts only in
// memory-only mode. With maxFiles 3 and five entries, excess is 2 and the two oldest go. In file
// mode the picture's file is deleted as well, and a failed deletion still drops the entry.
void ImageCacheManager::_evict() {
  const bool overBytes = _memoryOnly && _memoryBytes > _options.maxMemoryBytes;
  if (_entries.size() <= _options.maxFiles && !overBytes) return;
  std::vector<std::pair<std::int64_t, std::string>> byAge;
  byAge.reserve(_entries.size());
  for (const auto& [url, entry] : _entries) byAge.emplace_back(entry.lastUsed, url);
  std::sort(byAge.begin(), byAge.end());
  std::size_t excess = _entries.size() > _options.maxFiles ? _entries.size() - _options.maxFiles : 0;
  // The newest picture stays, even when it alone is over the byte limit: it is the one asked for.
  for (std::size_t i = 0; i + 1 < byAge.size(); ++i) {
    if (excess == 0 && !(_memoryOnly && _memoryBytes > _options.maxMemoryBytes)) break;
    const auto found = _entries.find(byAge[i].second);
    if (_memoryOnly) {
      if (found->second.bytes) _memoryBytes -= found->second.bytes->size();
    } else {
      std::error_code ignored;
      std::filesystem::remove(std::filesystem::path(_options.directory) / found->second.file, ignored);
    }
    _entries.erase(found);
    if (excess > 0) --excess;
  }
}

void ImageCacheManager::_loadIndex() {
  const auto path = std::filesystem::path(_options.directory) / kIndexName;
  g_autofree char* text = nullptr;
  gsize length = 0;
  // No index file, as on a first start, simply means an empty cache and is not logged.
  if (!g_file_get_contents(path.c_str(), &text, &length, nullptr)) return;
  try {
    const auto value = json::parse(std::string_view(text, length));
    for (const auto& item : value.as_object().at("entries").as_array()) {
      const auto& row = item.as_object();
      // A missing key or a value of the wrong type throws, and the catch below then discards the
      // rows already read as well.
      Entry entry{std::string(row.at("file").as_string()), row.at("lastUsed").to_number<std::int64_t>()};
      // Only plain names of our own making: an edited index must not point outside the folder.
      if (entry.file.empty() || entry.file.find('/') != std::string::npos || entry.file[0] == '.') continue;
      // Keeps the clock at or above the highest lastUsed read from the index.
      _clock = std::max(_clock, entry.lastUsed);
      _entries[std::string(row.at("url").as_string())] = std::move(entry);
    }
  } catch (const std::exception& error) {
    kImageCacheManagerLog.warning(std::string("Image cache index unreadable, starting empty: ") + error.what());
    _entries.clear();
  }
}

async::Task<void> ImageCacheManager::_saveIndexOnWorker() {
  if (_memoryOnly) co_return;
  boost::json::array rows;
  rows.reserve(_entries.size());
  for (const auto& [url, entry] : _entries)
    rows.push_back(boost::json::object{{"url", url}, {"file", entry.file}, {"lastUsed", entry.lastUsed}});
  // The text is built here, on the main thread, so the worker never reads the entry table. The job
  // shares ownership of the write state and can finish after the manager is gone; nothing after
  // the await touches a member.
  auto write =
      [writes = _indexWrites, number = ++_indexWrites->asked, path = std::filesystem::path(_options.directory) / kIndexName,
       text = json::write(boost::json::object{{"entries", std::move(rows)}})] { writes->write(number, path, text); };
  try {
    co_await async::runOnWorker(std::move(write));
  } catch (const std::exception& error) {
    kImageCacheManagerLog.warning(error.what());
  }
}

// The blocking variant, for the destructor and the mode switch. It takes the next number, so an
// earlier worker write still under way can't overwrite it later. Failures are logged and not
// thrown, as an exception leaving a destructor would end the program.
void ImageCacheManager::_saveIndex() {
  if (_memoryOnly) return;
  boost::json::array rows;
  rows.reserve(_entries.size());
  for (const auto& [url, entry] : _entries)
    rows.push_back(boost::json::object{{"url", url}, {"file", entry.file}, {"lastUsed", entry.lastUsed}});
  try {
    _indexWrites->write(++_indexWrites->asked, std::filesystem::path(_options.directory) / kIndexName,
                        json::write(boost::json::object{{"entries", std::move(rows)}}));
  } catch (const std::exception& error) {
    kImageCacheManagerLog.warning(error.what());
  }
}

}  // namespace network
