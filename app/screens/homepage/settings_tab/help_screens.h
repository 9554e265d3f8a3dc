// The help centre's pages: the list of categories and articles that fit the reader, with a
// search over titles, descriptions and texts (`HelpScreen`), one article as Markdown
// (`HelpArticleDetailScreen`), and the card by which Markdown text links an article.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <memory>
#include <string>

#include "platform/toolkit/navigator.h"
#include "provider/help/help_notifier.h"

namespace provider {
class ApiProvider;
}

namespace homepage::settings_tab {

// The categories with the articles that `viewType` may see and that hold `searchText` (in
// small letters, not trimmed) in their title, description or text; empty categories dropped.
provider::HelpConfig filteredHelpConfig(const provider::HelpConfig& config, provider::HelpArticleViewType viewType,
                                        const std::string& searchText);

class HelpScreen : public Gtk::Box {
 public:
  // The configuration is taken once, now: opened before the help centre has loaded, the page
  // shows the error view until it is opened again.
  // The contact button reads the signed-in student from `provider`.
  HelpScreen(provider::ApiProvider& provider, provider::HelpArticleViewType viewType,
             provider::HelpNotifier& help = provider::helpProvider());

  void setSearchText(std::string text);
  provider::HelpArticleViewType viewType() const { return _viewType; }
  // What the list shows now (empty without a configuration).
  const provider::HelpConfig& shown() const { return _shown; }

 private:
  void _rebuildList();

  provider::HelpArticleViewType _viewType;
  std::shared_ptr<const provider::HelpConfig> _initialConfig;
  std::string _searchText;
  provider::HelpConfig _shown;
  Gtk::Box* _list = nullptr;
};

class HelpArticleDetailScreen : public Gtk::Box {
 public:
  explicit HelpArticleDetailScreen(std::shared_ptr<const provider::HelpArticle> article);

  const provider::HelpArticle& article() const { return *_article; }

 private:
  std::shared_ptr<const provider::HelpArticle> _article;
};

std::unique_ptr<toolkit::Route> helpScreenRoute(provider::ApiProvider& provider, provider::HelpArticleViewType viewType,
                                                provider::HelpNotifier& help = provider::helpProvider());

// The help centre's floating "Kontakt": a dialog that offers the student's own driving school
// (with a student signed in) and the maker, each opening the contact page.
class ContactButton : public Gtk::Button {
 public:
  explicit ContactButton(provider::ApiProvider& provider);
  void showHelpTopicsDialog();

 private:
  provider::ApiProvider& _provider;
  async::Liveness _liveness;
};
std::unique_ptr<toolkit::Route> helpArticleRoute(std::shared_ptr<const provider::HelpArticle> article);

// The card of the article `id` in Markdown text: a link card that puts the article's page in
// place of the current one, or a red card when the article is missing or not for this reader.
// It follows the help centre and the signed-in state; both must outlive it.
Gtk::Widget* helpArticleLinkCard(const std::string& id, provider::ApiProvider& provider, provider::HelpNotifier& help);

}  // namespace homepage::settings_tab
