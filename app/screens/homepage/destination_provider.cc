/*
 * Wraps a page in a container that carries its destination; a view finds it by walking up its
 * parents, so the nearest enclosing provider wins and a widget outside any provider finds none.
 */
#include "screens/homepage/destination_provider.h"

#include <stdexcept>

namespace homepage {

DestinationProvider::DestinationProvider(Destination destination, Gtk::Widget& page) : _destination(std::move(destination)) {
  add(page);
  page.show();
}

const Destination* DestinationProvider::maybeOf(Gtk::Widget& widget) {
  for (Gtk::Widget* at = &widget; at; at = at->get_parent())
    if (auto* provider = dynamic_cast<DestinationProvider*>(at)) return &provider->_destination;
  return nullptr;
}

const Destination& DestinationProvider::of(Gtk::Widget& widget) {
  if (const auto* destination = maybeOf(widget)) return *destination;
  throw std::logic_error("no home-page destination encloses this view");
}

}  // namespace homepage
