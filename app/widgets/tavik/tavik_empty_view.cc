/*
 * Builds the picture and text shown in place of an empty list. The icon name decides the path: a
 * name known to artboardFor gets a TavikRive player inside a ColorTint, with a still or a plain
 * icon standing in until it plays, while other names get a fixed icon. Circle, still and tinted
 * player are layers of one overlay, and the player's callback hides the still once the animation
 * starts.
 */
#include "widgets/tavik/tavik_empty_view.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <cmath>

#include <map>

#include "platform/toolkit/accessibility.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/own_pictures.h"
#include "widgets/tavik/tavik_rive.h"

namespace tavik {

namespace {
// Paints a disc of fixed diameter in the middle of its allocation, so extra space leaves its size
// unchanged.
class Circle : public Gtk::DrawingArea {
 public:
  explicit Circle(toolkit::Color color) : _color(color) {
    set_size_request(TavikEmptyView::kCircle, TavikEmptyView::kCircle);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgba(_color.red() / 255.0, _color.green() / 255.0, _color.blue() / 255.0, _color.opacity());
    cr->arc(get_allocated_width() / 2.0, get_allocated_height() / 2.0, TavikEmptyView::kCircle / 2.0, 0, 2 * M_PI);
    cr->fill();
    return true;
  }

 private:
  toolkit::Color _color;
};
}  // namespace

std::string TavikEmptyView::stillFor(const std::string& artboard) {
  return "assets/animations/empty_states/" + artboard + ".svg";
}

std::optional<std::string> TavikEmptyView::artboardFor(const std::string& icon) {
  // The keys decide which icons animate; the values are artboard names and also the file names
  // that stillFor builds, so a new entry needs an artboard of that name in the animation file.
  static const std::map<std::string, std::string> artboards = {
      {"event_busy", "event_busy"}, {"message", "message"}, {"book", "book"}, {"search_off", "search_off"},
      {"area_chart", "area_chart"}, {"place", "place"},     {"quiz", "quiz"},
  };
  auto it = artboards.find(icon);
  if (it == artboards.end()) return std::nullopt;
  return it->second;
}

TavikEmptyView::TavikEmptyView(const std::string& icon, const std::string& text, toolkit::Color primary)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  get_style_context()->add_class("tavik-empty-view");
  auto* badge = Gtk::manage(new Gtk::Overlay());
  badge->set_halign(Gtk::ALIGN_CENTER);
  // Opacity becomes a whole alpha step: 0.08 * 255 = 20.4 gives 20 here, and 0.8 * 255 gives 204
  // for the picture.
  badge->add(*Gtk::manage(new Circle(primary.withAlpha(int(std::lround(0.08 * 255))))));
  const auto picture = primary.withAlpha(int(std::lround(0.8 * 255)));
  Gtk::Widget* image = nullptr;
  if (auto artboard = artboardFor(icon)) {
    Gtk::Widget* placeholder = nullptr;
    if (pictureShips(stillFor(*artboard))) {
      // Our own still of the animation lies beneath the player, in the theme's colours, until
      // the animation plays.
      auto* still = Gtk::manage(new StillPicture(stillFor(*artboard)));
      still->set_size_request(kAnimationBox, kAnimationBox);
      still->set_halign(Gtk::ALIGN_CENTER);
      still->set_valign(Gtk::ALIGN_CENTER);
      // Set before the player is made, because the player's callback reads it.
      _still = still;
      badge->add_overlay(*still);
      placeholder = Gtk::manage(new Gtk::Box());
    } else {
      // Opaque black, since this icon sits inside the tint, which keeps its coverage and replaces
      // its colour. Using the picture's 0.8 opacity here as well would leave it at 0.64.
      placeholder = iconImage(icon, kIconSize, toolkit::Color(0xFF000000));
      placeholder->set_halign(Gtk::ALIGN_CENTER);
      placeholder->set_valign(Gtk::ALIGN_CENTER);
    }
    _player = Gtk::manage(
        new TavikRive(kAsset, *artboard, "idle", placeholder, [this](const std::shared_ptr<vector_animation::Controller>&) {
          if (_still) _still->hide();
          _still = nullptr;
        }));
    auto* tint = Gtk::manage(new ColorTint(picture));
    tint->add(*_player);
    tint->set_size_request(kAnimationBox, kAnimationBox);
    image = tint;
  } else {
    image = iconImage(icon, kIconSize, picture);
  }
  image->set_halign(Gtk::ALIGN_CENTER);
  image->set_valign(Gtk::ALIGN_CENTER);
  badge->add_overlay(*image);
  pack_start(*badge, false, false);

  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_line_wrap(true);
  // Keeps the natural width tiny, so the width request below decides where lines wrap, however
  // long the text is.
  label->set_max_width_chars(1);
  label->set_size_request(kTextWidth, -1);
  label->set_halign(Gtk::ALIGN_CENTER);
  auto grey = Gtk::CssProvider::create();
  grey->load_from_data("label { color: #9E9E9E; }");
  label->get_style_context()->add_provider(grey, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  toolkit::setAccessible(*label, text, ATK_ROLE_LABEL);
  pack_start(*label, false, false);
  show_all_children();
}

}  // namespace tavik
