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

std::string hex(frame::Color color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color.red(), color.green(), color.blue());
  return text;
}

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

bool endsWith(const std::string& text, const char* ending) {
  const std::string tail(ending);
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The scale that fits `w` × `h` into the bounds (a missing bound does not limit).
double fitScale(double w, double h, int width, int height) {
  if (width < 0 && height < 0) return 1.0;
  double scale = 1e9;
  if (width >= 0) scale = std::min(scale, width / w);
  if (height >= 0) scale = std::min(scale, height / h);
  return scale;
}

Glib::RefPtr<Gdk::Pixbuf> drawing(const std::string& path, int width, int height, const std::string& sheet) {
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, GObjectUnref> handle(rsvg_handle_new_from_file(path.c_str(), &error));
  if (!handle) {
    g_message("picture %s: %s", path.c_str(), error ? error->message : "unreadable");
    g_clear_error(&error);
    return {};
  }
  if (!rsvg_handle_set_stylesheet(handle.get(), reinterpret_cast<const guint8*>(sheet.data()), sheet.size(), &error)) {
    g_clear_error(&error);  // the drawing keeps its own colours
  }
  double w = 0, h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h) || w <= 0 || h <= 0) return {};
  const double scale = fitScale(w, h, width, height);
  const int outWidth = std::max(1, int(std::lround(w * scale)));
  const int outHeight = std::max(1, int(std::lround(h * scale)));
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, outWidth, outHeight);
  auto cr = Cairo::Context::create(surface);
  const RsvgRectangle viewport{0, 0, double(outWidth), double(outHeight)};
  if (!rsvg_handle_render_document(handle.get(), cr->cobj(), &viewport, &error)) {
    g_message("picture %s: %s", path.c_str(), error ? error->message : "not drawn");
    g_clear_error(&error);
    return {};
  }
  surface->flush();
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, outWidth, outHeight);
  return pixbuf ? Glib::wrap(pixbuf) : Glib::RefPtr<Gdk::Pixbuf>();
}

Glib::RefPtr<Gdk::Pixbuf> raster(const std::string& path, int width, int height) {
  try {
    auto pixbuf = Gdk::Pixbuf::create_from_file(path);
    const double scale = fitScale(pixbuf->get_width(), pixbuf->get_height(), width, height);
    if (scale >= 1.0) return pixbuf;
    return pixbuf->scale_simple(std::max(1, int(std::lround(pixbuf->get_width() * scale))),
                                std::max(1, int(std::lround(pixbuf->get_height() * scale))), Gdk::INTERP_BILINEAR);
  } catch (const Glib::Error& error) {
    g_message("picture %s: %s", path.c_str(), error.what().c_str());
    return {};
  }
}

}  // namespace

std::string ownPictureStyleSheet(const frame::UiColorScheme& scheme) {
  std::string sheet;
  const bool dark = scheme.brightness == frame::Brightness::dark;
  for (const auto& role : kRoles) {
    const auto color = hex(scheme.*(dark ? role.dark : role.light));
    sheet += std::string(".") + role.name + "{fill:" + color + " !important}";
    sheet += std::string(".") + role.name + "-s{stroke:" + color + " !important}";
  }
  return sheet;
}

Glib::RefPtr<Gdk::Pixbuf> loadPicture(const std::string& key, int width, int height) {
  return loadPicture(assets::rootBundle(), key, width, height, frame::themeInForce().scheme);
}

namespace {
Glib::RefPtr<Gdk::Pixbuf> loadStyled(const assets::AssetBundle& bundle, const std::string& key, int width, int height,
                                     const frame::UiColorScheme& scheme, const std::string& extraSheet) {
  const auto resolved = bundle.pictureKey(key);
  const auto path = bundle.pathOf(resolved);
  if (!path || !g_file_test(path->c_str(), G_FILE_TEST_IS_REGULAR)) return {};
  if (endsWith(resolved, ".svg")) return drawing(*path, width, height, ownPictureStyleSheet(scheme) + extraSheet);
  return raster(*path, width, height);
}
}  // namespace

Glib::RefPtr<Gdk::Pixbuf> loadPicture(const assets::AssetBundle& bundle, const std::string& key, int width, int height,
                                      const frame::UiColorScheme& scheme) {
  return loadStyled(bundle, key, width, height, scheme, {});
}

Glib::RefPtr<Gdk::Pixbuf> loadPicture(const std::string& key, int width, int height, const std::string& extraSheet) {
  return loadStyled(assets::rootBundle(), key, width, height, frame::themeInForce().scheme, extraSheet);
}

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
  if (width != _width || height != _height || scale != _scale) {
    _width = width;
    _height = height;
    _scale = scale;
    _picture = loadPicture(_key, width * scale, height * scale, _extraStyle);
  }
  if (!_picture) return true;
  const double w = double(_picture->get_width()) / scale, h = double(_picture->get_height()) / scale;
  cr->translate((width - w) / 2, (height - h) / 2);
  cr->scale(1.0 / scale, 1.0 / scale);
  Gdk::Cairo::set_source_pixbuf(cr, _picture, 0, 0);
  cr->paint();
  return true;
}

Glib::RefPtr<Gdk::Pixbuf> launchPicture(bool dark) {
  return loadPicture(assets::rootBundle(), dark ? "assets/LaunchImageDark.webp" : "assets/LaunchImage.webp", 384, 384,
                     dark ? frame::kColorSchemeDark() : frame::kColorSchemeLight());
}

}  // namespace tavik
