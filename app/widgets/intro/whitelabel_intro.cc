/*
 * Picks the flavour's intro scene and plays it in two widgets that share a controller and an
 * IntroKey. The header reserves the logo's place and attaches that box to the key; the overlay
 * reads the box's position from it and hands it to the scene in an IntroFrame. Time is the
 * controller's value times the scene's duration. The overlay stacks the scene's backdrop, the
 * flood, the launch picture and the scene's top layer. On completion the header puts the banner in
 * place of its children and the overlay draws nothing.
 */
#include "widgets/intro/whitelabel_intro.h"

#include <gdkmm/general.h>

#include <cmath>

#include "ui/platform/platform.h"
#include "widgets/intro/client_scenes.h"
#include "widgets/tavik/app_banner.h"
#include "widgets/tavik/own_pictures.h"

namespace intro {

using flavors::Flavor;
using flavors::WhitelabelImageMode;

namespace {
// A null scene is a valid choice, so `chosen` records separately that the choice was made.
struct SceneSlot {
  bool chosen = false;
  std::shared_ptr<FlyAndDriveScene> scene;
};
SceneSlot& slot() {
  static SceneSlot instance;
  return instance;
}
}  // namespace

bool WhitelabelIntro::enabled() { return ui::kIsIos || ui::kIsAndroid; }

WhitelabelImageMode WhitelabelIntro::_headerMode(WhitelabelImageMode logo, WhitelabelImageMode banner) {
  return logo == WhitelabelImageMode::tavik ? banner : logo;
}

WhitelabelImageMode WhitelabelIntro::_headerMode() {
  return _headerMode(flavors::whitelabel().logoMode, flavors::whitelabel().bannerMode);
}

// The scene has to be built before its header mode can be read; one that does not match is dropped
// again.
std::shared_ptr<FlyAndDriveScene> WhitelabelIntro::sceneFor(Flavor flavor, WhitelabelImageMode headerMode) {
  std::shared_ptr<FlyAndDriveScene> scene;
  switch (flavor) {
    case Flavor::halvendrup: scene = std::make_shared<HalvendrupIntro>(); break;
    case Flavor::vintal: scene = std::make_shared<VintalIntro>(); break;
    case Flavor::wenlow: scene = std::make_shared<WenlowIntro>(); break;
    case Flavor::jorvi: scene = std::make_shared<JorviIntro>(); break;
    case Flavor::sulka: scene = std::make_shared<SulkaIntro>(); break;
    case Flavor::quorel: scene = std::make_shared<QuorelIntro>(); break;
    default: return nullptr;
  }
  // The geometry is made for one kind of header picture.
  if (scene->headerMode() != headerMode) return nullptr;
  return scene;
}

std::shared_ptr<FlyAndDriveScene> WhitelabelIntro::scene() {
  auto& s = slot();
  // The flavour and image modes of the first call decide; later changes have no effect until
  // resetForTesting().
  if (!s.chosen) {
    s.scene = sceneFor(flavors::F::appFlavor(), _headerMode());
    s.chosen = true;
  }
  return s.scene;
}

void WhitelabelIntro::load() {
  if (auto chosen = scene()) {
    // The task keeps the scene alive while its pictures load.
    auto run = [](std::shared_ptr<FlyAndDriveScene> scene) -> async::Task<void> { co_await scene->load(); };
    // The scene is passed as a parameter because parameters live in the coroutine's own frame. A
    // capture would belong to `run`, which is gone when this block ends, while the load may still
    // be waiting.
    async::spawn(run(std::move(chosen)));
  }
}

void WhitelabelIntro::resetForTesting() { slot() = SceneSlot(); }

std::optional<Offset> IntroKey::origin(Gtk::Widget& relativeTo) const {
  // GTK reports a size of 1 for a widget that has not been allocated yet, so a width of 1 or less
  // counts as not laid out.
  if (!_box || !_box->get_mapped() || _box->get_allocated_width() <= 1) return std::nullopt;
  int x = 0, y = 0;
  // Fails when the two widgets have no common ancestor or are not realized; then there is no
  // position to give.
  if (!_box->translate_coordinates(relativeTo, 0, 0, x, y)) return std::nullopt;
  return Offset{double(x), double(y)};
}

// ---- Header

double WhitelabelIntroHeader::subtitleProgress(const WhitelabelIntroScene& scene, double t) {
  // The fade takes 400 units from the scene's own start time.
  return introInterval(toolkit::curves::easeOutCubic(), t, scene.subtitleStart(), scene.subtitleStart() + 400);
}

WhitelabelIntroHeader::WhitelabelIntroHeader(toolkit::AnimationController& controller, IntroKey& key,
                                             std::shared_ptr<FlyAndDriveScene> scene)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _controller(controller), _scene(std::move(scene)) {
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_CENTER);
  const Size logo = _scene->logoSize();
  _keyBox = Gtk::manage(new Gtk::DrawingArea());
  // Keeps the logo's proportions at a width of 300: a logo of 600 × 200 reserves 300 × 100.
  _keyBox->set_size_request(300, int(std::lround(300 * logo.height / logo.width)));
  _keyBox->set_halign(Gtk::ALIGN_CENTER);
  key.attach(_keyBox);
  pack_start(*_keyBox, false, false);
  // With no flavour set, the rows of the tavik flavour are used.
  _subtitle = tavik::AppBanner::whitelabelSubtitle(flavors::F::isSet() ? flavors::F::appFlavor() : Flavor::tavik,
                                                   kNearWhite);
  for (auto* row : _subtitle) pack_start(*row, false, false);
  show_all_children();
  _controller.signalValue().connect(sigc::mem_fun(*this, &WhitelabelIntroHeader::_update));
  _controller.signalStatus().connect([this](toolkit::AnimationStatus) { _update(); });
  // Applies the opacity and margins for the current time now; otherwise the rows would show in
  // full until the first tick.
  _update();
}

