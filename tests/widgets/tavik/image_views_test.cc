// The photo gallery and the full-screen picture in a real window: the drag rule as a table,
// dismissing and springing back, the reversed pager, closing the picture by a click.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <handy.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "frame/linux_window.h"
#include "frame/locked_modes.h"
#include "frame/theme.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/async/clock.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/zoomable_view.h"
#include "ui/widgets/kit_theme.h"
#include "ui_harness.h"
#include "widgets/tavik/image_views.h"

using namespace std::chrono_literals;

namespace tavik {
namespace {

// Tests the rule on the plain drag state, without a window or a clock.
TEST(GalleryDragRule, moreThanFiftyClosesAndOpacityFollowsTheDistance) {
  struct Case {
    double to;
    bool closes;
    double opacityWhileDragging;
  };
  // The opacity falls by a thousandth per pixel in either direction: 51 gives 1 - 51/1000 = 0.949,
  // and beyond 1000 it stays at 0. The limit itself does not close: 50 springs back, 51 closes,
  // upwards as well as downwards.
  for (const Case& c : {Case{50, false, 0.95}, Case{51, true, 0.949}, Case{-51, true, 0.949}, Case{-50, false, 0.95},
                        Case{500, true, 0.5}, Case{1000, true, 0.0}, Case{2400, true, 0.0}, Case{0, false, 1.0}}) {
    GalleryDrag drag;
    // Starting at 200 instead of 0 shows that the distance counts from where the drag began, not
    // from the window's edge.
    drag.start(200);
    drag.update(200 + c.to);
    EXPECT_NEAR(drag.opacity, c.opacityWhileDragging, 1e-9) << c.to;
    EXPECT_EQ(drag.end(), c.closes) << c.to;
    // end() also settles the state: a closing drag leaves the picture transparent, any other goes
    // back to full opacity and offset 0 with the spring's duration set for the way there.
    if (c.closes) {
      EXPECT_EQ(drag.opacity, 0.0);
    } else {
      EXPECT_EQ(drag.opacity, 1.0);
      EXPECT_EQ(drag.offset, 0.0);
      EXPECT_EQ(drag.springDuration, GalleryDrag::kSpring);
    }
  }
  EXPECT_EQ(heroForIndex(3), "image_3");
}

class ImageViews : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui_test::openDisplay();
    static bool once = [] {
      intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
      // Every "photo:" address is a picture of its own colour.
      ui::setNetworkPictureSource([](std::string address) -> async::Task<Glib::RefPtr<Gdk::Pixbuf>> {
        auto picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 300, 200);
        // The last character of the address picks the colour, so an address must not be empty.
        // Each picture is 300 × 200, whatever its address.
        picture->fill(address.back() == '1' ? 0x4CAF50FF : address.back() == '2' ? 0x2196F3FF : 0xFF9800FF);
        co_return picture;
      });
      return true;
    }();
    (void)once;
  }
  void SetUp() override {
    frame::Exam::setActivated(false);
    // The window state belongs to the process, not to the fixture, so it is reset before and after
    // each test.
    frame::resetLinuxWindowForTesting();
    app.apply(frame::buildLightTheme());
    kit.apply(toolkit::ColorScheme{});
  }
  void TearDown() override { frame::resetLinuxWindowForTesting(); }
  // Moves the manual clock by 500 ms in five steps, with a frame before each, so that a transition
  // begun in one frame sees time pass in the next. The last two frames lay out the end state.
  // Without the advances no transition on this clock would finish.
  void settle(ui_test::UiHarness& on) {
    for (int i = 0; i < 5; ++i) {
      on.waitForFrame();
      clock.advance(100ms);
    }
    on.waitForFrame(2);
  }
  void dark() {
    auto theme = frame::buildDarkTheme();
    app.apply(theme);
    kit.apply(theme.scheme.toToolkit());
  }

  // Declared before the navigator, which keeps using it, and therefore destroyed after it.
  async::ManualClock clock;
  ui_test::UiHarness ui{640, 480};
  frame::ThemeInstaller app;
  ui::KitTheme kit;
  toolkit::Navigator navigator{clock};
};

