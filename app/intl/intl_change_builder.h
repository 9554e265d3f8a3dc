// A view that rebuilds its content in every language the locale stream delivers; the app's
// root view is built this way.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>

#include "intl/locale.h"
#include "platform/async/subscription.h"

namespace intl {

class IntlChangeBuilder : public Gtk::Box {
 public:
  // Returns the content for a locale; the view owns it until the next build.
  using Builder = std::function<std::unique_ptr<Gtk::Widget>(Gtk::Widget& context, const Locale& locale)>;

  // Builds with the current locale at once, then once more for every locale the stream
  // delivers (the latest one again first), also when it equals the previous one.
  explicit IntlChangeBuilder(Builder builder);

 private:
  void build(const Locale& locale);

  Builder _builder;
  std::unique_ptr<Gtk::Widget> _content;
  async::Subscription _subscription;
};

}  // namespace intl
