/*
 * Takes the questions from the owner's callback at the moment of a press, reorders them if asked,
 * and hands them on to a session. Short and long press both end in _open(), which drops an empty
 * list. Opening the session and asking for the mix are callbacks in _ui that the constructor fills
 * with defaults where the caller gave none. The flag _longPressed ties the long-press gesture to
 * the click that may follow it.
 */
#include "widgets/home/learn_action_button.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <map>
#include <set>

#include "frame/native_dialog.h"
#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/async/task.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "screens/question/question_screen.h"
#include "widgets/tavik/material_icons.h"

namespace home {

// Counts distinct topics: questions with topics 4, 4 and 9 get all three choices, 4 and 4 only
// two. An empty list gets two as well; chooseAndPractise() turns that case away before asking.
std::vector<QuestionMix> mixChoices(const QuestionList& questions) {
  std::set<std::int64_t> topics;
  for (const auto& question : questions) topics.insert(question->topicID);
  std::vector<QuestionMix> choices = {QuestionMix::randomQuestions};
  if (topics.size() > 1) choices.push_back(QuestionMix::randomTopics);
  choices.push_back(QuestionMix::keepOrder);
  return choices;
}

std::string mixLabel(QuestionMix mix) {
  switch (mix) {
    case QuestionMix::randomQuestions: return "Fragen zufällig mischen";
    case QuestionMix::randomTopics: return "Themen zufällig mischen";
    case QuestionMix::keepOrder: return "Dargestellte Reihenfolge beibehalten";
  }
  return {};
}

QuestionList mixQuestions(const QuestionList& questions, QuestionMix mix, randomness::RandomSource& random) {
  if (mix == QuestionMix::keepOrder) return questions;
  QuestionList mixed;
  if (mix == QuestionMix::randomQuestions) {
    // Shuffles a vector of its own, so the caller's list keeps its order.
    auto items = questions.toVector();
    randomness::shuffle(items, random);
    for (auto& item : items) mixed.push_back(std::move(item));
    return mixed;
  }
  // Topics in the order they first appear, then shuffled as blocks.
  std::vector<std::int64_t> order;
  std::map<std::int64_t, std::vector<std::shared_ptr<models::V2Question>>> byTopic;
  for (const auto& question : questions) {
    auto& block = byTopic[question->topicID];
    // An empty block means the topic is met for the first time. Questions A, B, C with topics 5,
    // 7, 5 give the order 5, 7 and the blocks A C and B; if the shuffle yields 7, 5, the result is
    // B, A, C.
    if (block.empty()) order.push_back(question->topicID);
    block.push_back(question);
  }
  randomness::shuffle(order, random);
  for (auto topic : order)
    for (auto& question : byTopic[topic]) mixed.push_back(question);
  return mixed;
}

namespace {

void openSessionOverWindow(provider::ApiProvider& provider, QuestionList questions) {
  // The closure holds its own copy of the questions, since the parameter is gone once this
  // function returns; the provider is only referenced and must outlive the route.
  auto build = [&provider, questions]() -> Gtk::Widget* {
    screens::question::QuestionSessionInputs inputs;
    inputs.mode = frame::QuestionScreenMode::tavik;
    for (const auto& question : questions) inputs.questions.push_back({question, nullptr});
    return Gtk::manage(new screens::question::QuestionScreen(provider, std::move(inputs)));
  };
  frame::AppNavigator::navigator().push(std::make_unique<toolkit::FadeRoute>(build));
}

}  // namespace

LearnActionButton::LearnActionButton(provider::ApiProvider& provider, std::function<QuestionList()> questions,
                                     LearnActionUi ui, std::shared_ptr<randomness::RandomSource> random)
    : _questions(std::move(questions)), _ui(std::move(ui)), _random(std::move(random)) {
  // A caller that hands in its own source controls the shuffles; otherwise they differ from button
  // to button.
  if (!_random) _random = std::make_shared<randomness::SeededRandomSource>(randomness::SeededRandomSource::fromEntropy());
  if (!_ui.openSession)
    _ui.openSession = [&provider](QuestionList questions) { openSessionOverWindow(provider, std::move(questions)); };
  if (!_ui.chooseMix) {
    _ui.chooseMix = [this](std::vector<QuestionMix> choices, std::function<void(QuestionMix)> chosen) {
      std::vector<frame::NativeDialogOption> options;
      for (auto mix : choices) options.push_back({intl::intl(mixLabel(mix)), [chosen, mix] { chosen(mix); }});
      async::spawn(
          frame::showNativeDialog(*this, std::move(options), intl::intl("Wie möchtest du die Fragen durchmischen?")));
    };
  }
  const std::string label = intl::intl("Üben");
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  content->pack_start(*Gtk::manage(tavik::iconImage("school", 20)), false, false);
  auto* text = Gtk::manage(new Gtk::Label(label));
  content->pack_start(*text, false, false);
  add(*content);
  get_style_context()->add_class("learn-action-button");
  get_style_context()->add_class("suggested-action");
  toolkit::setAccessibleName(*this, label);
  set_name("question_overview_learn_action_button");
  signal_clicked().connect([this] {
    // Letting go after a long press can still emit clicked. That one click is swallowed, or the
    // session would open unmixed besides the mix question.
    if (_longPressed) {
      _longPressed = false;
      return;
    }
    practise();
  });
  _longPress = Gtk::GestureLongPress::create(*this);
  _longPress->set_propagation_phase(Gtk::PHASE_CAPTURE);
  _longPress->signal_pressed().connect([this](double, double) {
    _longPressed = true;
    chooseAndPractise();
  });
  show_all_children();
}

void LearnActionButton::practise() { _open(_questions ? _questions() : QuestionList{}); }

void LearnActionButton::chooseAndPractise() {
  // Fetched once and captured below, so the answer mixes the same questions the choices were
  // computed from, even if the owner's list changes meanwhile.
  auto questions = _questions ? _questions() : QuestionList{};
  if (questions.empty()) return;
  _ui.chooseMix(mixChoices(questions),
                [this, questions](QuestionMix mix) { _open(mixQuestions(questions, mix, *_random)); });
}

void LearnActionButton::_open(QuestionList questions) {
  if (questions.empty()) return;
  _ui.openSession(std::move(questions));
}

}  // namespace home
