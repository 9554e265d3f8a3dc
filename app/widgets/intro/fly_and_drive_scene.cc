/*
 * Computes each moment of the shared intro timeline from the frame it is given, with no state
 * carried between frames. paintTop() moves the mark along a curve from the launch image to the
 * header, through _toMark() or, for a coin, through _paintCoin(), which also turns it over.
 * paintScreen() slides the word out once the mark has landed, in the same header mapping, so the
 * two line up. loadImage() gives null on failure and drawImageRect() skips null, so a scene runs
 * on without its pictures.
 */
#include "widgets/intro/fly_and_drive_scene.h"

#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>

#include <cmath>

#include "utils/assets/asset_bundle.h"

namespace intro {

using toolkit::curves::easeInOut;
using toolkit::curves::easeOutBack;
using toolkit::curves::easeOutCubic;

async::Task<void> FlyAndDriveScene::load() { co_return; }

double FlyAndDriveScene::whiteness(const IntroFrame& frame) { return frame.at(-2, -1, curves::easeOut()); }

// The sine is 0 at both ends of the flight, so the mark leaves and lands upright; halfway it leans
// 0.18 rad, about 10 degrees, counter-clockwise.
double FlyAndDriveScene::flightRotation(const IntroFrame& frame) {
  return -0.18 * std::sin(M_PI * frame.at(700, 1260, curves::easeInOutCubic()));
}

double FlyAndDriveScene::squash(const IntroFrame& frame) const {
  return coin() ? 1 - 0.05 * std::sin(M_PI * frame.at(1260, 1410)) : 1 - 0.06 * std::sin(M_PI * frame.at(1260, 1500));
}

Rect FlyAndDriveScene::_headerMarkRect(const IntroFrame& frame) const {
  const double s = frame.headerScale();
  const Rect m = markRect();
  Rect h{frame.headerOrigin.x + m.left * s, frame.headerOrigin.y + m.top * s, frame.headerOrigin.x + m.right * s,
         frame.headerOrigin.y + m.bottom * s};
  if (coin()) {
    // The header face keeps the launch mark's proportions.
    const Rect l = launchMarkRect(frame.dark);
    // A launch mark of 383 by 359 and a header height of 66.5 give a width of about 70.9; the
    // centre stays, so only the sides move.
    h = Rect::fromCenter(h.center(), l.width() * h.height() / l.height(), h.height());
  }
  return h;
}

Rect FlyAndDriveScene::markScreenRect(const IntroFrame& frame) const {
  const Rect launch = launchMarkRect(frame.dark);
  const Offset a = frame.launch(launch.topLeft()), b = frame.launch({launch.right, launch.bottom});
  const Rect l{a.x, a.y, b.x, b.y};
  const Rect h = _headerMarkRect(frame);
  const double p = frame.at(700, 1260, curves::easeInOutCubic());
  const Offset c{l.center().x + (h.center().x - l.center().x) * 0.15 - 60, std::min(l.center().y, h.center().y) - 40};
  const Offset centre = bezier(l.center(), c, h.center(), p);
  // The mark shrinks to 0.92 by 600 ms, then springs past 1 and settles there by 700 ms, when the
  // flight starts; the two formulas meet at 0.92, so the size does not jump.
  double k = frame.t < 600 ? 1 - 0.08 * easeInOut().transform(clamp01((frame.t - 540) / 60))
                           : 0.92 + 0.08 * easeOutBack().transform(clamp01((frame.t - 600) / 100));
  if (p > 0) k = 1;
  const double w = (l.width() + (h.width() - l.width()) * p) * k;
  const double hh = (l.height() + (h.height() - l.height()) * p) * k;
  return Rect::fromCenter(centre, w, hh);
}

void FlyAndDriveScene::_toMark(const Canvas& canvas, const IntroFrame& frame) const {
  const Rect r = markScreenRect(frame);
  const Rect m = markRect();
  const double s = 1 - 0.06 * std::sin(M_PI * frame.at(1260, 1500));
  // These calls act on the drawing in reverse order: the mark's centre goes to the origin, is
  // scaled and squashed, turned, then moved to its place, so squash and turn work around the
  // centre.
  canvas->translate(r.center().x, r.center().y);
  canvas->rotate(flightRotation(frame));
  canvas->scale(r.width() / m.width() * (2 - s), r.height() / m.height() * s);
  canvas->translate(-m.center().x, -m.center().y);
}

void FlyAndDriveScene::_paintCoin(const Canvas& canvas, const IntroFrame& frame) {
  const Rect r = markScreenRect(frame);
  const double s = squash(frame);
  // c runs from 1 to −1 and serves as the horizontal scale: the launch face narrows to nothing,
  // then the header face widens by −c, unmirrored. At exactly 0 neither is drawn, since cairo
  // rejects a scale of 0.
  const double c = std::cos(M_PI * frame.at(1350, 1690, curves::easeInOutSine()));
  if (c > 0) {
    canvas->save();
    canvas->translate(r.center().x, r.center().y);
    canvas->rotate(flightRotation(frame));
    canvas->scale(c * (2 - s), s);
    paintLaunchMark(canvas, frame, Rect::fromCenter({0, 0}, r.width(), r.height()), whiteness(frame));
    canvas->restore();
  } else if (c < 0) {
    const Rect h = _headerMarkRect(frame);
    canvas->save();
    canvas->translate(h.center().x, h.center().y);
    canvas->scale(-c, 1);
    canvas->translate(-h.center().x, -h.center().y);
    frame.toHeader(canvas);
    paintHeaderMark(canvas);
    canvas->restore();
  }
}

void FlyAndDriveScene::paintTop(const Canvas& canvas, const IntroFrame& frame) {
  if (coin()) {
    _paintCoin(canvas, frame);
    return;
  }
  const double w = whiteness(frame);
  canvas->save();
  _toMark(canvas, frame);
  // Drawn before the mark, so the mark covers the word as it slides back; from 700 ms on it stays
  // away until paintScreen() brings it out.
  if (wordInLaunch() && frame.t < 700) paintWord(canvas, -wordTravel() * frame.at(540, 700, curves::easeInCubic()), w);
  paintMark(canvas, w);
  canvas->restore();
}

void FlyAndDriveScene::paintScreen(const Canvas& canvas, const IntroFrame& frame) {
  const SceneTiming timing = this->timing();
  if (frame.t < timing.driveStart()) return;
  const double d = frame.at(timing.driveStart(), timing.driveEnd(), easeOutCubic());
  canvas->save();
  frame.toHeader(canvas);
  paintWord(canvas, -wordTravel() * (1 - d), 1);
  canvas->restore();
}

async::Task<Image> FlyAndDriveScene::loadImage(std::string assetPath) {
  std::vector<std::uint8_t> bytes;
  try {
    // Where the named picture does not ship, our own drawing of it (in its own colours).
    auto& bundle = assets::rootBundle();
    bytes = co_await bundle.loadBytes(bundle.pictureKey(assetPath));
  } catch (const std::exception&) {
    co_return Image();  // not among the assets: the scene goes on without it
  }
  try {
    auto loader = Gdk::PixbufLoader::create();
    loader->write(bytes.data(), bytes.size());
    // close() ends the decoding and throws Glib::Error for truncated data, so the pixbuf is
    // fetched only after it.
    loader->close();
    co_return loader->get_pixbuf();
  } catch (const Glib::Error&) {
    co_return Image();
  }
}

void FlyAndDriveScene::drawImageRect(const Canvas& canvas, const Image& image, const Rect& source, const Rect& destination) {
  if (!image || source.width() <= 0 || source.height() <= 0) return;
  canvas->save();
  // paint() fills the whole clip, so without this the picture around the source cut-out would show
  // too.
  canvas->rectangle(destination.left, destination.top, destination.width(), destination.height());
  canvas->clip();
  canvas->translate(destination.left, destination.top);
  canvas->scale(destination.width() / source.width(), destination.height() / source.height());
  Gdk::Cairo::set_source_pixbuf(canvas, image, -source.left, -source.top);
  // The filter belongs to the current source pattern, so it has to be set after the pixbuf becomes
  // the source.
  cairo_pattern_set_filter(cairo_get_source(canvas->cobj()), CAIRO_FILTER_GOOD);
  canvas->paint();
  canvas->restore();
}

double FlyAndDriveScene::letterOpacity(const Rect& bounds, double dx, double edge) {
  // For a letter from 100 to 140 with dx −20 and edge 100, e is (140 − 20 − 100) / 40 = 0.5 before
  // easing.
  const double e = clamp01((bounds.right + dx - edge) / (bounds.right - bounds.left));
  if (e == 0 || e == 1) return e;
  return curves::easeOut().transform(e);
}

void FlyAndDriveScene::paintLetters(const Canvas& canvas, const std::vector<IntroPart>& letters,
                                    const std::function<toolkit::Color(std::size_t)>& letterColor, double dx, double edge) {
  canvas->save();
  canvas->translate(dx, 0);
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const double e = letterOpacity(letters[i].bounds, dx, edge);
    if (e <= 0) continue;
    const toolkit::Color colour = letterColor(i);
    letters[i].paint(canvas, colour.withAlpha(int(std::lround(e * colour.alpha()))));
  }
  canvas->restore();
}

