// The question screens name these as their own; they sit below, with the question lists that
// show questions too.
#pragma once

#include "widgets/questions/question_answers.h"

namespace screens::question {

using questions::answersOrder;
using questions::ContentPtr;
using questions::correctAnswers;
using questions::dataByLanguage;
using questions::dataByLanguageID;
using questions::getQuestionNumber;
using questions::isOnlyGerman;
using questions::Localize;
using questions::randomizeOrder;
using questions::translationByLanguage;

}  // namespace screens::question
