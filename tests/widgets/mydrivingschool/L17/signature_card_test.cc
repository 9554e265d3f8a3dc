/*
 * Follows a signature from the card to its owner's save callback, by either of two ways: drawn on
 * a page of its own, or taken from a signature pad whose service answers. Both ways end in PNG
 * bytes handed over together with the holder given in the options, after which the page closes and
 * the card is on top again. The first test also sends the picture to the test server and reads it
 * back. The pad is played by a struct that records the calls made to it.
 */
#include "widgets/mydrivingschool/L17/signature_card.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>

#include "l17_fixture.h"
#include "pointer_strokes.h"
#include "widgets/mydrivingschool/L17/signature_pad.h"

namespace mydrivingschool {
namespace {

using l17_test::L17;

// One call of the save callback, kept so that tests can check how often it came and with what.
struct Saved {
  std::any holder;
  std::string png;
};

TEST_F(L17, aSignatureDrawnWithThePointerIsSavedAsPngAndReachesTheServer) {
  auto current = std::make_shared<models::V2Image>();
  current->url = "files/earlier-signature.png";
  std::vector<std::string> asked;
  std::vector<Saved> saved;
  SignatureCardOptions options;
  options.signature = current;
  // Wrapped in std::string on purpose: a bare literal would be stored as a const char*, and the
  // any_cast<std::string> below would throw.
  options.stateHolder = std::string("lesson-42");
  options.firstname = "Lukas";
  options.surname = "Gruber";
  options.signerID = "emp-1";
  options.save = [&](std::any holder, std::string png) { saved.push_back({holder, png}); };
  // The url is taken by value, so the coroutine owns its copy however long the loading takes.
  options.loadImage = [&](std::string url) -> async::Task<std::optional<std::string>> {
    asked.push_back(url);
    co_return server_test::tinyPng();
  };
  auto* card = Gtk::make_managed<SignatureCardWrapperLegacy>(options);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->pack_start(*card, false, false);
  showPage(column);
  ASSERT_TRUE(ui.waitUntil([&] { return card->showsSignature(); }));
  EXPECT_EQ(asked, std::vector<std::string>{"files/earlier-signature.png"});
  // The drawing takes a pointer: the card says so, on screen and to a screen reader.
  const std::string pointerOnly = "Auf dem Bildschirm mit Maus, Touchpad oder Stift unterschreiben";
  EXPECT_TRUE(ui_test::showsLabel(*card, pointerOnly));
  // Read through ATK, since a screen reader gets this description and not the label.
  EXPECT_STREQ(atk_object_get_description(gtk_widget_get_accessible(GTK_WIDGET(card->gobj()))), pointerOnly.c_str());
  ui.screenshot("card");

  ui.click("Unterschrift von Lukas Gruber");
  ASSERT_TRUE(ui.waitUntil([&] { return navigator.depth() == 2 && !navigator.isTransitioning(); }));
  auto* page = topPage<SignatureDrawingPage>();
  ASSERT_NE(page, nullptr);
  ui.waitForFrame(2);
  // The cast to a reference throws if the found widget is not a button, which fails the test on
  // the spot.
  auto& save = dynamic_cast<Gtk::Button&>(ui.find("Speichern"));
  EXPECT_FALSE(save.get_sensitive());  // nothing drawn yet

  // Two separate strokes, so that undoing one leaves exactly one behind.
  ui_test::drawStroke(page->canvas(), {{60, 80}, {120, 140}, {180, 90}, {240, 150}, {300, 100}});
  ui_test::drawStroke(page->canvas(), {{80, 200}, {320, 200}});
  EXPECT_TRUE(save.get_sensitive());
  ui.click("Rückgängig");
  EXPECT_EQ(page->canvas().drawing().strokes().size(), 1u);
  ui.click("Wiederholen");
  EXPECT_EQ(page->canvas().drawing().strokes().size(), 2u);
  ui.waitForFrame(2);
  ui.screenshot("drawn");

  // Read now because saving closes the page, and the canvas with it.
  const int canvasWidth = page->canvas().get_allocated_width();
  ui.click("Speichern");  // the page goes
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(std::any_cast<std::string>(saved[0].holder), "lesson-42");
  auto picture = l17_test::decodePng(saved[0].png);
  EXPECT_EQ(picture->get_width(), canvasWidth);
  // Counts pixels that are not fully transparent; a picture without an alpha channel counts as 0,
  // so this also requires a transparent ground.
  EXPECT_GT(l17_test::inkedPixels(picture), 500);
  ASSERT_TRUE(ui.waitUntil([&] { return navigator.depth() == 1 && !navigator.isTransitioning(); }));

  // The owner's save operation goes through the logbook writes to the server.
  auto logbook = profile_test::run(provider.patchV2StudentLogbookApplicantSignature(saved[0].png));
  ASSERT_TRUE(logbook && logbook->applicantSignature);
  const auto writes = server.writes();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back().at("route").as_string(), "patchV2StudentLogbookApplicantSignature");
  const std::string url = logbook->applicantSignature->url;
  // Cuts everything before "files/": from an address ending in "/files/a.png" the path
  // "files/a.png" remains, which is what the server's get is given.
  const auto file = server.get(url.substr(url.find("/files/") + 1));
  ASSERT_EQ(file.status, 200u) << url;
  EXPECT_GT(l17_test::inkedPixels(l17_test::decodePng(file.body)), 500);
}

// Clearing is one undoable step: it disables saving, and undo brings the stroke back. With the
// canvas cleared again, a click on the save button must neither call the callback nor close the
// page.
TEST_F(L17, clearingTheDrawingLeavesNothingToSave) {
  std::vector<std::string> saved;
  SignatureCardOptions options;
  options.firstname = "Eva";
  options.surname = "Berger";
  options.save = [&](std::any, std::string png) { saved.push_back(png); };
  auto* card = Gtk::make_managed<SignatureCardWrapperLegacy>(options);
  showPage(card);
  EXPECT_FALSE(card->showsSignature());  // no current signature
  ui.click("Unterschrift von Eva Berger");
  ASSERT_TRUE(ui.waitUntil([&] { return navigator.depth() == 2 && !navigator.isTransitioning(); }));
  auto* page = topPage<SignatureDrawingPage>();
  ASSERT_NE(page, nullptr);
  ui.waitForFrame(2);
  ui_test::drawStroke(page->canvas(), {{40, 40}, {200, 120}});
  ui.click("Löschen");
  EXPECT_TRUE(page->canvas().drawing().empty());
  EXPECT_FALSE(dynamic_cast<Gtk::Button&>(ui.find("Speichern")).get_sensitive());
  ui.click("Rückgängig");  // the clear is taken back
  EXPECT_FALSE(page->canvas().drawing().empty());
  page->canvas().clear();
  ui.click("Speichern");
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(navigator.depth(), 2u);
}

// A pad that is there as soon as it is connected, and answers nothing but what the test sets.
struct StandInPad {
  // Set by connect and reset by cancel; the test resets it by hand to play a pad that goes away
  // after confirming.
  bool connected = false;
  std::vector<std::string> calls;
  // Without a value until the test supplies a picture, as on a pad where nobody has signed.
  std::optional<std::vector<std::uint8_t>> image;

