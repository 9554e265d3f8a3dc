/*
 * Builds a row of difficulty toggles that can be combined and a row of counts of which one is
 * chosen, and turns them into a recommended practice session. The constructor sets both rows from
 * a handed-in choice or from the percentage's preset. start() reads the difficulties straight from
 * the toggles and the size from _count, and passes them on with the student, the calculator, the
 * current time and the RecommendedQuestionsUi that shows dialogs and the question screen.
 */
#include "widgets/home/learn_recommended_card.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/question/question_screen.h"
#include "ui/widgets/simple_card.h"
#include "ui/widgets/streamable_badge.h"
#include "widgets/tavik/banner_dialog.h"

namespace home {

// Each bound belongs to the band above it: 29.9 gives level 3 with 10 questions, exactly 30 gives
// levels 3 and 2 with 20. The range is not checked, so a negative value lands in the first band
// and one above 100 in the last.
RecommendedPreset recommendedPreset(double percentage) {
  if (percentage < 30) return {{3}, 10};
  if (percentage < 60) return {{3, 2}, 20};
  return {{1, 2, 3}, 30};
}

std::vector<DifficultyType> recommendedDifficulties() {
  return {{1, intl::intl("Leicht")}, {2, intl::intl("Mittel")}, {3, intl::intl("Schwer")}};
}

void GtkRecommendedQuestionsUi::infoDialog(intl::IntlText title, intl::IntlText message) {
  tavik::showBannerDialog(_context, intl::intl(title), intl::intl(message));
}

void GtkRecommendedQuestionsUi::pushQuestionScreen(records::List<models::V2Question> questions) {
  screens::question::QuestionSessionInputs inputs;
  inputs.mode = frame::QuestionScreenMode::tavik;
  for (const auto& question : questions) inputs.questions.push_back({question, nullptr});
  inputs.shuffle = true;
  inputs.withAdditionalQuestions = true;
  // A full-window page over the home page: the outermost navigator, never the nested one beside
  // the rail, whose pages are only as wide as the space right of it.
  auto* navigator = toolkit::Navigator::of(_context);
  // Climbs by searching from each navigator's parent, since a search from the navigator itself
  // could find it again. It ends when there is no parent or no navigator further out.
  while (navigator && navigator->get_parent()) {
    auto* outer = toolkit::Navigator::of(*navigator->get_parent());
    if (!outer) break;
    navigator = outer;
  }
  if (!navigator) navigator = &frame::AppNavigator::navigator();
  // The closure owns the inputs and binds the provider itself, so building the page does not need
  // this object, which a card may own.
  navigator->push(std::make_unique<toolkit::FadeRoute>(
      [inputs, &provider = _provider] { return Gtk::manage(new screens::question::QuestionScreen(provider, inputs)); }));
}

LearnRecommendedCard::LearnRecommendedCard(provider::ApiProvider& provider, double percentage, bool showLearnReminderBadge,
                                           bool compact, LearnRecommendedCardOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _options(options) {
  if (!_options.ui) {
    _ownUi = std::make_unique<GtkRecommendedQuestionsUi>(*this, _provider);
    _options.ui = _ownUi.get();
  }
  const int gap = compact ? 8 : 16;
  const auto preset = _options.choice.value_or(recommendedPreset(percentage));
  _count = preset.count;

  auto* levels = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, gap / 2));
  for (const auto& difficulty : recommendedDifficulties()) {
    auto* toggle = Gtk::manage(new Gtk::ToggleButton(difficulty.label));
    // Looks the level up, so the order within the preset, such as 3 before 2, does not matter.
    toggle->set_active(std::find(preset.levels.begin(), preset.levels.end(), difficulty.level) != preset.levels.end());
    toolkit::setAccessible(*toggle, difficulty.label, ATK_ROLE_TOGGLE_BUTTON);
    levels->pack_start(*toggle, true, true);
    _levels.emplace_back(difficulty.level, toggle);
  }

  auto* counts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, gap / 2));
  for (auto count : kCounts) {
    const std::string name = intl::intl("{count} Fragen", {{"count", std::to_string(count)}});
    auto* toggle = Gtk::manage(new Gtk::ToggleButton(name));
    // Set before the handler is connected, so the initial state does not count as a press. A count
    // other than 10, 20 or 30 leaves no button pressed, yet _count keeps it.
    toggle->set_active(count == _count);
    toolkit::setAccessible(*toggle, name, ATK_ROLE_TOGGLE_BUTTON);
    // The counts act as one choice: pressing one releases the others.
    toggle->signal_toggled().connect([this, count] {
      // set_active() emits toggled for each button it changes, which would run this handler again
      // with that button's count; the flag stops those inner calls.
      if (_choosingCount) return;
      _choosingCount = true;
      _count = count;
      // Pressing the count already chosen switches it off first; this loop switches it on again,
      // so one stays pressed. With 10 chosen, a press on 20 sets _count to 20 and releases 10.
      for (auto& [value, button] : _counts) button->set_active(value == count);
      _choosingCount = false;
    });
    counts->pack_start(*toggle, true, true);
    _counts.emplace_back(count, toggle);
  }

  auto* practise = Gtk::manage(new Gtk::Button(intl::intl("Üben")));
  practise->get_style_context()->add_class("suggested-action");
  toolkit::setAccessible(*practise, intl::intl("Üben"), ATK_ROLE_PUSH_BUTTON);
  practise->signal_clicked().connect([this] { start(); });

  ui::SimpleCardOptions cardOptions;
  cardOptions.cornerRadius = compact ? 8 : 16;
  cardOptions.contentInset = compact ? ui::EdgeInsets{8, 0, 8, 8} : ui::EdgeInsets{16, 0, 16, 16};
  auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, gap));
  body->pack_start(*levels, false, false);
  body->pack_start(*counts, false, false);
  body->pack_start(*practise, false, false);
  auto* card = Gtk::manage(new ui::SimpleCard(intl::intl("Empfohlenes Üben"), {body}, cardOptions));
  Gtk::Widget* shown = card;
  if (showLearnReminderBadge) {
    // The badge wraps the card and is packed in its place. Without a reminder _badge stays null,
    // which badgeShown() reports as not shown.
    shown = _badge = Gtk::manage(new ui::StreamableBadge(_provider, true, card, {"learn_reminder"}));
    _badge->setDescription([](int count) {
      return intl::intl("Neue Lernerinnerungen: {count}", {{"count", std::to_string(count)}});
    });
    if (_options.badgeWasShown) _badge->settle();
  }
  pack_start(*shown, false, false);
  toolkit::setAccessible(*this, intl::intl("Empfohlenes Üben"), ATK_ROLE_PANEL);
}

bool LearnRecommendedCard::badgeShown() const { return _badge && _badge->badgeShown(); }

std::vector<std::int64_t> LearnRecommendedCard::chosenLevels() const {
  std::vector<std::int64_t> chosen;
  // _levels was filled easiest first, so the result ascends; it is empty when no level is pressed.
  for (const auto& [level, toggle] : _levels)
    if (toggle->get_active()) chosen.push_back(level);
  return chosen;
}

bool LearnRecommendedCard::start() {
  auto& clock = _options.clock ? *_options.clock : async::defaultClock();
  // The difficulty levels are the catalogue's difficulty ids.
  return screens::question::openRecommendedQuestionsScreen(_provider.student, _provider.questionCalculator, *_options.ui,
                                                           chosenLevels(), _count, records::now(clock));
}

}  // namespace home
