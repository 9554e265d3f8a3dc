// The one screen on which question lists are browsed: the whole catalogue, the saved questions,
// a topic's or a grade's questions and a finished session's list. Search by text or number,
// hide questions by difficulty, seven sorts, open and close all cards. Rows are built as they
// scroll into reach, so a whole catalogue opens and answers every keystroke at once.
#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "widgets/questions/session_types.h"
#include "widgets/questions/question_search.h"

namespace toolkit {
class KeyedList;
}
namespace ui {
class SimplePageTransitionSwitcher;
}

namespace questions {

class QuestionOverviewCard;

struct SearchScreenOptions {
  std::optional<QuestionList> questions;
  // A finished session: its questions in session order and their answers.
  std::shared_ptr<const SessionResult> resultData;
  // Managed; shown above the search field.
  Gtk::Widget* header = nullptr;
  bool showGrades = false;
  // The grade cards of the listed questions (the learning tab's); none shows none.
  std::function<Gtk::Widget*(const QuestionList&)> gradeCards;
  std::string title;
  std::function<void(const QuestionList&)> onResults;
  std::function<std::optional<std::string>(std::size_t index)> heroTagOf;
  std::string heroTagPrefix;
  // Managed; floats over the list at the bottom right.
  Gtk::Widget* floatingButton = nullptr;
  std::optional<QuestionSort> initialSort;
  // The list scrolls through this adjustment when given, so that the caller can follow it.
  Glib::RefPtr<Gtk::Adjustment> scroll;
  // Leaving the page; by default the page pops itself (back to the first route on an exam computer).
  std::function<void()> closeAction;
};

class SearchScreen : public Gtk::Box {
 public:
  static constexpr std::size_t kRowsPerStep = 40;

  SearchScreen(provider::ApiProvider& provider, SearchScreenOptions options);
  ~SearchScreen() override;

  QuestionSearch& search() { return *_search; }
  // Cards built so far and shown now.
  std::size_t shownRows() const { return _shown; }
  QuestionOverviewCard* cardAt(std::size_t row) const;
  void setSearchText(const std::string& text);

 private:
  Gtk::Widget* _buildPage();
  Gtk::Widget* _buildAppBar();
  Gtk::Widget* _filterMenu();
  Gtk::Widget* _sortMenu();
  void _displayedChanged(bool sortChanged);
  void _growIfNeeded();
  void _updateActions();
  std::string _heroTag(std::size_t index) const;
  void _close();

  SearchScreenOptions _options;
  provider::ApiProvider& _provider;
  std::unique_ptr<ProviderSearchSource> _source;
  std::unique_ptr<QuestionSearch> _search;
  Glib::RefPtr<Gtk::EntryBuffer> _buffer;
  ui::SimplePageTransitionSwitcher* _switcher = nullptr;
  Gtk::Overlay _overlay;
  toolkit::KeyedList* _list = nullptr;
  Gtk::ScrolledWindow* _scroll = nullptr;
  Gtk::Box* _firstRowParts = nullptr;
  Gtk::Widget* _grades = nullptr;
  Gtk::Widget* _searchBar = nullptr;
  Gtk::Button* _expandAll = nullptr;
  Gtk::Button* _collapseAll = nullptr;
  std::vector<Answer> _answers;
  std::size_t _shown = kRowsPerStep;
  QuestionSort _pageSort;
  void _startWarmUp();
  sigc::connection _warming;
  async::Subscription _providerChanges, _searchChanges;
  async::Liveness _liveness;
};

}  // namespace questions
