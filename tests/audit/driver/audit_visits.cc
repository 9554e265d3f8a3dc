#include "audit_visits.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <string>

#include "synthetic_input.h"

namespace audit {

namespace {

std::string environment(const char* name) {
  const char* value = g_getenv(name);
  return value ? value : "";
}

// The program's text in the chosen language: TAVIK_SCREEN_AUDIT_TEXTS names a file of lines
// "German<TAB>chosen language" (none: German).
std::string tr(const std::string& german) {
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> out;
    std::ifstream in(environment("TAVIK_SCREEN_AUDIT_TEXTS"));
    for (std::string line; std::getline(in, line);) {
      const auto tab = line.find('\t');
      if (tab != std::string::npos) out.emplace(line.substr(0, tab), line.substr(tab + 1));
    }
    return out;
  }();
  auto it = table.find(german);
  return it == table.end() ? german : it->second;
}

// A ticket code typed as a person would: its characters without the dashes.
std::string typedCode(const std::string& code) {
  std::string out;
  for (char c : code)
    if (c != '-') out += c;
  return out;
}

// Waits until one of the names shows; the index of the first found, or -1.
int waitForAny(const Driver& d, const std::vector<std::string>& names, double seconds) {
  int found = -1;
  d.waitUntil(
      [&] {
        for (size_t i = 0; i < names.size(); ++i)
          if (d.tryFind(names[i])) {
            found = int(i);
            return true;
          }
        return false;
      },
      seconds);
  return found;
}

// Shown once a visit's road has arrived and the screen has settled.
bool arrived(const Driver& d, const std::string& name, double seconds = 15, double entrance = 0.8) {
  if (!d.waitFor(name, seconds)) return false;
  d.pause(entrance);
  return true;
}

// The audited program has no Secret Service: it says its stored sign-in cannot be read
// ("Gesperrt") and goes on to the welcome card once told to.
bool reachedWelcome(const Driver& d) {
  const bool shown = d.waitUntil(
      [&] {
        if (d.tryFind("splash_next")) return true;
        // Shown before the chosen language is known: in German, or already in the language.
        if (d.tryFind(tr("Gesperrt")) || d.tryFind("Gesperrt"))
          if (GtkWidget* goOn = d.tryFind(tr("Weiter")) ? d.tryFind(tr("Weiter")) : d.tryFind("Weiter")) {
            d.pause(1);  // the dialog's entrance: a press before it ends is not taken
            d.clickWidget(goOn);
          }
        return false;
      },
      30);
  if (shown) d.pause(0.8);
  return shown;
}

// Back to the page before: the page's back button, else Escape.
void back(const Driver& d) {
  GtkWidget* button = d.tryFind(tr("Zurück"));
  if (!button) button = d.tryFind("Zurück");  // a name left in German is the audit's finding, not its road's end
  if (button) d.clickWidget(button);
  else d.pressKey(GDK_KEY_Escape);
  d.pause(0.8);
}

// A page the learning tab opens, seen and left again.
Visit fromHome(const char* name, const char* control, const char* marker) {
  return {name, marker,
          [control, marker](const Driver& d) {
            if (!d.waitFor(tr("Prüfung simulieren"), 10) || !d.click(tr(control))) return false;
            return arrived(d, tr(marker));
          },
          back};
}

// A tab of the navigation rail.
Visit tab(const char* name, const char* control, const char* marker) {
  return {name, marker, [control, marker](const Driver& d) { return d.click(tr(control)) && arrived(d, tr(marker)); }, {}};
}

// The employee's calendar view: the largest shown drawing area (the calendar draws its grid and
// entries into one).
GtkWidget* calendarView(const Driver& d) {
  GtkWidget* best = nullptr;
  int area = 0;
  for (GtkWidget* widget : descendants(d.window())) {
    if (!GTK_IS_DRAWING_AREA(widget) || !isShown(widget)) continue;
    const int size = gtk_widget_get_allocated_width(widget) * gtk_widget_get_allocated_height(widget);
    if (size > area) best = widget, area = size;
  }
  return best;
}

// Scrolls the calendar's time grid so that it begins at `minutes` past midnight: to the top
// first, then down by half hours, as the wheel moves it.
void scrollCalendarTo(const Driver& d, GtkWidget* view, int minutes) {
  GdkWindow* window = gtk_widget_get_window(view);
  const auto wheel = [&](GdkScrollDirection direction, int steps) {
    for (int i = 0; i < steps; ++i) {
      GdkEvent* event = gdk_event_new(GDK_SCROLL);
      event->scroll.window = GDK_WINDOW(g_object_ref(window));
      event->scroll.send_event = TRUE;
      event->scroll.direction = direction;
      event->scroll.x = gtk_widget_get_allocated_width(view) / 2.0;
      event->scroll.y = gtk_widget_get_allocated_height(view) / 2.0;
      gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
      gtk_widget_event(view, event);
      gdk_event_free(event);
    }
  };
  wheel(GDK_SCROLL_UP, 48);
  wheel(GDK_SCROLL_DOWN, minutes / 30);
  d.settle(4);
}

// The calendar's entries are drawn, not widgets: taps by pointer over the week's columns, row
// by row from the top of the grid's body, until `marker` shows (the page an entry opened).
bool tapCalendarUntil(const Driver& d, int minutes, const std::string& marker) {
  GtkWidget* view = calendarView(d);
  if (!view) return false;
  scrollCalendarTo(d, view, minutes);
  const int width = gtk_widget_get_allocated_width(view), height = gtk_widget_get_allocated_height(view);
  // Below the week's day header; the hour labels take the left edge.
  for (int y = 110; y < height - 10; y += 20)
    for (int x = 90; x < width - 10; x += std::max(40, (width - 90) / 14)) {
      ui_test::sendClick(d.window(), view, x, y);
      d.drain();
      if (d.waitFor(marker, 0.3)) return arrived(d, marker);
    }
  return false;
}

// The month button of the calendar's toolbar: named after the month shown, "<month> <year>".
GtkWidget* monthButton(const Driver& d) {
  GDateTime* now = g_date_time_new_now_local();
  const std::string year = std::to_string(g_date_time_get_year(now));
  g_date_time_unref(now);
  for (GtkWidget* widget : descendants(d.window())) {
    if (!GTK_IS_BUTTON(widget) || !isShown(widget)) continue;
    const std::string name = accessibleName(widget);
    if (name.size() > year.size() + 1 && name.compare(name.size() - year.size(), year.size(), year) == 0) return widget;
  }
  return nullptr;
}

// Signs the student out from the settings and the instructor in with her ticket.
bool signInAsInstructor(const Driver& d) {
  if (!d.click(tr("Einstellungen")) || !arrived(d, tr("Abmelden"))) return false;
  if (!d.click(tr("Abmelden")) || !d.waitFor(tr("Bestätigen"), 5)) return false;
  d.pause(1);  // the dialog's entrance
  d.click(tr("Bestätigen"));
  if (waitForAny(d, {"splash_next", tr("Trotzdem abmelden")}, 30) == 1) d.pause(1), d.click(tr("Trotzdem abmelden"));
  if (!d.waitFor("splash_next", 30)) return false;
  d.pause(1);
  if (!d.click("splash_next") || !arrived(d, tr("Ticketcode"))) return false;
  if (!d.typeInto(tr("Ticketcode"), typedCode(environment("TAVIK_SCREEN_AUDIT_EMPLOYEE_TICKET")))) return false;
  if (!d.waitFor("ticket_confirm", 3))
    if (GtkWidget* next = d.waitFor("ticket_sign_in_next", 5)) d.clickWidget(next);
  if (!arrived(d, "ticket_confirm", 15, 1.5) || !d.click("ticket_confirm")) return false;
  return arrived(d, tr("Wochenansicht"), 30);
}

}  // namespace

