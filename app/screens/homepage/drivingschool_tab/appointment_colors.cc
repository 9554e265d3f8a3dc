/*
 * Chooses the colours of appointment cards. displayColors takes a base colour from the
 * appointment's state, lets the appointment's own colour and the white-label scheme override it,
 * and derives a readable foreground through foregroundFor. Contrast is measured on linear-light
 * luminance, foreground candidates are varied in HSL, and harmonize turns hues in L*a*b*.
 */
#include "screens/homepage/drivingschool_tab/appointment_colors.h"

#include <algorithm>
#include <cmath>

namespace homepage::drivingschool_tab {

namespace {

using toolkit::Color;

constexpr double kForegroundContrast = 1.5;

// Undoes the sRGB transfer curve, since luminance and the matrices below need linear light;
// gammaByte is the way back.
double linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int gammaByte(double value) {
  const double c = value <= 0.0031308 ? 12.92 * value : 1.055 * std::pow(value, 1 / 2.4) - 0.055;
  // L*a*b* can describe colours outside sRGB, so the channel is clamped before it becomes a byte.
  return static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
}

struct Hsl {
  double h, s, l;
};

Hsl toHsl(Color c) {
  const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
  const double max = std::max({r, g, b}), min = std::min({r, g, b});
  const double l = (max + min) / 2;
  const double d = max - min;
  double h = 0, s = 0;
  // A grey has no hue and would divide by zero here, so it keeps hue and saturation 0.
  if (d > 0) {
    s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    // Adding 6 before the remainder keeps reds that lean to blue positive: -0.5 becomes 5.5, which
    // is 330 degrees.
    if (max == r) h = std::fmod((g - b) / d + 6, 6);
    else if (max == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h *= 60;
  }
  return {h, s, l};
}

Color fromHsl(int alpha, const Hsl& hsl) {
  const double c = (1 - std::abs(2 * hsl.l - 1)) * hsl.s;
  const double x = c * (1 - std::abs(std::fmod(hsl.h / 60, 2) - 1));
  // Added to each channel to reach the wanted lightness, since c and x only carry the hue and
  // saturation.
  const double m = hsl.l - c / 2;
  double r = 0, g = 0, b = 0;
  if (hsl.h < 60) r = c, g = x;
  else if (hsl.h < 120) r = x, g = c;
  else if (hsl.h < 180) g = c, b = x;
  else if (hsl.h < 240) g = x, b = c;
  else if (hsl.h < 300) r = x, b = c;
  else r = c, b = x;
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return Color::fromArgb(alpha, byte(r + m), byte(g + m), byte(b + m));
}

// CIE L*a*b* (D65) of an sRGB colour, for hue turns that keep lightness and chroma.
struct Lab {
  double l, a, b;
};

// The cube root is replaced by a straight line near black, and labInverse switches back at the
// same point.
double labF(double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16) / 116; }
double labInverse(double f) {
  const double cube = f * f * f;
  return cube > 216.0 / 24389.0 ? cube : (116 * f - 16) / (24389.0 / 27.0);
}

constexpr double kWhiteX = 0.95047, kWhiteY = 1.0, kWhiteZ = 1.08883;

Lab toLab(Color c) {
  const double r = linear(c.red()), g = linear(c.green()), b = linear(c.blue());
  const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  const double fx = labF(x / kWhiteX), fy = labF(y / kWhiteY), fz = labF(z / kWhiteZ);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

Color fromLab(int alpha, const Lab& lab) {
  const double fy = (lab.l + 16) / 116, fx = fy + lab.a / 500, fz = fy - lab.b / 200;
  const double x = labInverse(fx) * kWhiteX, y = labInverse(fy) * kWhiteY, z = labInverse(fz) * kWhiteZ;
  const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
  const double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
  const double b = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
  return Color::fromArgb(alpha, gammaByte(r), gammaByte(g), gammaByte(b));
}

double degrees(double radians) { return radians * 180.0 / M_PI; }

}  // namespace

double relativeLuminance(Color color) {
  return 0.2126 * linear(color.red()) + 0.7152 * linear(color.green()) + 0.0722 * linear(color.blue());
}

// Runs from 1 for equal luminance to 21 for black on white, whichever colour comes first. Alpha is
// not considered.
double contrastRatio(Color a, Color b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Prefers white, then a tone of the background's own hue, and finally `fallback` or black,
// whichever contrasts more. A fully transparent background gives nothing to measure, so `fallback`
// is used at once.
Color foregroundFor(Color background, Color fallback) {
  if (background.alpha() == 0) return fallback;
  const Color white(0xFFFFFFFF);
  // White fails only on backgrounds with a luminance above 0.65, as 1.05 / (0.65 + 0.05) = 1.5.
  if (contrastRatio(background, white) >= kForegroundContrast) return white;
  const bool light = relativeLuminance(background) > 0.5;
  Hsl hsl = toHsl(background);
  hsl.s = std::clamp(hsl.s, 0.3, 0.8);
  hsl.l = light ? 0.15 : 0.9;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const Color candidate = fromHsl(background.alpha(), hsl);
    if (contrastRatio(background, candidate) >= kForegroundContrast) return candidate;
    hsl.l = std::clamp(hsl.l + (light ? -0.15 : 0.05), 0.0, 1.0);
  }
  const Color black(0xFF000000);
  return contrastRatio(background, fallback) >= contrastRatio(background, black) ? fallback : black;
}

// Turns the hue of `color` towards `primary` and keeps its lightness, chroma and alpha. A grey has
// almost no chroma, so it hardly changes.
Color harmonize(Color color, Color primary) {
  const Lab own = toLab(color), target = toLab(primary);
  const double chroma = std::hypot(own.a, own.b);
  const double hue = degrees(std::atan2(own.b, own.a));
  const double toward = degrees(std::atan2(target.b, target.a));
  // Takes the short way round the circle: from -170 to 170 degrees gives -20, not 340.
  double difference = std::fmod(toward - hue + 540.0, 360.0) - 180.0;  // signed, -180…180
  // Half the difference, at most 15 degrees: 20 apart turns by 10, 100 apart by 15.
  const double turn = std::copysign(std::min(std::abs(difference) * 0.5, 15.0), difference);
  const double turned = (hue + turn) * M_PI / 180.0;
  return fromLab(color.alpha(), {own.l, chroma * std::cos(turned), chroma * std::sin(turned)});
}

// Replaces the default colours by the school's own. A single colour serves as both red and green
// while orange keeps its default; with two, orange equals green.
SchoolColors schoolColors(const std::vector<Color>& worstFirst, bool dark) {
  SchoolColors colors{Color(dark ? 0xFFFF453A : 0xFFFF3B30), Color(dark ? 0xFFFF9F0A : 0xFFFF9500),
                      Color(dark ? 0xFF30D158 : 0xFF34C759)};
  if (!worstFirst.empty()) {
    colors.red = worstFirst.front();
    colors.green = worstFirst.back();
  }
  if (worstFirst.size() >= 2) colors.orange = worstFirst[1];
  return colors;
}

toolkit::Color iconColorOf(const AppointmentDisplayColors& colors) {
  // A border with less than 3:1 contrast to the card would make a faint icon, so the foreground is
  // used instead.
  if (colors.border && contrastRatio(*colors.border, colors.background) >= 3.0) return *colors.border;
  return colors.foreground;
}

bool isPendingBooking(const Appointment& appointment) {
  return appointment.drivingLesson && appointment.drivingLesson->bookingStatus == "pending";
}

// The steps run from weakest to strongest, each overwriting the one before: state, the
// appointment's own colour, the lesson-specific scheme, pending booking.
AppointmentDisplayColors displayColors(const Appointment& appointment, const CardTheme& theme, const SchoolColors& school,
                                       const models::V2WhiteLabelAppointmentsColorScheme* scheme) {
  Color base;
  switch (appointment.state) {
    case AppointmentState::done: base = school.green; break;
    case AppointmentState::open: base = school.orange; break;
    case AppointmentState::missed: base = school.red; break;
    case AppointmentState::info: base = Color(0x00000000); break;
  }
  // Open course lessons and exams stand out from other open appointments by a colour halfway to
  // red.
  if (appointment.state == AppointmentState::open && (appointment.courseLesson || appointment.exam))
    base = toolkit::lerpColor(school.orange, school.red, 0.5);
  Color foreground = appointment.state == AppointmentState::info ? theme.onSurface : foregroundFor(base, theme.onSurface);
  if (appointment.backgroundColor) {
    base = scheme && scheme->harmonizeColors ? harmonize(*appointment.backgroundColor, theme.primary)
                                             : *appointment.backgroundColor;
    // An explicit foreground counts only together with an explicit background; otherwise it is
    // derived from the final base.
    foreground = appointment.foregroundColor ? *appointment.foregroundColor : foregroundFor(base, theme.onSurface);
  }
  // Here the state wins over the appointment's own colour, but only for done and missed; open and
  // info keep what was chosen above.
  if (scheme && scheme->useLessonSpecificColors) {
    if (appointment.state == AppointmentState::done) {
      base = toolkit::lerpColor(Color(0xFFBDBDBD), Color(0xFF9E9E9E), 0.5);
      foreground = foregroundFor(base, theme.onSurface);
    } else if (appointment.state == AppointmentState::missed) {
      base = school.red;
      foreground = foregroundFor(base, theme.onSurface);
    }
  }
  // A pending booking shows its base colour as the border over a card tinted with 14 percent of
  // it. The tint shrinks with the base's opacity, so a half-transparent base gives 7 percent and a
  // transparent one the plain card colour.
  if (isPendingBooking(appointment))
    return {theme.onSurface, toolkit::lerpColor(theme.cardColor, base.withAlpha(255), 0.14 * base.opacity()), base};
  return {foreground, base, std::nullopt};
}

}  // namespace homepage::drivingschool_tab
