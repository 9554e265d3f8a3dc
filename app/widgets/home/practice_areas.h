// The school's practice areas: the page that lists them, the sheet with one area's details, and
// the page on which the student buys access to an area.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <memory>

#include "models/models/booking.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/toolkit/state_view.h"

namespace provider {
class ApiProvider;
}

namespace home {

class PracticeAreas : public Gtk::Box {
 public:
  // The page over the practice areas of the student's education; `provider` must outlive it.
  explicit PracticeAreas(provider::ApiProvider& provider);

  // Opens the area's details in a sheet from the bottom of the window (rounded top corners),
  // over the window's overlay host; false when `context` stands in none.
  static bool showPracticeAreaDetails(Gtk::Widget& context, const std::shared_ptr<models::V2PracticeArea>& area);

 private:
  Gtk::Widget* _build();

  provider::ApiProvider& _provider;
  toolkit::StateView _view;
};

// The shop's payment for an offer; none when the student did not pay (cancelled or refused).
using PayForPracticeArea = std::function<async::Task<std::shared_ptr<models::V2ShopPaymentResult>>(
    std::shared_ptr<models::V2PracticeArea> area, std::shared_ptr<models::V2PracticeAreaOffer> offer)>;

// The purchase of an offer for an area, titled "Zugang kaufen": the area's card with the offer
// and the pay button. It closes (pops its route) with the payment's result when there is one.
class PracticeAreaPurchaseScreen : public Gtk::Box {
 public:
  PracticeAreaPurchaseScreen(std::shared_ptr<models::V2PracticeArea> area,
                             std::shared_ptr<models::V2PracticeAreaOffer> offer, PayForPracticeArea pay);

  Gtk::Button& payButton() { return _payButton; }
  // Pays; a press while a payment runs is not a second payment.
  void pay();

 private:
  async::Task<void> _payment(async::LivenessGuard alive);

  std::shared_ptr<models::V2PracticeArea> _area;
  std::shared_ptr<models::V2PracticeAreaOffer> _offer;
  PayForPracticeArea _payStep;
  Gtk::Button _payButton;
  bool _paying = false;
  async::Liveness _liveness;
};

}  // namespace home
