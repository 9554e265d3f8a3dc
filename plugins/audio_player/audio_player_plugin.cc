/*
 * Plays one sound at a time from a web address through libmpv. Each known method first calls
 * ensure(), which loads the library and creates the player when there is none yet, and then sends
 * it a command or a property. Playback runs on the library's own threads, so success for "play"
 * means that the command was queued, not that the sound was heard. Later playback errors reach
 * only the log, by way of wakeup() and drain().
 */
#include "audio_player_plugin.h"

#include "mpv_library.h"

#include "engine/plugin_support.h"

namespace {

// One audio-only player for short sounds and spoken texts. The media library runs its own
// worker; its events are drained on the main loop.
class AudioPlayer {
 public:
  // Leaves _handle set only when the player is ready, so a call after a failure starts again from
  // create(). command() and setVolume() use both fields unchecked: ensure() must have returned
  // true before them.
  bool ensure(std::string* error) {
    if (_handle) return true;
    _mpv = media::mpvLibrary();
    if (!_mpv) {
      *error = "the media library is not installed";
      return false;
    }
    _handle = _mpv->create();
    if (!_handle) {
      *error = "the media library could not be created";
      return false;
    }
    // No user configuration, scripts or downloaders: only the URLs we pass are played.
    const char* options[][2] = {
        {"config", "no"}, {"load-scripts", "no"},          {"ytdl", "no"}, {"video", "no"}, {"terminal", "no"},
        {"idle", "yes"},  {"input-default-bindings", "no"}};
    // Options go in before initialize(), which already acts on some of them, such as config and
    // load-scripts. With idle the player stays alive while it has nothing to play.
    for (auto& o : options) _mpv->set_option_string(_handle, o[0], o[1]);
    if (_mpv->initialize(_handle) < 0) {
      _mpv->terminate_destroy(_handle);
      // Without this reset the next ensure() would return true for a destroyed player.
      _handle = nullptr;
      *error = "the media library could not be initialised";
      return false;
    }
    _mpv->set_wakeup_callback(_handle, &AudioPlayer::wakeup, this);
    return true;
  }

  // Returns at once; a negative result means that the command was not accepted. The 0 is a reply
  // id, which drain() does not look at.
  int command(const char* const* args) { return _mpv->command_async(_handle, 0, const_cast<const char**>(args)); }

  // Scales to mpv's percentage: 0.25 becomes 25, and 1 becomes 100, the unamplified level. The
  // property belongs to the player, so it also applies to later sounds.
  int setVolume(double volume) {
    double percent = volume * 100.0;
    return _mpv->set_property(_handle, "volume", MPV_FORMAT_DOUBLE, &percent);
  }

 private:
  // May run on a library thread, where calls into mpv are forbidden, so it only passes the work to
  // the main loop; g_idle_add() can be called from any thread.
  static void wakeup(void* data) { g_idle_add(&AudioPlayer::drain, data); }

  static gboolean drain(gpointer data) {
    auto* self = static_cast<AudioPlayer*>(data);
    // One wakeup can stand for several events, so the queue is read until it is empty. The timeout
    // 0 keeps wait_event() from blocking the main loop.
    while (self->_handle) {
      mpv_event* event = self->_mpv->wait_event(self->_handle, 0);
      if (event->event_id == MPV_EVENT_NONE) break;
      if (event->event_id == MPV_EVENT_END_FILE) {
        auto* end = static_cast<mpv_event_end_file*>(event->data);
        // Sounds that finish, are stopped or are replaced send this event too; end->error holds a
        // code only for the error reason.
        if (end && end->reason == MPV_END_FILE_REASON_ERROR)
          g_warning("audio playback failed: %s", self->_mpv->error_string(end->error));
      }
    }
    return G_SOURCE_REMOVE;
  }

  const media::MpvLibrary* _mpv = nullptr;
  mpv_handle* _handle = nullptr;
};

bool isNetworkUrl(const std::string& url) {
  return g_str_has_prefix(url.c_str(), "https://") || g_str_has_prefix(url.c_str(), "http://");
}

}  // namespace

// "play"(url), "stop", "setVolume"(0…1). Only http(s) addresses are accepted.
void audio_player_plugin_register_with_registrar(TavikPluginRegistrar* registrar) {
  // Lives as long as the process: the media library may still wake us while it shuts down.
  static AudioPlayer* player = new AudioPlayer;
  tavik_plugin_registrar_get_messenger(registrar).setMethodHandler(
      engine::channelName("audio_player"),
      [](const std::string& method, const Glib::VariantBase& args, engine::MethodReply reply) {
        std::string error;
        if (method == "play") {
          auto url = engine::stringArgument(args, 0);
          if (!url || !isNetworkUrl(*url)) return reply(engine::badArguments(method));
          if (!player->ensure(&error)) return reply(engine::MethodResponse::error("media_unavailable", error));
          // With "replace" a new sound cuts off the one still playing instead of waiting behind
          // it.
          const char* cmd[] = {"loadfile", url->c_str(), "replace", nullptr};
          if (player->command(cmd) < 0) return reply(engine::MethodResponse::error("play_failed", "loadfile failed"));
          return reply(engine::MethodResponse::success());
        }
        if (method == "stop") {
          if (player->ensure(&error)) {
            const char* cmd[] = {"stop", nullptr};
            player->command(cmd);
          }
          return reply(engine::MethodResponse::success());
        }
        if (method == "setVolume") {
          auto volume = engine::doubleArgument(args, 0);
          if (!volume || !(*volume >= 0 && *volume <= 1)) return reply(engine::badArguments(method));  // NaN too
          if (!player->ensure(&error)) return reply(engine::MethodResponse::error("media_unavailable", error));
          player->setVolume(*volume);
          return reply(engine::MethodResponse::success());
        }
        reply(engine::MethodResponse::notImplemented());
      });
}
