/*
 * Shows the help: a searchable list of articles by category, the page of one article, cards that
 * link to an article by id, and the contact button with its dialog. HelpScreen reads the config
 * once when built and filters that same config for each new search text, while a link card looks
 * its article up again whenever the help or the provider reports a change. List rows and link
 * cards both open helpArticleRoute and share ownership of the article, so an open page doesn't
 * depend on the config keeping it. Provider and notifier are held by reference and must outlive
 * the pages, routes and cards.
 */
#include "screens/homepage/settings_tab/help_screens.h"

#include <glib.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <glibmm/markup.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <handy.h>

#include <stdexcept>

#include <gtkmm/overlay.h>

#include "frame/routes.h"
#include "platform/toolkit/overlay_focus.h"
#include "platform/toolkit/overlay_host.h"
#include "screens/homepage/settings_tab/driving_school_info_screen.h"
#include "ui/widgets/page_routes.h"
#include "ui/widgets/simple_tonal_button.h"
#include "widgets/tavik/banner_dialog.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/auto_shrink_label.h"
#include "platform/toolkit/curves.h"
#include "platform/toolkit/state_view.h"
#include "provider/api/api_provider.h"
#include "ui/platform/platform.h"
#include "ui/widgets/optimal_width.h"
#include "ui/widgets/search_bar.h"
#include "ui/widgets/tavik_markdown_widget.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/icon_frames.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_empty_view.h"
#include "platform/toolkit/theme.h"

namespace homepage::settings_tab {

namespace {

using provider::HelpArticle;
using provider::HelpArticleViewType;
using provider::HelpConfig;

// On the dark scheme a lighter grey: the light theme's falls under 3:1 there.
toolkit::Color iconGrey() { return toolkit::Color(frame::isLightMode() ? 0xFF5F6368 : 0xFFAAAFB4); }

// Lower-cases by Unicode rules, so a search for `ÜBUNG` finds `Übung`. GLib returns a new string,
// which g_autofree releases after it has been copied into the result.
std::string lowered(const std::string& text) {
  g_autofree char* out = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  return out ? out : "";
}

// Empty text counts as blank too. The test goes byte by byte and knows ASCII whitespace alone, so
// a text holding just a no-break space is not blank.
bool isBlank(const std::string& text) {
  for (char c : text)
    if (!g_ascii_isspace(c)) return false;
  return true;
}

Gtk::Widget* clamped(Gtk::Widget& content) { return ui::optimalWidthClamp(content); }

// GTK applies the limit of two lines only to a label that both wraps and ellipsizes, so these
// settings belong together. Breaking inside words as well keeps one overlong word from widening
// the page.
Gtk::Label* descriptionLabel(const std::string& text) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_lines(2);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->get_style_context()->add_class("dim-label");
  return label;
}

// The article's title and, when it says anything, its description.
Gtk::Widget* articleLines(const HelpArticle& article, bool boldTitle) {
  auto* lines = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  auto* title = Gtk::manage(new Gtk::Label());
  // The title becomes part of Pango markup here and has to be escaped: a bare `&` in it would make
  // the markup invalid. The plain branch shows the text literally and needs no escaping.
  if (boldTitle) title->set_markup("<b>" + Glib::Markup::escape_text(article.title) + "</b>");
  else title->set_text(article.title);
  title->set_xalign(0);
  title->set_line_wrap(true);
  lines->pack_start(*title, false, false);
  if (article.description && !isBlank(*article.description))
    lines->pack_start(*descriptionLabel(*article.description), false, false);
  return lines;
}

// One article of the list: the category's icon, the title and the description (when it says
// anything); a tap opens the article.
Gtk::Widget* articleRow(const std::shared_ptr<const HelpArticle>& article, provider::HelpCategoryIcon icon) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  row->pack_start(*Gtk::manage(new tavik::CustomIconWidget(provider::iconName(icon))), false, false);
  row->pack_start(*articleLines(*article, false), true, true);
  button->add(*row);
  toolkit::addCss(*button, "button { padding: 4px 0; }");
  toolkit::setAccessible(*button, article->title, ATK_ROLE_PUSH_BUTTON);
  // The handler shares ownership of the article, so the tap works even if the config has let go of
  // it. The navigator is looked up at the tap because the button has no parent yet while it is
  // being built.
  button->signal_clicked().connect([button, article] {
    if (auto* navigator = toolkit::Navigator::of(*button)) navigator->push(helpArticleRoute(article));
  });
  return button;
}

