/*
 * Puts a settings view into the common page frame: an app bar with the title above a scrolling
 * body of limited width. The four factories at the end each pair a German title key with a new
 * content view over the given provider and pass both to makeSettingsPage, which makes the frame
 * and shows the whole tree. The frame keeps the key and follows the locale stream for its title;
 * the content is left to refresh itself.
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

using namespace parts;

namespace {

// The page keeps its title in the chosen language: choosing the exam language on the language
// page switches the program's while the page shows.
class SettingsPage : public Gtk::Box {
 public:
  // Sets the title and the accessible name from the current language right away, so the page does
  // not depend on a first event from the stream. The listener then sets both again together;
  // leaving one out would let the visible and the spoken title drift apart.
  SettingsPage(std::string titleKey, Gtk::Widget* content)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _titleKey(std::move(titleKey)) {
    get_style_context()->add_class("tavik-scaffold");
    tavik::SimpleAppBarOptions bar;
    _title = Gtk::manage(new Gtk::Label(t(_titleKey)));
    bar.title = _title;
    pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    // No sideways scrolling: the content has to fit the width, and what is too tall scrolls
    // vertically.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // Without content the scroller stays empty but still fills the page, so the app bar keeps its
    // place at the top.
    if (content) scroller->add(*tavik::makeClamped(*content, static_cast<int>(ui::optimalMaxScreenWidth())));
    pack_start(*scroller, true, true);
    toolkit::setAccessibleName(*this, t(_titleKey));
    _locale = intl::IntlLocalizations::stream().listenChanges([this](const intl::Locale&) {
      _title->set_text(t(_titleKey));
      toolkit::setAccessibleName(*this, t(_titleKey));
    });
  }

 private:
  // The key and not the translated text, since each language change needs it for a new lookup.
  std::string _titleKey;
  Gtk::Label* _title = nullptr;
  // Declared last and so destroyed first, while the key its callback reads still exists.
  async::Subscription _locale;
};

}  // namespace

// GTK widgets start hidden, hence the show_all over the finished tree. The returned page is
// managed and belongs to the container it is put into; `content` passes to the page in the same
// way.
Gtk::Widget* makeSettingsPage(const std::string& titleKey, Gtk::Widget* content) {
  auto* page = Gtk::manage(new SettingsPage(titleKey, content));
  page->show_all();
  return page;
}

// ---------------------------------------------------------------- pages

Gtk::Widget* makeCatalogSettingsTab(provider::ApiProvider& provider) {
  // The `false` asks for the full view; the compact form is for screens that embed the catalogues.
  return makeSettingsPage("Prüfungsfragen", Gtk::manage(new CatalogSettingsContent(provider, false)));
}
Gtk::Widget* makeLanguageSettingsTab(provider::ApiProvider& provider) {
  // Again the full form, as the view has the page to itself.
  return makeSettingsPage("Sprache", Gtk::manage(new LanguageSettingsContent(provider, false)));
}
Gtk::Widget* makeNotificationSettingsTab(provider::ApiProvider& provider) {
  // This view and the design view take no compact flag.
  return makeSettingsPage("Benachrichtigungen", Gtk::manage(new NotificationSettingsContent(provider)));
}
Gtk::Widget* makeThemeSettingsTab(provider::ApiProvider& provider) {
  return makeSettingsPage("Design", Gtk::manage(new ThemeSettingsContent(provider)));
}

}  // namespace homepage::settings_tab
