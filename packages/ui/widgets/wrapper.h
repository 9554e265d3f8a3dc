// Wraps a view only when a condition holds (an ink well around a tappable badge, say); else
// the very same view comes back.
#pragma once

#include <gtkmm/widget.h>

#include <functional>

namespace ui {

class Wrapper {
 public:
  using Wrap = std::function<Gtk::Widget*(Gtk::Widget& content)>;
  Wrapper(Gtk::Widget& content, Wrap wrap, bool condition)
      : _content(content), _wrap(std::move(wrap)), _condition(condition) {}

  Gtk::Widget& build() const { return _condition && _wrap ? *_wrap(_content) : _content; }

 private:
  Gtk::Widget& _content;
  Wrap _wrap;
  bool _condition;
};

}  // namespace ui
