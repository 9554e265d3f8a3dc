// The floating "Üben" button: practises the questions its owner hands it. A press opens the
// question session in training mode with them in the given order; a long press first asks how
// to mix them.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/gesturelongpress.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "models/models/catalog.h"
#include "platform/randomness/random_source.h"

namespace provider {
class ApiProvider;
}

namespace home {

using QuestionList = records::List<models::V2Question>;

enum class QuestionMix { randomQuestions, randomTopics, keepOrder };

// The choices of the long press: the topic mix only when the questions come from more than one
// topic.
std::vector<QuestionMix> mixChoices(const QuestionList& questions);
// The German source text of a choice ("Fragen zufällig mischen").
std::string mixLabel(QuestionMix mix);
// The questions in the chosen mix: all shuffled; the topics in a random order, each topic's
// questions together in the order given; or as given.
QuestionList mixQuestions(const QuestionList& questions, QuestionMix mix, randomness::RandomSource& random);

// What the button opens; the defaults open the session screen over the window (on the button's
// provider) and ask with the choice dialog.
struct LearnActionUi {
  std::function<void(QuestionList)> openSession;
  // Asks "Wie möchtest du die Fragen durchmischen?"; calls `chosen` when one is picked.
  std::function<void(std::vector<QuestionMix> choices, std::function<void(QuestionMix)> chosen)> chooseMix;
};

class LearnActionButton : public Gtk::Button {
 public:
  LearnActionButton(provider::ApiProvider& provider, std::function<QuestionList()> questions, LearnActionUi ui = {},
                    std::shared_ptr<randomness::RandomSource> random = nullptr);

  // What a press and a long press do (also reachable from the keyboard and tests).
  void practise();
  void chooseAndPractise();

 private:
  void _open(QuestionList questions);

  std::function<QuestionList()> _questions;
  LearnActionUi _ui;
  std::shared_ptr<randomness::RandomSource> _random;
  Glib::RefPtr<Gtk::GestureLongPress> _longPress;
  bool _longPressed = false;
};

}  // namespace home
