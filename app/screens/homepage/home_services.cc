/*
 * Supplies the home page with the actions and pages that lead into other features: question
 * overviews, practice, exams, booking, learning and the logbook. homePageServices is the entry
 * point; it bundles the quick action handlers with factories for the learning and logbook pages,
 * and the learning page gets its links from learningTabLinks. Most actions end in a route pushed
 * on the app's navigator, which is looked up when the action runs. The callbacks hold the provider
 * by reference, so it has to outlive them.
 */
#include "screens/homepage/home_services.h"

#include <memory>
#include <optional>
#include <string>

#include "frame/routes.h"
#include "platform/toolkit/navigator.h"
#include "provider/api/api_provider.h"
#include "screens/exam/exam_models_selection.h"
#include "screens/exam/exam_start.h"
#include "screens/homepage/drivingschool_tab/booking_entry.h"
#include "screens/question/practice_sessions.h"
#include "utils/exam_questions/exam_questions.h"
#include "utils/learning_algorithm/question_ordering.h"
#include "widgets/home/learn_recommended_card.h"
#include "platform/randomness/random_source.h"
#include "screens/homepage/learning_tab/learning_tab.h"
#include "screens/homepage/logbook_tab/logbook_tab.h"
#include "widgets/home/grade_cards.h"
#include "widgets/home/learning_tab_links.h"
#include "widgets/questions/question_overview_screen.h"
#include "widgets/questions/question_sorts.h"

