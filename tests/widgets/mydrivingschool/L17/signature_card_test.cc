#include "widgets/mydrivingschool/L17/signature_card.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>

#include "l17_fixture.h"
#include "pointer_strokes.h"

namespace mydrivingschool {
namespace {

using l17_test::L17;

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
  options.stateHolder = std::string("lesson-42");
  options.firstname = "Lukas";
  options.surname = "Gruber";
  options.signerID = "emp-1";
  options.save = [&](std::any holder, std::string png) { saved.push_back({holder, png}); };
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
  ui.screenshot("card");

  ui.click("Unterschrift von Lukas Gruber");
  ASSERT_TRUE(ui.waitUntil([&] { return navigator.depth() == 2 && !navigator.isTransitioning(); }));
  auto* page = topPage<SignatureDrawingPage>();
  ASSERT_NE(page, nullptr);
  ui.waitForFrame(2);
  auto& save = dynamic_cast<Gtk::Button&>(ui.find("Speichern"));
  EXPECT_FALSE(save.get_sensitive());  // nothing drawn yet

  ui_test::drawStroke(page->canvas(), {{60, 80}, {120, 140}, {180, 90}, {240, 150}, {300, 100}});
  ui_test::drawStroke(page->canvas(), {{80, 200}, {320, 200}});
  EXPECT_TRUE(save.get_sensitive());
  ui.click("Rückgängig");
  EXPECT_EQ(page->canvas().drawing().strokes().size(), 1u);
  ui.click("Wiederholen");
  EXPECT_EQ(page->canvas().drawing().strokes().size(), 2u);
  ui.waitForFrame(2);
  ui.screenshot("drawn");

  const int canvasWidth = page->canvas().get_allocated_width();
  ui.click("Speichern");  // the page goes
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(std::any_cast<std::string>(saved[0].holder), "lesson-42");
  auto picture = l17_test::decodePng(saved[0].png);
  EXPECT_EQ(picture->get_width(), canvasWidth);
  EXPECT_GT(l17_test::inkedPixels(picture), 500);
  ASSERT_TRUE(ui.waitUntil([&] { return navigator.depth() == 1 && !navigator.isTransitioning(); }));

  // The owner's save operation goes through the logbook writes to the server.
  auto logbook = profile_test::run(provider.patchV2StudentLogbookApplicantSignature(saved[0].png));
  ASSERT_TRUE(logbook && logbook->applicantSignature);
  const auto writes = server.writes();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back().at("route").as_string(), "patchV2StudentLogbookApplicantSignature");
  const std::string url = logbook->applicantSignature->url;
  const auto file = server.get(url.substr(url.find("/files/") + 1));
  ASSERT_EQ(file.status, 200u) << url;
  EXPECT_GT(l17_test::inkedPixels(l17_test::decodePng(file.body)), 500);
}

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

}  // namespace
}  // namespace mydrivingschool
