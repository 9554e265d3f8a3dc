/*
 * Draws text at the largest font size that fits its line limit. Measuring and drawing build their
 * Pango layouts through the same helper, so line breaks agree for the same size and width. Height
 * requests choose a size for the width asked about, while allocation stores the choice that
 * drawing then uses. Text that is too long even at the smallest size is cut by ellipsis or fade.
 */
#include "platform/toolkit/auto_shrink_label.h"

#include <cairomm/context.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/cairo_group.h"

namespace toolkit {

// With sizes 20 down to 13 and a step of 3, it tries 20, 17, 14 and then 13, as the last step is
// clamped to the minimum. `step` must be above zero, or the size would never fall.
ShrinkChoice chooseFontSize(const std::function<int(double size)>& linesAt, int maxLines, double maxSize, double minSize,
                            double step) {
  maxLines = std::max(maxLines, 1);
  minSize = std::min(minSize, maxSize);
  double size = maxSize;
  while (size > minSize && linesAt(size) > maxLines) size = std::max(size - step, minSize);
  return {size, linesAt(size) > maxLines};
}

AutoShrinkLabel::AutoShrinkLabel(std::string text, int maxLines, double maxFontSize, double minFontSize,
                                 TextOverflow overflow)
    : _text(std::move(text)),
      _maxLines(std::max(maxLines, 1)),
      _maxFontSize(maxFontSize),
      _minFontSize(minFontSize),
      _overflow(overflow),
      _choice{maxFontSize, false} {
  // A drawing area has no text that ATK could read, so the name and role are set by hand.
  setAccessible(*this, _text, ATK_ROLE_LABEL);
}

void AutoShrinkLabel::setText(std::string text) {
  _text = std::move(text);
  setAccessibleName(*this, _text);
  // The new allocation that follows chooses the font size again for the new text.
  queue_resize();
}

Glib::RefPtr<Pango::Layout> AutoShrinkLabel::_layoutAt(double size, int width) const {
  auto layout = const_cast<AutoShrinkLabel*>(this)->create_pango_layout(_text);
  auto font = get_style_context()->get_font();
  font.set_size(int(std::lround(size * PANGO_SCALE)));
  layout->set_font_description(font);
  layout->set_wrap(Pango::WRAP_WORD_CHAR);
  // Without a width the layout doesn't wrap, and only line breaks in the text itself start new
  // lines.
  if (width > 0) layout->set_width(width * PANGO_SCALE);
  return layout;
}

ShrinkChoice AutoShrinkLabel::_chooseFor(int width) const {
  return chooseFontSize([&](double size) { return _layoutAt(size, width)->get_line_count(); }, _maxLines, _maxFontSize,
                        _minFontSize);
}

Gtk::SizeRequestMode AutoShrinkLabel::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void AutoShrinkLabel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int width = 0, height = 0;
  _layoutAt(_maxFontSize, -1)->get_pixel_size(width, height);
  // A minimum of 1 lets a parent squeeze the label, which then wraps and shrinks; the natural
  // width is that of the unwrapped text at the largest size.
  minimum = 1;
  natural = width;
}

void AutoShrinkLabel::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  auto choice = _chooseFor(width);
  auto layout = _layoutAt(choice.fontSize, width);
  // Lines past the limit add no height, so overflowing text doesn't make the label taller.
  const int lines = std::min(layout->get_line_count(), _maxLines);
  int height = 0;
  for (int i = 0; i < lines; ++i) {
    Pango::Rectangle ink, logical;
    layout->get_line(i)->get_pixel_extents(ink, logical);
    height += logical.get_height();
  }
  minimum = natural = std::max(height, 1);
}

void AutoShrinkLabel::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // Before the first real allocation the width is at most 1, which would wrap nearly every
  // character, so 200 pixels are assumed.
  get_preferred_height_for_width_vfunc(get_allocated_width() > 1 ? get_allocated_width() : 200, minimum, natural);
}

void AutoShrinkLabel::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  _choice = _chooseFor(allocation.get_width());
}

bool AutoShrinkLabel::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  auto layout = _layoutAt(_choice.fontSize, width);
  if (_choice.overflows && _overflow == TextOverflow::ellipsis) {
    layout->set_height(-_maxLines);  // negative: a number of lines
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  auto color = get_style_context()->get_color(get_state_flags());
  context->rectangle(0, 0, width, height);
  // In fade mode the layout still holds the lines past the limit; the clip keeps them from being
  // drawn below the label.
  context->clip();
  if (_choice.overflows && _overflow == TextOverflow::fade) {
    // Wrapped text fades out downwards over the last line shown, as if it went on below.
    context->push_group();
    context->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha());
    layout->show_in_cairo_context(context);
    auto text = popGroup(context);
    Pango::Rectangle ink, logical;
    layout->get_line(std::min(layout->get_line_count(), _maxLines) - 1)->get_pixel_extents(ink, logical);
    const double lastLineTop = std::max(0, height - logical.get_height());
    auto mask = Cairo::LinearGradient::create(0, lastLineTop, 0, height);
    mask->add_color_stop_rgba(0.0, 0, 0, 0, 1);
    mask->add_color_stop_rgba(1.0, 0, 0, 0, 0);
    context->set_source(text);
    context->rectangle(0, 0, width, lastLineTop);
    context->fill();
    context->rectangle(0, lastLineTop, width, height - lastLineTop);
    // The gradient stays opaque above its start, so without this clip the mask would paint the
    // upper lines a second time and thicken their smoothed edges.
    context->clip();
    context->mask(mask);
    return true;
  }
  context->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha());
  layout->show_in_cairo_context(context);
  return true;
}

}  // namespace toolkit
