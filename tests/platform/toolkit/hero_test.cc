// Hero flights between routes, in a real window on a manual clock.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <chrono>

#include "platform/async/clock.h"
#include "platform/toolkit/curves.h"
#include "platform/toolkit/hero.h"
#include "platform/toolkit/navigator.h"
#include "tests/support/ui_harness.h"

using namespace std::chrono_literals;

namespace toolkit {
namespace {

// A coloured block of a fixed size: what the heroes carry.
class Block : public Gtk::DrawingArea {
 public:
  Block(int width, int height, double r, double g, double b) : _r(r), _g(g), _b(b) { set_size_request(width, height); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgb(_r, _g, _b);
    cr->paint();
    return true;
  }

 private:
  double _r, _g, _b;
};

Gtk::Widget* placed(Gtk::Widget* child, int x, int y) {
  child->set_halign(Gtk::ALIGN_START);
  child->set_valign(Gtk::ALIGN_START);
  child->set_margin_start(x);
  child->set_margin_top(y);
  return child;
}

class HeroFlight : public ::testing::Test {
 protected:
  ui_test::UiHarness ui{480, 480};
  async::ManualClock clock;
  Navigator navigator{clock};
  Hero* small = nullptr;
  Hero* large = nullptr;

  // The list page: a small picture at (20, 40); the detail page: the same tag, large, at (100, 200).
  void showList(const std::string& tag = "image_0") {
    navigator.push(std::make_unique<FadeRoute>([this, tag] {
      auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
      small = Gtk::manage(new Hero(tag, Gtk::manage(new Block(80, 60, 0.9, 0.2, 0.2))));
      page->pack_start(*placed(small, 20, 40), false, false);
      return page;
    }));
    ui.show(navigator);
    ui.waitForFrame(2);
  }
  void pushDetail(const std::string& tag = "image_0") {
    navigator.push(std::make_unique<FadeRoute>(
        [this, tag] {
          auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
          page->pack_start(*Gtk::manage(new Gtk::Label("Bild")), false, false);
          large = Gtk::manage(new Hero(tag, Gtk::manage(new Block(240, 180, 0.9, 0.2, 0.2))));
          page->pack_start(*placed(large, 100, 200 - 17), false, false);
          return page;
        },
        curves::linear(), 300ms));
    ui.waitForFrame(2);
  }
  void advance(async::Duration by) {
    clock.advance(by);
    ui.waitForFrame(2);
  }
  Rect placeOf(Hero& hero) {
    int x = 0, y = 0;
    hero.translate_coordinates(navigator, 0, 0, x, y);
    return {double(x), double(y), double(hero.get_allocated_width()), double(hero.get_allocated_height())};
  }
};

TEST_F(HeroFlight, pictureFliesFromTheListToTheDetailAndBack) {
  showList();
  const Rect from = placeOf(*small);
  pushDetail();
  ASSERT_NE(navigator.flights(), nullptr);
  ASSERT_EQ(navigator.flights()->size(), 1u);
  const Rect to = placeOf(*large);
  EXPECT_NE(from, to);
  EXPECT_TRUE(small->inFlight());
  EXPECT_TRUE(large->inFlight());
  EXPECT_EQ(small->get_opacity(), 0.0) << "the heroes keep their room but are not drawn";

  advance(150ms);
  const double t = curves::fastOutSlowIn().transform(0.5);
  const Rect middle = navigator.flights()->rectOf(0);
  EXPECT_NEAR(middle.x, lerp(from.x, to.x, t), 2.0);
  EXPECT_NEAR(middle.width, lerp(from.width, to.width, t), 2.0);
  ui.screenshot("01-flying-in");

  advance(200ms);
  ui.waitUntil([&] { return !navigator.isTransitioning(); }, 2000);
  EXPECT_EQ(navigator.flights(), nullptr) << "landed";
  EXPECT_FALSE(large->inFlight());
  EXPECT_EQ(large->get_opacity(), 1.0);
  ui.screenshot("02-landed");

  navigator.pop();
  ui.waitForFrame(2);
  ASSERT_NE(navigator.flights(), nullptr) << "flies back on the way out";
  advance(150ms);
  const Rect back = navigator.flights()->rectOf(0);
  EXPECT_NEAR(back.y, lerp(from.y, to.y, t), 2.0);
  ui.screenshot("03-flying-back");
  advance(200ms);
  ui.waitUntil([&] { return navigator.depth() == 1; }, 2000);
  EXPECT_EQ(navigator.flights(), nullptr);
  EXPECT_FALSE(small->inFlight());
  EXPECT_EQ(small->get_opacity(), 1.0);
}

TEST_F(HeroFlight, onlyMatchingTagsFly) {
  showList("image_0");
  pushDetail("image_1");
  EXPECT_EQ(navigator.flights(), nullptr);
  EXPECT_EQ(small->get_opacity(), 1.0);
}

TEST_F(HeroFlight, poppedWhileComingInTurnsRoundAndLandsOnTheList) {
  showList();
  pushDetail();
  advance(90ms);
  const auto* flights = navigator.flights();
  ASSERT_NE(flights, nullptr);
  const Rect before = flights->rectOf(0);
  navigator.pop();
  ui.waitForFrame(2);
  EXPECT_EQ(navigator.flights(), flights) << "the same flight reverses";
  EXPECT_NEAR(navigator.flights()->rectOf(0).x, before.x, 2.0) << "no jump on turning round";
  advance(400ms);
  ui.waitUntil([&] { return navigator.depth() == 1; }, 2000);
  EXPECT_EQ(navigator.flights(), nullptr);
  EXPECT_EQ(small->get_opacity(), 1.0);
}

TEST_F(HeroFlight, aRouteReplacedMidFlightLandsItAndLeavesNoHiddenHero) {
  showList();
  pushDetail();
  advance(90ms);
  navigator.replace(std::make_unique<FadeRoute>([] { return Gtk::manage(new Gtk::Label("Andere Seite")); }));
  ui.waitForFrame(2);
  EXPECT_EQ(navigator.flights(), nullptr);
  EXPECT_EQ(small->get_opacity(), 1.0);
  advance(400ms);
  ui.waitUntil([&] { return !navigator.isTransitioning(); }, 2000);
  ui.drain();
  EXPECT_EQ(navigator.depth(), 2u);
}

TEST_F(HeroFlight, nestedNavigatorsKeepTheirHeroesToThemselves) {
  Navigator inner(clock);
  inner.push(
      std::make_unique<FadeRoute>([] { return Gtk::manage(new Hero("image_0", Gtk::manage(new Block(10, 10, 0, 0, 1)))); }));
  auto* page = Gtk::manage(new Gtk::Box());
  page->pack_start(inner, true, true);
  auto* own = Gtk::manage(new Hero("image_1", Gtk::manage(new Block(10, 10, 0, 1, 0))));
  auto* again = Gtk::manage(new Hero("image_1", Gtk::manage(new Block(10, 10, 1, 0, 0))));
  page->pack_start(*own, false, false);
  page->pack_start(*again, false, false);
  const auto heroes = Hero::within(*page);
  ASSERT_EQ(heroes.size(), 1u) << "the inner navigator's hero and the second of a tag are not counted";
  EXPECT_EQ(heroes[0], own);
  page->remove(inner);
}

}  // namespace
}  // namespace toolkit
