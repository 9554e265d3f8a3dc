// The assets that ship with the program, addressed by key ("assets/flavor/Logo.png").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/task.h"

namespace assets {

// The key is not among the assets, or is not a plain relative key.
class AssetNotFound : public std::runtime_error {
 public:
  explicit AssetNotFound(const std::string& key) : std::runtime_error("Unable to load asset: \"" + key + "\"") {}
};

// Keys are paths relative to the bundle's data directory; the repository's assets/ folder is
// copied to <bundle>/data/assets, so every key of ours starts with "assets/". Reads run on a
// worker and resume on the main loop.
class AssetBundle {
 public:
  explicit AssetBundle(std::string dataDirectory) : _root(std::move(dataDirectory)) {}

  // Every asset key, in byte order of the key (the manifest's order).
  async::Task<std::vector<std::string>> listAssetKeys() const;
  // Texts are cached for the life of the bundle; bytes are read each time.
  async::Task<std::string> loadString(std::string key);
  async::Task<std::vector<std::uint8_t>> loadBytes(std::string key) const;

  // The file behind a key, or nothing for a key that could leave the data directory (absolute,
  // empty segments, "." or ".."). Does not check existence.
  std::optional<std::string> pathOf(const std::string& key) const;
  // The key of the picture that stands for `key`: `key` itself where its file ships, else our
  // own drawing of the same name with ".svg" in place of the ending where that ships, else
  // `key` (which then fails to load as it would have). Looks at the file system, so call it
  // once per picture shown, not per frame.
  std::string pictureKey(const std::string& key) const;
  const std::string& root() const { return _root; }

 private:
  std::string _root;
  std::map<std::string, std::string> _textCache;
};

// The bundle beside the running executable: <directory of the executable>/data.
AssetBundle& rootBundle();
// Points rootBundle() at another data directory: test programs live outside the bundle, and
// a test that looks at the shipped pictures points it at the bundle's.
void useRootBundleForTesting(const std::string& dataDirectory);

}  // namespace assets
