// The six settings of the question screens, each an app-wide holder over one typed preference:
// the value before loading at once, the stored one (or the default) once read; a setter writes
// first and changes the state only when the write went through.
#pragma once

#include <functional>
#include <string>

#include "platform/async/change_notifier.h"
#include "platform/async/task.h"
#include "ui/preferences/preference.h"

namespace questions {

template <typename T, typename P>
class QuestionScreenPreference : public async::ChangeNotifier {
 public:
  // `unset` gives the value for a key that was never written.
  QuestionScreenPreference(std::string key, T beforeLoading, std::function<T()> unset)
      : _preference(std::move(key)), _state(beforeLoading), _unset(std::move(unset)) {}
  T state() const { return _state; }
  bool loaded() const { return _loaded; }
  async::Task<void> load();
  async::Task<void> set(T value);

 private:
  P _preference;
  T _state;
  std::function<T()> _unset;
  bool _loaded = false;
};

using QuestionScreenFontSizeNotifier = QuestionScreenPreference<double, ui::DoublePreference>;
using QuestionScreenTtsNotifier = QuestionScreenPreference<bool, ui::BoolPreference>;
using QuestionScreenTtsSpeedNotifier = QuestionScreenPreference<double, ui::DoublePreference>;
using QuestionScreenAnimationNotifier = QuestionScreenPreference<bool, ui::BoolPreference>;
using QuestionScreenFocusModeProvider = QuestionScreenPreference<bool, ui::BoolPreference>;
using SymbolPreferenceNotifier = QuestionScreenPreference<bool, ui::BoolPreference>;

// The holders, made (and their loads started) on first use; they live for the process.
QuestionScreenFontSizeNotifier& questionScreenFontSizeProvider();
QuestionScreenTtsNotifier& questionScreenTtsProvider();
QuestionScreenTtsSpeedNotifier& questionScreenTtsSpeedProvider();
QuestionScreenAnimationNotifier& questionScreenAnimationProvider();
QuestionScreenFocusModeProvider& questionScreenFocusModeProvider();
SymbolPreferenceNotifier& questionScreenSymbolPreferenceProvider();

// The desktop's settings the two defaults follow: a screen reader switched on, a high-contrast
// theme.
bool platformAccessibleNavigation();
bool platformHighContrast();

// The sliders' steps and labels: "0,6x" … "1,0x (Standard)" … "1,4x"; "0,5x" … "0,75x" … "2,0x".
inline constexpr double kFontSizeMin = 0.6, kFontSizeMax = 1.4;
inline constexpr double kTtsSpeedMin = 0.5, kTtsSpeedMax = 2.0;
inline constexpr int kSliderSteps = 6;
double sliderStep(double min, double max, int step);
std::string fontSizeLabel(double value);
std::string ttsSpeedLabel(double value);

// Reading aloud is locked in a simulated exam unless the student has the voice assistant.
bool ttsLocked(bool simulatedExam, bool studentHasVoiceAssistant);

}  // namespace questions
