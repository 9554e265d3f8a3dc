/*
 * Builds a grade colour scale from a learning algorithm and places percentages among grades, both
 * counted from the best grade at 0, so that a position found here fits a scale of `count` colours.
 */
#include "widgets/home/driving_school_colors.h"

#include <gtkmm/widget.h>

#include "flavors/whitelabel.h"
#include "frame/tavik_app.h"
#include "utils/learning_algorithm/extensions.h"

namespace home {

std::vector<toolkit::Color> DrivingSchoolColors::regularCompartmentsColors(const models::V2LearningAlgorithm& algorithm,
                                                                           const frame::ThemeData& theme) {
  const bool dark = theme.brightness == toolkit::Brightness::dark;
  std::vector<toolkit::Color> colors;
  const auto compartments = learning_algorithm::regularCompartments(algorithm);
  for (auto it = compartments.rbegin(); it != compartments.rend(); ++it) {
    const auto own = flavors::hexToColor(dark ? (*it)->colorDark : (*it)->colorLight);
    colors.push_back(toolkit::lerpColor(own, theme.cardColor, 0.15));
  }
  return colors;
}

frame::ThemeData themeAround(const Gtk::Widget& widget) {
  for (auto* w = const_cast<Gtk::Widget*>(&widget); w; w = w->get_parent())
    if (auto* app = dynamic_cast<frame::TavikApp*>(w)) return app->currentTheme();
  return frame::isLightMode() ? frame::buildLightTheme() : frame::buildDarkTheme();
}

toolkit::Color gradeColor(const std::vector<toolkit::Color>& scale, std::size_t grade, const frame::ThemeData& theme) {
  // The empty check must come first, since size() - 1 would wrap around. Positions past the end
  // take the last colour.
  if (scale.empty()) return theme.primaryColor;
  return scale[std::min(grade, scale.size() - 1)];
}

std::size_t gradeOfPercentage(double percentage, std::size_t count) {
  // Tries the bounds from the top down: with 5 grades they are 80, 60, 40, 20 and 0, so 65 stops
  // at k = 3 and gives position 1. A negative percentage reaches none.
  for (std::size_t k = count; k-- > 0;)
    if (percentage >= static_cast<double>(k) / static_cast<double>(count) * 100.0) return count - 1 - k;
  return count;
}

}  // namespace home
