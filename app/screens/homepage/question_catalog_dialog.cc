/*
 * Puts the compact catalogue settings into a banner dialog and lets a coroutine wait until it
 * closes. showQuestionCatalogDialogIfNew decides whether to ask at all, and
 * showQuestionCatalogDialog opens the dialog over the page and waits.
 */
#include "screens/homepage/question_catalog_dialog.h"

#include <memory>

#include "intl/intl_localizations.h"
#include "platform/async/one_shot.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/goal_tab/goal_tab.h"
#include "screens/homepage/settings_tab/settings_pages.h"
#include "widgets/tavik/banner_dialog.h"

namespace homepage {

QuestionCatalogDialog::QuestionCatalogDialog(provider::ApiProvider& provider) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  tavik::BannerDialogOptions options;
  options.message = intl::intl("Wähle aus mit welchem Katalog du lernst");
  // With true the content lists only catalogues that leave a choice, and a successful choice
  // closes the dialog through the overlay host.
  options.extraContent = Gtk::manage(new settings_tab::CatalogSettingsContent(provider, true));
  options.primaryButton = tavik::BannerDialogButton{intl::intl("Schließen"), {}, {}, false};
  pack_start(*Gtk::manage(new tavik::BannerDialog(intl::intl("Prüfungsfragen"), std::move(options))), true, true);
  show_all_children();
}

async::Task<bool> showQuestionCatalogDialog(Gtk::Widget& context, provider::ApiProvider& provider) {
  auto* host = toolkit::OverlayHost::of(context);
  if (!host) co_return false;
  // Shared by this coroutine and the close callback, so it lasts until both are done with it.
  auto closed = std::make_shared<async::OneShot>();
  host->showDialog(Gtk::manage(new QuestionCatalogDialog(provider)),
                   {.barrierDismissible = true, .accessibleName = intl::intl("Prüfungsfragen")},
                   [closed](std::any) { closed->fire(); });
  co_await async::untilFired(closed);
  co_return true;
}

async::Task<void> showQuestionCatalogDialogIfNew(std::function<Gtk::Widget*()> context, provider::ApiProvider* provider) {
  if (!provider->canDecideQuestionCatalogVersion()) co_return;
  // Named, not temporaries of the awaited call: this compiler destroys those twice.
  std::string key = goal_tab::selectedQuestionCatalogKey(provider->questionCatalogs);
  ui::DialogCallback show = [context, provider]() -> async::Task<void> {
    // The page is asked for only when the dialog is about to open, because it may have gone in the
    // meantime; null then skips the dialog.
    if (auto* page = context()) co_await showQuestionCatalogDialog(*page, *provider);
  };
  co_await goal_tab::dialogSelectedQuestionCatalog.openIfUnseen(std::move(key), std::move(show));
}

}  // namespace homepage
