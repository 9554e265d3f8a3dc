// Our own pictures: every picture key the program's code names stands for a picture in the
// bundle that draws, in the light and the dark scheme, at the size asked; and a drawing takes
// the colours of the scheme it is drawn in.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <unistd.h>

#include "frame/theme.h"
#include "platform/vector_animation/fake_runtime.h"
#include "platform/async/clock.h"
#include "platform/toolkit/animation_controller.h"
#include "platform/toolkit/provider_scope.h"
#include "frame/ui_color_scheme.h"
#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "ui/widgets/kit_theme.h"
#include "ui_harness.h"
#include "utils/assets/asset_bundle.h"
#include "widgets/intro/tavik_intro.h"
#include "widgets/tavik/banner_dialog.h"
#include "widgets/tavik/own_pictures.h"
#include "widgets/tavik/rive_tab_icon.h"
#include "widgets/tavik/tavik_empty_view.h"
#include "widgets/tavik/tavik_rive.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

// Every picture key written in the program's sources: full keys ("assets/….webp") and the
// failure banners' file names, which the network layer names without their folder.
std::set<std::string> pictureKeysInTheCode() {
  // Finds whole string literals only; a key put together at run time goes unseen. The raw string
  // needs its `re` delimiter because the pattern itself contains a bracket followed by a quote,
  // which would otherwise end it.
  static const std::regex key(R"re("(assets/[A-Za-z0-9_./-]+\.(?:webp|png|svg))")re");
  // Both spellings of the first letter occur among the keys. The quote right before the name keeps
  // full keys, which the first pattern already finds, from matching here too.
  static const std::regex bannerName(R"re("([Bb]anner_[0-9]+_[a-z_]+\.webp)")re");
  // A set, because the same key may be written in several places; it also makes the order of the
  // checks the same on every run.
  std::set<std::string> keys;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(TAVIK_SOURCE_DIR) / "app")) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".cc" && extension != ".h")) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    // The text needs a name of its own: the regex iterators point into it, and a temporary string
    // would be gone while they still run.
    const std::string source = text.str();
    // Group 1 is the key without its quotes.
    for (std::sregex_iterator it(source.begin(), source.end(), key), end; it != end; ++it) keys.insert((*it)[1]);
    for (std::sregex_iterator it(source.begin(), source.end(), bannerName), end; it != end; ++it)
      keys.insert("assets/banner/" + (*it)[1].str());
  }
  return keys;
}

// The flavour's raster pictures: the white label looks whether they ship and uses them only then.
bool optionalByDesign(const std::string& key) {
  static const std::set<std::string> optional = {"assets/flavor/Banner.png", "assets/flavor/BannerDark.png",
                                                 "assets/flavor/Logo.png"};
  return optional.count(key) > 0;
}

// `opaque` counts the pixels that are at least half opaque, and `colours` holds their distinct
// values as 0xRRGGBB. Together they tell a drawn picture from an empty one or a flat shape.
struct Coverage {
  int opaque = 0;
  std::set<std::uint32_t> colours;
};

Coverage coverageOf(const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  Coverage out;
  // Rows are reached by the stride, not by width times channels, because a pixbuf may pad its
  // rows.
  const int channels = picture->get_n_channels(), stride = picture->get_rowstride();
  const guint8* pixels = picture->get_pixels();
  for (int y = 0; y < picture->get_height(); ++y)
    for (int x = 0; x < picture->get_width(); ++x) {
      const guint8* p = pixels + y * stride + x * channels;
      // A picture without an alpha channel counts as opaque throughout.
      if (channels == 4 && p[3] < 128) continue;
      ++out.opaque;
      out.colours.insert((std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]);
    }
  return out;
}

