/*
 * Paints calendar entries straight onto a Cairo context, one function for each look, plus the box
 * for entries that do not fit. Text colours are not fixed: they are tested for contrast against
 * the fill, and since contrast is measured on opaque colours, shownOver first blends a translucent
 * one with what lies below it. The day and simple cards stack their texts by adding the height
 * that drawText returned for the one above. Between paints only the finished icon surfaces and the
 * measured width of "Mehr..." are kept.
 */
#include "widgets/calendar/tavik_appointment_cards.h"

#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "frame/theme.h"

#include "platform/calendar_view/calendar_view.h"
#include "ui/format/formats.h"
#include "widgets/calendar/tavik_calendar_rules.h"
#include "widgets/tavik/material_icons.h"

namespace calendar {

namespace {

using calendar_view::Rect;
using toolkit::Color;

constexpr Color kWhite{0xFFFFFFFF};

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, Color color) {
  cr->set_source_rgba(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, color.opacity());
}

struct TextStyle {
  double size = 12;
  Color color = kWhite;
  Pango::Weight weight = Pango::WEIGHT_NORMAL;
  int maxLines = 1;
  bool centred = false;
};

// Draws `value` at most `width` wide and `maxLines` high, ended by an ellipsis; returns its height.
double drawText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& value, double x, double y, double width,
                const TextStyle& style) {
  // Nothing drawn counts as height 0, so a caller adding the result to its y leaves no gap.
  if (width <= 0 || value.empty()) return 0;
  calendar_view::TextStyle look;
  look.size = style.size;
  look.weight = int(style.weight);
  look.maxLines = style.maxLines;
  look.centred = style.centred;
  auto layout = calendar_view::laidOutText(cr, value, width, look);
  setColor(cr, style.color);
  cr->move_to(x, y);
  layout->show_in_cairo_context(cr);
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  return h;
}

// The theme's icon in one colour, loaded once and kept as a surface: each frame paints many.
Cairo::RefPtr<Cairo::Surface> iconPicture(const std::string& icon, int size, Color color) {
  static std::map<std::tuple<std::string, int, std::uint32_t>, Cairo::RefPtr<Cairo::Surface>> kept;
  const auto key = std::make_tuple(icon, size, color.argb);
  if (auto found = kept.find(key); found != kept.end()) return found->second;
  // With 257 pictures kept, the next new one empties the whole map. Surfaces are reference
  // counted, so one that a caller still holds survives this.
  if (kept.size() > 256) kept.clear();
  Cairo::RefPtr<Cairo::Surface> picture;
  auto theme = Gtk::IconTheme::get_default();
  try {
    Gtk::IconInfo info = theme ? theme->lookup_icon(tavik::iconThemeName(icon), size, Gtk::ICON_LOOKUP_FORCE_SIZE)
                               : Gtk::IconInfo();
    if (info) {
      bool symbolic = false;
      // One colour serves for all four that a symbolic icon can use (foreground, success, warning,
      // error). An icon that is not symbolic keeps its own colours.
      const Gdk::RGBA rgba(color.toCss());
      // The new surface arrives with a reference; the closing `true` makes the wrapper take that
      // one over instead of adding another, which would leak the surface.
      if (auto pixbuf = info.load_symbolic(rgba, rgba, rgba, rgba, symbolic))
        picture = Cairo::RefPtr<Cairo::Surface>(
            new Cairo::Surface(gdk_cairo_surface_create_from_pixbuf(pixbuf->gobj(), 1, nullptr), true));
    }
  } catch (const Glib::Error&) {
    // A theme without the icon: the card shows without it.
  }
  // A failed lookup is kept too, as a null picture, so a missing icon is not searched for again in
  // every frame.
  kept[key] = picture;
  return picture;
}

void drawIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& icon, double x, double y, int size, Color color) {
  if (auto picture = iconPicture(icon, size, color)) {
    cr->set_source(picture, x, y);
    cr->paint();
  }
}

// Ignores the alpha of both colours, so a translucent one must be blended before it comes here, as
// readsOnAll does with the text.
double contrast(Color a, Color b) { return frame::contrastRatio(a.withAlpha(255), b.withAlpha(255)); }

bool readsOnAll(Color text, const std::vector<Color>& fills) {
  for (const Color& fill : fills)
    if (contrast(shownOver(text, fill), fill) < 4.5) return false;
  return true;
}

}  // namespace

// Blends by the fill's opacity: black at alpha 51 (0.2) over white gives 204 in each channel. The
// result is opaque.
Color shownOver(Color fill, Color under) {
  return toolkit::lerpColor(under.withAlpha(255), fill.withAlpha(255), fill.opacity());
}

