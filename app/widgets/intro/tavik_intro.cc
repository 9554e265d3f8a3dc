/*
 * Computes and draws an intro in which a round mark flies from the middle of the screen into the
 * header, then gives way to an animated word mark. One controller's value, scaled to 2900, is the
 * clock for both widgets. The header attaches its key box to the IntroKey, where the overlay reads
 * the landing point. Once the box has drawn its first animated frame it sets the shared
 * WordMarkStarted, and the overlay stops drawing the mark. If the animation file fails to load, a
 * still is used and the mark stays. On completion the header swaps its children for the banner and
 * the overlay draws nothing.
 */
#include "widgets/intro/tavik_intro.h"

#include <gdkmm/frameclock.h>
#include <gdkmm/general.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

#include <cmath>

#include "flavors/flavor.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/vector_animation/animation_view.h"
#include "ui/platform/platform.h"
#include "widgets/tavik/app_banner.h"
#include "widgets/tavik/own_pictures.h"
#include "widgets/tavik/tavik_rive.h"

namespace intro {

// Stores the value before notifying, so a listener that reads value() sees the new state; setting
// the same value again notifies nobody.
void WordMarkStarted::set(bool value) {
  if (value == _value) return;
  _value = value;
  notifyListeners();
}

bool TavikIntro::enabled() {
  // isSet() is tested first, so appFlavor() is not asked before a flavour is set.
  return flavors::F::isSet() && flavors::F::appFlavor() == flavors::Flavor::tavik && (ui::kIsIos || ui::kIsAndroid);
}

// Without a key origin the target is the screen's centre and the size stays kLaunchBox, so the
// mark still swings out and turns but comes back to where it began.
TavikIntro::Mark TavikIntro::mark(double t, Size screen, std::optional<Offset> keyOrigin) {
  const Offset o{screen.width / 2, screen.height / 2};
  const Offset target = keyOrigin ? *keyOrigin + kMarkCentre : o;
  const double d = keyOrigin ? kMarkSize : kLaunchBox;
  const double p = introInterval(curves::easeInOutQuad(), t, 700, 1260);
  // The control point bends the path up and to the left. On a 400 × 800 screen with the key at
  // (50, 100), the flight goes from (200, 400) to about (71.3, 131.9) and the control point is
  // about (120.7, 91.9).
  const Offset c{o.x + (target.x - o.x) * 0.15 - 60, std::min(o.y, target.y) - 40};
  const Offset centre = bezier(o, c, target, p);
  // A pulse before the flight: the scale falls from 1 to 0.92 at t = 340, then eases back to 1 by
  // t = 560 (340 + 220). Both branches give 0.92 at 340, so they join without a jump.
  double e = t < 340 ? 1 - 0.08 * toolkit::curves::easeInOut().transform(clamp01(t / 340))
                     : 0.92 + 0.08 * toolkit::curves::easeOutBack().transform(clamp01((t - 340) / 220));
  // The flight starts at 700, after the pulse has settled at 560, so forcing the scale to 1 causes
  // no visible step.
  if (p > 0) e = 1;
  // Blends from kLaunchBox to the landing size d: at p = 0.5 the side is halfway between them and
  // the turn is π, half of the full circle.
  const double side = ((d - kLaunchBox) * p + kLaunchBox) * e;
  return {Rect::fromCenter(centre, side, side), p * 2 * M_PI};
}

// The fade takes 400 units and ends at 2450, which leaves 450 of the 2900 for the finished picture
// before the banner replaces it.
double TavikIntro::sloganProgress(double t) { return introInterval(toolkit::curves::easeOutCubic(), t, 2050, 2450); }

// The header's key box; once the word mark plays, it draws it fitted into a box that is
// centred on the key box and larger than it.
class WordMarkBox : public Gtk::DrawingArea {
 public:
  // Requests the key box's size, 300 × 64 after rounding, not the larger word mark's, so the
  // layout ignores the overhang. Without a window of its own it draws into its parent's, where the
  // wider clip set in on_size_allocate can take effect.
  explicit WordMarkBox(std::shared_ptr<WordMarkStarted> started) : _started(std::move(started)) {
    set_size_request(int(std::lround(TavikIntro::kKeyBox.width)), int(std::lround(TavikIntro::kKeyBox.height)));
    set_has_window(false);
  }
  ~WordMarkBox() override {
    if (_controller) _controller->dispose();
  }
  bool playing() const { return static_cast<bool>(_controller); }
  bool showsStill() const { return static_cast<bool>(_still); }
  // Our own still of the word mark, where the animation would play: only the letters, as the
  // flying mark stays in its place beside them.
  void showStill() {
    // The header calls this on each update past the landing, so a picture that is already loaded,
    // or a running animation, ends it here.
    if (_controller || _still) return;
    // The picture is loaded in device pixels and the scale kept for drawing: at scale 2 the
    // request is 637 × 165, which on_draw shows as 318.5 × 82.5.
    const int scale = get_scale_factor();
    _still = tavik::loadPicture(TavikIntro::kWordMarkAsset, int(std::lround(TavikIntro::kWordMarkBox.width * scale)),
                                int(std::lround(TavikIntro::kWordMarkBox.height * scale)));
    _stillScale = scale;
    queue_draw();
  }
  // Makes the controller ("wordmark_lines" with "write"); a file without them keeps the box
  // empty.
  void play(const std::shared_ptr<vector_animation::File>& file) {
    try {
      _controller = std::shared_ptr<vector_animation::Controller>(file->makeController("wordmark_lines", "write"));
    } catch (const std::exception& error) {
      g_message("word mark: %s", error.what());
      return;
    }
    _tick = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      const gint64 now = clock->get_frame_time();
      // Frame times are in microseconds and advance() gets seconds: 16667 µs later gives about
      // 0.0167. The first tick has no previous time and advances by 0, not by the clock's whole
      // reading.
      _controller->advance(_last ? (now - _last) / 1e6 : 0);
      _last = now;
      queue_draw();
      // Returning true keeps the callback installed for the next frame.
      return true;
    });
    queue_draw();
  }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override {
    Gtk::DrawingArea::on_size_allocate(allocation);
    Gtk::Allocation clip = allocation;
    // Half of the overhang, rounded up so that no edge pixel is cut. With a 300 × 64 allocation
    // both dx and dy become 10, which gives a clip of 320 × 84.
    const int dx = int(std::ceil((TavikIntro::kWordMarkBox.width - allocation.get_width()) / 2));
    const int dy = int(std::ceil((TavikIntro::kWordMarkBox.height - allocation.get_height()) / 2));
    // An allocation larger than the word mark makes dx or dy negative; the max with 0 then keeps
    // the clip from shrinking below the allocation.
    clip.set_x(allocation.get_x() - std::max(dx, 0));
    clip.set_y(allocation.get_y() - std::max(dy, 0));
    clip.set_width(allocation.get_width() + 2 * std::max(dx, 0));
    clip.set_height(allocation.get_height() + 2 * std::max(dy, 0));
    set_clip(clip);
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const Size box = TavikIntro::kWordMarkBox;
    // Negative when the word mark is larger than the allocation: (300 − 318.73) / 2 puts its left
    // edge about 9.4 outside the box.
    const double left = (get_allocated_width() - box.width) / 2, top = (get_allocated_height() - box.height) / 2;
    if (!_controller && _still) {
      // Back from device pixels to layout units. Rounding at load can leave the picture slightly
      // off the box's size, so it is centred below.
      const double w = double(_still->get_width()) / _stillScale, h = double(_still->get_height()) / _stillScale;
      cr->save();
      cr->translate(left + (box.width - w) / 2, top + (box.height - h) / 2);
      cr->scale(1.0 / _stillScale, 1.0 / _stillScale);
      Gdk::Cairo::set_source_pixbuf(cr, _still, 0, 0);
      cr->paint();
      cr->restore();
      return true;
    }
    if (!_controller || _controller->disposed()) return true;
    const auto fit = vector_animation::containFit(_controller->width(), _controller->height(), box.width, box.height);
    cr->save();
    cr->translate(left + fit.dx, top + fit.dy);
    cr->scale(fit.scale, fit.scale);
    _controller->draw(cr);
    cr->restore();
    if (!_reported) {
      // Its first frame is drawn: the flying mark gives way from the next frame on.
      _reported = true;
      auto started = _started;
      // Posted instead of set here, because set() notifies the overlay, which queues a redraw, and
      // this code is still inside a draw. The lambda holds the shared flag itself and does not use
      // the box.
      async::post(_liveness.guard(), [started] { started->set(true); });
    }
    return true;
  }

 private:
  std::shared_ptr<WordMarkStarted> _started;
  std::shared_ptr<vector_animation::Controller> _controller;
  Glib::RefPtr<Gdk::Pixbuf> _still;
  int _stillScale = 1;
  guint _tick = 0;
  // Frame time of the previous tick in microseconds; 0 means that there was none yet.
  gint64 _last = 0;
  bool _reported = false;
  // Declared last, so it is destroyed before the fields above it.
  async::Liveness _liveness;
};

