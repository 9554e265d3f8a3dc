/*
 * Checks the point-in-polygon test behind the border map, first directly with known towns and then
 * through the page, where a tap becomes a coordinate, is tested against the loaded border and
 * leaves a result with the time it took. The page has to finish loading before it is tapped. The
 * last test covers the finished logbook page, whose button hands a fixed German request to a
 * callback.
 */
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include "l17_fixture.h"
#include "widgets/mydrivingschool/L17/border_check_map.h"
#include "widgets/mydrivingschool/L17/finished_list_screen.h"

namespace mydrivingschool {
namespace {

using l17_test::L17;

TEST(AustriaBorder, townsInsideAndOutsideAreToldApart) {
  struct Case {
    const char* town;
    map::LatLng at;
    bool inside;
  };
  // The first element names its type, from which the list's element type is deduced; the others
  // can then be plain braces. Bregenz at the western end and towns in the neighbouring countries
  // test the outline from several sides.
  for (const Case& c : {Case{"Wien", {48.2085, 16.3731}, true},
                        {"Graz", {47.0707, 15.4395}, true},
                        // clang-format off
                        {"Innsbruck", {47.2692, 11.4041}, true}, {"Klagenfurt", {46.6247, 14.3053}, true},
                        {"Linz", {48.3069, 14.2858}, true}, {"Bregenz", {47.5031, 9.7471}, true},
                        {"München", {48.1374, 11.5755}, false}, {"Prag", {50.0755, 14.4378}, false},
                        {"Budapest", {47.4979, 19.0402}, false}, {"Ljubljana", {46.0569, 14.5058}, false},
                        {"Zürich", {47.3769, 8.5417}, false}, {"Bozen", {46.4983, 11.3548}, false},
                        // clang-format on
                        {"Brünn", {49.1951, 16.6068}, false}}) {
    EXPECT_EQ(insidePolygon(c.at, austriaBorder()), c.inside) << c.town;
  }
  // A polygon without points contains nothing, and asking must not fail.
  EXPECT_FALSE(insidePolygon({0, 0}, {}));
}

TEST_F(L17, theBorderPageLoadsTheBorderThenMarksTapsInsideAndOutside) {
  auto* page = Gtk::make_managed<BorderCheckMapWidget>(tiles(), clock);
  EXPECT_FALSE(page->loaded());
  // Searches the page's direct children only. A label that is hidden and one that has been removed
  // both count as not shown, and the visible flag can be read before the page is in a window.
  const auto loadingShown = [&] {
    for (auto* child : page->get_children())
      if (auto* label = dynamic_cast<Gtk::Label*>(child); label && label->get_text() == "Loading Border Data...")
        return label->get_visible();
    return false;
  };
  EXPECT_TRUE(loadingShown());
  showPage(page);
  ASSERT_TRUE(ui.waitUntil([&] { return page->loaded(); }));
  EXPECT_FALSE(loadingShown());
  // No result is kept until the first tap, which sets it apart from a tap outside.
  EXPECT_FALSE(page->lastResult().has_value());
  auto& view = page->mapView();
  EXPECT_NEAR(view.camera().center.latitude, 47.5, 1e-9);
  EXPECT_NEAR(view.camera().zoom, 6.5, 1e-9);
  // Turns a coordinate into the widget's pixels with the camera and size of the moment, so it may
  // be called only once the view has been laid out.
  const auto at = [&](map::LatLng point) {
    return map::toView(point, view.camera().center, view.camera().zoom, view.get_allocated_width(),
                       view.get_allocated_height());
  };
  const auto vienna = at({48.2085, 16.3731});
  ui.clickAt(view, static_cast<int>(vienna.x), static_cast<int>(vienna.y));
  ASSERT_TRUE(page->lastResult().has_value());
  EXPECT_TRUE(*page->lastResult());
  EXPECT_NE(ui.tryFind(std::string("0 µs")), nullptr);  // the injected clock stands still
  ui.waitForFrame(2);
  ui.screenshot("inside");
  const auto munich = at({48.1374, 11.5755});
  ui.clickAt(view, static_cast<int>(munich.x), static_cast<int>(munich.y));
  // The second tap replaces the first result rather than adding to it.
  EXPECT_FALSE(*page->lastResult());
  ui.waitForFrame(2);
  ui.screenshot("outside");
}

TEST_F(L17, theFinishedLogbookPageAsksTheSchoolForTheNextAppointment) {
  std::vector<std::string> reasons;
  showPage(Gtk::make_managed<FinishedListScreen>([&](std::string reason) { reasons.push_back(reason); }));
  ui.click("Fahrschule kontaktieren");
  // Comparing the whole list also proves that one click asks exactly once.
  EXPECT_EQ(reasons,
            std::vector<std::string>{"Ich habe in meinem Fahrtenbuch 1000 Kilometer erreicht. Bitte um nächsten Termin."});
  ui.screenshot("finished");
}

}  // namespace
}  // namespace mydrivingschool
