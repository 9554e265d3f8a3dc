// The picture source dialog over a real window with a fake picker and cropper: what reaches the
// owner, when the dialog closes, and that a cancel anywhere leaves it open.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>
#include <vector>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "ui/widgets/kit_theme.h"
#include "ui_harness.h"
#include "widgets/tavik/image_picker_dialog.h"

namespace tavik {
namespace {

struct FakePicker : ImagePicker {
  std::optional<std::string> answer;
  std::vector<ImageSource> asked;
  async::Task<std::optional<std::string>> pick(ImageSource source, Gtk::Widget&) override {
    asked.push_back(source);
    co_return answer;
  }
};

struct FakeCropper : ImageCropper {
  std::optional<std::string> answer;
  std::vector<std::string> asked;
  async::Task<std::optional<std::string>> crop(std::string file, Gtk::Widget&) override {
    asked.push_back(file);
    co_return answer;
  }
};

class ImagePickerDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static ui_test::UiHarness* warmUp = new ui_test::UiHarness();
    (void)warmUp;
    static bool once = [] {
      intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
      return true;
    }();
    (void)once;
  }
  void SetUp() override {
    kit.apply(toolkit::ColorScheme{});
    setImagePlatform(picker, cropper);
    host.setContent(page);
    ui.show(host);
  }
  void TearDown() override { setImagePlatform(desktopImagePicker(), nullptr); }
  // The dialog's button of that name (the dialog itself carries the title as its name).
  void press(const std::string& name) {
    ui.waitForFrame(2);  // laid out
    for (auto* widget : toolkit::descendants(ui.window()))
      if (auto* button = dynamic_cast<Gtk::Button*>(widget); button && toolkit::accessibleName(*button) == name) {
        ui.clickAt(*button, button->get_allocated_width() / 2, button->get_allocated_height() / 2);
        ui.drain();
        return;
      }
    ADD_FAILURE() << "no button " << name;
  }

  std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
  std::shared_ptr<FakeCropper> cropper = std::make_shared<FakeCropper>();
  ui_test::UiHarness ui{560, 400};
  ui::KitTheme kit;
  toolkit::OverlayHost host;
  Gtk::Label page{"Profil"};
  std::vector<std::string> picked;
};

TEST_F(ImagePickerDialog, aCroppedPictureClosesTheDialogAndReachesTheOwner) {
  showImagePickerDialog(page, [this](const std::string& file) { picked.push_back(file); });
  ASSERT_EQ(host.openDialogs(), 1u);
  ui.waitForFrame(2);
  ui.screenshot("light");
  picker->answer = "/tmp/foto.jpg";
  cropper->answer = "/tmp/foto-crop.jpg";
  press("Bild auswählen");
  EXPECT_EQ(picker->asked, std::vector<ImageSource>{ImageSource::gallery});
  EXPECT_EQ(cropper->asked, std::vector<std::string>{"/tmp/foto.jpg"});
  EXPECT_EQ(host.openDialogs(), 0u);
  EXPECT_EQ(picked, std::vector<std::string>{"/tmp/foto-crop.jpg"});
}

TEST_F(ImagePickerDialog, aCancelInThePickerOrTheCropperLeavesTheDialogOpen) {
  showImagePickerDialog(page, [this](const std::string& file) { picked.push_back(file); });
  picker->answer.reset();
  press("Foto aufnehmen");
  EXPECT_EQ(picker->asked, std::vector<ImageSource>{ImageSource::camera});
  EXPECT_TRUE(cropper->asked.empty());
  EXPECT_EQ(host.openDialogs(), 1u);

  picker->answer = "/tmp/foto.jpg";
  cropper->answer.reset();
  press("Bild auswählen");
  EXPECT_EQ(cropper->asked.size(), 1u);
  EXPECT_EQ(host.openDialogs(), 1u) << "the cropper was cancelled";
  EXPECT_TRUE(picked.empty());

  press("Abbrechen");
  EXPECT_EQ(host.openDialogs(), 0u);
  EXPECT_TRUE(picked.empty());
}

TEST_F(ImagePickerDialog, theDesktopHasNoCameraAndTheDialogShowsInTheDarkTheme) {
  auto desktop = desktopImagePicker();
  std::optional<std::optional<std::string>> result;
  async::spawn([](std::shared_ptr<ImagePicker> p, Gtk::Widget* at, std::optional<std::optional<std::string>>* out) -> async::Task<void> {
    *out = co_await p->pick(ImageSource::camera, *at);
  }(desktop, &page, &result));
  ASSERT_TRUE(ui.waitUntil([&] { return result.has_value(); }));
  EXPECT_EQ(*result, std::nullopt);

  toolkit::ColorScheme dark;
  dark.brightness = toolkit::Brightness::dark;
  dark.primary = toolkit::Color(0xFFD0BCFF);
  dark.surface = toolkit::Color(0xFF141218);
  dark.onSurface = toolkit::Color(0xFFE6E0E9);
  kit.apply(dark);
  showImagePickerDialog(page, nullptr);
  ui.waitForFrame(2);
  ui.screenshot("dark");
}

}  // namespace
}  // namespace tavik
