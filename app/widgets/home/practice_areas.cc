/*
 * Lists the education's practice areas as buttons, shows one area in a bottom sheet and lets the
 * student buy access to areas with a barrier. A press on a row leads to showPracticeAreaDetails(),
 * which puts a DetailsSheet on the overlay host; a press on an offer there closes the sheet and
 * starts the purchase from the navigator that was found when it opened. The purchase page runs the
 * payment and pops itself with the result. List and sheet each watch the provider for changes.
 */
#include "widgets/home/practice_areas.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <any>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "ui/widgets/simple_card.h"
#include "widgets/tavik/icon_frames.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/practice_area_shop.h"
#include "widgets/tavik/shop_purchase.h"
#include "widgets/tavik/shop_rules.h"
#include "widgets/tavik/simple_app_bar.h"

namespace home {

namespace {

// Wraps and aligns to the left, so a long name or address does not force the page wider. Without a
// style the label keeps the default look.
Gtk::Label* line(const std::string& text, const char* style = nullptr) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0);
  label->set_line_wrap(true);
  if (style) label->get_style_context()->add_class(style);
  return label;
}

tavik::SimpleAppBar* appBar(const std::string& title) {
  tavik::SimpleAppBarOptions options;
  options.title = line(title, "title-3");
  return Gtk::manage(new tavik::SimpleAppBar(options));
}

// The area's place icon in its frame, then its name and address.
Gtk::Widget* areaHeading(const models::V2PracticeArea& area, const char* nameStyle) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  row->pack_start(*Gtk::manage(new tavik::IconContainer(*tavik::iconImage("place", 24))), false, false);
  auto* lines = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  lines->set_valign(Gtk::ALIGN_CENTER);
  lines->pack_start(*line(area.name, nameStyle), false, false);
  if (!area.addrOrGPS.empty()) lines->pack_start(*line(area.addrOrGPS, "dim-label"), false, false);
  row->pack_start(*lines, true, true);
  return row;
}

// Takes its parameters by value: the coroutine's frame then holds the area and the offer after the
// sheet that started it is gone. The context and the provider are plain pointers and must stay
// valid while it uses them.
async::Task<void> buyFrom(Gtk::Widget* context, provider::ApiProvider* provider,
                          std::shared_ptr<models::V2PracticeArea> area, std::shared_ptr<models::V2PracticeAreaOffer> offer) {
  co_await tavik::buyPracticeAreaAccess(*context, *provider, std::move(area), std::move(offer));
}

// The sheet's content: rebuilt when the shop arrives.
class DetailsSheet : public Gtk::Box {
 public:
  DetailsSheet(Gtk::Widget& context, provider::ApiProvider& provider, std::shared_ptr<models::V2PracticeArea> area)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
        // The page that opened the sheet may be rebuilt while it shows (the shop arrives); its
        // navigator stays.
        _navigator(toolkit::Navigator::of(context)),
        _provider(provider),
        _area(std::move(area)),
        _view([this] { return _build(); }) {
    _view.watch(_provider);
    pack_start(_view, true, true);
    // The offers are the shop's: loaded once for a sheet that finds none loaded.
    if (_area->hasBarrier && !_provider.shop) async::spawn(loadShop(&_provider));
  }

 private:
  // Static and given only the provider, so the load does not touch the sheet, which may be closed
  // before it completes.
  static async::Task<void> loadShop(provider::ApiProvider* provider) { co_await provider->getV2StudentShop(); }

  Gtk::Widget* _build() {
    auto* sheet = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    sheet->pack_start(*areaHeading(*_area, "title-3"), false, false);
    // Access matters only behind a barrier; the sheet of an area without one ends with its
    // heading.
    if (!_area->hasBarrier) return sheet;
    const auto offers = tavik::practiceAreaOffers(_provider, _area->id);
    // The end of the access is derived from the same offers; no value means none. The offers are
    // listed below in both cases, so also while access is running.
    const auto validUntil = tavik::practiceAreaAccessValidUntil(offers);
    sheet->pack_start(*line(validUntil
                                ? intl::intl("Zugang gültig bis {date}", {{"date", tavik::formatAccessDate(*validUntil)}})
                                : intl::intl("Du hast noch keinen Zugang"),
                            "heading"),
                      false, false);
    for (const auto& offer : offers) {
      const std::string label = intl::intl("{days} Tage Zugang · {price}", {{"days", std::to_string(offer->daysValid)},
                                                                            {"price", tavik::formatEuro(offer->price)}});
      auto* button = Gtk::manage(new Gtk::Button(label));
      button->get_style_context()->add_class("tavik-outlined");
      toolkit::setAccessible(*button, label, ATK_ROLE_PUSH_BUTTON);
      // The handler shares ownership of the offer, so it stays valid when the shop's data is
      // replaced.
      button->signal_clicked().connect([this, offer] { _buy(offer); });
      sheet->pack_start(*button, false, false);
    }
    return sheet;
  }

