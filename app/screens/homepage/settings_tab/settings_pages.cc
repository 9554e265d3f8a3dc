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

namespace homepage::settings_tab {

namespace {

using intl::intl;

std::string t(std::string_view german) { return intl::intl(intl::IntlText(german)); }

Gtk::Label* text(const std::string& value, const std::string& css = {}) {
  auto* label = Gtk::manage(new Gtk::Label(value));
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  if (!css.empty()) toolkit::addCss(*label, "label { " + css + " }");
  return label;
}

Gtk::Label* heading(const std::string& value) {
  auto* label = text(value, "color: @tk_primary; font-size: 16px; font-weight: 500;");
  label->get_style_context()->add_class("tavik-title-medium");
  label->set_margin_top(16);
  label->set_margin_bottom(8);
  label->set_margin_start(16);
  toolkit::setAccessibleName(*label, value);
  return label;
}

Gtk::Widget* divider() {
  auto* line = Gtk::manage(new Gtk::Separator());
  toolkit::addCss(*line, "separator { min-height: 1px; background-color: alpha(@tk_outline_variant, 0.8); }");
  return line;
}

struct RadioRow {
  std::string title;
  std::optional<std::string> subtitle;
  bool selected = false;
  std::function<void()> choose;
  std::optional<std::string> fontFamily = std::nullopt;
};

// A group of radio rows; a row's action runs when it becomes the chosen one.
Gtk::Widget* radioGroup(const std::vector<RadioRow>& rows, bool dividers, int sidePadding = 16) {
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  Gtk::RadioButton::Group group;
  // An extra, hidden member stands for "none chosen", so no visible row is on.
  auto* none = Gtk::manage(new Gtk::RadioButton(group));
  none->set_no_show_all(true);
  column->pack_start(*none, false, false);
  bool first = true;
  for (const auto& row : rows) {
    if (dividers && !first) column->pack_start(*divider(), false, false);
    first = false;
    auto* button = Gtk::manage(new Gtk::RadioButton(group));
    auto* labels = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* title = text(row.title);
    if (row.fontFamily) toolkit::addCss(*title, "label { font-family: \"" + *row.fontFamily + "\"; }");
    labels->pack_start(*title, false, false);
    if (row.subtitle)
      labels->pack_start(*text(*row.subtitle, "color: @tk_on_surface_variant; font-size: 13px;"), false, false);
    labels->set_margin_start(12);
    button->add(*labels);
    button->set_margin_start(sidePadding);
    button->set_margin_end(sidePadding);
    button->set_margin_top(6);
    button->set_margin_bottom(6);
    toolkit::setAccessibleName(*button, row.title);
    if (row.selected) button->set_active(true);
    auto choose = row.choose;
    button->signal_toggled().connect([button, choose] {
      if (button->get_active() && choose) choose();
    });
    column->pack_start(*button, false, false);
  }
  if (std::none_of(rows.begin(), rows.end(), [](const RadioRow& row) { return row.selected; })) none->set_active(true);
  return column;
}

Gtk::Widget* switchRow(const std::string& title, bool on, std::function<void(bool)> changed) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  row->set_margin_start(16);
  row->set_margin_end(16);
  row->set_margin_top(8);
  row->set_margin_bottom(8);
  row->pack_start(*text(title), true, true);
  auto* toggle = Gtk::manage(new Gtk::Switch());
  toggle->set_active(on);
  toggle->set_valign(Gtk::ALIGN_CENTER);
  toolkit::setAccessibleName(*toggle, title);
  toggle->property_active().signal_changed().connect([toggle, changed] { changed(toggle->get_active()); });
  row->pack_end(*toggle, false, false);
  return row;
}

Gtk::Widget* bottomInset() {
  auto* space = Gtk::manage(new Gtk::Box());
  space->set_size_request(-1, 16);
  return space;
}

Gtk::Box* column(int spacing = 0) { return Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing)); }

// A banner picture of the assets, or a large question icon where the bundle has none.
Gtk::Widget* bannerPicture(const std::string& asset) {
  if (auto pixbuf = tavik::loadPicture(asset, 300)) return Gtk::manage(new Gtk::Image(pixbuf));
  auto* image = Gtk::manage(new Gtk::Image());
  image->set_from_icon_name("dialog-question-symbolic", Gtk::ICON_SIZE_DIALOG);
  image->set_pixel_size(96);
  toolkit::addCss(*image, "image { color: @tk_primary; }");
  return image;
}

