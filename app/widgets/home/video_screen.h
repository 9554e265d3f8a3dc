// The full-screen video player: an app bar with the title over the playing video.
#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <string>

#include "models/models/learning.h"
#include "platform/video/video_view.h"

namespace home {

class VideoScreen : public Gtk::Box {
 public:
  // Starts playing the video's address at once; an address the player does not take (not http,
  // https or file) plays nothing and is logged.
  VideoScreen(std::string title, std::shared_ptr<models::V2Video> video);

  video::VideoView& player() { return _player; }
  bool playing() const { return _playing; }

 private:
  video::VideoView _player;
  bool _playing = false;
};

}  // namespace home
