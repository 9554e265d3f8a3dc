// The animation controls in a real window: with this platform's runtime every one keeps its
// placeholder; with the fake runtime and animation files written into a bundle of the test's
// own they play, share one decode per file and fire their triggers by name.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/toolkit/provider_scope.h"
#include "platform/vector_animation/animation_view.h"
#include "platform/vector_animation/fake_runtime.h"
#include "ui_harness.h"
#include "utils/assets/asset_bundle.h"
#include "widgets/tavik/rive_tab_icon.h"
#include "widgets/tavik/tavik_animations.h"
#include "widgets/tavik/tavik_empty_view.h"
#include "widgets/tavik/tavik_rive.h"

using namespace std::chrono_literals;

namespace tavik {
namespace {

using vector_animation::FakeRuntime;

// Alpha comes first: 0xFF is opaque, and the other three bytes are the #1565C0 that the picture
// test at the end looks for.
constexpr toolkit::Color kPrimary(0xFF1565C0);

// A bundle directory holding the animation files in the fake runtime's form.
class AnimationBundle {
 public:
  // g_mkdtemp replaces the six X characters, so the template has to keep them.
  AnimationBundle() : _root(Glib::build_filename(g_get_tmp_dir(), "tavik-animations-XXXXXX")) {
    // g_mkdtemp writes the final name into its argument. It therefore gets a writable copy, and
    // the terminator is added by hand because the iterators of a string leave it out.
    std::vector<char> name(_root.begin(), _root.end());
    name.push_back('\0');
    // The returned pointer points into name, so the assignment copies the text before the vector
    // goes away.
    _root = g_mkdtemp(name.data());
    // Creates both levels at once. write() makes no directories, so this has to come before the
    // first call to it.
    g_mkdir_with_parents(Glib::build_filename(_root, "assets", "animations").c_str(), 0700);
    // The first list holds the artboards, the second the state machines with the triggers each one
    // knows. Here "icon" knows "select", the trigger the tab icon test counts; a machine with {}
    // has none.
    write("tab_icons.riv",
          FakeRuntime::fileText({{"car", 24, 24}, {"school", 24, 24}, {"menu_book", 24, 24}}, {{"icon", {"select"}}}));
    write("empty_states.riv", FakeRuntime::fileText({{"quiz", 53, 53}, {"event_busy", 53, 53}}, {{"idle", {}}}));
    write("onboarding.riv",
          FakeRuntime::fileText({{"ticket_body", 240, 190}, {"ticket_details", 240, 190}}, {{"hero", {}}}));
    // The five sheets of the calendar are separate artboards of one file, all driven by the
    // "appear" machine. The layer test expects its controllers under these names.
    write("booking.riv", FakeRuntime::fileText({{"cal_shadow", 29, 21},
                                                {"cal_sheet", 29, 21},
                                                {"cal_days", 29, 21},
                                                {"cal_primary", 29, 21},
                                                {"cal_white", 29, 21}},
                                               {{"appear", {}}}));
    // The file exists and can be read, so a failure comes from the decoding and not from the
    // lookup. The space after \x01 also ends the escape; a hex digit there would be taken into it.
    write("broken.riv", "RIVE\x01 not an animation");
    // Built last, when _root has its final name and the files are on disk.
    bundle = std::make_unique<assets::AssetBundle>(_root);
  }
  // Replaces the whole file if it exists. glibmm reports a failed write by throwing
  // Glib::FileError, so a bundle with a file missing does not go unnoticed.
  void write(const std::string& name, const std::string& text) {
    Glib::file_set_contents(Glib::build_filename(_root, "assets", "animations", name), text);
  }
  // Owns the bundle; SetUp hands out only the raw pointer, so this object has to outlive each load
  // that reads through it.
  std::unique_ptr<assets::AssetBundle> bundle;

