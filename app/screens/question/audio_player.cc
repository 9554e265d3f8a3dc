/*
 * Plays clips through libmpv, or stands in with a player that does nothing. Commands go to mpv
 * asynchronously, so play and stop return without waiting for the clip. A reader thread turns
 * mpv's events into small posts, and the main loop applies them and calls onStarted and
 * onCompleted. The length and the pending start belong to the main loop alone, which is why they
 * need no lock; play has to be called there too.
 */
#include "screens/question/audio_player.h"

#include <glib.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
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

// mpv's events are read on a thread of the player's own as they come, so a clip's length is
// taken while the clip is loaded: read once the main loop gets to it, a short clip on a busy
// machine is over and its length gone. What was read is handed to the main loop, where every
// callback runs.
class MpvPlayer : public AudioPlayer {
 public:
  MpvPlayer() {
    if (!_mpv) return;
    _handle = _mpv->create();
    if (!_handle) return;
    // Options go in before initialize, as some have no effect later. With idle on, mpv waits for
    // the next clip instead of quitting when nothing is loaded.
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
    // With the handle back to null the player stays silent: each method returns early, and the
    // destructor has no thread to join.
    if (_mpv->initialize(_handle) < 0) {
      _mpv->terminateDestroy(_handle);
      _handle = nullptr;
      ui::Logger().debug("audio player not available");
      return;
    }
    _mpv->observeProperty(_handle, 0, "duration", MPV_FORMAT_DOUBLE);
    _reader = std::thread([this, alive = std::weak_ptr<char>(_alive)] { _read(alive); });
  }
  // The order matters. Dropping _alive first makes posts still queued on the main loop do nothing;
  // _stopping is set before the wakeup so the reader sees it when its wait ends; the join comes
  // before the handle is destroyed, because the reader uses it. Run this on the main-loop thread,
  // or a post could be applied meanwhile.
  ~MpvPlayer() override {
    if (!_handle) return;
    _alive.reset();
    _stopping = true;
    _mpv->wakeup(_handle);
    _reader.join();
    _mpv->terminateDestroy(_handle);
  }
  void setRate(double rate) override {
    if (_handle) _mpv->setProperty(_handle, "speed", MPV_FORMAT_DOUBLE, &rate);
  }
  void play(const std::string& address) override {
    if (!_handle) return;
    // Otherwise a clip that loads without a length would be announced with that of the clip before
    // it.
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
  enum class Kind { loaded, length, ended };
  struct Happened {
    Kind kind;
    std::optional<std::int64_t> length;
    bool endOfFile = false;
  };
  struct Post {
    MpvPlayer* self;
    std::weak_ptr<char> alive;
    Happened happened;
  };

  // The reader thread: waits for mpv's events and hands over the three it cares for.
  void _read(const std::weak_ptr<char>& alive) {
    while (!_stopping) {
      // Blocks without a time limit. The event's data is valid only until the next wait, so what
      // is needed is copied into Happened.
      mpv_event* event = _mpv->waitEvent(_handle, -1);
      if (event->event_id == MPV_EVENT_SHUTDOWN) break;
      std::optional<Happened> happened;
      if (event->event_id == MPV_EVENT_FILE_LOADED) {
        double seconds = 0;
        happened = Happened{Kind::loaded, std::nullopt, false};
        if (_mpv->getProperty(_handle, "duration", MPV_FORMAT_DOUBLE, &seconds) >= 0)
          happened->length = static_cast<std::int64_t>(seconds * 1000);
      } else if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
        auto* change = static_cast<mpv_event_property*>(event->data);
        // When the duration becomes unavailable, the change comes without a double and is skipped.
        // Seconds become whole milliseconds, so 2.5 gives 2500.
        if (change && change->format == MPV_FORMAT_DOUBLE && change->data && std::string_view(change->name) == "duration")
          happened = Happened{Kind::length, static_cast<std::int64_t>(*static_cast<double*>(change->data) * 1000)};
      } else if (event->event_id == MPV_EVENT_END_FILE) {
        auto* end = static_cast<mpv_event_end_file*>(event->data);
        // A clip that was stopped, replaced or failed also ends, but only reaching its end counts
        // as completed.
        happened = Happened{Kind::ended, std::nullopt, end && end->reason == MPV_END_FILE_REASON_EOF};
      }
      if (!happened) continue;
      auto* post = new Post{this, alive, *happened};
      // Posts of equal priority run in the order they were added, so the events keep theirs. The
      // destroy function frees the post whether or not it was run.
      g_idle_add_full(G_PRIORITY_DEFAULT, &MpvPlayer::_onMainLoop, post, [](gpointer p) { delete static_cast<Post*>(p); });
    }
  }
  static gboolean _onMainLoop(gpointer data) {
    auto* post = static_cast<Post*>(data);
    if (post->alive.lock()) post->self->_apply(post->happened);
    return G_SOURCE_REMOVE;
  }
  // If the clip loads without a length, the start waits: a length of 2500 then calls
  // onStarted(2500), and an end that comes first calls onStarted with none, so the start is still
  // told before the completion. Later length changes are stored without a second start.
  void _apply(const Happened& happened) {
    switch (happened.kind) {
      case Kind::loaded: {
        const std::optional<std::int64_t> length = happened.length ? happened.length : _observedLength;
        // Without a length yet, the start is told once its change event brings it.
        if (length) _started(length);
        else _startPending = true;
        break;
      }
      case Kind::length:
        _observedLength = happened.length;
        if (_startPending) _started(_observedLength);
        break;
      case Kind::ended:
        if (_startPending) _started(std::nullopt);
        if (happened.endOfFile && onCompleted) onCompleted();
        break;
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
  // The reader thread holds a weak reference of its own to it.
  std::shared_ptr<char> _alive = std::make_shared<char>(0);
  std::atomic<bool> _stopping{false};
  std::thread _reader;
};

}  // namespace

// Returns a player even when mpv cannot be used; that one never calls back.
std::unique_ptr<AudioPlayer> makeMpvPlayer() { return std::make_unique<MpvPlayer>(); }
std::unique_ptr<AudioPlayer> makeNullPlayer() { return std::make_unique<NullPlayer>(); }

}  // namespace screens::question
