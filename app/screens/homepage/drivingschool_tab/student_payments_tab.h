// The sub-tab "Zahlungen": the student's balance with the school and the top-up (the balance
// card), the payments made in the app, and for each its confirmation sheet, from which the
// payment confirmation is sent to the student by mail. Everything comes from the shop the data
// provider keeps; pulling past the top reloads it.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <memory>

#include "models/models/booking.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "screens/homepage/drivingschool_tab/education_list_view.h"

namespace homepage::drivingschool_tab {

// The balance ("Offener Betrag" in the school's red, "Guthaben" in its green) and, when the shop
// offers top-ups, the button that opens the top-up page. Usable on any page.
class ShopBalanceCard : public Gtk::Box {
 public:
  // `provider` must outlive the card.
  ShopBalanceCard(provider::ApiProvider& provider, std::shared_ptr<models::V2StudentShop> shop);
};

// One payment as a list row; a press opens its confirmation sheet.
class PaymentTile : public Gtk::Button {
 public:
  PaymentTile(provider::ApiProvider& provider, std::shared_ptr<models::V2ShopPaymentEntry> payment);
  // Opens the sheet over the window, as a press does.
  void openSheet();

 private:
  provider::ApiProvider& _provider;
  std::shared_ptr<models::V2ShopPaymentEntry> _payment;
};

// What was paid, when, the receipt, the seller and the payment's id, and the button that asks
// the server to mail the confirmation. It closes once the mail went out; a failed request, or an
// answer that nothing was sent (told above the button), leaves it open to ask again.
class PaymentConfirmationSheet : public Gtk::Box {
 public:
  PaymentConfirmationSheet(provider::ApiProvider& provider, std::shared_ptr<models::V2ShopPaymentEntry> payment);

  // Asks for the mail; ignored while a request runs.
  void sendMail();
  bool busy() const { return _busy; }
  // The notice above the button after an answer that nothing was sent; empty otherwise.
  std::string notice() const { return _notice.get_visible() ? std::string(_notice.get_text()) : std::string(); }

 private:
  async::Task<void> _sendMail(async::LivenessGuard alive);
  void _showBusy();

  provider::ApiProvider& _provider;
  std::shared_ptr<models::V2ShopPaymentEntry> _payment;
  Gtk::Label _notice;
  Gtk::Button _button;
  bool _busy = false;
  async::Liveness _liveness;
};

class StudentPaymentsTab : public ProviderPage {
 public:
  // `provider` must outlive the tab.
  explicit StudentPaymentsTab(provider::ApiProvider& provider);
  bool refreshing() const { return _refreshing; }

 private:
  Gtk::Widget* _build();
  void _refresh();

  bool _refreshing = false;
  async::Liveness _liveness;
};

Gtk::Widget* makeStudentPaymentsTab(provider::ApiProvider& provider);

}  // namespace homepage::drivingschool_tab
