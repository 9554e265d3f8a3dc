/*
 * Walks the profile page through the account deletion in a running window against a test server.
 * The entry opens a dialog that wants a confirmation word, the right word leads to a warning, and
 * only "Weiter" there sends deleteUser and then signs out. The fixture replaces the sign-out by a
 * counter, so each road is judged by the requests the server saw, that counter and whether the
 * student still exists. Further tests cover the small avatar and the colour of the deletion entry
 * in light and dark.
 */
#include "screens/profile/profile_screen.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include "platform/toolkit/accessibility.h"
#include "profile_fixture.h"
#include "screens/profile/account_deletion_dialogs.h"
#include "widgets/tavik/dialogs.h"

namespace {

using namespace profile;
using namespace profile_test;

class ProfilePage : public SignedIn {
 protected:
  void SetUp() override {
    SignedIn::SetUp();
    kit.apply(toolkit::ColorScheme{});
    student = run(provider.getV2Student());
    ProfileServices services;
    services.signOut = [this]() -> async::Task<void> {
      ++signOuts;
      co_return;
    };
    // Gtk::manage hands the screen to its container, so the fixture's pointer must not be deleted.
    screen = Gtk::manage(new ProfileScreen(provider, student, services));
    host.setContent(*screen);
    ui.show(host);
    tavik::setNavigatorContext([this] { return static_cast<Gtk::Widget*>(&host); });
  }
  // The context lambda captures this fixture, so it is taken back before the fixture is destroyed.
  void TearDown() override { tavik::setNavigatorContext({}); }

  bool shows(const std::string& text) { return ui_test::showsLabel(host, text); }
  // Searches the live widget tree and gives nullptr when no such dialog is there, so tests use it
  // to wait for opening as well as closing.
  AccountDeletionConfirmDialog* confirmDialog() {
    for (auto* widget : toolkit::descendants(host))
      if (auto* dialog = dynamic_cast<AccountDeletionConfirmDialog*>(widget)) return dialog;
    return nullptr;
  }
  // Clicks a control of a dialog once it has come in and been laid out.
  void clickShown(const std::string& name) {
    // GTK 3 gives a widget a width of 1 until its first layout, so mapped alone is not enough to
    // click at a real position.
    ASSERT_TRUE(ui.waitUntil([&] {
      auto* widget = ui.tryFind(name);
      return widget && widget->get_mapped() && widget->get_allocated_width() > 1;
    }));
    ui.waitForFrame(3);
    ui.click(name);
  }
  void openConfirmation() {
    ui.click("Account löschen");
    ASSERT_TRUE(ui.waitUntil([this] { return confirmDialog() != nullptr; }));
    ui.waitForFrame(2);
  }

