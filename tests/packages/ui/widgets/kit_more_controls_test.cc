// The month calendar, stars, avatars, selectable cards, the upper-case field and the map
// preview in a real window on the test display, with screenshots.
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <string>
#include <vector>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "local_http_server.h"
#include "platform/http/http_client.h"
#include "platform/map/map_view.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/snapshot.h"
#include "ui/widgets/simple_network_image.h"
#include "ui/widgets/kit_inputs.h"
#include "ui/widgets/kit_theme.h"
#include "ui/widgets/month_calendar.h"
#include "ui_harness.h"
#include "utils/network/map_tiles.h"

namespace ui {
namespace {

// Drives kit widgets in a real window: each test builds its widgets, shows them through the
// harness, then clicks, tabs or types and compares what the callbacks recorded with the expected
// values. The display and the localizations are set up once before the first test, and the theme
// is applied again before each one. Effects that need time are awaited with waitUntil before they
// are checked, and waitForFrame lets the window paint before pixels or screenshots are taken.
class KitMoreControls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui_test::openDisplay();
    // The static initialiser runs init once per process, even if the suite setup runs again, as it
    // does when gtest repeats the tests.
    static bool once = [] {
      intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
      return true;
    }();
    (void)once;
  }
  ui_test::UiHarness ui{720, 640};
  KitTheme theme;
  void SetUp() override { theme.apply(toolkit::ColorScheme{}); }
};

TEST_F(KitMoreControls, calendarStepsMonthsAndOnlyActiveDaysAnswer) {
  std::vector<CalendarDate> chosen;
  auto dayStyle = [](CalendarDate date) {
    MonthCalendarDay day;
    day.active = date.day % 2 == 0;  // even days bookable
    day.marked = date.day == 10;
    day.background = date.day == 12 ? std::optional<std::uint32_t>(0xFF81C784) : std::nullopt;
    day.foreground = 0xFF000000;
    return day;
  };
  // November to January gives pages 0 to 2, and the selected 15 December opens page 1.
  MonthCalendar calendar({2026, 11, 1}, {2027, 1, 31}, {2026, 12, 15}, "de", dayStyle,
                         [&chosen](CalendarDate d) { chosen.push_back(d); });
  ui.show(calendar);
  EXPECT_EQ(calendar.title(), "Dezember 2026");
  ui.click("14.12.2026");
  ui.click("15.12.2026");  // selected but inactive: highlighted, does nothing
  EXPECT_EQ(chosen, (std::vector<CalendarDate>{{2026, 12, 14}}));
  ui.screenshot("december");
  // Kept for the comparison with November further down.
  const int decemberHeight = calendar.pagerHeightRequest();
  // Index 1 is December in the three-month list; the request is a whole number of pixels, hence
  // the tolerance of 1.
  EXPECT_NEAR(decemberHeight, heightOf(monthList({2026, 11, 1}, {2027, 1, 31}), 1, calendar.get_allocated_width()), 1);
  ui.click("Nächster Monat");
  // The position is fractional while a page moves, so an exact 2.0 means January has settled.
  ui.waitUntil([&] { return calendar.position() == 2.0; }, 3000);
  EXPECT_EQ(calendar.title(), "Januar 2027");
  EXPECT_FALSE(ui.find("Nächster Monat").get_sensitive());
  ui.waitForFrame(2);
  ui.screenshot("january");
  // Five back from page 2 would be -3; the move stops at page 0.
  calendar.move(-5);
  ui.waitUntil([&] { return calendar.position() == 0.0; }, 3000);
  EXPECT_EQ(calendar.title(), "November 2026");
  EXPECT_FALSE(ui.find("Vorheriger Monat").get_sensitive());
  // November 2026 starts on a Sunday: six rows; December five.
  ui.waitUntil([&] { return calendar.pagerHeightRequest() != decemberHeight; }, 2000);
  // November has 6 blanks and 30 days, 36 cells, one more than five weeks hold; December has 1
  // blank and 31 days, 32 cells.
  EXPECT_GT(calendar.pagerHeightRequest(), decemberHeight);
  ui.waitForFrame(2);
  ui.screenshot("november");

  // The selected date lies outside the range, so the calendar falls back to its first and only
  // month.
  MonthCalendar single({2026, 5, 3}, {2026, 5, 20}, {2030, 1, 1}, "en", dayStyle, nullptr);
  EXPECT_EQ(single.title(), "May 2026");
}

