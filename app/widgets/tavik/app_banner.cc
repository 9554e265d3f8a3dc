#include "widgets/tavik/app_banner.h"

#include <algorithm>

#include <gdkmm/general.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <optional>

#include "intl/intl_localizations.h"
#include "platform/async/gio_async.h"
#include "platform/toolkit/accessibility.h"
#include "utils/assets/asset_bundle.h"

namespace tavik {

using flavors::WhitelabelImageMode;

BannerPicture bannerPicture(WhitelabelImageMode logoMode, WhitelabelImageMode bannerMode) {
  switch (logoMode) {
    case WhitelabelImageMode::svg: return {"assets/flavor/Logo.svg", true, false};
    case WhitelabelImageMode::png: return {"assets/flavor/Logo.png", false, false};
    case WhitelabelImageMode::tavik: break;
  }
  switch (bannerMode) {
    case WhitelabelImageMode::svg: return {"assets/flavor/Banner.svg", true, false};
    case WhitelabelImageMode::png: return {"assets/flavor/Banner.png", false, false};
    case WhitelabelImageMode::tavik: break;
  }
  return {"assets/logo_white.svg", false, true};
}

namespace {

struct Prefetch {
  std::string path;
  async::WorkerResult<GdkPixbuf*> picture;  // null when it did not decode
};

std::optional<Prefetch>& prefetched() {
  static std::optional<Prefetch> value;
  return value;
}

// The last picture decoded, kept for the next banner of the same path: the loading view and the
// sign-in screen after it show the same one, and a decoding takes some milliseconds.
// Its mask (the tinted banners' alpha) is kept with it: made anew for every frame, the display
// would also be sent the whole mask again each time, where it keeps one it was sent before.
struct Decoded {
  std::string path;
  Glib::RefPtr<Gdk::Pixbuf> picture;
  Cairo::RefPtr<Cairo::Surface> mask;
};

Decoded& lastDecoded() {
  static auto* value = new Decoded();  // never destroyed: no picture outlives the toolkit at exit
  return *value;
}

std::string picturePath() {
  const auto& brand = flavors::whitelabel();
  return assets::rootBundle().pathOf(bannerPicture(brand.logoMode, brand.bannerMode).asset).value_or("");
}

// The picture of `path` 300 wide: the prefetched one, the one decoded last or a new decoding;
// null when it does not decode.
Glib::RefPtr<Gdk::Pixbuf> pictureOf(const std::string& path) {
  auto& last = lastDecoded();
  if (auto& prefetch = prefetched(); prefetch && prefetch->path == path) {
    GdkPixbuf* picture = prefetch->picture.get();
    prefetch.reset();
    if (picture) last = {path, Glib::wrap(picture), {}};
  }
  if (last.path != path || !last.picture) {
    last = {path, {}, {}};
    try {
      last.picture = Gdk::Pixbuf::create_from_file(path, AppBanner::kPictureWidth, -1, true);
    } catch (const Glib::Error&) {
      // A picture missing from the assets leaves an empty space of the banner's width.
    }
  }
  return last.picture;
}

// A picture 300 wide; a tinted one is painted entirely in the colour through its own alpha.
class BannerImage : public Gtk::DrawingArea {
 public:
  BannerImage(const BannerPicture& picture, toolkit::Color color) : _tinted(picture.tinted), _color(color) {
    const auto path = assets::rootBundle().pathOf(picture.asset).value_or("");
    _pixbuf = pictureOf(path);
    set_halign(Gtk::ALIGN_CENTER);
  }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override { minimum = natural = AppBanner::kPictureWidth; }
  // The picture's own height, giving way where the window is low (the screen's controls come
  // first); it is drawn smaller then, never larger.
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    natural = _pixbuf ? _pixbuf->get_height() : 0;
    minimum = 0;
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    if (!_pixbuf || _pixbuf->get_height() == 0) return true;
    const double scale = std::min(1.0, double(get_allocated_height()) / _pixbuf->get_height());
    const double x = (get_allocated_width() - _pixbuf->get_width() * scale) / 2.0;
    cr->translate(x, 0);
    cr->scale(scale, scale);
    if (_tinted) {
      cr->set_source_rgba(_color.red() / 255.0, _color.green() / 255.0, _color.blue() / 255.0, _color.opacity());
      cr->mask(_maskSurface(), 0, 0);
    } else {
      Gdk::Cairo::set_source_pixbuf(cr, _pixbuf, 0, 0);
      cr->paint();
    }
    return true;
  }