// Gives the pixel as 0xRRGGBB and leaves its alpha out. The place is not checked, so the caller
// must know that it lies inside the picture.
std::uint32_t rgbAt(const Glib::RefPtr<Gdk::Pixbuf>& picture, int x, int y) {
  const guint8* p = picture->get_pixels() + y * picture->get_rowstride() + x * picture->get_n_channels();
  return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

// Drops the alpha byte, so that a theme's colour can be compared with what rgbAt reads.
std::uint32_t rgbOf(frame::Color color) { return color.argb & 0xFFFFFF; }

// What `widget` draws, on a transparent ground.
Glib::RefPtr<Gdk::Pixbuf> drawnBy(Gtk::Widget& widget) {
  // The size is the allocated one, so the widget must have been shown and laid out before.
  const int width = widget.get_allocated_width(), height = widget.get_allocated_height();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
  // Draws the widget and its children alone, without the window behind them, so pixels it leaves
  // out stay transparent. The temporary context lives until the call has returned.
  gtk_widget_draw(widget.gobj(), Cairo::Context::create(surface)->cobj());
  // Finishes pending drawing, so that the surface's memory holds the result before it is read.
  surface->flush();
  // The C function returns a new reference, which the wrapper takes over.
  return Glib::wrap(gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, width, height));
}

// Counts exact matches among nearly opaque pixels, so the blended edges of a shape are left out.
// It reads a fourth channel and therefore needs a picture with alpha, such as drawnBy returns.
int pixelsOf(const Glib::RefPtr<Gdk::Pixbuf>& picture, std::uint32_t rgb) {
  int count = 0;
  const int channels = picture->get_n_channels();
  for (int y = 0; y < picture->get_height(); ++y)
    for (int x = 0; x < picture->get_width(); ++x)
      if (picture->get_pixels()[y * picture->get_rowstride() + x * channels + 3] >= 250 && rgbAt(picture, x, y) == rgb)
        ++count;
  return count;
}

TEST(OwnPictures, everyPictureTheCodeNamesShipsAndDrawsInBothSchemesAtTheAskedSize) {
  ui_test::openDisplay();  // the toolkit wraps the pictures
  const assets::AssetBundle bundle(TAVIK_BUNDLE_DIR "/data");
  const auto keys = pictureKeysInTheCode();
  // A scan that found nothing, for instance because of a wrong folder, would let the loop below
  // pass without checking a single picture.
  ASSERT_GT(keys.size(), 20u) << "the scan found the program's pictures";
  for (const auto& name :
       {"assets/banner/banner_9_time.webp", "assets/banner/Banner_14_accident.webp", "assets/background.webp",
        "assets/LaunchImageDark.webp", "assets/animations/booking_calendar.svg"})
    EXPECT_EQ(keys.count(name), 1u) << name << " is among the keys found";
  constexpr int kBox = 284;
  for (const auto& key : keys) {
    if (optionalByDesign(key)) continue;
    SCOPED_TRACE(key);
    // The key under which the picture ships. It differs from the one in the code when a drawing
    // takes the place of a raster picture, as background.svg does for background.webp.
    const auto resolved = bundle.pictureKey(key);
    const bool standsIn = resolved != key || key.rfind("assets/animations/", 0) == 0;
    auto path = bundle.pathOf(resolved);
    // Both are needed: a path was found, and it is a file rather than a folder. The first picture
    // to fail ends the whole test.
    ASSERT_TRUE(path && fs::is_regular_file(*path)) << "ships as " << resolved;
    for (const auto* scheme : {&frame::kColorSchemeLight(), &frame::kColorSchemeDark()}) {
      // Loads by the key as the code writes it, so that the way from it to the shipped picture is
      // tested too.
      auto picture = loadPicture(bundle, key, kBox, kBox, *scheme);
      ASSERT_TRUE(picture) << "draws";
      EXPECT_LE(picture->get_width(), kBox);
      EXPECT_LE(picture->get_height(), kBox);
      // Only drawings are held to this. A raster picture smaller than the box is not enlarged and
      // may touch neither side.
      if (resolved.size() > 4 && resolved.compare(resolved.size() - 4, 4, ".svg") == 0) {
        EXPECT_TRUE(picture->get_width() == kBox || picture->get_height() == kBox) << "a drawing fills the box";
      }
      const auto coverage = coverageOf(picture);
      // More than a tenth of the pixels must be opaque; for a full 284 × 284 picture that is more
      // than 8065.
      EXPECT_GT(coverage.opaque, picture->get_width() * picture->get_height() / 10) << "not a hole";
      // Logos and marks that ship under their own names may be one colour (they are tinted).
      if (standsIn) {
        EXPECT_GE(coverage.colours.size(), 3u) << "a picture, not a flat shape";
      }
    }
  }
}

