// A bundle of the real program of a test's own: the launcher copied, its libraries and fonts
// linked, its assets copied with an environment file that names the given server, for the API
// and for the map tiles, as scripts/run does.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace ui_test {

// The bundle at `root`/bundle; returns the path of its launcher.
inline std::filesystem::path makeProgramBundle(const std::filesystem::path& root, const std::filesystem::path& bundle,
                                               const std::string& serverUrl) {
  namespace fs = std::filesystem;
  fs::create_directories(root / "bundle/data");
  fs::copy_file(bundle / "tavik_launcher", root / "bundle/tavik_launcher");
  fs::create_directory_symlink(bundle / "lib", root / "bundle/lib");
  fs::create_directory_symlink(bundle / "data/fonts", root / "bundle/data/fonts");
  fs::copy(bundle / "data/assets", root / "bundle/data/assets", fs::copy_options::recursive);
  std::ofstream(root / "bundle/data/assets/.env") << "BASE_URL=" << serverUrl << "\nMAP_TILE_SERVER=" << serverUrl
                                                  << (serverUrl.ends_with("/") ? "" : "/") << "tiles/{z}/{x}/{y}.png\n";
  return root / "bundle/tavik_launcher";
}

}  // namespace ui_test