 private:
  std::string _root;
};

// Gives each test an empty file cache and the test bundle, and takes an installed runtime away
// afterwards. A test that wants animations has to call useFake() itself.
class AnimationControls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui_test::openDisplay(); }
  // Loads may still run on a worker after a test: the bundle lives for the whole run.
  static AnimationBundle& files() {
    // Made on the first call and never deleted, so no destructor runs at exit while a worker may
    // still be reading. All tests of the fixture read the same files.
    static AnimationBundle* instance = new AnimationBundle();
    return *instance;
  }
  // The cache outlives a single test. Without the reset a file decoded for an earlier test could
  // still be in it, and a new fake would count no decode where a test expects 1.
  void SetUp() override {
    TavikRiveFiles::resetForTesting();
    TavikRiveFiles::useBundleForTesting(files().bundle.get());
  }
  // Undoes SetUp and useFake(), so nothing of this test reaches the next one. The placeholder test
  // installs no runtime and relies on no fake being left behind.
  void TearDown() override {
    TavikRiveFiles::resetForTesting();
    TavikRiveFiles::useBundleForTesting(nullptr);
    vector_animation::installRuntime(nullptr);
  }
  // The runtime slot and the test share the fake: the test keeps its handle to read counts and to
  // switch failures on. Call it before making a player, so that the first load already meets the
  // fake.
  std::shared_ptr<FakeRuntime> useFake() {
    auto fake = std::make_shared<FakeRuntime>();
    vector_animation::installRuntime(fake);
    return fake;
  }
  static Gtk::Label* placeholder(const std::string& name) { return Gtk::manage(new Gtk::Label(name)); }
  // Tells the two states apart by the type of the child: placeholder() makes a Gtk::Label, and a
  // playing control holds an AnimationView instead. A player without a child also gives false,
  // because the cast of a null pointer is null.
  static bool showsPlaceholder(TavikRive& player) { return dynamic_cast<Gtk::Label*>(player.get_child()) != nullptr; }
  // Stands still until a test calls advance(), so delays can be checked to the millisecond however
  // long real loading takes. As a fixture member it outlives the widgets that a test body creates.
  async::ManualClock clock;
};

// Puts each kind of animated control into one window without installing a fake. Nothing may fail
// or stay blank: the controls still lay out, and none of them gets as far as playing.
TEST_F(AnimationControls, withThisPlatformsRuntimeEveryControlKeepsItsPlaceholder) {
  ui_test::UiHarness ui(480, 360);
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  auto* player = Gtk::manage(new TavikRive("assets/animations/tab_icons.riv", "car", "icon", placeholder("Platzhalter")));
  player->set_size_request(48, 48);
  page->pack_start(*player, false, false);
  auto* icons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  // forIcon() can also return a plain Gtk::Image, so the cast shows that this name really led to
  // an animated icon.
  auto* car = dynamic_cast<RiveTabIcon*>(RiveTabIcon::forIcon("directions_car", "car"));
  ASSERT_NE(car, nullptr);
  icons->pack_start(*car, false, false);
  icons->pack_start(*Gtk::manage(new OrvixTabIcon(TabIconTheme{32, kPrimary})), false, false);
  icons->pack_start(*Gtk::manage(new TavikEmoji("🚗", 32)), false, false);
  page->pack_start(*icons, false, false);
  auto* empty = Gtk::manage(new TavikEmptyView("quiz", "Keine Aufgaben", kPrimary));
  page->pack_start(*empty, false, false);
  auto* pictures = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* ticket = Gtk::manage(new TicketHeroAnimation(0ms, kPrimary, clock));
  auto* booking = Gtk::manage(new BookingCalendarAnimation(kPrimary, toolkit::Color(0xFFC4C6D0), clock));
  booking->set_size_request(120, 90);
  pictures->pack_start(*ticket, false, false);
  pictures->pack_start(*booking, false, false);
  page->pack_start(*pictures, false, false);
  ui.show(*page);
  // Moves the clock past the start of both pictures. The frames and the drain then give pending
  // loads a chance to report, so the checks see a settled state and not just the first frame.
  clock.advance(1s);
  ui.waitForFrame(3);
  ui.drain();

  EXPECT_TRUE(showsPlaceholder(*player));
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(car->controller(), nullptr);
  ASSERT_NE(empty->player(), nullptr);
  EXPECT_FALSE(empty->player()->playing());
  // ready() means that the delay is over and the layers exist, not that they play. Here both
  // pictures are ready while each of their players still shows its placeholder.
  ASSERT_TRUE(ticket->layers().ready());
  ASSERT_TRUE(booking->layers().ready());
  for (auto* layers : {&ticket->layers(), &booking->layers()})
    for (auto* layer : layers->players()) EXPECT_FALSE(layer->playing());
  ui.screenshot("placeholders");
}

