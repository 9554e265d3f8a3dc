/*
 * Draws a page growing slightly from its centre while a layer in the launch colour fades out above
 * it. A tick callback lets two frames pass, then creates the animation controller and starts it.
 * Each new value queues a redraw, in which the page's scale and the layer's opacity and picture
 * size all come from the same eased value().
 */
#include "widgets/intro/logo_reveal_transition.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include "widgets/intro/fly_and_drive_scene.h"
#include "widgets/tavik/own_pictures.h"

namespace intro {

// The launch screen over the page: its colour and the launch picture, 128 × 128 in the middle.
class RevealLayer : public Gtk::DrawingArea {
 public:
  RevealLayer(toolkit::Color background, bool dark, const LogoRevealTransition& owner)
      : _background(background), _owner(owner) {
    set_hexpand(true);
    set_vexpand(true);
    // Without a launch picture the layer is the launch colour alone.
    _picture = tavik::launchPicture(dark);
  }

 protected:
  void on_realize() override {
    Gtk::DrawingArea::on_realize();
    // An empty input region lets pointer events through to the page below. The window exists only
    // once the base class has realized the widget.
    get_window()->input_shape_combine_region(Cairo::Region::create(), 0, 0);
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double v = _owner.value();
    if (v >= 1) return true;
    // Colour and picture are joined at full opacity first and then faded as one. Faded one by one,
    // the colour would show through the picture.
    cr->push_group();
    setSource(cr, _background);
    cr->paint();
    if (_picture) {
      const double side = kLaunchBox * LogoRevealTransition::pictureScale(v);
      const double scale = std::min(side / _picture->get_width(), side / _picture->get_height());
      const Offset c{get_allocated_width() / 2.0, get_allocated_height() / 2.0};
      FlyAndDriveScene::drawImageRect(cr, _picture, {0, 0, double(_picture->get_width()), double(_picture->get_height())},
                                      Rect::fromCenter(c, _picture->get_width() * scale, _picture->get_height() * scale));
    }
    cr->pop_group_to_source();
    cr->paint_with_alpha(LogoRevealTransition::layerOpacity(v));
    return true;
  }

 private:
  toolkit::Color _background;
  const LogoRevealTransition& _owner;
  Image _picture;
};

LogoRevealTransition::LogoRevealTransition(Gtk::Widget* child, toolkit::Color launchBackground, bool dark,
                                           async::Clock& clock)
    : _clock(clock), _page(child) {
  add(*child);
  _layer = Gtk::manage(new RevealLayer(launchBackground, dark, *this));
  add_overlay(*_layer);
  set_overlay_pass_through(*_layer, true);
  show_all_children();
  // Counts the frames from the first one the page is shown in; the reveal starts after two.
  auto frames = std::make_shared<int>(0);
  // Ticks one and two return true to be called again; the third starts the animation, and
  // returning false removes the callback.
  add_tick_callback([this, frames](const Glib::RefPtr<Gdk::FrameClock>&) {
    if (++*frames <= 2) {
      queue_draw();
      return true;
    }
    _controllerOnFirstUse().forward();
    return false;
  });
}

toolkit::AnimationController& LogoRevealTransition::_controllerOnFirstUse() {
  if (!_controller) {
    _controller = std::make_unique<toolkit::AnimationController>(kDuration, std::make_unique<toolkit::FrameTicker>(*this),
                                                                 _clock);
    _controller->signalValue().connect([this] { queue_draw(); });
  }
  return *_controller;
}

double LogoRevealTransition::value() const {
  // Stays 0 until the controller exists, so the waiting frames show the page at 97 % under an
  // opaque layer.
  return _controller ? toolkit::curves::easeOutCubic().transform(_controller->value()) : 0.0;
}

bool LogoRevealTransition::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double scale = pageScale(value());
  const double cx = get_allocated_width() / 2.0, cy = get_allocated_height() / 2.0;
  cr->save();
  // Scales about the centre: at 0.97 the top left corner of a 400 × 800 page lands at (6, 12). The
  // restore below keeps the layer at full size.
  cr->translate(cx, cy);
  cr->scale(scale, scale);
  cr->translate(-cx, -cy);
  propagate_draw(*_page, cr);
  cr->restore();
  if (showsLaunchLayer()) propagate_draw(*_layer, cr);
  return true;
}

}  // namespace intro
