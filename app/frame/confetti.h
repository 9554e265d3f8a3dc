// The program's celebration: confetti from the window's two bottom corners, over every page and
// dialog of the root view. The root view draws it (`TavikApp`); anyone starts it.
#pragma once

#include "platform/toolkit/confetti.h"

namespace frame {

// Created on first use, each playing 1 second, stopped at first; they live for the process.
toolkit::ConfettiController& confettiControllerLeft();
toolkit::ConfettiController& confettiControllerRight();

// The emitter of a corner: up and to the right from the bottom left, up and to the left from
// the bottom right.
toolkit::ConfettiEmitterSettings confettiEmitterSettings(toolkit::ConfettiCorner corner);

// Starts both controllers; nothing happens when the desktop asks for no animations
// (gtk-enable-animations false). Called after a purchase, a booking, a passed exam.
void playConfetti();

}  // namespace frame
