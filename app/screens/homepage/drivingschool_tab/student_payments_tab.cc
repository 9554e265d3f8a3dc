/*
 * Builds the payments page from the provider's shop: a balance card, a list of payment tiles, and
 * a sheet that a tile opens over the window. The page itself has three faces, chosen by whether a
 * shop is there and whether a reload is running. Tiles and sheets share ownership of their
 * payment, so a sheet does not depend on the tile that opened it. The two network calls run as
 * coroutines, each started behind a busy flag and holding a liveness guard, because the widget
 * that started them can be gone when the answer comes.
 */
#include "screens/homepage/drivingschool_tab/student_payments_tab.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <stdexcept>

#include "frame/appearance.h"
#include "frame/routes.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/appointment_icon_row.h"
#include "screens/homepage/drivingschool_tab/student_payments_rules.h"
#include "ui/widgets/simple_card.h"
#include "utils/network/dialogs.h"
#include "widgets/home/driving_school_colors.h"
#include "widgets/tavik/clamped.h"
#include "widgets/tavik/error_card.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/shop_purchase.h"
#include "widgets/tavik/shop_rules.h"
#include "widgets/tavik/tavik_snack_bar.h"

namespace homepage::drivingschool_tab {

namespace {

using toolkit::Color;

// Serves twice on the balance card: as the preferred text colour on the coloured ground and as the
// fill of the top-up button.
constexpr Color kNearWhite(0xFFFFFBFF);

// A provider added to a widget's own style context styles that widget and not its children, so the
// rules passed in must match the widget itself. Application priority puts them above the theme.
void addStyle(Gtk::Widget& widget, const std::string& css) {
  auto provider = Gtk::CssProvider::create();
  try {
    provider->load_from_data(css);
  } catch (const Glib::Error&) {
    // A style the display cannot read leaves the widget as GTK draws it.
  }
  widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

std::string css(Color color) { return color.toCss(); }

// The snack bar goes to the root navigator's window once the sheet has gone; without a root
// view (a page shown on its own) to the window the sheet stood in.
Gtk::Widget* snackBarContext(Gtk::Widget* fallback) {
  // A missing root view is reported by an exception and not by null, so the fallback sits in the
  // catch.
  try {
    return &frame::AppNavigator::navigator();
  } catch (const std::logic_error&) {
    return fallback;
  }
}

}  // namespace

// `shop` must not be null, as it is read without a check. The card is a picture of the shop at
// this moment: it registers no listener, so a new balance needs a new card.
ShopBalanceCard::ShopBalanceCard(provider::ApiProvider& provider, std::shared_ptr<models::V2StudentShop> shop)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  if (!provider.student) {
    pack_start(*Gtk::manage(new tavik::ErrorCard("student is null")), false, false);
    show_all();
    return;
  }
  const auto theme = frame::themeInForce();
  const auto colors = schoolColorsOf(provider, theme);
  // A balance of 0, or none at all, takes the green.
  const Color color = shopOwes(*shop) ? colors.red : colors.green;
  // The school's own colours can be light: the card's texts keep their white where it reads.
  const Color onCard = frame::readableOn(color, kNearWhite, Color(0xFF1C1B1F));
  // The button reverses the card: near-white ground with the card's colour as ink, adjusted to
  // read on that ground.
  const Color onButton = frame::readableTint(color, kNearWhite);
  // Balance line and button are independent, and either can be missing. With neither the card
  // would be empty, which the tab rules out by asking showsShopBalanceCard() first.
  std::vector<Gtk::Widget*> children;
  const auto row = shopBalanceRow(*shop);
  if (row) {
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    const std::string attributes = " weight=\"bold\" size=\"11250\"";  // 15 px
    auto* label = coloredLabel(row->label, onCard, attributes);
    // In a narrow window the label is cut with an ellipsis, while the amount beside it is neither
    // wrapped nor shortened.
    label->set_line_wrap(false);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    line->pack_start(*label, true, true);
    auto* amount = coloredLabel(row->amount, onCard, attributes);
    amount->set_line_wrap(false);
    amount->set_xalign(1);
    line->pack_end(*amount, false, false);
    // Label and amount are named together, so that a screen reader connects the two.
    toolkit::setAccessibleName(*line, row->label + " " + row->amount);
    children.push_back(line);
  }
  if (shop->topUpEnabled) {
    const std::string label = intl::intl("Guthaben aufladen");
    auto* button = Gtk::manage(new Gtk::Button());
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    content->set_halign(Gtk::ALIGN_CENTER);
    content->pack_start(*tavik::iconImage("add_card", 20, onButton), false, false);
    content->pack_start(*coloredLabel(label, onButton, " weight=\"medium\""), false, false);
    button->add(*content);
    addStyle(*button, "button { background-image: none; background-color: " + css(kNearWhite) +
                          "; border: none; border-radius: 20px; min-height: 40px; box-shadow: none; }");
    // The gap is needed only below a balance line; without one the card's inset is enough.
    if (row) button->set_margin_top(8);
    toolkit::setAccessible(*button, label, ATK_ROLE_PUSH_BUTTON);
    // The handler holds its own share of the shop, so the dialog gets a live one however long the
    // button stands. The button pointer is sound because the handler belongs to that button; the
    // provider is held by reference and has to outlive it.
    button->signal_clicked().connect([button, &provider, shop] { tavik::showTopUpDialog(*button, provider, shop); });
    children.push_back(button);
  }
  ui::SimpleCardOptions options;
  options.color = color;
  options.cornerRadius = 8;
  options.contentInset = ui::EdgeInsets::all(16);
  pack_start(*makeFilledCard(std::nullopt, children, options), false, false);
  show_all();
}

// `payment` must not be null; the tab skips null entries before making tiles. The parameter is
// moved from in the initializer list, so the body has to read _payment.
PaymentTile::PaymentTile(provider::ApiProvider& provider, std::shared_ptr<models::V2ShopPaymentEntry> payment)
    : _provider(provider), _payment(std::move(payment)) {
  const auto theme = frame::themeInForce();
  set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  row->set_margin_top(4);
  row->set_margin_bottom(4);
  // A square of 40 with corners of 20 gives a circle; the centre and start alignments keep the row
  // from stretching it.
  auto* avatar = Gtk::manage(new CornerBox(Gtk::ORIENTATION_HORIZONTAL, 0, theme.scheme.primaryContainer, {20, 20, 20, 20}));
  avatar->set_size_request(40, 40);
  avatar->set_valign(Gtk::ALIGN_CENTER);
  auto* icon = tavik::iconImage(paymentIcon(*_payment), 20, theme.scheme.onPrimaryContainer);
  avatar->set_halign(Gtk::ALIGN_START);
  avatar->pack_start(*icon, true, true);
  row->pack_start(*avatar, false, false);

  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  texts->set_valign(Gtk::ALIGN_CENTER);
  auto* title = coloredLabel(_payment->designation, theme.scheme.onSurface);
  title->set_line_wrap(false);
  // A long designation gives way with an ellipsis, so the amount at the end of the row keeps its
  // place.
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_lines(1);
  texts->pack_start(*title, false, false);
  const std::string subtitle = paymentSubtitle(*_payment);
  auto* below = coloredLabel(subtitle, theme.scheme.onSurfaceVariant, " size=\"small\"");
  below->set_line_wrap(false);
  below->set_ellipsize(Pango::ELLIPSIZE_END);
  texts->pack_start(*below, false, false);
  row->pack_start(*texts, true, true);
  const std::string amount = tavik::formatEuro(_payment->amount);
  auto* trailing = coloredLabel(amount, theme.scheme.onSurface, " weight=\"semibold\"");
  trailing->set_line_wrap(false);
  trailing->set_valign(Gtk::ALIGN_CENTER);
  row->pack_end(*trailing, false, false);
  add(*row);
  // The spoken name replaces the separate labels and leaves out the time and receipt, which the
  // sheet tells in full.
  toolkit::setAccessible(*this, _payment->designation + ", " + amount, ATK_ROLE_PUSH_BUTTON);
  signal_clicked().connect([this] { openSheet(); });
  show_all();
}

// Without an overlay host around the tile nothing opens. The sheet gets its own share of the
// payment, so it stays valid if the list is rebuilt and this tile destroyed while it is open.
void PaymentTile::openSheet() {
  auto* host = toolkit::OverlayHost::of(*this);
  if (!host) return;
  auto* sheet = Gtk::manage(new PaymentConfirmationSheet(_provider, _payment));
  toolkit::DialogOptions options;
  options.placement = toolkit::DialogPlacement::bottomSheet;
  options.accessibleName = intl::intl("Zahlungsbestätigung");
  // Shown first and styled after: until the host has taken the sheet in, there is no parent to
  // round.
  host->showDialog(sheet, options);
  // The sheet's frame is the host's; its top corners are rounded by 20 here.
  if (auto* frame = sheet->get_parent()) addStyle(*frame, ".tk-dialog.tk-bottom-sheet { border-radius: 20px 20px 0 0; }");
}

// _notice and _button are members and not managed widgets: the sheet owns them although they are
// packed into the column, and the column must not be made their owner. As in the tile, the body
// reads _payment because the parameter has been moved from.
PaymentConfirmationSheet::PaymentConfirmationSheet(provider::ApiProvider& provider,
                                                   std::shared_ptr<models::V2ShopPaymentEntry> payment)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _payment(std::move(payment)) {
  const auto theme = frame::themeInForce();
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  column->set_margin_start(24);
  column->set_margin_end(24);
  column->set_margin_top(12);
  column->set_margin_bottom(24);

  // 102 of 255 is 40 % opacity, and corners of 2 on a height of 4 make the ends of the bar round.
  auto* handle = Gtk::manage(
      new CornerBox(Gtk::ORIENTATION_HORIZONTAL, 0, theme.scheme.onSurfaceVariant.withAlpha(102), {2, 2, 2, 2}));
  handle->set_size_request(32, 4);
  handle->set_halign(Gtk::ALIGN_CENTER);
  handle->set_margin_bottom(16);
  column->pack_start(*handle, false, false);

  const std::string heading = intl::intl("Zahlungsbestätigung");
  auto* title = coloredLabel(heading, theme.scheme.onSurface, " size=\"x-large\" weight=\"bold\"");
  title->set_xalign(0.5);
  title->set_justify(Gtk::JUSTIFY_CENTER);
  title->set_margin_bottom(12);
  toolkit::setAccessible(*title, heading, ATK_ROLE_HEADING);
  column->pack_start(*title, false, false);

  const auto& student = _provider.student;
  // Null when the student or the school is missing; the seller row is added in either case.
  const models::V2DrivingSchool* school = student && student->drivingSchool ? student->drivingSchool.get() : nullptr;
  column->pack_start(*Gtk::manage(new AppointmentIconRow("shopping_bag", _payment->designation)), false, false);
  column->pack_start(*Gtk::manage(new AppointmentIconRow(
                         "euro", intl::intl("{amount} inkl. USt.", {{"amount", tavik::formatEuro(_payment->amount)}}))),
                     false, false);
  column->pack_start(*Gtk::manage(new AppointmentIconRow("event", paymentTime(_payment->paidAt))), false, false);
  // The row is left out for a payment without a receipt number, instead of showing an empty one.
  if (auto receipt = paymentReceipt(*_payment))
    column->pack_start(*Gtk::manage(new AppointmentIconRow("receipt", *receipt)), false, false);
  column->pack_start(*Gtk::manage(new AppointmentIconRow("store", intl::intl("Vertragspartner: {seller}",
                                                                             {{"seller", tavik::shopSeller(school)}}))),
                     false, false);
  column->pack_start(*Gtk::manage(new AppointmentIconRow("tag", _payment->id)), false, false);

  // In the sheet rather than in a snack bar, which would stand over the button of the next try.
  _notice.set_line_wrap(true);
  _notice.set_justify(Gtk::JUSTIFY_CENTER);
  _notice.set_margin_top(16);
  // Keeps the show_all() at the end of this constructor from revealing the empty notice. notice()
  // reads the visibility as "there is something to tell", so it depends on this too.
  _notice.set_no_show_all(true);
  _notice.override_color(Gdk::RGBA(theme.scheme.error.toCss()));
  toolkit::setAccessible(_notice, "", ATK_ROLE_ALERT);
  column->pack_start(_notice, false, false);

  const std::string label = intl::intl("Bestätigung per Mail senden");
  _button.get_style_context()->add_class("suggested-action");
  _button.set_size_request(-1, 48);
  _button.set_margin_top(16);
  toolkit::setAccessible(_button, label, ATK_ROLE_PUSH_BUTTON);
  _button.signal_clicked().connect([this] { sendMail(); });
  // Also gives the button its first content: _busy is still false, so it starts with the mail
  // icon.
  _showBusy();
  column->pack_start(_button, false, false);

  pack_start(*tavik::makeClamped(*column, 600), true, true);
  show_all();
}

// Rebuilds the button's content from _busy, so the flag has to be set before the call. On the
// first call there is no child yet; later the old one is removed and deleted, since gtkmm keeps a
// managed child alive on removal.
void PaymentConfirmationSheet::_showBusy() {
  if (auto* child = _button.get_child()) _button.remove(), delete child;
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  content->set_halign(Gtk::ALIGN_CENTER);
  content->pack_start(*tavik::busyOrIcon(_busy, "mail", 20), false, false);
  content->pack_start(*Gtk::manage(new Gtk::Label(intl::intl("Bestätigung per Mail senden"))), false, false);
  _button.add(*content);
  _button.show_all();
}

// The flag is set before the request starts, so a second press during it returns at once and
// cannot ask for a second mail. The notice of an earlier try is hidden, as it no longer holds.
void PaymentConfirmationSheet::sendMail() {
  if (_busy) return;
  _busy = true;
  _notice.hide();
  _showBusy();
  // The guard is passed by value and lives in the coroutine's own frame, where it can still be
  // asked after the sheet is gone.
  async::spawn(_sendMail(_liveness.guard()));
}

// tryAwait hands back a failure as a value, so both outcomes continue here. The first thing after
// the wait must be the guard: until it is checked, no member may be touched.
async::Task<void> PaymentConfirmationSheet::_sendMail(async::LivenessGuard alive) {
  auto [answer,
        failure] = co_await async::tryAwait<std::exception>(_provider.postV2StudentShopPaymentsConfirmation(_payment->id));
  // A sheet closed meanwhile hears of nothing.
  if (!alive) co_return;
  // Cleared before the branches, since _showBusy() in the two failing ones draws from it and the
  // button has to come back ready for another try.
  _busy = false;
  if (failure) {
    network::DialogExtension::handle(failure);
    _showBusy();
    co_return;
  }
  // The answer may be null here; confirmationNotice() takes that as not sent.
  const auto notice = confirmationNotice(answer.get());
  if (!notice.sent) {
    // Nothing went out: the sheet stays so the student can ask again.
    _showBusy();
    _notice.set_text(notice.text);
    toolkit::setAccessibleName(_notice, notice.text);
    _notice.show();
    co_return;
  }
  // Looked up while the sheet still stands in its window, because closing destroys it. The notice
  // is a local of the coroutine and so outlives the sheet for the snack bar.
  Gtk::Widget* context = snackBarContext(get_toplevel());
  if (auto* host = toolkit::OverlayHost::of(*this)) host->closeDialog();
  // This sheet is gone now; only the context is used.
  if (context) tavik::showTavikSnackbar(*context, notice.text);
}

// The callback is handed to the page base, and rebuild() is the way this class asks for new
// content.
StudentPaymentsTab::StudentPaymentsTab(provider::ApiProvider& provider) : ProviderPage(provider, false) {
  start([this] { return _build(); });
}

// Without a shop, _refreshing decides between the spinner and the failure page; with one, the list
// shows even during a reload. The local copy of the shared pointer keeps this shop alive while its
// widgets are built, and the card and tiles take their own shares.
Gtk::Widget* StudentPaymentsTab::_build() {
  const auto shop = _provider.shop;
  if (!shop && !_refreshing) {
    // The tab comes without a shop only when its read failed: that is said here, with the way
    // to ask again, instead of the tab leaving without a word.
    const auto theme = home::themeAround(*this);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_margin_start(24);
    column->set_margin_end(24);
    column->pack_start(*tavik::iconImage("cloud_off", 64, theme.scheme.onSurfaceVariant), false, false);
    auto* title = Gtk::manage(new Gtk::Label(intl::intl("Daten konnten nicht geladen werden")));
    title->set_line_wrap(true);
    title->set_justify(Gtk::JUSTIFY_CENTER);
    title->get_style_context()->add_class("title");
    column->pack_start(*title, false, false);
    const std::string retry = intl::intl("Erneut versuchen");
    auto* button = Gtk::manage(new Gtk::Button());
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    content->pack_start(*tavik::iconImage("refresh", 18), false, false);
    content->pack_start(*Gtk::manage(new Gtk::Label(retry)), false, false);
    button->add(*content);
    button->get_style_context()->add_class("suggested-action");
    button->set_halign(Gtk::ALIGN_CENTER);
    toolkit::setAccessible(*button, retry, ATK_ROLE_PUSH_BUTTON);
    button->signal_clicked().connect([this] { _refresh(); });
    column->pack_start(*button, false, false);
    return column;
  }
  // Reached only while a reload runs, as the branch above has taken the other case without a shop.
  if (!shop) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->start();
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_size_request(32, 32);
    return spinner;
  }
  const auto theme = home::themeAround(*this);
  auto [scroller, column] = makeScrollingColumn(8);
  if (showsShopBalanceCard(*shop)) column->pack_start(*Gtk::manage(new ShopBalanceCard(_provider, shop)), false, false);
  std::vector<Gtk::Widget*> rows;
  // An empty history puts a hint into the same card instead of leaving out the section.
  if (shop->payments.empty()) {
    rows.push_back(
        coloredLabel(intl::intl("Hier siehst du alles, was du in der App bezahlt hast, mit der Zahlungsbestätigung."),
                     theme.scheme.onSurfaceVariant));
  } else {
    for (const auto& payment : shop->payments)
      if (payment) rows.push_back(Gtk::manage(new PaymentTile(_provider, payment)));
  }
  column->pack_start(*makeFilledCard(intl::intl("Online-Zahlungen"), rows), false, false);
  // Other edges report overshoot as well, and a pull past the bottom must not reload.
  scroller->signal_edge_overshot().connect([this, alive = _liveness.guard()](Gtk::PositionType position) {
    if (alive && position == Gtk::POS_TOP) _refresh();
  });
  return scroller;
}