void WhitelabelIntroHeader::_update() {
  // After the swap the pointers in _subtitle no longer lead to rows of this column, so the loop at
  // the end must not run again.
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
  const double t = _controller.value() * double(_scene->duration().count());
  const double v = subtitleProgress(*_scene, t);
  // The rise moves the rows without changing the column's height.
  const int rise = int(std::lround((1 - v) * kSubtitleRise));
  for (auto* row : _subtitle) {
    row->set_opacity(v);
    // Top and bottom margins add up to 18 at any time. At v = 0.4 the rise is 6, which gives 14
    // above and 4 below; at v = 1 it is 8 and 10.
    row->set_margin_top(8 + rise);
    row->set_margin_bottom(int(kSubtitleRise) - rise);
  }
}

// ---- Overlay

void paintLaunchPicture(const Canvas& cr, Size canvas, const Image& picture, const Flood& flood) {
  // Without a picture, or once the flood has covered it, there is nothing to draw.
  if (!picture || flood.covered) return;
  cr->save();
  clipCircle(cr, canvas, flood.circle, true);
  // The smaller ratio keeps the whole picture inside the launch box: one twice as wide as high
  // fills the width and half the height.
  const double scale = std::min(kLaunchBox / picture->get_width(), kLaunchBox / picture->get_height());
  const double w = picture->get_width() * scale, h = picture->get_height() * scale;
  FlyAndDriveScene::drawImageRect(cr, picture, {0, 0, double(picture->get_width()), double(picture->get_height())},
                                  Rect::fromCenter(flood.launchBox.center(), w, h));
  cr->restore();
}

WhitelabelIntroOverlay::WhitelabelIntroOverlay(toolkit::AnimationController& controller, IntroKey& key,
                                               std::shared_ptr<FlyAndDriveScene> scene, toolkit::Color launchBackground,
                                               bool dark)
    : _controller(controller), _key(key), _scene(std::move(scene)), _background(launchBackground), _dark(dark) {
  set_hexpand(true);
  set_vexpand(true);
  set_can_focus(false);
  // Without a launch picture the flood alone swallows the launch screen.
  _launchPicture = tavik::launchPicture(dark);
  // Ticks and status changes both queue a redraw, so the change to completed clears the overlay
  // even if no further tick follows.
  _controller.signalValue().connect(sigc::mem_fun(*this, &WhitelabelIntroOverlay::queue_draw));
  _controller.signalStatus().connect([this](toolkit::AnimationStatus) { queue_draw(); });
}

void WhitelabelIntroOverlay::on_realize() {
  Gtk::DrawingArea::on_realize();
  // Pointer input passes through to the sign-in screen beneath.
  auto empty = Cairo::Region::create();
  get_window()->input_shape_combine_region(empty, 0, 0);
}

double WhitelabelIntroOverlay::_t() const { return _controller.value() * double(_scene->duration().count()); }

std::optional<IntroFrame> WhitelabelIntroOverlay::frame() {
  auto origin = _key.origin(*this);
  // No frame until the header is laid out; on_draw then leaves out the scene but still paints the
  // flood and the launch picture.
  if (!origin) return std::nullopt;
  return IntroFrame{
      _t(), *origin, {double(get_allocated_width()), double(get_allocated_height())}, _scene->logoSize(), _dark};
}

bool WhitelabelIntroOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Comes before frame(), because the header swaps out the key's box on completion.
  if (_controller.status() == toolkit::AnimationStatus::completed) return true;
  const Size screen{double(get_allocated_width()), double(get_allocated_height())};
  const Flood flood = floodAt(_t(), screen);
  const auto f = frame();
  // The backdrop goes beneath the flood and the launch picture, paintTop() above them, so the
  // order of these calls is the stacking order.
  if (f) _scene->paintScreen(cr, *f);
  if (flood.c < 1) paintFlood(cr, screen, _background, flood.circle.center(), flood.radius);
  paintLaunchPicture(cr, screen, _launchPicture, flood);
  if (f) {
    cr->save();
    // The top layer is cut on the opposite side of the circle from the launch picture, so the two
    // do not overlap.
    if (flood.c < 1) clipCircle(cr, screen, flood.circle, false);
    _scene->paintTop(cr, *f);
    cr->restore();
  }
  return true;
}

}  // namespace intro
