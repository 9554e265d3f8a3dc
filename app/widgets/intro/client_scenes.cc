/*
 * Supplies the artwork and motion of six intro scenes: the logo's shapes or picture, the mark's
 * rectangles, and the painting of mark and word for a given offset or frame. Halvendrup, Jorvi and
 * Wenlow draw from path data and slide their letters out from behind the mark through a fixed
 * clip. Vintal mixes path data with the launch picture, while Sulka and Quorel draw from pictures
 * that load() must fetch first. Quorel also computes its own pose from the frame time, which both
 * of its painters follow. Path data and parts are built on first use and then shared.
 */
#include "widgets/intro/client_scenes.h"

#include <cmath>
#include <sstream>

#include "platform/toolkit/curves.h"
#include "widgets/intro/stand_in_art.h"

namespace intro {

namespace {
// Puts the mark's pieces before the letters. The painters count on this order when they take the
// mark from the first indices and the letters from the rest.
std::vector<std::vector<std::string>> join(std::vector<std::vector<std::string>> mark,
                                           const std::vector<std::vector<std::string>>& letters) {
  mark.insert(mark.end(), letters.begin(), letters.end());
  return mark;
}

// `clipPart` is the mark piece beside which the word comes out; at() throws if there is no such
// part.
SceneArt makeArt(const WhitelabelLogo& logo, std::size_t clipPart) {
  SceneArt art;
  art.parts = IntroPart::all(logo.parts);
  art.clip = FlyAndDriveScene::rightOf(art.parts.at(clipPart).paths.front());
  art.clipBounds = art.clip.bounds();
  return art;
}

// A clip can only narrow until the canvas is restored, so callers wrap this in save() and
// restore(). The fresh path keeps leftovers of earlier drawing out of the clip.
void clipTo(const Canvas& canvas, const IntroPath& path) {
  canvas->begin_new_path();
  path.addTo(canvas);
  canvas->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
  canvas->clip();
}

void clipRect(const Canvas& canvas, const Rect& r) {
  canvas->begin_new_path();
  canvas->rectangle(r.left, r.top, r.width(), r.height());
  canvas->clip();
}

// Makes an ellipse by scaling a unit circle, so the rectangle needs a width and height other than
// 0. Cairo does not save the path with the state: restore() undoes the scaling but keeps the
// ellipse for clip().
void clipOval(const Canvas& canvas, const Rect& r) {
  canvas->begin_new_path();
  canvas->save();
  canvas->translate(r.center().x, r.center().y);
  canvas->scale(r.width() / 2, r.height() / 2);
  canvas->arc(0, 0, 1, 0, 2 * M_PI);
  canvas->restore();
  canvas->clip();
}

// Gives all letters the same colour, whatever their index.
toolkit::Color nearWhite(std::size_t) { return kNearWhite; }
}  // namespace

// ---- Halvendrup: three mark pieces, then the letters.

const WhitelabelLogo& HalvendrupIntro::logo() {
  // The mark takes three entries, so its parts are 0 to 2 and the letters begin at 3; paintMark()
  // and paintWord() have these numbers built in.
  static const WhitelabelLogo logo{
      {476.895, 49.244},
      join({{rectData(0, 4, 14, 45.244)}, {circleData(24, 24.622, 8)}, {rectData(34, 4, 48, 45.244)}},
           blockLetters(10, 58, 476.895, 8, 41.244, false))};
  return logo;
}

const SceneArt& HalvendrupIntro::_art() {
  // Part 2 is the last piece of the mark, so the word comes out to the right of it.
  static const SceneArt art = makeArt(logo(), 2);
  return art;
}

// The first and third pieces are the outer ones, so joining them takes in the middle one.
Rect HalvendrupIntro::markRect() const { return _art().parts[0].bounds.join(_art().parts[2].bounds); }

Rect HalvendrupIntro::launchMarkRect(bool dark) const {
  return dark ? _scaled(markRect(), {34, 103.9}, 3.450834879406308) : _scaled(markRect(), {0, 86.45}, 4.24860853432282);
}

// The distance from the clip's left edge to the end of the last letter. Moved left by this much,
// the word ends exactly where the clip begins.
double HalvendrupIntro::wordTravel() const { return _art().parts.back().bounds.right - _art().clipBounds.left; }

void HalvendrupIntro::paintMark(const Canvas& canvas, double whiteness) {
  const toolkit::Color colours[] = {toolkit::Color(0xFF034DA1), toolkit::Color(0xFF4D8490), toolkit::Color(0xFF63A281)};
  for (std::size_t i = 0; i < 3; ++i) _art().parts[i].paint(canvas, _toWhite(colours[i], whiteness));
}

void HalvendrupIntro::paintWord(const Canvas& canvas, double dx, double) {
  const auto& parts = _art().parts;
  canvas->save();
  // Set before the letters are moved: the clip stays in place while `dx` shifts them past its
  // edge.
  clipTo(canvas, _art().clip);
  paintLetters(canvas, {parts.begin() + 3, parts.end()}, nearWhite, dx, parts[2].bounds.right);
  canvas->restore();
}

// ---- Jorvi: a round mark, then the letters.

const WhitelabelLogo& JorviIntro::logo() {
  static const WhitelabelLogo logo{{341.67, 88.369},
                                   join({{circleData(44.18, 44.18, 43)}}, blockLetters(5, 100, 341.67, 18, 70.369, false))};
  return logo;
}

const SceneArt& JorviIntro::_art() {
  // The mark is one part with index 0 here, so the letters begin at 1.
  static const SceneArt art = makeArt(logo(), 0);
  return art;
}

Rect JorviIntro::markRect() const { return _art().parts[0].bounds; }
double JorviIntro::wordTravel() const { return _art().parts.back().bounds.right - _art().clipBounds.left; }

void JorviIntro::paintMark(const Canvas& canvas, double whiteness) {
  _art().parts[0].paint(canvas, _toWhite(toolkit::Color(0xFF62A427), whiteness));
}

void JorviIntro::paintWord(const Canvas& canvas, double dx, double) {
  const auto& parts = _art().parts;
  canvas->save();
  clipTo(canvas, _art().clip);
  paintLetters(canvas, {parts.begin() + 1, parts.end()}, nearWhite, dx, parts[0].bounds.right);
  canvas->restore();
}

// ---- Wenlow: a two-layer diamond mark, then two-layer letters that do not fade.

const WhitelabelLogo& WenlowIntro::logo() {
  static const WhitelabelLogo logo{{341.67, 88.369},
                                   join({{"M44.18 0 L88.36 44.18 L44.18 88.36 L0 44.18 Z",
                                          "M44.18 22 L66.36 44.18 L44.18 66.36 L22 44.18 Z"}},
                                        blockLetters(6, 100, 341.67, 18, 70.369, true))};
  return logo;
}

const SceneArt& WenlowIntro::_art() {
  static const SceneArt art = makeArt(logo(), 0);
  return art;
}

Rect WenlowIntro::markRect() const { return _art().parts[0].bounds; }
Rect WenlowIntro::launchMarkRect(bool) const { return _scaled(_art().parts[0].bounds, {8, 292.3}, 1.0974); }
double WenlowIntro::wordTravel() const { return _art().parts.back().bounds.right - _art().clipBounds.left; }

void WenlowIntro::paintMark(const Canvas& canvas, double whiteness) {
  // One colour for each of the two layers in a part, in the order of the paths in logo().
  _art().parts[0].paintLayers(canvas, {_toWhite(toolkit::Color(0xFFC10E1A), whiteness),
                                       _toWhite(toolkit::Color(0xFFA31515), whiteness)});
}

void WenlowIntro::paintWord(const Canvas& canvas, double dx, double whiteness) {
  const auto& parts = _art().parts;
  canvas->save();
  clipTo(canvas, _art().clip);
  // Comes after the clip, so only the letters move; the other way round, the clip would travel
  // with them and hide nothing.
  canvas->translate(dx, 0);
  // The letters have two layers like the mark and take the whiteness too, so they are painted part
  // by part here instead of through paintLetters().
  for (std::size_t i = 1; i < parts.size(); ++i)
    parts[i].paintLayers(canvas,
                         {_toWhite(toolkit::Color(0xFFC10E1A), whiteness), _toWhite(toolkit::Color(0xFFA31515), whiteness)});
  canvas->restore();
}

// ---- Vintal: a coin from the launch image's mark to the logo's round mark.

const WhitelabelLogo& VintalIntro::logo() {
  static const WhitelabelLogo logo{{719.2, 121.75},
                                   join({{circleData(60.875, 60.875, 60)}}, blockLetters(6, 140, 719.2, 20, 101.75, false))};
  return logo;
}

const std::vector<IntroPart>& VintalIntro::_parts() {
  static const std::vector<IntroPart> parts = IntroPart::all(logo().parts);
  return parts;
}

Rect VintalIntro::markRect() const { return _parts()[0].bounds; }
// Measured from the mark's right edge, as this scene has no path clip.
double VintalIntro::wordTravel() const { return _parts().back().bounds.right - _parts()[0].bounds.right; }

void VintalIntro::paintHeaderMark(const Canvas& canvas) { _parts()[0].paint(canvas, kNearWhite); }

void VintalIntro::paintLaunchMark(const Canvas& canvas, const IntroFrame& frame, const Rect& rect, double whiteness) {
  const Image& image = launchImage(frame.dark);
  if (!image) return;
  canvas->save();
  // The picture goes into a group of its own so that the whitening meets only its pixels. Straight
  // on the canvas, it would also whiten what was painted there before.
  canvas->push_group();
  drawImageRect(canvas, image, launchMarkRect(frame.dark), rect);
  // Whitens what the picture painted, keeping its coverage.
  canvas->set_operator(Cairo::OPERATOR_ATOP);
  // Whiteness from 0 to 1 becomes an alpha from 0 to 255: 0.5 gives 127.5, rounded to 128.
  setSource(canvas, kNearWhite.withAlpha(int(std::lround(whiteness * 255))));
  canvas->paint();
  canvas->pop_group_to_source();
  canvas->paint();
  canvas->restore();
}

void VintalIntro::paintWord(const Canvas& canvas, double dx, double) {
  const auto& parts = _parts();
  const double edge = parts[0].bounds.right + 3;
  canvas->save();
  // The left side, 3 units past the mark, is the edge that hides the letters. The other sides lie
  // 100 units beyond the logo's 719.2 by 121.75, so they do not cut into it.
  clipRect(canvas, {edge, -100, 819.2, 221.75});
  paintLetters(canvas, {parts.begin() + 1, parts.end()}, nearWhite, dx, edge);
  canvas->restore();
}

// ---- Sulka: the banner picture's mark and word.

async::Task<void> SulkaIntro::load() {
  co_await loadLaunchImages();
  _logo = co_await loadImage("assets/flavor/Banner.png");
}

void SulkaIntro::paintHeaderMark(const Canvas& canvas) { drawImageRect(canvas, _logo, markRect(), markRect()); }

void SulkaIntro::paintLaunchMark(const Canvas& canvas, const IntroFrame& frame, const Rect& rect, double) {
  drawImageRect(canvas, launchImage(frame.dark), launchMarkRect(frame.dark), rect);
}

void SulkaIntro::paintWord(const Canvas& canvas, double dx, double) {
  if (!_logo) return;
  // The word's part of the banner, 333.5 wide. The clip below begins at the same 63.5, so at a
  // `dx` of -333.5 the word is fully hidden; the spare 50 units to the right, above and below cut
  // nothing off.
  const Rect word{63.5, 0, 397, 88};
  canvas->save();
  clipRect(canvas, {63.5, -50, 447, 138});
  drawImageRect(canvas, _logo, word, word.shift({dx, 0}));
  canvas->restore();
}

// ---- Quorel: the rolling round.

async::Task<void> QuorelIntro::load() {
  co_await loadLaunchImages();
  _logo = co_await loadImage("assets/flavor/Logo.png");
}

Rect QuorelIntro::launchMarkRect(bool dark) const { return dark ? Rect{51, 42, 333, 342} : Rect{13, 0, 373, 383}; }

// Fixes the height at 427 and keeps the picture's proportions: the dark mark of 282 by 300 becomes
// about 401.4 wide.
Size QuorelIntro::roundSize(bool dark) const {
  const Rect b = launchMarkRect(dark);
  return {b.width() * 427 / b.height(), 427};
}

// The centre's way in logo units. It starts with the round's right side on the logo's right edge
// and ends on kAxis.
double QuorelIntro::rollX(const IntroFrame& frame) const {
  const double start = kLogoWidth - roundSize(frame.dark).width / 2;
  return start + (kAxis - start) * frame.at(1150, 1850, curves::easeInOutSine());
}

// Runs in three stages: a hop from the launch position until 1150, a roll along the logo until
// 1850, and a flip until 2130. The hop ends with the centre, size and rotation of -0.9 with which
// the roll begins, so a change to one stage must keep the other in step or the round will jump.
QuorelIntro::Pose QuorelIntro::pose(const IntroFrame& frame) const {
  const Rect b = launchMarkRect(frame.dark);
  const Offset la = frame.launch(b.topLeft()), lb = frame.launch({b.right, b.bottom});
  const Rect l{la.x, la.y, lb.x, lb.y};
  const Size round = roundSize(frame.dark);
  const double s = frame.headerScale();
  const Offset p0 = frame.headerOrigin;
  Pose pose;
  if (frame.t < 1150) {
    const Offset target = p0 + Offset{kLogoWidth - round.width / 2, 213.5} * s;
    const double p = frame.at(700, 1150, curves::easeInOutCubic());
    // The curve's control point lies 60 percent of the way across and 60 units above the higher
    // end, which bends the path upwards.
    const Offset c{l.center().x + (target.x - l.center().x) * 0.6, std::min(l.center().y, target.y) - 60};
    pose.centre = bezier(l.center(), c, target, p);
    // A short squeeze before the hop: down to 0.94 by 600, then back to 1 by 700 with an
    // overshoot. Both formulas give 0.94 at 600, so the size does not jump.
    double k = frame.t < 600 ? 1 - 0.06 * toolkit::curves::easeInOut().transform(clamp01((frame.t - 540) / 60))
                             : 0.94 + 0.06 * toolkit::curves::easeOutBack().transform(clamp01((frame.t - 600) / 100));
    if (p > 0) k = 1;
    pose.size = {(l.width() + (round.width * s - l.width()) * p) * k,
                 (l.height() + (round.height * s - l.height()) * p) * k};
    pose.rotation = -0.9 * curves::easeIn().transform(p);
  } else {
    pose.centre = p0 + Offset{rollX(frame), 213.5} * s;
    pose.size = round * s;
    // The rolled distance over the radius is the angle; rounding it to whole turns lets the
    // picture land upright. With one turn, the rotation ends at -0.9 - (2π - 0.9) = -2π.
    const double turns = std::round((kLogoWidth - round.width / 2 - kAxis) / (round.height / 2) / (2 * M_PI));
    pose.rotation = -0.9 - (turns * 2 * M_PI - 0.9) * frame.at(1150, 1850, curves::easeInOutSine());
  }
  // Falls from 1 to -1. The sign tells paintTop() which face to draw, the absolute value how wide
  // it is.
  pose.flip = std::cos(M_PI * curves::easeInOutSine().transform(frame.at(1850, 2130)));
  return pose;
}

void QuorelIntro::paintTop(const Canvas& canvas, const IntroFrame& frame) {
  const Pose p = pose(frame);
  const Image& launch = launchImage(frame.dark);
  if (p.flip > 0 && launch) {
    const Rect rect = Rect::fromCenter({0, 0}, p.size.width, p.size.height);
    canvas->save();
    canvas->translate(p.centre.x, p.centre.y);
    // Scaling before rotating keeps the squeeze horizontal on the screen, however far the picture
    // has turned.
    canvas->scale(p.flip, 1);
    canvas->rotate(p.rotation);
    clipOval(canvas, rect.inflate(-0.5));
    drawImageRect(canvas, launch, launchMarkRect(frame.dark), rect);
    canvas->restore();
  } else if (p.flip < 0 && _logo) {
    const double s = frame.headerScale();
    const Rect h{frame.headerOrigin.x + kRound.left * s, frame.headerOrigin.y + kRound.top * s,
                 frame.headerOrigin.x + kRound.right * s, frame.headerOrigin.y + kRound.bottom * s};
    canvas->save();
    canvas->translate(h.center().x, h.center().y);
    // The flip is negative here; its sign is turned so that the logo's face is not mirrored.
    canvas->scale(-p.flip, 1);
    canvas->translate(-h.center().x, -h.center().y);
    clipOval(canvas, h.inflate(1));
    drawImageRect(canvas, _logo, kRound, h);
    canvas->restore();
  }
}

void QuorelIntro::paintScreen(const Canvas& canvas, const IntroFrame& frame) {
  if (frame.t < 1150 || !_logo) return;
  canvas->save();
  frame.toHeader(canvas);
  // Everything of the logo but its round.
  canvas->begin_new_path();
  // The outer rectangle and the ellipse inside it form one path, and the even-odd rule leaves the
  // ellipse out as a hole.
  canvas->rectangle(-50, -50, 1424, 528);
  const Rect hole = kRound.inflate(1);
  canvas->save();
  canvas->translate(hole.center().x, hole.center().y);
  canvas->scale(hole.width() / 2, hole.height() / 2);
  // Without a new sub-path, the arc would be joined by a line to the rectangle's last point.
  canvas->begin_new_sub_path();
  canvas->arc(0, 0, 1, 0, 2 * M_PI);
  canvas->restore();
  canvas->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
  canvas->clip();
  const double x = rollX(frame);
  canvas->save();
  // The logo's right part stands still and is uncovered from the rolling centre onwards as that
  // moves towards kAxis.
  clipRect(canvas, {x, -50, 1374, 478});
  drawImageRect(canvas, _logo, {kAxis, 0, kLogoWidth, 428}, {kAxis, 0, kLogoWidth, 428});
  canvas->restore();
  const double o = frame.at(1750, 2150, toolkit::curves::easeOutCubic());
  if (o > 0) {
    canvas->save();
    clipRect(canvas, {-50, -50, kAxis, 478});
    // The left part slides out from behind the axis: at `o` = 0.25 it is still shifted right by
    // three quarters of kAxis, and the clip hides what lies beyond the axis.
    drawImageRect(canvas, _logo, {0, 0, kAxis, 428}, Rect{0, 0, kAxis, 428}.shift({kAxis * (1 - o), 0}));
    canvas->restore();
  }
  // Also drops the clip with the hole, which would otherwise keep the fill below out of the round.
  canvas->restore();
  if (frame.t >= 1850) {
    canvas->save();
    frame.toHeader(canvas);
    clipOval(canvas, kRound);
    canvas->rectangle(184, 52, 267, 324);
    setSource(canvas, toolkit::Color(0xFF1D1D1B));
    canvas->fill();
    canvas->restore();
  }
}

}  // namespace intro
