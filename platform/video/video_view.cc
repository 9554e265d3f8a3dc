/*
 * Plays video in a GTK widget by passing work between mpv's threads and the main loop. Commands go
 * out asynchronously through _command() and setPaused(). mpv calls back into _wakeUp() and
 * _frameReady(), which only queue main-loop work: the first leads to _drainEvents(), which turns
 * mpv events into signals, the second to on_draw(), which renders into _frame and paints it. If
 * set-up fails, _handle and _renderer are both null, and the methods check for that.
 */
#include "platform/video/video_view.h"

#include "platform/video/mpv_client.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>
#include <vector>

namespace video {

bool isPlayableAddress(const std::string& address) {
  const auto colon = address.find("://");
  if (colon == std::string::npos) return false;
  std::string scheme = address.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "http" && scheme != "https" && scheme != "file") return false;
  return address.size() > colon + 3;
}

namespace {

using Weak = std::weak_ptr<VideoView*>;

// mpv calls back on its own threads, maybe holding its own locks: only queue a call on the main
// loop there, and skip it once the view is gone.
void onMainLoop(const Weak& weak, void (*work)(VideoView*)) {
  struct Call {
    Weak weak;
    void (*work)(VideoView*);
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* call = static_cast<Call*>(data);
        // The destructor resets the shared pointer on this same loop, so a successful lock means
        // that the view still exists when the work starts.
        if (auto self = call->weak.lock()) call->work(*self);
        return G_SOURCE_REMOVE;
      },
      new Call{weak, work}, [](gpointer data) { delete static_cast<Call*>(data); });
}

}  // namespace

