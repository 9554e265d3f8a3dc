// The sign-in screens' background: a layer of the brand colour with, faintly (opacity 0.09),
// the asset picture covering the whole area, blurred (Gaussian, sigma 10).
#pragma once

#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include <optional>
#include <string>
#include <vector>

#include "flavors/flavor.h"
#include "platform/toolkit/color.h"

namespace tavik {

// The widths of three box passes that together blur like a Gaussian of `sigma`.
std::vector<int> boxesForGaussian(double sigma, int passes = 3);

// Blurs an ARGB32 picture in place (edges extended), as a Gaussian of `sigma` in both directions.
void gaussianBlur(const Cairo::RefPtr<Cairo::ImageSurface>& picture, double sigma);

// The layer's colour: surface-container (surface when the scheme has none) for nalvoria,
// primary for every other flavour.
toolkit::Color blurredImageColor(flavors::Flavor flavor, std::optional<toolkit::Color> surfaceContainer,
                                 toolkit::Color surface, toolkit::Color primary);

class BlurredImage : public Gtk::DrawingArea {
 public:
  static constexpr double kOpacity = 0.09;
  static constexpr double kSigma = 10;

  // `assetPath` names a picture of the assets (the sign-in passes "assets/background.webp").
  // A picture missing from the assets leaves the colour layer alone.
  BlurredImage(const std::string& assetPath, toolkit::Color color);
  BlurredImage(Glib::RefPtr<Gdk::Pixbuf> picture, toolkit::Color color);
  bool hasPicture() const { return bool(_picture); }
  toolkit::Color color() const { return _color; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Glib::RefPtr<Gdk::Pixbuf> _picture;
  toolkit::Color _color;
  // Blurred once per size (the picture is static).
  Cairo::RefPtr<Cairo::ImageSurface> _blurred;
  int _blurredWidth = 0, _blurredHeight = 0, _blurredScale = 0;
};

}  // namespace tavik
