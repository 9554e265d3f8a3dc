#include "widgets/home/precache_topic_preview_images.h"

#include "provider/api/api_provider.h"
#include "widgets/home/topic_previews.h"
#include "utils/network/image_cache_manager.h"

namespace home {

// The loading itself is the data fetcher's, which also bounds the wait before the home page.
async::Task<void> precacheTopicPreviewImages(provider::ApiProvider& provider, network::ImageCacheManager& cache) {
  return precacheTopicPreviewImages(cache, topicPreviewAddresses(provider.questionCalculator));
}

async::Task<void> precacheTopicPreviewImages(provider::ApiProvider& provider) {
  return precacheTopicPreviewImages(provider, network::ImageCacheManager::instance());
}

}  // namespace home
