/*
 * Reads the help configuration from the asset bundle, loads the articles it lists and keeps the
 * joined result under the one language key. loadConfig drives the path: it asks getConfig for a
 * stored result and otherwise awaits _read, which starts one _loadArticle task per distinct id and
 * rebuilds the categories from what arrived. An article that fails is left out, while a
 * configuration that fails leaves nothing stored. Listeners are told after the store, so they find
 * the new state.
 */
#include "provider/help/help_notifier.h"

#include <glib.h>

#include <boost/json/value.hpp>

#include <set>
#include <vector>

#include "platform/json/json.h"
#include "ui/log/logger.h"
#include "utils/assets/asset_bundle.h"

namespace provider {

HelpNotifier::HelpNotifier(assets::AssetBundle& bundle) : _bundle(bundle) {}

std::string HelpNotifier::configAsset() { return std::string("assets/help/") + kLanguage + "/config.json"; }

std::string HelpNotifier::articleAsset(const std::string& id) {
  return std::string("assets/help/") + kLanguage + "/" + id + ".md";
}

std::shared_ptr<const HelpConfig> HelpNotifier::getConfig() const {
  auto found = _configs.find(kLanguage);
  return found == _configs.end() ? nullptr : found->second;
}

async::Task<std::shared_ptr<const HelpArticle>> HelpNotifier::_loadArticle(assets::AssetBundle* bundle, std::string id) {
  const std::string asset = articleAsset(id);
  try {
    // The bundle refuses keys that would leave it ("..", absolute), so an id cannot name
    // another file.
    const std::string text = co_await bundle->loadString(asset);
    // With an explicit length GLib also rejects text that contains a zero byte. The throw lands in
    // the handler below, so the article becomes null like one that could not be read.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) throw HelpFormatError("not UTF-8 text");
    co_return std::make_shared<const HelpArticle>(HelpArticle::parse(id, text));
  } catch (const std::exception& error) {
    ui::Logger().debug("Failed to load article: " + asset + ", error: " + error.what());
  }
  co_return nullptr;
}

async::Task<std::shared_ptr<const HelpConfig>> HelpNotifier::_read() {
  // Taken before the first suspension: everything after it works on locals and static methods, so
  // _read does not touch the notifier once it has waited.
  assets::AssetBundle* bundle = &_bundle;
  const std::string text = co_await bundle->loadString(configAsset());
  const boost::json::value document = json::parse(text);
  if (!document.is_object())
    throw HelpFormatError(std::string("the configuration is ") + json::kindName(document) + ", not an object");
  const HelpConfigJson read = HelpConfigJson::fromJson(document.get_object());

  // Each article once, however many categories list it.
  std::vector<std::string> ids;
  // The set answers whether an id is new, the vector keeps the order of first mention: [a, b] and
  // [b, c] give a, b, c. Position i in `ids` must stay matched to position i in `loads`.
  std::set<std::string> seen;
  for (const auto& category : read.categories)
    for (const auto& id : category.items)
      if (seen.insert(id).second) ids.push_back(id);

  std::vector<async::Task<std::shared_ptr<const HelpArticle>>> loads;
  loads.reserve(ids.size());
  for (const auto& id : ids) loads.push_back(_loadArticle(bundle, id));
  // All loads are started before the first is awaited, so they overlap instead of running one
  // after another.
  for (auto& load : loads) load.start();
  std::map<std::string, std::shared_ptr<const HelpArticle>> articles;
  for (std::size_t i = 0; i < loads.size(); ++i) {
    auto article = co_await std::move(loads[i]);
    if (article) articles[ids[i]] = std::move(article);
  }

  auto config = std::make_shared<HelpConfig>();
  for (const auto& category : read.categories) {
    HelpCategoryConfig shown;
    shown.title = category.title;
    shown.icon = helpCategoryIconOf(category.icon);
    // Ids without a loaded article are skipped, and an article listed in two categories is shared
    // by both. A category left with no article is dropped.
    for (const auto& id : category.items)
      if (auto found = articles.find(id); found != articles.end()) shown.articles.push_back(found->second);
    if (!shown.articles.empty()) config->categories.push_back(std::move(shown));
  }
  co_return config;
}

async::Task<void> HelpNotifier::loadConfig(std::string) {
  if (!getConfig()) {
    // The guard is a local of the coroutine, so it can still be asked after the wait whether the
    // notifier exists; the members may be touched only after that check.
    auto alive = _liveness.guard();
    std::shared_ptr<const HelpConfig> config;
    try {
      config = co_await _read();
    } catch (const std::exception& error) {
      ui::Logger().debug(std::string("Failed to load help config: ") + error.what());
    }
    if (!alive) co_return;
    if (config) _configs[kLanguage] = std::move(config);
  }
  notifyListeners();
}

HelpNotifier& helpProvider() {
  static HelpNotifier* notifier = new HelpNotifier(assets::rootBundle());
  return *notifier;
}

}  // namespace provider
