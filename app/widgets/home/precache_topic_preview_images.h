// Loads the preview pictures of the topics the student studies before the home page shows, so
// that the topic cards show them at once.
#pragma once

#include <cstddef>

#include "platform/async/task.h"
#include "ui/widgets/simple_network_image.h"

namespace provider {
class ApiProvider;
}

namespace home {

// Loads the preview picture of every topic of the learning state's current exam models through
// `source` (default: the shared picture cache), all at once, and completes when every load has
// ended. A picture that fails is skipped. Returns how many pictures loaded.
async::Task<std::size_t> precacheTopicPreviewImages(provider::ApiProvider& provider,
                                                    ui::PictureSource source = ui::networkPictureSource());

}  // namespace home
