// The program's one image file cache: pictures by web address, kept as files so that questions,
// topic previews and signatures show without a connection. Downloads go through a plain client
// (no interceptors, so no credentials travel to picture hosts), at most ten at a time; requests
// for one address while it downloads share that download. Entries stay until the cache holds
// more than its file limit; then the least recently used leave first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/async/one_shot.h"
#include "platform/async/task.h"
#include "platform/http/http_client.h"

namespace network {

class ImageCacheManager {
 public:
  struct Options {
    std::string directory;           // files and the index, "imageCache.json"
    std::size_t maxFiles = 8000;
    std::size_t maxConcurrent = 10;
    std::size_t maxBodyBytes = std::size_t(32) << 20;
  };

  // The shared cache under the application-support directory, made on first use.
  static ImageCacheManager& instance();

  explicit ImageCacheManager(Options options, std::shared_ptr<http::Transport> transport = nullptr);
  ImageCacheManager(const ImageCacheManager&) = delete;
  ImageCacheManager& operator=(const ImageCacheManager&) = delete;
  ~ImageCacheManager();

  // The file of the address, downloaded and stored when missing. Only http and https addresses
  // are taken (std::invalid_argument otherwise); a failed download fails with the client's
  // RequestFailure and stores nothing.
  async::Task<std::string> getSingleFile(std::string url);
  // The stored file of the address, without any download.
  std::optional<std::string> cachedFile(const std::string& url);
  std::size_t size() const { return _entries.size(); }

 private:
  struct Entry {
    std::string file;
    std::int64_t lastUsed = 0;  // a counter, not a time: only the order matters
  };
  struct Download {
    std::deque<std::shared_ptr<async::OneShot>> waiters;
    std::optional<std::string> file;
    std::exception_ptr error;
  };

  async::Task<std::string> _download(std::string url, std::shared_ptr<Download> shared);
  async::Task<void> _takeSlot();
  void _releaseSlot();
  void _touch(Entry& entry) { entry.lastUsed = ++_clock; }
  void _evict();
  void _loadIndex();
  void _saveIndex() const;
  void _scheduleSave();

  Options _options;
  http::HttpClient _client;
  std::unordered_map<std::string, Entry> _entries;
  std::map<std::string, std::shared_ptr<Download>> _downloads;
  std::size_t _running = 0;
  std::deque<std::shared_ptr<async::OneShot>> _slotWaiters;
  std::int64_t _clock = 0;
  unsigned _saveSource = 0;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace network