// A failure of an optimistic write: network and server failures get the shared banner, anything
// else is a fault of the program and goes on.
void reportFailure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception&) {
    network::DialogExtension::handle(failure);
  }
}

}  // namespace

namespace {

// The page keeps its title in the chosen language: choosing the exam language on the language
// page switches the program's while the page shows.
class SettingsPage : public Gtk::Box {
 public:
  SettingsPage(std::string titleKey, Gtk::Widget* content)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _titleKey(std::move(titleKey)) {
    get_style_context()->add_class("tavik-scaffold");
    tavik::SimpleAppBarOptions bar;
    _title = Gtk::manage(new Gtk::Label(t(_titleKey)));
    bar.title = _title;
    pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    if (content) scroller->add(*tavik::makeClamped(*content, static_cast<int>(ui::optimalMaxScreenWidth())));
    pack_start(*scroller, true, true);
    toolkit::setAccessibleName(*this, t(_titleKey));
    _locale = intl::IntlLocalizations::stream().listenChanges([this](const intl::Locale&) {
      _title->set_text(t(_titleKey));
      toolkit::setAccessibleName(*this, t(_titleKey));
    });
  }

 private:
  std::string _titleKey;
  Gtk::Label* _title = nullptr;
  async::Subscription _locale;
};

}  // namespace

Gtk::Widget* makeSettingsPage(const std::string& titleKey, Gtk::Widget* content) {
  auto* page = Gtk::manage(new SettingsPage(titleKey, content));
  page->show_all();
  return page;
}

// ---------------------------------------------------------------- catalogues

CatalogSettingsContent::CatalogSettingsContent(provider::ApiProvider& provider, bool compact)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _compact(compact), _view([this] { return _build(); }) {
  _view.watch(provider);
  pack_start(_view, true, true);
  _view.show();
}

