/*
 * Shows the language choice as a card on the sign-in backdrop, with a button that leads on to the
 * fetcher route. The constructor settles the width and creates the language list once; _build then
 * makes the card around that list. A locale change runs _build again, because the texts are looked
 * up only while the widgets are made, and the list moves from the old card to the new one.
 */
#include "screens/sign_in/different_language_screen.h"

#include <gtkmm/label.h>

#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/settings_tab/settings_pages.h"
#include "screens/sign_in/auth_background.h"
#include "ui/widgets/simple_button.h"

namespace sign_in {

int differentLanguageMaxWidth(bool hasExamModel55) { return hasExamModel55 ? 800 : 450; }

DifferentLanguageScreen::DifferentLanguageScreen(provider::ApiProvider& provider, bool firstShowing)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _firstShowing(firstShowing) {
  // Has to run before _build, which turns _wide into the maximum width: models 3 and 55 give 800,
  // an empty list gives 450. Null entries are skipped.
  for (const auto& model : _provider.questionCalculator.examModels())
    if (model && model->id == 55) _wide = true;
  toolkit::setAccessibleName(*this, "Sprache wählen");
  _languages = new homepage::settings_tab::LanguageSettingsContent(_provider, true);
  _localeListener = intl::IntlLocalizations::stream().listenChanges([this](const intl::Locale&) { _build(); });
  _build();
}

DifferentLanguageScreen::~DifferentLanguageScreen() {
  delete _content;
  delete _languages;
}

void DifferentLanguageScreen::_build() {
  if (_content) {
    // The list must leave the old card before the card is deleted, so that it outlives the card
    // with its state intact.
    if (auto* parent = _languages->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*_languages);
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
  if (auto* parent = _languages->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*_languages);
  // Not passed through Gtk::manage, unlike its siblings: the screen owns the list and deletes it
  // in the destructor.
  panel->pack_start(*_languages, false, false);
  auto* spacer = Gtk::manage(new Gtk::Box());
  spacer->set_size_request(-1, 8);
  panel->pack_start(*spacer, false, false);

  auto* next = Gtk::manage(new ui::SimpleButton(intl::intl("Weiter"), [] {
    frame::AppNavigator::replaceRouteNamed(frame::NavigationRoute::fetcher);
  }));
  toolkit::setAccessibleName(*next, intl::intl("Weiter"));
  toolkit::setAccessibleId(*next, "different_language_confirm");
  next->set_halign(Gtk::ALIGN_CENTER);
  next->set_margin_top(16);

  AuthBackgroundOptions options;
  options.maxWidth = differentLanguageMaxWidth(_wide);
  // Only the first build can animate: the exchange leaves false behind, so a rebuild after a
  // language change appears at once.
  options.animate = std::exchange(_firstShowing, false);
  _content = new AuthBackground({panel, next}, options);
  pack_start(*_content, true, true);
  _content->show();
}

}  // namespace sign_in