  // By value: closing the sheet destroys the button whose handler holds the caller's copy.
  void _buy(std::shared_ptr<models::V2PracticeAreaOffer> offer) {
    // The purchase page opens over the page below the sheet, which closes first.
    Gtk::Widget* context = _navigator;
    // What is needed afterwards is copied to locals, because closing the sheet can destroy this
    // object; after closeDialog() no member may be read. Without a navigator the sheet closes and
    // no purchase starts.
    auto* provider = &_provider;
    auto area = _area;
    if (auto* host = toolkit::OverlayHost::of(*this)) host->closeDialog();
    if (context) async::spawn(buyFrom(context, provider, area, offer));
  }

  toolkit::Navigator* _navigator;
  provider::ApiProvider& _provider;
  std::shared_ptr<models::V2PracticeArea> _area;
  // Declared last: its builder uses the members above, so they are set up before it and destroyed
  // after it.
  toolkit::StateView _view;
};

}  // namespace

PracticeAreas::PracticeAreas(provider::ApiProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _view([this] { return _build(); }) {
  _view.watch(_provider);
  pack_start(*appBar(intl::intl("Übungsplätze")), false, false);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(_view);
  pack_start(*scroller, true, true);
  toolkit::setAccessible(*this, intl::intl("Übungsplätze"), ATK_ROLE_PANEL);
}

Gtk::Widget* PracticeAreas::_build() {
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  column->set_border_width(16);
  // Without an education the page shows an empty column under its app bar; the view watches the
  // provider and can fill it later.
  if (!_provider.education) return column;
  for (const auto& area : _provider.education->practiceAreas) {
    auto* row = Gtk::manage(new Gtk::Button());
    row->add(*areaHeading(*area, "heading"));
    toolkit::setAccessible(*row, area->name, ATK_ROLE_PUSH_BUTTON);
    // The row is the context from which the overlay host and the navigator are found. Capturing
    // the area shares its ownership, so it outlasts a change of the education's list.
    row->signal_clicked().connect([this, row, area] { showPracticeAreaDetails(*row, _provider, area); });
    column->pack_start(*row, false, false);
  }
  return column;
}

bool PracticeAreas::showPracticeAreaDetails(Gtk::Widget& context, provider::ApiProvider& provider,
                                            const std::shared_ptr<models::V2PracticeArea>& area) {
  auto* host = toolkit::OverlayHost::of(context);
  // Checked before the sheet is made, so a call that returns false leaves nothing behind.
  if (!host || !area) return false;
  auto* sheet = Gtk::manage(new DetailsSheet(context, provider, area));
  sheet->show_all();
  toolkit::DialogOptions options;
  options.accessibleName = area->name;
  options.placement = toolkit::DialogPlacement::bottomSheet;
  host->showDialog(sheet, options);
  return true;
}

// Both pointers must be set, since the card reads them at once. They are moved into the members
// first, so the body has to use _area and _offer; the parameters are empty by then.
PracticeAreaPurchaseScreen::PracticeAreaPurchaseScreen(provider::ApiProvider& provider,
                                                       std::shared_ptr<models::V2PracticeArea> area,
                                                       std::shared_ptr<models::V2PracticeAreaOffer> offer)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _area(std::move(area)), _offer(std::move(offer)) {
  // Formatted once, so the card and the pay button show the same amount.
  const std::string price = tavik::formatEuro(_offer->price);
  auto* card = Gtk::manage(new ui::SimpleCard(_area->name, {line(_offer->designation),
                                                            line(intl::intl("{days} Tage gültig ab heute",
                                                                            {{"days", std::to_string(_offer->daysValid)}})),
                                                            line(price, "heading")}));
  _scaffold = Gtk::manage(
      new tavik::ShopPurchaseScaffold(provider, intl::intl("Zugang kaufen"), card,
                                      intl::intl("{amount} bezahlen", {{"amount", price}}), true,
                                      [this, alive = _liveness.guard()](tavik::PayProgress progress) -> async::Task<void> {
                                        auto result = co_await tavik::payInShop(*this, std::move(progress));
                                        if (!result || !alive) co_return;
                                        // Only a payment with a result closes the page; without
                                        // one it stays open. The result travels in a std::any, so
                                        // whoever receives it has to cast to its exact type.
                                        if (auto* navigator = toolkit::Navigator::of(*this))
                                          navigator->pop(std::any(result));
                                      }));
  pack_start(*_scaffold, true, true);
  toolkit::setAccessible(*this, intl::intl("Zugang kaufen"), ATK_ROLE_PANEL);
  show_all();
}

}  // namespace home