PhotoGalleryOptions threePhotos(int initial, bool reverse, std::vector<int>* pages) {
  PhotoGalleryOptions options;
  options.initialIndex = initial;
  options.imageUrls = {"photo:0", "photo:1", "photo:2"};
  options.reverse = reverse;
  options.title = "Fahrstunde vom 3. März, Übungsplatz Süd";
  // The callback keeps the bare pointer, so the vector has to outlive the gallery.
  if (pages) options.onPageChanged = [pages](int i) { pages->push_back(i); };
  return options;
}

TEST_F(ImageViews, galleryDragSpringsBackAtFiftyAndClosesBeyond) {
  // A page below the gallery gives closing something to go back to: the depth falls from 2 to 1.
  navigator.push(std::make_unique<toolkit::FadeRoute>([] { return Gtk::manage(new Gtk::Label("Chat")); }));
  ui.show(navigator);
  PhotoGallery* gallery = nullptr;
  // The route builds the gallery, and the pointer is only borrowed from it. Once the gallery has
  // closed, at the end of the test, it must not be used again.
  navigator.push(std::make_unique<toolkit::FadeRoute>([&] {
    gallery = Gtk::manage(new PhotoGallery(threePhotos(1, false, nullptr), clock));
    return gallery;
  }));
  settle(ui);
  ASSERT_NE(gallery, nullptr);
  EXPECT_EQ(gallery->currentIndex(), 1);
  EXPECT_TRUE(gallery->appBarShown());
  ui.screenshot("gallery-light");

  // The picture's zoom view: the picture itself lies in the view's own window.
  auto& picture = *ui.find("image_1").get_parent();
  // The resting place depends on the layout, so the checks below compare with it rather than with
  // a fixed number.
  const int restY = picture.get_allocation().get_y();
  gallery->dragStart(100);
  gallery->dragUpdate(150);
  ui.waitForFrame(2);
  EXPECT_EQ(picture.get_allocation().get_y(), restY + 50) << "the page follows the pointer at once";
  EXPECT_NEAR(gallery->drag().opacity, 0.95, 1e-9);
  ui.screenshot("dragged-light");
  gallery->dragEnd();
  EXPECT_EQ(navigator.depth(), 2u) << "50 springs back";
  ui.waitForFrame();
  // Half of the way back: after 150 ms the offset lies strictly between 50 and 0, after another
  // 150 ms it is exactly 0.
  clock.advance(150ms);
  ui.waitForFrame(2);
  EXPECT_GT(gallery->shownOffset(), 0.0);
  EXPECT_LT(gallery->shownOffset(), 50.0) << "on its way back";
  clock.advance(150ms);
  ui.waitForFrame(2);
  EXPECT_EQ(gallery->shownOffset(), 0.0);
  EXPECT_EQ(gallery->drag().springDuration, async::Duration::zero()) << "later drags follow without delay";
  EXPECT_EQ(picture.get_allocation().get_y(), restY);

  gallery->dragStart(100);
  // From 100 to 49 is a distance of -51, one past the limit.
  gallery->dragUpdate(49);
  gallery->dragEnd();  // 51 upwards
  EXPECT_FALSE(gallery->appBarShown()) << "no app bar once transparent";
  settle(ui);
  EXPECT_EQ(navigator.depth(), 1u) << "closed";
}