  // The name is a parameter by value and so lives in the coroutine itself; a reference to a text
  // such as "start " + caption could dangle before the task runs.
  static async::Task<void> note(std::vector<std::string>* calls, std::string name) {
    calls->push_back(std::move(name));
    co_return;
  }
  // The functions refer back to this object, so it must stay where it is for as long as a page may
  // call them.
  PadAccess access() {
    PadAccess pad;
    // The flag changes during the call itself, not when the returned task is awaited.
    pad.connect = [this] {
      connected = true;
      return note(&calls, "connect");
    };
    pad.openPad = [this] { return note(&calls, "openPad"); };
    pad.startSignature = [this](std::string caption) { return note(&calls, "start " + caption); };
    pad.cancelSignature = [this] {
      connected = false;
      return note(&calls, "cancel");
    };
    pad.confirmSignature = [this] { return note(&calls, "confirm"); };
    pad.isConnected = [this] { return connected; };
    pad.paintedPoints = [] { return std::vector<websockets::PadPoint>{}; };
    pad.signatureImage = [this] { return image; };
    pad.dialogWidth = [] { return std::optional<double>(400); };
    pad.dialogHeight = [] { return std::optional<double>(150); };
    pad.xResolution = [] { return std::optional<double>(1000); };
    return pad;
  }
};

// Where the pad's service answers, the card opens the pad's page: the pad's picture is saved
// like a drawing, and the drawing page is still one button away. Where it does not, the card
// draws.
TEST_F(L17, whereThePadAnswersTheCardSignsOnItAndTheScreenStaysOffered) {
  StandInPad pad;
  bool answers = true;
  int asked = 0;
  std::vector<Saved> saved;
  SignatureCardOptions options;
  options.stateHolder = std::string("lesson-7");
  options.firstname = "Anna";
  options.surname = "Huber";
  options.signerID = "stu-anna";
  options.save = [&](std::any holder, std::string png) { saved.push_back({holder, png}); };
  options.padAnswers = [&]() -> async::Task<bool> {
    ++asked;
    co_return answers;
  };
  options.pad = pad.access();
  auto* card = Gtk::make_managed<SignatureCardWrapperLegacy>(options);
  showPage(card);
  // Depth 2 with no transition running means exactly one page lies above the card; which page it
  // is has to be asked separately.
  const auto pageOpen = [&] { return navigator.depth() == 2 && !navigator.isTransitioning(); };
  const auto backOnCard = [&] { return navigator.depth() == 1 && !navigator.isTransitioning(); };

  ui.click("Unterschrift von Anna Huber");
  ASSERT_TRUE(ui.waitUntil(pageOpen));
  ASSERT_NE(topPage<SignaturePadPage>(), nullptr);
  // The calls come one after another as the page's tasks run, so the test waits for the third
  // before it compares their order.
  ASSERT_TRUE(ui.waitUntil([&] { return pad.calls.size() == 3; }));
  EXPECT_EQ(pad.calls, (std::vector<std::string>{"connect", "openPad", "start Unterschrift von Anna Huber"}));
  ui.screenshot("pad-page");
  // Confirmed on the pad: it hands its picture over and goes; the page goes with it.
  const std::string picture = server_test::tinyPng();
  // Picture and disconnection are both set before the main loop runs again, so the page finds a
  // pad that is gone and has left a picture. That is what makes it save and close without a click.
  pad.image = std::vector<std::uint8_t>(picture.begin(), picture.end());
  pad.connected = false;
  ASSERT_TRUE(ui.waitUntil(backOnCard));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(std::any_cast<std::string>(saved[0].holder), "lesson-7");
  EXPECT_EQ(saved[0].png, picture);

  // Signing on the screen instead: the pad is told to cancel, the drawing page opens.
  pad.image.reset();
  ui.click("Unterschrift von Anna Huber");
  // The picture was taken away before this second round, so the end of the connection cannot be
  // taken for another confirmed signature.
  ASSERT_TRUE(ui.waitUntil([&] { return pageOpen() && topPage<SignaturePadPage>(); }));
  ui.click("Am Bildschirm unterschreiben");
  // The depth is still 2: the drawing page takes the place of the pad's page instead of lying on
  // top of it, and a single pop leads back to the card.
  ASSERT_TRUE(ui.waitUntil([&] { return pageOpen() && topPage<SignatureDrawingPage>(); }));
  EXPECT_EQ(pad.calls.back(), "cancel");
  // Still the one picture from the first round; cancelling saves nothing.
  EXPECT_EQ(saved.size(), 1u);
  navigator.pop();
  ASSERT_TRUE(ui.waitUntil(backOnCard));

  // No service: straight to the drawing page.
  answers = false;
  pad.calls.clear();
  ui.click("Unterschrift von Anna Huber");
  ASSERT_TRUE(ui.waitUntil([&] { return pageOpen() && topPage<SignatureDrawingPage>(); }));
  // The list was emptied just before the click, so this shows that the pad is not even connected
  // when its service does not answer.
  EXPECT_TRUE(pad.calls.empty());
  // The service is asked anew at each of the three clicks on the card, and not when changing from
  // the pad to the screen.
  EXPECT_EQ(asked, 3);
}

}  // namespace
}  // namespace mydrivingschool
