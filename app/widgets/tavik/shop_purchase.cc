/*
 * Builds the purchase page and runs its payment, with the top-up page as the user of that frame.
 * Typing, chips and the consent box all end in ShopPurchaseScaffold::_updateButton, which decides
 * whether paying is possible. A press on the button goes through pay() into the coroutine _pay,
 * whose engaged _progress marks the page as busy, shows the cover and blocks a second payment and
 * closing. A payment with a result pops the route with a TopUpResult, which showTopUpDialog turns
 * into confetti and a banner. Callbacks that may outlive their page hold a liveness guard.
 */
#include "widgets/tavik/shop_purchase.h"

#include <glibmm/markup.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>

#include "flavors/flavor.h"
#include "frame/confetti.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/cairo_shapes.h"
#include "platform/toolkit/navigator.h"
#include "provider/api/api_provider.h"
#include "ui/widgets/optimal_width.h"
#include "ui/widgets/page_routes.h"
#include "ui/widgets/simple_card.h"
#include "ui/widgets/simple_text_field.h"
#include "widgets/tavik/banner_dialog.h"
#include "widgets/tavik/clamped.h"
#include "widgets/tavik/markup_label.h"
#include "widgets/tavik/shop_rules.h"
#include "widgets/tavik/simple_app_bar.h"

