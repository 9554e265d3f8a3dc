// The shop's purchase pages: the frame every purchase page shares (title, content, terms, a
// pay button at the bottom, a covering progress card while paying), the terms with their
// consent, the top-up page and the desktop's pay step, which only says that paying is done in
// the app on the smartphone.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "models/models/booking.h"
#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"

namespace provider {
class ApiProvider;
}
namespace ui {
class SimpleTextField;
}

namespace tavik {

// Replaces the progress text of a purchase page while it pays.
using PayProgress = std::function<void(std::string text)>;
using PayAction = std::function<async::Task<void>(PayProgress progress)>;

// The desktop's pay step: the banner "Nur in der App möglich", and no result.
async::Task<std::shared_ptr<models::V2ShopPaymentResult>> payInShop(Gtk::Widget& context, PayProgress progress);

// The seller's terms and the consent to an early start, which the page's pay button needs.
class ShopPurchaseTerms : public Gtk::Box {
 public:
  ShopPurchaseTerms(provider::ApiProvider& provider, std::function<void(bool accepted)> onChanged);
  bool accepted() const { return _accepted; }
  void setAccepted(bool accepted);
  Gtk::CheckButton& checkBox() { return _check; }

 private:
  bool _accepted = false;
  Gtk::CheckButton _check;
  std::function<void(bool)> _onChanged;
};

class ShopPurchaseScaffold : public Gtk::Overlay {
 public:
  // `content` is managed and stands above the terms.
  ShopPurchaseScaffold(provider::ApiProvider& provider, const std::string& title, Gtk::Widget* content, std::string payLabel,
                       bool enabled, PayAction pay);

  void setPayLabel(const std::string& label);
  void setEnabled(bool enabled);
  bool busy() const { return _progress.has_value(); }
  const std::optional<std::string>& progressText() const { return _progress; }
  Gtk::Button& payButton() { return *_payButton; }
  ShopPurchaseTerms& terms() { return *_terms; }
  // Runs the pay action; a press while one runs does nothing.
  void pay();
  // The close button and the back action: blocked while paying.
  void close();

 private:
  async::Task<void> _pay(async::LivenessGuard alive);
  void _updateButton();
  void _showProgress();

  std::string _payLabel;
  bool _enabled;
  PayAction _payAction;
  std::optional<std::string> _progress;
  ShopPurchaseTerms* _terms = nullptr;
  // Managed, like every view of the page: the page itself is a managed child of its screen.
  Gtk::Button* _payButton = nullptr;
  Gtk::Widget* _cover = nullptr;
  Gtk::Label* _progressLabel = nullptr;
  async::Liveness _liveness;
};

// The top-up page: the balance, the offered amounts as chips, another amount typed in, paid
// through the shop frame. It closes with a TopUpResult once paid.
struct TopUpResult {
  double amount = 0;
  std::shared_ptr<models::V2ShopPaymentResult> result;
};

class TopUpScreen : public Gtk::Box {
 public:
  TopUpScreen(provider::ApiProvider& provider, std::shared_ptr<models::V2StudentShop> shop);

  std::optional<double> amount() const;
  bool valid() const;
  ShopPurchaseScaffold& scaffold() { return *_scaffold; }
  ui::SimpleTextField& otherAmount() { return *_field; }
  void chooseAmount(double amount);

 private:
  void _refresh();

  std::shared_ptr<models::V2StudentShop> _shop;
  std::optional<double> _chosen;
  ShopPurchaseScaffold* _scaffold = nullptr;
  ui::SimpleTextField* _field = nullptr;
  Gtk::Box* _chips = nullptr;
  Gtk::Label* _rangeMessage = nullptr;
  bool _filling = false;
  async::Liveness _liveness;
};

// Opens the top-up page over the window of `context`; once it closed with a payment, the
// banner "Guthaben aufgeladen" follows.
void showTopUpDialog(Gtk::Widget& context, provider::ApiProvider& provider, std::shared_ptr<models::V2StudentShop> shop);

}  // namespace tavik
