// The preview pictures of the topics of the student's current exam models, loaded into the image
// file cache before the home page opens, so that its topic cards show at once.
#pragma once

#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/task.h"

namespace learning_algorithm {
class QuestionCalculator;
}

namespace network {
class ImageCacheManager;
}

namespace home {

// The addresses, each once, in the order of the models and their topics.
std::vector<std::string> topicPreviewAddresses(const learning_algorithm::QuestionCalculator& calculator);

// Loads them all at once; completes when all have ended. A picture that fails is skipped.
async::Task<void> precacheTopicPreviewImages(network::ImageCacheManager& cache, std::vector<std::string> addresses);

// The same, but completes at the latest after `limit`; the loads go on in the background.
async::Task<void> precacheTopicPreviewImagesWithin(network::ImageCacheManager& cache, std::vector<std::string> addresses,
                                                   async::Duration limit, async::Clock& clock = async::defaultClock());

}  // namespace home