// A red card with one line, for an article link that leads nowhere for this reader.
Gtk::Widget* refusedCard(const std::string& text) {
  auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  card->get_style_context()->add_class("tavik-help-link-refused");
  toolkit::addCss(*card, "box { background-color: rgba(244, 67, 54, 0.1); border-radius: 8px; padding: 16px; }");
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0);
  label->set_line_wrap(true);
  card->pack_start(*label, false, false);
  toolkit::setAccessible(*card, text, ATK_ROLE_PANEL);
  return card;
}

// The counterpart of a list row for links inside an article: announced as a link instead of a
// button, with a bold title, and opened through the root navigator where there is one.
Gtk::Widget* linkCard(const std::shared_ptr<const HelpArticle>& article) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->get_style_context()->add_class("tavik-help-link");
  toolkit::addCss(*button,
                  "button { background-image: none; background-color: @theme_base_color; border-radius: 8px; "
                  "margin: 0; padding: 12px 16px; }");
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->pack_start(*articleLines(*article, true), true, true);
  auto* chevron = tavik::iconImage("chevron_right", 24, iconGrey());
  chevron->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*chevron, false, false);
  button->add(*row);
  toolkit::setAccessible(*button, article->title, ATK_ROLE_LINK);
  button->signal_clicked().connect([button, article] {
    // The article is a page of the program's own: the root navigator's, not a tab's.
    toolkit::Navigator* navigator = nullptr;
    // A logic_error from the accessor means the root navigator can't be had; the nearest one above
    // the button is used then, and if that is missing too the tap does nothing.
    try {
      navigator = &frame::AppNavigator::navigator();
    } catch (const std::logic_error&) {
      navigator = toolkit::Navigator::of(*button);
    }
    if (!navigator) return;
    // The article takes the place of the page that links it; on the first page, which must
    // stay, it comes in over it.
    if (navigator->canPop()) navigator->replace(helpArticleRoute(article));
    else navigator->push(helpArticleRoute(article));
  });
  return button;
}

}  // namespace

// Keeps the order of categories and articles and drops a category once none of its articles is
// left, so callers can take an empty `categories` as "nothing found". The kept articles are the
// same shared objects, not copies. Visibility is tested before the query, so a search can't bring
// up an article meant for the other view type.
HelpConfig filteredHelpConfig(const HelpConfig& config, HelpArticleViewType viewType, const std::string& searchText) {
  const std::string query = lowered(searchText);
  HelpConfig out;
  for (const auto& category : config.categories) {
    provider::HelpCategoryConfig kept;
    kept.title = category.title;
    kept.icon = category.icon;
    for (const auto& article : category.articles) {
      if (!article->visibleTo(viewType)) continue;
      // One hit in title, description or content is enough, and an empty query keeps every visible
      // article. The query is looked for as a single piece, spaces included: `app login` doesn't
      // find a text that says `login app`.
      if (!query.empty() && lowered(article->title).find(query) == std::string::npos &&
          lowered(article->description.value_or("")).find(query) == std::string::npos &&
          lowered(article->content).find(query) == std::string::npos)
        continue;
      kept.articles.push_back(article);
    }
    if (!kept.articles.empty()) out.categories.push_back(std::move(kept));
  }
  return out;
}

HelpScreen::HelpScreen(provider::ApiProvider& provider, HelpArticleViewType viewType, provider::HelpNotifier& help)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _viewType(viewType), _initialConfig(help.getConfig()) {
  get_style_context()->add_class("tavik-scaffold");
  // Without a config the page consists of the error view alone and `_list` stays null, which
  // _rebuildList checks for.
  if (!_initialConfig) {
    // Shown as written.
    pack_start(*Gtk::manage(new tavik::ErrorScreen("initialConfig is null")), true, true);
    show_all();
    return;
  }
  tavik::SimpleAppBarOptions bar;
  auto* title = Gtk::manage(new Gtk::Label(intl::intl("Hilfe")));
  title->get_style_context()->add_class("title");
  bar.title = title;
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(std::move(bar))), false, false);

  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(8);
  column->set_margin_bottom(16);
  auto* search = Gtk::manage(
      new ui::SearchBar(intl::intl("Suchen"), [this](const std::string& text) { setSearchText(text); }));
  search->set_name("help_search_bar");
  toolkit::setAccessibleName(search->entry(), intl::intl("Suchen"));
  column->pack_start(*search, false, false);
  _list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  _list->set_margin_top(16);
  column->pack_start(*_list, false, false);

  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  // No sideways scrolling: the content has to fit the width, which is why the article labels wrap.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*clamped(*column));
  // The contact button lies in the overlay and not in the scrolled column, so it keeps its corner
  // while the list moves beneath it.
  auto* layers = Gtk::manage(new Gtk::Overlay());
  layers->add(*scroller);
  auto* contact = Gtk::manage(new ContactButton(provider));
  contact->set_halign(Gtk::ALIGN_END);
  contact->set_valign(Gtk::ALIGN_END);
  contact->set_margin_end(16);
  contact->set_margin_bottom(16);
  layers->add_overlay(*contact);
  toolkit::tabInPlaceOrder(*layers);
  pack_start(*layers, true, true);
  // Fills the list for the first time, with an empty search text; `_list` must have been created
  // by now.
  _rebuildList();
  show_all();
}

