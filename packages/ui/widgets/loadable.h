// Content that can be covered while something loads: a black layer at alpha 150/255 with a
// white spinner in its centre; the content takes no pointer or keyboard input meanwhile.
#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

namespace ui {

class Loadable : public Gtk::Overlay {
 public:
  // `content` is managed.
  explicit Loadable(Gtk::Widget* content, bool loading = false);

  void setLoading(bool loading);
  bool loading() const { return _loading; }

 protected:
  bool on_focus(Gtk::DirectionType direction) override;

 private:
  Gtk::Widget* _content;
  Gtk::EventBox _layer;
  Gtk::Spinner _spinner;
  bool _loading = false;
};

}  // namespace ui