TavikIntroHeader::TavikIntroHeader(toolkit::AnimationController& controller, IntroKey& key,
                                   std::shared_ptr<WordMarkStarted> started)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _controller(controller), _started(std::move(started)) {
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_CENTER);
  _keyBox = Gtk::manage(new WordMarkBox(_started));
  _keyBox->set_margin_bottom(int(TavikIntro::kKeyGap));
  _keyBox->set_halign(Gtk::ALIGN_CENTER);
  // From here on the overlay can find the landing point through the key, as soon as this box is
  // laid out.
  key.attach(_keyBox);
  pack_start(*_keyBox, false, false);
  const std::string slogan = intl::intl("Lerne schneller, fahre früher");
  auto* label = Gtk::manage(new Gtk::Label(slogan));
  label->set_justify(Gtk::JUSTIFY_CENTER);
  auto style = Gtk::CssProvider::create();
  style->load_from_data("label { font-family: Helvetica; font-size: 21px; color: " + kNearWhite.toCss() + "; }");
  // The provider is added to this label's own style context, so the rule does not reach other
  // labels.
  label->get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  toolkit::setAccessible(*label, slogan, ATK_ROLE_LABEL);
  _slogan = label;
  pack_start(*label, false, false);
  show_all_children();
  _controller.signalValue().connect(sigc::mem_fun(*this, &TavikIntroHeader::_update));
  _controller.signalStatus().connect([this](toolkit::AnimationStatus) { _update(); });
  // Started only after the key box and the slogan exist: the coroutine ends in _update(), which
  // uses both, and it may get there at once if the load does not have to wait.
  _loading = _loadWordMark();
  _loading.start();
  _update();
}

