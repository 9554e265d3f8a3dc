/*
 * Shows a searchable, sortable list of questions under an app bar. QuestionSearch holds the text,
 * filters, sort and opened cards; the widgets here pass input to it and then call
 * _displayedChanged, which starts again with a short list, renews the hint and the grade cards and
 * has the rows rebuilt. Scrolling near the end raises _shown, the number of rows the list builder
 * may produce. A new sort replaces the whole page inside the switcher, so the page's widget
 * pointers refer to the page built last. The search has to exist before the app bar and the page,
 * since both read it while being built.
 */
#include "widgets/questions/search_screen.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/modelbutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/radiobutton.h>
#include <glibmm/main.h>

#include "frame/locked_modes.h"
#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/keyed_list.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_focus.h"
#include "provider/api/api_provider.h"
#include "ui/widgets/search_bar.h"
#include "ui/widgets/simple_page_transition_switcher.h"
#include "widgets/questions/question_overview_card.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/simple_app_bar.h"

namespace questions {

namespace {

constexpr int kContentWidth = 768;   // the content columns' limit on the desktop
constexpr double kGrowMargin = 600;  // pixels before the end at which more rows are built

// The arrow as text for a radio button's accessible name, where the icon from sortLabelWidget says
// nothing. The leading space separates it from the label.
const char* arrowText(SortLabel::Arrow arrow) {
  switch (arrow) {
    case SortLabel::Arrow::up: return " ↑";
    case SortLabel::Arrow::down: return " ↓";
    default: return "";
  }
}

Gtk::Widget* sortLabelWidget(const SortLabel& label) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  row->pack_start(*Gtk::manage(new Gtk::Label(intl::intl(label.text))), false, false);
  if (label.arrow != SortLabel::Arrow::none) {
    auto* arrow = Gtk::manage(new Gtk::Image());
    arrow->set_from_icon_name(label.arrow == SortLabel::Arrow::up ? "go-up-symbolic" : "go-down-symbolic",
                              Gtk::ICON_SIZE_MENU);
    arrow->set_pixel_size(16);
    row->pack_start(*arrow, false, false);
  }
  return row;
}

// The button shows only an icon, so the same name serves as tooltip and as accessible name.
Gtk::Button* iconAction(const std::string& icon, const std::string& name, std::function<void()> onPressed) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_tooltip_text(name);
  toolkit::setAccessibleName(*button, name);
  button->signal_clicked().connect(std::move(onPressed));
  return button;
}

}  // namespace