Gtk::Widget* CatalogSettingsContent::_build() {
  auto* content = column();
  const records::Instant now = records::now();
  std::vector<const models::V2QuestionCatalog*> shown;
  for (const auto& catalog : _provider.questionCatalogs)
    if (catalog && (!_compact || isDecidableCatalog(*catalog))) shown.push_back(catalog.get());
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
      const std::int64_t catalogId = catalog.id, versionId = row.id;
      rows.push_back({t(row.title), intl::intl(intl::IntlText(std::string_view(row.subtitle)), {{"value", row.date}}),
                      row.selected, [this, catalogId, versionId] { choose(catalogId, versionId); }});
    }
    if (_compact) {
      auto* title = text(catalog.designation, "font-weight: 600; font-size: 16px;");
      title->set_margin_start(24);
      title->set_margin_top(8);
      content->pack_start(*title, false, false);
      content->pack_start(*radioGroup(rows, false, 24), false, false);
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

void CatalogSettingsContent::choose(std::int64_t catalogId, std::int64_t versionId) {
  async::spawn([](CatalogSettingsContent* self, async::LivenessGuard alive, std::int64_t catalogId,
                  std::int64_t versionId) -> async::Task<void> {
    std::exception_ptr failure;
    try {
      co_await self->_provider.patchV2StudentQuestionCatalog(catalogId, versionId);
    } catch (...) {
      failure = std::current_exception();
    }
    // Not shown any more: nothing to close and nobody to tell.
    if (!alive || !self->get_mapped()) co_return;
    if (failure) {
      reportFailure(failure);
      co_return;
    }
    if (self->_compact) {
      if (auto* host = toolkit::OverlayHost::of(*self)) host->closeDialog();
    } else if (auto* navigator = toolkit::Navigator::of(*self)) {
      navigator->pop();
    }
  }(this, _liveness.guard(), catalogId, versionId));
}

// ---------------------------------------------------------------- languages

LanguageSettingsContent::LanguageSettingsContent(provider::ApiProvider& provider, bool compact)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _compact(compact), _view([this] { return _build(); }) {
  _view.watch(provider);
  pack_start(_view, true, true);
  _view.show();
}

Gtk::Widget* LanguageSettingsContent::_build() {
  if (!_provider.student) return Gtk::manage(new tavik::ErrorCard("student is null"));
  const auto current = _provider.language();
  if (!current) return Gtk::manage(new tavik::ErrorCard("language is null"));
  _secondaryAtBuild = _provider.student->secondaryLanguageID;
  auto* content = column();
  std::vector<RadioRow> examRows;
  for (const auto& row : examLanguageRows(_provider.languages, *current)) {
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

void LanguageSettingsContent::changeLanguage(std::string code) { _send(std::move(code), _secondaryAtBuild); }

void LanguageSettingsContent::changeSecondaryLanguage(std::optional<std::string> code) {
  const auto current = _provider.language();
  _send(current ? current->id : std::string("de"), std::move(code));
}

void LanguageSettingsContent::_send(std::string language, std::optional<std::string> secondary) {
  if (_busy) return;
  _busy = true;
  tavik::showTavikSnackbar(*this, intl("Inhalte werden geladen..."));
  auto request = std::make_shared<models::V2StudentLanguagePatch>();
  request->languageID = std::move(language);
  request->secondaryLanguageID = std::move(secondary);
  async::spawn([](LanguageSettingsContent* self, async::LivenessGuard alive,
                  std::shared_ptr<models::V2StudentLanguagePatch> request) -> async::Task<void> {
    auto& provider = self->_provider;
    std::exception_ptr failure;
    try {
      co_await provider.patchV2StudentLanguage(request);
    } catch (...) {
      failure = std::current_exception();
    }
    if (alive) self->_busy = false;
    if (!failure) co_return;
    // Kept by the offline queue, the change stands and goes to the server later: no failure.
    if (alive && network::CustomDioOfflineQueueInterceptor::isQueued(failure)) {
      tavik::showTavikSnackbar(*self, intl("Die Sprache wurde auf diesem Gerät geändert und wird übertragen, sobald "
                                           "wieder eine Verbindung besteht."));
      co_return;
    }
    reportFailure(failure);
  }(this, _liveness.guard(), std::move(request)));
}

// ---------------------------------------------------------------- notifications

NotificationSettingsContent::NotificationSettingsContent(provider::ApiProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _view([this] { return _build(); }) {
  _view.watch(provider);
  pack_start(_view, true, true);
  _view.show();
}

Gtk::Widget* NotificationSettingsContent::_build() {
  if (!_provider.student) return Gtk::manage(new tavik::ErrorScreen("student is null"));
  auto* content = column();
  bool first = true;
  for (const auto& topic : _provider.student->notificationTopics) {
    if (!topic) continue;
    if (!first) content->pack_start(*divider(), false, false);
    first = false;
    const std::string key = topic->topic;
    content->pack_start(*switchRow(topic->designation, topic->subscribed, [this, key](bool) { toggle(key); }), false, false);
  }
  return content;
}

void NotificationSettingsContent::toggle(const std::string& topic) {
  auto& provider = _provider;
  if (!provider.student) return;
  bool subscribed = false;
  for (const auto& item : provider.student->notificationTopics)
    if (item && item->topic == topic) subscribed = item->subscribed;
  async::spawn([](provider::ApiProvider& provider, std::string topic, bool subscribed) -> async::Task<void> {
    try {
      if (subscribed) {
        co_await provider.deleteV2StudentNotificationTopicSubscription(topic);
      } else {
        co_await provider.putV2StudentNotificationTopicSubscription(topic);
      }
    } catch (...) {
      reportFailure(std::current_exception());
    }
  }(provider, topic, subscribed));
}

// ---------------------------------------------------------------- design

FontSource fontSourceOf(frame::AppFont font) {
  const auto family = frame::fontFamilyOf(font).value_or("Roboto");
  FontSource source{family, false};
  // Fonts of the program's own folder are application fonts of fontconfig's configuration.
  if (FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication)) {
    for (int i = 0; i < set->nfont && !source.bundled; ++i) {
      FcChar8* name = nullptr;
      for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n)
        if (family == reinterpret_cast<const char*>(name)) source.bundled = true;
    }
  }
  return source;
}

ThemeSettingsContent::ThemeSettingsContent(provider::ApiProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _view([this] { return _build(); }) {
  _view.watch(provider);
  _view.watch(frame::themePreferenceProvider());
  _view.watch(frame::themeFontPreferenceProvider());
  _view.watch(frame::themeUseWhitelabelPreferenceProvider());
  _view.watch(frame::desktopLayoutOptionsProvider());
  _view.watch(screens::question::questionScreenTtsProvider());
  _view.watch(screens::question::questionScreenSymbolPreferenceProvider());
  pack_start(_view, true, true);
  _view.show();
}

Gtk::Widget* ThemeSettingsContent::_build() {
  using frame::AppFont;
  using frame::AppThemeMode;
  auto* content = column();
  content->pack_start(*heading(intl("Erscheinungsbild")), false, false);
  std::vector<RadioRow> modes;
  const auto mode = frame::themePreferenceProvider().state();
  for (auto each : {AppThemeMode::system, AppThemeMode::light, AppThemeMode::dark, AppThemeMode::darkOled})
    modes.push_back({t(frame::localizedKey(each)), std::nullopt, each == mode,
                     [each] { async::spawn(frame::themePreferenceProvider().setPreference(each)); }});
  content->pack_start(*radioGroup(modes, true), false, false);

  content->pack_start(*heading(intl("Schriftart")), false, false);
  std::vector<RadioRow> fonts;
  const auto font = frame::themeFontPreferenceProvider().state();
  for (auto [each, label] : {std::pair{AppFont::byDefault, "Standard"}, std::pair{AppFont::serif, "Serif"},
                             std::pair{AppFont::dyslexic, "Für Leseschwäche"}}) {
    const FontSource source = fontSourceOf(each);
    fonts.push_back({t(label), source.family + " · " + (source.bundled ? intl("mitgeliefert") : intl("vom System")),
                     each == font, [each = each] { async::spawn(frame::themeFontPreferenceProvider().setPreference(each)); },
                     source.family});
  }
  content->pack_start(*radioGroup(fonts, true), false, false);
  // An instructor's account has no student: the page keeps the program's mode and font and leaves
  // out the question screen's rows and the school's theme, which belong to a student.
  if (!_provider.student) {
    content->pack_start(*bottomInset(), false, false);
    return content;
  }

  content->pack_start(*heading(intl("Fragenansicht")), false, false);
  content->pack_start(*switchRow(intl("Vorlesen"), screens::question::questionScreenTtsProvider().state(),
                                 [](bool on) { async::spawn(screens::question::questionScreenTtsProvider().set(on)); }),
                      false, false);
  content->pack_start(
      *switchRow(intl("Symbole für richtig/falsch"), screens::question::questionScreenSymbolPreferenceProvider().state(),
                 [](bool on) { async::spawn(screens::question::questionScreenSymbolPreferenceProvider().set(on)); }),
      false, false);

  content->pack_start(*heading(intl("Offizielle Fragenansicht")), false, false);
  using frame::DesktopLayoutOptions;
  const auto layout = frame::desktopLayoutOptionsProvider().state();
  std::vector<RadioRow> layouts;
  // These two labels are shown as written.
  for (auto [each, label] : {std::pair{DesktopLayoutOptions::ONLY_OFFICIAL_EXAM, "Nur bei simulierten Prüfungen"},
                             std::pair{DesktopLayoutOptions::NEVER, "Nie"}})
    layouts.push_back({label, std::nullopt, each == layout,
                       [each = each] { async::spawn(frame::desktopLayoutOptionsProvider().setPreference(each)); }});
  content->pack_start(*radioGroup(layouts, true), false, false);

  const auto* school = _provider.student->drivingSchool.get();
  const auto* label = school && school->whiteLabel ? school->whiteLabel.get() : nullptr;
  if (flavors::F::isSet() && flavors::F::appFlavor() == flavors::Flavor::tavik && label &&
      (label->lightColorScheme || label->darkColorScheme)) {
    content->pack_start(*heading("Theme"), false, false);
    const bool dark = !frame::isLightMode();
    const bool oled = mode == AppThemeMode::darkOled;
    const bool on = frame::themeUseWhitelabelPreferenceProvider().state();
    auto card = [&](bool whitelabel, const std::string& title, const std::string& subtitle) {
      const auto theme = dark ? frame::darkTheme(_provider, std::nullopt, oled, whitelabel)
                              : frame::lightTheme(_provider, std::nullopt, whitelabel);
      auto* inner = column(4);
      inner->set_margin_top(16);
      inner->set_margin_bottom(16);
      inner->set_margin_start(16);
      inner->set_margin_end(16);
      const std::string ink = "color: " + theme.scheme.onSurface.toCss() + ";";
      inner->pack_start(*text(title, ink + " font-size: 18px; font-weight: 600;"), false, false);
      inner->pack_start(*text(subtitle, ink), false, false);
      auto* box = Gtk::manage(new Gtk::EventBox());
      box->add(*inner);
      toolkit::addCss(*box, "* { background-color: " + theme.scheme.surface.toCss() + "; border-radius: 12px; }");
      auto* selectable = Gtk::manage(new ui::SelectableCard(*box, on == whitelabel, [whitelabel] {
        async::spawn(frame::themeUseWhitelabelPreferenceProvider().setThemePreference(whitelabel));
      }));
      selectable->set_margin_start(16);
      selectable->set_margin_end(16);
      selectable->set_margin_bottom(8);
      toolkit::setAccessibleName(*selectable, title);
      return selectable;
    };
    content->pack_start(*card(true, drivingschool_tab::displayName(*school), "Design der coolsten Fahrschule 😎"), false,
                        false);
    content->pack_start(*card(false, "Tavik", "Originales Design der App"), false, false);
  }
  content->pack_start(*bottomInset(), false, false);
  return content;
}

ThemeToggle::ThemeToggle(frame::AppThemeMode mode) : _mode(mode), _view([this] { return _build(); }) {
  _view.watch(frame::themePreferenceProvider());
  add(_view);
  _view.show();
  get_style_context()->add_class("tavik-theme-toggle");
  toolkit::addCss(*this,
                  "eventbox.tavik-theme-toggle { background-color: @tk_surface_container_high; border-radius: 32px;"
                  " box-shadow: 0 2px 4px alpha(black, 0.3); }");
  set_above_child(true);
  toolkit::setAccessible(*this, t(frame::localizedKey(mode)), ATK_ROLE_RADIO_BUTTON);
  set_can_focus(true);
  add_events(Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  auto store = [mode] { async::spawn(frame::themePreferenceProvider().setPreference(mode)); };
  signal_button_release_event().connect([store](GdkEventButton*) {
    store();
    return true;
  });
  signal_key_press_event().connect([store](GdkEventKey* key) {
    if (key->keyval != GDK_KEY_Return && key->keyval != GDK_KEY_space && key->keyval != GDK_KEY_KP_Enter) return false;
    store();
    return true;
  });
}

Gtk::Widget* ThemeToggle::_build() {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->set_margin_start(12);
  row->set_margin_end(16);
  row->set_margin_top(6);
  row->set_margin_bottom(6);
  // The mark only shows the state: the chip's window lies above it and takes every tap. It stays
  // sensitive, so it is drawn as a live radio, not a disabled one.
  auto* mark = Gtk::manage(new Gtk::RadioButton());
  mark->set_active(true);
  mark->set_can_focus(false);
  mark->set_opacity(frame::themePreferenceProvider().state() == _mode ? 1.0 : 0.45);
  if (frame::themePreferenceProvider().state() != _mode) {
    Gtk::RadioButton::Group group = mark->get_group();
    auto* other = Gtk::manage(new Gtk::RadioButton(group));
    other->set_active(true);
    other->set_no_show_all(true);
    row->pack_start(*other, false, false);
  }
  row->pack_start(*mark, false, false);
  row->pack_start(*text(t(frame::localizedKey(_mode)), "font-size: 18px;"), false, false);
  return row;
}

// ---------------------------------------------------------------- course vote

VotingScreen::VotingScreen(provider::ApiProvider& provider) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider) {
  get_style_context()->add_class("tavik-scaffold");
  tavik::SimpleAppBarOptions bar;
  // Shown as written.
  bar.title = Gtk::manage(new Gtk::Label("Kurs Abstimmung"));
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*tavik::makeClamped(_form, 768));
  auto* loadable = Gtk::manage(new ui::Loadable(scroller));
  _loadable = loadable;
  pack_start(*loadable, true, true);
  toolkit::setAccessibleName(*this, "Kurs Abstimmung");
  _rebuild();
  show_all();
}

void VotingScreen::_rebuild() {
  for (auto* child : _form.get_children()) _form.remove(*child), delete child;
  auto* banner = bannerPicture("assets/banner/banner_21_exercise_questions.webp");
  banner->set_margin_top(48);
  banner->set_margin_bottom(48);
  _form.pack_start(*banner, false, false);
  auto* title = Gtk::manage(new Gtk::Label(intl("Wähle eine Antwort aus")));
  title->get_style_context()->add_class("tavik-title-medium");
  toolkit::addCss(*title, "label { font-size: 16px; font-weight: 500; }");
  _form.pack_start(*title, false, false);
  auto* subtitle = Gtk::manage(new Gtk::Label(intl("Für die aktuelle Frage im Kurs")));
  subtitle->get_style_context()->add_class("tavik-title-small");
  subtitle->set_margin_top(4);
  subtitle->set_margin_bottom(16);
  _form.pack_start(*subtitle, false, false);
  for (std::size_t i = 0; i < _flags.size(); ++i) {
    auto* box = Gtk::manage(
        new screens::question::QuestionAnswerBox(intl::intl(intl::IntlText("Antwort {number} ist richtig"),
                                                            {{"number", std::to_string(i + 1)}}),
                                                 std::nullopt, 56, [this, i] { toggleAnswer(i); }));
    screens::question::QuestionAnswerBox::Looks looks;
    looks.selected = _flags[i];
    box->setLooks(looks);
    box->set_margin_start(16);
    box->set_margin_end(16);
    box->set_margin_bottom(8);
    _form.pack_start(*box, false, false);
  }
  const bool any = std::any_of(_flags.begin(), _flags.end(), [](bool flag) { return flag; });
  ui::SimpleButtonOptions options;
  options.minimumWidth = 450;
  auto* send = Gtk::manage(
      new ui::SimpleButton(intl("Absenden"), any ? std::function<void()>([this] { uploadAnswer(); }) : nullptr, options));
  send->set_halign(Gtk::ALIGN_CENTER);
  send->set_margin_top(16);
  _form.pack_start(*send, false, false);
  _form.pack_start(*bottomInset(), false, false);
  _form.show_all();
}

void VotingScreen::toggleAnswer(std::size_t index) {
  if (_sending || index >= _flags.size()) return;
  auto changed = _flags;
  changed[index] = !changed[index];
  _flags = std::move(changed);
  async::post(_liveness.guard(), [this] { _rebuild(); });
}

void VotingScreen::uploadAnswer() {
  if (_sending || std::none_of(_flags.begin(), _flags.end(), [](bool flag) { return flag; })) return;
  _sending = true;
  static_cast<ui::Loadable*>(_loadable)->setLoading(true);
  async::spawn([](VotingScreen* self, async::LivenessGuard alive) -> async::Task<void> {
    bool sent = false;
    if (!self->_pendingVote || self->_pendingVote->answersSelection != self->_flags)
      self->_pendingVote = votePost(self->_flags, records::now());
    auto post = self->_pendingVote;
    std::exception_ptr failure;
    try {
      co_await self->_provider.postV2StudentVote(post);
      sent = true;
    } catch (const std::exception&) {
      failure = std::current_exception();
    }
    if (!alive) co_return;
    if (!failure || network::outcomeOf(failure) == network::AnswerOutcome::definite) self->_pendingVote.reset();
    self->_sending = false;
    static_cast<ui::Loadable*>(self->_loadable)->setLoading(false);
    // Both notices are shown as written.
    if (sent) {
      self->_flags = self->_allFalse;
      tavik::showTavikSnackbar(*self, "Deine Antwort wurde gesendet!");
    } else {
      tavik::showTavikSnackbar(*self, "Konnte Antwort nicht senden");
    }
    self->_rebuild();
  }(this, _liveness.guard()));
}

// ---------------------------------------------------------------- QR card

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
  looks.background = frame::isLightMode() ? std::nullopt : std::optional(toolkit::Color(0xFFFFFFFF));
  looks.cornerRadius = 8;
  return looks;
}

}  // namespace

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
  if (!_payload) return Gtk::manage(new tavik::ErrorScreen("qr code content is null"));
  auto* content = column();
  auto* code = Gtk::manage(new tavik::QrCodeView(*_payload, 280, pageLooks()));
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
  body->set_no_show_all(true);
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
    toolkit::addCss(*line, "separator { min-height: 2px; background-color: " + dividerColor.toCss() + "; }");
    body->pack_start(*line, false, false);
  }
  pack_start(*body, false, false);
  header->signal_toggled().connect([header, body, arrow] {
    const bool open = header->get_active();
    if (open) {
      body->set_no_show_all(false);
      body->show_all();
    } else {
      body->hide();
    }
    arrow->set_from_icon_name(open ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
  });
}

// ---------------------------------------------------------------- pages

Gtk::Widget* makeCatalogSettingsTab(provider::ApiProvider& provider) {
  return makeSettingsPage("Prüfungsfragen", Gtk::manage(new CatalogSettingsContent(provider, false)));
}
Gtk::Widget* makeLanguageSettingsTab(provider::ApiProvider& provider) {
  return makeSettingsPage("Sprache", Gtk::manage(new LanguageSettingsContent(provider, false)));
}
Gtk::Widget* makeNotificationSettingsTab(provider::ApiProvider& provider) {
  return makeSettingsPage("Benachrichtigungen", Gtk::manage(new NotificationSettingsContent(provider)));
}
Gtk::Widget* makeThemeSettingsTab(provider::ApiProvider& provider) {
  return makeSettingsPage("Design", Gtk::manage(new ThemeSettingsContent(provider)));
}

}  // namespace homepage::settings_tab