TEST(OwnPictures, aDrawingTakesTheColoursOfTheSchemeItIsDrawnIn) {
  ui_test::openDisplay();  // the toolkit wraps the pictures
  const assets::AssetBundle bundle(TAVIK_BUNDLE_DIR "/data");
  const auto& light = frame::kColorSchemeLight();
  const auto& dark = frame::kColorSchemeDark();
  // If both schemes had the same colour here, the comparison below could not tell which of them
  // was used.
  ASSERT_NE(rgbOf(light.primaryContainer), rgbOf(dark.primaryContainer));
  for (const auto* scheme : {&light, &dark}) {
    // The banner's field, left of its middle, where no shape lies on it.
    auto picture = loadPicture(bundle, "assets/banner/banner_9_time.webp", 284, -1, *scheme);
    ASSERT_TRUE(picture);
    // The place sampled next is fixed in pixels and fits this width only, so the width is made
    // sure of first.
    ASSERT_EQ(picture->get_width(), 284);
    EXPECT_EQ(rgbAt(picture, 20, 80), rgbOf(scheme->primaryContainer));
  }
}

TEST(OwnPictures, aKeyWithoutPictureOrDrawingLoadsNothing) {
  ui_test::openDisplay();  // the toolkit wraps the pictures
  const assets::AssetBundle bundle(TAVIK_BUNDLE_DIR "/data");
  // Three ways to miss: a file that does not exist, a key that climbs out of the assets folder,
  // and a folder instead of a file.
  for (const auto* key : {"assets/banner/banner_0_none.webp", "assets/../CMakeCache.txt", "assets/banner"})
    EXPECT_FALSE(loadPicture(bundle, key, 100, 100, frame::kColorSchemeLight())) << key;
}