TEST_F(KitMoreControls, starsAvatarsCardsAndUpperCaseField) {
  std::vector<int> ratings;
  int taps = 0;
  Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 12);
  page.set_margin_start(16);
  page.set_margin_top(16);
  StarRating empty(32, 0, [&ratings](int n) { ratings.push_back(n); });
  StarRating full(32, 7);
  page.pack_start(empty, false, false);
  page.pack_start(full, false, false);
  Gtk::Box avatars(Gtk::ORIENTATION_HORIZONTAL, 8);
  AvatarCircle anna("Anna Berger", 1.0);
  // Blank and emoji names cover initials that are not two plain letters.
  AvatarCircle blank("   ", 0.6);
  AvatarCircle big("😀 Zoe", 2.0);
  avatars.pack_start(anna, false, false);
  avatars.pack_start(blank, false, false);
  avatars.pack_start(big, false, false);
  page.pack_start(avatars, false, false);
  Gtk::Label cardText("Klasse B");
  cardText.set_margin_start(16);
  cardText.set_margin_end(16);
  cardText.set_margin_top(12);
  cardText.set_margin_bottom(12);
  SelectableCard card(cardText, true, [&taps] { ++taps; });
  toolkit::setAccessible(card, "Klasse B", ATK_ROLE_PUSH_BUTTON);
  card.set_halign(Gtk::ALIGN_START);
  page.pack_start(card, false, false);
  Gtk::Entry plate;
  // An entry has no caption of its own, so this name is what tabTo looks for.
  toolkit::setAccessible(plate, "Kennzeichen", ATK_ROLE_ENTRY);
  attachUpperCaseTextFormatter(plate);
  page.pack_start(plate, false, false);
  ui.show(page);

  ui.click("3 von 5 Sternen");
  ui.click("1 von 5 Sternen");
  ui.click("5 von 5 Sternen");
  EXPECT_EQ(ratings, (std::vector<int>{3, 1, 5}));
  ui.click("Klasse B");
  EXPECT_EQ(taps, 1);
  ui.tabTo("Kennzeichen");
  ui.type("w straße");
  // Lets pending main-loop work finish before the text is read.
  ui.drain();
  // Typing on after the sharp s continues behind both S.
  EXPECT_EQ(plate.get_text(), "W STRASSE");
  // Eight characters were typed, but ß became SS, so the end of the text is position 9.
  EXPECT_EQ(plate.get_position(), 9);
  EXPECT_EQ(upperCaseText("ß"), "SS");
  EXPECT_TRUE(avatarShowsInitials("", "https://cdn.test/"));
  // The base address followed by "null" counts as no picture, just like an empty address.
  EXPECT_TRUE(avatarShowsInitials("https://cdn.test/null", "https://cdn.test/"));
  EXPECT_FALSE(avatarShowsInitials("https://cdn.test/a.png", "https://cdn.test/"));
  ui.screenshot("controls");
}

