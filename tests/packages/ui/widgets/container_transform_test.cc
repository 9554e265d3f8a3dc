// The container transform in a real window, time driven by a manual clock: a card grows into
// its page and back into the card where it now stands, a closing during the opening, cards
// that cannot be tapped, and a route removed midway; the transform's timing as pure cases.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/curves.h"
#include "platform/toolkit/navigator.h"
#include "ui/widgets/kit_theme.h"
#include "ui/widgets/open_container.h"
#include "ui/widgets/simple_ink_well.h"
#include "ui_harness.h"

using namespace std::chrono_literals;

namespace ui {
namespace {

using toolkit::AnimationStatus;
using toolkit::Color;

toolkit::ColorScheme darkScheme() {
  toolkit::ColorScheme dark;
  dark.brightness = toolkit::Brightness::dark;
  dark.primary = Color(0xFFD0BCFF);
  dark.onPrimary = Color(0xFF381E72);
  dark.surface = Color(0xFF141218);
  dark.onSurface = Color(0xFFE6E0E9);
  return dark;
}

// Colours within one step per channel (the tween's halfway point may round either way).
::testing::AssertionResult near(Color a, Color b) {
  // Channels are compared as ints, so a difference can be negative before `abs` and doesn't wrap
  // around.
  auto close = [](int x, int y) { return std::abs(x - y) <= 1; };
  if (close(a.alpha(), b.alpha()) && close(a.red(), b.red()) && close(a.green(), b.green()) && close(a.blue(), b.blue()))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hex << a.argb << " is not " << b.argb;
}

// Samples each tween at the middle of its sections, not at the borders, so the expected values
// don't depend on which section owns a border.
TEST(ContainerTransformTimings, sequencesRunInFifthsAndFlipMirrorsTheWeights) {
  namespace ct = container_transform;
  const Color closed(0xFFFF0000), open(0xFF0000FF);
  const auto color = ct::colorTween(closed, open);
  // Flipping mirrors the lengths of the sections, not the colours: 1/5, 1/5, 3/5 becomes 3/5, 1/5,
  // 1/5, and both versions still run from closed to open.
  const auto flipped = color.flipped();
  struct Case {
    double t;
    Color color, flippedColor;
    double openOpacity;
  };
  // Forward: closed colour until 1/5, the change until 2/5, open after. Flipped: closed until
  // 3/5, the change until 4/5.
  for (const Case& c : std::vector<Case>{{0.0, closed, closed, 0.0},
                                         {0.1, closed, closed, 0.0},
                                         {0.3, toolkit::lerpColor(closed, open, 0.5), closed, 0.5},
                                         {0.5, open, closed, 1.0},
                                         {0.7, open, toolkit::lerpColor(closed, open, 0.5), 1.0},
                                         {0.9, open, open, 1.0},
                                         {1.0, open, open, 1.0}}) {
    // At 0.3 the plain tween is halfway through its change from 0.2 to 0.4. The flipped one
    // changes from 0.6 to 0.8 and so is halfway at 0.7.
    EXPECT_TRUE(near(color.transform(c.t), c.color)) << "t " << c.t;
    EXPECT_TRUE(near(flipped.transform(c.t), c.flippedColor)) << "flipped, t " << c.t;
    EXPECT_NEAR(ct::openOpacityTween().transform(c.t), c.openOpacity, 1e-9) << "t " << c.t;
    EXPECT_EQ(ct::closedOpacityTween().transform(c.t), 1.0);
  }
  // A closing run goes from 1 down to 0, so it meets the flipped change at 0.8 first and leaves it
  // at 0.6. In a run of 300 ms that is from 60 to 120 ms.
  EXPECT_NEAR(ct::openOpacityTween().flipped().transform(0.7), 0.5, 1e-9) << "closing fades the page out from 3/5 to 4/5";
  EXPECT_EQ(ct::scrimFadeInTween().transform(0.2), Color(0x8A000000)) << "fully dark at a fifth";
  // Half of the full alpha 0x8A, 138, is 69, or 0x45. Fading in reaches it at a tenth, because the
  // scrim is complete at a fifth; fading out reaches it only at the half.
  EXPECT_EQ(ct::scrimFadeInTween().transform(0.1).alpha(), 0x45);
  EXPECT_EQ(ct::scrimFadeOutTween().transform(0.5).alpha(), 0x45) << "closing clears over the whole run";

  using S = AnimationStatus;
  // A transition counts as interrupted when it turns round before reaching its end: forward to
  // reverse or reverse to forward. Reversing after completed is an ordinary closing.
  struct Interrupt {
    std::optional<S> last, current;
    bool interrupted;
  };
  // In the failure text a missing last status is printed as 9.
  for (const Interrupt& c : std::vector<Interrupt>{{std::nullopt, S::forward, false},
                                                   {S::forward, S::completed, false},
                                                   {S::completed, S::reverse, false},
                                                   {S::forward, S::reverse, true},
                                                   {S::reverse, S::forward, true},
                                                   {S::reverse, S::dismissed, false}})
    EXPECT_EQ(ct::transitionWasInterrupted(c.last, c.current), c.interrupted)
        << int(c.last.value_or(S(9))) << " → " << int(*c.current);
}

Gtk::Label* label(const std::string& text) {
  auto* l = Gtk::manage(new Gtk::Label(text));
  toolkit::setAccessible(*l, text, ATK_ROLE_LABEL);
  return l;
}

// A home page: a scrolled list with filler rows above a card that opens a detail page with a
// close button.
class ContainerTransform : public ::testing::Test {
 protected:
  ui_test::UiHarness ui{480, 480};
  KitTheme theme;
  async::ManualClock clock;
  // The navigator uses the clock, so it is declared after it and destroyed before it. The window
  // `ui` is declared first and outlives both.
  toolkit::Navigator navigator{clock};
  // Both pointers are set when the route builds the home page and are null before that. The page
  // owns the widgets, so they are valid only while it exists.
  Gtk::ScrolledWindow* scroller = nullptr;
  AnimatedHeroContainer* card = nullptr;

