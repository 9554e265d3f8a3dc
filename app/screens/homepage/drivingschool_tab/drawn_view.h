// A list row drawn by one widget: its texts and icons are Pango layouts and icon pictures it
// paints itself, published as drawn parts so that whoever reads a window's texts and contrasts
// still finds them. Lists whose rows come and go while scrolling use it.
#pragma once

#include <glibmm/markup.h>
#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/widget.h>
#include <pangomm/layout.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/toolkit/activation_keys.h"
#include "platform/toolkit/color.h"
#include "platform/toolkit/drawn_parts.h"
#include "widgets/tavik/material_icons.h"

namespace homepage::drivingschool_tab {

// A list row of many child widgets costs more to build, lay out and draw than a scroll step can
// afford: the row's parts draw their texts and icons themselves, and publish them as drawn parts
// so that whoever reads a window's texts and contrasts still finds them.
class DrawnView : public Gtk::Widget {
 public:
  DrawnView() { set_has_window(false); }

 protected:
  struct Text {
    Glib::RefPtr<Pango::Layout> layout;
    int x = 0, y = 0;
    bool onCard = true;
    // The box the text stands in, when more than its own (a text centred in a shape).
    std::optional<GdkRectangle> box = std::nullopt;
  };
  struct Icon {
    std::string name;
    toolkit::Color color;
    int size = 0, x = 0, y = 0;
    bool onCard = true;
  };

  // The text with the same markup a label of the kit would carry. Laid out in the list's
  // context: a context of each row's own would look up its style anew.
  static Glib::RefPtr<Pango::Layout> text(const Glib::RefPtr<Pango::Context>& context, const std::string& text,
                                          toolkit::Color color, const std::string& attributes = {}) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", color.red(), color.green(), color.blue());
    auto layout = Pango::Layout::create(context);
    layout->set_markup("<span foreground=\"" + std::string(hex) + "\"" +
                       (color.alpha() < 255 ? " alpha=\"" + std::to_string(color.alpha() * 100 / 255) + "%\"" : "") +
                       attributes + ">" + Glib::Markup::escape_text(text) + "</span>");
    return layout;
  }
  static int heightOf(const Glib::RefPtr<Pango::Layout>& layout) {
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    return h;
  }
  static int widthOf(const Glib::RefPtr<Pango::Layout>& layout) {
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    return w;
  }

  // Places `_texts` and `_icons` for the allocated size.
  virtual void place(int width, int height) = 0;
  // After the parts changed: placed again at the size the view has.
  void refresh() {
    if (_placedWidth > 0) {
      place(_placedWidth, _placedHeight);
      republish();
    }
    queue_draw();
  }
  virtual void drawBehind(const Cairo::RefPtr<Cairo::Context>&) {}

  void on_size_allocate(Gtk::Allocation& allocation) override {
    Gtk::Widget::on_size_allocate(allocation);
    if (allocation.get_width() == _placedWidth && allocation.get_height() == _placedHeight) return;
    _placedWidth = allocation.get_width();
    _placedHeight = allocation.get_height();
    place(_placedWidth, _placedHeight);
    republish();
  }

  // Which parts are drawn now.
  virtual bool partShown(bool /*onCard*/) const { return true; }

  void republish() {
    toolkit::DrawnParts parts;
    for (const auto& text : _texts) {
      if (!partShown(text.onCard)) continue;
      int w = 0, h = 0;
      text.layout->get_pixel_size(w, h);
      parts.push_back({text.box.value_or(GdkRectangle{text.x, text.y, w, h}), text.layout->gobj(), {}, {}});
    }
    for (const auto& icon : _icons)
      if (partShown(icon.onCard))
        parts.push_back({GdkRectangle{icon.x, icon.y, icon.size, icon.size}, nullptr,
                         GdkRGBA{icon.color.red() / 255.0, icon.color.green() / 255.0, icon.color.blue() / 255.0,
                                 icon.color.alpha() / 255.0},
                         tavik::iconThemeName(icon.name)});
    toolkit::setDrawnParts(gobj(), std::move(parts));
  }

  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    drawBehind(cr);
    for (const auto& text : _texts) {
      if (!partShown(text.onCard)) continue;
      cr->move_to(text.x, text.y);
      text.layout->show_in_cairo_context(cr);
    }
    for (const auto& icon : _icons)
      if (!partShown(icon.onCard)) continue;
      else if (auto picture = iconPicture(icon.name, icon.size, icon.color)) {
        cr->set_source(picture, icon.x, icon.y);
        cr->paint();
      }
    return true;
  }

  std::vector<Text> _texts;
  std::vector<Icon> _icons;

 private:
  // The theme's icon in one colour, loaded once for all rows and kept as a surface to paint.
  static Cairo::RefPtr<Cairo::Surface> iconPicture(const std::string& name, int size, toolkit::Color color) {
    static std::map<std::tuple<std::string, int, std::uint32_t>, Cairo::RefPtr<Cairo::Surface>> cache;
    const auto key = std::make_tuple(name, size, color.argb);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() > 256) cache.clear();
    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    auto info = Gtk::IconTheme::get_default()->lookup_icon(tavik::iconThemeName(name), size, Gtk::ICON_LOOKUP_FORCE_SIZE);
    if (info) {
      Gdk::RGBA rgba;
      rgba.set_rgba(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, color.alpha() / 255.0);
      bool symbolic = false;
      try {
        pixbuf = info.load_symbolic(rgba, rgba, rgba, rgba, symbolic);
      } catch (const Glib::Error&) {
        // An icon the theme cannot load is drawn as none.
      }
    }
    Cairo::RefPtr<Cairo::Surface> picture;
    if (pixbuf)
      picture = Cairo::RefPtr<Cairo::Surface>(
          new Cairo::Surface(gdk_cairo_surface_create_from_pixbuf(pixbuf->gobj(), 1, nullptr), true));
    cache[key] = picture;
    return picture;
  }

  int _placedWidth = -1, _placedHeight = -1;
};

}  // namespace homepage::drivingschool_tab