// An unchanged text is ignored, which spares a rebuild. The search entry lies outside `_list`, so
// rebuilding during its own callback doesn't destroy it or its focus.
void HelpScreen::setSearchText(std::string text) {
  if (text == _searchText) return;
  _searchText = std::move(text);
  _rebuildList();
}

void HelpScreen::_rebuildList() {
  if (!_initialConfig || !_list) return;
  // Filters the full config each time, never the previous result: going back from `ab` to `a` has
  // to bring back articles that `ab` had removed.
  _shown = filteredHelpConfig(*_initialConfig, _viewType, _searchText);
  // Destroying the GTK widget also takes it out of `_list`, and the managed C++ wrapper goes with
  // it. The loop runs over a separate vector, so this doesn't upset it.
  for (Gtk::Widget* child : _list->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
  // No return is needed after the empty view, since the loop below then has no categories to run
  // over.
  if (_shown.categories.empty()) {
    auto* empty = Gtk::manage(
        new tavik::TavikEmptyView("search_off", intl::intl("Keine Artikel gefunden"), frame::schemeInForce().primary));
    empty->set_halign(Gtk::ALIGN_CENTER);
    empty->set_margin_top(16);
    _list->pack_start(*empty, false, false);
  }
  for (const auto& category : _shown.categories) {
    auto* heading = Gtk::manage(new Gtk::Label(category.title));
    heading->set_xalign(0);
    heading->get_style_context()->add_class("title-4");
    heading->set_margin_bottom(4);
    _list->pack_start(*heading, false, false);
    for (const auto& article : category.articles) _list->pack_start(*articleRow(article, category.icon), false, false);
    // A spacer 16 high follows each category, the last one included.
    auto* space = Gtk::manage(new Gtk::Box());
    space->set_size_request(-1, 16);
    _list->pack_start(*space, false, false);
  }
  // GTK 3 widgets start out hidden, so the new rows have to be shown after each rebuild and not
  // just in the constructor.
  _list->show_all();
}

HelpArticleDetailScreen::HelpArticleDetailScreen(std::shared_ptr<const HelpArticle> article)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _article(std::move(article)) {
  // `article` has been moved into `_article` by now and is null, so the constructor reads the
  // member throughout.
  get_style_context()->add_class("tavik-scaffold");
  tavik::SimpleAppBarOptions bar;
  // The title shrinks to fit two lines, down to 12, and is cut after that.
  auto* title = Gtk::manage(new toolkit::AutoShrinkLabel(_article->title, 2, 22, 12));
  title->set_hexpand(true);
  toolkit::setAccessibleName(*title, _article->title);
  bar.title = title;
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(std::move(bar))), false, false);
  pack_start(*Gtk::manage(new ui::TavikMarkdownWidget(_article->content, true)), true, true);
  show_all();
}

std::unique_ptr<toolkit::Route> helpScreenRoute(provider::ApiProvider& provider, HelpArticleViewType viewType,
                                                provider::HelpNotifier& help) {
  // The page is built when the route calls this function, not when the route is made, so the
  // config is read at that moment. Both references must still be valid then.
  return std::make_unique<toolkit::FadeRoute>(
      [&provider, viewType, &help]() -> Gtk::Widget* { return Gtk::manage(new HelpScreen(provider, viewType, help)); },
      toolkit::curves::fastOutSlowIn());
}

ContactButton::ContactButton(provider::ApiProvider& provider) : _provider(provider) {
  get_style_context()->add_class("tavik-filled");
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->pack_start(*tavik::iconImage("contact-new-symbolic", 20), false, false);
  row->pack_start(*Gtk::manage(new Gtk::Label(intl::intl("Kontakt"))), false, false);
  row->set_margin_start(8);
  row->set_margin_end(8);
  row->set_margin_top(6);
  row->set_margin_bottom(6);
  add(*row);
  toolkit::addCss(*this, "button { border-radius: 16px; box-shadow: 0 3px 6px alpha(black, 0.3); }");
  toolkit::setAccessibleName(*this, intl::intl("Kontakt"));
  signal_clicked().connect([this] { showHelpTopicsDialog(); });
}