// _banner is tested first, since the key box is gone once the banner has replaced it.
bool TavikIntroHeader::showsWordMark() const { return !_banner && _keyBox->playing(); }

bool TavikIntroHeader::showsStillWordMark() const { return !_banner && _keyBox->showsStill(); }

async::Task<void> TavikIntroHeader::_loadWordMark() {
  try {
    _file = co_await tavik::TavikRiveFiles::load(TavikIntro::kWordMarkAsset);
  } catch (const std::exception&) {
    // Reported by the cache; the still shows in the key box and the flying mark stays in its place.
  }
  // Set on success and on failure alike, so that _loaded without _file means a failed load and not
  // a pending one.
  _loaded = true;
  // A file that arrives after the landing is picked up here without waiting for the next tick.
  _update();
}

void TavikIntroHeader::_update() {
  // The swap below removes the key box and the slogan, so nothing after this line may run again
  // once it is done.
  if (_banner) return;
  if (_controller.status() == toolkit::AnimationStatus::completed) {
    _banner = true;
    for (auto* child : get_children()) {
      remove(*child);
      delete child;
    }
    pack_start(*Gtk::manage(new tavik::AppBanner(kNearWhite)), false, false);
    show_all_children();
    return;
  }
  const double t = TavikIntro::_t(_controller);
  // 1260 is where the flight in mark() ends. While the load is pending neither this line nor the
  // next acts; a later update then starts the animation or shows the still.
  if (t >= 1260 && _file && !_keyBox->playing()) _keyBox->play(_file);
  if (t >= 1260 && _loaded && !_file) _keyBox->showStill();
  const double v = TavikIntro::sloganProgress(t);
  const int rise = int(std::lround((1 - v) * 12));
  _slogan->set_opacity(v);
  // The two margins add up to 12 at any opacity, so the slogan rises without changing the column's
  // height, which would shift the centred key box. At v = 0.25 they are 9 and 3.
  _slogan->set_margin_top(rise);
  _slogan->set_margin_bottom(12 - rise);
}

// ---- Overlay

