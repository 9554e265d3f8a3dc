// The recommended-practice card: the student picks the difficulties and the size of a practice
// set the learning engine recommends, and starts it. The choice starts from a preset by the
// student's goal percentage.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/togglebutton.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/clock.h"
#include "screens/question/recommended_questions_entry.h"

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

// Opens the question screen over a set on the root navigator, dialogs over `context`.
class GtkRecommendedQuestionsUi : public screens::question::RecommendedQuestionsUi {
 public:
  GtkRecommendedQuestionsUi(Gtk::Widget& context, provider::ApiProvider& provider)
      : _context(context), _provider(provider) {}
  void infoDialog(intl::IntlText title, intl::IntlText message) override;
  void pushQuestionScreen(records::List<models::V2Question> questions) override;

 private:
  Gtk::Widget& _context;
  provider::ApiProvider& _provider;
};

struct LearnRecommendedCardOptions {
  // Where the set opens; default: the question screen over the window.
  screens::question::RecommendedQuestionsUi* ui = nullptr;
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
  std::unique_ptr<GtkRecommendedQuestionsUi> _ownUi;
  std::vector<std::pair<std::int64_t, Gtk::ToggleButton*>> _levels;
  std::vector<std::pair<std::int64_t, Gtk::ToggleButton*>> _counts;
  std::int64_t _count = 10;
  bool _choosingCount = false;
  ui::StreamableBadge* _badge = nullptr;
};

}  // namespace home
