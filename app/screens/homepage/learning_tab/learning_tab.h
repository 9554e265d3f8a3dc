// The learning tab of the home page: the learning streak, the recommended practice, the way to
// the question search, the saved questions and the exam, the grades of the whole catalogue and
// the topics of the exam models the student studies. It follows the data provider.
#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/randomness/random_source.h"
#include "platform/toolkit/state_view.h"
#include "widgets/home/learn_recommended_card.h"
#include "widgets/home/learning_streak_chip.h"
#include "widgets/home/learning_tab_links.h"

namespace provider {
class ApiProvider;
}

namespace home {
class TopicsCard;
}

namespace homepage::learning_tab {

// A page the learning tab leads to, by its id.
struct LearningTabPage {
  std::string id;
  std::string label;
  std::string icon;
};

// "search_questions", "marked_questions" and "exam", in that order; the saved questions' icon is
// a filled bookmark when the student has saved questions.
std::vector<LearningTabPage> learningTabPages(const provider::ApiProvider& provider);

// Opens the page with the id through the links: the whole catalogue in the question overview
// ("Frage suchen", by number), the saved questions, or the exam-model selection over the active
// exam models with them chosen. False for an unknown id.
bool openLearningTabPage(const std::string& id, const provider::ApiProvider& provider, const home::LearningTabLinks& links);

// The goal percentage the recommended practice is preset by: the learning state's total over the
// student's goal settings (0 without a goal).
double goalPercentage(const provider::ApiProvider& provider);

struct LearningTabOptions {
  home::LearnRecommendedCardOptions recommended;
  randomness::RandomSource* random = nullptr;  // default: one seeded from entropy
  async::Clock* clock = nullptr;               // default: the program's
};

class LearningTab : public Gtk::Box {
 public:
  // `provider` must outlive the tab.
  LearningTab(provider::ApiProvider& provider, home::LearningTabLinks links, LearningTabOptions options = {});

  home::LearningStreakChip& streakChip() { return _streak; }
  toolkit::StateView& view() { return _view; }

 private:
  Gtk::Widget* _build();

  provider::ApiProvider& _provider;
  home::LearningTabLinks _links;
  // Before the options: the view builds its first page while the members are made, and that
  // page already draws from the random source.
  std::unique_ptr<randomness::RandomSource> _ownRandom;
  LearningTabOptions _options;
  home::LearningStreakChip _streak;
  // The cards of the page shown, read while the next is built: the student's choice of practice,
  // the topics' order and a shown badge carry over a rebuild.
  home::LearnRecommendedCard* _recommended = nullptr;
  home::TopicsCard* _topics = nullptr;
  toolkit::StateView _view;
};

}  // namespace homepage::learning_tab