void paintProductMark(const Canvas& cr, const Rect& box) {
  // Stand-in for the two white pictures of the mark (view box 95.264 × 95.26).
  const double u = box.width() / 95.264;
  const Offset c = box.center();
  cr->save();
  setSource(cr, toolkit::Color(0xFFFFFFFF));
  cr->begin_new_path();
  cr->arc(c.x, c.y, 47 * u, 0, 2 * M_PI);
  // Starts the second circle apart from the first; otherwise cairo would join them with a line.
  cr->begin_new_sub_path();
  cr->arc(c.x, c.y, 39 * u, 0, 2 * M_PI);
  // Both circles run the same way, so the default winding rule would fill the whole disc. Even-odd
  // leaves the inner one empty: a ring 8 units thick, from 39 to 47.
  cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
  cr->fill();
  cr->set_line_width(7 * u);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->move_to(c.x - 18 * u, c.y + 14 * u);
  cr->line_to(c.x, c.y - 18 * u);
  cr->line_to(c.x + 18 * u, c.y + 14 * u);
  cr->move_to(c.x - 9 * u, c.y + 2 * u);
  cr->line_to(c.x + 9 * u, c.y + 2 * u);
  cr->stroke();
  cr->restore();
}

TavikIntroOverlay::TavikIntroOverlay(toolkit::AnimationController& controller, IntroKey& key,
                                     std::shared_ptr<WordMarkStarted> started, toolkit::Color launchBackground, bool dark)
    : _controller(controller), _key(key), _started(std::move(started)), _background(launchBackground) {
  set_hexpand(true);
  set_vexpand(true);
  // Without a launch picture the white mark flies alone.
  _launchPicture = tavik::launchPicture(dark);
  _controller.signalValue().connect(sigc::mem_fun(*this, &TavikIntroOverlay::queue_draw));
  // The flag can change between two ticks; the redraw then removes the mark.
  _listening = _started->addListener([this] { queue_draw(); });
}

void TavikIntroOverlay::on_realize() {
  Gtk::DrawingArea::on_realize();
  // An empty input region lets pointer events through to what lies beneath. The window exists only
  // after the base class has realized the widget.
  get_window()->input_shape_combine_region(Cairo::Region::create(), 0, 0);
}

bool TavikIntroOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // On completion the header swaps out the key box, so this return comes before the key is asked
  // for its origin.
  if (_controller.status() == toolkit::AnimationStatus::completed) return true;
  const Size screen{double(get_allocated_width()), double(get_allocated_height())};
  const double t = TavikIntro::_t(_controller);
  const Flood flood = floodAt(t, screen);
  const TavikIntro::Mark mark = TavikIntro::mark(t, screen, _key.origin(*this));
  if (flood.c < 1) paintFlood(cr, screen, _background, flood.circle.center(), flood.radius);
  // Tested after the flood, so only the mark is left out once the word mark plays.
  if (_started->value()) return true;
  // Turns a drawing about the mark's own centre: moved to the origin, rotated, moved back. Without
  // the two shifts it would swing around the widget's corner.
  auto turned = [&](const std::function<void()>& draw) {
    cr->save();
    cr->translate(mark.box.center().x, mark.box.center().y);
    cr->rotate(mark.rotation);
    cr->translate(-mark.box.center().x, -mark.box.center().y);
    draw();
    cr->restore();
  };
  if (flood.c < 1) {
    cr->save();
    // The launch picture and the white mark share one box and one turn and are cut by the same
    // circle on opposite sides, so they meet at its edge. The clip is set before turned() rotates,
    // which keeps the circle still.
    clipCircle(cr, screen, flood.circle, true);
    turned([&] {
      if (!_launchPicture) return;
      // The smaller ratio fits the whole picture: 200 × 100 in a box of 100 gets scale 0.5 and is
      // drawn 100 × 50.
      const double scale = std::min(mark.box.width() / _launchPicture->get_width(),
                                    mark.box.height() / _launchPicture->get_height());
      FlyAndDriveScene::drawImageRect(cr, _launchPicture,
                                      {0, 0, double(_launchPicture->get_width()), double(_launchPicture->get_height())},
                                      Rect::fromCenter(mark.box.center(), _launchPicture->get_width() * scale,
                                                       _launchPicture->get_height() * scale));
    });
    cr->restore();
    cr->save();
    clipCircle(cr, screen, flood.circle, false);
    turned([&] { paintProductMark(cr, mark.box); });
    cr->restore();
  } else {
    turned([&] { paintProductMark(cr, mark.box); });
  }
  return true;
}

}  // namespace intro
