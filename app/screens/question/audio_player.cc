#include "screens/question/audio_player.h"

#include <glib.h>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/video/mpv_client.h"
#include "ui/log/logger.h"

namespace screens::question {

namespace {

class NullPlayer : public AudioPlayer {
 public:
  void setRate(double) override {}
  void play(const std::string&) override {}
  void stop() override {}
};

// Events of mpv arrive on its own thread; the wake-up only queues a drain on the main loop,
// where every callback runs.
class MpvPlayer : public AudioPlayer {
 public:
  MpvPlayer() {
    if (!_mpv) return;
    _handle = _mpv->create();
    if (!_handle) return;
    for (auto [name, value] : {std::pair{"config", "no"},
                               {"load-scripts", "no"},
                               {"ytdl", "no"},
                               {"input-default-bindings", "no"},
                               {"terminal", "no"},
                               {"video", "no"},
                               {"osc", "no"},
                               {"load-stats-overlay", "no"},
                               {"load-osd-console", "no"},
                               {"load-auto-profiles", "no"},
                               {"idle", "yes"}})
      _mpv->setOptionString(_handle, name, value);
    if (const char* output = g_getenv("TAVIK_AUDIO_OUTPUT")) _mpv->setOptionString(_handle, "ao", output);
    if (_mpv->initialize(_handle) < 0) {
      _mpv->terminateDestroy(_handle);
      _handle = nullptr;
      ui::Logger().debug("audio player not available");
      return;
    }
    // The length as mpv learns it: read when the load's event is handled, a short clip may be
    // over already and its length gone; the change event keeps the value.
    _mpv->observeProperty(_handle, 0, "duration", MPV_FORMAT_DOUBLE);
    _mpv->setWakeupCallback(_handle, &MpvPlayer::_wakeUp, this);
  }
  ~MpvPlayer() override {
    if (!_handle) return;
    _alive.reset();
    _mpv->setWakeupCallback(_handle, nullptr, nullptr);
    _mpv->terminateDestroy(_handle);
  }
  void setRate(double rate) override {
    if (_handle) _mpv->setProperty(_handle, "speed", MPV_FORMAT_DOUBLE, &rate);
  }
  void play(const std::string& address) override {
    if (!_handle) return;
    _observedLength.reset();
    _startPending = false;
    const char* command[] = {"loadfile", address.c_str(), "replace", nullptr};
    _mpv->commandAsync(_handle, 0, command);
  }
  void stop() override {
    if (!_handle) return;
    const char* command[] = {"stop", nullptr};
    _mpv->commandAsync(_handle, 0, command);
  }

 private:
  struct Wake {
    MpvPlayer* self;
    std::weak_ptr<char> alive;
  };
  static void _wakeUp(void* data) {
    // mpv's thread: only hand over; the events are read on the main loop, and not at all once
    // the player is gone.
    auto* self = static_cast<MpvPlayer*>(data);
    auto* wake = new Wake{self, self->_alive};
    // Always queued, never run here: mpv may call this with its own lock held, on any thread.
    g_idle_add_full(G_PRIORITY_DEFAULT, &MpvPlayer::_onMainLoop, wake, [](gpointer p) { delete static_cast<Wake*>(p); });
  }
  static gboolean _onMainLoop(gpointer data) {
    auto* wake = static_cast<Wake*>(data);
    if (wake->alive.lock()) wake->self->_drain();
    return G_SOURCE_REMOVE;
  }
  void _drain() {
    while (_handle) {
      mpv_event* event = _mpv->waitEvent(_handle, 0);
      if (event->event_id == MPV_EVENT_NONE) break;
      if (event->event_id == MPV_EVENT_FILE_LOADED) {
        double seconds = 0;
        std::optional<std::int64_t> length = _observedLength;
        if (_mpv->getProperty(_handle, "duration", MPV_FORMAT_DOUBLE, &seconds) >= 0)
          length = static_cast<std::int64_t>(seconds * 1000);
        // Without a length yet, the start is told once its change event brings it.
        if (length) _started(length);
        else _startPending = true;
      } else if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
        auto* change = static_cast<mpv_event_property*>(event->data);
        if (change && change->format == MPV_FORMAT_DOUBLE && change->data && std::string_view(change->name) == "duration") {
          _observedLength = static_cast<std::int64_t>(*static_cast<double*>(change->data) * 1000);
          if (_startPending) _started(_observedLength);
        }
      } else if (event->event_id == MPV_EVENT_END_FILE) {
        if (_startPending) _started(std::nullopt);
        auto* end = static_cast<mpv_event_end_file*>(event->data);
        if (end && end->reason == MPV_END_FILE_REASON_EOF && onCompleted) onCompleted();
      }
    }
  }

  void _started(std::optional<std::int64_t> length) {
    _startPending = false;
    if (onStarted) onStarted(length);
  }

  const video::MpvClient* _mpv = video::mpvClient();
  mpv_handle* _handle = nullptr;
  std::optional<std::int64_t> _observedLength;
  bool _startPending = false;
  std::shared_ptr<char> _alive = std::make_shared<char>(0);
};

}  // namespace

std::unique_ptr<AudioPlayer> makeMpvPlayer() { return std::make_unique<MpvPlayer>(); }
std::unique_ptr<AudioPlayer> makeNullPlayer() { return std::make_unique<NullPlayer>(); }

}  // namespace screens::question
