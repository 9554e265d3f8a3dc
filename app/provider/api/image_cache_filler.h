// Pre-loads the pictures of all questions into the image file cache, so that questions show
// their pictures without a connection later. Requests within 15 seconds of each other run the
// worker once, with the last list; the worker runs only on an unmetered connection (the
// desktop's wifi or ethernet), one at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "models/models/catalog.h"
#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace provider {

class ImageCacheFiller {
 public:
  static constexpr std::chrono::seconds kDebounce{15};

  // What the connection allows: whether it is up and unmetered. Throws when the platform cannot
  // tell, and the images are then cached anyway.
  using ConnectionCheck = std::function<bool()>;
  // Fetches one image into the image file cache when it is missing there.
  using CacheImage = std::function<async::Task<void>(std::string url)>;

  explicit ImageCacheFiller(async::Clock& clock = async::defaultClock());
  ImageCacheFiller(const ImageCacheFiller&) = delete;
  ImageCacheFiller& operator=(const ImageCacheFiller&) = delete;

  // Restarts the 15 s timer; when it fires the worker runs over `questions`.
  void cacheQuestionImages(std::vector<std::shared_ptr<models::V2Question>> questions);

  bool running() const { return _running; }
  bool pending() const { return _pending; }

  ConnectionCheck connectionCheck;  // default: the GLib network monitor
  CacheImage cacheImage;            // installed with the image file cache; none caches nothing

  // The worker itself, started by the timer.
  async::Task<void> run(std::vector<std::shared_ptr<models::V2Question>> questions);

 private:
  bool _unmeteredConnection();

  async::Timer _timer;
  bool _pending = false;
  bool _running = false;
  async::Liveness _liveness;  // last: gone before the members a running worker uses
};

// Whether the desktop's network is up and not metered (GNetworkMonitor).
bool unmeteredNetwork();

}  // namespace provider
