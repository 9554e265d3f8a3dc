/*
 * Supplies the outer frame of a lesson page, an app bar over a scrolling content column, and the
 * list of pictures inside it. A tap on a picture opens the gallery, which holds the same pictures
 * in reverse order, so positions are converted between the two.
 */
#include "screens/teacher/lesson_page_frame.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/hero.h"
#include "platform/toolkit/navigator.h"
#include "ui/widgets/semantic_ink_well.h"
#include "ui/widgets/simple_network_image.h"
#include "widgets/tavik/simple_app_bar.h"

namespace teacher {

// The list is turned round and the index with it: of three images, a tap on index 0 starts at 3 -
// 1 - 0 = 2, where that image now lies. The index must be within the list.
tavik::PhotoGalleryOptions galleryForTap(const std::vector<MapsSlidingUpPanelImage>& images, int index) {
  tavik::PhotoGalleryOptions gallery;
  for (auto it = images.rbegin(); it != images.rend(); ++it) gallery.imageUrls.push_back(it->url);
  gallery.initialIndex = static_cast<int>(images.size()) - 1 - index;
  gallery.reverse = true;
  gallery.onPageChanged = [](int) {};
  return gallery;
}

MapsSlidingUpPanelImageViewer::MapsSlidingUpPanelImageViewer(std::vector<MapsSlidingUpPanelImage> images)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _images(std::move(images)) {
  const int n = static_cast<int>(_images.size());
  for (int i = 0; i < n; ++i) {
    auto* title = Gtk::manage(new Gtk::Label(_images[i].title));
    title->set_halign(Gtk::ALIGN_START);
    title->set_margin_bottom(4);
    pack_start(*title, false, false);
    ui::SimpleNetworkImageOptions options;
    options.height = 200;
    auto* picture = Gtk::manage(new ui::SimpleNetworkImage(_images[i].url, options));
    picture->set_size_request(-1, 200);
    // The tag carries the picture's position in the reversed gallery list, not in this column.
    auto* hero = Gtk::manage(new toolkit::Hero("image_" + std::to_string(n - 1 - i), picture));
    auto* well = Gtk::manage(new ui::SemanticInkWell(hero, {[this, i] { open(i); }, {}, 8}, intl::intl("Bild öffnen")));
    pack_start(*well, false, false);
    auto* space = Gtk::manage(new Gtk::Box());
    space->set_size_request(-1, 16);
    pack_start(*space, false, false);
  }
}

// Does nothing while the viewer is not inside a navigator.
void MapsSlidingUpPanelImageViewer::open(int index) {
  if (auto* navigator = toolkit::Navigator::of(*this))
    tavik::showPhotoGalleryDialog(*navigator, galleryForTap(_images, index));
}

MapWithMarkersSlidingUpPanelScreen::MapWithMarkersSlidingUpPanelScreen(Gtk::Widget* content)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  get_style_context()->add_class("tavik-scaffold");
  tavik::SimpleAppBarOptions bar;
  bar.title = Gtk::manage(new Gtk::Label(""));
  bar.centerTitle = true;
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  // Without horizontal scrolling the content's minimum width, side margins included, becomes the
  // scroller's own.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*content);
  pack_start(*scroller, true, true);
}

// Centres a content width of 1000: a window of 1400 leaves 200 on each side, and max() stops
// narrower windows from giving a negative margin.
int lessonPageMargin(int windowWidth) { return std::max(0, (windowWidth - 1000) / 2); }

}  // namespace teacher
