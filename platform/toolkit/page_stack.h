// Pages on top of one another in one place: every page is measured and laid out at the stack's
// size, but only the front page is mapped, so only it is drawn and takes input. A page moved to
// the front costs a map and a paint, not a build and a layout.
#pragma once

#include <gtkmm/container.h>

#include <vector>

namespace toolkit {

class PageStack : public Gtk::Container {
 public:
  PageStack();
  ~PageStack() override;

  // Adds a page behind the front one (hidden).
  void addBehind(Gtk::Widget& page);
  // Gives a page behind (already added) and everything in it their windows now, while it waits,
  // so that its first frame in front only maps them. Nothing when the stack has no window yet.
  void realizeBehind(Gtk::Widget& page);
  // Makes `page` (already added) the front page; the former front page goes behind.
  void setFront(Gtk::Widget& page);
  Gtk::Widget* front() const { return _front; }
  bool contains(const Gtk::Widget& page) const;
  const std::vector<Gtk::Widget*>& pages() const { return _pages; }

 protected:
  GType child_type_vfunc() const override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  template <class Measure>
  void _measure(Measure measure, int& minimum, int& natural) const;

  std::vector<Gtk::Widget*> _pages;
  Gtk::Widget* _front = nullptr;
};

}  // namespace toolkit