// The order around the flag matters. It is set before the first rebuild(), so _build() picks the
// spinner, and cleared before the last one, so a read that brought no shop ends on the failure
// page. With a shop at hand neither rebuild is asked for here, and the list stays up during the
// reload.
void StudentPaymentsTab::_refresh() {
  if (_refreshing) return;
  _refreshing = true;
  if (!_provider.shop) rebuild();  // the spinner in place of the failure
  // The lambda captures nothing on purpose: a coroutine's parameters are copied into its frame,
  // whereas captures live in the lambda object, which is a temporary gone after this statement
  // while the coroutine is still waiting.
  async::spawn([](StudentPaymentsTab* self, async::LivenessGuard alive) -> async::Task<void> {
    const auto failure = (co_await async::tryAwait<std::exception>(self->_provider.getV2StudentShop())).error;
    // Handled before the guard is asked, since it touches no member: a failed reload is reported
    // even if the tab has gone meanwhile.
    if (failure) network::DialogExtension::handle(failure);
    if (!alive) co_return;
    self->_refreshing = false;
    if (!self->_provider.shop) self->rebuild();
  }(this, _liveness.guard()));
}

// The returned widget is managed, so the container it is added to takes ownership.
Gtk::Widget* makeStudentPaymentsTab(provider::ApiProvider& provider) {
  return Gtk::manage(new StudentPaymentsTab(provider));
}

}  // namespace homepage::drivingschool_tab
