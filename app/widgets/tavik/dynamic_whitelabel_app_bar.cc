/*
 * Picks the brand picture from student, preference, flavour and theme, then builds the widget that
 * shows it. chooseBrandTitle() makes the decision without touching any widget; _build() stores its
 * result in `_shown` and turns it into either a network image for a school logo or a BrandPicture
 * for a bundled asset. BrandPicture loads its file once, on construction, and scales it with cairo
 * on each draw.
 */
#include "widgets/tavik/dynamic_whitelabel_app_bar.h"

#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>
#include <glibmm/fileutils.h>
#include <gtkmm/drawingarea.h>

#include <cmath>
#include <cstdio>

#include "platform/toolkit/accessibility.h"
#include "ui/widgets/simple_network_image.h"
#include "utils/assets/asset_bundle.h"

namespace tavik {

BrandTitle chooseBrandTitle(const models::V2Student* student, bool useWhitelabel, flavors::WhitelabelImageMode bannerMode,
                            bool hasDarkBanner, bool darkScheme, flavors::Flavor flavor) {
  using flavors::WhitelabelImageMode;
  // Each pointer is tested before it is followed, so a null student or school falls through to the
  // flavour's picture. Returning here also skips the flavour factors below: a school logo keeps
  // scale 1.0.
  if (student && student->drivingSchool && student->drivingSchool->whiteLabel && useWhitelabel &&
      bannerMode == WhitelabelImageMode::tavik && student->drivingSchool->whiteLabel->logo)
    return {BrandTitle::Kind::schoolLogo, student->drivingSchool->whiteLabel->logo->url, false, 1.0};
  BrandTitle title;
  switch (bannerMode) {
    case WhitelabelImageMode::svg:
      title.source = "assets/flavor/Banner.svg";
      title.svgCurrentColor = true;
      break;
    case WhitelabelImageMode::png:
      title.source = hasDarkBanner && darkScheme ? "assets/flavor/BannerDark.png" : "assets/flavor/Banner.png";
      break;
    case WhitelabelImageMode::tavik: title.source = "assets/logo_orange.svg"; break;
  }
  if (flavor == flavors::Flavor::startup) title.scale = 2.0;
  if (flavor == flavors::Flavor::nalvoria) title.scale = 2.6;
  return title;
}

namespace {

// The buffer holds exactly "#RRGGBB" and its terminator, e.g. 255, 128, 0 gives "#FF8000"; opacity
// is dropped.
std::string hexRgb(toolkit::Color color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color.red(), color.green(), color.blue());
  return text;
}

// An asset picture `height` high (times `scale`, drawn around the centre or the centre-left);
// SVGs can take a current colour. A missing picture leaves an empty strip.
class BrandPicture : public Gtk::DrawingArea {
 public:
  BrandPicture(const BrandTitle& title, int height, bool centred, toolkit::Color currentColor)
      : _scale(title.scale), _centred(centred) {
    try {
      const auto path = assets::rootBundle().pathOf(title.source);
      if (path && Glib::file_test(*path, Glib::FILE_TEST_EXISTS)) {
        auto loader = Gdk::PixbufLoader::create();
        loader->set_size(-1, -1);
        std::string data = Glib::file_get_contents(*path);
        // The colour is written into the SVG text before the loader sees it. 12 is the length of
        // "currentColor"; the search resumes at the replacement, which cannot contain that word,
        // so the loop ends.
        if (title.svgCurrentColor)
          for (auto at = data.find("currentColor"); at != std::string::npos; at = data.find("currentColor", at))
            data.replace(at, 12, hexRgb(currentColor));
        loader->write(reinterpret_cast<const guint8*>(data.data()), data.size());
        loader->close();
        _picture = loader->get_pixbuf();
      }
    } catch (const Glib::Error&) {
      _picture.reset();
    }
    _height = height;
    set_size_request(-1, height);
    set_hexpand(true);
    toolkit::setAccessible(*this, title.source, ATK_ROLE_IMAGE);
  }
  bool hasPicture() const { return bool(_picture); }