// Decoded on a worker, a picture is the one the main loop would draw: a drawing of ours in the
// scheme asked, a raster picture scaled down to fit; a missing one is null, and it is given once.
TEST(OwnPictures, aPictureDecodedOnAWorkerIsTheOneTheMainLoopDraws) {
  ui_test::openDisplay();  // the toolkit wraps the pictures
  // The process number keeps test programs that run at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("tavik-pictures-" + std::to_string(::getpid()));
  fs::create_directories(root / "assets");
  // Only the drawing is copied, so the first case below, which asks for background.webp, can be
  // met by nothing else.
  fs::copy_file(fs::path(TAVIK_BUNDLE_DIR "/data/assets/background.svg"), root / "assets/background.svg",
                fs::copy_options::overwrite_existing);
  auto raster = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 400, 200);
  raster->fill(0x3366CCFF);
  raster->save((root / "assets/photo.png").string(), "png");
  const assets::AssetBundle bundle(root.string());
  // Size, stride and channels are compared first, because the bytes can be matched one for one
  // only when both pictures are laid out alike. Two missing pictures do not count as the same.
  const auto same = [](const Glib::RefPtr<Gdk::Pixbuf>& a, const Glib::RefPtr<Gdk::Pixbuf>& b) {
    if (!a || !b || a->get_width() != b->get_width() || a->get_height() != b->get_height() ||
        a->get_rowstride() != b->get_rowstride() || a->get_n_channels() != b->get_n_channels())
      return false;
    return std::equal(a->get_pixels(), a->get_pixels() + a->get_rowstride() * a->get_height(), b->get_pixels());
  };
  struct Case {
    const char* key;
    int width, height;
    const frame::UiColorScheme* scheme;
    int expectedWidth;  // 0: nothing
  };
  // The photo is 400 × 200. A box of 100 × 100 makes it 100 wide, while a wish for 800 leaves it
  // at 400, since raster pictures are not enlarged. A height of -1 sets no limit.
  const Case cases[] = {
      {"assets/background.webp", 160, 160, &frame::kColorSchemeLight(), 160},
      {"assets/background.svg", 90, -1, &frame::kColorSchemeDark(), 90},
      {"assets/photo.png", 100, 100, &frame::kColorSchemeLight(), 100},
      {"assets/photo.png", 800, -1, &frame::kColorSchemeLight(), 400},
      {"assets/none.webp", 100, 100, &frame::kColorSchemeLight(), 0},
  };
  for (const auto& c : cases) {
    PictureOnWorker decoding = startLoadingPicture(bundle, c.key, c.width, c.height, *c.scheme);
    // Taken right after the start, so take() has to wait for the worker to finish.
    const auto onWorker = decoding.take();
    const auto onLoop = loadPicture(bundle, c.key, c.width, c.height, *c.scheme);
    // There is nothing to compare when no picture is expected, so the case ends here.
    if (c.expectedWidth == 0) {
      EXPECT_FALSE(onWorker) << c.key;
      continue;
    }
    ASSERT_TRUE(onWorker) << c.key;
    EXPECT_EQ(onWorker->get_width(), c.expectedWidth) << c.key;
    EXPECT_TRUE(same(onWorker, onLoop)) << c.key << " at " << c.width;
    // The first take() handed the picture over; the second finds nothing left.
    EXPECT_FALSE(decoding.take()) << "given once: " << c.key;
  }
  // Dropped untaken, or replaced, a decoding lets its picture go.
  { PictureOnWorker dropped = startLoadingPicture(bundle, "assets/photo.png", 50, 50, frame::kColorSchemeLight()); }
  PictureOnWorker replaced = startLoadingPicture(bundle, "assets/photo.png", 50, 50, frame::kColorSchemeLight());
  // The first decoding may still be running when it is replaced. The width of 40 shows that take()
  // returns the second one's picture.
  replaced = startLoadingPicture(bundle, "assets/background.svg", 40, 40, frame::kColorSchemeLight());
  EXPECT_EQ(replaced.take()->get_width(), 40);
  fs::remove_all(root);
}

