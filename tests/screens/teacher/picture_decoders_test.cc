// Every road that decodes a picture from outside (network and chat pictures, a stored signature,
// a picked file the attendance scanner reads) takes the capped decoder on a worker: a small PNG
// that announces 100 or 900 megapixels is refused from its header, and nothing is decoded on the
// main thread.
#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <functional>
#include <string>

#include "intl/intl_config.h"
#include "intl/intl_localizations.h"
#include "platform/async/task.h"
#include "screens/sign_in/qr_code_codec.h"
#include "screens/teacher/course_lesson_attendance_scanner.h"
#include "ui/image/image_codec.h"
#include "ui_harness.h"
#include "widgets/mydrivingschool/L17/signature_card.h"
#include "widgets/mydrivingschool/L17/stored_signature_image.h"
#include "widgets/tavik/image_picker_dialog.h"

namespace {

void bigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t crc32Of(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void chunk(std::string& png, const char* type, const std::string& data) {
  bigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  png += typed;
  bigEndian(png, crc32Of(typed));
}

// A PNG of a few dozen bytes whose header announces width × height pixels (its data is an empty
// stream): a decoder that trusts the header allocates the whole picture before it reads on.
std::string announcingPng(std::uint32_t width, std::uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  bigEndian(header, width);
  bigEndian(header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
  chunk(png, "IEND", "");
  return png;
}

class Picked final : public tavik::ImagePicker {
 public:
  std::string next;
  async::Task<std::optional<std::string>> pick(tavik::ImageSource, Gtk::Widget&) override { co_return next; }
};

TEST(PictureDecoders, aPictureAnnouncingHundredsOfMegapixelsIsRefusedFromItsHeaderOffTheMainThread) {
  ui_test::UiHarness h(480, 360);
  intl::IntlLocalizations::init(std::make_shared<intl::IntlConfig>());
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 0);
  h.show(column);
  char* folder = g_dir_make_tmp("decoders-XXXXXX", nullptr);
  ASSERT_NE(folder, nullptr);

  // Each road's verdict for the bytes: true when it showed or returned no decoded picture.
  const struct {
    const char* name;
    std::function<bool(const std::string& bytes, const std::string& file)> refuses;
  } roads[] = {
      {"network and chat pictures",
       [](const std::string& bytes, const std::string&) {
         return !async::runUntilDone(ui::decodeImageFromData(ui::Bytes(bytes.begin(), bytes.end())));
       }},
      {"a picture file, scaled",
       [](const std::string&, const std::string& file) { return !async::runUntilDone(ui::decodeImageFile(file, 2000)); }},
      {"the signature card's stored signature",
       [&](const std::string& bytes, const std::string&) {
         mydrivingschool::SignatureCardOptions options;
         options.signature = std::make_shared<models::V2Image>();
         options.signature->url = "https://files.wenlow.invalid/signature.png";
         options.firstname = "Anna";
         options.surname = "Huber";
         options.loadImage = [bytes](std::string) -> async::Task<std::optional<std::string>> { co_return bytes; };
         auto* card = Gtk::make_managed<mydrivingschool::SignatureCardWrapperLegacy>(options);
         column.pack_start(*card, false, false);
         const bool settled = h.waitUntil([&] { return card->picture()->settled(); }, 10000);
         const bool refused = settled &&
                              card->picture()->showing() == mydrivingschool::StoredSignatureImage::Showing::networkPicture;
         column.remove(*card);
         delete card;
         return refused;
       }},
      {"the attendance scanner's picked file",
       [&](const std::string&, const std::string& file) {
         auto picker = std::make_shared<Picked>();
         auto* scanner = Gtk::make_managed<teacher::CourseLessonAttendanceScanner>(
             records::List<schemas::CourseLessonStudent>{}, [](std::string) {}, picker);
         column.pack_start(*scanner, true, true);
         const bool read = async::runUntilDone(scanner->scanFile(file));
         column.remove(*scanner);
         delete scanner;
         return !read;
       }},
  };
  const struct {
    const char* name;
    std::uint32_t width, height;
  } pictures[] = {{"100 megapixels", 10'000, 10'000}, {"900 megapixels", 30'000, 30'000}};
  for (const auto& picture : pictures) {
    const std::string bytes = announcingPng(picture.width, picture.height);
    ASSERT_LT(bytes.size(), 100u);
    const std::string file = std::string(folder) + "/" + picture.name + ".png";
    ASSERT_TRUE(g_file_set_contents(file.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), nullptr));
    for (const auto& road : roads) {
      const std::size_t onMainThread = ui::decodesOnMainThread();
      EXPECT_TRUE(road.refuses(bytes, file)) << road.name << ", " << picture.name;
      EXPECT_EQ(ui::decodesOnMainThread(), onMainThread) << road.name << ", " << picture.name;
    }
    g_remove(file.c_str());
  }
  g_rmdir(folder);
  g_free(folder);
}

}  // namespace
