// The question screens name these as their own; they sit below, with the question lists that
// show questions too.
#pragma once

#include "widgets/questions/question_view_controls.h"

namespace screens::question {

using questions::chooseLayout;
using questions::InfoBox;
using questions::isPhoneSized;
using questions::makeOnlyGermanQuestionHint;
using questions::makeQuestionNoPictureIndicator;
using questions::PlayAudioIconButton;
using questions::QuestionAnswerBox;
using questions::QuestionLayout;
using questions::stackPictureAndQuestion;

}  // namespace screens::question