// Two players use tab_icons.riv and a third uses empty_states.riv, so three players need two
// decodes and one start of the runtime.
TEST_F(AnimationControls, twoPlayersOfOneFileShareOneDecodeAndTheRuntimeStartsOnce) {
  auto fake = useFake();
  ui_test::UiHarness ui(320, 200);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  std::vector<std::shared_ptr<vector_animation::Controller>> loaded;
  auto* a = Gtk::manage(new TavikRive("assets/animations/tab_icons.riv", "car", "icon", placeholder("a"),
                                      [&](auto controller) { loaded.push_back(controller); }));
  auto* b = Gtk::manage(new TavikRive("assets/animations/tab_icons.riv", "school", "icon", placeholder("b")));
  auto* c = Gtk::manage(new TavikRive("assets/animations/empty_states.riv", "quiz", "idle", placeholder("c")));
  for (auto* p : {a, b, c}) {
    p->set_size_request(64, 64);
    row->pack_start(*p, false, false);
  }
  EXPECT_TRUE(showsPlaceholder(*a)) << "the first frame shows the placeholder";
  ui.show(*row);
  ASSERT_TRUE(ui.waitUntil([&] { return a->playing() && b->playing() && c->playing(); }));
  EXPECT_EQ(fake->decodeCount("assets/animations/tab_icons.riv"), 1);
  EXPECT_EQ(fake->decodeCount("assets/animations/empty_states.riv"), 1);
  EXPECT_EQ(fake->initializations(), 1);
  // Only the first player was given a callback, so one entry is right although three players are
  // running.
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], a->controller()) << "the callback gets the player's controller";
  EXPECT_NE(dynamic_cast<vector_animation::AnimationView*>(a->get_child()), nullptr);

  // Already cached: still the placeholder within the turn that made it, the animation later.
  auto* late = Gtk::manage(new TavikRive("assets/animations/tab_icons.riv", "car", "icon", placeholder("d")));
  row->pack_start(*late, false, false);
  late->show();
  EXPECT_TRUE(showsPlaceholder(*late));
  ASSERT_TRUE(ui.waitUntil([&] { return late->playing(); }));
  EXPECT_EQ(fake->decodeCount("assets/animations/tab_icons.riv"), 1);
  ui.waitForFrame(3);
  // Index 0 is the controller of the first player: it was already playing before the late one,
  // which uses the same artboard, was made.
  EXPECT_GT(fake->controllersOf("car").at(0)->draws, 0);
  EXPECT_GT(fake->controllersOf("car").at(0)->playedSeconds, 0) << "the state machine plays from the start";
  ui.screenshot("playing");

  // Fetched before the delete and read after it, since the player can no longer be asked once it
  // is gone.
  auto record = fake->controllersOf("school").at(0);
  // Deleting a managed widget also takes it out of its container, so the row does not destroy it a
  // second time.
  delete b;
  EXPECT_TRUE(record->disposed) << "a removed player disposes its controller";
}

// The delay counts from the start and not from the end of the load, so the wait is the longer of
// the two and not their sum. Both players share a file and a clock and differ only in artboard and
// delay.
TEST_F(AnimationControls, aStartDelayRunsTogetherWithTheLoad) {
  auto fake = useFake();
  ui_test::UiHarness ui(320, 200);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* delayed = Gtk::manage(new TavikRive("assets/animations/tab_icons.riv", "car", "icon", placeholder("later"), {},
                                            std::chrono::milliseconds(250), clock));
  auto* now = Gtk::manage(new TavikRive("assets/animations/tab_icons.riv", "school", "icon", placeholder("now"), {},
                                        std::chrono::milliseconds(0), clock));
  row->pack_start(*delayed, false, false);
  row->pack_start(*now, false, false);
  ui.show(*row);
  // Once this one plays, the shared file is decoded. From here on only the manual clock can be
  // holding the other player back, however much real time the wait took.
  ASSERT_TRUE(ui.waitUntil([&] { return now->playing(); }));
  ui.waitForFrame(2);
  EXPECT_TRUE(showsPlaceholder(*delayed)) << "the file is there, the delay is not over";
  // 249 of 250 ms: one step before the limit nothing may start. The single millisecond further
  // down completes the delay.
  clock.advance(249ms);
  ui.drain();
  EXPECT_FALSE(delayed->playing());
  clock.advance(1ms);
  ASSERT_TRUE(ui.waitUntil([&] { return delayed->playing(); }));
  EXPECT_EQ(fake->decodeCount("assets/animations/tab_icons.riv"), 1);
}

