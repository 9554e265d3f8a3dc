/*
 * Builds the learning tab as a fixed app bar over a scrolled page that is made anew from the
 * provider's data. The constructor settles the options and the random source, then gives _build to
 * a state view that watches the provider. _build reads the statistics from the question
 * calculator, carries the choices made on the old cards over to new ones and returns the finished
 * column. The page buttons pass their id to openLearningTabPage, which gathers what the target
 * needs and calls the matching link.
 */
#include "screens/homepage/learning_tab/learning_tab.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/question/practice_sessions.h"
#include "widgets/home/grade_cards.h"
#include "widgets/home/topics_card.h"
#include "widgets/tavik/simple_app_bar.h"

namespace homepage::learning_tab {

// Labels and icons are worked out at each call, so a rebuild after the first question is saved
// swaps bookmark-new-symbolic for user-bookmarks-symbolic. The ids are the ones
// openLearningTabPage compares with, so the two functions have to change together.
std::vector<LearningTabPage> learningTabPages(const provider::ApiProvider& provider) {
  const bool saved = !provider.questionCalculator.savedCatalogQuestions().empty();
  return {
      {"search_questions", intl::intl("Frage suchen"), "system-search-symbolic"},
      {"marked_questions", intl::intl("Markierte Fragen"), saved ? "user-bookmarks-symbolic" : "bookmark-new-symbolic"},
      {"exam", intl::intl("Prüfung"), "emblem-documents-symbolic"},
  };
}

// True means that the id is known, not that something opened: a link left empty is skipped and the
// result is still true.
bool openLearningTabPage(const std::string& id, const provider::ApiProvider& provider, const home::LearningTabLinks& links) {
  const auto& calculator = provider.questionCalculator;
  if (id == "search_questions") {
    home::QuestionOverviewRequest request;
    request.questions = calculator.catalogQuestions();
    request.title = intl::intl("Frage suchen");
    request.initialSort = "questionNrAsc";
    if (links.openQuestionOverview) links.openQuestionOverview(std::move(request));
    return true;
  }
  if (id == "marked_questions") {
    if (links.openSavedQuestions) links.openSavedQuestions();
    return true;
  }
  if (id == "exam") {
    // The models are copied into a list of their own, in the calculator's order, so that it can be
    // moved to the link.
    records::List<models::V2ExamModel> models;
    for (const auto& model : calculator.examModels()) models.push_back(model);
    if (links.openExamModelsSelection) links.openExamModelsSelection(std::move(models), true);
    return true;
  }
  return false;
}

// The goal hangs on a student who may be absent too, so both are checked before the calculator is
// asked.
double goalPercentage(const provider::ApiProvider& provider) {
  if (!provider.student || !provider.student->goal) return 0;
  return provider.questionCalculator.totalPercentage(provider.student->goal->examModelSettings.toVector());
}

LearningTab::LearningTab(provider::ApiProvider& provider, home::LearningTabLinks links, LearningTabOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _links(std::move(links)),
      _ownRandom(options.random
                     ? nullptr
                     : std::make_unique<randomness::SeededRandomSource>(randomness::SeededRandomSource::fromEntropy())),
      _options([&] {
        // Copies the options and fills in a random source only where the caller gave none, the one
        // case in which _ownRandom is made. After this _options.random is not null, and _build
        // dereferences it unchecked.
        auto given = options;
        if (!given.random) given.random = _ownRandom.get();
        return given;
      }()),
      _streak(0, false, false, options.clock ? *options.clock : async::defaultClock()),
      _view([this] { return _build(); }) {
  // The tab's app bar: the title, the streak and the window buttons; a first page has no close.
  auto* title = Gtk::manage(new Gtk::Label(intl::intl("Lernen")));
  title->set_xalign(0);
  title->get_style_context()->add_class("title-2");
  tavik::SimpleAppBarOptions bar;
  bar.title = title;
  // The chip is a member of the tab, not a managed widget; the bar gets its address, and replacing
  // the page below does not touch it.
  bar.actions.push_back(&_streak);
  bar.automaticallyImplyLeading = false;
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);

  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(_view);
  pack_start(*scroller, true, true);
  _view.watch(_provider);
  toolkit::setAccessible(*this, intl::intl("Lernen"), ATK_ROLE_PANEL);
}

// On the first run _recommended and _topics are null. Later they still point to the old page's
// cards, so each is read before it is overwritten with the new card.
Gtk::Widget* LearningTab::_build() {
  auto& calculator = _provider.questionCalculator;
  // The chip lives outside the rebuilt part, so that a new streak counts up from the old one.
  _streak.update(calculator.learningStreakDays(), calculator.hasLearnedToday(), calculator.streakNeedsRescue());

  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
  column->set_border_width(16);
  auto recommended = _options.recommended;
  // Changes the local copy only; a factory given by the caller is kept.
  if (!recommended.makeUi) recommended.makeUi = &screens::question::makeRecommendedQuestionsUi;
  if (_recommended) {
    recommended.choice = _recommended->choice();
    recommended.badgeWasShown = _recommended->badgeShown();
  }
  _recommended = Gtk::manage(new home::LearnRecommendedCard(_provider, goalPercentage(_provider), true, false, recommended));
  column->pack_start(*_recommended, false, false);

  auto* pages = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  pages->set_homogeneous(true);
  for (const auto& page : learningTabPages(_provider)) {
    auto* button = Gtk::manage(new Gtk::Button());
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    content->pack_start(*Gtk::manage(new Gtk::Image(page.icon, Gtk::ICON_SIZE_BUTTON)), false, false);
    content->pack_start(*Gtk::manage(new Gtk::Label(page.label)), false, false);
    content->set_halign(Gtk::ALIGN_CENTER);
    button->add(*content);
    toolkit::setAccessible(*button, page.label, ATK_ROLE_PUSH_BUTTON);
    // Copied because the page list is gone by the time the button is clicked.
    const auto id = page.id;
    button->signal_clicked().connect([this, id] { openLearningTabPage(id, _provider, _links); });
    pages->pack_start(*button, true, true);
  }
  column->pack_start(*pages, false, false);

  home::GradeCardsOptions grades;
  grades.links = _links;
  column->pack_start(*Gtk::manage(new home::GradeCards(_provider, grades)), false, false);

  const auto models = calculator.examModels();
  // The first page starts with percentDesc. After that the old card's order is taken, and setSort
  // is called only if the new card begins with a different one.
  const auto sort = _topics ? _topics->sort() : home::TopicSort::percentDesc;
  _topics = Gtk::manage(new home::TopicsCard(_provider, home::topicsOfExamModels(models), models, _links, *_options.random));
  if (sort != _topics->sort()) _topics->setSort(sort);
  column->pack_start(*_topics, false, false);
  return column;
}

}  // namespace homepage::learning_tab
