// The app's small input and display controls: avatar, star rating, selectable card, the
// upper-case text rule and the map preview that opens the place in the maps application.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/overlay.h>

#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/map/tile_source.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace map {
class MapView;
}

namespace ui {

// Upper case as the formatter gives it, locale-independent ("ß" becomes "SS").
std::string upperCaseText(const std::string& text);

// Keeps the entry's text in upper case after every edit; the cursor stays after the same letters.
void attachUpperCaseTextFormatter(Gtk::Entry& entry);

// Whether an avatar shows initials instead of the picture at `pictureUrl`: no address, an empty
// one, or the content host's address of a missing picture (`contentBase` + "null").
bool avatarShowsInitials(const std::string& pictureUrl, const std::string& contentBase);

// A circle of 45 × scale in the name's colour with the name's initials in white, or the
// person's picture covering the circle when there is one.
class AvatarCircle : public Gtk::DrawingArea {
 public:
  AvatarCircle(std::string name, double scale = 1.0);
  // The picture at `pictureUrl` through the network picture source, unless the address says
  // there is none (see avatarShowsInitials with `contentBase`).
  AvatarCircle(std::string name, std::string pictureUrl, std::string contentBase, double scale = 1.0);

  bool showsInitials() const { return !_picture; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  async::Task<void> _load(std::string url, async::LivenessGuard alive);
  std::string _name;
  double _scale;
  Glib::RefPtr<Gdk::Pixbuf> _picture;
  async::Liveness _liveness;
};

// Five amber stars, the first `amount` filled; each is a button named "{count} von 5 Sternen".
class StarRating : public Gtk::Box {
 public:
  StarRating(double size, int amount, std::function<void(int)> onChanged = nullptr);
};

// A card around `child` with a 2-wide primary border while selected; a click calls `onTap`.
class SelectableCard : public Gtk::Button {
 public:
  SelectableCard(Gtk::Widget& child, bool selected, std::function<void()> onTap);
};

// A 400-high static map of `latitude`, `longitude` at zoom 16.8 with a red pin; a click opens
// `link`, or else the map service's search of the place, through `open` (the external-link rule
// of launchExternalUrl).
class ClickableDynamicMap : public Gtk::Overlay {
 public:
  struct Settings {
    map::TileSource tiles;   // the tile server setting with its client and decoder
    std::string searchBase;  // the map service's scheme and host
    std::function<void(const std::string&)> open;
  };
  ClickableDynamicMap(Settings settings, std::string link, double latitude, double longitude);
  ~ClickableDynamicMap() override;
  map::MapView& mapView() { return *_map; }

 private:
  std::unique_ptr<map::MapView> _map;
  Gtk::Button _tap;
};

}  // namespace ui