// Runs on a click and again when the reader comes back from the contact page. Without an overlay
// host nothing is shown.
void ContactButton::showHelpTopicsDialog() {
  auto* host = toolkit::OverlayHost::of(*this);
  if (!host) return;
  auto& provider = _provider;
  // The dialog goes before the contact page comes in (the host's dialogs lie over every page)
  // and comes back when the student returns from it.
  auto open = [this, host, &provider, alive = _liveness.guard()](bool makerMode) {
    host->closeDialog();
    // The last argument runs when the contact page returns, and the button may be gone by then.
    // `alive` is therefore tested before any member is touched, and a button that is not mapped at
    // that point doesn't bring the dialog back.
    frame::AppNavigator::navigator().push(std::make_unique<ui::FadePageRoute>([&provider, makerMode] {
                                            return makeDrivingSchoolInfoScreen(provider, makerMode);
                                          }),
                                          [this, alive](std::any) {
                                            if (alive && get_mapped()) showHelpTopicsDialog();
                                          });
  };
  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  // A student stands for being signed in. With one, the school and maker buttons appear as an
  // upper and lower pair; without one there is no school to offer, and the maker's button stands
  // alone in the `single` shape.
  const bool school = provider.student != nullptr;
  if (school) {
    auto* own = Gtk::manage(new ui::SimpleTonalButton(
        intl::intl("Deine Fahrschule"), [open] { open(false); }, ui::SimpleTonalButtonType::upper, 56));
    toolkit::setAccessibleName(*own, intl::intl("Deine Fahrschule"));
    buttons->pack_start(*own, false, false);
    auto* gap = Gtk::manage(new Gtk::Box());
    gap->set_size_request(-1, 4);
    buttons->pack_start(*gap, false, false);
  }
  auto* maker = Gtk::manage(new ui::SimpleTonalButton(
      intl::intl("Entwickler der App"), [open] { open(true); },
      school ? ui::SimpleTonalButtonType::lower : ui::SimpleTonalButtonType::single, 56));
  toolkit::setAccessibleName(*maker, intl::intl("Entwickler der App"));
  buttons->pack_start(*maker, false, false);
  tavik::BannerDialogOptions options;
  options.image = "assets/banner/banner_11_contact_support.webp";
  options.message = intl::intl(
      "Wende dich bei Fragen zu deiner Ausbildung an deine Fahrschule und bei Fragen/Problemen zur "
      "App an den Entwickler");
  options.extraContent = buttons;
  const std::string title = intl::intl("Kontakt aufnehmen");
  host->showDialog(Gtk::manage(new tavik::BannerDialog(title, std::move(options))),
                   {.barrierDismissible = true, .accessibleName = title});
}

std::unique_ptr<toolkit::Route> helpArticleRoute(std::shared_ptr<const HelpArticle> article) {
  // The route shares the article, so it can still build the page after a reload of the config has
  // dropped it.
  return std::make_unique<toolkit::FadeRoute>(
      [article]() -> Gtk::Widget* { return Gtk::manage(new HelpArticleDetailScreen(article)); },
      toolkit::curves::fastOutSlowIn());
}

Gtk::Widget* helpArticleLinkCard(const std::string& id, provider::ApiProvider& provider, provider::HelpNotifier& help) {
  // The builder runs again on each reported change, so it captures the id and not the article: a
  // card that found nothing can turn into a link once the config holds that id.
  auto* view = Gtk::manage(new toolkit::StateView([id, &provider, &help]() -> Gtk::Widget* {
    const auto config = help.getConfig();
    // A config that isn't there is treated like an unknown id, and both give the "not found" card.
    const auto article = config ? config->findArticle(id) : nullptr;
    if (!article) return refusedCard(intl::intl("Verlinkter Artikel nicht gefunden"));
    // The refusal names the state the reader would have to be in. An article for signed-out
    // readers tells a signed-in one to sign out, and the other way round; an article visible to
    // both passes the two tests and becomes a link.
    const bool signedIn = provider.student != nullptr;
    if (signedIn && !article->visibleTo(HelpArticleViewType::signedIn))
      return refusedCard(intl::intl("Du musst abgemeldet sein um diesen Artikel zu sehen"));
    if (!signedIn && !article->visibleTo(HelpArticleViewType::signedOut))
      return refusedCard(intl::intl("Du musst angemeldet sein um diesen Artikel zu sehen"));
    return linkCard(article);
  }));
  // Both sources are needed: `help` for changes of the articles, `provider` for signing in or out,
  // which decides between link and refusal.
  view->watch(help);
  view->watch(provider);
  view->set_margin_top(8);
  view->set_margin_bottom(8);
  return view;
}

}  // namespace homepage::settings_tab
