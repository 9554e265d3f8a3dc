/*
 * Computes and paints a logo animation as a function of time t, the controller's value times 2700.
 * bounce(), figure(), letter() and sign() keep no state and turn t into poses, which
 * paintNalvoriaLogo() applies to the parsed artwork. The overlay repaints on each value change, in
 * two logo passes with the flood and launch picture between them. The header holds an empty box
 * whose position reaches the overlay through the key, and swaps it for the banner when the
 * controller completes.
 */
#include "widgets/intro/nalvoria_intro.h"

#include <cmath>

#include "flavors/flavor.h"
#include "ui/platform/platform.h"
#include "widgets/intro/stand_in_art.h"
#include "widgets/tavik/app_banner.h"
#include "widgets/tavik/own_pictures.h"

namespace intro {

namespace {
// Fixed points for turning and scaling, in logo units: the centre of the sign's diamond, and the
// middle of the body's bottom edge, where the figure stands.
constexpr Offset kSignPivot{167, 35.03};
constexpr Offset kFigurePivot{170, 136};
constexpr toolkit::Color kFigureColour(0xFFE5007D);
constexpr toolkit::Color kLetterColour(0xFF1D1D1B);

// Stand-in artwork in logo units (400 × 136): the sign standing on its corner with its letter,
// the figure beneath it, and the two words left and right of it.
struct Parts {
  IntroPath sign = IntroPath::parse("M167 0.03 L202 35.03 L167 70.03 L132 35.03 Z");
  IntroPath l = IntroPath::parse("M160 20 H167 V43 H178 V50 H160 Z");
  IntroPath head = IntroPath::parse(circleData(170, 80, 8));
  IntroPath body = IntroPath::parse("M162 92 H178 L182 136 H158 Z");
  std::vector<IntroPath> first, second;
  std::vector<Rect> firstBounds, secondBounds;
  Parts() {
    for (const auto& letter : blockLetters(5, 10, 125, 96, 132, false)) first.push_back(IntroPath::parse(letter.front()));
    for (const auto& letter : blockLetters(6, 212, 392, 96, 132, false)) second.push_back(IntroPath::parse(letter.front()));
    for (const auto& p : first) firstBounds.push_back(p.bounds());
    for (const auto& p : second) secondBounds.push_back(p.bounds());
  }
};
const Parts& parts() {
  static const Parts instance;
  return instance;
}

// Changes the fill rule and source without restoring them, so callers wrap it in save() and
// restore(). The even-odd rule keeps the holes in the frame-shaped letters open.
void fill(const Canvas& cr, const IntroPath& path, toolkit::Color colour) {
  cr->begin_new_path();
  path.addTo(cr);
  cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
  setSource(cr, colour);
  cr->fill();
}
}  // namespace

bool NalvoriaIntro::enabled() {
  return flavors::F::isSet() && flavors::F::appFlavor() == flavors::Flavor::nalvoria && (ui::kIsIos || ui::kIsAndroid);
}

double NalvoriaIntro::bounce(double t) {
  if (t < 1180) return 0;
  const double u = clamp01((t - 1180) / 470);
  // A damped swing that starts as the sign lands at 1180: about 2.2 units down near t = 1248,
  // slightly above rest from about 1394 to 1607. From 1650 on u stays at 1, which leaves a
  // remainder of some 0.03 units.
  return 5 * std::exp(-4.5 * u) * std::sin(6.911503837897546 * u);
}

NalvoriaIntro::Figure NalvoriaIntro::figure(double t) {
  Figure f;
  if (t < 640) return f;
  f.shown = true;
  const double i = _interval(t, 640, 1180);
  f.progress = i;
  // Four hops whose height limit shrinks from 6 to 2.4 units, with sway that fades as i grows. At
  // i = 1 these terms reach zero, so leaving them at their defaults from then on causes no jump.
  if (i < 1) {
    f.hop = (1 - 0.6 * i) * 6 * std::abs(std::sin(4 * M_PI * i));
    f.lean = -0.14 * (1 - curves::easeIn().transform(i));
    f.wobble = 0.04 * (1 - i) * std::sin(8 * M_PI * i);
    f.headBob = 1.5 * (1 - i) * std::sin(8 * M_PI * i + 0.6);
  }
  const double b = bounce(t);
  // Only the downward half of the bounce presses on the figure: b = 2.2 gives about 0.974, while a
  // negative b leaves it at full height.
  f.squash = b > 0 ? 1 - 0.012 * b : 1;
  return f;
}

NalvoriaIntro::Letter NalvoriaIntro::letter(double t, std::size_t i, std::size_t n, int direction, double start) {
  Letter l;
  // Letters start 45 apart, beginning beside the figure. In the five-letter left word with start
  // 1170, letter 4 comes first at 1170 and letter 0 last at 1350.
  const double s = 45.0 * double(direction < 0 ? n - 1 - i : i) + start;
  const double u = clamp01((t - s) / 380);
  if (u <= 0) return l;
  l.shown = true;
  l.pop = toolkit::curves::easeOutBack().transform(u);
  l.alpha = curves::easeOut().transform(clamp01(2.5 * u));
  // The shift runs from 14 units towards the middle to 0. easeOutBack overshoots, so pop exceeds 1
  // for a while and the letter goes slightly too far and too large before settling.
  l.shift = -direction * 14 * (1 - l.pop);
  l.scale = 0.55 + 0.45 * l.pop;
  return l;
}

NalvoriaIntro::Sign NalvoriaIntro::sign(double t, Offset h, Size screen) {
  const Offset a = Offset{screen.width / 2, screen.height / 2} + Offset{192.5, 233.5} / kLaunchUnits * kLaunchBox -
                   Offset{kLaunchBox / 2, kLaunchBox / 2};
  // The landing point includes the bounce, which is zero until the flight ends at 1180, so it
  // moves the landed sign without bending the flight path.
  const Offset b = h + kSignPivot * kLogoScale + Offset{0, kLogoScale * bounce(t)};
  const double j = _interval(t, 430, 600, toolkit::curves::easeInOut());
  const double f = _interval(t, 600, 1180, curves::easeInOutCubic());
  const Offset c{a.x + (b.x - a.x) * 0.35, std::min(a.y, b.y) - 120};
  Sign s;
  // Before take-off the sign dips 6 pixels and comes back, since sin(πj) is 0 at both j = 0 and j
  // = 1. The flight thus starts exactly from a. One full turn during the flight brings the sign
  // down upright.
  s.position = f == 0 ? a + Offset{0, 6 * std::sin(M_PI * j)} : bezier(a, c, b, f);
  s.rotation = -0.14 * std::sin(M_PI * j) * (1 - f) + 2 * M_PI * curves::easeInOutCubic().transform(f);
  // Ends at 0.75, the value of kLogoScale, so the landed sign fits the rest of the logo; the two
  // must change together.
  s.scale = 0.7916313259824711 - 0.0416313259824711 * f;
  if (f == 0) s.scale *= 1 - 0.08 * std::sin(M_PI * j);
  s.colour = toolkit::lerpColor(toolkit::Color(0xFF007FCD), toolkit::Color(0xFF007ECC), f);
  return s;
}

const char* nameOf(LogoLayer layer) { return layer == LogoLayer::screen ? "_Layer.screen" : "_Layer.sign"; }

void paintNalvoriaLogo(const Canvas& cr, double t, Offset h, Size screen, LogoLayer layer) {
  const Parts& p = parts();
  if (layer == LogoLayer::sign) {
    const auto s = NalvoriaIntro::sign(t, h, screen);
    cr->save();
    cr->translate(s.position.x, s.position.y);
    cr->rotate(s.rotation);
    cr->scale(s.scale, s.scale);
    cr->translate(-kSignPivot.x, -kSignPivot.y);
    fill(cr, p.sign, s.colour);
    fill(cr, p.l, kNearWhite);
    cr->restore();
    return;
  }
  const auto f = NalvoriaIntro::figure(t);
  if (f.shown) {
    cr->save();
    cr->translate(h.x, h.y);
    cr->scale(NalvoriaIntro::kLogoScale, NalvoriaIntro::kLogoScale);
    // Runs in from beyond the left edge of the screen.
    const double run = curves::easeOutQuad().transform(f.progress);
    cr->translate((-h.x / NalvoriaIntro::kLogoScale - 120) * (1 - run), -f.hop);
    cr->translate(kFigurePivot.x, kFigurePivot.y);
    // Lean and squash act about the feet, which therefore stay on the ground. A squash of 0.974
    // widens the figure to about 1.013.
    cr->rotate(f.lean + f.wobble);
    cr->scale(0.5 / f.squash + 0.5, f.squash);
    cr->translate(-kFigurePivot.x, -kFigurePivot.y);
    fill(cr, p.body, kFigureColour);
    cr->save();
    cr->translate(0, f.headBob);
    fill(cr, p.head, kFigureColour);
    cr->restore();
    cr->restore();
  }
  auto word = [&](const std::vector<IntroPath>& letters, const std::vector<Rect>& bounds, int direction, double start) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      const auto l = NalvoriaIntro::letter(t, i, letters.size(), direction, start);
      if (!l.shown) continue;
      // Scaling about the bottom centre makes each letter grow upwards from its baseline.
      const Offset foot{bounds[i].center().x, bounds[i].bottom};
      cr->save();
      cr->translate(h.x, h.y);
      cr->scale(NalvoriaIntro::kLogoScale, NalvoriaIntro::kLogoScale);
      cr->translate(l.shift, 0);
      cr->translate(foot.x, foot.y);
      cr->scale(l.scale, l.scale);
      cr->translate(-foot.x, -foot.y);
      fill(cr, letters[i], kLetterColour.withAlpha(int(std::lround(l.alpha * 255))));
      cr->restore();
    }
  };
  word(p.first, p.firstBounds, -1, 1170);
  word(p.second, p.secondBounds, +1, 1210);
}