const std::vector<Visit>& visits() {
  static const std::vector<Visit> table = {
      {"splash", "the welcome card (\"Willkommen!\")", [](const Driver& d) { return reachedWelcome(d); }, {}},
      {"sign-in",
       "the ticket-code sign-in (\"Ticketcode\")",
       [](const Driver& d) { return d.click("splash_next") && arrived(d, tr("Ticketcode")); },
       {}},
      {"confirm",
       "the ticket confirmation (\"Ticket aktivieren\")",
       [](const Driver& d) {
         if (!d.typeInto(tr("Ticketcode"), typedCode(environment("TAVIK_SCREEN_AUDIT_TICKET")))) return false;
         if (!d.waitFor("ticket_confirm", 3))
           if (GtkWidget* next = d.waitFor("ticket_sign_in_next", 5)) d.clickWidget(next);
         return arrived(d, "ticket_confirm", 15, 1.5);
       },
       {}},
      {"home",
       "the home page's learning tab (\"Lernen\")",
       [](const Driver& d) {
         if (!d.click("ticket_confirm")) return false;
         for (int step = 0; step < 4; ++step) {
           switch (waitForAny(d, {tr("Prüfung simulieren"), "different_language_confirm", "splash_next"}, 30)) {
             case 0: return arrived(d, tr("Prüfung simulieren"));
             // A page's entrance: a press before it ends is not taken.
             case 1: d.pause(1), d.click("different_language_confirm"); break;
             case 2: d.pause(1), d.click("splash_next"); break;
             default: return false;
           }
         }
         return false;
       },
       {}},
      fromHome("topic", "Verkehrszeichen", "Verkehrszeichen"),
      fromHome("saved", "Markierte Fragen", "Markierte Fragen"),
      fromHome("search", "Frage suchen", "Frage suchen"),
      fromHome("exam-models", "Prüfung", "Prüfung starten"),
      tab("education", "Ausbildung", "Ausbildung"),
      {"messages",
       "the school's chat (\"Per E-Mail antworten\")",
       [](const Driver& d) { return d.click(tr("Nachrichten")) && arrived(d, tr("Per E-Mail antworten")); },
       {}},
      tab("payments", "Zahlungen", "Online-Zahlungen"),
      tab("todo", "Aufgaben", "Sehtest beim Optiker machen"),
      tab("practical", "Praxis", "Grundfahraufgaben"),
      tab("theory", "Theorie", "B05 - Gefahrenlehre"),
      tab("trips", "Fahrten", "Fahrten"),
      tab("settings", "Einstellungen", "Abmelden"),
      tab("learning", "Lernen", "Prüfung simulieren"),
      fromHome("session", "Üben", "Überspringen"),
      {"session-chosen",
       "an answer chosen",
       [](const Driver& d) {
         GtkWidget* answer = d.waitForClass("qs-answer-card");
         if (!answer) return false;
         d.clickWidget(answer);
         d.pause(0.8);
         return true;
       },
       {}},
      {"session-revealed",
       "the solution shown",
       [](const Driver& d) {
         GtkWidget* reveal = d.waitForClass("qs-reveal");
         if (!reveal) return false;
         d.clickWidget(reveal);
         d.pause(0.8);
         return true;
       },
       {}},
      {"session-exit",
       "the question whether to end the session",
       [](const Driver& d) {
         back(d);
         return arrived(d, tr("Beenden"), 5);
       },
       {}},
      {"result",
       "the session's result",
       [](const Driver& d) { return d.click(tr("Beenden")) && arrived(d, tr("Resultat")); },
       {}},
      // The instructor's day: her calendar, a driving lesson with both signature cards and the
      // training cards, the student's page with the educations, a course lesson with its
      // register, the people search and her settings.
      {"employee-day",
       "the instructor's calendar, today (\"Wochenansicht\")",
       [](const Driver& d) {
         back(d);
         return signInAsInstructor(d);
       },
       {}},
      {"employee-week",
       "the instructor's week (\"Tagesansicht\")",
       [](const Driver& d) { return d.click(tr("Wochenansicht")) && arrived(d, tr("Tagesansicht")); },
       {}},
      {"employee-month-picker", "the calendar's month picker",
       [](const Driver& d) {
         GtkWidget* month = monthButton(d);
         if (!month) return false;
         d.clickWidget(month);
         d.pause(0.8);
         for (GtkWidget* widget : descendants(d.window()))
           if (GTK_IS_CALENDAR(widget) && isShown(widget)) return true;
         return false;
       },
       [](const Driver& d) {
         d.pressKey(GDK_KEY_Escape);
         d.pause(0.8);
       }},
      {"employee-driving-lesson",
       "a driving lesson with the signature and training cards (\"Fahrlehrer\")",
       [](const Driver& d) { return tapCalendarUntil(d, 12 * 60 + 30, tr("Fahrlehrer")); },
       {}},
      {"employee-student", "the student's page with the educations (\"Ausbildungen\")",
       [](const Driver& d) { return d.click("Anna Huber") && arrived(d, tr("Ausbildungen")); },
       [](const Driver& d) {
         back(d);
         back(d);
       }},
      {"employee-course-lesson", "a course lesson with its register (\"Anwesenheit\")",
       [](const Driver& d) { return tapCalendarUntil(d, 17 * 60 + 30, "Anwesenheit"); }, back},
      {"people-search", "the people search (\"Person suchen\")",
       [](const Driver& d) { return d.click(tr("Suchen")) && arrived(d, tr("Person suchen")); }, back},
      tab("employee-settings", "Einstellungen", "Abmelden"),
      {"employee-design", "the design settings of an account without a student (\"Erscheinungsbild\")",
       [](const Driver& d) { return d.click(tr("Design")) && arrived(d, tr("Erscheinungsbild")); }, back},
  };
  return table;
}

}  // namespace audit
