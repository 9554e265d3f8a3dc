// The picture source dialog over a real window with a fake picker and cropper: what reaches the
// owner, when the dialog closes, and that a cancel anywhere leaves it open.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <gdkmm/pixbuf.h>
#include <glib/gstdio.h>

#include <optional>
#include <string>
#include <vector>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/crop_view.h"
#include "platform/toolkit/overlay_host.h"
#include "ui/widgets/kit_theme.h"
#include "ui_harness.h"
#include "widgets/tavik/image_picker_dialog.h"

namespace tavik {
namespace {

// Answers without waiting: the source is noted and whatever `answer` holds at that moment is
// returned, so a test sets it before the press. An empty `answer` plays the user's cancel.
struct FakePicker : ImagePicker {
  std::optional<std::string> answer;
  std::vector<ImageSource> asked;
  async::Task<std::optional<std::string>> pick(ImageSource source, Gtk::Widget&) override {
    asked.push_back(source);
    co_return answer;
  }
};

// Works like the picker fake. `asked` shows which file was handed on, and when it stays empty,
// that no cropping was begun.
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
    ui_test::openDisplay();
    // A function's static is initialised once per process, so the localisations are set up a
    // single time even if the suite is set up again.
    static bool once = [] {
      intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
      return true;
    }();
    (void)once;
  }
  void SetUp() override {
    kit.apply(toolkit::ColorScheme{});
    setImagePlatform(picker, cropper);
    // The dialog is asked for with `page` as its widget and opens in the host around it, which is
    // why `host.openDialogs()` can count it.
    host.setContent(page);
    ui.show(host);
  }
  // The picker and cropper are set through a free function and would outlive the fixture, so the
  // fakes are taken out again after each test.
  void TearDown() override { setImagePlatform(desktopImagePicker(), nullptr); }
  // The dialog's button of that name (the dialog itself carries the title as its name).
  void press(const std::string& name) {
    ui.waitForFrame(2);  // laid out
    for (auto* widget : toolkit::descendants(ui.window()))
      if (auto* button = dynamic_cast<Gtk::Button*>(widget); button && toolkit::accessibleName(*button) == name) {
        // The click goes to the middle of the button's allocation, which is why the frames above
        // must have passed. Returning right after it ends the walk over widgets that the click may
        // have taken away with the dialog.
        ui.clickAt(*button, button->get_allocated_width() / 2, button->get_allocated_height() / 2);
        ui.drain();
        return;
      }
    // This failure does not stop the test; the expectations after the press still run.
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
  // The fakes read their answers when they are asked, so setting them with the dialog already open
  // is early enough.
  picker->answer = "/tmp/foto.jpg";
  cropper->answer = "/tmp/foto-crop.jpg";
  press("Bild auswählen");
  EXPECT_EQ(picker->asked, std::vector<ImageSource>{ImageSource::gallery});
  EXPECT_EQ(cropper->asked, std::vector<std::string>{"/tmp/foto.jpg"});
  EXPECT_EQ(host.openDialogs(), 0u);
  // The owner gets the cropper's file, not the one the picker returned.
  EXPECT_EQ(picked, std::vector<std::string>{"/tmp/foto-crop.jpg"});
}

TEST_F(ImagePickerDialog, aCancelInThePickerOrTheCropperLeavesTheDialogOpen) {
  showImagePickerDialog(page, [this](const std::string& file) { picked.push_back(file); });
  picker->answer.reset();
  press("Foto aufnehmen");
  EXPECT_EQ(picker->asked, std::vector<ImageSource>{ImageSource::camera});
  // Without a file from the picker there is nothing to crop, so the cropper must not be asked.
  EXPECT_TRUE(cropper->asked.empty());
  EXPECT_EQ(host.openDialogs(), 1u);

  // Now the picker succeeds and the cropper cancels. The count of 1 below comes from this round
  // alone, as the first never got that far.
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
  // The outer optional says whether the task has finished, the inner one whether it brought a
  // picture. A plain optional could not tell "still running" from "no picture".
  std::optional<std::optional<std::string>> result;
  // The coroutine takes what it needs as parameters, which are kept in its own frame. Captures
  // would live in the lambda object, a temporary that is gone after this statement.
  async::spawn([](std::shared_ptr<ImagePicker> p, Gtk::Widget* at,
                  std::optional<std::optional<std::string>>* out) -> async::Task<void> {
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

// A 200 × 100 picture: red on the left half, blue on the right.
std::string twoColourPicture() {
  auto picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 200, 100);
  // Pixbuf fills are written as RGBA: this is opaque blue, and the next one opaque red.
  picture->fill(0x0000FFFF);
  // A sub-pixbuf shares its parent's pixels, so filling it paints the left half of `picture`
  // itself.
  Gdk::Pixbuf::create_subpixbuf(picture, 0, 0, 100, 100)->fill(0xFF0000FF);
  std::string path = "/tmp/tavik-crop-test-XXXXXX.png";
  // g_mkstemp puts the unique letters into `path` in place and returns an open descriptor. It is
  // closed at once because save() opens the file by its name.
  close(g_mkstemp(path.data()));
  picture->save(path, "png");
  return path;
}

// Null while no cropper is on screen, so it also serves as the condition to wait for.
toolkit::CropView* cropViewIn(Gtk::Window& window) {
  for (auto* widget : toolkit::descendants(window))
    if (auto* view = dynamic_cast<toolkit::CropView*>(widget)) return view;
  return nullptr;
}

TEST_F(ImagePickerDialog, theDesktopCropperKeepsThePartInsideTheFrame) {
  // Only the cropper is the real one here; the picker stays a fake that hands over the picture
  // made below.
  setImagePlatform(picker, desktopImageCropper());
  const std::string source = twoColourPicture();
  picker->answer = source;
  showImagePickerDialog(page, [this](const std::string& file) { picked.push_back(file); });
  press("Bild auswählen");
  ASSERT_TRUE(ui.waitUntil([&] { return cropViewIn(ui.window()) != nullptr; }));
  ui.waitForFrame(2);
  auto* view = cropViewIn(ui.window());
  EXPECT_EQ(host.openDialogs(), 2u) << "the cropper over the source dialog";
  EXPECT_EQ(view->frame().pixels(), (toolkit::Rect{0, 0, 200, 100})) << "the whole picture at first";

  // Drag the right edge's bottom corner to the middle of the picture: only the red half is kept.
  const auto fit = toolkit::FitTransform::of(200, 100, view->get_allocated_width() - 24, view->get_allocated_height() - 24);
  // The view keeps a margin of 12 on each side, hence the 24 taken off above. The corner lies at
  // the margin, plus the offset of the fitted picture, plus the picture's size times the scale.
  const double cornerX = 12 + fit.x + 200 * fit.scale, cornerY = 12 + fit.y + 100 * fit.scale;
  ASSERT_EQ(view->handleAt(cornerX, cornerY), toolkit::CropFrame::Handle::bottomRight);
  // The drag is given in the view's units: 100 picture pixels to the left are -100 times the
  // scale.
  view->dragFrom(cornerX, cornerY, -100 * fit.scale, 0);
  EXPECT_EQ(view->frame().pixels(), (toolkit::Rect{0, 0, 100, 100}));
  ui.waitForFrame(2);
  ui.screenshot("cropping");

  press("Speichern");
  ASSERT_TRUE(ui.waitUntil([&] { return !picked.empty(); }));
  EXPECT_EQ(host.openDialogs(), 0u);
  auto cropped = Gdk::Pixbuf::create_from_file(picked[0]);
  EXPECT_EQ(cropped->get_width(), 100);
  EXPECT_EQ(cropped->get_height(), 100);
  // Row 50, column 99 is the last column kept. Column 100 of the source is already blue, so a
  // frame lying one pixel too far right would show here.
  const guint8* pixel = cropped->get_pixels() + 50 * cropped->get_rowstride() + 99 * cropped->get_n_channels();
  EXPECT_EQ(pixel[0], 0xFF);
  EXPECT_EQ(pixel[2], 0x00) << "no blue kept";
  g_remove(picked[0].c_str());
  g_remove(source.c_str());
}

TEST(CropFrame, theFrameStaysInsideThePictureAndKeepsItsLeastSize) {
  struct Case {
    const char* name;
    toolkit::CropFrame::Handle handle;
    double dx, dy;
    toolkit::Rect want;
  };
  using H = toolkit::CropFrame::Handle;
  // Each case starts from x 50 to 150 and y 25 to 75 in a 200 × 100 picture. For the top-right
  // corner the left edge 50 and the bottom edge 75 stay put; with a least size of 16 the top ends
  // at 75 - 16 = 59.
  const std::vector<Case> cases = {
      {"a move stops at the edges", H::move, 500, -500, {100, 0, 100, 50}},
      {"the top-left corner stops at the origin", H::topLeft, -500, -500, {0, 0, 150, 75}},
      {"the bottom-right corner stops at the picture's end", H::bottomRight, 500, 500, {50, 25, 150, 75}},
      {"a corner never crosses its opposite one", H::topRight, -500, 500, {50, 59, 16, 16}},
      {"a drag on nothing changes nothing", H::none, 10, 10, {50, 25, 100, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto frame = toolkit::CropFrame::whole(200, 100);
    // A frame with room on all sides replaces the whole picture, so that every handle has
    // somewhere to go before it is stopped.
    frame.frame = {50, 25, 100, 50};
    frame.drag(c.handle, c.dx, c.dy);
    EXPECT_EQ(frame.pixels(), c.want);
  }
}

}  // namespace
}  // namespace tavik