SearchScreen::SearchScreen(provider::ApiProvider& provider, SearchScreenOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _options(std::move(options)), _provider(provider) {
  get_style_context()->add_class("search-screen");
  // Without a language only the error page is built and the search, list and buttons stay null.
  // cardAt answers null then, while search() and setSearchText need a screen that has its search.
  if (!_provider.language()) {
    pack_start(*Gtk::manage(new tavik::ErrorScreen("language is null")), true, true);
    show_all();
    return;
  }
  // The source list is taken once; later changes of the caller's list are not followed.
  QuestionList source;
  // An explicit list wins over the session's questions, and with neither the screen starts empty.
  // The session's answers are handed over below in both cases.
  if (_options.questions) source = *_options.questions;
  else if (_options.resultData)
    for (const auto& each : _options.resultData->questions) source.push_back(each.question);
  // The search is given a reference to this source. The source is declared before the search in
  // the class, so it is destroyed after it; keep that order.
  _source = std::make_unique<ProviderSearchSource>(_provider);
  _search = std::make_unique<QuestionSearch>(std::move(source), _options.initialSort, bool(_options.resultData), *_source);
  if (_options.resultData) _search->setSessionAnswers(_options.resultData->answers);
  // The sort of the page on view. It must be set before _displayedChanged first compares it, as
  // the field has no default.
  _pageSort = _search->sort();
  // One buffer is shared by the search fields of all pages, so the typed text survives the page
  // change that a new sort brings.
  _buffer = Gtk::EntryBuffer::create();

  pack_start(*_buildAppBar(), false, false);
  _switcher = Gtk::manage(new ui::SimplePageTransitionSwitcher());
  _switcher->setChild(_buildPage(), toString(_pageSort));
  _overlay.add(*_switcher);
  if (_options.floatingButton) {
    _options.floatingButton->set_halign(Gtk::ALIGN_END);
    _options.floatingButton->set_valign(Gtk::ALIGN_END);
    _options.floatingButton->set_margin_end(16);
    _options.floatingButton->set_margin_bottom(16);
    _overlay.add_overlay(*_options.floatingButton);
    toolkit::tabInPlaceOrder(_overlay);
  }
  pack_start(_overlay, true, true);

  _search->onResults = [this](const QuestionList& shown) {
    if (_options.onResults) _options.onResults(shown);
  };
  // Only the rows and the two buttons are refreshed here. _shown is left alone, so a notice from
  // the search does not shorten a list that has already grown.
  _searchChanges = _search->addListener([this] {
    if (_list) _list->markNeedsRebuild();
    _updateActions();
  });
  // The search has to take in the new data first, because _displayedChanged reads its list. The
  // warm-up is started again in case the earlier one has already finished.
  _providerChanges = _provider.addListener([this] {
    _search->dataChanged();
    _displayedChanged(false);
    _startWarmUp();
  });
  _startWarmUp();
  // The caller gets the starting list directly, without waiting for a first change.
  if (_options.onResults) _options.onResults(_search->displayed());
  _updateActions();
  show_all();
}

// The idle handler captures this and uses the search, so it must not run once the screen is gone.
SearchScreen::~SearchScreen() { _warming.disconnect(); }

// The number lines are read between frames, so that the first keystrokes only scan.
void SearchScreen::_startWarmUp() {
  // At most one warm-up runs at a time. The idle handler is called again as long as warmUp returns
  // true; after a false it is disconnected and a later call can start a new one.
  if (_warming.connected()) return;
  _warming = Glib::signal_idle().connect([this] { return _search->warmUp(500); }, Glib::PRIORITY_LOW);
}

// The caller's own action replaces everything else. Without one, a screen that is not inside a
// navigator stays as it is.
void SearchScreen::_close() {
  if (_options.closeAction) {
    _options.closeAction();
    return;
  }
  auto* navigator = toolkit::Navigator::of(*this);
  if (!navigator) return;
  if (frame::Exam::activated()) {
    while (navigator->canPop()) navigator->pop();
    return;
  }
  navigator->pop();
}

Gtk::Widget* SearchScreen::_buildAppBar() {
  tavik::SimpleAppBarOptions bar;
  auto* title = Gtk::manage(new Gtk::Label(_options.title));
  title->get_style_context()->add_class("title");
  bar.title = title;
  // These buttons only change the search. They are kept in fields so that _updateActions can grey
  // them out when there is nothing to open or close.
  _expandAll = iconAction("view-more-symbolic", intl::intl("Alle aufklappen"), [this] { _search->expandAll(); });
  _collapseAll = iconAction("view-restore-symbolic", intl::intl("Alle zuklappen"), [this] { _search->collapseAll(); });
  bar.actions = {_expandAll, _collapseAll, _filterMenu(), _sortMenu()};
  bar.closeAction = [this] { _close(); };
  return Gtk::manage(new tavik::SimpleAppBar(std::move(bar)));
}

// A ticked box means the questions are shown, while the search stores what is excluded, hence the
// negation both when reading and when writing.
Gtk::Widget* SearchScreen::_filterMenu() {
  auto* button = Gtk::manage(new Gtk::MenuButton());
  button->set_image_from_icon_name("view-list-symbolic", Gtk::ICON_SIZE_BUTTON);
  button->set_relief(Gtk::RELIEF_NONE);
  const std::string name = intl::intl("Filter ändern");
  button->set_tooltip_text(name);
  toolkit::setAccessibleName(*button, name);
  auto* popover = Gtk::manage(new Gtk::Popover(*button));
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  column->set_border_width(8);
  for (auto filter : allQuestionFilters()) {
    // Filters of the saved-questions category get no box in this menu.
    if (categoryOf(filter) == QuestionFilterCategory::savedQuestions) continue;
    auto* check = Gtk::manage(new Gtk::CheckButton(intl::intl(filterLabel(filter))));
    // Set before the handler is connected, so that building the menu does not count as a change of
    // the filter.
    check->set_active(!_search->isExcluded(filter));
    toolkit::setAccessibleName(*check, intl::intl(filterLabel(filter)));
    check->signal_toggled().connect([this, check, filter] {
      _search->setExcluded(filter, !check->get_active());
      _displayedChanged(false);
    });
    column->pack_start(*check, false, false);
  }
  column->show_all();
  popover->add(*column);
  button->set_popover(*popover);
  return button;
}

// The radio buttons share one group, so choosing one releases the other. As in the filter menu,
// the starting state is set before the handlers are connected.
Gtk::Widget* SearchScreen::_sortMenu() {
  auto* button = Gtk::manage(new Gtk::MenuButton());
  button->set_image_from_icon_name("view-sort-ascending-symbolic", Gtk::ICON_SIZE_BUTTON);
  button->set_relief(Gtk::RELIEF_NONE);
  const std::string name = intl::intl("Sortierung ändern");
  button->set_tooltip_text(name);
  toolkit::setAccessibleName(*button, name);
  auto* popover = Gtk::manage(new Gtk::Popover(*button));
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  column->set_border_width(8);
  Gtk::RadioButton::Group group;
  for (auto sort : allQuestionSorts()) {
    auto* radio = Gtk::manage(new Gtk::RadioButton(group));
    const SortLabel label = sortLabel(sort);
    radio->add(*sortLabelWidget(label));
    radio->set_active(sort == _search->sort());
    toolkit::setAccessibleName(*radio, intl::intl(label.text) + arrowText(label.arrow));
    radio->signal_toggled().connect([this, radio, sort, popover] {
      // A change of choice fires twice, once for the button released and once for the one chosen.
      // The first is dropped by get_active, and choosing the current sort again does nothing.
      if (!radio->get_active() || sort == _search->sort()) return;
      _search->setSort(sort);
      _displayedChanged(true);
      popover->popdown();
    });
    column->pack_start(*radio, false, false);
  }
  column->show_all();
  popover->add(*column);
  button->set_popover(*popover);
  return button;
}

// The prefix goes before the caller's tag and the default one alike. With the prefix "list_" and
// no tag from the caller, row 3 gets "list_question_image_3".
std::string SearchScreen::_heroTag(std::size_t index) const {
  std::optional<std::string> own;
  if (_options.heroTagOf) own = _options.heroTagOf(index);
  return _options.heroTagPrefix + (own ? *own : "question_image_" + std::to_string(index));
}

// Runs once at the start and again for each new sort, pointing _scroll, _list, _grades and the
// other page fields at the new widgets. The caller's header and scroll adjustment and the text
// buffer are carried over from page to page.
Gtk::Widget* SearchScreen::_buildPage() {
  _scroll = Gtk::manage(new Gtk::ScrolledWindow(Glib::RefPtr<Gtk::Adjustment>(), _options.scroll));
  _scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_size_request(std::min(kContentWidth, 600), -1);
  column->set_hexpand(false);
  column->set_margin_start(12);
  column->set_margin_end(12);
  column->set_margin_bottom(88);  // room for the floating button

  _firstRowParts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  _firstRowParts->set_margin_top(8);
  _firstRowParts->set_margin_bottom(8);
  if (_options.header) {
    // A widget can have only one parent, and after a sort change the header still sits in the
    // previous page.
    if (auto* parent = _options.header->get_parent()) parent->remove(*_options.header);
    _firstRowParts->pack_start(*_options.header, false, false);
  }
  // The old pointer belongs to the previous page and must not be removed from this page's box
  // later.
  _grades = nullptr;
  if (_options.showGrades && _options.gradeCards) {
    _grades = _options.gradeCards(_search->displayed());
    if (_grades) _firstRowParts->pack_start(*_grades, false, false);
  }
  auto* bar = Gtk::manage(new ui::SearchBar(
      "", [this](const std::string& text) { setSearchText(text); }, _buffer));
  bar->set_name("question_overview_search_bar");
  bar->entry().set_name("question_overview_search_bar");
  _searchBar = bar;
  _firstRowParts->pack_start(*bar, false, false);
  column->pack_start(*_firstRowParts, false, false);

  _shown = kRowsPerStep;
  // The list calls this whenever it rebuilds. Each row carries a key, a function that makes its
  // card and one that updates a card already made, so rows can be matched by key instead of being
  // created anew.
  _list = Gtk::manage(new toolkit::KeyedList([this] {
    std::vector<toolkit::KeyedList::Row> rows;
    const auto& displayed = _search->displayed();
    const std::size_t count = std::min(_shown, displayed.size());
    _answers = _search->displayedAnswers();
    // Counts how often each question has come up, because a list may hold the same one twice and
    // keys must differ. Question 7 listed twice gives "7#0" and "7#1". cardAt forms the same keys,
    // so both must change together.
    std::map<std::int64_t, int> seen;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      auto question = displayed[i];
      QuestionOverviewCardLooks looks;
      looks.topRadius = i == 0 ? 12 : 4;
      // Compared with the full list, not with the rows built: with 100 results and 40 rows, row 39
      // keeps the small radius because more rows will follow it.
      looks.bottomRadius = i + 1 == displayed.size() ? 12 : 4;
      looks.heroTag = _heroTag(i);
      std::optional<Answer> answer;
      // There may be fewer answers than questions; a row without one keeps the plain looks.
      if (i < _answers.size()) answer = _answers[i];
      if (answer) {
        if (answer->state == AnswerState::correct) looks.color = toolkit::Color(0xFF34C759).withAlpha(32);
        else if (answer->state == AnswerState::wrong) looks.color = toolkit::Color(0xFFFF3B30).withAlpha(32);
        else looks.opacity = 0.5;
      }
      const bool expanded = _search->isExpanded(question->id);
      const std::int64_t id = question->id;
      std::string key = std::to_string(id) + "#" + std::to_string(seen[id]++);
      rows.push_back({key,
                      [this, question, answer, looks, expanded, id] {
                        return Gtk::manage(
                            new QuestionOverviewCard(_provider, question, answer, looks, expanded,
                                                     [this, id](bool open) { _search->setExpanded(id, open); }));
                      },
                      [question, answer, looks, expanded](Gtk::Widget& widget) {
                        // The cast holds because the function above makes nothing but
                        // QuestionOverviewCard.
                        static_cast<QuestionOverviewCard&>(widget).update(question, answer, looks, expanded);
                      }});
    }
    return rows;
  }));
  column->pack_start(*_list, false, false);
  _scroll->add(*column);
  auto adjustment = _scroll->get_vadjustment();
  adjustment->signal_value_changed().connect([this] { _growIfNeeded(); });
  // This signal also reports changes of the page size and the content height. Scrolling alone
  // would not do: rows that do not fill a tall window cannot be scrolled, so the list would never
  // grow.
  adjustment->signal_changed().connect([this] { _growIfNeeded(); });
  // Fills in the hint and resets the rows for the new page. The false keeps this from building yet
  // another page.
  _displayedChanged(false);
  _scroll->show_all();
  return _scroll;
}

