// The white-label intro's scenes: the mark flies from the launch image into the sign-in
// header, the word slides out from behind it. `FlyAndDriveScene` paints the common timeline;
// each flavour's scene gives its constants and its drawing of the mark and the word.
#pragma once

#include <cairomm/context.h>
#include <gdkmm/pixbuf.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "flavors/whitelabel.h"
#include "platform/async/task.h"
#include "widgets/intro/intro_geometry.h"
#include "widgets/intro/intro_part.h"

namespace intro {

using Canvas = Cairo::RefPtr<Cairo::Context>;
using Image = Glib::RefPtr<Gdk::Pixbuf>;

class WhitelabelIntroScene {
 public:
  virtual ~WhitelabelIntroScene() = default;
  virtual async::Task<void> load() = 0;
  virtual flavors::WhitelabelImageMode headerMode() const = 0;
  virtual Size logoSize() const = 0;
  virtual std::chrono::milliseconds duration() const = 0;
  virtual std::chrono::milliseconds cardDelay() const = 0;
  virtual double subtitleStart() const = 0;
  virtual void paintScreen(const Canvas& canvas, const IntroFrame& frame) = 0;
  virtual void paintTop(const Canvas& canvas, const IntroFrame& frame) = 0;
};

class FlyAndDriveScene : public WhitelabelIntroScene {
 public:
  async::Task<void> load() override;
  flavors::WhitelabelImageMode headerMode() const override { return flavors::WhitelabelImageMode::svg; }
  // The mark within the logo, in logo units.
  virtual Rect markRect() const = 0;
  // The mark within the launch image (384 units across), light or dark.
  virtual Rect launchMarkRect(bool dark) const = 0;
  // How far the word slides, in logo units.
  virtual double wordTravel() const = 0;
  virtual bool coin() const { return false; }
  virtual bool wordInLaunch() const { return false; }

  virtual void paintMark(const Canvas&, double /*whiteness*/) {}
  virtual void paintWord(const Canvas&, double /*dx*/, double /*whiteness*/) {}
  virtual void paintLaunchMark(const Canvas&, const IntroFrame&, const Rect&, double /*whiteness*/) {}
  virtual void paintHeaderMark(const Canvas&) {}

  SceneTiming timing() const { return SceneTiming(coin()); }
  std::chrono::milliseconds duration() const override { return timing().duration(); }
  std::chrono::milliseconds cardDelay() const override { return timing().cardDelay(); }
  double subtitleStart() const override { return timing().subtitleStart(); }

  // Where the flying mark is on the screen in this frame.
  Rect markScreenRect(const IntroFrame& frame) const;
  Rect _headerMarkRect(const IntroFrame& frame) const;
  // The squash of the landed mark: the vertical factor s (the horizontal one is 2 − s).
  double squash(const IntroFrame& frame) const;
  // The turn of the flying mark, in radians.
  static double flightRotation(const IntroFrame& frame);

  void paintScreen(const Canvas& canvas, const IntroFrame& frame) override;
  void paintTop(const Canvas& canvas, const IntroFrame& frame) override;

  // The decoded first frame of an asset, or null when it is missing or not a picture.
  static async::Task<Image> loadImage(std::string assetPath);
  static void drawImageRect(const Canvas& canvas, const Image& image, const Rect& source, const Rect& destination);
  // The letters faded in by how far their right edge has passed `edge` (over one letter width).
  static void paintLetters(const Canvas& canvas, const std::vector<IntroPart>& letters,
                           const std::function<toolkit::Color(std::size_t)>& letterColor, double dx, double edge);
  // The opacity factor of a letter of those bounds: 0 skips it.
  static double letterOpacity(const Rect& bounds, double dx, double edge);
  // Everything right of the path's right contour, 200 beyond it above and below and 4000 to
  // the right.
  static IntroPath rightOf(const IntroPath& path);

 protected:
  void _toMark(const Canvas& canvas, const IntroFrame& frame) const;
  void _paintCoin(const Canvas& canvas, const IntroFrame& frame);
  static double whiteness(const IntroFrame& frame);
};

// A scene whose intro starts from the launch image itself: it holds the light and the dark
// launch images, each absent until loaded.
class LaunchImages : public FlyAndDriveScene {
 public:
  async::Task<void> load() override;
  async::Task<void> loadLaunchImages();
  const Image& launchImage(bool dark) const { return dark ? _dark : _light; }

 protected:
  Image _light;
  Image _dark;
};

}  // namespace intro
