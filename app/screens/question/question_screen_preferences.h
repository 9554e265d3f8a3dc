// The question screens name these as their own; they sit below, with the question lists that
// show questions too.
#pragma once

#include "widgets/questions/question_screen_preferences.h"

namespace screens::question {

using questions::fontSizeLabel;
using questions::kFontSizeMax;
using questions::kFontSizeMin;
using questions::kSliderSteps;
using questions::kTtsSpeedMax;
using questions::kTtsSpeedMin;
using questions::platformAccessibleNavigation;
using questions::platformHighContrast;
using questions::QuestionScreenAnimationNotifier;
using questions::questionScreenAnimationProvider;
using questions::QuestionScreenFocusModeProvider;
using questions::questionScreenFocusModeProvider;
using questions::QuestionScreenFontSizeNotifier;
using questions::questionScreenFontSizeProvider;
using questions::QuestionScreenPreference;
using questions::questionScreenSymbolPreferenceProvider;
using questions::QuestionScreenTtsNotifier;
using questions::questionScreenTtsProvider;
using questions::QuestionScreenTtsSpeedNotifier;
using questions::questionScreenTtsSpeedProvider;
using questions::sliderStep;
using questions::SymbolPreferenceNotifier;
using questions::ttsLocked;
using questions::ttsSpeedLabel;

}  // namespace screens::question
