// The school's practice areas: the page that lists them, the sheet with one area's details (the
// student's access and the offers to buy), and the page on which the student buys an offer.
#pragma once

#include <gtkmm/box.h>

#include <memory>

#include "models/models/booking.h"
#include "platform/async/main_context.h"
#include "platform/toolkit/state_view.h"

namespace provider {
class ApiProvider;
}

namespace tavik {
class ShopPurchaseScaffold;
}

namespace home {

class PracticeAreas : public Gtk::Box {
 public:
  // The page over the practice areas of the student's education; `provider` must outlive it.
  explicit PracticeAreas(provider::ApiProvider& provider);

  // Opens the area's details in a sheet from the bottom of the window (rounded top corners),
  // over the window's overlay host; false when `context` stands in none. An area with a barrier
  // shows how long the student's access lasts and the shop's offers for it; choosing one closes
  // the sheet and opens its purchase over the navigator of `context`.
  static bool showPracticeAreaDetails(Gtk::Widget& context, provider::ApiProvider& provider,
                                      const std::shared_ptr<models::V2PracticeArea>& area);

 private:
  Gtk::Widget* _build();

  provider::ApiProvider& _provider;
  toolkit::StateView _view;
};

// The purchase of an offer for an area in the shop's frame, titled "Zugang kaufen": the area's
// card with the offer, the terms and the pay button. It closes (pops its route) with the
// payment's result (a std::shared_ptr<models::V2ShopPaymentResult>) when there is one.
class PracticeAreaPurchaseScreen : public Gtk::Box {
 public:
  PracticeAreaPurchaseScreen(provider::ApiProvider& provider, std::shared_ptr<models::V2PracticeArea> area,
                             std::shared_ptr<models::V2PracticeAreaOffer> offer);

  tavik::ShopPurchaseScaffold& scaffold() { return *_scaffold; }

 private:
  std::shared_ptr<models::V2PracticeArea> _area;
  std::shared_ptr<models::V2PracticeAreaOffer> _offer;
  tavik::ShopPurchaseScaffold* _scaffold = nullptr;
  async::Liveness _liveness;
};

}  // namespace home
