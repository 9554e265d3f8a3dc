/*
 * Joins a search screen to a practise button through one shared list, _toPractise. It starts as
 * the full set of questions, the search screen reports what it shows after filtering or sorting,
 * and the button asks for the list through a callback instead of keeping a copy from construction.
 * The saved-questions screen merely fills in the options and wraps the general one.
 */
#include "widgets/questions/question_overview_screen.h"

#include "intl/intl_localizations.h"
#include "provider/api/api_provider.h"

namespace questions {

QuestionOverviewScreen::QuestionOverviewScreen(provider::ApiProvider& provider, QuestionOverviewOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _toPractise(options.questions) {
  _button = Gtk::manage(
      new home::LearnActionButton([this] { return _toPractise; }, std::move(options.learnUi), std::move(options.random)));
  // Shared by the results callback and the deferred call, so when results arrive several times
  // before the frame ends, the copy made then is of the newest list.
  auto latest = std::make_shared<QuestionList>();
  SearchScreenOptions search;
  search.questions = options.questions;
  search.title = options.title;
  search.showGrades = options.showGrades;
  search.heroTagPrefix = options.heroTagPrefix;
  search.initialSort = options.initialSort;
  search.gradeCards = std::move(options.gradeCards);
  search.floatingButton = _button;
  // The shown list becomes the one to practise once the current frame is out.
  search.onResults = [this, latest](const QuestionList& shown) {
    *latest = shown;
    _endOfFrame.schedule([this, latest] { _toPractise = *latest; });
  };
  _screen = Gtk::manage(new SearchScreen(provider, std::move(search)));
  pack_start(*_screen, true, true);
  show_all();
}

SavedQuestionOverviewScreen::SavedQuestionOverviewScreen(provider::ApiProvider& provider, home::LearnActionUi learnUi)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  QuestionOverviewOptions options;
  for (const auto& question : provider.questionCalculator.savedCatalogQuestions()) options.questions.push_back(question);
  options.title = intl::intl("Markierte Fragen");
  options.learnUi = std::move(learnUi);
  _overview = Gtk::manage(new QuestionOverviewScreen(provider, std::move(options)));
  pack_start(*_overview, true, true);
  show_all();
}

}  // namespace questions
