#include "widgets/home/precache_topic_preview_images.h"

#include <memory>
#include <set>
#include <string>

#include <glibmm/error.h>

#include "platform/async/one_shot.h"
#include "provider/api/api_provider.h"
#include "utils/learning_algorithm/extensions.h"

namespace home {

namespace {

struct Batch {
  std::size_t pending = 0;
  std::size_t loaded = 0;
  std::shared_ptr<async::OneShot> done = std::make_shared<async::OneShot>();
};

async::Task<void> loadOne(ui::PictureSource source, std::string address, std::shared_ptr<Batch> batch) {
  bool ok = false;
  try {
    auto picture = co_await source(address);
    ok = bool(picture);
  } catch (const std::exception&) {
    // A picture that does not load is fetched again when a card shows it.
  } catch (const Glib::Error&) {
    // The same for the picture decoder's failures.
  }
  if (ok) ++batch->loaded;
  if (--batch->pending == 0) batch->done->fire();
}

}  // namespace

async::Task<std::size_t> precacheTopicPreviewImages(provider::ApiProvider& provider, ui::PictureSource source) {
  std::set<std::string> addresses;
  for (const auto& model : provider.questionCalculator.examModels())
    for (const auto& topic : learning_algorithm::topics(*model))
      if (topic->previewImage && !topic->previewImage->url.empty()) addresses.insert(topic->previewImage->url);
  if (addresses.empty() || !source) co_return 0;
  auto batch = std::make_shared<Batch>();
  batch->pending = addresses.size();
  for (const auto& address : addresses) async::spawn(loadOne(source, address, batch));
  co_await async::untilFired(batch->done);
  co_return batch->loaded;
}

}  // namespace home