 private:
  const Cairo::RefPtr<Cairo::Surface>& _maskSurface() {
    if (_mask) return _mask;
    auto& last = lastDecoded();
    if (last.picture == _pixbuf) {
      if (!last.mask) last.mask = Gdk::Cairo::create_surface_from_pixbuf(_pixbuf, 1);
      _mask = last.mask;
    } else {
      _mask = Gdk::Cairo::create_surface_from_pixbuf(_pixbuf, 1);
    }
    return _mask;
  }

  Glib::RefPtr<Gdk::Pixbuf> _pixbuf;
  Cairo::RefPtr<Cairo::Surface> _mask;
  bool _tinted;
  toolkit::Color _color;
};

Gtk::Label* brandText(const std::string& text, toolkit::Color color, int size, int weight) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_halign(Gtk::ALIGN_CENTER);
  auto style = Gtk::CssProvider::create();
  style->load_from_data("label { font-family: Helvetica; font-size: " + std::to_string(size) +
                        "px; font-weight: " + std::to_string(weight) + "; color: " + color.toCss() + "; }");
  label->get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  toolkit::setAccessible(*label, text, ATK_ROLE_LABEL);
  return label;
}
}  // namespace

std::vector<std::string> AppBanner::subtitleTexts(flavors::Flavor flavor) {
  switch (flavor) {
    case flavors::Flavor::halvendrup: return {intl::intl("Mit Feelgood-Faktor zum Führerschein")};
    case flavors::Flavor::quorel: return {intl::intl("Wiens größte Fahrschulgruppe")};
    default: return {};
  }
}

std::vector<Gtk::Widget*> AppBanner::whitelabelSubtitle(flavors::Flavor flavor, toolkit::Color color) {
  std::vector<Gtk::Widget*> rows;
  for (const auto& text : subtitleTexts(flavor)) {
    auto* label = brandText(text, color, 18, 600);
    label->set_margin_top(8);
    rows.push_back(label);
  }
  return rows;
}

namespace {

Gtk::Box* bannerColumn(toolkit::Color color) {
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  const auto& brand = flavors::whitelabel();
  const BannerPicture picture = bannerPicture(brand.logoMode, brand.bannerMode);
  auto* image = Gtk::manage(new BannerImage(picture, color));
  if (picture.wordMark) image->set_margin_bottom(8);
  column->pack_start(*image, false, false);
  const auto flavor = flavors::F::isSet() ? flavors::F::appFlavor() : flavors::Flavor::tavik;
  if (flavor == flavors::Flavor::tavik) {
    column->pack_start(*brandText(intl::intl("Lerne schneller, fahre früher"), color, 21, 400), false, false);
  } else {
    for (auto* row : AppBanner::whitelabelSubtitle(flavor, color)) column->pack_start(*row, false, false);
  }
  return column;
}

}  // namespace

void AppBanner::prefetchPicture() {
  auto path = picturePath();
  if (path.empty()) return;
  auto decode = [path]() -> GdkPixbuf* {
    return gdk_pixbuf_new_from_file_at_scale(path.c_str(), AppBanner::kPictureWidth, -1, TRUE, nullptr);
  };
  prefetched() = Prefetch{path, async::startOnWorker(std::move(decode))};
}

// A hero, so the banner flies between the screens that show it.
AppBanner::AppBanner(toolkit::Color color) : toolkit::Hero("logo_text", bannerColumn(color)) {
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_CENTER);
  get_style_context()->add_class("app-banner");
  show_all_children();
}

}  // namespace tavik