void SearchScreen::setSearchText(const std::string& text) {
  if (text == _search->searchText()) return;
  // A call from code has to bring the field in line with the search. When the text came from the
  // field itself, the buffer normally holds it already and is not rewritten.
  if (_buffer->get_text() != text) _buffer->set_text(text);
  _search->setSearchText(text);
  _displayedChanged(false);
}

// Call this after the search has been changed, since everything here is read from it. The flag
// only allows a page change; the sort must also differ from that of the current page.
void SearchScreen::_displayedChanged(bool sortChanged) {
  if (sortChanged && _search->sort() != _pageSort) {
    // A new order comes in as a new page with the fade-through.
    _pageSort = _search->sort();
    _switcher->setChild(_buildPage(), toString(_pageSort));
    _switcher->show_all();
    // Nothing is left to do, as _buildPage has already called this method for the new page.
    return;
  }
  // A changed list starts again with 40 rows, which keeps the work per keystroke small however far
  // the previous list had grown.
  _shown = kRowsPerStep;
  auto* entry = static_cast<ui::SearchBar*>(_searchBar);
  const auto amount = static_cast<std::int64_t>(_search->displayed().size());
  // The amount is passed twice: as text to fill the placeholder and as a number to choose between
  // singular and plural.
  const std::string hint = intl::IntlLocalizations::i18nPlural("{amount} Fragen durchsuchen...",
                                                               {{"amount", std::to_string(amount)}}, amount);
  entry->entry().set_placeholder_text(hint);
  toolkit::setAccessibleName(entry->entry(), hint);
  if (_grades && _options.gradeCards) {
    _firstRowParts->remove(*_grades);
    _grades = _options.gradeCards(_search->displayed());
    if (_grades) {
      _firstRowParts->pack_start(*_grades, false, false);
      // pack_start puts the new cards after the search field, so they are moved back above it: to
      // place 1 behind a header, otherwise to place 0.
      _firstRowParts->reorder_child(*_grades, _options.header ? 1 : 0);
      _grades->show_all();
    }
  }
  if (_list) _list->markNeedsRebuild();
  _updateActions();
}

