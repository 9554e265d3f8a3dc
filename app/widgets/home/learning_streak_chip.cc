#include "widgets/home/learning_streak_chip.h"

#include <cmath>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"

namespace home {

std::optional<std::string> learningStreakTooltip(std::int64_t days, bool learnedToday) {
  if (!learnedToday) return std::nullopt;
  if (days == 1) return intl::intl("1 Tag Lernserie");
  return intl::intl("{days} Tage Lernserie", {{"days", std::to_string(days)}});
}

std::int64_t learningStreakShownDays(std::int64_t from, std::int64_t to, double progress) {
  if (progress >= 1.0) return to;
  if (progress <= 0.0) return from;
  return from + static_cast<std::int64_t>(std::lround(static_cast<double>(to - from) * progress));
}

LearningStreakChip::LearningStreakChip(std::int64_t days, bool learnedToday, bool needsRescue, async::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4),
      _from(days),
      _days(days),
      _count(kCountDuration, std::make_unique<toolkit::FrameTicker>(*this), clock) {
  get_style_context()->add_class("learning-streak-chip");
  _flame.set_from_icon_name("weather-clear-symbolic", Gtk::ICON_SIZE_BUTTON);
  pack_start(_flame, false, false);
  pack_start(_label, false, false);
  _count.setValue(1.0);
  _count.signalValue().connect([this] { _showNumber(learningStreakShownDays(_from, _days, _count.value())); });
  _showNumber(days);
  _applyState(learnedToday, needsRescue);
}

void LearningStreakChip::update(std::int64_t days, bool learnedToday, bool needsRescue) {
  const bool changed = days != _days;
  _days = days;
  _applyState(learnedToday, needsRescue);
  if (!changed) return;
  _from = _shown;
  _count.setValue(0.0);
  _count.forward();
}

void LearningStreakChip::_showNumber(std::int64_t days) {
  _shown = days;
  _label.set_text(std::to_string(days));
}

void LearningStreakChip::_applyState(bool learnedToday, bool needsRescue) {
  auto tooltip = learningStreakTooltip(_days, learnedToday);
  // Before today's answers the chip reminds the student to keep the streak going.
  set_tooltip_text(tooltip.value_or(intl::intl("Lerne heute, damit deine Serie weiterbrennt!")));
  toolkit::setAccessible(*this, tooltip.value_or(intl::intl("Lerne heute, damit deine Serie weiterbrennt!")),
                         ATK_ROLE_LABEL);
  // Not learned yet today: the streak is still open, its flame drawn faint; the count keeps its
  // colour, since dimmed it fell under the text contrast. One the student is about to lose is
  // marked so the style sheet can warn.
  _flame.set_opacity(learnedToday ? 1.0 : 0.75);
  auto style = get_style_context();
  if (needsRescue) {
    style->add_class("needs-rescue");
  } else {
    style->remove_class("needs-rescue");
  }
}

}  // namespace home