// Alpha 204 is the 0.8 of the first gradient stop in paintTavikAppointmentCardDay. Change both
// together, or the ink is tested against a fill that is not drawn. The light end stays first,
// because readableTextOn takes its shade from the first fill.
std::vector<Color> dayCardFills(Color entry) { return {shownOver(entry.withAlpha(204), kWhite), entry.withAlpha(255)}; }

Color readableTextOn(const std::vector<Color>& fills) {
  if (fills.empty() || readsOnAll(kWhite, fills)) return kWhite;
  // A dark shade of the entry's own colour, as the appointment cards choose theirs.
  for (double t = 0.6; t < 1.0; t += 0.05) {
    // At t = 0.6 a channel of 200 falls to 80, and each round goes 0.05 nearer to black, so the
    // lightest shade tried that reads wins. The black after the loop is returned untested.
    const Color shade = toolkit::lerpColor(fills.front().withAlpha(255), Color(0xFF000000), t);
    if (readsOnAll(shade, fills)) return shade;
  }
  return Color(0xFF000000);
}

// Tries alpha 178, 190, 202 and so on up to 250, so the first that passes is the faintest. If none
// does, the text keeps its full strength.
Color dimmedTextOn(Color text, const std::vector<Color>& fills) {
  for (int alpha = 178; alpha < 255; alpha += 12)
    if (readsOnAll(text.withAlpha(alpha), fills)) return text.withAlpha(alpha);
  return text.withAlpha(255);
}

// Measured once, on a throwaway 1x1 surface, as laying out text needs a context but no window. The
// words and size 12 must match what paintMoreRegion draws; -1 sets no width limit.
double moreRegionWidth() {
  static const double width = [] {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1, 1);
    auto cr = Cairo::Context::create(surface);
    calendar_view::TextStyle style;
    style.size = 12;
    int w = 0, h = 0;
    calendar_view::laidOutText(cr, "Mehr...", -1, style)->get_pixel_size(w, h);
    return double(w) + 8;
  }();
  return width;
}

// An entry carrying several of these shows the first in this order. The day card's fallback keeps
// its icon box filled, while the simple card tests for an empty result and leaves the icon out.
std::string cardIcon(const TavikAppointment& appointment, const std::string& fallback) {
  if (appointment.courseLesson) return "book";
  if (appointment.drivingLesson) return "school";
  if (appointment.examList) return "question_mark";
  return fallback;
}

void paintMoreRegion(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& rect, const CardColors& colors) {
  setColor(cr, colors.primaryContainer.withAlpha(int(255 * 0.8 * colors.primaryContainer.opacity())));
  calendar_view::roundedRectangle(cr, rect, 4);
  cr->fill();
  const Color fill = colors.primaryContainer.withAlpha(int(255 * 0.8 * colors.primaryContainer.opacity()));
  const Color shown = shownOver(fill, colors.card);
  TextStyle style{12,
                  contrast(colors.onPrimaryContainer, shown) >= 4.5 ? colors.onPrimaryContainer : readableTextOn({shown})};
  style.centred = true;
  drawText(cr, "Mehr...", rect.x, rect.y + rect.height / 2 - 8, rect.width, style);
}

void paintTavikAppointmentCardWeek(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& rect,
                                   const TavikAppointment& appointment) {
  setColor(cr, appointment.background);
  calendar_view::roundedRectangle(cr, rect, 4);
  cr->fill();
  drawText(cr, appointment.eventName, rect.x + 3, rect.y + 2, rect.width - 6,
           {10, readableTextOn({appointment.background.withAlpha(255)})});
}