namespace tavik {

namespace {

// Wrapping lets the long terms and consent texts run over several lines instead of demanding their
// full width from the page.
Gtk::Label* textLabel(const std::string& text, toolkit::Color color, const std::string& attributes = {}) {
  auto* label = markupLabel(text, color, attributes);
  label->set_line_wrap(true);
  return label;
}

ui::SimpleCardOptions cardWithInset(int inset) {
  ui::SimpleCardOptions options;
  options.contentInset = ui::EdgeInsets::all(inset);
  return options;
}

// Black at 35 % over the page; it takes every click and key while the payment runs.
class Cover : public Gtk::EventBox {
 public:
  // The event window stays below the child, so the progress card is not covered by the window that
  // catches the input.
  Cover() { set_app_paintable(true), set_above_child(false); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgba(0, 0, 0, 0.35);
    // The tint has to be painted before the base class draws the children, otherwise it would
    // darken the progress card as well.
    cr->paint();
    return Gtk::EventBox::on_draw(cr);
  }
};

}  // namespace

// The progress callback goes unused here, and the null result tells the caller that nothing was
// paid.
async::Task<std::shared_ptr<models::V2ShopPaymentResult>> payInShop(Gtk::Widget& context, PayProgress) {
  showBannerDialog(context, intl::intl("Nur in der App möglich"),
                   intl::intl("Bezahlen kannst du in der App auf deinem Smartphone."),
                   std::string("assets/banner/banner_39_gate_permission_denied.webp"));
  co_return nullptr;
}

ShopPurchaseTerms::ShopPurchaseTerms(provider::ApiProvider& provider, std::function<void(bool)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), _onChanged(std::move(onChanged)) {
  const auto theme = frame::themeInForce();
  // The student and the driving school may each be absent; the terms text is then built from a
  // null school and the app's title.
  const models::V2DrivingSchool* school = provider.student && provider.student->drivingSchool
                                              ? provider.student->drivingSchool.get()
                                              : nullptr;
  const std::string title = flavors::F::isSet() ? flavors::F::title() : std::string();
  pack_start(*textLabel(shopTermsText(school, title), theme.scheme.onSurfaceVariant, " size=\"small\""), false, false);
  const std::string consent = intl::intl(
      "Ich verlange ausdrücklich, dass die Fahrschule vor Ablauf der 14-tägigen Rücktrittsfrist mit der Leistung beginnt. "
      "Mir ist bekannt, dass ich mein Rücktrittsrecht bei vollständiger Vertragserfüllung verliere.");
  auto* label = textLabel(consent, theme.scheme.onSurfaceVariant, " size=\"small\"");
  _check.add(*label);
  toolkit::setAccessibleName(_check, consent);
  _check.signal_toggled().connect([this] {
    // _accepted is updated before the callback runs, because the scaffold's callback reads
    // accepted() again rather than using the value passed to it. A toggle that changes nothing is
    // not reported.
    if (_check.get_active() == _accepted) return;
    _accepted = _check.get_active();
    if (_onChanged) _onChanged(_accepted);
  });
  pack_start(_check, false, false);
}

// Goes through the check box, so a change made in code takes the same toggled path as a click and
// also refreshes the pay button. Setting the present state again emits nothing.
void ShopPurchaseTerms::setAccepted(bool accepted) { _check.set_active(accepted); }

// The children are built first and _updateButton comes near the end, since it dereferences
// _payButton and reads _terms.
ShopPurchaseScaffold::ShopPurchaseScaffold(provider::ApiProvider& provider, const std::string& title, Gtk::Widget* content,
                                           std::string payLabel, bool enabled, PayAction pay)
    : _payLabel(std::move(payLabel)), _enabled(enabled), _payAction(std::move(pay)) {
  const auto theme = frame::themeInForce();
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  page->get_style_context()->add_class("tavik-scaffold");
  SimpleAppBarOptions bar;
  auto* heading = Gtk::manage(new Gtk::Label(title));
  heading->set_ellipsize(Pango::ELLIPSIZE_END);
  bar.title = heading;
  bar.closeAction = [this] { close(); };
  page->pack_start(*Gtk::manage(new SimpleAppBar(bar)), false, false);

  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  // Without horizontal scrolling the column is held to the page's width, which makes the labels
  // wrap; only the height scrolls. The pay button is packed outside the scroller and so stays in
  // view.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(16);
  column->set_margin_bottom(16);
  column->pack_start(*content, false, false);
  _terms = Gtk::manage(new ShopPurchaseTerms(provider, [this, alive = _liveness.guard()](bool) {
    if (alive) _updateButton();
  }));
  column->pack_start(*_terms, false, false);
  scroller->add(*ui::optimalWidthClamp(*column));
  page->pack_start(*scroller, true, true);

  auto* bottom = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  bottom->get_style_context()->add_class("tavik-card");
  _payButton = Gtk::manage(new Gtk::Button());
  _payButton->get_style_context()->add_class("suggested-action");
  _payButton->set_size_request(-1, 48);
  _payButton->set_margin_start(16);
  _payButton->set_margin_end(16);
  _payButton->set_margin_top(12);
  _payButton->set_margin_bottom(12);
  _payButton->signal_clicked().connect([this] { this->pay(); });
  bottom->pack_start(*makeClamped(*_payButton, 600), false, false);
  page->pack_end(*bottom, false, false);
  add(*page);

  // The progress card over the page while paying.
  auto* cover = Gtk::manage(new Cover());
  auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  card->get_style_context()->add_class("tavik-card");
  card->set_halign(Gtk::ALIGN_CENTER);
  card->set_valign(Gtk::ALIGN_CENTER);
  card->set_border_width(24);
  auto* spinner = Gtk::manage(new Gtk::Spinner());
  spinner->start();
  card->pack_start(*spinner, false, false);
  _progressLabel = Gtk::manage(new Gtk::Label());
  _progressLabel->set_justify(Gtk::JUSTIFY_CENTER);
  card->pack_start(*_progressLabel, false, false);
  auto* stay = textLabel(intl::intl("Bitte schließe die App nicht."), theme.scheme.onSurfaceVariant);
  stay->set_xalign(0.5);
  stay->set_justify(Gtk::JUSTIFY_CENTER);
  card->pack_start(*stay, false, false);
  cover->add(*card);
  card->show_all();
  // The show_all at the end of the constructor must not reveal the cover. It skips the cover's
  // children too, which is why the card was shown on its own before; later, switching the cover's
  // visibility is enough.
  cover->set_no_show_all(true);
  _cover = cover;
  add_overlay(*cover);
  _updateButton();
  show_all();
}

void ShopPurchaseScaffold::setPayLabel(const std::string& label) {
  _payLabel = label;
  _updateButton();
}

// This is the page's own condition only: the button stays insensitive without the consent or
// during a payment, even when enabled is true.
void ShopPurchaseScaffold::setEnabled(bool enabled) {
  _enabled = enabled;
  _updateButton();
}

// Rebuilds the button's content from the current state, so it must run after each change of
// _progress, _payLabel, _enabled or the consent. The button holds a single child, hence the old
// one goes before the spinner or label is added.
void ShopPurchaseScaffold::_updateButton() {
  if (auto* child = _payButton->get_child()) _payButton->remove(), delete child;
  if (_progress) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->start();
    _payButton->add(*spinner);
  } else {
    _payButton->add(*Gtk::manage(new Gtk::Label(_payLabel)));
  }
  _payButton->set_sensitive(!_progress && _enabled && _terms && _terms->accepted());
  // While the spinner replaces the label, the button has no text of its own, so the pay label is
  // kept as its accessible name.
  toolkit::setAccessible(*_payButton, _payLabel, ATK_ROLE_PUSH_BUTTON);
  _payButton->show_all();
}

// Brings label, cover and button in line with _progress. Whether the optional is engaged decides,
// not its text: an empty progress text still counts as paying and keeps the cover up.
void ShopPurchaseScaffold::_showProgress() {
  // The text is placed inside markup, so it is escaped: "A & B" becomes "A &amp; B" and is shown
  // as written.
  _progressLabel->set_markup("<b>" + Glib::Markup::escape_text(_progress.value_or("")) + "</b>");
  _cover->set_visible(_progress.has_value());
  _updateButton();
}