namespace homepage {

namespace {

// Takes a builder and not a widget: the route makes the page itself, so whatever the builder needs
// must be captured by value or outlive the route.
void pushPage(std::function<Gtk::Widget*()> build) {
  frame::AppNavigator::navigator().push(std::make_unique<toolkit::FadeRoute>(std::move(build)));
}

// A sort by its name, with or without the "QuestionSort." prefix.
std::optional<questions::QuestionSort> sortNamed(const std::string& name) {
  using questions::QuestionSort;
  // If toString gives "QuestionSort.progressAsc", both that text and plain "progressAsc" match.
  // The comparison is exact, so different case or an unknown name yields nullopt.
  for (QuestionSort sort :
       {QuestionSort::defaultSort, QuestionSort::progressAsc, QuestionSort::progressDesc, QuestionSort::difficultyDesc,
        QuestionSort::difficultyAsc, QuestionSort::questionNrDesc, QuestionSort::questionNrAsc}) {
    const std::string text = questions::toString(sort);
    if (name == text || "QuestionSort." + name == text) return sort;
  }
  return std::nullopt;
}

void openExamModelsSelection(provider::ApiProvider& provider, screens::exam::ExamModelList models, bool preselect) {
  // The models are copied into the builder, because it can run after this call has returned.
  pushPage([&provider, models, preselect]() -> Gtk::Widget* {
    return Gtk::manage(new screens::exam::ExamModelsSelection(provider, nullptr, models, preselect));
  });
}

}  // namespace

home::LearningTabLinks learningTabLinks(provider::ApiProvider& provider) {
  home::LearningTabLinks links;
  links.openQuestionOverview = [&provider](home::QuestionOverviewRequest request) {
    // The request is copied into the builder. The options are made inside it, so each page built
    // gets its own and can take them by move.
    pushPage([&provider, request]() -> Gtk::Widget* {
      questions::QuestionOverviewOptions options;
      for (const auto& question : request.questions) options.questions.push_back(question);
      options.title = request.title;
      options.showGrades = request.showGrades;
      options.heroTagPrefix = request.heroTagPrefix;
      // An empty name leaves the option untouched; an unknown one assigns nullopt, the same as
      // naming no sort.
      if (!request.initialSort.empty()) options.initialSort = sortNamed(request.initialSort);
      options.learnUi.openSession = [&provider](questions::QuestionList chosen) {
        screens::question::openPracticeSession(provider, std::move(chosen));
      };
      if (request.showGrades)
        options.gradeCards = [&provider](const questions::QuestionList& shown) -> Gtk::Widget* {
          home::GradeCardsOptions grades;
          grades.questions = shown.toVector();
          return Gtk::manage(new home::GradeCards(provider, grades));
        };
      return Gtk::manage(new questions::QuestionOverviewScreen(provider, std::move(options)));
    });
  };
  links.openSavedQuestions = [&provider] {
    pushPage([&provider]() -> Gtk::Widget* {
      home::LearnActionUi learnUi;
      learnUi.openSession = [&provider](questions::QuestionList chosen) {
        screens::question::openPracticeSession(provider, std::move(chosen));
      };
      return Gtk::manage(new questions::SavedQuestionOverviewScreen(provider, std::move(learnUi)));
    });
  };
  links.openExamModelsSelection = [&provider](screens::exam::ExamModelList models, bool preselect) {
    openExamModelsSelection(provider, std::move(models), preselect);
  };
  links.startExam = [&provider](screens::exam::ExamModelList models, screens::exam::ExamQuestionList questions) {
    screens::exam::examNotEnoughLearnedCallback(models, questions, frame::AppNavigator::navigator(), provider);
  };
  return links;
}

QuickActionHandlers quickActionHandlers(provider::ApiProvider& provider) {
  QuickActionHandlers handlers;
  // The count comes from practiceQuestionCount, so it is 10, 20 or 30 when called through
  // carryOutQuickAction.
  handlers.practice = [&provider](int count) {
    auto& navigator = frame::AppNavigator::navigator();
    screens::question::GtkRecommendedQuestionsUi ui(navigator, provider);
    // Only the level numbers are passed on, taken from the recommended difficulties at the time of
    // the call.
    std::vector<std::int64_t> levels;
    for (const auto& difficulty : home::recommendedDifficulties()) levels.push_back(difficulty.level);
    home::openRecommendedQuestionsScreen(provider.student, provider.questionCalculator, ui, levels, count, records::now());
  };
  handlers.book = [&provider] { drivingschool_tab::openBookingScreen(frame::AppNavigator::navigator(), provider); };
  // The number of active exam models decides: with none nothing happens, with one the exam starts
  // at once, and with two or more the selection opens with preselect on.
  handlers.exam = [&provider] {
    records::List<models::V2ExamModel> active;
    for (const auto& model : provider.questionCalculator.examModels())
      if (model && !model->doneSince && !model->expiredSince) active.push_back(model);
    if (active.size() != 1) {
      if (!active.empty()) openExamModelsSelection(provider, std::move(active), true);
      return;
    }
    // Seeded anew for each exam, so the draw does not repeat a fixed sequence.
    randomness::SeededRandomSource random = randomness::SeededRandomSource::fromEntropy();
    learning_algorithm::CalculatorOrdering ordering(provider.questionCalculator);
    exam_questions::ExamQuestions exams(ordering, random);
    // Must come before the next line, which moves the list away; from here on it holds exactly one
    // model.
    auto questions = exams.calculateExamQuestions(active.front());
    learningTabLinks(provider).startExam(std::move(active), std::move(questions));
  };
  // The messages and the logbook are tabs of the home page, which selects them itself.
  return handlers;
}

// Education, calendar and settings stay empty, and HomePageScreen puts its defaults there. The
// link and quick action holders stay null too: unless the caller sets them, the page uses its own.
HomePageServices homePageServices(provider::ApiProvider& provider) {
  HomePageServices services;
  services.quickActions = quickActionHandlers(provider);
  services.questionCatalogDialog = true;
  services.pages.learning = [&provider]() -> Gtk::Widget* {
    // The links are made along with the page, so each learning page has its own set.
    return Gtk::manage(new homepage::learning_tab::LearningTab(provider, learningTabLinks(provider)));
  };
  services.pages.logbook = [&provider]() -> Gtk::Widget* { return homepage::logbook_tab::makeLogbookTab(provider); };
  return services;
}

}  // namespace homepage
