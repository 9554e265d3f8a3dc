#include "screens/sign_in/different_language_screen.h"

#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>

#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/sign_in/auth_background.h"
#include "ui/widgets/simple_button.h"
#include "utils/network/dialogs.h"

namespace sign_in {

int differentLanguageMaxWidth(bool hasExamModel55) { return hasExamModel55 ? 800 : 450; }

DifferentLanguageScreen::DifferentLanguageScreen(provider::ApiProvider& provider, bool firstShowing)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _firstShowing(firstShowing) {
  for (const auto& model : _provider.questionCalculator.examModels())
    if (model && model->id == 55) _wide = true;
  toolkit::setAccessibleName(*this, "Sprache wählen");
  _providerListener = _provider.addListener([this] { _build(); });
  _localeListener = intl::IntlLocalizations::stream().listenChanges([this](const intl::Locale&) { _build(); });
  _build();
}

DifferentLanguageScreen::~DifferentLanguageScreen() { delete _content; }

void DifferentLanguageScreen::_build() {
  if (_content) {
    remove(*_content);
    delete _content;
  }
  auto* panel = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  panel->get_style_context()->add_class("sign-in-card");
  auto* title = Gtk::manage(new Gtk::Label(intl::intl("Sprache wählen")));
  title->get_style_context()->add_class("sign-in-card-title");
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_margin_top(16);
  toolkit::setAccessibleName(*title, title->get_text());
  panel->pack_start(*title, false, false);
  // The compact exam-language list: the official exam languages as radio choices.
  const std::string current = _provider.student ? _provider.student->languageID : intl::IntlLocalizations::locale().languageCode;
  Gtk::RadioButton::Group group;
  for (const auto& language : _provider.languages) {
    if (!language || !language->supportedExamLanguage) continue;
    std::string name = _provider.localize(language->designations).value_or(language->id);
    auto* choice = Gtk::manage(new Gtk::RadioButton(group, language->emoji + "  " + name));
    choice->set_active(language->id == current);
    choice->set_sensitive(!_loading);
    choice->set_margin_start(16);
    toolkit::setAccessibleName(*choice, name);
    const std::string id = language->id;
    choice->signal_toggled().connect([this, choice, id] {
      if (choice->get_active()) _choose(id);
    });
    panel->pack_start(*choice, false, false);
  }
  if (_loading) {
    auto* loading = Gtk::manage(new Gtk::Label(intl::intl("Inhalte werden geladen...")));
    loading->set_margin_bottom(8);
    panel->pack_start(*loading, false, false);
  }
  auto* spacer = Gtk::manage(new Gtk::Box());
  spacer->set_size_request(-1, 8);
  panel->pack_start(*spacer, false, false);

  auto* next = Gtk::manage(new ui::SimpleButton(
      intl::intl("Weiter"), [] { frame::AppNavigator::replaceRouteNamed(frame::NavigationRoute::fetcher); }));
  toolkit::setAccessibleName(*next, "different_language_confirm");
  next->set_halign(Gtk::ALIGN_CENTER);
  next->set_margin_top(16);

  AuthBackgroundOptions options;
  options.maxWidth = differentLanguageMaxWidth(_wide);
  options.animate = std::exchange(_firstShowing, false);
  _content = new AuthBackground({panel, next}, options);
  pack_start(*_content, true, true);
  _content->show();
}

void DifferentLanguageScreen::_choose(std::string languageId) {
  if (_provider.student && _provider.student->languageID == languageId) return;
  _loading = true;
  async::post(_liveness.guard(), [this] { _build(); });
  async::spawn([](DifferentLanguageScreen* self, async::LivenessGuard guard, std::string id) -> async::Task<void> {
    auto& provider = self->_provider;
    auto request = std::make_shared<models::V2StudentLanguagePatch>();
    request->languageID = id;
    if (provider.student) request->secondaryLanguageID = provider.student->secondaryLanguageID;
    try {
      co_await provider.patchV2StudentLanguage(request);
      intl::IntlLocalizations::setLocale(intl::Locale(id));
    } catch (const std::exception&) {
      network::DialogExtension::handle(std::current_exception());
    }
    if (!guard) co_return;
    self->_loading = false;
    self->_build();
  }(this, _liveness.guard(), std::move(languageId)));
}

}  // namespace sign_in
