// The learning-streak chip: a flame and the number of days in a row the student learned. A new
// number counts up (or down) from the one shown over 1100 ms.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/async/clock.h"
#include "platform/toolkit/animation_controller.h"

namespace home {

// The chip's tooltip when the student learned today ("1 Tag Lernserie", "{days} Tage
// Lernserie"); none otherwise: the streak is not secured for today yet, and the chip asks for
// today's answers instead.
std::optional<std::string> learningStreakTooltip(std::int64_t days, bool learnedToday);

// The number shown at `progress` (0..1) of the count from `from` to `to`.
std::int64_t learningStreakShownDays(std::int64_t from, std::int64_t to, double progress);

class LearningStreakChip : public Gtk::Box {
 public:
  static constexpr std::chrono::milliseconds kCountDuration{1100};

  LearningStreakChip(std::int64_t days, bool learnedToday, bool needsRescue, async::Clock& clock = async::defaultClock());

  // Shows new values; a changed number counts from the one shown now.
  void update(std::int64_t days, bool learnedToday, bool needsRescue);

  std::int64_t shownDays() const { return _shown; }
  std::int64_t days() const { return _days; }
  const Gtk::Label& label() const { return _label; }

 private:
  void _showNumber(std::int64_t days);
  void _applyState(bool learnedToday, bool needsRescue);

  std::int64_t _from = 0;
  std::int64_t _days = 0;
  std::int64_t _shown = 0;
  Gtk::Image _flame;
  Gtk::Label _label;
  toolkit::AnimationController _count;
};

}  // namespace home
