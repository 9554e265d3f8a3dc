#include "utils/assets/asset_bundle.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/async/gio_async.h"

namespace assets {

namespace {

void collectOnWorker(const std::string& dir, const std::string& prefix, std::vector<std::string>& out) {
  GDir* handle = g_dir_open(dir.c_str(), 0, nullptr);
  if (!handle) return;
  while (const char* name = g_dir_read_name(handle)) {
    std::string path = dir + "/" + name;
    std::string key = prefix.empty() ? name : prefix + "/" + name;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK)) continue;  // nothing outside the bundle
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
      collectOnWorker(path, key, out);
    } else if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) {
      out.push_back(key);
    }
  }
  g_dir_close(handle);
}

// Walks `key` below `root` one name at a time without following a symbolic link anywhere
// (as the listing skips them), so that no key reads a file outside the bundle.
std::optional<std::vector<std::uint8_t>> readOnWorker(const std::string& root, const std::string& key) {
  int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return std::nullopt;
  size_t start = 0;
  for (;;) {
    size_t slash = key.find('/', start);
    std::string name = key.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (slash == std::string::npos ? 0 : O_DIRECTORY);
    int next = ::openat(dir, name.c_str(), flags);
    ::close(dir);
    if (next < 0) return std::nullopt;
    dir = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  struct stat st;
  if (::fstat(dir, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(dir);
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[16384];
  for (;;) {
    ssize_t n = ::read(dir, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(dir);
      if (n < 0) return std::nullopt;
      return out;
    }
    out.insert(out.end(), buffer, buffer + n);
  }
}

}  // namespace

std::optional<std::string> AssetBundle::pathOf(const std::string& key) const {
  if (key.empty() || key.front() == '/') return std::nullopt;
  size_t start = 0;
  while (start <= key.size()) {
    size_t end = key.find('/', start);
    if (end == std::string::npos) end = key.size();
    std::string_view segment(key.data() + start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    start = end + 1;
  }
  return _root + "/" + key;
}

std::string AssetBundle::pictureKey(const std::string& key) const {
  auto shipped = [this](const std::string& candidate) {
    auto path = pathOf(candidate);
    return path && g_file_test(path->c_str(), G_FILE_TEST_IS_REGULAR);
  };
  if (shipped(key)) return key;
  const auto slash = key.rfind('/');
  const auto dot = key.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return key;
  std::string drawing = key.substr(0, dot) + ".svg";
  return shipped(drawing) ? drawing : key;
}

async::Task<std::vector<std::string>> AssetBundle::listAssetKeys() const {
  auto list = [root = _root] {
    std::vector<std::string> keys;
    collectOnWorker(root, "", keys);
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  co_return co_await async::runOnWorker(std::move(list));
}

async::Task<std::vector<std::uint8_t>> AssetBundle::loadBytes(std::string key) const {
  if (!pathOf(key)) throw AssetNotFound(key);
  auto read = [root = _root, key] { return readOnWorker(root, key); };
  auto bytes = co_await async::runOnWorker(std::move(read));
  if (!bytes) throw AssetNotFound(key);
  co_return std::move(*bytes);
}

async::Task<std::string> AssetBundle::loadString(std::string key) {
  if (auto it = _textCache.find(key); it != _textCache.end()) co_return it->second;
  auto bytes = co_await loadBytes(key);
  std::string text(bytes.begin(), bytes.end());
  _textCache[key] = text;
  co_return text;
}

AssetBundle& rootBundle() {
  static AssetBundle bundle = [] {
    gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
    gchar* dir = g_path_get_dirname(exe ? exe : ".");
    std::string root = std::string(dir) + "/data";
    g_free(dir);
    g_free(exe);
    return AssetBundle(root);
  }();
  return bundle;
}

void useRootBundleForTesting(const std::string& dataDirectory) { rootBundle() = AssetBundle(dataDirectory); }

}  // namespace assets
