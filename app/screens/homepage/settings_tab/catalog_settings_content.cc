/*
 * Lists the question catalogues with their versions as radio buttons and sends the student's
 * choice to the provider. The same content serves two places: compact in a dialog, with only the
 * catalogues that leave a choice, and in full as a settings page with an info card and the modules
 * concerned. _build makes the whole content from the provider's catalogues and runs again when the
 * provider changes. Clicking a row calls choose, which waits for the provider's answer and then
 * closes the dialog or leaves the page.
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

CatalogSettingsContent::CatalogSettingsContent(provider::ApiProvider& provider, bool compact)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _compact(compact), _view([this] { return _build(); }) {
  // Redraws the rows when the provider changes, so the marked version follows the provider's data
  // and not the last click.
  _view.watch(provider);
  pack_start(_view, true, true);
  _view.show();
}

Gtk::Widget* CatalogSettingsContent::_build() {
  auto* content = column();
  // Taken once, so that the versions of every catalogue are judged against the same instant.
  const records::Instant now = records::now();
  std::vector<const models::V2QuestionCatalog*> shown;
  // Null entries are dropped in both forms. The plain pointers are good for this build only, as
  // the provider keeps owning the catalogues; click handlers must not hold on to them.
  for (const auto& catalog : _provider.questionCatalogs)
    if (catalog && (!_compact || isDecidableCatalog(*catalog))) shown.push_back(catalog.get());
  // Only the compact form has this message; the full page without catalogues still shows its info
  // card.
  if (_compact && shown.empty()) {
    auto* none = Gtk::manage(new Gtk::Label(intl("Keine Katalogeinstellungen verfügbar.")));
    none->set_margin_top(16);
    none->set_margin_bottom(16);
    content->pack_start(*none, true, true);
    return content;
  }
  if (!_compact) {
    auto* info = text(
        intl("Sobald neue Prüfungsfragen erscheinen, stehen sie dir hier für eine gewisse Übergangszeit zur Auswahl."));
    ui::SimpleCardOptions options;
    options.cornerRadius = 8;
    auto* card = Gtk::manage(new ui::SimpleCard(intl("Info"), {info}, options));
    card->set_margin_top(16);
    card->set_margin_bottom(8);
    card->set_margin_start(16);
    card->set_margin_end(16);
    content->pack_start(*card, false, false);
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto& catalog = *shown[i];
    std::vector<RadioRow> rows;
    for (const auto& row : catalogVersionRows(catalog, now)) {
      // The handler runs long after this loop, so it captures the two ids by value instead of the
      // row or the catalogue.
      const std::int64_t catalogId = catalog.id, versionId = row.id;
      // The subtitle is a translation key with a {value} slot for the date, so it is translated
      // first and the date is put in afterwards. Before "::" the name intl still means the
      // namespace, despite the using declaration for the function.
      rows.push_back({t(row.title), intl::intl(intl::IntlText(std::string_view(row.subtitle)), {{"value", row.date}}),
                      row.selected, [this, catalogId, versionId] { choose(catalogId, versionId); }});
    }
    if (_compact) {
      auto* title = text(catalog.designation, "font-weight: 600; font-size: 16px;");
      title->set_margin_start(24);
      title->set_margin_top(8);
      content->pack_start(*title, false, false);
      content->pack_start(*radioGroup(rows, false, 24), false, false);
      // Spacers stand between catalogues and not after the last: three catalogues get two.
      if (i + 1 < shown.size()) {
        auto* spacer = Gtk::manage(new Gtk::Box());
        spacer->set_size_request(-1, 8);
        content->pack_start(*spacer, false, false);
      }
      continue;
    }
    content->pack_start(*divider(), false, false);
    content->pack_start(*heading(intl::intl(intl::IntlText("Katalog {value}"), {{"value", catalog.designation}})), false,
                        false);
    // The number of exam models selects the singular or plural form, while {text} carries the list
    // of modules, so the number itself is not passed as a value for the text.
    auto* modules = text(intl::IntlLocalizations::i18nPlural(intl::IntlText("Betrifft die Module {text}"),
                                                             {{"text", catalogModuleText(_provider, catalog)}},
                                                             static_cast<std::int64_t>(catalog.examModels.size())),
                         "color: @tk_on_surface_variant;");
    modules->set_margin_start(16);
    modules->set_margin_bottom(8);
    content->pack_start(*modules, false, false);
    content->pack_start(*divider(), false, false);
    content->pack_start(*radioGroup(rows, true, 24), false, false);
    auto* gap = Gtk::manage(new Gtk::Box());
    gap->set_size_request(-1, 16);
    content->pack_start(*gap, false, false);
  }
  content->pack_start(*bottomInset(), false, false);
  return content;
}

// Sends the choice and returns at once; the rest happens when the answer arrives. The ids and the
// guard are parameters of the coroutine, not captures, because the lambda is a temporary that is
// gone by then.
void CatalogSettingsContent::choose(std::int64_t catalogId, std::int64_t versionId) {
  async::spawn([](CatalogSettingsContent* self, async::LivenessGuard alive, std::int64_t catalogId,
                  std::int64_t versionId) -> async::Task<void> {
    // tryAwait hands the failure back as a value, so one check below covers it and no exception
    // leaves the spawned task.
    const auto failure =
        (co_await async::tryAwait(self->_provider.patchV2StudentQuestionCatalog(catalogId, versionId))).error;
    // Not shown any more: nothing to close and nobody to tell.
    if (!alive || !self->get_mapped()) co_return;
    // After a failure the dialog or page stays open, so the student can choose again.
    if (failure) {
      reportFailure(failure);
      co_return;
    }
    // The compact form lives in an overlay dialog and the full one on a navigator page, so each is
    // closed by its own host. Closing the dialog also ends the wait in showQuestionCatalogDialog.
    if (self->_compact) {
      if (auto* host = toolkit::OverlayHost::of(*self)) host->closeDialog();
    } else if (auto* navigator = toolkit::Navigator::of(*self)) {
      navigator->pop();
    }
  }(this, _liveness.guard(), catalogId, versionId));
}

}  // namespace homepage::settings_tab
