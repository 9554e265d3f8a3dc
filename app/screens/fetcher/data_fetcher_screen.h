// The first route: the sign-in backdrop with a progress indicator while the data fetcher's road
// decides where the user goes.
#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

#include "screens/fetcher/data_fetcher_controller.h"

namespace provider {
class ApiProvider;
}

namespace fetcher {

class DataFetcherScreen : public Gtk::Box {
 public:
  DataFetcherScreen(provider::ApiProvider& provider, std::optional<std::string> ticket = std::nullopt,
                    std::optional<FetcherServices> services = std::nullopt);
  ~DataFetcherScreen() override;

 protected:
  void on_map() override;

 private:
  class ScreenUi;
  std::shared_ptr<ScreenUi> _ui;
  std::shared_ptr<DataFetcherController> _controller;
};

// The pages of the sign-in road on the root navigator's routes (intro, sign-in, fetcher and
// the fetcher of a sign-in link).
void registerSignInPages(provider::ApiProvider& provider);

}  // namespace fetcher
