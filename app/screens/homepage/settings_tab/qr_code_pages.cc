/*
 * Shows the student's card as a QR code in two places: as a page of its own, and as a fold-out
 * tile that the settings list puts into its card. Both take the payload from the student once,
 * when they are made, and show a message in place of the code when there is none. The colours come
 * from two functions that read the theme at each call and are handed to the code view, so that
 * they can be asked for again.
 */
#include "screens/homepage/settings_tab/settings_pages.h"

#include <fontconfig/fontconfig.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/switch.h>

#include "flavors/flavor.h"
#include "frame/data_provider.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/driving_school_tabs.h"
#include "screens/homepage/settings_tab/settings_rules.h"
#include "screens/question/question_screen_preferences.h"
#include "screens/question/question_view_controls.h"
#include "ui/platform/platform.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/own_pictures.h"
#include "ui/widgets/kit_inputs.h"
#include "ui/widgets/loadable.h"
#include "ui/widgets/simple_button.h"
#include "ui/widgets/simple_card.h"
#include "utils/network/command.h"
#include "utils/network/dialogs.h"
#include "utils/network/dio.h"
#include "widgets/tavik/clamped.h"
#include "widgets/tavik/error_card.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/qr_code_view.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_snack_bar.h"
#include "platform/toolkit/theme.h"
#include "screens/homepage/settings_tab/settings_page_parts.h"

namespace homepage::settings_tab {

using intl::intl;
using namespace parts;

namespace {

// Black modules; in a dark theme white ones on the page (the page) or on white (the tile).
tavik::QrCodeLooks pageLooks() {
  tavik::QrCodeLooks looks;
  looks.modules = toolkit::Color(frame::isLightMode() ? 0xFF000000 : 0xFFFFFFFF);
  looks.background = std::nullopt;
  return looks;
}

tavik::QrCodeLooks tileLooks() {
  tavik::QrCodeLooks looks;
  looks.modules = toolkit::Color(0xFF000000);
  // In a light theme the code has no ground of its own and what lies beneath shows through. In a
  // dark one it brings a white ground, since its modules stay black.
  looks.background = frame::isLightMode() ? std::nullopt : std::optional(toolkit::Color(0xFFFFFFFF));
  looks.cornerRadius = 8;
  return looks;
}

}  // namespace

// The payload is fixed here, so rebuilds change the looks and not the content. The page rebuilds
// on the app's theme choice and on the desktop's brightness, not on changes of the student.
MyQrCodeTab::MyQrCodeTab(provider::ApiProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _payload(studentCardPayload(provider.student.get())),
      _view([this] { return _build(); }) {
  get_style_context()->add_class("tavik-scaffold");
  // The secure-window request has no service on this desktop; nothing is asked.
  _view.watch(frame::themePreferenceProvider());
  _view.watch(frame::systemBrightness());
  pack_start(_view, true, true);
  _view.show();
  toolkit::setAccessibleName(*this, intl("Mein QR-Code"));
}

Gtk::Widget* MyQrCodeTab::_build() {
  // This check comes before the payload is dereferenced below; the error screen then replaces the
  // whole page, title bar included.
  if (!_payload) return Gtk::manage(new tavik::ErrorScreen("qr code content is null"));
  auto* content = column();
  auto* code = Gtk::manage(new tavik::QrCodeView(*_payload, 280, pageLooks()));
  // The view was given the current looks above; this passes the function itself, so the colours
  // needn't stay those of the moment of building.
  code->setLooksSource(pageLooks);
  ui::SimpleCardOptions options;
  options.cornerRadius = 8;
  options.contentInset = ui::EdgeInsets::all(16);
  auto* card = Gtk::manage(new ui::SimpleCard(std::nullopt, {code}, options));
  card->set_halign(Gtk::ALIGN_CENTER);
  card->set_margin_top(16);
  content->pack_start(*card, false, false);
  auto* hint = Gtk::manage(
      new Gtk::Label(intl("Zeige bei Aufforderungen diesen QR-Code deinen Lehrer oder deiner Fahrschule, "
                          "damit man dich direkt im System zuordnen kann.")));
  hint->set_line_wrap(true);
  hint->set_justify(Gtk::JUSTIFY_CENTER);
  hint->set_margin_start(32);
  hint->set_margin_end(32);
  hint->set_margin_top(16);
  toolkit::addCss(*hint, "label { font-size: 16px; }");
  content->pack_start(*hint, false, false);
  return makeSettingsPage("Mein QR-Code", content);
}

// The tile watches nothing. The settings list makes a new one at each rebuild, which brings in a
// changed student and also folds the tile up again.
QrCodeExpandableTile::QrCodeExpandableTile(provider::ApiProvider& provider, toolkit::Color dividerColor)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _payload(studentCardPayload(provider.student.get())) {
  auto* header = Gtk::manage(new Gtk::ToggleButton());
  header->set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  row->set_margin_top(6);
  row->set_margin_bottom(6);
  row->pack_start(*tavik::iconImage("view-grid-symbolic", 24), false, false);
  auto* title = text(intl("Mein Fahrschulausweis"));
  row->pack_start(*title, true, true);
  auto* arrow = tavik::iconImage("pan-down-symbolic", 16);
  row->pack_end(*arrow, false, false);
  header->add(*row);
  toolkit::setAccessible(*header, intl("Mein Fahrschulausweis"), ATK_ROLE_TOGGLE_BUTTON);
  pack_start(*header, false, false);
  auto* body = column(8);
  // Keeps the body folded at the start: the list calls `show_all_children` after building, and
  // that would otherwise open it.
  body->set_no_show_all(true);
  // Decides on the student and the payload together, so it can be empty for reasons other than a
  // missing payload. The tile then still unfolds, but shows a sentence in place of the code, the
  // hint and the line.
  const auto content = qrTileContent(provider.student.get(), _payload);
  if (!content) {
    body->pack_start(*Gtk::manage(new Gtk::Label(intl("Konnte keinen QR-Code erzeugen"))), false, false);
  } else {
    auto* code = Gtk::manage(new tavik::QrCodeView(*content, 320, tileLooks()));
    code->setLooksSource(tileLooks);
    code->set_halign(Gtk::ALIGN_CENTER);
    body->pack_start(*code, false, false);
    auto* hint = Gtk::manage(new Gtk::Label(intl("Bei Aufforderung bitte kurz herzeigen")));
    hint->set_justify(Gtk::JUSTIFY_CENTER);
    toolkit::addCss(*hint, "label { font-size: 12px; }");
    body->pack_start(*hint, false, false);
    auto* line = Gtk::manage(new Gtk::Separator());
    // The colour is written into the style once, from the value the list passed in.
    toolkit::addCss(*line, "separator { min-height: 2px; background-color: " + dividerColor.toCss() + "; }");
    body->pack_start(*line, false, false);
  }
  pack_start(*body, false, false);
  // The three captured widgets are children of this tile and the handler hangs on the header, so
  // no reference to the tile itself is needed.
  header->signal_toggled().connect([header, body, arrow] {
    const bool open = header->get_active();
    if (open) {
      // Has to come before `show_all`, which GTK ignores on a widget that still has this flag set.
      body->set_no_show_all(false);
      body->show_all();
    } else {
      body->hide();
    }
    arrow->set_from_icon_name(open ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
  });
}

}  // namespace homepage::settings_tab
