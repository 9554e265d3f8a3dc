// The driving-school contact page: logo, contact tiles, social accounts, opening times (the
// server's HTML through the allow-list converter, never a web engine), map and the group's
// other locations; in maker mode the maker's card with its opening hours and badge.
#pragma once

#include <gtkmm/box.h>

#include "platform/toolkit/state_view.h"

namespace provider {
class ApiProvider;
}

namespace homepage::settings_tab {

class DrivingSchoolInfoScreen : public Gtk::Box {
 public:
  // `provider` must outlive the page; it is rebuilt whenever the provider changes.
  DrivingSchoolInfoScreen(provider::ApiProvider& provider, bool makerMode);
  bool makerMode() const { return _makerMode; }

 private:
  Gtk::Widget* _build();

  provider::ApiProvider& _provider;
  bool _makerMode;
  toolkit::StateView _view;
};

Gtk::Widget* makeDrivingSchoolInfoScreen(provider::ApiProvider& provider, bool makerMode);

}  // namespace homepage::settings_tab