// Two of the banner dialogs in a window, in the light and the dark theme, with the shipped
// pictures: each shows its own drawing at the dialog's picture width, never a stock icon.
TEST(OwnPictures, bannerDialogsShowTheirDrawingsInBothThemes) {
  ui_test::openDisplay();
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  // The root bundle belongs to the whole process. Its path is copied before the change, so that it
  // can be put back at the end for the tests that follow.
  const std::string programsBundle = assets::rootBundle().root();
  assets::useRootBundleForTesting(TAVIK_BUNDLE_DIR "/data");
  frame::ThemeInstaller app;
  ui::KitTheme kit;
  struct Dialog {
    const char* name;
    const char* title;
    const char* message;
    const char* picture;
  };
  const Dialog dialogs[] = {
      {"booking-impossible", "Buchung nicht möglich", "Dieser Termin ist bereits vergeben.",
       "assets/banner/banner_9_time.webp"},
      {"no-internet", "Keine Internetverbindung", "Bitte prüfe deine Verbindung.",
       "assets/banner/banner_13_no_internet_laptop.webp"},
  };
  for (bool dark : {false, true}) {
    const auto theme = dark ? frame::buildDarkTheme() : frame::buildLightTheme();
    // The app's theme and the kit's colours are applied separately, and both must change before
    // the dialog is built.
    app.apply(theme);
    kit.apply(theme.scheme.toToolkit());
    for (const auto& dialog : dialogs) {
      SCOPED_TRACE(std::string(dialog.name) + (dark ? "-dark" : "-light"));
      // A new window for each dialog and theme, gone at the end of the round, so nothing carries
      // over to the next.
      ui_test::UiHarness ui(420, 460);
      BannerDialogOptions options;
      options.message = std::string(dialog.message);
      options.image = std::string(dialog.picture);
      auto* view = Gtk::manage(new BannerDialog(dialog.title, options));
      view->set_valign(Gtk::ALIGN_CENTER);
      view->set_halign(Gtk::ALIGN_CENTER);
      ui.show(*view);
      Gtk::Image* picture = nullptr;
      // Takes the first image among the dialog's descendants. Every failed cast sets `picture`
      // back to null, so it is null after the loop when there is none.
      for (auto* widget : toolkit::descendants(*view))
        if ((picture = dynamic_cast<Gtk::Image*>(widget))) break;
      ASSERT_NE(picture, nullptr);
      // A stock icon would be stored by its name; only a picture that was loaded is stored as a
      // pixbuf. This also has to hold before get_pixbuf() is used below.
      ASSERT_EQ(picture->get_storage_type(), Gtk::IMAGE_PIXBUF) << "a picture, not an icon";
      EXPECT_EQ(picture->get_pixbuf()->get_width(), BannerDialog::kMaxWidth - 32);
      // The same place as in the test of the schemes above, where the banner's field is bare.
      EXPECT_EQ(rgbAt(picture->get_pixbuf(), 20, 80), rgbOf(theme.scheme.primaryContainer)) << "in the theme's colours";
      ui.screenshot(std::string(dialog.name) + (dark ? "-dark" : "-light"));
    }
  }
  // Puts back the bundle the program had before the test.
  assets::useRootBundleForTesting(programsBundle);
}

