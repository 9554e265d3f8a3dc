// The program's own root shown in a harness window and led to the home page, its learning and
// logbook tabs standing in as plain labels: for window tests of the other tabs against the local
// platform server.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include "frame/routes.h"
#include "frame/tavik_app.h"
#include "screens/fetcher/data_fetcher_screen.h"
#include "screens/homepage/home_page_screen.h"
#include "ui_harness.h"

namespace ui_test {

inline void showHomePage(UiHarness& h, provider::ApiProvider& provider) {
  fetcher::registerSignInPages(provider);
  homepage::registerHomePage(provider, [] {
    homepage::HomePageServices services;
    services.pages.learning = [] { return Gtk::manage(new Gtk::Label("Lernseite")); };
    services.pages.logbook = [] { return Gtk::manage(new Gtk::Label("Fahrtenbuchseite")); };
    return services;
  });
  h.show(*Gtk::manage(new frame::TavikApp()));
  ASSERT_TRUE(h.waitUntil(
      [] {
        return frame::TavikApp::navigator().routeNames().front() == frame::routeName(frame::NavigationRoute::homepage) &&
               !frame::TavikApp::navigator().isTransitioning();
      },
      20000));
}

}  // namespace ui_test
