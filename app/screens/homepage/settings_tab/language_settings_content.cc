/*
 * Builds the language settings page from the signed-in student and sends each choice to the
 * server. `_view` rebuilds the page through `_build` when the provider it watches reports a
 * change. A tap on a radio row goes through `changeLanguage` or `changeSecondaryLanguage` into
 * `_send`, which puts both languages into one patch, because a change of one has to carry the
 * other along. `_secondaryAtBuild` remembers the translation that the last build showed, and
 * `_busy` lets one request run at a time.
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

// In compact form the page keeps just the exam language rows; the cards, the headings and the
// translation list belong to the full form.
LanguageSettingsContent::LanguageSettingsContent(provider::ApiProvider& provider, bool compact)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _compact(compact), _view([this] { return _build(); }) {
  _view.watch(provider);
  pack_start(_view, true, true);
  _view.show();
}

Gtk::Widget* LanguageSettingsContent::_build() {
  // Without a student or a language an error card takes the place of the page, so the code below
  // may dereference both. The card goes away with the next rebuild that finds them.
  if (!_provider.student) return Gtk::manage(new tavik::ErrorCard("student is null"));
  const auto current = _provider.language();
  if (!current) return Gtk::manage(new tavik::ErrorCard("language is null"));
  // Has to be set on each build before the rows are made: `changeLanguage` sends this value, and
  // the "no translation" row is selected by it.
  _secondaryAtBuild = _provider.student->secondaryLanguageID;
  auto* content = column();
  std::vector<RadioRow> examRows;
  for (const auto& row : examLanguageRows(_provider.languages, *current)) {
    // Exam rows need a value here, as there is no exam without a language; the translation rows
    // further down pass their optional on as it is. The code is copied because the rows are gone
    // after the loop, while the click handler lives on.
    const std::string code = *row.value;
    examRows.push_back({row.title, row.subtitle, row.selected, [this, code] { changeLanguage(code); }});
  }
  if (_compact) {
    content->pack_start(*radioGroup(examRows, false), false, false);
    content->pack_start(*bottomInset(), false, false);
    return content;
  }
  const std::string modules = germanOnlyModules(_provider.questionCalculator.examModels());
  auto* cards = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  cards->set_homogeneous(true);
  cards->set_margin_start(16);
  cards->set_margin_end(16);
  cards->set_margin_top(16);
  // With no German-only modules the warning is left out, and the info card has the homogeneous
  // box, and so the full width, to itself. With both cards each gets half.
  if (!modules.empty()) {
    const bool light = frame::isLightMode();
    auto* title = text(intl("Achtung!"),
                       std::string("font-size: 18px; font-weight: 600; color: ") + (light ? "#D32F2F" : "#FFFFFF") + ";");
    auto* body = text(intl::intl(intl::IntlText("Die Prüfung für {modules} gibt es nur auf Deutsch. Diese Fragen siehst du "
                                                "deshalb immer auf Deutsch, egal welche Prüfungssprache du wählst. Eine "
                                                "Übersetzung wird darunter eingeblendet."),
                                 {{"modules", modules}}),
                      light ? "color: #000000;" : "color: #FFFFFF;");
    body->set_margin_top(8);
    ui::SimpleCardOptions options;
    options.cornerRadius = 16;
    options.color = toolkit::Color(light ? 0xFFFFCDD2 : 0xFFEF5350);
    options.contentInset = ui::EdgeInsets::all(16);
    cards->pack_start(*Gtk::manage(new ui::SimpleCard(std::nullopt, {title, body}, options)), true, true);
  }
  auto* info = text(
      intl("Zur theoretischen Prüfung kannst du nur in den offiziellen Prüfungssprachen antreten. Zusätzlich "
           "kannst du eine Übersetzung aktivieren, die unter der Frage angezeigt wird. Diese Übersetzungen "
           "sind automatisch erstellt und es gibt sie bei der echten Prüfung nicht."));
  cards->pack_start(*Gtk::manage(new ui::SimpleCard(intl("Info"), {info})), true, true);
  content->pack_start(*cards, false, false);
  content->pack_start(*heading(intl("Offizielle Prüfungssprache")), false, false);
  content->pack_start(*radioGroup(examRows, true), false, false);
  content->pack_start(*heading(intl("Zusätzliche Übersetzung")), false, false);
  std::vector<RadioRow> translationRows;
  // This row stands for the empty choice: it is selected when the student has no translation and
  // sends `std::nullopt`.
  translationRows.push_back({intl("Keine Übersetzung anzeigen"), std::nullopt, !_secondaryAtBuild,
                             [this] { changeSecondaryLanguage(std::nullopt); }});
  for (const auto& row : translationLanguageRows(_provider.languages, *current, _secondaryAtBuild)) {
    const auto code = row.value;
    translationRows.push_back({row.title, row.subtitle, row.selected, [this, code] { changeSecondaryLanguage(code); }});
  }
  content->pack_start(*radioGroup(translationRows, true), false, false);
  content->pack_start(*bottomInset(), false, false);
  return content;
}

// Sends the new exam language with the translation shown at the last build. With German and an
// English translation, choosing "fr" sends "fr" and "en".
void LanguageSettingsContent::changeLanguage(std::string code) { _send(std::move(code), _secondaryAtBuild); }

// The counterpart of `changeLanguage`: the exam language is read from the provider at the time of
// the tap, and "de" goes out when there is none.
void LanguageSettingsContent::changeSecondaryLanguage(std::optional<std::string> code) {
  const auto current = _provider.language();
  _send(current ? current->id : std::string("de"), std::move(code));
}

void LanguageSettingsContent::_send(std::string language, std::optional<std::string> secondary) {
  // A choice made while a request is under way is dropped, not queued, so two patches from this
  // page can't overtake each other.
  if (_busy) return;
  _busy = true;
  tavik::showTavikSnackbar(*this, intl("Inhalte werden geladen..."));
  auto request = std::make_shared<models::V2StudentLanguagePatch>();
  request->languageID = std::move(language);
  request->secondaryLanguageID = std::move(secondary);
  // The lambda captures nothing and gets all it needs as parameters, which live in the coroutine's
  // frame. Captures would be gone once this statement ends, while the request is still running.
  async::spawn([](LanguageSettingsContent* self, async::LivenessGuard alive,
                  std::shared_ptr<models::V2StudentLanguagePatch> request) -> async::Task<void> {
    // Fetched before the first wait, since the page may be closed by the time the answer comes.
    // From then on `self` may be touched only after a look at `alive`.
    auto& provider = self->_provider;
    const auto failure = (co_await async::tryAwait(provider.patchV2StudentLanguage(request))).error;
    // Released on success and on failure alike; otherwise one failed request would block further
    // choices on this page.
    if (alive) self->_busy = false;
    if (!failure) co_return;
    // Kept by the offline queue, the change stands and goes to the server later: no failure.
    if (alive && network::CustomDioOfflineQueueInterceptor::isQueued(failure)) {
      tavik::showTavikSnackbar(*self, intl("Die Sprache wurde auf diesem Gerät geändert und wird übertragen, sobald "
                                           "wieder eine Verbindung besteht."));
      co_return;
    }
    // Needs no widget, so a failure is reported even when the page has been closed meanwhile.
    reportFailure(failure);
  }(this, _liveness.guard(), std::move(request)));
}

}  // namespace homepage::settings_tab