// Each row fails at a different stage: decoding, finding the asset, finding the artboard and
// finding the state machine. The outcome has to be the same for all four: placeholder kept,
// callback not called.
TEST_F(AnimationControls, failuresLeaveThePlaceholderForGood) {
  struct Case {
    const char* what;
    const char* asset;
    const char* artboard;
    const char* machine;
  };
  const Case cases[] = {
      {"bytes the runtime cannot decode", "assets/animations/broken.riv", "car", "icon"},
      {"an asset that is not there", "assets/animations/streak_flame.riv", "flame", "flame"},
      {"an artboard the file lacks", "assets/animations/tab_icons.riv", "chart", "icon"},
      {"a state machine the file lacks", "assets/animations/tab_icons.riv", "car", "write"},
  };
  auto fake = useFake();
  ui_test::UiHarness ui(320, 200);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  std::vector<TavikRive*> players;
  int callbacks = 0;
  for (const auto& c : cases) {
    players.push_back(
        Gtk::manage(new TavikRive(c.asset, c.artboard, c.machine, placeholder(c.what), [&](auto) { callbacks++; })));
    row->pack_start(*players.back(), false, false);
  }
  // Loads from the same file as the last two cases, so a wrong artboard or machine name must not
  // spoil the file for others. Its start also tells the test that loading works and that it has
  // waited long enough to judge the rest.
  auto* good = Gtk::manage(new TavikRive("assets/animations/tab_icons.riv", "car", "icon", placeholder("ok")));
  row->pack_start(*good, false, false);
  ui.show(*row);
  ASSERT_TRUE(ui.waitUntil([&] { return good->playing(); }));
  ui.waitForFrame(2);
  for (std::size_t i = 0; i < players.size(); ++i) EXPECT_TRUE(showsPlaceholder(*players[i])) << cases[i].what;
  // All four players share this counter, so a single call for a player that failed would show up
  // here.
  EXPECT_EQ(callbacks, 0);

  // The failed decode stays cached: a later player of that file is not decoded again.
  auto* again = Gtk::manage(new TavikRive("assets/animations/broken.riv", "car", "icon", placeholder("again")));
  row->pack_start(*again, false, false);
  ui.waitForFrame(2);
  ui.drain();
  EXPECT_TRUE(showsPlaceholder(*again));
  // Counts attempts, failed ones included: the one attempt belongs to the first player of this
  // file.
  EXPECT_EQ(fake->decodeCount("assets/animations/broken.riv"), 1);
}

// Runs in two halves around a reset: first the runtime refuses to start, then it works and a
// player is destroyed while its load is still open.
TEST_F(AnimationControls, aFailedStartOfTheRuntimeFailsEveryLoadAndAnEarlyRemovalMakesNoController) {
  auto fake = useFake();
  // Set before the first player exists, because that player triggers the one start of the runtime.
  fake->failInitialization(true);
  ui_test::UiHarness ui(320, 200);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* a = Gtk::manage(new TavikRive("assets/animations/tab_icons.riv", "car", "icon", placeholder("a")));
  row->pack_start(*a, false, false);
  ui.show(*row);
  ui.waitForFrame(3);
  ui.drain();
  auto* b = Gtk::manage(new TavikRive("assets/animations/empty_states.riv", "quiz", "idle", placeholder("b")));
  row->pack_start(*b, false, false);
  ui.waitForFrame(3);
  ui.drain();
  EXPECT_TRUE(showsPlaceholder(*a));
  EXPECT_TRUE(showsPlaceholder(*b));
  // The second player asks for another file, yet meets the stored failure: no new start, and its
  // file never gets as far as a decode.
  EXPECT_EQ(fake->initializations(), 1) << "the failed start stays in its slot";
  EXPECT_EQ(fake->decodeCount("assets/animations/empty_states.riv"), 0);

  // Clears the stored failure. Switching the fake back alone would not help, since the failed
  // start would still be answered from its slot.
  TavikRiveFiles::resetForTesting();
  fake->failInitialization(false);
  int callbacks = 0;
  {
    // Lives on the stack and ends at the closing brace, before the main loop turns again. The load
    // it began therefore finds no player to report to.
    TavikRive gone("assets/animations/tab_icons.riv", "car", "icon", placeholder("gone"), [&](auto) { callbacks++; });
  }
  // Asks for the same file after the destroyed player, so by the time it plays, a late result for
  // the other one would have had its chance to arrive.
  auto* witness = Gtk::manage(new TavikRive("assets/animations/tab_icons.riv", "car", "icon", placeholder("w")));
  row->pack_start(*witness, false, false);
  ASSERT_TRUE(ui.waitUntil([&] { return witness->playing(); }));
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(fake->controllersOf("car").size(), 1u) << "only the witness made a controller";
}

