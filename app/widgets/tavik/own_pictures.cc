/*
 * Turns an asset key into a pixbuf, at once or on a worker, and shows it in a widget. Loading goes
 * through styledDecoder, which resolves the key, checks the file and builds the style sheet, then
 * returns a function holding its own copies of what it needs; running that calls `drawing` for an
 * SVG and `raster` for other files. The raw GdkPixbuf* it yields carries one reference, which
 * Glib::wrap passes to a RefPtr. A picture that is absent or does not decode comes out as null,
 * and StillPicture then paints nothing.
 */
#include "widgets/tavik/own_pictures.h"

#include <gdkmm/general.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "frame/theme.h"
#include "utils/assets/asset_bundle.h"

namespace tavik {

namespace {

// One class name of the drawings and where its colour is found. Pointers to members instead of
// colours let one constant table serve whatever scheme is passed in.
struct RoleColor {
  const char* name;
  frame::Color frame::UiColorScheme::*light;
  frame::Color frame::UiColorScheme::*dark;
};

using S = frame::UiColorScheme;
// The roles our drawings may name, kept few so that they stay in the brand's colours. Sheets of
// paper are white in light; in dark the lowest surface would be a hole, so they are raised, and
// the soft lines on them take the outline to stay visible.
constexpr RoleColor kRoles[] = {
    {"field", &S::primaryContainer, &S::primaryContainer},
    {"primary", &S::primary, &S::primary},
    {"on-primary", &S::onPrimary, &S::onPrimary},
    {"deep", &S::onPrimaryContainer, &S::onPrimaryContainer},
    {"second", &S::secondaryContainer, &S::secondaryContainer},
    {"accent", &S::tertiary, &S::tertiary},
    {"accent-soft", &S::tertiaryContainer, &S::tertiaryContainer},
    {"alert", &S::error, &S::error},
    {"alert-soft", &S::errorContainer, &S::errorContainer},
    {"on-alert", &S::onError, &S::onError},
    {"paper", &S::surfaceContainerLowest, &S::surfaceContainerHighest},
    {"sky", &S::surfaceContainerLow, &S::surfaceContainerLow},
    {"ink", &S::onSurface, &S::onSurface},
    {"soft", &S::outlineVariant, &S::outline},
};

// Seven characters and the terminating zero fill the buffer exactly. Alpha is dropped, so roles
// are painted opaque.
std::string hex(frame::Color color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color.red(), color.green(), color.blue());
  return text;
}

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

bool endsWith(const std::string& text, const char* ending) {
  // The length is compared first because the unsigned subtraction would wrap around for a text
  // shorter than the ending.
  const std::string tail(ending);
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The scale that fits `w` × `h` into the bounds (a missing bound does not limit).
double fitScale(double w, double h, int width, int height) {
  // The tighter bound wins: 200 × 100 into 100 × 20 gives min(0.5, 0.2) = 0.2, and into 100 × -1
  // it gives 0.5. The large start value below only serves the first min, as at least one bound is
  // set by then.
  if (width < 0 && height < 0) return 1.0;
  double scale = 1e9;
  if (width >= 0) scale = std::min(scale, width / w);
  if (height >= 0) scale = std::min(scale, height / h);
  return scale;
}

// The decoders use the C interfaces only and own what they return, so they also run on a worker.
GdkPixbuf* drawing(const std::string& path, int width, int height, const std::string& sheet) {
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, GObjectUnref> handle(rsvg_handle_new_from_file(path.c_str(), &error));
  if (!handle) {
    g_message("picture %s: %s", path.c_str(), error ? error->message : "unreadable");
    g_clear_error(&error);
    return nullptr;
  }
  // The sheet goes in before the drawing is measured and rendered, so that it applies to both.
  if (!rsvg_handle_set_stylesheet(handle.get(), reinterpret_cast<const guint8*>(sheet.data()), sheet.size(), &error)) {
    g_clear_error(&error);  // the drawing keeps its own colours
  }
  double w = 0, h = 0;
  // A drawing without a size in pixels has no proportions to fit, and a zero side would make
  // fitScale divide by zero.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h) || w <= 0 || h <= 0) return nullptr;
  const double scale = fitScale(w, h, width, height);
  // Rounding can reach 0 for thin drawings: 1000 × 2 at scale 0.1 gives a height of 0.2. At least
  // one pixel is kept so that the surface is never empty.
  const int outWidth = std::max(1, int(std::lround(w * scale)));
  const int outHeight = std::max(1, int(std::lround(h * scale)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outWidth, outHeight);
  cairo_t* cr = cairo_create(surface);
  // The viewport covers the output surface, so the shapes themselves are scaled and edges stay
  // sharp, with no bitmap resized afterwards.
  const RsvgRectangle viewport{0, 0, double(outWidth), double(outHeight)};
  const bool drawn = rsvg_handle_render_document(handle.get(), cr, &viewport, &error);
  cairo_destroy(cr);
  GdkPixbuf* pixbuf = nullptr;
  if (drawn) {
    // Pending drawing must reach the surface's memory before its pixels are read. The pixbuf
    // receives a copy of them, so the surface can be destroyed below.
    cairo_surface_flush(surface);
    pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, outWidth, outHeight);
  } else {
    g_message("picture %s: %s", path.c_str(), error ? error->message : "not drawn");
    g_clear_error(&error);
  }
  cairo_surface_destroy(surface);
  return pixbuf;
}

GdkPixbuf* raster(const std::string& path, int width, int height) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (!pixbuf) {
    g_message("picture %s: %s", path.c_str(), error ? error->message : "unreadable");
    g_clear_error(&error);
    return nullptr;
  }
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const double scale = fitScale(w, h, width, height);
  // Covers both a picture that already fits and a call without bounds. 800 × 600 with width 400
  // and no height bound becomes 400 × 300; with width 1600 it stays 800 × 600.
  if (scale >= 1.0) return pixbuf;
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, std::max(1, int(std::lround(w * scale))),
                                              std::max(1, int(std::lround(h * scale))), GDK_INTERP_BILINEAR);
  // Scaling made a new pixbuf, so the reference to the full-size one is given up here.
  g_object_unref(pixbuf);
  return scaled;
}

}  // namespace

