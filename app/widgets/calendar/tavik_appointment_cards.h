// The employee calendars' entry cards, drawn into the calendar view's regions: the day card
// (gradient, icon box, name, notes, times, location), the week card (the name on the entry's
// colour), the simple card of the compact calendar, and the box that stands for entries that do
// not fit ("Mehr...").
#pragma once

#include <cairomm/context.h>

#include <vector>

#include "platform/calendar_view/calendar_layout.h"
#include "platform/toolkit/color.h"
#include "widgets/calendar/tavik_calendar_data_source.h"

namespace calendar {

// The theme colours the cards read.
struct CardColors {
  toolkit::Color card{0xFFFFFFFF};
  toolkit::Color primaryContainer{0xFFEADDFF};
  toolkit::Color onPrimaryContainer{0xFF21005D};
};

// The text colour on an entry's fill that reads at 4.5:1 on every one of `fills` (the ends of a
// gradient): white where it does, else a dark shade of the first fill's own hue, else black.
toolkit::Color readableTextOn(const std::vector<toolkit::Color>& fills);
// `fill` as it shows over `under` (both as given, `under` opaque).
toolkit::Color shownOver(toolkit::Color fill, toolkit::Color under);
// The two ends of the day card's gradient: the entry's colour at 80 % over white, and whole.
std::vector<toolkit::Color> dayCardFills(toolkit::Color entry);
// The notes' colour: `text` dimmed as far as it still reads at 4.5:1 on every fill.
toolkit::Color dimmedTextOn(toolkit::Color text, const std::vector<toolkit::Color>& fills);
// The least width of the "Mehr..." box that shows its text whole.
double moreRegionWidth();

// The icon a card shows for its entry's kind ("book", "school", "question_mark"; `fallback`
// for a time entry).
std::string cardIcon(const TavikAppointment& appointment, const std::string& fallback);

void paintMoreRegion(const Cairo::RefPtr<Cairo::Context>& cr, const calendar_view::Rect& rect, const CardColors& colors);
void paintTavikAppointmentCardDay(const Cairo::RefPtr<Cairo::Context>& cr, const calendar_view::Rect& rect,
                                  const TavikAppointment& appointment);
void paintTavikAppointmentCardWeek(const Cairo::RefPtr<Cairo::Context>& cr, const calendar_view::Rect& rect,
                                   const TavikAppointment& appointment);
void paintTavikSimpleAppointmentCard(const Cairo::RefPtr<Cairo::Context>& cr, const calendar_view::Rect& rect,
                                     const TavikAppointment& appointment, const CardColors& colors, bool showLocation);

}  // namespace calendar
