// The program's one image file cache: pictures by web address, kept as files so that questions,
// topic previews and signatures show without a connection. Downloads go through a plain client
// (no interceptors, so no credentials travel to picture hosts), at most ten at a time; requests
// for one address while it downloads share that download. Entries stay until the cache holds
// more than its file limit; then the least recently used leave first.
//
// On a public-learning computer nothing may stay on disk: there the cache keeps the pictures in
// memory only (within a byte limit) and never reads or writes its folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/async/main_context.h"
#include "platform/async/one_shot.h"
#include "platform/async/task.h"
#include "platform/http/http_client.h"

namespace network {

class ImageCacheManager {
 public:
  struct Options {
    std::string directory;  // files and the index, "imageCache.json"
    std::size_t maxFiles = 8000;
    std::size_t maxConcurrent = 10;
    std::size_t maxBodyBytes = std::size_t(32) << 20;
    // Held at most in memory-only mode; the least recently used leave first.
    std::size_t maxMemoryBytes = std::size_t(64) << 20;
  };

  // The shared cache under the application-support directory, made on first use.
  static ImageCacheManager& instance();

  explicit ImageCacheManager(Options options, std::shared_ptr<http::Transport> transport = nullptr);
  ImageCacheManager(const ImageCacheManager&) = delete;
  ImageCacheManager& operator=(const ImageCacheManager&) = delete;
  ~ImageCacheManager();

  // The file of the address, downloaded and stored when missing. Only http and https addresses
  // are taken (std::invalid_argument otherwise); a failed download fails with the client's
  // RequestFailure and stores nothing. In memory-only mode there are no files
  // (std::logic_error).
  async::Task<std::string> getSingleFile(std::string url);
  // The picture's bytes, from the cache or downloaded and kept, in either mode. Fails as above,
  // and with std::runtime_error when a stored file cannot be read.
  async::Task<std::string> getBytes(std::string url);
  // Downloads and keeps the picture when it is missing, in either mode.
  async::Task<void> precache(std::string url);
  // The stored file of the address, without any download; none in memory-only mode.
  std::optional<std::string> cachedFile(const std::string& url);
  std::size_t size() const { return _entries.size(); }

  // From now on pictures are kept in memory only and the folder is left alone; what was cached
  // before is forgotten (and read again when the mode is switched off).
  void setMemoryOnly(bool memoryOnly);
  bool memoryOnly() const { return _memoryOnly; }

 private:
  struct Entry {
    std::string file;
    std::int64_t lastUsed = 0;                           // a counter, not a time: only the order matters
    std::shared_ptr<const std::string> bytes = nullptr;  // memory-only mode
  };
  struct Download {
    std::deque<std::shared_ptr<async::OneShot>> waiters;
    std::optional<std::string> file;
    std::shared_ptr<const std::string> bytes;
    std::exception_ptr error;
  };

  // The finished download of the address (a running one is shared); throws its failure.
  async::Task<std::shared_ptr<Download>> _fetch(std::string url);
  async::Task<void> _download(std::string url, std::shared_ptr<Download> shared);
  // The request, the slot and the store of one download; `_download` keeps its outcome.
  async::Task<void> _load(std::string url, std::shared_ptr<Download> shared);
  std::shared_ptr<const std::string> _cachedBytes(const std::string& url);
  async::Task<void> _takeSlot();
  void _releaseSlot();
  void _touch(Entry& entry) { entry.lastUsed = ++_clock; }
  void _evict();
  void _loadIndex();
  // Writes the index now; the timed saves write it on a worker thread, so that no frame waits for
  // the disk. Whichever write is newer wins, in whatever order the two end.
  void _saveIndex();
  async::Task<void> _saveIndexOnWorker();
  void _scheduleSave();
  struct IndexWrites;

  Options _options;
  http::HttpClient _client;
  std::unordered_map<std::string, Entry> _entries;
  std::map<std::string, std::shared_ptr<Download>> _downloads;
  std::size_t _running = 0;
  std::deque<std::shared_ptr<async::OneShot>> _slotWaiters;
  std::int64_t _clock = 0;
  bool _memoryOnly = false;
  std::size_t _memoryBytes = 0;
  unsigned _saveSource = 0;
  std::shared_ptr<IndexWrites> _indexWrites;
  async::Liveness _liveness;
};

}  // namespace network
