/*
 * Provides the two corner confetti controllers, the emitter settings for a corner, and one
 * function that starts both controllers together.
 */
#include "frame/confetti.h"

#include <gtkmm/settings.h>

#include <chrono>

namespace frame {

namespace {

constexpr auto kPlayDuration = std::chrono::seconds(1);

bool animationsEnabled() {
  auto settings = Gtk::Settings::get_default();
  // Without a settings object, which is the case when GTK has no default display, animations count
  // as enabled.
  return !settings || settings->property_gtk_enable_animations().get_value();
}

}  // namespace

toolkit::ConfettiController& confettiControllerLeft() {
  static toolkit::ConfettiController controller(kPlayDuration);
  return controller;
}

toolkit::ConfettiController& confettiControllerRight() {
  static toolkit::ConfettiController controller(kPlayDuration);
  return controller;
}

toolkit::ConfettiEmitterSettings confettiEmitterSettings(toolkit::ConfettiCorner corner) {
  toolkit::ConfettiEmitterSettings settings;
  settings.emissionFrequency = 0.02;
  settings.particlesPerEmission = 22;
  settings.minBlastForce = 100;
  settings.maxBlastForce = 140;
  // Radians, with negative angles pointing up the screen: -3.14159 / 2.6 is about -1.21, or -69
  // degrees, which leans right, and -3.14159 / 1.6 is about -1.96, or -112.5 degrees, which leans
  // left.
  settings.blastDirection = corner == toolkit::ConfettiCorner::bottomLeft ? -3.14159 / 2.6 : -3.14159 / 1.6;
  settings.gravity = 0.3;
  settings.particleDrag = 0.05;
  settings.minWidth = 20;
  settings.minHeight = 10;
  settings.maxWidth = 30;
  settings.maxHeight = 15;
  return settings;
}

void playConfetti() {
  if (!animationsEnabled()) return;
  confettiControllerLeft().play();
  confettiControllerRight().play();
}

}  // namespace frame
