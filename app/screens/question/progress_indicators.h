// The question screens name these as their own; they sit below, with the question lists that
// show questions too.
#pragma once

#include "widgets/questions/progress_indicators.h"

namespace screens::question {

using questions::DotGeometry;
using questions::DotsEffect;
using questions::dotsGeometry;
using questions::dotsSize;
using questions::PageDots;
using questions::pieSweep;
using questions::ProgressPie;
using questions::ScrollUpSheetSlider;

}  // namespace screens::question
