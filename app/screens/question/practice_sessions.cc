/*
 * Opens the question screen over a given set of questions by pushing a route whose builder makes
 * the screen. One way keeps the order given and uses the app's navigator; the other shuffles, asks
 * for additional questions and climbs from its context widget to the outermost navigator.
 */
#include "screens/question/practice_sessions.h"

#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/navigator.h"
#include "screens/question/question_screen.h"
#include "widgets/tavik/banner_dialog.h"

namespace screens::question {

void openPracticeSession(provider::ApiProvider& provider, records::List<models::V2Question> questions) {
  // The builder holds its own copy of the questions, so it doesn't depend on this function's
  // parameter. The provider is held by reference and has to outlive the route.
  auto build = [&provider, questions]() -> Gtk::Widget* {
    QuestionSessionInputs inputs;
    inputs.mode = frame::QuestionScreenMode::tavik;
    for (const auto& question : questions) inputs.questions.push_back({question, nullptr});
    return Gtk::manage(new QuestionScreen(provider, std::move(inputs)));
  };
  frame::AppNavigator::navigator().push(std::make_unique<toolkit::FadeRoute>(build));
}

void GtkRecommendedQuestionsUi::infoDialog(intl::IntlText title, intl::IntlText message) {
  tavik::showBannerDialog(_context, intl::intl(title), intl::intl(message));
}

void GtkRecommendedQuestionsUi::pushQuestionScreen(records::List<models::V2Question> questions) {
  QuestionSessionInputs inputs;
  inputs.mode = frame::QuestionScreenMode::tavik;
  for (const auto& question : questions) inputs.questions.push_back({question, nullptr});
  inputs.shuffle = true;
  inputs.withAdditionalQuestions = true;
  // A full-window page over the home page: the outermost navigator, never the nested one beside
  // the rail, whose pages are only as wide as the space right of it.
  auto* navigator = toolkit::Navigator::of(_context);
  while (navigator && navigator->get_parent()) {
    auto* outer = toolkit::Navigator::of(*navigator->get_parent());
    // No navigator further up means the present one is the outermost.
    if (!outer) break;
    navigator = outer;
  }
  // Reached when the context widget stands in no navigator at all.
  if (!navigator) navigator = &frame::AppNavigator::navigator();
  navigator->push(std::make_unique<toolkit::FadeRoute>(
      [inputs, &provider = _provider] { return Gtk::manage(new QuestionScreen(provider, inputs)); }));
}

// The result keeps both arguments as references, so the widget and the provider have to outlive
// it.
std::unique_ptr<home::RecommendedQuestionsUi> makeRecommendedQuestionsUi(Gtk::Widget& context,
                                                                         provider::ApiProvider& provider) {
  return std::make_unique<GtkRecommendedQuestionsUi>(context, provider);
}

}  // namespace screens::question
