// The exam computer's home lists its open exams as large cards in a grid.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "screens/exam_computer/exam_home_rules.h"

namespace exam_computer {

// One open exam: the student's name and the exam models, each on one line shrunk to the card.
Gtk::Widget* openExamCard(const std::string& name, const std::string& models, std::function<void()> onTap);

// The grid of open exams: cards sized by openExamGridLayout for the space it is given.
class OpenExamGrid : public Gtk::ScrolledWindow {
 public:
  explicit OpenExamGrid(std::vector<Gtk::Widget*> cards);
  const OpenExamGridLayout& layout() const { return _layout; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

 private:
  void _place();
  std::vector<Gtk::Widget*> _cards;
  Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 8};
  OpenExamGridLayout _layout;
  int _width = 0, _height = 0;
  bool _placed = false;
  async::Liveness _liveness;
};

}  // namespace exam_computer
