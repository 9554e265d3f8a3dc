// Loads the preview pictures of the topics the student studies into the image file cache before
// the home page shows, so that the topic cards show them at once.
#pragma once

#include "platform/async/task.h"

namespace provider {
class ApiProvider;
}

namespace network {
class ImageCacheManager;
}

namespace home {

// The preview picture of every topic of the learning state's current exam models, each address
// once, all at once; completes when every load has ended. A picture that fails is skipped.
async::Task<void> precacheTopicPreviewImages(provider::ApiProvider& provider, network::ImageCacheManager& cache);
async::Task<void> precacheTopicPreviewImages(provider::ApiProvider& provider);

}  // namespace home