NalvoriaIntroHeader::NalvoriaIntroHeader(toolkit::AnimationController& controller, IntroKey& key)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _controller(controller) {
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_CENTER);
  auto* box = Gtk::manage(new Gtk::DrawingArea());
  // 300 × 102 is the 400 × 136 logo at kLogoScale, so the box reserves the room the overlay paints
  // into.
  box->set_size_request(int(NalvoriaIntro::kKeyBox.width), int(NalvoriaIntro::kKeyBox.height));
  key.attach(box);
  pack_start(*box, false, false);
  show_all_children();
  _controller.signalStatus().connect([this](toolkit::AnimationStatus) { _update(); });
  // Covers a controller that had already completed before the signal was connected.
  _update();
}

void NalvoriaIntroHeader::_update() {
  if (_banner || _controller.status() != toolkit::AnimationStatus::completed) return;
  _banner = true;
  for (auto* child : get_children()) {
    remove(*child);
    delete child;
  }
  pack_start(*Gtk::manage(new tavik::AppBanner(kNearWhite)), false, false);
  show_all_children();
}

NalvoriaIntroOverlay::NalvoriaIntroOverlay(toolkit::AnimationController& controller, IntroKey& key,
                                           toolkit::Color launchBackground, bool dark)
    : _controller(controller), _key(key), _background(launchBackground) {
  set_hexpand(true);
  set_vexpand(true);
  _launchPicture = tavik::launchPicture(dark);
  _controller.signalValue().connect(sigc::mem_fun(*this, &NalvoriaIntroOverlay::queue_draw));
}

void NalvoriaIntroOverlay::on_realize() {
  Gtk::DrawingArea::on_realize();
  get_window()->input_shape_combine_region(Cairo::Region::create(), 0, 0);
}

bool NalvoriaIntroOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Paints nothing once completed, which leaves the header's banner in view.
  if (_controller.status() == toolkit::AnimationStatus::completed) return true;
  const Size screen{double(get_allocated_width()), double(get_allocated_height())};
  const double t = NalvoriaIntro::_t(_controller);
  const Flood flood = floodAt(t, screen);
  const auto origin = _key.origin(*this);
  // Without an origin the logo is left out, but flood and launch picture are still painted. The
  // sign is drawn last, so that it flies above both.
  if (origin) paintNalvoriaLogo(cr, t, *origin, screen, LogoLayer::screen);
  if (flood.c < 1) paintFlood(cr, screen, _background, flood.circle.center(), flood.radius);
  paintLaunchPicture(cr, screen, _launchPicture, flood);
  if (origin) {
    cr->save();
    if (flood.c < 1) clipCircle(cr, screen, flood.circle, false);
    paintNalvoriaLogo(cr, t, *origin, screen, LogoLayer::sign);
    cr->restore();
  }
  return true;
}

}  // namespace intro