void ShopPurchaseScaffold::pay() {
  if (_progress || !_payAction) return;
  // Set before the coroutine is spawned, so that a second press already finds the page busy and
  // returns above.
  _progress = intl::intl("Zahlung wird vorbereitet …");
  _showProgress();
  async::spawn(_pay(_liveness.guard()));
}

async::Task<void> ShopPurchaseScaffold::_pay(async::LivenessGuard alive) {
  // A named callback, not a temporary inside the awaited call: this compiler destroyed that
  // temporary twice, and with it a guard of this page.
  PayProgress progress = [this, alive](std::string text) {
    if (!alive) return;
    _progress = std::move(text);
    _showProgress();
  };
  // The error is caught as a value instead of thrown straight through, so that the busy state
  // below is cleared after a failure too and the page can be closed or paid again.
  const auto failure = (co_await async::tryAwait(_payAction(std::move(progress)))).error;
  if (alive) {
    _progress.reset();
    _showProgress();
  }
  // Not shown by the page: the one who made the pay action reports it.
  if (failure) std::rethrow_exception(failure);
}

// Popping without a value makes the route's result handler find no TopUpResult, and so no success
// banner appears.
void ShopPurchaseScaffold::close() {
  if (_progress) return;
  if (auto* navigator = toolkit::Navigator::of(*this)) navigator->pop();
}

// _shop is declared before _chosen and therefore initialised first, which the initial amount
// relies on. The shop must not be null here; showTopUpDialog checks that.
TopUpScreen::TopUpScreen(provider::ApiProvider& provider, std::shared_ptr<models::V2StudentShop> shop)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _shop(std::move(shop)), _chosen(initialTopUpAmount(_shop->topUpAmounts)) {
  const auto theme = frame::themeInForce();
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
  if (_shop->balance) {
    const double balance = *_shop->balance;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_hexpand(true);
    row->pack_start(*textLabel(balance < 0 ? intl::intl("Offener Betrag ") : intl::intl("Aktuelles Guthaben"),
                               theme.scheme.onSurface, " weight=\"semibold\""),
                    true, true);
    // The sign is put in front of the formatted positive amount: a balance of -12.5 is shown as
    // "-" followed by formatEuro(12.5), beside the label for an open amount.
    const std::string shown = balance < 0 ? "-" + formatEuro(-balance) : formatEuro(balance);
    row->pack_end(*textLabel(shown, theme.scheme.onSurface, " weight=\"semibold\""), false, false);
    content->pack_start(*Gtk::manage(new ui::SimpleCard(std::nullopt, {row}, cardWithInset(16))), false, false);
  }
  auto* explanation =
      textLabel(intl::intl("Das Guthaben wird mit deinen Fahrstunden und Leistungen bei der Fahrschule verrechnet."),
                theme.scheme.onSurfaceVariant, " size=\"small\"");
  _chips = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  _chips->set_margin_top(16);
  _chips->set_halign(Gtk::ALIGN_START);
  for (double offered : _shop->topUpAmounts) {
    auto* chip = Gtk::manage(new Gtk::ToggleButton(formatEuro(offered)));
    chip->get_style_context()->add_class("tavik-chip");
    toolkit::setAccessible(*chip, formatEuro(offered), ATK_ROLE_TOGGLE_BUTTON);
    chip->signal_toggled().connect([this, offered, alive = _liveness.guard()] {
      // set_active in _refresh emits toggled as well, and _filling keeps that from counting as a
      // choice. A click on the chip already chosen switches it off, but chooseAmount selects the
      // same amount again and _refresh switches it back on.
      if (alive && !_filling) chooseAmount(offered);
    });
    _chips->pack_start(*chip, false, false);
  }
  ui::SimpleTextFieldOptions field;
  field.hintText = intl::intl("Anderer Betrag");
  field.suffix = Gtk::manage(new Gtk::Label("€"));
  field.keyboardKind = ui::KeyboardKind::number;
  field.fillColor = frame::isLightMode() ? toolkit::Color(0xFFFFFFFF) : theme.cardColor;
  field.cornerRadius = 16;
  // The field also reports its text going while the page is taken down: then nothing is left
  // to refresh.
  field.onChanged = [this, alive = _liveness.guard()](const std::string&) {
    if (alive) _refresh();
  };
  _field = Gtk::manage(new ui::SimpleTextField(field));
  _field->set_margin_top(8);
  _field->set_hexpand(true);
  _field->set_halign(Gtk::ALIGN_FILL);
  toolkit::setAccessibleName(_field->input(), intl::intl("Anderer Betrag"));
  _rangeMessage = textLabel(intl::intl("Bitte gib einen Betrag zwischen {min} und {max} ein.",
                                       {{"min", formatEuro(_shop->topUpMinimum)}, {"max", formatEuro(_shop->topUpMaximum)}}),
                            theme.scheme.error, " size=\"small\"");
  _rangeMessage->set_margin_top(4);
  _rangeMessage->set_no_show_all(true);
  content->pack_start(*Gtk::manage(
                          new ui::SimpleCard(intl::intl("Betrag wählen"), {explanation, _chips, _field, _rangeMessage})),
                      false, false);

  _scaffold = Gtk::manage(
      new ShopPurchaseScaffold(provider, intl::intl("Guthaben aufladen"), content, intl::intl("Bezahlen"), false,
                               [this, alive = _liveness.guard()](PayProgress progress) -> async::Task<void> {
                                 // Read before the payment is awaited, so the result carries the
                                 // amount as it stood when the payment began, whatever the field
                                 // holds afterwards.
                                 const auto paid = amount();
                                 auto result = co_await payInShop(*this, std::move(progress));
                                 if (!result || !alive || !paid) co_return;
                                 if (auto* navigator = toolkit::Navigator::of(*this))
                                   navigator->pop(std::any(TopUpResult{*paid, result}));
                               }));
  pack_start(*_scaffold, true, true);
  // The scaffold was created disabled with a plain label; this first refresh applies the initial
  // amount to the label, button and chips.
  _refresh();
  show_all();
}

