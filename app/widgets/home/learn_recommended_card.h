// The recommended-practice card: the student picks the difficulties and the size of a practice
// set the learning engine recommends, and starts it. The choice starts from a preset by the
// student's goal percentage.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/togglebutton.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/clock.h"
#include "widgets/home/recommended_questions_entry.h"

namespace provider {
class ApiProvider;
}

namespace ui {
class StreamableBadge;
}

namespace home {

// The preset of a goal percentage: below 30 only the hardest level and 10 questions, from 30
// levels 3 and 2 with 20, from 60 all three levels with 30.
struct RecommendedPreset {
  std::vector<std::int64_t> levels;
  std::int64_t count = 10;
  bool operator==(const RecommendedPreset&) const = default;
};
RecommendedPreset recommendedPreset(double percentage);

// The three difficulty levels offered, easiest first, with their labels in the current language.
struct DifficultyType {
  std::int64_t level = 1;
  std::string label;
};
std::vector<DifficultyType> recommendedDifficulties();

// The UI a card opens its set through when none is handed in, made over the card (`context`):
// the screens' question screen over the window.
using RecommendedQuestionsUiFactory =
    std::function<std::unique_ptr<RecommendedQuestionsUi>(Gtk::Widget& context, provider::ApiProvider& provider)>;

struct LearnRecommendedCardOptions {
  // Where the set opens; without it, the UI `makeUi` makes over the card.
  RecommendedQuestionsUi* ui = nullptr;
  RecommendedQuestionsUiFactory makeUi;
  async::Clock* clock = nullptr;  // default: the program's
  // The choice of a card this one replaces, kept instead of the percentage's preset.
  std::optional<RecommendedPreset> choice;
  // Whether the card this one replaces showed its badge: a badge still shown stands in place.
  bool badgeWasShown = false;
};

class LearnRecommendedCard : public Gtk::Box {
 public:
  static constexpr std::array<std::int64_t, 3> kCounts{10, 20, 30};

  // `provider` must outlive the card.
  LearnRecommendedCard(provider::ApiProvider& provider, double percentage, bool showLearnReminderBadge, bool compact,
                       LearnRecommendedCardOptions options = {});

  // The choice as it stands.
  std::vector<std::int64_t> chosenLevels() const;
  std::int64_t chosenCount() const { return _count; }
  RecommendedPreset choice() const { return {chosenLevels(), _count}; }
  // Whether its learn-reminder badge is drawn.
  bool badgeShown() const;
  // Computes the set and opens it (or explains why not).
  bool start();

 private:
  provider::ApiProvider& _provider;
  LearnRecommendedCardOptions _options;
  std::unique_ptr<RecommendedQuestionsUi> _ownUi;
  std::vector<std::pair<std::int64_t, Gtk::ToggleButton*>> _levels;
  std::vector<std::pair<std::int64_t, Gtk::ToggleButton*>> _counts;
  std::int64_t _count = 10;
  bool _choosingCount = false;
  ui::StreamableBadge* _badge = nullptr;
};

}  // namespace home
