// How an appointment card is coloured, without a display: the school's signal colours, the
// colour of a card by its state and the white label's scheme, and the contrast rule that picks
// a readable text colour for any background.
#pragma once

#include <optional>
#include <vector>

#include "models/models/account.h"
#include "platform/toolkit/color.h"
#include "screens/homepage/drivingschool_tab/student_appointments.h"

namespace homepage::drivingschool_tab {

// WCAG's relative luminance of the colour's red, green and blue (alpha not read).
double relativeLuminance(toolkit::Color color);
// (lighter + 0.05) / (darker + 0.05).
double contrastRatio(toolkit::Color a, toolkit::Color b);
// A text colour on `background` that reaches a contrast of 1.5: white when it does, else a
// dark or light tone of the background's own hue, else `fallback` or black.
toolkit::Color foregroundFor(toolkit::Color background, toolkit::Color fallback);

// `color` with its hue turned towards `primary`'s by half their difference, at most 15 degrees;
// lightness and chroma (CIE LCh) kept.
toolkit::Color harmonize(toolkit::Color color, toolkit::Color primary);

struct SchoolColors {
  toolkit::Color red, orange, green;
  bool operator==(const SchoolColors&) const = default;
};
// From the school's grade colours, worst grade first (red the first, orange the second, green
// the last); the toolkit's system colours for the brightness where the list has none.
SchoolColors schoolColors(const std::vector<toolkit::Color>& worstFirst, bool dark);

// What the card reads of the theme in force.
struct CardTheme {
  toolkit::Color onSurface{0xFF1D1B20};
  toolkit::Color cardColor{0xFFFFFFFF};
  toolkit::Color primary{0xFF6750A4};
  toolkit::Color onPrimary{0xFFFFFBFF};  // text on a primary fill: the near-white where it reads
  bool operator==(const CardTheme&) const = default;
};

struct AppointmentDisplayColors {
  toolkit::Color foreground;
  toolkit::Color background;
  std::optional<toolkit::Color> border;  // a 1.5-wide border; the icon takes it too
};

// The card's icon: in the border colour where that stands out from the card as an icon must
// (3:1), else in the text colour (a school's green on its own dark tint does not).
toolkit::Color iconColorOf(const AppointmentDisplayColors& colors);

// A driving lesson booked in the app and still free to cancel.
bool isPendingBooking(const Appointment& appointment);

AppointmentDisplayColors displayColors(const Appointment& appointment, const CardTheme& theme, const SchoolColors& school,
                                       const models::V2WhiteLabelAppointmentsColorScheme* scheme);

}  // namespace homepage::drivingschool_tab