std::string ownPictureStyleSheet(const frame::UiColorScheme& scheme) {
  std::string sheet;
  const bool dark = scheme.brightness == frame::Brightness::dark;
  for (const auto& role : kRoles) {
    const auto color = hex(scheme.*(dark ? role.dark : role.light));
    // `!important` lets the role win over colours written into the drawing. An extra sheet is
    // appended after these rules, so it needs `!important` too if it is to change a role's colour.
    sheet += std::string(".") + role.name + "{fill:" + color + " !important}";
    sheet += std::string(".") + role.name + "-s{stroke:" + color + " !important}";
  }
  return sheet;
}

Glib::RefPtr<Gdk::Pixbuf> loadPicture(const std::string& key, int width, int height) {
  return loadPicture(assets::rootBundle(), key, width, height, frame::themeInForce().scheme);
}

namespace {
// What decodes asset `key` as loadPicture does: the bundle and the scheme are read here, the file
// only when it runs. Empty when the picture does not ship.
std::function<GdkPixbuf*()> styledDecoder(const assets::AssetBundle& bundle, const std::string& key, int width, int height,
                                          const frame::UiColorScheme& scheme, const std::string& extraSheet) {
  const auto resolved = bundle.pictureKey(key);
  const auto path = bundle.pathOf(resolved);
  // An empty function stands for "nothing to decode", which callers must test before calling it.
  if (!path || !g_file_test(path->c_str(), G_FILE_TEST_IS_REGULAR)) return {};
  // The ending is tested on the resolved key, since that is the one whose file is read. The path
  // and the sheet are captured by value, so the function can run on a worker after the bundle and
  // scheme references are gone.
  if (endsWith(resolved, ".svg"))
    return [path = *path, width, height, sheet = ownPictureStyleSheet(scheme) + extraSheet] {
      return drawing(path, width, height, sheet);
    };
  return [path = *path, width, height] { return raster(path, width, height); };
}

Glib::RefPtr<Gdk::Pixbuf> loadStyled(const assets::AssetBundle& bundle, const std::string& key, int width, int height,
                                     const frame::UiColorScheme& scheme, const std::string& extraSheet) {
  const auto decode = styledDecoder(bundle, key, width, height, scheme, extraSheet);
  GdkPixbuf* picture = decode ? decode() : nullptr;
  // Glib::wrap takes over the reference without adding one, so no unref follows.
  return picture ? Glib::wrap(picture) : Glib::RefPtr<Gdk::Pixbuf>();
}
}  // namespace

