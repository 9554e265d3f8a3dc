// A vertical column of rows laid out in the order it is given, each at its natural height for the
// column's width. Unlike a box, a row inserted above others leaves their styles alone: GTK's style
// nodes follow a box's order, and a node moved in front of its siblings invalidates the style of
// every sibling after it and of all they hold, which for a long list of rich rows is a whole
// frame's work each time a row comes in at the top. Here the rows' style nodes stay in the order
// the rows came; only the layout follows the order asked for. Nothing in it may select rows by
// their position (`:first-child`, `:nth-child`), which would see that order.
#pragma once

#include <gtkmm/container.h>

#include <vector>

namespace toolkit {

class StyleStableColumn : public Gtk::Container {
 public:
  // `spacing` pixels stand between two shown rows.
  explicit StyleStableColumn(int spacing = 0);
  ~StyleStableColumn() override;

  // Puts `row` (managed) at `position` from the top, or at the end when it is past the last.
  void insert(Gtk::Widget& row, int position);
  // Moves a row it holds to `position`.
  void move(Gtk::Widget& row, int position);
  // The rows from the top.
  const std::vector<Gtk::Widget*>& rows() const { return _rows; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_add(Gtk::Widget* row) override;
  void on_remove(Gtk::Widget* row) override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  GType child_type_vfunc() const override;

 private:
  int _spacing;
  std::vector<Gtk::Widget*> _rows;
};

}  // namespace toolkit
