// The frame shared by the employee's lesson pages (an app bar over a scrolling column) and the
// strip of the lesson's pictures (vehicles, meeting point) that opens them in the gallery.
#pragma once

#include <gtkmm/box.h>

#include <string>
#include <vector>

#include "widgets/tavik/image_views.h"

namespace teacher {

struct MapsSlidingUpPanelImage {
  std::string title;
  std::string url;
};

// The gallery for a tap on picture `index` of `images`: the addresses reversed, starting on the
// tapped picture's page of the reversed list.
tavik::PhotoGalleryOptions galleryForTap(const std::vector<MapsSlidingUpPanelImage>& images, int index);

class MapsSlidingUpPanelImageViewer : public Gtk::Box {
 public:
  explicit MapsSlidingUpPanelImageViewer(std::vector<MapsSlidingUpPanelImage> images);
  // Opens the gallery as a tap on picture `index` does.
  void open(int index);

 private:
  std::vector<MapsSlidingUpPanelImage> _images;
};

class MapWithMarkersSlidingUpPanelScreen : public Gtk::Box {
 public:
  // `content` is managed.
  explicit MapWithMarkersSlidingUpPanelScreen(Gtk::Widget* content);
};

// The lesson pages' side margins: (window width − 1000) / 2, none when that is not positive.
int lessonPageMargin(int windowWidth);

}  // namespace teacher