TEST_F(AnimationControls, aTabIconPlaysWhenItsTabBecomesTheSelectedOne) {
  // The name of an icon and the name of its artboard can differ, as "directions_car" and "car" do.
  // A name outside the table gives nullopt, and forIcon() then falls back to a still image.
  EXPECT_EQ(RiveTabIcon::artboardFor("directions_car"), std::optional<std::string>("car"));
  EXPECT_EQ(RiveTabIcon::artboardFor("calendar_today"), std::optional<std::string>("calendar_today"));
  EXPECT_EQ(RiveTabIcon::artboardFor("summarize"), std::nullopt);
  EXPECT_NE(dynamic_cast<Gtk::Image*>(RiveTabIcon::forIcon("summarize", "summary")), nullptr)
      << "an icon outside the table is a plain icon that never animates";

  auto fake = useFake();
  ui_test::UiHarness ui(320, 120);
  auto* scope = Gtk::manage(new toolkit::ProviderScope());
  auto& selection = scope->provide(std::make_shared<HomeTabSelection>());
  // Selected before the icons are built, so the learn icon finds itself selected from the start.
  // That must not count as becoming selected.
  selection.select("learn");
  auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 24));
  auto* learn = Gtk::manage(new RiveTabIcon("learn", "menu_book", "menu_book", TabIconTheme{32, kPrimary}));
  auto* drive = Gtk::manage(new RiveTabIcon("drive", "car", "directions_car", TabIconTheme{32, kPrimary}));
  auto* school = Gtk::manage(new RiveTabIcon("school", "school", "school"));
  for (auto* icon : {learn, drive, school}) bar->pack_start(*icon, false, false);
  scope->add(*bar);
  ui.show(*scope);
  // All three controllers have to exist before the selection moves, because a trigger can only be
  // recorded on a controller.
  ASSERT_TRUE(ui.waitUntil([&] { return learn->controller() && drive->controller() && school->controller(); }));
  // Reads how often "select" fired on the first controller of an artboard. A trigger that never
  // fired has no entry in the map, which counts as 0.
  auto fired = [&](const char* artboard) {
    const auto& f = fake->controllersOf(artboard).at(0)->fired;
    auto it = f.find("select");
    return it == f.end() ? 0 : it->second;
  };
  selection.select("learn");
  ui.drain();
  EXPECT_EQ(fired("menu_book"), 0) << "selected at its first build: no animation";

  // The drain after each step lets the icons see one change before the next. Going from learn over
  // drive to school fires "car" and "school" once each and leaves "menu_book" at 0.
  selection.select("drive");
  ui.drain();
  selection.select("school");
  ui.drain();
  EXPECT_EQ(fired("menu_book"), 0);
  EXPECT_EQ(fired("car"), 1);
  EXPECT_EQ(fired("school"), 1);

  selection.select("learn");
  ui.drain();
  EXPECT_EQ(fired("menu_book"), 1) << "away and back fires once";
  EXPECT_EQ(fired("car"), 1) << "changes between other tabs fire nothing";
  ui.waitForFrame(2);
  ui.screenshot("learn-selected");
}

