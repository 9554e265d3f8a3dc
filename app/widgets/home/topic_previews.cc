/*
 * Collects the preview addresses from the calculator's exam models and loads them side by side
 * into the image cache. Each load handles its own failure, so waiting for the whole group does not
 * stop at one bad picture. The limited variant races the group against a timer through one shared
 * signal.
 */
#include "widgets/home/topic_previews.h"

#include <memory>
#include <set>

#include "models/models/communication.h"
#include "platform/async/one_shot.h"
#include "platform/async/timer.h"
#include "ui/log/logger.h"
#include "utils/learning_algorithm/question_calculator.h"
#include "utils/network/image_cache_manager.h"

namespace home {

namespace {

const ui::Logger kTopicPreviewsLog("topic_previews");

// Takes the address by value, so the suspended task owns its text.
async::Task<void> loadOne(network::ImageCacheManager& cache, std::string address) {
  try {
    co_await cache.precache(address);
  } catch (const std::exception& error) {
    kTopicPreviewsLog.debug("Topic preview not loaded: " + std::string(error.what()));
  }
}

}  // namespace

std::vector<std::string> topicPreviewAddresses(const learning_algorithm::QuestionCalculator& calculator) {
  std::vector<std::string> addresses;
  std::set<std::string> seen;
  for (const auto& model : calculator.examModels()) {
    for (const auto& topic : learning_algorithm::topics(*model)) {
      if (!topic->previewImage || topic->previewImage->url.empty()) continue;
      if (seen.insert(topic->previewImage->url).second) addresses.push_back(topic->previewImage->url);
    }
  }
  return addresses;
}

async::Task<void> precacheTopicPreviewImages(network::ImageCacheManager& cache, std::vector<std::string> addresses) {
  std::vector<async::Task<void>> loads;
  for (auto& address : addresses) {
    loads.push_back(loadOne(cache, std::move(address)));
    // Started here, before the first wait below, so the total wait follows the slowest load and
    // not the sum of them.
    loads.back().start();
  }
  for (auto& load : loads) co_await std::move(load);
}

// With a limit of 3 seconds and loads that need 5, this completes after 3 and the loads run on;
// `cache` must therefore outlive them, not just this call.
async::Task<void> precacheTopicPreviewImagesWithin(network::ImageCacheManager& cache, std::vector<std::string> addresses,
                                                   async::Duration limit, async::Clock& clock) {
  auto done = std::make_shared<async::OneShot>();
  // The lambda captures nothing and gets its values as parameters, which live in the coroutine's
  // frame; captures would be gone with the temporary lambda.
  async::spawn([](network::ImageCacheManager& cache, std::vector<std::string> addresses,
                  std::shared_ptr<async::OneShot> done) -> async::Task<void> {
    co_await precacheTopicPreviewImages(cache, std::move(addresses));
    done->fire();
  }(cache, std::move(addresses), done));
  async::Timer limitTimer(clock);
  // No timer is needed if the loads ended without suspending.
  if (!done->fired()) limitTimer.start(limit, [done] { done->fire(); });
  co_await async::untilFired(done);
}

}  // namespace home