  // Members are destroyed in reverse order, so host goes before the harness that shows it.
  ui_test::UiHarness ui{800, 760};
  ui::KitTheme kit;
  toolkit::OverlayHost host{clock};
  std::shared_ptr<models::V2Student> student;
  ProfileScreen* screen = nullptr;
  int signOuts = 0;
};

TEST_F(ProfilePage, showsTheServersStudentWithTicketCardAndDeletionEntry) {
  for (const char* text : {"Benutzer", "Lukas Gruber", "Dein Ticket", "GÜLTIG BIS", "31. März 2028", "MODULE", "FAHRSCHULE",
                           "Fahrschule Wenlow Graz", "Account löschen", "Lösche dein Benutzerkonto permanent"})
    EXPECT_TRUE(shows(text)) << text;
  ui.screenshot("profile");
}

TEST_F(ProfilePage, theConfirmationFieldHasTheFocusAndConfirmsOnlyTheWord) {
  openConfirmation();
  auto* dialog = confirmDialog();
  EXPECT_TRUE(shows("Bitte geben Sie LÖSCHEN ein, um die Kontolöschung zu bestätigen."));
  // The typing below goes to the focused widget, so the test depends on this focus.
  EXPECT_EQ(ui.focused(), &dialog->field());
  EXPECT_FALSE(dialog->confirmEnabled());
  ui.type("loeschen");
  ui.pressKey(GDK_KEY_Return);
  ui.waitForFrame(2);
  // A wrong spelling submits nothing and closes nothing.
  ASSERT_EQ(confirmDialog(), dialog);
  EXPECT_FALSE(dialog->confirmEnabled());
  // Without emptying the field the next word would be added to the wrong one, giving
  // "loeschenlöschen".
  dialog->field().set_text("");
  // Lower case passes although the prompt shows capitals; only the spelling with "ö" counts.
  ui.type("löschen");
  ui.waitForFrame(2);
  EXPECT_TRUE(dialog->confirmEnabled());
  ui.screenshot("confirmation");
  ui.pressKey(GDK_KEY_Return);
  ASSERT_TRUE(ui.waitUntil([this] { return shows("Achtung Konto löschen!"); }));
  EXPECT_EQ(confirmDialog(), nullptr);
  ui.waitForFrame(2);
  ui.screenshot("warning");
  // The right word only leads to the warning and deletes nothing by itself.
  EXPECT_EQ(requests("deleteUser"), 0);
}

TEST_F(ProfilePage, cancellingEitherDialogSendsNothingAndKeepsTheStudentSignedIn) {
  openConfirmation();
  clickShown("Abbrechen");
  // The first dialog must be gone, or the wait in openConfirmation would be met by the old one.
  ASSERT_TRUE(ui.waitUntil([this] { return confirmDialog() == nullptr; }));
  openConfirmation();
  ui.type("LÖSCHEN");
  clickShown("Bestätigen");
  ASSERT_TRUE(ui.waitUntil([this] { return shows("Achtung Konto löschen!"); }));
  ui.pressKey(GDK_KEY_Escape);
  ASSERT_TRUE(ui.waitUntil([this] { return host.openDialogs() == 0; }));
  ui.waitForFrame(2);
  EXPECT_EQ(requests("deleteUser"), 0);
  EXPECT_EQ(signOuts, 0);
  EXPECT_TRUE(studentStillThere());
}

TEST_F(ProfilePage, continuingDeletesTheAccountAndThenSignsOut) {
  openConfirmation();
  ui.type("löschen");
  ui.pressKey(GDK_KEY_Return);
  ASSERT_TRUE(ui.waitUntil([this] { return shows("Achtung Konto löschen!"); }));
  clickShown("Weiter");
  // The sign-out comes last, so once it is counted the deletion request has been made too.
  ASSERT_TRUE(ui.waitUntil([this] { return signOuts > 0; })) << requests("deleteUser") << " " << host.openDialogs();
  EXPECT_EQ(signOuts, 1);
  EXPECT_EQ(requests("deleteUser"), 1);
  EXPECT_FALSE(studentStillThere());
}

TEST_F(ProfilePage, aFailedDeletionShowsTheErrorInsteadOfTheWarningAndStaysSignedIn) {
  server.setFault({{"route", "deleteUser"}, {"status", 500}, {"body", {{"error", "maintenance"}}}});
  openConfirmation();
  ui.type("löschen");
  ui.pressKey(GDK_KEY_Return);
  ASSERT_TRUE(ui.waitUntil([this] { return shows("Achtung Konto löschen!"); }));
  clickShown("Weiter");
  // The request is counted before its answer reaches the window, so the wait also asks that the
  // warning has gone and one dialog, the error, is left.
  ASSERT_TRUE(ui.waitUntil(
      [this] { return requests("deleteUser") == 1 && !shows("Achtung Konto löschen!") && host.openDialogs() == 1; }));
  ui.waitForFrame(3);
  ui.screenshot("deletion-failed");
  EXPECT_TRUE(shows("Server Fehler"));
  EXPECT_EQ(signOuts, 0);
  EXPECT_TRUE(studentStillThere());
  EXPECT_TRUE(shows("Lukas Gruber"));
}

TEST_F(ProfilePage, theSmallAvatarAndTheSettingsDestinationPage) {
  auto* avatar = Gtk::manage(new CurrentUserProfileAvatar(*student));
  // This page replaces the profile screen from SetUp and gets the avatar through a function.
  auto* page = Gtk::manage(new ProfileAvatarScreen(provider, [avatar] { return avatar; }));
  host.setContent(*page);
  page->show_all();
  ui.waitForFrame(3);
  Gtk::Widget* circle = avatar->get_children().front();
  EXPECT_EQ(toolkit::accessibleName(*circle), "Lukas Gruber");
  EXPECT_EQ(circle->get_allocated_width(), CurrentUserProfileAvatar::kSize);
  ui.screenshot("settings-destination");
}

}  // namespace

namespace {

TEST_F(ProfilePage, theDeletionEntryIsInTheSystemRedOfEachBrightness) {
  auto colourOfTitle = [this] {
    for (auto* widget : toolkit::descendants(*screen))
      if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->get_text() == "Account löschen")
        return label->get_style_context()->get_color(label->get_state_flags());
    // A missing label yields zero for every channel, which fails the check for red.
    return Gdk::RGBA();
  };
  auto expectRgb = [](const Gdk::RGBA& colour, int red, int green, int blue) {
    // Channels run from 0 to 1. Adding 0.5 rounds to the nearest step: 0x3B is 59, and a product
    // of 58.9999 would otherwise be cut to 58.
    EXPECT_EQ(int(colour.get_red() * 255 + 0.5), red);
    EXPECT_EQ(int(colour.get_green() * 255 + 0.5), green);
    EXPECT_EQ(int(colour.get_blue() * 255 + 0.5), blue);
  };
  expectRgb(colourOfTitle(), 0xFF, 0x3B, 0x30);
  toolkit::ColorScheme dark;
  dark.brightness = toolkit::Brightness::dark;
  dark.surface = toolkit::Color(0xFF141218);
  dark.onSurface = toolkit::Color(0xFFE6E0E9);
  kit.apply(dark);
  // The new style needs a few frames to reach the label before its colour is read.
  ui.waitForFrame(3);
  expectRgb(colourOfTitle(), 0xFF, 0x45, 0x3A);
  ui.screenshot("profile-dark");
  kit.apply(toolkit::ColorScheme{});
}

}  // namespace