void paintTavikAppointmentCardDay(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& rect,
                                  const TavikAppointment& appointment) {
  const Color color = appointment.background;
  const std::vector<Color> fills = dayCardFills(color);
  const Color ink = readableTextOn(fills);
  // The shadow: the colour at 30 %, 4 down, softened by a few widening layers.
  for (int layer = 3; layer >= 1; --layer) {
    // Each layer has alpha 25 (255 * 0.3 / 3, cut to a whole number). Where all three overlap they
    // add up to about 27 %; at the rim only one shows, which softens the edge.
    setColor(cr, color.withAlpha(int(255 * 0.3 / 3)));
    calendar_view::roundedRectangle(cr,
                                    {rect.x - layer, rect.y + 4 - layer, rect.width + 2 * layer, rect.height + 2 * layer},
                                    12 + layer);
    cr->fill();
  }
  auto gradient = Cairo::LinearGradient::create(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
  gradient->add_color_stop_rgba(0, color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, 0.8);
  gradient->add_color_stop_rgba(1, color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, 1.0);
  // The gradient over white in either theme: over the dark page its light end turned so dark
  // that no text colour read on both of its ends.
  setColor(cr, kWhite);
  calendar_view::roundedRectangle(cr, rect, 12);
  cr->fill();
  cr->set_source(gradient);
  // fill() uses up the path, so the rectangle has to be laid out again for the gradient.
  calendar_view::roundedRectangle(cr, rect, 12);
  cr->fill();

  // At 56 px the padding is 8 and the icon box needs 40 + 16 = 56, so it just fits. At 55 the
  // padding drops to 4 and the box needs 48; below 48 it is left out.
  const double pad = rect.height >= 56 ? 8 : 4;
  double x = rect.x + pad;
  if (rect.height >= 40 + 2 * pad && rect.width > 120) {
    setColor(cr, ink.withAlpha(51));
    calendar_view::roundedRectangle(cr, {x, rect.y + pad, 40, 40}, 8);
    cr->fill();
    drawIcon(cr, cardIcon(appointment, "event"), x + 8, rect.y + pad + 8, 24, ink);
    x += 48;
  }
  const double width = rect.x + rect.width - pad - x;
  double y = rect.y + pad - 2;
  const double bottom = rect.y + rect.height;
  // The name is drawn whatever the height. Notes, times and location each need more than 16 px
  // below y, so a low card loses the last of them first.
  y += drawText(cr, appointment.eventName, x, y, width, {16, ink, Pango::WEIGHT_BOLD});
  if (appointment.notes && y + 16 < bottom)
    y += drawText(cr, *appointment.notes, x, y, width, {14, dimmedTextOn(ink, fills)});
  if (y + 16 < bottom) {
    drawIcon(cr, "schedule", x, y + 2, 14, ink);
    y += drawText(cr, cardTimes(appointment), x + 18, y, width - 18, {13, ink});
  }
  if (appointment.location && y + 16 < bottom) {
    drawIcon(cr, "place", x, y + 2, 14, ink);
    drawText(cr, *appointment.location, x + 18, y, width - 18, {13, ink});
  }
}

void paintTavikSimpleAppointmentCard(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& rect,
                                     const TavikAppointment& appointment, const CardColors& colors, bool showLocation) {
  // Over a white card an entry channel of 0 becomes about 38. The ink is chosen against this
  // blend, not against the entry's raw colour.
  const Color fill = toolkit::lerpColor(colors.card, appointment.background, 0.85);
  const Color ink = readableTextOn({fill.withAlpha(255)});
  setColor(cr, fill);
  calendar_view::roundedRectangle(cr, rect, 8);
  cr->fill();
  double x = rect.x + 10;
  const std::string icon = cardIcon(appointment, "");
  if (!icon.empty()) {
    drawIcon(cr, icon, x, rect.y + rect.height / 2 - 11, 22, ink);
    x += 32;
  }
  // Given an argument, create_now_local reads Unix seconds rather than the present time, so the
  // microseconds are divided down and the fraction dropped.
  auto local = [](const records::Instant& at) { return Glib::DateTime::create_now_local(at.micros / 1'000'000); };
  const std::string times = ui::formatTimeRange(local(appointment.from), local(appointment.to));
  const double timesWidth = 130;
  // The times keep a fixed column at the right and the name gets the rest: in a 360 px card at 0
  // with an icon, x is 42, which leaves 360 - 10 - 130 - 42 = 178.
  const double width = rect.x + rect.width - 10 - timesWidth - x;
  TextStyle name{16, ink, Pango::WEIGHT_BOLD};
  name.maxLines = 2;
  const SimpleCardLine line = simpleCardLine(appointment, showLocation);
  // A name alone starts near the middle; with a second line it moves to the top. That line starts
  // below the name's measured height, so a name of two lines pushes it down.
  const double nameTop = line.kind == SimpleCardLine::Kind::none ? rect.y + rect.height / 2 - 10 : rect.y + 6;
  double y = nameTop + drawText(cr, appointment.eventName, x, nameTop, width, name);
  if (line.kind == SimpleCardLine::Kind::notes) {
    drawText(cr, line.text, x, y, width, {13, ink});
  } else if (line.kind == SimpleCardLine::Kind::location) {
    drawIcon(cr, "place", x, y + 1, 14, ink);
    drawText(cr, line.text, x + 16, y, width - 16, {14, ink, Pango::WEIGHT_MEDIUM});
  }
  TextStyle right{13, ink};
  drawText(cr, times, rect.x + rect.width - 10 - timesWidth, rect.y + rect.height / 2 - 8, timesWidth, right);
}

}  // namespace calendar
