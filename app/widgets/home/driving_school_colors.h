// The grade colours of a school's learning algorithm, as every grade scale of the program shows
// them: the best grade first.
#pragma once

#include <vector>

#include "frame/theme.h"
#include "models/models/catalog.h"
#include "platform/toolkit/color.h"

namespace Gtk {
class Widget;
}

namespace home {

namespace DrivingSchoolColors {

// The colours of the algorithm's compartments of type "compartment", each 85 % the
// compartment's colour for the theme's brightness and 15 % the theme's card colour, the last
// compartment first (so position 0 is the best grade). A colour text that does not read gives
// the server-colour fallback, so that positions still match the grades.
std::vector<toolkit::Color> regularCompartmentsColors(const models::V2LearningAlgorithm& algorithm,
                                                      const frame::ThemeData& theme);

}  // namespace DrivingSchoolColors

// The theme in force around a widget: the root view's when the widget stands in one, else the
// default theme of the brightness in force.
frame::ThemeData themeAround(const Gtk::Widget& widget);

// The colour of a grade position in a scale, or the theme's primary colour without a scale.
toolkit::Color gradeColor(const std::vector<toolkit::Color>& scale, std::size_t grade, const frame::ThemeData& theme);

// The grade position of a learning percentage among `count` grades, best first: the grade whose
// lower bound (k/count of 100 from the top) the percentage reaches; `count` when none.
std::size_t gradeOfPercentage(double percentage, std::size_t count);

}  // namespace home