Glib::RefPtr<Gdk::Pixbuf> loadPicture(const assets::AssetBundle& bundle, const std::string& key, int width, int height,
                                      const frame::UiColorScheme& scheme) {
  return loadStyled(bundle, key, width, height, scheme, {});
}

PictureOnWorker startLoadingPicture(const assets::AssetBundle& bundle, const std::string& key, int width, int height,
                                    const frame::UiColorScheme& scheme) {
  auto decode = styledDecoder(bundle, key, width, height, scheme, {});
  if (!decode) decode = []() -> GdkPixbuf* { return nullptr; };
  return PictureOnWorker(async::startOnWorker(std::move(decode)));
}

Glib::RefPtr<Gdk::Pixbuf> PictureOnWorker::take() {
  // Guards the get() below for an object that was default-constructed or already taken from.
  if (!_decoding.valid()) return {};
  GdkPixbuf* picture = _decoding.get();
  _decoding = {};
  return picture ? Glib::wrap(picture) : Glib::RefPtr<Gdk::Pixbuf>();
}

PictureOnWorker& PictureOnWorker::operator=(PictureOnWorker&& other) noexcept {
  if (this != &other) {
    // The picture still held here is a raw pointer without another owner, so it is taken and
    // dropped before being overwritten, which may wait for the worker. The self-check above keeps
    // an object from emptying itself.
    take();
    _decoding = std::move(other._decoding);
  }
  return *this;
}

// Never taken, the picture goes once decoded.
PictureOnWorker::~PictureOnWorker() { take(); }

Glib::RefPtr<Gdk::Pixbuf> loadPicture(const std::string& key, int width, int height, const std::string& extraSheet) {
  return loadStyled(assets::rootBundle(), key, width, height, frame::themeInForce().scheme, extraSheet);
}

// Looks only for the file and does not decode it, so a true result does not promise that
// loadPicture succeeds.
bool pictureShips(const std::string& key) {
  const auto& bundle = assets::rootBundle();
  const auto path = bundle.pathOf(bundle.pictureKey(key));
  return path && g_file_test(path->c_str(), G_FILE_TEST_IS_REGULAR);
}

StillPicture::StillPicture(std::string key) : _key(std::move(key)) {
  if (auto* accessible = gtk_widget_get_accessible(GTK_WIDGET(gobj())))
    atk_object_set_role(accessible, ATK_ROLE_REDUNDANT_OBJECT);
}

void StillPicture::setExtraStyle(std::string sheet) {
  if (sheet == _extraStyle) return;
  _extraStyle = std::move(sheet);
  _picture.reset();
  // A widget's scale factor is at least 1, so 0 never matches it and the next on_draw must load
  // again. Clearing the picture alone would not do that, as on_draw compares only size and scale.
  _scale = 0;
  queue_draw();
}

void StillPicture::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  _picture.reset();  // the theme may have changed: draw it again in the new colours
  _scale = 0;
  queue_draw();
}

bool StillPicture::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width(), height = get_allocated_height(), scale = get_scale_factor();
  if (width <= 0 || height <= 0) return true;
  // The size is recorded even if loading fails, so a broken picture is not read again on each
  // draw. The bounds are in device pixels: a 100 × 50 box at scale factor 2 loads into 200 × 100.
  if (width != _width || height != _height || scale != _scale) {
    _width = width;
    _height = height;
    _scale = scale;
    _picture = loadPicture(_key, width * scale, height * scale, _extraStyle);
  }
  if (!_picture) return true;
  // Back to logical pixels for centring: a 200 × 80 picture at scale factor 2 measures 100 × 40,
  // so in a 100 × 50 box it is moved down by 5.
  const double w = double(_picture->get_width()) / scale, h = double(_picture->get_height()) / scale;
  // Comes before the scaling, because the offset is in logical pixels while the pixbuf is painted
  // in device pixels.
  cr->translate((width - w) / 2, (height - h) / 2);
  cr->scale(1.0 / scale, 1.0 / scale);
  Gdk::Cairo::set_source_pixbuf(cr, _picture, 0, 0);
  cr->paint();
  return true;
}

// Takes the default scheme of the wanted brightness instead of the theme in force, so the result
// depends on `dark` alone.
Glib::RefPtr<Gdk::Pixbuf> launchPicture(bool dark) {
  return loadPicture(assets::rootBundle(), dark ? "assets/LaunchImageDark.webp" : "assets/LaunchImage.webp", 384, 384,
                     dark ? frame::kColorSchemeDark() : frame::kColorSchemeLight());
}

}  // namespace tavik
