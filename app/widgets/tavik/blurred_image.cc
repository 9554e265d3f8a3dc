#include "widgets/tavik/blurred_image.h"

#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "widgets/tavik/own_pictures.h"

namespace tavik {

std::vector<int> boxesForGaussian(double sigma, int passes) {
  // The ideal box width for `passes` passes, rounded to odd widths below and above, and how
  // many passes take the lower one so that the variances add up to sigma².
  const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4.0 * lower - 4);
  const int lowerCount = static_cast<int>(std::lround(m));
  std::vector<int> sizes;
  for (int i = 0; i < passes; ++i) sizes.push_back(i < lowerCount ? lower : upper);
  return sizes;
}

namespace {

// Rounded division by a box's width as a multiplication and a shift: exact for every sum of
// 8-bit values over a box of 2 to 4095 pixels, and it lets the compiler do many at once.
struct BoxMean {
  explicit BoxMean(int window)
      : _half(static_cast<std::uint32_t>(window / 2)),
        _factor(static_cast<std::uint32_t>((std::uint64_t{1} << 32) / window + 1)) {}
  std::uint8_t operator()(std::uint32_t sum) const {
    return static_cast<std::uint8_t>((std::uint64_t{sum + _half} * _factor) >> 32);
  }

 private:
  std::uint32_t _half;
  std::uint32_t _factor;
};

// A box pass along the rows: each byte becomes the rounded mean of the 2r + 1 bytes of its
// channel around it in its row, the edge pixels repeated beyond the edges.
void boxRows(std::uint8_t* data, int width, int height, int stride, int radius, const BoxMean& mean) {
  // The row with r + 1 copies of its edge pixels on either side.
  const int pad = radius + 1;
  std::vector<std::uint8_t> line(static_cast<std::size_t>(width + 2 * pad) * 4);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < pad; ++x) {
      std::copy_n(row, 4, &line[static_cast<std::size_t>(x) * 4]);
      std::copy_n(row + (width - 1) * 4, 4, &line[static_cast<std::size_t>(pad + width + x) * 4]);
    }
    std::copy_n(row, static_cast<std::size_t>(width) * 4, &line[static_cast<std::size_t>(pad) * 4]);
    const std::uint8_t* centre = &line[static_cast<std::size_t>(pad) * 4];
    std::uint32_t sum[4] = {};
    for (int x = -radius; x <= radius; ++x)
      for (int c = 0; c < 4; ++c) sum[c] += centre[x * 4 + c];
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* added = centre + (x + radius + 1) * 4;
      const std::uint8_t* dropped = centre + (x - radius) * 4;
      for (int c = 0; c < 4; ++c) {
        row[x * 4 + c] = mean(sum[c]);
        sum[c] += added[c] - dropped[c];
      }
    }
  }
}

// The same along the columns, all columns at once, row after row: reading down a column would
// touch a new cache line for every pixel.
void boxColumns(std::uint8_t* data, int width, int height, int stride, int radius, const BoxMean& mean) {
  const std::size_t bytes = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> source(data, data + static_cast<std::ptrdiff_t>(height - 1) * stride + bytes);
  auto row = [&](int y) { return source.data() + static_cast<std::ptrdiff_t>(std::clamp(y, 0, height - 1)) * stride; };
  std::vector<std::uint32_t> sum(bytes, 0);
  for (int y = -radius; y <= radius; ++y) {
    const std::uint8_t* values = row(y);
    for (std::size_t i = 0; i < bytes; ++i) sum[i] += values[i];
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = data + static_cast<std::ptrdiff_t>(y) * stride;
    const std::uint8_t* added = row(y + radius + 1);
    const std::uint8_t* dropped = row(y - radius);
    for (std::size_t i = 0; i < bytes; ++i) {
      out[i] = mean(sum[i]);
      sum[i] += added[i] - dropped[i];
    }
  }
}

}  // namespace

void gaussianBlur(const Cairo::RefPtr<Cairo::ImageSurface>& picture, double sigma) {
  picture->flush();
  std::uint8_t* data = picture->get_data();
  const int width = picture->get_width(), height = picture->get_height(), stride = picture->get_stride();
  if (width <= 0 || height <= 0) return;
  for (int box : boxesForGaussian(sigma)) {
    // A box of one pixel leaves the picture as it is.
    if (box <= 1) continue;
    const int radius = (box - 1) / 2;
    const BoxMean mean(box);
    boxRows(data, width, height, stride, radius, mean);
    boxColumns(data, width, height, stride, radius, mean);
  }
  picture->mark_dirty();
}

toolkit::Color blurredImageColor(flavors::Flavor flavor, std::optional<toolkit::Color> surfaceContainer,
                                 toolkit::Color surface, toolkit::Color primary) {
  if (flavor == flavors::Flavor::nalvoria) return surfaceContainer.value_or(surface);
  return primary;
}

namespace {
// Blurred by sigma 10, so a drawing of ours needs few pixels: larger, it takes the main loop
// for longer than a frame.
Glib::RefPtr<Gdk::Pixbuf> loadAsset(const std::string& assetPath) { return loadPicture(assetPath, 320, 320); }
}  // namespace

BlurredImage::BlurredImage(const std::string& assetPath, toolkit::Color color) : BlurredImage(loadAsset(assetPath), color) {}

BlurredImage::BlurredImage(Glib::RefPtr<Gdk::Pixbuf> picture, toolkit::Color color)
    : _picture(std::move(picture)), _color(color) {
  set_hexpand(true);
  set_vexpand(true);
}

bool BlurredImage::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width(), height = get_allocated_height(), scale = get_scale_factor();
  cr->set_source_rgba(_color.red() / 255.0, _color.green() / 255.0, _color.blue() / 255.0, _color.opacity());
  cr->paint();
  if (!_picture || width <= 0 || height <= 0) return true;
  if (!_blurred || _blurredWidth != width || _blurredHeight != height || _blurredScale != scale) {
    // The picture covers the area (scaled to fill, centred, the overflow cut), then is blurred.
    _blurred = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width * scale, height * scale);
    auto paint = Cairo::Context::create(_blurred);
    const double cover = std::max(double(width * scale) / _picture->get_width(),
                                  double(height * scale) / _picture->get_height());
    paint->translate((width * scale - _picture->get_width() * cover) / 2,
                     (height * scale - _picture->get_height() * cover) / 2);
    paint->scale(cover, cover);
    Gdk::Cairo::set_source_pixbuf(paint, _picture, 0, 0);
    paint->paint();
    gaussianBlur(_blurred, kSigma * scale);
    cairo_surface_set_device_scale(_blurred->cobj(), scale, scale);
    _blurredWidth = width;
    _blurredHeight = height;
    _blurredScale = scale;
  }
  cr->set_source(_blurred, 0, 0);
  cr->paint_with_alpha(kOpacity);
  return true;
}

}  // namespace tavik