// The typed text and the chosen chip are both handed over, and topUpAmount settles which one
// counts. Before the field exists, the text is taken as empty.
std::optional<double> TopUpScreen::amount() const { return topUpAmount(_field ? _field->text() : std::string(), _chosen); }

bool TopUpScreen::valid() const { return topUpValid(amount(), *_shop); }

void TopUpScreen::chooseAmount(double value) {
  // Stored before the field is cleared, so that a refresh set off by the clearing already works
  // with the new amount. The explicit refresh afterwards covers a field that was empty anyway.
  _chosen = value;
  _field->setText("");
  _refresh();
}

void TopUpScreen::_refresh() {
  // Blanks alone do not count as typed: with "  " in the field the chosen chip stays lit and no
  // range message appears.
  const bool typed = _field->text().find_first_not_of(" \t\r\n") != std::string::npos;
  const auto current = amount();
  const bool ok = valid();
  // The amount is dereferenced only when valid() agreed; otherwise the label falls back to the
  // text without a sum.
  _scaffold->setPayLabel(ok ? intl::intl("{amount} bezahlen", {{"amount", formatEuro(*current)}}) : intl::intl("Bezahlen"));
  _scaffold->setEnabled(ok);
  _rangeMessage->set_visible(typed && !ok);
  _filling = true;
  const auto chips = _chips->get_children();
  // Chips were packed in the order of topUpAmounts, so equal indexes belong together: with offers
  // of 20 and 50 and 50 chosen, the chip at index 1 lights up. Exact comparison works for a
  // clicked chip because _chosen is a copy of that same list entry.
  for (std::size_t i = 0; i < chips.size() && i < _shop->topUpAmounts.size(); ++i) {
    auto* chip = dynamic_cast<Gtk::ToggleButton*>(chips[i]);
    if (chip) chip->set_active(!typed && _chosen && *_chosen == _shop->topUpAmounts[i]);
  }
  _filling = false;
}

// Does nothing without a navigator or a shop. The provider is captured by reference and has to
// outlive the route's builder, while the shop is shared with the page.
void showTopUpDialog(Gtk::Widget& context, provider::ApiProvider& provider, std::shared_ptr<models::V2StudentShop> shop) {
  auto* navigator = toolkit::Navigator::of(context);
  if (!navigator || !shop) return;
  navigator->push(std::make_unique<ui::FadePageRoute>(
                      [&provider, shop] { return Gtk::manage(new TopUpScreen(provider, shop)); }),
                  [navigator](std::any popped) {
                    // The pointer form of any_cast yields null for an empty or different value
                    // instead of throwing, so a page closed without paying ends here quietly.
                    const auto* result = std::any_cast<TopUpResult>(&popped);
                    if (!result || !result->result) return;
                    // The page that opened the top-up may be gone; the navigator's window shows the banner.
                    const std::string text = result->result->balance
                                                 ? intl::intl("Dein Guthaben beträgt jetzt {balance}.",
                                                              {{"balance", formatEuro(*result->result->balance)}})
                                                 : intl::intl("{amount} wurden deinem Konto gutgeschrieben.",
                                                              {{"amount", formatEuro(result->amount)}});
                    frame::playConfetti();
                    showBannerDialog(*navigator, intl::intl("Guthaben aufgeladen"), text,
                                     std::string("assets/banner/banner_8_rocket.webp"));
                  });
}

}  // namespace tavik
