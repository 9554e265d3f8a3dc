// The pictures of the assets as the screens show them: a picture that ships as a raster file
// is decoded as it is; one of our own drawings (an SVG whose shapes name colour roles as their
// classes) is drawn in the colours of the theme in force, so one file serves light and dark and
// every brand. Only our own assets come this way: pictures from outside go through the capped
// decoder.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include <string>

#include "frame/ui_color_scheme.h"
#include "platform/async/gio_async.h"

namespace assets {
class AssetBundle;
}

namespace tavik {

// The style sheet that paints our drawings in `scheme`: each role is a class for the fill and
// the same name with "-s" for the stroke. It overrides the drawing's own (light brand) colours.
std::string ownPictureStyleSheet(const frame::UiColorScheme& scheme);

// The picture that stands for asset `key` (see AssetBundle::pictureKey), fitted into `width` ×
// `height` with its proportions kept (-1: no bound on that side; both -1: its own size). A
// drawing is drawn at the fitted size; a raster picture is only ever scaled down. Runs on the
// main loop and reads the file there, as the pictures of a dialog are few and small. Null when
// the picture does not ship or does not decode.
Glib::RefPtr<Gdk::Pixbuf> loadPicture(const std::string& key, int width, int height = -1);
Glib::RefPtr<Gdk::Pixbuf> loadPicture(const assets::AssetBundle& bundle, const std::string& key, int width, int height,
                                      const frame::UiColorScheme& scheme);
// The same, with `extraSheet` applied after the scheme's colours (say, to hide a state's parts).
Glib::RefPtr<Gdk::Pixbuf> loadPicture(const std::string& key, int width, int height, const std::string& extraSheet);

// loadPicture's picture decoded on a worker: the bundle and the scheme are read at the start, the
// file on the worker. `take()` gives it on the main loop, waiting for the worker if it has not
// finished; a second take gives null.
class PictureOnWorker {
 public:
  PictureOnWorker() = default;
  explicit PictureOnWorker(async::WorkerResult<GdkPixbuf*> decoding) : _decoding(std::move(decoding)) {}
  PictureOnWorker(PictureOnWorker&&) = default;
  PictureOnWorker& operator=(PictureOnWorker&& other) noexcept;
  ~PictureOnWorker();
  Glib::RefPtr<Gdk::Pixbuf> take();

 private:
  async::WorkerResult<GdkPixbuf*> _decoding;
};
PictureOnWorker startLoadingPicture(const assets::AssetBundle& bundle, const std::string& key, int width, int height,
                                    const frame::UiColorScheme& scheme);

// Whether the program's assets hold the picture that stands for `key`.
bool pictureShips(const std::string& key);

// A picture of the assets fitted and centred in whatever box it is given, loaded anew when the
// box's size or the theme changes (a drawing stays sharp at any size). Asks for no size itself.
// Decoration: assistive technology skips it.
class StillPicture : public Gtk::DrawingArea {
 public:
  explicit StillPicture(std::string key);
  const std::string& key() const { return _key; }
  // Style rules drawn after the theme's colours; a change draws the picture again.
  void setExtraStyle(std::string sheet);
  // Whether the picture ships and drew at the last size it was given.
  bool drawn() const { return static_cast<bool>(_picture); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_style_updated() override;

 private:
  std::string _key, _extraStyle;
  Glib::RefPtr<Gdk::Pixbuf> _picture;
  int _width = 0, _height = 0, _scale = 0;
};

// The launch picture ("assets/LaunchImageDark.webp" when `dark`, else "assets/LaunchImage.webp")
// at most 384 square, in the default scheme of that brightness. Null when it does not load.
Glib::RefPtr<Gdk::Pixbuf> launchPicture(bool dark);

}  // namespace tavik
