/*
 * Builds the app bar and player and tries to start playback within the constructor, so playing()
 * has its final value once the screen exists.
 */
#include "widgets/home/video_screen.h"

#include <gtkmm/label.h>

#include <stdexcept>

#include "platform/toolkit/accessibility.h"
#include "ui/log/logger.h"
#include "widgets/tavik/simple_app_bar.h"

namespace home {

VideoScreen::VideoScreen(std::string title, std::shared_ptr<models::V2Video> video)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  auto* heading = Gtk::make_managed<Gtk::Label>(title);
  tavik::SimpleAppBarOptions bar;
  bar.title = heading;
  pack_start(*Gtk::make_managed<tavik::SimpleAppBar>(bar), false, false);
  toolkit::setAccessibleName(_player, title);
  pack_start(_player, true, true);
  show_all();
  // Without a video the titled screen still stands, with an idle player.
  if (!video) return;
  try {
    _player.play(video->url);
    // Reached only if play() did not throw, so a refused address leaves it false.
    _playing = true;
  } catch (const std::invalid_argument&) {
    // Only the scheme is logged: the address may carry a token in its query.
    ui::Logger().debug("video address refused: " + video->url.substr(0, video->url.find(':')));
  }
}

}  // namespace home