VideoView::VideoView() : _mpv(mpvClient()), _self(std::make_shared<VideoView*>(this)) {
  set_size_request(16, 9);
  if (!_mpv) return;
  _handle = _mpv->create();
  if (!_handle) return;
  // These are set before initialize(), because mpv reads its configuration and scripts while
  // initialising. With "vo" at "libmpv" the pictures go to the render context made below instead
  // of a window of mpv's own.
  for (auto [name, value] : {std::pair{"config", "no"},
                             {"load-scripts", "no"},
                             {"ytdl", "no"},
                             // clang-format off
                             {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"}, {"terminal", "no"},
                             {"osc", "no"}, {"load-stats-overlay", "no"}, {"load-osd-console", "no"},
                             {"load-auto-profiles", "no"}, {"idle", "yes"}, {"keep-open", "yes"}, {"vo", "libmpv"},
                             // clang-format on
                             {"hwdec", "no"}})
    _mpv->setOptionString(_handle, name, value);
  if (const char* output = g_getenv("TAVIK_AUDIO_OUTPUT")) _mpv->setOptionString(_handle, "ao", output);
  if (_mpv->initialize(_handle) < 0) {
    _mpv->terminateDestroy(_handle);
    _handle = nullptr;
    return;
  }
  mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  if (_mpv->renderContextCreate(&_renderer, _handle, params) < 0) {
    _renderer = nullptr;
    _mpv->terminateDestroy(_handle);
    _handle = nullptr;
    return;
  }
  _mpv->observeProperty(_handle, 0, "eof-reached", MPV_FORMAT_FLAG);
  _callbackData = new Weak(_self);
  _mpv->setWakeupCallback(_handle, &VideoView::_wakeUp, _callbackData);
  _mpv->renderContextSetUpdateCallback(_renderer, &VideoView::_frameReady, _callbackData);
}

// The order matters. Resetting _self first turns calls already queued into no-ops. The callbacks
// are then removed, and the render context is freed before the handle it was made from, as mpv
// requires. The callback data goes last, when no mpv thread can still read it.
VideoView::~VideoView() {
  _self.reset();
  if (_renderer) {
    _mpv->renderContextSetUpdateCallback(_renderer, nullptr, nullptr);
    _mpv->renderContextFree(_renderer);
  }
  if (_handle) {
    _mpv->setWakeupCallback(_handle, nullptr, nullptr);
    _mpv->terminateDestroy(_handle);
  }
  delete _callbackData;
}

void VideoView::_wakeUp(void* data) {
  onMainLoop(*static_cast<Weak*>(data), [](VideoView* self) { self->_drainEvents(); });
}

void VideoView::_frameReady(void* data) {
  onMainLoop(*static_cast<Weak*>(data), [](VideoView* self) { self->queue_draw(); });
}

void VideoView::_command(std::initializer_list<const char*> arguments) {
  if (!_handle) return;
  std::vector<const char*> command(arguments);
  command.push_back(nullptr);
  _mpv->commandAsync(_handle, 0, command.data());
}

void VideoView::play(const std::string& address) {
  if (!isPlayableAddress(address)) throw std::invalid_argument("not an http(s) or file address");
  // Until the new file delivers a frame, on_draw() shows black, and a resize does not ask for the
  // old picture again.
  _hasFrame = false;
  _command({"loadfile", address.c_str(), "replace"});
  // The pause property outlives a file, so without this a file loaded after a pause would start
  // paused.
  setPaused(false);
}

void VideoView::setPaused(bool paused) {
  if (!_handle) return;
  int flag = paused ? 1 : 0;
  _mpv->setPropertyAsync(_handle, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

bool VideoView::paused() const {
  int flag = 0;
  if (_handle) _mpv->getProperty(_handle, "pause", MPV_FORMAT_FLAG, &flag);
  return flag != 0;
}

void VideoView::stop() {
  _hasFrame = false;
  _command({"stop"});
  queue_draw();
}

double VideoView::position() const {
  double seconds = 0;
  if (_handle && _mpv->getProperty(_handle, "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0) seconds = 0;
  return seconds;
}

void VideoView::_drainEvents() {
  while (_handle) {
    // A timeout of 0 returns at once. One wakeup can stand for several events, so the loop runs
    // until mpv reports none.
    mpv_event* event = _mpv->waitEvent(_handle, 0);
    if (event->event_id == MPV_EVENT_NONE) break;
    if (event->event_id == MPV_EVENT_FILE_LOADED) {
      double seconds = 0;
      if (_mpv->getProperty(_handle, "duration", MPV_FORMAT_DOUBLE, &seconds) < 0) seconds = 0;
      _started.emit(seconds);
    } else if (event->event_id == MPV_EVENT_END_FILE) {
      const auto* end = static_cast<mpv_event_end_file*>(event->data);
      if (!end) continue;
      // Stopping a file or replacing it through play() also ends it, but with another reason, and
      // emits nothing.
      if (end->reason == MPV_END_FILE_REASON_ERROR) _failed.emit(_mpv->errorString(end->error));
    } else if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
      // The last frame stays shown at the end ("keep-open"), so the end is this flag, not an
      // end-of-file event.
      const auto* property = static_cast<mpv_event_property*>(event->data);
      // The format is tested first because an unavailable property comes without data to read. A
      // change back to 0, as when another file starts, is not an end.
      if (property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data)) _ended.emit();
    }
  }
}

bool VideoView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  cr->set_source_rgb(0, 0, 0);
  cr->paint();
  if (!_renderer || width <= 0 || height <= 0) return true;
  bool resized = false;
  if (!_frame || _frame->get_width() != width || _frame->get_height() != height) {
    // cairo's RGB24 is one 32-bit word per pixel, blue in the lowest byte: mpv's "bgr0" on this
    // little-endian platform.
    _frame = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
    resized = true;
  }
  const bool newFrame = _mpv->renderContextUpdate(_renderer) & MPV_RENDER_UPDATE_FRAME;
  // A new size draws the current frame again.
  if (newFrame || (resized && _hasFrame)) {
    int size[2] = {width, height};
    std::size_t stride = static_cast<std::size_t>(_frame->get_stride());
    char format[] = "bgr0";
    // mpv writes the pixels without cairo's knowledge, so cairo finishes its own drawing first and
    // is told of the change through mark_dirty() afterwards.
    _frame->flush();
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, _frame->get_data()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (_mpv->renderContextRender(_renderer, params) >= 0) {
      _frame->mark_dirty();
      // A redraw for a new size is not counted: after one frame and its redraw at another size the
      // count is still 1.
      if (newFrame) ++_framesDrawn;
      _hasFrame = true;
    }
  }
  if (_hasFrame) {
    cr->set_source(_frame, 0, 0);
    cr->paint();
  }
  return true;
}

}  // namespace video
