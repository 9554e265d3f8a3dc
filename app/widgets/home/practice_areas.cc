#include "widgets/home/practice_areas.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "ui/format/formats.h"
#include "ui/widgets/simple_card.h"
#include "widgets/tavik/simple_app_bar.h"

namespace home {

namespace {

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
  if (!_provider.education) return column;
  for (const auto& area : _provider.education->practiceAreas) {
    auto* row = Gtk::manage(new Gtk::Button());
    auto* lines = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    lines->pack_start(*line(area->name, "heading"), false, false);
    lines->pack_start(*line(area->addrOrGPS, "dim-label"), false, false);
    row->add(*lines);
    toolkit::setAccessible(*row, area->name, ATK_ROLE_PUSH_BUTTON);
    row->signal_clicked().connect([row, area] { showPracticeAreaDetails(*row, area); });
    column->pack_start(*row, false, false);
  }
  return column;
}

bool PracticeAreas::showPracticeAreaDetails(Gtk::Widget& context, const std::shared_ptr<models::V2PracticeArea>& area) {
  auto* host = toolkit::OverlayHost::of(context);
  if (!host || !area) return false;
  auto* sheet = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  sheet->pack_start(*line(area->name, "title-3"), false, false);
  sheet->pack_start(*line(area->addrOrGPS), false, false);
  sheet->show_all();
  toolkit::DialogOptions options;
  options.accessibleName = area->name;
  options.placement = toolkit::DialogPlacement::bottomSheet;
  host->showDialog(sheet, options);
  return true;
}

PracticeAreaPurchaseScreen::PracticeAreaPurchaseScreen(std::shared_ptr<models::V2PracticeArea> area,
                                                       std::shared_ptr<models::V2PracticeAreaOffer> offer,
                                                       PayForPracticeArea pay)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _area(std::move(area)), _offer(std::move(offer)), _payStep(std::move(pay)) {
  pack_start(*appBar(intl::intl("Zugang kaufen")), false, false);
  auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
  body->set_border_width(16);
  const std::string price = ui::formatEuro(_offer->price);
  auto* card = Gtk::manage(new ui::SimpleCard(_area->name, {line(_offer->designation),
                                                            line(intl::intl("{days} Tage gültig ab heute",
                                                                            {{"days", std::to_string(_offer->daysValid)}})),
                                                            line(price, "heading")}));
  body->pack_start(*card, false, false);
  const std::string label = intl::intl("{amount} bezahlen", {{"amount", price}});
  _payButton.set_label(label);
  _payButton.get_style_context()->add_class("suggested-action");
  toolkit::setAccessible(_payButton, label, ATK_ROLE_PUSH_BUTTON);
  _payButton.signal_clicked().connect([this] { this->pay(); });
  body->pack_end(_payButton, false, false);
  pack_start(*body, true, true);
  toolkit::setAccessible(*this, intl::intl("Zugang kaufen"), ATK_ROLE_PANEL);
}

void PracticeAreaPurchaseScreen::pay() {
  if (_paying || !_payStep) return;
  _paying = true;
  // The task owns itself: closing the page ends this screen while the task still runs.
  async::spawn(_payment(_liveness.guard()));
}

async::Task<void> PracticeAreaPurchaseScreen::_payment(async::LivenessGuard alive) {
  std::shared_ptr<models::V2ShopPaymentResult> result;
  try {
    result = co_await _payStep(_area, _offer);
  } catch (...) {
    // The page stays for another try; the failure goes on to the log.
    if (alive) _paying = false;
    throw;
  }
  if (!alive) co_return;
  _paying = false;
  if (!result) co_return;
  if (auto* navigator = toolkit::Navigator::of(*this)) navigator->pop(std::any(result));
}

}  // namespace home