// Where no runtime plays the vector animations (this platform's), the tab bar's icons, an empty
// state and the product's word mark show our own stills: pictures in the theme's colours, the
// selected tab's icon filled, the others outlined.
TEST(OwnPictures, theTabIconsAnEmptyStateAndTheWordMarkShowStillsWhereNoAnimationPlays) {
  ui_test::openDisplay();
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  const std::string programsBundle = assets::rootBundle().root();
  assets::useRootBundleForTesting(TAVIK_BUNDLE_DIR "/data");
  // What earlier tests left in the animation files' shared state must not reach this one, which
  // starts without any animation.
  TavikRiveFiles::resetForTesting();
  const assets::AssetBundle bundle(TAVIK_BUNDLE_DIR "/data");
  // The artboards are listed by hand, so a new tab icon is checked only once its name is added
  // here. The sizes, 24 here and 53 for the empty states, are those of the artboards in the fake
  // files further down.
  for (const auto* artboard : {"car", "two_wheeler", "moped", "local_shipping", "agriculture", "forklift", "directions_bus",
                               "rv_hookup", "precision_manufacturing", "school", "gavel", "add", "bookmark", "menu_book",
                               "slideshow", "shield", "calendar_today"})
    EXPECT_TRUE(loadPicture(bundle, RiveTabIcon::stillFor(artboard), 24, 24, frame::kColorSchemeLight())) << artboard;
  for (const auto* artboard : {"event_busy", "message", "book", "search_off", "area_chart", "place", "quiz"})
    EXPECT_TRUE(loadPicture(bundle, TavikEmptyView::stillFor(artboard), 53, 53, frame::kColorSchemeDark())) << artboard;

  frame::ThemeInstaller app;
  ui::KitTheme kit;
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const auto theme = dark ? frame::buildDarkTheme() : frame::buildLightTheme();
    app.apply(theme);
    kit.apply(theme.scheme.toToolkit());
    ui_test::UiHarness ui(640, 360);
    async::ManualClock clock;
    // The ticker runs on the manual clock, so the intro moves only when the test advances it.
    toolkit::AnimationController controller(std::chrono::milliseconds(2900),
                                            std::make_unique<toolkit::ClockTicker>(clock, std::chrono::milliseconds(10)),
                                            clock);
    auto* scope = Gtk::manage(new toolkit::ProviderScope());
    // The icons are not handed the selection. It reaches them through the scope, which is why they
    // have to be placed inside it.
    auto& selection = scope->provide(std::make_shared<HomeTabSelection>());
    // Chosen before the icons exist; the first icon in the list belongs to this tab and is the one
    // expected to be filled.
    selection.select("learning");
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 32));
    bar->set_halign(Gtk::ALIGN_CENTER);
    std::vector<RiveTabIcon*> icons;
    for (const auto& [icon, tab] : std::vector<std::pair<std::string, std::string>>{{"school", "learning"},
                                                                                    {"directions_car", "education"},
                                                                                    {"menu_book", "logbook"},
                                                                                    {"calendar_today", "calendar"}}) {
      // forIcon returns a general widget, and the cast gives null for anything but an animated tab
      // icon. Checked before the icon is packed into the bar.
      icons.push_back(dynamic_cast<RiveTabIcon*>(RiveTabIcon::forIcon(icon, tab)));
      ASSERT_NE(icons.back(), nullptr) << icon;
      bar->pack_start(*icons.back(), false, false);
    }
    page->pack_start(*bar, false, false);
    auto* empty = Gtk::manage(
        new TavikEmptyView("event_busy", "Keine freien Termine gefunden", theme.scheme.toToolkit().primary));
    page->pack_start(*empty, false, false);
    intro::IntroKey key;
    auto* header = Gtk::manage(new intro::TavikIntroHeader(controller, key, std::make_shared<intro::WordMarkStarted>()));
    auto* stage = Gtk::manage(new Gtk::EventBox());
    // A dark ground, so that the near-white letters can be seen in the screenshot.
    stage->override_background_color(Gdk::RGBA("#0B2545"));
    stage->add(*header);
    page->pack_start(*stage, false, false);
    scope->add(*page);
    ui.show(*scope);
    controller.forward();
    // Goes 1300 ms into the 2900 ms of the intro, so the header is looked at midway rather than at
    // its start or end.
    clock.advance(std::chrono::milliseconds(1300));
    ui.waitForFrame(3);
    ui.drain();

    for (auto* icon : icons) {
      SCOPED_TRACE(icon->artboard());
      // Without a runtime the still has to be there and drawn, and no controller may have been
      // made.
      ASSERT_NE(icon->still(), nullptr);
      EXPECT_TRUE(icon->still()->drawn());
      EXPECT_EQ(icon->controller(), nullptr);
      const auto drawn = drawnBy(*icon);
      // At least a twelfth of the icon's square, that is more than 48 pixels, so that a thin
      // outline passes too.
      EXPECT_GT(coverageOf(drawn).opaque, 24 * 24 / 12) << "not blank";
      // Only the filled form uses the container colour, so counting its pixels tells the selected
      // icon from the outlined ones.
      const int filled = pixelsOf(drawn, rgbOf(theme.scheme.primaryContainer));
      if (icon == icons.front()) {
        EXPECT_GT(filled, 20) << "the selected tab's icon is filled";
      } else {
        EXPECT_EQ(filled, 0) << "the others are outlines";
        EXPECT_GT(pixelsOf(drawn, rgbOf(theme.scheme.onSurface)), 0) << "in the text colour";
      }
    }
    // The selection changes while the icons are on screen. They must redraw by themselves: the
    // first loses its fill and the last, the calendar's, gains it.
    selection.select("calendar");
    ui.waitForFrame(2);
    EXPECT_EQ(pixelsOf(drawnBy(*icons.front()), rgbOf(theme.scheme.primaryContainer)), 0) << "no longer selected";
    EXPECT_GT(pixelsOf(drawnBy(*icons.back()), rgbOf(theme.scheme.primaryContainer)), 20) << "now selected";

    ASSERT_NE(empty->still(), nullptr);
    EXPECT_TRUE(empty->still()->drawn());
    EXPECT_FALSE(empty->player()->playing());
    const auto emptyPicture = coverageOf(drawnBy(*empty->still()));
    // 53 × 53 / 5 is 561, so a good fifth of the square must be covered.
    EXPECT_GT(emptyPicture.opaque, 53 * 53 / 5);
    EXPECT_GE(emptyPicture.colours.size(), 3u) << "a picture, not a flat icon";

    EXPECT_FALSE(header->showsWordMark()) << "no animation plays it";
    EXPECT_TRUE(header->showsStillWordMark());
    // The letters are matched in their exact colour, in both themes. The blue behind them belongs
    // to the stage, not to the header, and is not drawn here.
    EXPECT_GT(pixelsOf(drawnBy(*header), 0xFFFBFF), 200) << "the near-white letters";
    ui.screenshot(dark ? "stills-dark" : "stills-light");
  }

  // Where a runtime plays them, the stills give way to the animations.
  const std::string riv = Glib::build_filename(g_get_tmp_dir(), "own-pictures-riv-" + std::to_string(getpid()));
  g_mkdir_with_parents(Glib::build_filename(riv, "assets", "animations").c_str(), 0700);
  // The fake file holds the artboard `car` alone, which is why the icon tried below is the car's.
  Glib::file_set_contents(Glib::build_filename(riv, "assets", "animations", "tab_icons.riv"),
                          vector_animation::FakeRuntime::fileText({{"car", 24, 24}}, {{"icon", {"select"}}}));
  Glib::file_set_contents(Glib::build_filename(riv, "assets", "animations", "empty_states.riv"),
                          vector_animation::FakeRuntime::fileText({{"event_busy", 53, 53}}, {{"idle", {}}}));
  static assets::AssetBundle animations(riv);  // loads may outlive the test on a worker
  TavikRiveFiles::resetForTesting();
  // The bundle and the runtime are set before any widget is made, so that the widgets find both
  // when they start to load.
  TavikRiveFiles::useBundleForTesting(&animations);
  vector_animation::installRuntime(std::make_shared<vector_animation::FakeRuntime>());
  {
    // The window lives in a block of its own, so it and its widgets are gone before the runtime is
    // taken away below.
    ui_test::UiHarness ui(320, 240);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    auto* car = dynamic_cast<RiveTabIcon*>(RiveTabIcon::forIcon("directions_car", "education"));
    ASSERT_NE(car, nullptr);
    auto* empty = Gtk::manage(new TavikEmptyView("event_busy", "Keine freien Termine gefunden", toolkit::Color(0xFF1565C0)));
    // Even with a runtime the widgets begin with their stills, because the animation has not been
    // loaded yet.
    ASSERT_NE(car->still(), nullptr);
    ASSERT_NE(empty->still(), nullptr);
    row->pack_start(*car, false, false);
    row->pack_start(*empty, false, false);
    ui.show(*row);
    // Loading ends some time after the widgets are shown, so the test waits until both animations
    // run before it asks for the stills again.
    ASSERT_TRUE(ui.waitUntil([&] { return car->controller() && empty->player()->playing(); }));
    // The still is not merely hidden: still() returns null once the animation has taken over, so a
    // pointer kept from before must not be used.
    EXPECT_EQ(car->still(), nullptr);
    EXPECT_EQ(empty->still(), nullptr);
  }
  // The runtime, the animation files and the root bundle are shared by the process. Each is put
  // back, so that later tests again start without animations and with the program's own bundle.
  vector_animation::installRuntime(nullptr);
  TavikRiveFiles::resetForTesting();
  TavikRiveFiles::useBundleForTesting(nullptr);
  assets::useRootBundleForTesting(programsBundle);
}

}  // namespace
}  // namespace tavik
