// The appointment list's two drawn row kinds: an appointment's row (the day column and the
// card) and a month's heading. Rows come and go while the list scrolls and are used again.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/activation_keys.h"
#include "platform/toolkit/cairo_shapes.h"
#include "screens/homepage/drivingschool_tab/appointment_colors.h"
#include "screens/homepage/drivingschool_tab/drawn_view.h"

namespace homepage::drivingschool_tab {

// An appointment card's height, alone or in its row.
constexpr int kAppointmentCardHeight = 50;

// An appointment's row: the day column (the weekday above the day's number, today's in a
// filled circle; the later rows of a day keep its width and draw nothing), then the card with
// its fill and border, the icon, the title, and below it the second line and the chip. Alone
// (`cardOnly`) it is the card without the day, as the opening container holds it.
class RowView : public DrawnView {
 public:
  using Color = toolkit::Color;

  static constexpr int kDayWidth = 32, kCardX = kDayWidth + 16;

  RowView(const Glib::RefPtr<Pango::Context>& context, bool cardOnly, std::optional<Color> fill, std::optional<Color> border)
      : _context(context),
        _cardX(cardOnly ? 0 : kCardX),
        _fill(fill),
        _border(border),
        _plainRole(toolkit::accessibleRole(*this)) {
    if (cardOnly) set_size_request(-1, kAppointmentCardHeight);
  }
  // Emptied for another appointment: a row that scrolled away is used again for one that comes
  // into view, as a new widget's style costs more than the whole row.
  void reset(std::optional<Color> fill, std::optional<Color> border) {
    _texts.clear();
    _icons.clear();
    _fill = fill;
    _border = border;
    _today = false;
    _weekday = _number = _title = _second = _chip = _note = kNone;
    _activate = nullptr;
    _cardShown = true;
    updateFocusable();
    atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(gobj())), _plainRole);
  }
  using DrawnView::refresh;
  void setDay(const std::string& weekday, const std::string& number, bool today, const CardTheme& theme) {
    _today = today;
    _primary = theme.primary;
    _weekday = add(weekday, today ? theme.primary : theme.onSurface, " size=\"7500\"", false);
    _number = add(number, today ? theme.onPrimary : theme.onSurface, " size=\"12000\" weight=\"medium\"", false);
  }
  void setIcon(const std::string& icon, Color color) { _icons.push_back({icon, color, 22}); }
  void setTitle(const std::string& title, Color color, const std::string& attributes) {
    _focusRing = color;
    _title = add(title, color, attributes, true);
    _texts[_title].layout->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  void setSecond(const std::string& second, Color color) {
    _second = add(second, color, " size=\"small\"", true);
    _texts[_second].layout->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  void setChip(const std::string& chip, Color color, Color fill) {
    _chip = add(chip, color, " size=\"small\"", true);
    _chipFill = fill;
  }
  // A single muted text in place of title and second line, on no fill.
  void setNote(const std::string& note, Color color) { _note = add(note, color, {}, true); }

  // A card that opens a page: a control of its own, opened by keyboard here and by pointer
  // through the list, which takes the clicks on its rows.
  void setActivation(std::function<void()> activate) {
    _activate = std::move(activate);
    updateFocusable();
  }
  // A row not wholly in view takes no focus, so that Tab stops only at rows one can see; the
  // arrow keys bring the next one in first (the row that has the focus keeps it).
  void setInView(bool inView) {
    _inView = inView;
    updateFocusable();
  }
  bool activatable() const { return static_cast<bool>(_activate) && _cardShown; }
  void activate() {
    if (_activate) _activate();
  }
  // The card's box in the row's coordinates.
  Gdk::Rectangle cardBox() const { return {_cardX, 0, std::max(get_allocated_width() - _cardX, 1), kAppointmentCardHeight}; }
  // While the opening container stands over the card, the row draws only its day.
  void setCardShown(bool shown) {
    if (shown == _cardShown) return;
    _cardShown = shown;
    updateFocusable();
    republish();
    queue_draw();
  }

 protected:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t add(const std::string& text, Color color, const std::string& attributes, bool onCard) {
    _texts.push_back({DrawnView::text(_context, text, color, attributes), 0, 0, onCard});
    return _texts.size() - 1;
  }
  bool partShown(bool onCard) const override { return _cardShown || !onCard; }
  void updateFocusable() {
    const bool focusable = activatable() && (_inView || has_focus());
    if (focusable != get_can_focus()) set_can_focus(focusable);
  }

  void place(int width, int height) override {
    if (_weekday != kNone) {
      auto& weekday = _texts[_weekday];
      auto& number = _texts[_number];
      const int numberBox = _today ? 32 : heightOf(number.layout);
      const int top = (height - heightOf(weekday.layout) - numberBox) / 2;
      weekday.x = (kDayWidth - widthOf(weekday.layout)) / 2;
      weekday.y = top;
      _circleTop = top + heightOf(weekday.layout);
      number.x = (kDayWidth - widthOf(number.layout)) / 2;
      number.y = _circleTop + (numberBox - heightOf(number.layout)) / 2;
      if (_today) number.box = GdkRectangle{(kDayWidth - 32) / 2, _circleTop, 32, 32};
    }
    if (_note != kNone) {
      _texts[_note].x = _cardX + 12;
      _texts[_note].y = (kAppointmentCardHeight - heightOf(_texts[_note].layout)) / 2;
      return;
    }
    int x = _cardX + 12;
    if (!_icons.empty()) {
      _icons[0].x = x;
      _icons[0].y = (kAppointmentCardHeight - 22) / 2;
      x += 22 + 12;
    }
    const int textWidth = std::max(width - x - 12, 1);
    int titleHeight = 0, belowHeight = 0, chipWidth = 0;
    if (_title != kNone) {
      _texts[_title].layout->set_width(textWidth * PANGO_SCALE);
      titleHeight = heightOf(_texts[_title].layout);
    }
    if (_chip != kNone) {
      chipWidth = widthOf(_texts[_chip].layout) + 12;
      belowHeight = heightOf(_texts[_chip].layout);
    }
    if (_second != kNone) {
      auto& second = _texts[_second].layout;
      second->set_width(-1);
      const int room = std::max(textWidth - (chipWidth ? chipWidth + 6 : 0), 1);
      if (widthOf(second) > room) second->set_width(room * PANGO_SCALE);
      belowHeight = std::max(belowHeight, heightOf(second));
    }
    const int top = (kAppointmentCardHeight - titleHeight - belowHeight) / 2;
    if (_title != kNone) _texts[_title].x = x, _texts[_title].y = top;
    int belowX = x;
    if (_second != kNone) {
      auto& second = _texts[_second];
      second.x = x;
      second.y = top + titleHeight + (belowHeight - heightOf(second.layout)) / 2;
      belowX += widthOf(second.layout) + 6;
    }
    if (_chip != kNone) {
      _chipBox = {belowX, top + titleHeight, chipWidth, belowHeight};
      _texts[_chip].x = belowX + 6;
      _texts[_chip].y = top + titleHeight + (belowHeight - heightOf(_texts[_chip].layout)) / 2;
    }
  }

  void drawBehind(const Cairo::RefPtr<Cairo::Context>& cr) override {
    if (_today && _weekday != kNone) {
      toolkit::roundedRectangle(cr, (kDayWidth - 32) / 2.0, _circleTop, 32, 32, 16);
      toolkit::setSourceColor(cr, _primary);
      cr->fill();
    }
    if (!_cardShown) return;
    if (_fill) {
      const double w = get_allocated_width() - _cardX, h = kAppointmentCardHeight;
      const double inset = _border ? 0.75 : 0;
      toolkit::roundedRectangle(cr, _cardX + inset, inset, w - 2 * inset, h - 2 * inset, 8);
      toolkit::setSourceColor(cr, *_fill);
      if (_border) {
        cr->fill_preserve();
        cr->set_line_width(1.5);
        toolkit::setSourceColor(cr, *_border);
        cr->stroke();
      } else {
        cr->fill();
      }
    }
    if (_chip != kNone) {
      toolkit::roundedRectangle(cr, _chipBox.x, _chipBox.y, _chipBox.width, _chipBox.height, 8);
      toolkit::setSourceColor(cr, _chipFill);
      cr->fill();
    }
  }

  bool on_key_press_event(GdkEventKey* event) override {
    if (toolkit::activatesControl(event->keyval) && activatable()) {
      activate();
      return true;
    }
    return DrawnView::on_key_press_event(event);
  }

  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    DrawnView::on_draw(cr);
    if (has_visible_focus() && _cardShown) {
      // In the title's colour, which the card's colours are chosen to read against: the theme's
      // thin focus line vanishes on a coloured card.
      const auto box = cardBox();
      toolkit::roundedRectangle(cr, box.get_x() + 2.5, 2.5, box.get_width() - 5, kAppointmentCardHeight - 5, 6);
      toolkit::setSourceColor(cr, _focusRing);
      cr->set_line_width(2);
      cr->stroke();
    }
    return true;
  }

 private:
  Glib::RefPtr<Pango::Context> _context;
  int _cardX;
  std::optional<Color> _fill, _border;
  bool _today = false;
  Color _primary;
  Color _focusRing{0xFF1D1B20};
  int _circleTop = 0;
  std::size_t _weekday = kNone, _number = kNone, _title = kNone, _second = kNone, _chip = kNone, _note = kNone;
  std::function<void()> _activate;
  AtkRole _plainRole;
  bool _cardShown = true;
  bool _inView = true;
  Color _chipFill;
  GdkRectangle _chipBox{};
};

// A month's heading (or the open lessons'): the icon and the title on the card colour, drawn as
// the rows are.
class HeadingView : public DrawnView {
 public:
  using Color = toolkit::Color;

  HeadingView(const Glib::RefPtr<Pango::Context>& context, const std::string& icon, const std::string& title, int inset,
              const CardTheme& theme)
      : _fill(theme.cardColor), _inset(inset) {
    _icons.push_back({icon, theme.primary, 20});
    _texts.push_back({text(context, title, theme.primary, " size=\"14250\" weight=\"medium\"")});
  }

 protected:
  void place(int, int height) override {
    _icons[0].x = _inset;
    _icons[0].y = (height - 20) / 2;
    _texts[0].x = _inset + 20 + 8;
    _texts[0].y = (height - heightOf(_texts[0].layout)) / 2;
  }
  void drawBehind(const Cairo::RefPtr<Cairo::Context>& cr) override {
    toolkit::setSourceColor(cr, _fill);
    cr->paint();
  }

 private:
  Color _fill;
  int _inset;
};

}  // namespace homepage::drivingschool_tab