 protected:
  // As wide as the picture drawn at its height, scale included: a title slot gives no more
  // than it is asked for.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    // Rounded up so the last partial pixel fits: a 200 x 50 picture at height 16 and scale 2.6
    // needs 166.4, so 167 is requested. Without a picture the width is 0.
    minimum = natural = _picture && _picture->get_height() > 0
                            ? int(std::ceil(_scale * _height * _picture->get_width() / _picture->get_height()))
                            : 0;
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    if (!_picture) return true;
    const double pictureScale = double(_height) / _picture->get_height();
    const double width = _picture->get_width() * pictureScale;
    const double x = _centred ? (get_allocated_width() - width) / 2 : 0;
    const double y = (get_allocated_height() - _height) / 2.0;
    // Scaled around the centre, or around the centre of the left edge.
    const double anchorX = _centred ? x + width / 2 : x;
    const double anchorY = y + _height / 2.0;
    cr->translate(anchorX, anchorY);
    cr->scale(_scale * pictureScale, _scale * pictureScale);
    // One unit is now a picture pixel times `_scale`, so the anchor offset is divided by
    // pictureScale. A 200 x 50 picture at height 16 has pictureScale 0.32 and width 64; centred in
    // 300, x is 118, anchorX 150 and the shift 100, half the picture. Left-aligned the shift is 0,
    // so a larger scale grows to the right.
    cr->translate(-(anchorX - x) / pictureScale, -_picture->get_height() / 2.0);
    Gdk::Cairo::set_source_pixbuf(cr, _picture, 0, 0);
    cr->paint();
    return true;
  }

 private:
  Glib::RefPtr<Gdk::Pixbuf> _picture;
  double _scale;
  bool _centred;
  int _height = 16;
};

}  // namespace

// `_view` is declared last, so every field _build() reads is set before the view exists.
// `_onSurface` and `_dark` are fixed here; another theme needs a new title.
DynamicWhitelabelAppBar::DynamicWhitelabelAppBar(provider::ApiProvider& provider,
                                                 frame::ThemeUseWhitelabelPreferenceNotifier& preference, bool centred,
                                                 toolkit::Color onSurface, bool dark)
    : _provider(provider), _preference(preference), _centred(centred), _onSurface(onSurface), _dark(dark), _view([this] {
        return _build();
      }) {
  _view.watch(_provider);
  _view.watch(_preference);
  pack_start(_view, true, true);
}

Gtk::Widget* DynamicWhitelabelAppBar::_build() {
  const auto& brand = flavors::whitelabel();
  const auto flavor = flavors::F::isSet() ? flavors::F::appFlavor() : flavors::Flavor::tavik;
  _shown = chooseBrandTitle(_provider.student.get(), _preference.state(), brand.bannerMode, brand.hasDarkBanner, _dark,
                            flavor);
  if (_shown.kind == BrandTitle::Kind::schoolLogo) {
    ui::SimpleNetworkImageOptions options;
    options.height = kHeight;
    options.fit = ui::ImageFit::fitHeight;
    auto* logo = Gtk::manage(new ui::SimpleNetworkImage(_shown.source, options));
    toolkit::setAccessible(*logo, _shown.source, ATK_ROLE_IMAGE);
    // The logo is placed by its alignment, whereas BrandPicture expands across the slot and
    // centres its drawing itself.
    logo->set_halign(_centred ? Gtk::ALIGN_CENTER : Gtk::ALIGN_START);
    logo->set_valign(Gtk::ALIGN_CENTER);
    return logo;
  }
  auto* picture = Gtk::manage(new BrandPicture(_shown, kHeight, _centred, _onSurface));
  picture->set_valign(Gtk::ALIGN_CENTER);
  return picture;
}

}  // namespace tavik