  // Applies the theme, pushes the home page and shows the navigator. Call it once and before
  // anything that uses `card` or `scroller`. A test may pass its own options; without an
  // `openPage` it gets the detail page below.
  void build(AnimatedHeroContainerOptions options = {}, const toolkit::ColorScheme& scheme = {}) {
    theme.apply(scheme);
    if (!options.openPage)
      options.openPage = [] {
        auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        page->pack_start(*label("Fahrstunde am Montag"), false, false);
        auto* close = Gtk::manage(new Gtk::Button("Schließen"));
        toolkit::setAccessible(*close, "Schließen", ATK_ROLE_PUSH_BUTTON);
        // Looks up the navigator from the button at the time of the click, so the page needs no
        // reference to the fixture, and pops with a result.
        close->signal_clicked().connect([close] { toolkit::Navigator::of(*close)->pop(std::string("geschlossen")); });
        page->pack_start(*close, false, false);
        return page;
      };
    // The options are captured by copy, after the default page was filled in, since the builder
    // may run again or later than this function.
    navigator.push(std::make_unique<toolkit::FadeRoute>([this, options] {
      scroller = Gtk::manage(new Gtk::ScrolledWindow());
      auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
      // Six rows of 60 with a spacing of 8 put the card about 408 pixels down the list.
      for (int i = 0; i < 6; ++i) {
        auto* row = label("Zeile " + std::to_string(i));
        row->set_size_request(-1, 60);
        list->pack_start(*row, false, false);
      }
      auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
      content->set_border_width(16);
      content->pack_start(*label("Nächste Fahrstunde"), false, false);
      content->pack_start(*label("Montag, 8:00"), false, false);
      card = Gtk::manage(new AnimatedHeroContainer(content, options, clock));
      card->set_margin_start(16);
      card->set_margin_end(16);
      // A card that can't be tapped has no ink well, so the pointer is checked before naming it.
      if (card->inkWell()) toolkit::setAccessible(*card->inkWell(), "Nächste Fahrstunde öffnen", ATK_ROLE_PUSH_BUTTON);
      list->pack_start(*card, false, false);
      // These rows make the list much longer than the 480 pixel window, which leaves room to
      // scroll by 100 while the page is open.
      for (int i = 6; i < 14; ++i) {
        auto* row = label("Zeile " + std::to_string(i));
        row->set_size_request(-1, 60);
        list->pack_start(*row, false, false);
      }
      scroller->add(*list);
      return scroller;
    }));
    ui.show(navigator);
    ui.waitForFrame(2);
  }
  // Steps the manual clock with frames on both sides, so that the animation's new state is laid
  // out before a test reads rectangles or opacities.
  void advance(async::Duration by) {
    ui.waitForFrame();
    clock.advance(by);
    ui.waitForFrame(2);
  }
  // Gives the place of the card in the navigator's coordinates, the same system in which the route
  // states its begin and end rectangles. It measures the hideable, which keeps its size while the
  // card is replaced by a placeholder.
  toolkit::Rect cardRect() {
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(card->container().hideable().gobj()), GTK_WIDGET(navigator.gobj()), 0, 0, &x,
                                     &y);
    return {double(x), double(y), double(card->container().hideable().get_allocated_width()),
            double(card->container().hideable().get_allocated_height())};
  }
  // Throws while the card is closed, so a test fails with a message and doesn't dereference a null
  // route.
  OpenContainerRoute& route() {
    auto* r = card->container().route();
    if (!r) throw std::runtime_error("the card is not open");
    return *r;
  }
  // The whole cycle in one scheme, with screenshots.
  void growAndShrink(bool dark);
};

void ContainerTransform::growAndShrink(bool dark) {
  build({}, dark ? darkScheme() : toolkit::ColorScheme{});
  const std::string suffix = dark ? "-dark" : "-light";
  ui.screenshot("closed" + suffix);
  // Taken before the click, as the reference for the start of the growth, the placeholder's size
  // and the way back.
  const toolkit::Rect before = cardRect();
  Hideable& hideable = card->container().hideable();

  ui.click("Nächste Fahrstunde öffnen");
  ASSERT_TRUE(card->container().isOpen());
  EXPECT_EQ(navigator.depth(), 2u);
  EXPECT_EQ(route().beginRect(), before) << "grows from the card's place";
  EXPECT_EQ(route().endRect(), (toolkit::Rect{0, 0, 480, 480}));
  // The assertion has to stop the test here, because the next line dereferences the optional.
  ASSERT_TRUE(hideable.placeholderSize());
  EXPECT_EQ(*hideable.placeholderSize(), (PlaceholderSize{int(before.width), int(before.height)}));
  EXPECT_EQ(hideable.get_allocated_height(), int(before.height)) << "the list does not move under the transform";

  // 45 of 300 ms is 0.15, still before the fade that starts at 0.2, while the rectangle is already
  // growing.
  advance(45ms);  // 3/20: before the page fades in
  auto early = route().frame(*card);
  EXPECT_EQ(early.openOpacity, 0.0);
  EXPECT_TRUE(early.drawsClosedCard);
  EXPECT_GT(early.rect.width, before.width);
  EXPECT_LT(early.rect.width, 480);
  advance(45ms);  // 3/10: halfway through the fade
  auto middle = route().frame(*card);
  // 90 of 300 ms is 0.3, the middle of the fade from 0.2 to 0.4. The opacity follows this plain
  // fraction, whereas the rectangle in the next check follows the fastOutSlowIn curve at the same
  // point.
  EXPECT_NEAR(middle.openOpacity, 0.5, 0.02);
  EXPECT_NEAR(middle.rect.y, toolkit::lerp(before.y, 0.0, toolkit::curves::fastOutSlowIn().transform(0.3)), 0.5);
  ui.screenshot("growing" + suffix);
  // Together with the two steps of 45 ms this completes the 300 ms of the opening.
  advance(210ms);
  // Once open, the placeholder is dropped and the card stays hidden, so neither takes space or is
  // drawn until closing begins.
  EXPECT_FALSE(hideable.placeholderSize()) << "the open page alone is drawn";
  EXPECT_FALSE(hideable.isVisible());
  ui.screenshot("open" + suffix);

  // The list below scrolls while the page is open.
  scroller->get_vadjustment()->set_value(100);
  ui.tabTo("Schließen");
  ui.pressKey(GDK_KEY_Return);
  ui.waitForFrame(2);
  // The opening had finished before the pop, so this is a plain closing and the flipped tweens
  // apply.
  EXPECT_FALSE(route().interrupted());
  // The start rectangle is measured again when closing begins. A card that stood at about 408 has
  // moved to about 308 after scrolling by 100, and shrinking to the old place would miss it.
  EXPECT_NEAR(route().beginRect().y, before.y - 100, 0.5) << "shrinks into the card where it now stands";
  EXPECT_TRUE(hideable.placeholderSize());
  // Half of the closing leaves the animation at 0.5, already below 0.6, where the flipped fade
  // reaches zero.
  advance(150ms);
  auto closing = route().frame(*card);
  EXPECT_EQ(closing.openOpacity, 0.0) << "the page faded out between 60 and 120 ms";
  ui.screenshot("shrinking" + suffix);
  advance(150ms);
  // The clock has completed the transition, but the route may leave the navigator a few frames
  // later, so the depth is awaited before the card's state is checked.
  ui.waitUntil([&] { return navigator.depth() == 1; }, 2000);
  EXPECT_EQ(navigator.depth(), 1u);
  EXPECT_FALSE(card->container().isOpen());
  EXPECT_FALSE(hideable.placeholderSize());
  EXPECT_TRUE(hideable.isVisible());
  EXPECT_TRUE(hideable.card().get_child_visible());
}

TEST_F(ContainerTransform, cardGrowsIntoItsPageAndShrinksBackWhereItNowStandsLight) { growAndShrink(false); }
TEST_F(ContainerTransform, cardGrowsIntoItsPageAndShrinksBackWhereItNowStandsDark) { growAndShrink(true); }

TEST_F(ContainerTransform, closingDuringTheOpeningShrinksBackUnflippedAndRestoresTheCard) {
  build();
  ui.tabTo("Nächste Fahrstunde öffnen");
  ui.pressKey(GDK_KEY_Return);
  ASSERT_TRUE(card->container().isOpen());
  advance(90ms);
  const auto opening = route().frame(*card);
  // Pops at 90 ms, with the animation at 0.3 and the page half faded in.
  navigator.pop();
  ui.waitForFrame(2);
  EXPECT_TRUE(route().interrupted());
  const auto reversed = route().frame(*card);
  EXPECT_NEAR(reversed.rect.width, opening.rect.width, 1.0) << "the same curve both ways: no jump on reversing";
  // The plain fade gives 0.5 at 0.3, but the flipped one would give 0 there. Switching tweens on
  // an interrupted opening would therefore make the page vanish at once.
  EXPECT_NEAR(reversed.openOpacity, opening.openOpacity, 0.05);
  // Only 90 ms of the opening had run, so 100 ms are enough to go all the way back.
  advance(100ms);
  ui.waitUntil([&] { return navigator.depth() == 1; }, 2000);
  EXPECT_FALSE(card->container().isOpen());
  EXPECT_FALSE(card->container().hideable().placeholderSize());
  EXPECT_TRUE(card->container().hideable().isVisible());
}

TEST_F(ContainerTransform, routeRemovedMidwayGivesTheCardBackAfterTheNextFrame) {
  build();
  ui.click("Nächste Fahrstunde öffnen");
  advance(60ms);
  ASSERT_TRUE(card->container().hideable().placeholderSize());
  // Replacing takes the route away without a closing animation, so the card can't rely on the end
  // of a reverse run to become visible again.
  navigator.replace(std::make_unique<toolkit::FadeRoute>([] { return label("Andere Seite"); }), std::string("ersetzt"));
  advance(300ms);
  ui.waitUntil([&] { return !card->container().isOpen(); }, 2000);
  ui.waitForFrame(2);
  // The new page took the removed route's place above the home page, so the depth is the same as
  // while the card was open.
  EXPECT_EQ(navigator.depth(), 2u);
  EXPECT_FALSE(card->container().hideable().placeholderSize()) << "no empty box left where the card was";
  EXPECT_TRUE(card->container().hideable().isVisible());
}

TEST_F(ContainerTransform, untappableCardNeitherOpensNorInks) {
  int longPresses = 0;
  AnimatedHeroContainerOptions options;
  options.tappable = false;
  // A handler is set to show that a card made untappable ignores it too: with no ink well, the
  // press below neither opens the page nor counts.
  options.onLongPress = [&] { ++longPresses; };
  build(options);
  EXPECT_EQ(card->inkWell(), nullptr);
  ui.clickAt(*card, 20, 20);
  ui.waitForFrame(2);
  EXPECT_EQ(navigator.depth(), 1u);
  EXPECT_FALSE(card->container().isOpen());
  EXPECT_EQ(longPresses, 0);
}

TEST_F(ContainerTransform, heroCardInkFollowsTheCardsCornerRadius) {
  struct Case {
    std::optional<double> radius;
    int ink;
  };
  // The row with 0.0 separates a given zero from no radius at all: square corners stay square, and
  // only a missing value falls back to 8.
  for (const Case& c : std::vector<Case>{{std::nullopt, 8}, {16.0, 16}, {0.0, 0}}) {
    AnimatedHeroContainerOptions options;
    options.closedRadius = c.radius;
    // This card is never shown or pushed on a navigator; its options and its ink well can be read
    // right after construction.
    AnimatedHeroContainer card(label("Karte"), options);
    auto* well = dynamic_cast<SimpleInkWell*>(card.inkWell());
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(well->inkWell().borderRadius, c.ink);
    EXPECT_EQ(card.container().options().closedRadius, c.radius.value_or(8));
    EXPECT_EQ(card.container().options().closedElevation, 0);
    EXPECT_EQ(card.container().options().openElevation, 4);
    EXPECT_EQ(card.container().options().openRadius, 0);
    // The timing steps in the tests above are fractions of this default, so a change here shifts
    // all of them.
    EXPECT_EQ(card.container().options().transitionDuration, 300ms);
  }
}

}  // namespace
}  // namespace ui
