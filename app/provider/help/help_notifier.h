// The help centre's state: the configuration and articles read once from the assets, kept for
// the life of the program. Only German help exists, so every language loads the key "de".
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/change_notifier.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "provider/help/help_config.h"

namespace assets {
class AssetBundle;
}

namespace provider {

class HelpNotifier : public async::ChangeNotifier {
 public:
  static constexpr const char* kLanguage = "de";

  // `bundle` must outlive the notifier.
  explicit HelpNotifier(assets::AssetBundle& bundle);

  // Reads the configuration and all its articles (side by side) unless they are stored
  // already, then tells the watchers, also when reading failed (nothing is stored then, and a
  // later call tries again). `language` is ignored.
  async::Task<void> loadConfig(std::string language);
  // The stored configuration, or null while none is loaded.
  std::shared_ptr<const HelpConfig> getConfig() const;

  static std::string configAsset();                        // "assets/help/de/config.json"
  static std::string articleAsset(const std::string& id);  // "assets/help/de/<id>.md"

 private:
  static async::Task<std::shared_ptr<const HelpArticle>> _loadArticle(assets::AssetBundle* bundle, std::string id);
  async::Task<std::shared_ptr<const HelpConfig>> _read();

  assets::AssetBundle& _bundle;
  std::map<std::string, std::shared_ptr<const HelpConfig>> _configs;
  async::Liveness _liveness;
};

// The program's one help centre, over the bundle beside the executable.
HelpNotifier& helpProvider();

}  // namespace provider