void SearchScreen::_growIfNeeded() {
  if (!_scroll || !_list) return;
  if (_shown >= _search->displayed().size()) return;
  auto adjustment = _scroll->get_vadjustment();
  // With a content height of 4000 and a page of 800, a position of 2500 ends at 3300, short of
  // 3400, and nothing happens. From 2600 on the next rows are added.
  if (adjustment->get_value() + adjustment->get_page_size() < adjustment->get_upper() - kGrowMargin) return;
  // This may pass the end of the list, which the builder caps: 95 questions show as 40, 80 and
  // then 95 rows, with _shown at 120.
  _shown += kRowsPerStep;
  _list->markNeedsRebuild();
}

// Returns null for a row beyond those shown, and also when the list has no card under the key.
QuestionOverviewCard* SearchScreen::cardAt(std::size_t row) const {
  if (!_list || !_search || row >= std::min(_shown, _search->displayed().size())) return nullptr;
  const auto& displayed = _search->displayed();
  std::map<std::int64_t, int> seen;
  // The walk starts at the top because the number in the key depends on how often the question
  // occurs in earlier rows.
  for (std::size_t i = 0; i <= row; ++i) {
    const auto id = displayed.ptr(i)->id;
    const int occurrence = seen[id]++;
    if (i == row)
      return dynamic_cast<QuestionOverviewCard*>(_list->rowOf(std::to_string(id) + "#" + std::to_string(occurrence)));
  }
  return nullptr;
}

void SearchScreen::_updateActions() {
  if (_expandAll) _expandAll->set_sensitive(_search->canExpandAll());
  if (_collapseAll) _collapseAll->set_sensitive(_search->canCollapseAll());
}

}  // namespace questions
