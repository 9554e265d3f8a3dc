// A video player widget on libmpv. mpv decodes on its own threads and draws each frame through
// its software renderer into a cairo surface on the main loop, so the view works wherever GTK
// draws, also without OpenGL. Only http(s) and file addresses reach mpv; its configuration
// files, scripts and stream helpers stay off.
#pragma once

#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>

#include <memory>
#include <string>

struct mpv_handle;
struct mpv_render_context;

namespace video {

struct MpvClient;

// Whether `address` is one the player takes: an http, https or file URL (scheme in any case).
bool isPlayableAddress(const std::string& address);

class VideoView : public Gtk::DrawingArea {
 public:
  VideoView();
  ~VideoView() override;

  // False when libmpv could not start here; the view then stays black and plays nothing.
  bool available() const { return _renderer != nullptr; }

  // Starts `address` from its beginning, replacing what played. Throws std::invalid_argument for
  // an address of another kind; nothing is handed to mpv then.
  void play(const std::string& address);
  void setPaused(bool paused);
  bool paused() const;
  void stop();

  // The playing position in seconds, 0 before a file is loaded.
  double position() const;
  // Frames drawn into the widget so far.
  std::size_t framesDrawn() const { return _framesDrawn; }

  // On the main loop: a file was loaded (its duration in seconds, 0 when unknown); playback
  // reached the end; a file could not be played (mpv's reason).
  sigc::signal<void(double)>& signalStarted() { return _started; }
  sigc::signal<void()>& signalEnded() { return _ended; }
  sigc::signal<void(std::string)>& signalFailed() { return _failed; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  static void _wakeUp(void* data);
  static void _frameReady(void* data);
  void _drainEvents();
  void _command(std::initializer_list<const char*> arguments);

  const MpvClient* _mpv;  // null without libmpv
  mpv_handle* _handle = nullptr;
  mpv_render_context* _renderer = nullptr;
  Cairo::RefPtr<Cairo::ImageSurface> _frame;
  bool _hasFrame = false;
  std::size_t _framesDrawn = 0;
  sigc::signal<void(double)> _started;
  sigc::signal<void()> _ended;
  sigc::signal<void(std::string)> _failed;
  // Lives as long as the view; mpv's threads hand work to the main loop through a weak copy,
  // `_callbackData`, which outlives mpv's last callback.
  std::shared_ptr<VideoView*> _self;
  std::weak_ptr<VideoView*>* _callbackData = nullptr;
};

}  // namespace video
