// Makes the home-page destination (tab) that a page belongs to known to every view inside it.
#pragma once

#include <gtkmm/bin.h>

#include "screens/homepage/home_destinations.h"

namespace homepage {

class DestinationProvider : public Gtk::Bin {
 public:
  DestinationProvider(Destination destination, Gtk::Widget& page);

  const Destination& destination() const { return _destination; }

  // The destination enclosing `widget`; throws std::logic_error when no destination does.
  static const Destination& of(Gtk::Widget& widget);
  static const Destination* maybeOf(Gtk::Widget& widget);

 private:
  Destination _destination;
};

}  // namespace homepage
