#include "platform/toolkit/page_stack.h"

#include <algorithm>

namespace toolkit {

PageStack::PageStack() {
  set_has_window(false);
  set_redraw_on_allocate(false);
}

PageStack::~PageStack() = default;

namespace {

void realizeTree(GtkWidget* widget, gpointer) {
  // A hidden part is not mapped with its page either.
  if (!gtk_widget_get_visible(widget)) return;
  gtk_widget_realize(widget);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), &realizeTree, nullptr);
}

}  // namespace

void PageStack::addBehind(Gtk::Widget& page) { add(page); }

void PageStack::realizeBehind(Gtk::Widget& page) {
  if (!get_realized() || !contains(page) || _front == &page) return;
  realizeTree(page.gobj(), nullptr);
}

void PageStack::setFront(Gtk::Widget& page) {
  if (!contains(page) || _front == &page) return;
  Gtk::Widget* previous = _front;
  _front = &page;
  // The new front is mapped first, so the stack never shows a frame without a page.
  page.set_child_visible(true);
  if (previous) previous->set_child_visible(false);
  // The request follows the front page; the allocation of the others stays as it was.
  queue_resize();
}

bool PageStack::contains(const Gtk::Widget& page) const {
  return std::find(_pages.begin(), _pages.end(), &page) != _pages.end();
}

GType PageStack::child_type_vfunc() const { return Gtk::Widget::get_type(); }

void PageStack::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // A callback may remove its page (destruction does).
  const std::vector<Gtk::Widget*> pages = _pages;
  for (Gtk::Widget* page : pages) callback(page->gobj(), data);
}

void PageStack::on_add(Gtk::Widget* child) {
  if (!child || contains(*child)) return;
  _pages.push_back(child);
  child->set_parent(*this);
  // Behind until it is made the front page.
  child->set_child_visible(false);
}

void PageStack::on_remove(Gtk::Widget* child) {
  auto found = std::find(_pages.begin(), _pages.end(), child);
  if (found == _pages.end()) return;
  _pages.erase(found);
  if (_front == child) _front = nullptr;
  const bool visible = child->get_visible();
  child->unparent();
  if (visible) queue_resize();
}

Gtk::SizeRequestMode PageStack::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// The front page's natural size; the largest minimum, so that no page is given less than it needs.
template <class Measure>
void PageStack::_measure(Measure measure, int& minimum, int& natural) const {
  minimum = natural = 0;
  for (Gtk::Widget* page : _pages) {
    if (!page->get_visible()) continue;
    int min = 0, nat = 0;
    measure(*page, min, nat);
    minimum = std::max(minimum, min);
    if (page == _front) natural = nat;
  }
  natural = std::max(natural, minimum);
}

void PageStack::get_preferred_width_vfunc(int& minimum, int& natural) const {
  _measure([](Gtk::Widget& page, int& min, int& nat) { page.get_preferred_width(min, nat); }, minimum, natural);
}

void PageStack::get_preferred_height_vfunc(int& minimum, int& natural) const {
  _measure([](Gtk::Widget& page, int& min, int& nat) { page.get_preferred_height(min, nat); }, minimum, natural);
}

void PageStack::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  _measure([width](Gtk::Widget& page, int& min, int& nat) { page.get_preferred_height_for_width(width, min, nat); }, minimum,
           natural);
}

void PageStack::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
  _measure([height](Gtk::Widget& page, int& min, int& nat) { page.get_preferred_width_for_height(height, min, nat); },
           minimum, natural);
}

void PageStack::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  for (Gtk::Widget* page : _pages) {
    if (!page->get_visible()) continue;
    // Measured before it is placed, as GTK asks of every child.
    int min = 0, nat = 0;
    page->get_preferred_width(min, nat);
    page->get_preferred_height_for_width(allocation.get_width(), min, nat);
    Gtk::Allocation place = allocation;
    page->size_allocate(place);
  }
}

}  // namespace toolkit
