// The question session over a practice set, as the widgets that offer practice open it: the
// "Üben" button's set in the order given, and the recommended set with its dialogs.
#pragma once

#include <gtkmm/widget.h>

#include <memory>

#include "models/models/catalog.h"
#include "widgets/home/recommended_questions_entry.h"

namespace provider {
class ApiProvider;
}

namespace screens::question {

// The session in training mode over the questions in their order, a full-window page on the root
// navigator.
void openPracticeSession(provider::ApiProvider& provider, records::List<models::V2Question> questions);

// Opens the question screen over a set on the root navigator, dialogs over `context`.
class GtkRecommendedQuestionsUi : public home::RecommendedQuestionsUi {
 public:
  GtkRecommendedQuestionsUi(Gtk::Widget& context, provider::ApiProvider& provider)
      : _context(context), _provider(provider) {}
  void infoDialog(intl::IntlText title, intl::IntlText message) override;
  void pushQuestionScreen(records::List<models::V2Question> questions) override;

 private:
  Gtk::Widget& _context;
  provider::ApiProvider& _provider;
};

// The recommended-practice card's own UI over the card (`context`).
std::unique_ptr<home::RecommendedQuestionsUi> makeRecommendedQuestionsUi(Gtk::Widget& context,
                                                                         provider::ApiProvider& provider);

}  // namespace screens::question
