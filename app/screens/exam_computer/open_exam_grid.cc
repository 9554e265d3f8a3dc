#include "screens/exam_computer/open_exam_grid.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <pangomm/attrlist.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/toolkit/accessibility.h"

namespace exam_computer {

namespace {

// One line of a card: one line of text, its font shrunk until it fits the card's width.
class CardLine : public Gtk::Label {
 public:
  CardLine(const std::string& text, const char* style, int fontSize, double lineHeight)
      : Gtk::Label(text), _fontSize(fontSize), _lineHeight(lineHeight) {
    get_style_context()->add_class(style);
    set_xalign(0);
    set_single_line_mode(true);
    toolkit::setAccessibleName(*this, text);
    _apply(fontSize);
  }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    Gtk::Label::get_preferred_width_vfunc(minimum, natural);
    minimum = 0;
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    minimum = natural = static_cast<int>(_fontSize * _lineHeight);
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    Gtk::Label::on_size_allocate(allocation);
    // Shrinks the text (never grows it beyond its size) to the allocated width.
    int size = _fontSize;
    auto layout = create_pango_layout(get_text());
    while (size > 6) {
      Pango::FontDescription font = get_pango_context()->get_font_description();
      font.set_absolute_size(size * PANGO_SCALE);
      layout->set_font_description(font);
      int w = 0, h = 0;
      layout->get_pixel_size(w, h);
      if (w <= allocation.get_width()) break;
      --size;
    }
    // Only ever shrinks, so it settles after one pass.
    if (size < _shown) _apply(size);
  }

 private:
  void _apply(int size) {
    _shown = size;
    Pango::AttrList attributes;
    auto font = Pango::Attribute::create_attr_size_absolute(size * PANGO_SCALE);
    attributes.insert(font);
    set_attributes(attributes);
  }
  int _fontSize;
  double _lineHeight;
  int _shown = 0;
};

}  // namespace

Gtk::Widget* openExamCard(const std::string& name, const std::string& models, std::function<void()> onTap) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("exam-card");
  toolkit::setAccessibleName(*button, name);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  column->pack_start(*Gtk::manage(new CardLine(name, "exam-card-name", 30, 1.4)), false, false);
  column->pack_start(*Gtk::manage(new CardLine(models, "exam-card-models", 25, 1.2)), false, false);
  column->set_valign(Gtk::ALIGN_CENTER);
  button->add(*column);
  button->signal_clicked().connect(std::move(onTap));
  return button;
}

OpenExamGrid::OpenExamGrid(std::vector<Gtk::Widget*> cards) : _cards(std::move(cards)) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_NEVER);
  set_margin_start(16);
  set_margin_end(16);
  set_margin_top(24);
  set_margin_bottom(24);
  _column.set_halign(Gtk::ALIGN_CENTER);
  _column.set_valign(Gtk::ALIGN_CENTER);
  add(_column);
  set_vexpand(true);
}

void OpenExamGrid::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // The grid takes what the page leaves it, but never less than one card's lines: on a short
  // window the logo and the manual button would otherwise share the height and cut the card.
  minimum = 0;
  for (auto* card : _cards) {
    int cardMinimum = 0, cardNatural = 0;
    card->get_preferred_height(cardMinimum, cardNatural);
    minimum = std::max(minimum, cardMinimum);
  }
  natural = minimum;
}

void OpenExamGrid::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::ScrolledWindow::on_size_allocate(allocation);
  // A hidden page gets no real size; and only a new layout rebuilds the rows, so that the
  // grid never keeps re-laying itself out.
  if (allocation.get_width() <= 1 || allocation.get_height() <= 1) return;
  if (allocation.get_width() == _width && allocation.get_height() == _height) return;
  _width = allocation.get_width();
  _height = allocation.get_height();
  const auto next = openExamGridLayout(_width, _height, static_cast<int>(_cards.size()));
  if (_placed && next.columns == _layout.columns && std::abs(next.cardWidth - _layout.cardWidth) < 0.5 &&
      next.scrolls == _layout.scrolls)
    return;
  _placed = true;
  _layout = next;
  // The home rebuilds (and drops) its grid whenever the provider changes.
  async::post(_liveness.guard(), [this] { _place(); });
}

void OpenExamGrid::_place() {
  for (auto* row : _column.get_children()) {
    auto* box = dynamic_cast<Gtk::Box*>(row);
    for (auto* card : box->get_children()) box->remove(*card);
    _column.remove(*row);
    delete row;
  }
  const int width = static_cast<int>(_layout.cardWidth);
  const int height = static_cast<int>(_layout.cardWidth * kCardRatio);
  Gtk::Box* row = nullptr;
  for (std::size_t i = 0; i < _cards.size(); ++i) {
    if (i % static_cast<std::size_t>(_layout.columns) == 0) {
      row = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8);
      _column.pack_start(*row, false, false);
    }
    _cards[i]->set_size_request(width, height);
    row->pack_start(*_cards[i], false, false);
  }
  set_policy(Gtk::POLICY_NEVER, _layout.scrolls ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER);
  show_all();
}

}  // namespace exam_computer
