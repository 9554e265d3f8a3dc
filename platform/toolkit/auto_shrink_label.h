// A label that shrinks its text to fit a number of lines, not below a smallest size, and past
// that cuts the last line with an ellipsis or fades it out.
#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>
#include <string>

namespace toolkit {

enum class TextOverflow { ellipsis, fade };

struct ShrinkChoice {
  double fontSize;
  // True when even the smallest size needs more lines than allowed.
  bool overflows;
};

// The largest size from `maxSize` down in steps of `step`, not below `minSize`, at which the
// text needs at most `maxLines` lines; `linesAt(size)` says how many it needs at a size.
ShrinkChoice chooseFontSize(const std::function<int(double size)>& linesAt, int maxLines, double maxSize, double minSize,
                            double step = 1.0);

class AutoShrinkLabel : public Gtk::DrawingArea {
 public:
  AutoShrinkLabel(std::string text, int maxLines, double maxFontSize, double minFontSize,
                  TextOverflow overflow = TextOverflow::ellipsis);

  void setText(std::string text);
  const std::string& text() const { return _text; }
  // The size chosen at the current width (the largest until allocated).
  double fontSize() const { return _choice.fontSize; }
  bool overflows() const { return _choice.overflows; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override;

 private:
  Glib::RefPtr<Pango::Layout> _layoutAt(double size, int width) const;
  ShrinkChoice _chooseFor(int width) const;

  std::string _text;
  int _maxLines;
  double _maxFontSize, _minFontSize;
  TextOverflow _overflow;
  ShrinkChoice _choice;
};

}  // namespace toolkit