TEST_F(ImageViews, aZoomedPictureStopsTheSwipingAndComesBackUnzoomedAfterAPageChange) {
  PhotoGallery gallery(threePhotos(0, false, nullptr), clock);
  ui.show(gallery);
  ui.waitForFrame(2);
  auto* zoom = dynamic_cast<toolkit::ZoomableView*>(ui.find("image_0").get_parent());
  ASSERT_NE(zoom, nullptr);
  // The carousel is looked for among the zoom view's ancestors through the C interface, so the
  // test needs no access to the gallery's inside.
  GtkWidget* carousel = gtk_widget_get_ancestor(GTK_WIDGET(zoom->gobj()), HDY_TYPE_CAROUSEL);
  ASSERT_NE(carousel, nullptr);
  zoom->setScale(2.0);
  // If the carousel still took drags while zoomed, panning the picture would turn the page.
  EXPECT_FALSE(hdy_carousel_get_interactive(HDY_CAROUSEL(carousel))) << "a drag pans the zoomed picture";
  ui.screenshot("zoomed-light");
  gallery.scrollTo(1);
  // The wait's own result is not used; the expectations after it say which part did not come
  // about.
  ui.waitUntil([&] { return gallery.currentIndex() == 1 && !zoom->isZoomed(); }, 2000);
  EXPECT_FALSE(zoom->isZoomed());
  EXPECT_TRUE(hdy_carousel_get_interactive(HDY_CAROUSEL(carousel)));
}

TEST_F(ImageViews, reversedGalleryStartsAtTheIndexOfTheGivenOrder) {
  // Declared before the gallery, so it outlives the callback that points to it.
  std::vector<int> pages;
  PhotoGallery gallery(threePhotos(0, true, &pages), clock);
  ui.show(gallery);
  ui.waitForFrame(2);
  EXPECT_EQ(gallery.currentIndex(), 0);
  // With three pages in reverse, index i lies at position 2 - i: index 0 at 2, index 2 at 0.
  // currentIndex() keeps counting in the order the addresses were given.
  EXPECT_EQ(gallery.carouselPosition(), 2.0) << "reversed: the first picture is the last page";
  gallery.scrollTo(2);
  ui.waitForFrame(2);
  EXPECT_EQ(gallery.carouselPosition(), 0.0);
  EXPECT_EQ(gallery.currentIndex(), 2);
  ui.screenshot("reversed-light");

  // The theme changes before the second gallery is built, in a window of its own.
  dark();
  ui_test::UiHarness darkUi(640, 480);
  PhotoGallery darkGallery(threePhotos(2, false, nullptr), clock);
  darkUi.show(darkGallery);
  darkUi.waitForFrame(3);
  darkUi.screenshot("dark");
}

TEST_F(ImageViews, fullscreenPictureFillsTheWidthAndClosesOnAClick) {
  navigator.push(std::make_unique<toolkit::FadeRoute>([] { return Gtk::manage(new Gtk::Label("Frage")); }));
  ui.show(navigator);
  DesktopFullscreenImageView* view = nullptr;
  DesktopFullscreenImageOptions options;
  options.url = "photo:1";
  options.title = "Vorrang an der Kreuzung";
  options.background = toolkit::Color(0xFFF3EDF7);
  // `options` is captured by reference and changed further down, which happens only after this
  // route has been closed.
  navigator.push(std::make_unique<toolkit::FadeRoute>([&] {
    view = Gtk::manage(new DesktopFullscreenImageView(options, clock));
    return view;
  }));
  settle(ui);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->aspectRatio(), std::nullopt);
  // The picture is only 300 wide by nature, so reaching the window's width shows that it was
  // scaled up.
  EXPECT_EQ(ui.find("question_image").get_allocated_width(), ui.window().get_allocated_width())
      << "without a size: the screen's width";
  ui.screenshot("fullscreen-light");
  ui.click("Bild schließen");
  settle(ui);
  EXPECT_EQ(navigator.depth(), 1u);

  // Both measures are given now, so there is a ratio of 300 / 200 = 1.5, and the picture keeps its
  // width of 300 in the 640 wide window.
  options.width = 300;
  options.height = 200;
  options.heroTag = "chat_picture";
  options.title.reset();
  DesktopFullscreenImageView sized(options, clock);
  EXPECT_EQ(sized.aspectRatio(), 1.5);
  dark();
  ui_test::UiHarness darkUi(640, 480);
  darkUi.show(sized);
  darkUi.waitForFrame(3);
  EXPECT_EQ(darkUi.find("chat_picture").get_allocated_width(), 300);
  darkUi.screenshot("sized-dark");
}

}  // namespace
}  // namespace tavik
