// Saving a lesson signature (drawn → cropped → uploaded → patched) and the lesson pages' small
// rules: which signer's pad is active, where the meeting point lies, how the pictures open.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "screens/teacher/course_lesson_rules.h"
#include "screens/teacher/legacy_lesson_screens.h"
#include "screens/teacher/lesson_page_frame.h"
#include "screens/teacher/lesson_signature_saving.h"

namespace teacher {
namespace {

// A 10 × 10 transparent PNG, with one black pixel when `ink`.
std::string drawing(bool ink) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 10, 10);
  // gdk_pixbuf_new leaves its memory uninitialised, so this fill is what makes every pixel fully
  // transparent before the ink is set.
  gdk_pixbuf_fill(pixbuf, 0x00000000);
  // Each pixel takes four bytes, so byte 4 * 4 + 3 = 19 is the alpha of the pixel at x 4, y 0. Its
  // colour bytes stay zero, which makes it opaque black.
  if (ink) gdk_pixbuf_get_pixels(pixbuf)[4 * 4 + 3] = 0xFF;
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  // PNG data contains zero bytes, so the copy takes the explicit size. The buffer belongs to GLib
  // and is freed with g_free once copied.
  std::string out(buffer, size);
  g_free(buffer);
  return out;
}

// Stands in for the upload, the patch and the failure report, and counts what reaches each. The
// two flags choose which step goes wrong and must be set before the saving runs. The callbacks
// capture this object's address, so it has to stay in place until the saving has finished.
struct Recorder {
  int uploads = 0;
  std::vector<std::string> patched;
  int reported = 0;
  bool patchFails = false;
  bool uploadGivesNoImage = false;

  SignatureSaving saving() {
    SignatureSaving s;
    s.upload = [this](std::string) -> async::Task<std::shared_ptr<schemas::File>> {
      ++uploads;
      auto file = std::make_shared<schemas::File>();
      file->id = "file-1";
      file->cdnPath = "http://127.0.0.1/files/sig.png";
      // Without the image the file still carries its id and path, so the caller can only notice
      // the gap by looking at the image edge.
      if (!uploadGivesNoImage) {
        file->edges.image = std::make_shared<schemas::Image>();
        file->edges.image->id = "img-1";
      }
      co_return file;
    };
    s.patch = [this](std::string imageID) -> async::Task<void> {
      // The throw comes before the push, so `patched` lists only the images the lesson accepted.
      if (patchFails) throw std::runtime_error("refused");
      patched.push_back(imageID);
      co_return;
    };
    s.report = [this](std::exception_ptr) { ++reported; };
    return s;
  }
};

// The id expected on the signature is the image's "img-1", not the file's "file-1", and the same
// id goes to the patch. When the patch is refused the upload has already succeeded, yet the result
// is null and the failure is reported once.
TEST(LessonSignatures, aSignatureCountsAsSavedOnlyAfterTheLessonTookIt) {
  Recorder ok;
  auto signature = async::runUntilDone(saveLessonSignature(ok.saving(), drawing(true)));
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->id, "img-1");
  EXPECT_EQ(signature->edges.file->cdnPath, "http://127.0.0.1/files/sig.png");
  EXPECT_EQ(ok.patched, std::vector<std::string>{"img-1"});

  Recorder refused;
  refused.patchFails = true;
  EXPECT_EQ(async::runUntilDone(saveLessonSignature(refused.saving(), drawing(true))), nullptr);
  EXPECT_EQ(refused.reported, 1);
}

// An empty drawing sends nothing; an upload answered without its picture sends no patch and is
// reported as the failure it is.
TEST(LessonSignatures, anEmptyDrawingSendsNothingAndAnUploadWithoutPictureIsAFailure) {
  Recorder empty;
  EXPECT_EQ(async::runUntilDone(saveLessonSignature(empty.saving(), drawing(false))), nullptr);
  EXPECT_EQ(empty.uploads, 0);
  EXPECT_EQ(empty.reported, 0);
  Recorder noImage;
  noImage.uploadGivesNoImage = true;
  EXPECT_EQ(async::runUntilDone(saveLessonSignature(noImage.saving(), drawing(true))), nullptr);
  EXPECT_EQ(noImage.uploads, 1);
  EXPECT_TRUE(noImage.patched.empty());
  EXPECT_EQ(noImage.reported, 1);
}

// A second signer cannot take over while a pad is active: choosing "emp" after "stu" changes
// nothing. Passing nullopt clears the selection, and only then does "emp" become active.
TEST(LessonSignatures, onlyOnePadIsActiveUntilCancelled) {
  std::map<std::string, bool> selection{{"emp", false}, {"stu", false}};
  selectSigner(selection, "stu");
  EXPECT_TRUE(selection["stu"]);
  selectSigner(selection, "emp");
  EXPECT_FALSE(selection["emp"]);
  EXPECT_TRUE(selection["stu"]);
  selectSigner(selection, std::nullopt);
  EXPECT_FALSE(selection["stu"]);
  selectSigner(selection, "emp");
  EXPECT_TRUE(selection["emp"]);
}

TEST(LessonSignatures, theMeetingPointIsClampedAndWrapped) {
  struct Case {
    double lat, lng, wantLat, wantLng;
  };
  // Latitude stops at ±90, while longitude wraps by whole turns: 190 - 360 = -170. Both 180 and
  // -180 are already in range and stay as they are, but 540 comes from outside and lands on -180,
  // not 180.
  for (const Case& c : {Case{47.07, 15.43, 47.07, 15.43}, Case{95, 190, 90, -170}, Case{-91, -190, -90, 170},
                        Case{0, 180, 0, 180}, Case{0, -180, 0, -180}, Case{0, 540, 0, 180 - 360}}) {
    auto [lat, lng] = meetingPoint(c.lat, c.lng);
    EXPECT_DOUBLE_EQ(lat, c.wantLat) << c.lat;
    EXPECT_DOUBLE_EQ(lng, c.wantLng) << c.lng;
  }
}

TEST(LessonPages, aTappedPictureOpensTheReversedGalleryOnItsOwnPage) {
  std::vector<MapsSlidingUpPanelImage> images{{"G-471 WL", "a"}, {"G-2 WL", "b"}, {"Ort", "c"}};
  // With three pictures the page is 3 - 1 - tapped, so tapping the first opens page 2 of the
  // reversed list. The url comparison below checks that this is still the picture that was tapped.
  for (auto [tapped, page] : {std::pair{0, 2}, std::pair{1, 1}, std::pair{2, 0}}) {
    auto gallery = galleryForTap(images, tapped);
    EXPECT_EQ(gallery.imageUrls, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(gallery.initialIndex, page);
    EXPECT_EQ(gallery.imageUrls[static_cast<std::size_t>(page)], images[static_cast<std::size_t>(tapped)].url);
    EXPECT_TRUE(gallery.reverse);
  }
  for (auto [width, margin] : {std::pair{1280, 140}, std::pair{1000, 0}, std::pair{800, 0}})
    EXPECT_EQ(lessonPageMargin(width), margin);
}

}  // namespace
}  // namespace teacher
