/*
 * Waits for requests to settle, then downloads question images one after another in a coroutine.
 * cacheQuestionImages arms the timer, the timer's callback clears _pending and spawns run, and run
 * asks the connection check before it sets _running and starts its loop.
 */
#include "provider/api/image_cache_filler.h"

#include <gio/gio.h>

#include <exception>

#include "models/models/communication.h"
#include "ui/log/logger.h"

namespace provider {

bool unmeteredNetwork() {
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  if (!monitor) throw std::runtime_error("no network monitor");
  return g_network_monitor_get_network_available(monitor) && !g_network_monitor_get_network_metered(monitor);
}

ImageCacheFiller::ImageCacheFiller(async::Clock& clock) : connectionCheck(unmeteredNetwork), _timer(clock) {}

void ImageCacheFiller::cacheQuestionImages(std::vector<std::shared_ptr<models::V2Question>> questions) {
  _timer.cancel();
  _pending = true;
  _timer.start(std::chrono::duration_cast<async::Duration>(kDebounce), [this, questions = std::move(questions)] {
    _pending = false;
    async::spawn(run(questions));
  });
}

bool ImageCacheFiller::_unmeteredConnection() {
  try {
    // With no check installed the connection counts as unmetered.
    return connectionCheck ? connectionCheck() : true;
  } catch (const std::exception& error) {
    ui::Logger().debug(std::string("Connectivity not available, caching images anyway: ") + error.what());
    return true;
  }
}

async::Task<void> ImageCacheFiller::run(std::vector<std::shared_ptr<models::V2Question>> questions) {
  // A run that starts while another is busy ends here, and its list is dropped, not queued.
  if (_running) co_return;
  if (!_unmeteredConnection()) co_return;
  if (_running) co_return;
  _running = true;
  const auto alive = _liveness.guard();
  const std::size_t total = questions.size();
  std::size_t count = 0;
  try {
    for (const auto& question : questions) {
      if (question->image && cacheImage) {
        try {
          co_await cacheImage(question->image->url);
        } catch (const std::exception& error) {
          ui::Logger().debug(std::string("Image cache failed: ") + error.what());
        }
        // The object may be destroyed during the download, so the guard is asked before the loop
        // touches a member again.
        if (!alive) co_return;
      }
      ++count;
      // Questions without an image count too: 2500 questions log at 1000 and 2000, then once as
      // 2500/2500.
      if (count % 1000 == 0) {
        ui::Logger().debug("Image cache worker " + std::to_string(count) + "/" + std::to_string(total));
      }
    }
  } catch (...) {
    _running = false;
    throw;
  }
  ui::Logger().debug("Image cache worker " + std::to_string(total) + "/" + std::to_string(total));
  _running = false;
}

}  // namespace provider
