// The ticket-code sign-in (and, given the expiry date, the expired-ticket notice) on the
// sign-in backdrop, with the QR hand-off card beside the code card on wide windows.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "screens/sign_in/license_sign_in_controller.h"
#include "screens/sign_in/qr_handoff_controller.h"

namespace provider {
class ApiProvider;
}

namespace sign_in {

// The code field: only A–Z, a–z, 0–9 and "-" get in, typed input stops at 19 characters, and
// every change is formatted into groups of four with the cursor at the end.
class LicenseCodeInput : public Gtk::Box {
 public:
  LicenseCodeInput(std::function<void(std::string)> onChanged, std::function<void()> onSubmit);
  Gtk::Entry& entry() { return _entry; }
  void setText(const std::string& text);
  void setValid(bool valid);
  // A new counter value above 0 shakes the field.
  void setErrorCounter(int counter);

 private:
  static void _onInsert(GtkEditable* editable, const gchar* text, gint length, gint* position, gpointer self);
  void _onChanged();
  void _shake();

  std::function<void(std::string)> _onChangedCallback;
  Gtk::Box _badge;
  Gtk::Entry _entry;
  bool _formatting = false;
  bool _reformatted = false;
  int _errorCounter = 0;
  guint _shakeTick = 0;
  gint64 _shakeStart = 0;
};

class LicenseSignInScreen : public Gtk::Box, private LicenseSignInController::Ui {
 public:
  LicenseSignInScreen(provider::ApiProvider& provider, std::optional<std::string> expiredDate = std::nullopt);
  // A sign-in link's ticket: filled in and looked up; its confirmation page runs `beforeExchange`
  // (see TicketExchangeServices) when the holder confirms.
  LicenseSignInScreen(provider::ApiProvider& provider, std::string linkedTicket,
                      std::function<async::Task<bool>(const AuthTokenResult&)> beforeExchange);
  ~LicenseSignInScreen() override;

  LicenseSignInController& controller() { return *_controller; }
  QrHandoffController& handoff() { return *_handoff; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_map() override;
  void on_unrealize() override;

 private:
  LicenseSignInScreen(provider::ApiProvider& provider, std::optional<std::string> expiredDate,
                      std::optional<std::string> linkedTicket,
                      std::function<async::Task<bool>(const AuthTokenResult&)> beforeExchange);
  void _build();
  void _updateFromController();
  void _setQrShown(bool shown);
  void showCodeTooShort() override;
  void showLookupFailure(std::exception_ptr failure) override;
  void openConfirmation(const AuthTokenResult& result) override;

  provider::ApiProvider& _provider;
  std::optional<std::string> _expiredDate;
  std::optional<std::string> _linkedTicket;
  std::function<async::Task<bool>(const AuthTokenResult&)> _beforeExchange;
  std::unique_ptr<LicenseSignInController> _controller;
  std::unique_ptr<QrHandoffController> _handoff;
  LicenseCodeInput* _input = nullptr;
  Gtk::Widget* _qrSlot = nullptr;
  Gtk::Widget* _content = nullptr;
  bool _firstShow = true;
  bool _wide = false;
  bool _qrShown = false;
  bool _localeApplied = false;
  async::Subscription _controllerListener;
  async::Subscription _localeListener;
  async::Liveness _liveness;
};

}  // namespace sign_in
