// Pictures bigger than their place: the full-screen photo pager that a vertical drag of more
// than 50 closes (`PhotoGallery`, opened by `showPhotoGalleryDialog`), and the full-screen view
// of one picture that a click closes (`DesktopFullscreenImageView`).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/timer.h"
#include "platform/toolkit/animation_controller.h"
#include "platform/toolkit/color.h"
#include "platform/toolkit/navigator.h"
#include "ui/widgets/simple_network_image.h"

namespace tavik {

// The gallery's drag: where it started, how far the page moved and the background's opacity.
struct GalleryDrag {
  static constexpr double kDismissDistance = 50;
  static constexpr auto kSpring = std::chrono::milliseconds(300);

  std::optional<double> startY, currentY;
  double offset = 0;
  double opacity = 1;
  // How long the page takes to follow a change of offset: zero while dragging.
  async::Duration springDuration{0};

  void start(double globalY) { startY = globalY; }
  void update(double globalY);
  // True when the drag closes the gallery; otherwise the page springs back.
  bool end();
  void setOpacity();
};

struct PhotoGalleryOptions {
  int initialIndex = 0;
  std::vector<std::string> imageUrls;
  bool reverse = false;
  std::optional<std::string> title;
  std::function<void(int)> onPageChanged;
};

// The hero tag of page `i`.
std::string heroForIndex(int i);

class PhotoGallery : public Gtk::Overlay {
 public:
  explicit PhotoGallery(PhotoGalleryOptions options, async::Clock& clock = async::defaultClock());
  ~PhotoGallery() override;

  // The page shown, counted in the given list order.
  int currentIndex() const;
  void scrollTo(int index, bool animate = false);
  const GalleryDrag& drag() const { return _drag; }
  // The offset the page is drawn at now (following the spring when one runs).
  double shownOffset() const;
  // The pager's position (pages in shown order).
  double carouselPosition() const;
  bool appBarShown() const;

  void dragStart(double globalY);
  void dragUpdate(double globalY);
  void dragEnd();

 private:
  class Page;
  void _applyOpacity();
  int _pageOfIndex(int index) const;

  PhotoGalleryOptions _options;
  async::Clock& _clock;
  GalleryDrag _drag;
  Gtk::Box _background{Gtk::ORIENTATION_VERTICAL, 0};
  GtkWidget* _carousel = nullptr;
  std::vector<Page*> _pages;
  Gtk::Widget* _appBar = nullptr;
  Glib::RefPtr<Gtk::CssProvider> _backgroundStyle;
  toolkit::AnimationController _spring;
  double _springFrom = 0;
  async::Timer _springReset;
};

// Opens the gallery as a fading page (ease-in-out); returns at once.
void showPhotoGalleryDialog(toolkit::Navigator& navigator, PhotoGalleryOptions gallery);

struct DesktopFullscreenImageOptions {
  std::string url;
  std::optional<std::string> alternativeUrl;
  std::optional<int> width, height;
  std::string heroTag = "question_image";
  std::optional<std::string> title;
  // When given, the URL names a picture of the assets, loaded by this source.
  ui::PictureSource assetSource;
  // The colour scheme's navigation-bar colour, for the page and its app bar.
  toolkit::Color background{0xFF000000};
};

class DesktopFullscreenImageView : public Gtk::Box {
 public:
  explicit DesktopFullscreenImageView(DesktopFullscreenImageOptions options, async::Clock& clock = async::defaultClock());
  ui::SimpleNetworkImage& image() { return *_image; }
  // The picture's box: width / height when both are given, else none.
  std::optional<double> aspectRatio() const;

 private:
  DesktopFullscreenImageOptions _options;
  ui::SimpleNetworkImage* _image = nullptr;
  Glib::RefPtr<Gtk::CssProvider> _style;
};

}  // namespace tavik