IntroPath FlyAndDriveScene::rightOf(const IntroPath& path) {
  const Rect b = path.bounds();
  std::vector<Offset> kept;
  for (double y = b.top; y <= b.bottom; y += 1) {
    // Each row is searched from the right and stops at its first hit, so holes and inner edges do
    // not count. A row without a hit adds no point and is bridged by a straight line between its
    // neighbours.
    for (double x = b.right; x >= b.left; x -= 0.5) {
      if (path.contains({x, y})) {
        kept.push_back({x, y});
        break;
      }
    }
  }
  if (kept.empty())
    return IntroPath::polygon({{b.right, b.top - 200},
                               {b.right + 4000, b.top - 200},
                               {b.right + 4000, b.bottom + 200},
                               {b.right, b.bottom + 200}});
  std::vector<Offset> points;
  points.push_back({kept.front().x, b.top - 200});
  points.insert(points.end(), kept.begin(), kept.end());
  points.push_back({kept.back().x, b.bottom + 200});
  points.push_back({b.right + 4000, b.bottom + 200});
  points.push_back({b.right + 4000, b.top - 200});
  return IntroPath::polygon(points);
}

async::Task<void> LaunchImages::load() { co_await loadLaunchImages(); }

// An override of load() has to await this or LaunchImages::load(), or both images stay null. A
// missing light image does not keep the dark one from loading.
async::Task<void> LaunchImages::loadLaunchImages() {
  _light = co_await loadImage("assets/LaunchImage.webp");
  _dark = co_await loadImage("assets/LaunchImageDark.webp");
}

}  // namespace intro
