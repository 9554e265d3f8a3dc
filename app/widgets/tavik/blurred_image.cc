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

// One box pass of radius r along rows (step 4 bytes per pixel) or columns, edges extended.
void boxPass(std::uint8_t* data, int width, int height, int stride, int radius, bool horizontal) {
  const int length = horizontal ? width : height;
  const int lines = horizontal ? height : width;
  std::vector<std::uint8_t> line(static_cast<std::size_t>(length) * 4);
  const int window = 2 * radius + 1;
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> std::uint8_t* { return horizontal ? data + l * stride + i * 4 : data + i * stride + l * 4; };
    for (int i = 0; i < length; ++i) std::copy_n(at(i), 4, &line[static_cast<std::size_t>(i) * 4]);
    for (int c = 0; c < 4; ++c) {
      auto value = [&](int i) { return int(line[static_cast<std::size_t>(std::clamp(i, 0, length - 1)) * 4 + c]); };
      int sum = 0;
      for (int i = -radius; i <= radius; ++i) sum += value(i);
      for (int i = 0; i < length; ++i) {
        at(i)[c] = static_cast<std::uint8_t>((sum + window / 2) / window);
        sum += value(i + radius + 1) - value(i - radius);
      }
    }
  }
}

}  // namespace

void gaussianBlur(const Cairo::RefPtr<Cairo::ImageSurface>& picture, double sigma) {
  picture->flush();
  std::uint8_t* data = picture->get_data();
  const int width = picture->get_width(), height = picture->get_height(), stride = picture->get_stride();
  for (int box : boxesForGaussian(sigma)) {
    const int radius = (box - 1) / 2;
    boxPass(data, width, height, stride, radius, true);
    boxPass(data, width, height, stride, radius, false);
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
