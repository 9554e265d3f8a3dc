#include "widgets/calendar/tavik_appointment_cards.h"

#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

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
  if (width <= 0 || value.empty()) return 0;
  auto layout = Pango::Layout::create(cr);
  Pango::FontDescription font;
  font.set_family("sans");
  font.set_absolute_size(style.size * PANGO_SCALE);
  font.set_weight(style.weight);
  layout->set_font_description(font);
  layout->set_text(value);
  layout->set_width(int(width * PANGO_SCALE));
  layout->set_ellipsize(Pango::ELLIPSIZE_END);
  if (style.maxLines > 1) {
    layout->set_wrap(Pango::WRAP_WORD_CHAR);
    layout->set_height(-style.maxLines);
  }
  if (style.centred) layout->set_alignment(Pango::ALIGN_CENTER);
  setColor(cr, style.color);
  cr->move_to(x, y);
  layout->show_in_cairo_context(cr);
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  return h;
}

void drawIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& icon, double x, double y, int size, Color color) {
  auto theme = Gtk::IconTheme::get_default();
  if (!theme) return;
  try {
    Gtk::IconInfo info = theme->lookup_icon(tavik::iconThemeName(icon), size, Gtk::ICON_LOOKUP_FORCE_SIZE);
    if (!info) return;
    bool symbolic = false;
    const Gdk::RGBA rgba(color.toCss());
    auto pixbuf = info.load_symbolic(rgba, rgba, rgba, rgba, symbolic);
    if (!pixbuf) return;
    Gdk::Cairo::set_source_pixbuf(cr, pixbuf, x, y);
    cr->paint();
  } catch (const Glib::Error&) {
    // A theme without the icon: the card shows without it.
  }
}

}  // namespace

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
  TextStyle style{12, colors.onPrimaryContainer};
  style.centred = true;
  drawText(cr, "Mehr...", rect.x, rect.y + rect.height / 2 - 8, rect.width, style);
}

void paintTavikAppointmentCardWeek(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& rect,
                                   const TavikAppointment& appointment) {
  setColor(cr, appointment.background);
  calendar_view::roundedRectangle(cr, rect, 4);
  cr->fill();
  drawText(cr, appointment.eventName, rect.x + 3, rect.y + 2, rect.width - 6, {10, kWhite});
}

void paintTavikAppointmentCardDay(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& rect,
                                  const TavikAppointment& appointment) {
  const Color color = appointment.background;
  // The shadow: the colour at 30 %, 4 down, softened by a few widening layers.
  for (int layer = 3; layer >= 1; --layer) {
    setColor(cr, color.withAlpha(int(255 * 0.3 / 3)));
    calendar_view::roundedRectangle(cr,
                                    {rect.x - layer, rect.y + 4 - layer, rect.width + 2 * layer, rect.height + 2 * layer},
                                    12 + layer);
    cr->fill();
  }
  auto gradient = Cairo::LinearGradient::create(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
  gradient->add_color_stop_rgba(0, color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, 0.8);
  gradient->add_color_stop_rgba(1, color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, 1.0);
  cr->set_source(gradient);
  calendar_view::roundedRectangle(cr, rect, 12);
  cr->fill();

  const double pad = rect.height >= 56 ? 8 : 4;
  double x = rect.x + pad;
  if (rect.height >= 40 + 2 * pad && rect.width > 120) {
    setColor(cr, kWhite.withAlpha(51));
    calendar_view::roundedRectangle(cr, {x, rect.y + pad, 40, 40}, 8);
    cr->fill();
    drawIcon(cr, cardIcon(appointment, "event"), x + 8, rect.y + pad + 8, 24, kWhite);
    x += 48;
  }
  const double width = rect.x + rect.width - pad - x;
  double y = rect.y + pad - 2;
  const double bottom = rect.y + rect.height;
  y += drawText(cr, appointment.eventName, x, y, width, {16, kWhite, Pango::WEIGHT_BOLD});
  if (appointment.notes && y + 16 < bottom) y += drawText(cr, *appointment.notes, x, y, width, {14, kWhite.withAlpha(178)});
  if (y + 16 < bottom) {
    drawIcon(cr, "schedule", x, y + 2, 14, kWhite);
    y += drawText(cr, cardTimes(appointment), x + 18, y, width - 18, {13, kWhite});
  }
  if (appointment.location && y + 16 < bottom) {
    drawIcon(cr, "place", x, y + 2, 14, kWhite);
    drawText(cr, *appointment.location, x + 18, y, width - 18, {13, kWhite});
  }
}

void paintTavikSimpleAppointmentCard(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& rect,
                                     const TavikAppointment& appointment, const CardColors& colors, bool showLocation) {
  setColor(cr, toolkit::lerpColor(colors.card, appointment.background, 0.85));
  calendar_view::roundedRectangle(cr, rect, 8);
  cr->fill();
  double x = rect.x + 10;
  const std::string icon = cardIcon(appointment, "");
  if (!icon.empty()) {
    drawIcon(cr, icon, x, rect.y + rect.height / 2 - 11, 22, kWhite);
    x += 32;
  }
  auto local = [](const records::Instant& at) { return Glib::DateTime::create_now_local(at.micros / 1'000'000); };
  const std::string times = ui::formatTimeRange(local(appointment.from), local(appointment.to));
  const double timesWidth = 130;
  const double width = rect.x + rect.width - 10 - timesWidth - x;
  TextStyle name{16, kWhite, Pango::WEIGHT_BOLD};
  name.maxLines = 2;
  const SimpleCardLine line = simpleCardLine(appointment, showLocation);
  const double nameTop = line.kind == SimpleCardLine::Kind::none ? rect.y + rect.height / 2 - 10 : rect.y + 6;
  double y = nameTop + drawText(cr, appointment.eventName, x, nameTop, width, name);
  if (line.kind == SimpleCardLine::Kind::notes) {
    drawText(cr, line.text, x, y, width, {13, kWhite});
  } else if (line.kind == SimpleCardLine::Kind::location) {
    drawIcon(cr, "place", x, y + 1, 14, kWhite);
    drawText(cr, line.text, x + 16, y, width - 16, {14, kWhite, Pango::WEIGHT_MEDIUM});
  }
  TextStyle right{13, kWhite};
  drawText(cr, times, rect.x + rect.width - 10 - timesWidth, rect.y + rect.height / 2 - 8, timesWidth, right);
}

}  // namespace calendar