// The ticket waits 250 ms and the calendar does not, both on the same manual clock, which makes
// the order of their controllers predictable.
TEST_F(AnimationControls, layersTakeTheirBoxEmptyUntilTheDelayThenPlayEachInItsColour) {
  auto fake = useFake();
  ui_test::UiHarness ui(480, 300);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  auto* ticket = Gtk::manage(new TicketHeroAnimation(250ms, kPrimary, clock));
  auto* booking = Gtk::manage(new BookingCalendarAnimation(kPrimary, toolkit::Color(0xFFC4C6D0), clock));
  booking->set_size_request(200, 150);
  row->pack_start(*ticket, false, false);
  row->pack_start(*booking, false, false);
  ui.show(*row);
  clock.advance(249ms);
  ui.waitForFrame(2);
  EXPECT_FALSE(ticket->layers().ready());
  EXPECT_EQ(ticket->layers().get_allocated_width(), TicketHeroAnimation::kWidth) << "the empty box takes the whole space";
  EXPECT_EQ(ticket->layers().get_allocated_height(), TicketHeroAnimation::kHeight);
  // No controller may exist yet: one made early would already be playing behind the empty box.
  EXPECT_TRUE(fake->controllersOf("ticket_body").empty());
  clock.advance(1ms);
  // Checked without a drain: the delay ends inside advance() itself. Only the loading of the
  // layers still needs the main loop.
  EXPECT_TRUE(ticket->layers().ready());
  ASSERT_TRUE(ui.waitUntil([&] {
    for (auto* layers : {&ticket->layers(), &booking->layers()})
      for (auto* p : layers->players())
        if (!p->playing()) return false;
    // Asked as well as the players, since a loop over an empty list of layers would pass without
    // having seen one play.
    return booking->layers().ready();
  }));
  // The fake lists its controllers in the order they were made, across all files, so the list
  // shows both the order of the layers and which picture came first.
  std::vector<std::string> order;
  for (const auto& record : fake->controllers()) order.push_back(record->artboard + "/" + record->stateMachine);
  // The calendar has no delay and plays first.
  EXPECT_EQ(order,
            (std::vector<std::string>{"cal_shadow/appear", "cal_sheet/appear", "cal_days/appear", "cal_primary/appear",
                                      "cal_white/appear", "ticket_body/hero", "ticket_details/hero"}))
      << "layers in list order, the first at the bottom";
  EXPECT_EQ(fake->decodeCount("assets/animations/booking.riv"), 1) << "all layers share their file";
  // The cast keeps this from being an integer division. The tolerance allows for whole pixels: at
  // a height near 145, one pixel of width moves the ratio by about 0.007.
  const double ratio = double(booking->layers().get_allocated_width()) / booking->layers().get_allocated_height();
  EXPECT_NEAR(ratio, BookingCalendarAnimation::kAspectRatio, 0.02);
  ui.waitForFrame(2);
  ui.screenshot("ticket-and-calendar");
}

TEST_F(AnimationControls, theEmptyViewAnimatesItsIconsAndShowsOthersStill) {
  auto fake = useFake();
  ui_test::UiHarness ui(480, 300);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  auto* quiz = Gtk::manage(new TavikEmptyView("quiz", "Keine Aufgaben", kPrimary));
  auto* event = Gtk::manage(new TavikEmptyView("event", "Keine freien Termine gefunden", kPrimary));
  row->pack_start(*quiz, true, true);
  row->pack_start(*event, true, true);
  ui.show(*row);
  // The player exists as soon as the view is built, before its file is loaded. A null player
  // therefore means an icon without an animation, as for "event" below, and not one that is still
  // loading.
  ASSERT_NE(quiz->player(), nullptr);
  ASSERT_TRUE(ui.waitUntil([&] { return quiz->player()->playing(); }));
  EXPECT_EQ(fake->controllersOf("quiz").at(0)->stateMachine, "idle");
  EXPECT_EQ(event->player(), nullptr) << "event has no animation: the still icon";
  // The view is packed to expand, but its animation keeps its fixed box and does not stretch with
  // it.
  EXPECT_EQ(quiz->player()->get_allocated_width(), TavikEmptyView::kAnimationBox);
  ui.waitForFrame(2);
  ui.screenshot("empty-views");
}

// Roboto comes first, so the emoji family only supplies the characters Roboto lacks. Sizes are
// written without needless decimals, and a fraction needs a point, because CSS accepts no comma
// there.
TEST(TavikEmoji, fallsBackToTheBundledColourEmojiFamily) {
  EXPECT_EQ(TavikEmoji::css(24), "label { font-family: \"Roboto\", \"TavikEmoji\"; font-size: 24px; }");
  EXPECT_EQ(TavikEmoji::css(17.5), "label { font-family: \"Roboto\", \"TavikEmoji\"; font-size: 17.5px; }");
}

// The colour goes in as an attribute of the root element, and each currentColor below inherits it.
// The text is otherwise unchanged.
TEST(OrvixTabIcon, thePicturesCurrentColourIsTheTabsColour) {
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path fill=\"currentColor\" d=\"M0 0h1v1z\"/></svg>";
  EXPECT_EQ(
      OrvixTabIcon::pictureText(svg, toolkit::Color(0xFF1565C0)),
      "<svg color=\"#1565C0\" xmlns=\"http://www.w3.org/2000/svg\"><path fill=\"currentColor\" d=\"M0 0h1v1z\"/></svg>");
  // Alpha 0x80 is 128 of 255, about 0.502, so the search stops after "0.5" and leaves the
  // remaining digits open. Text without an svg element gives an empty string.
  EXPECT_NE(OrvixTabIcon::pictureText(svg, toolkit::Color(0x80000000)).find("opacity=\"0.5"), std::string::npos);
  EXPECT_EQ(OrvixTabIcon::pictureText("not a picture", toolkit::Color(0xFF000000)), "");
}

}  // namespace
}  // namespace tavik