TEST_F(KitMoreControls, avatarShowsThePersonsPictureRoundOrElseTheInitials) {
  // Must be in place before the avatars are built. One address yields a picture, and any other
  // ends the task with an exception.
  setNetworkPictureSource([](std::string address) -> async::Task<Glib::RefPtr<Gdk::Pixbuf>> {
    if (address != "https://cdn.test/anna.png") throw std::runtime_error("not found");
    // Wider than high, so the picture has to be cropped to fill a circle.
    auto picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 80, 60);
    picture->fill(0x2196F3FF);
    co_return picture;
  });
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 8);
  row.set_margin_start(16);
  row.set_margin_top(16);
  row.set_valign(Gtk::ALIGN_START);
  AvatarCircle photo("Anna Berger", "https://cdn.test/anna.png", "https://cdn.test/", 2.0);
  // Three ways to end up with initials: no address, a "null" address, and below a load that
  // throws.
  AvatarCircle none("Anna Berger", "", "https://cdn.test/", 2.0);
  AvatarCircle missing("Anna Berger", "https://cdn.test/null", "https://cdn.test/", 2.0);
  AvatarCircle failing("Bernd Huber", "https://cdn.test/weg.png", "https://cdn.test/", 2.0);
  for (auto* avatar : {&photo, &none, &missing, &failing}) row.pack_start(*avatar, false, false);
  ui.show(row);
  ASSERT_TRUE(ui.waitUntil([&] { return !photo.showsInitials(); }));
  ui.waitForFrame(2);
  EXPECT_TRUE(none.showsInitials());
  EXPECT_TRUE(missing.showsInitials());
  EXPECT_TRUE(failing.showsInitials());
  auto shot = toolkit::snapshot(photo);
  ASSERT_TRUE(shot);
  // The snapshot is in device pixels; multiplying by the scale lets the checks use widget
  // coordinates.
  const int s = photo.get_scale_factor();
  auto argb = [&](int x, int y) {
    // Cairo's ARGB32 keeps a pixel in one native 32-bit word with alpha on top. The stride counts
    // bytes, so the offset is added before the cast.
    return *reinterpret_cast<const std::uint32_t*>(shot->get_data() + y * s * shot->get_stride() + x * s * 4);
  };
  // The mask drops alpha, and the fill colour above was RGBA, so only the red, green and blue
  // parts are compared.
  EXPECT_EQ(argb(45, 45) & 0xFFFFFF, 0x2196F3u) << "the picture covers the circle";
  EXPECT_EQ(argb(2, 2) >> 24, 0u) << "clipped round";
  ui.screenshot("avatars-light");
}

TEST_F(KitMoreControls, mapPreviewShowsServedTilesAndOpensTheMapSearch) {
  gchar* buffer = nullptr;
  gsize size = 0;
  auto tile = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 256, 256);
  tile->fill(0xA5D6A7FF);
  tile->save_to_buffer(buffer, size, "png");
  // Copies by length, because PNG data contains zero bytes; after that the GLib buffer can be
  // freed.
  const std::string png(buffer, size);
  g_free(buffer);
  // Serves the same tile for any path. It refers to png, which is declared earlier and so outlives
  // the server.
  testing_http::LocalHttpServer server([&png](SoupServerMessage* message, const testing_http::SeenRequest&) {
    testing_http::reply(message, 200, png, "image/png");
  });
  std::vector<std::string> opened;
  // The program's tile source (its capped decoder) with a plain client towards this server.
  map::TileSource tiles = network::mapTileSource();
  tiles.client = std::make_shared<http::HttpClient>(std::make_shared<http::Transport>());
  tiles.urlTemplate = server.url("{z}/{x}/{y}.png");
  ClickableDynamicMap::Settings settings{tiles, "https://maps.test",
                                         [&opened](const std::string& url) { opened.push_back(url); }};
  ClickableDynamicMap preview(settings, "", 48, 16);
  ui.show(preview);
  // Both conditions matter: before the first request nothing is pending either, so a loaded tile
  // is required as well.
  ASSERT_TRUE(
      ui.waitUntil([&] { return preview.mapView().loadedTileCount() > 0 && preview.mapView().pendingTileCount() == 0; }));
  ui.waitForFrame(2);
  ui.click("In Karten öffnen");
  EXPECT_EQ(opened, (std::vector<std::string>{"https://maps.test/maps/search/?api=1&query=48.0,16.0"}));
  ui.screenshot("map");

  ClickableDynamicMap linked(settings, "example.at/weg", 48, 16);
  ui.show(linked);
  ui.click("In Karten öffnen");
  EXPECT_EQ(opened.back(), "https://example.at/weg");
}

}  // namespace
}  // namespace ui
