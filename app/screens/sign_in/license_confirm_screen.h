// The second step of the ticket sign-in: greets the ticket's holder and activates the ticket on
// "Jetzt starten".
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>

#include "platform/async/subscription.h"
#include "screens/sign_in/ticket_exchange.h"

namespace provider {
class ApiProvider;
}

namespace sign_in {

class LicenseConfirmScreen : public Gtk::Box, private LicenseConfirmController::Ui {
 public:
  // `beforeExchange`: see TicketExchangeServices.
  LicenseConfirmScreen(provider::ApiProvider& provider, AuthTokenResult result,
                       std::function<async::Task<bool>(const AuthTokenResult&)> beforeExchange = {});
  LicenseConfirmController& controller() { return *_controller; }

 private:
  void openFetcher() override;
  void openLanguageChoice() override;
  void showFailure(std::exception_ptr failure) override;

  provider::ApiProvider& _provider;
  std::unique_ptr<LicenseConfirmController> _controller;
  Gtk::Widget* _start = nullptr;
  async::Subscription _listener;
};

}  // namespace sign_in
