#include "audit_visits.h"

#include <fstream>
#include <map>
#include <string>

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

// Presses the named control by keyboard (focused, then Return): it may lie below the page's fold,
// where a pointer would have to scroll to it first.
bool press(const Driver& d, const std::string& name, double seconds = 10) {
  GtkWidget* control = d.waitFor(name, seconds);
  if (!control) return false;
  gtk_widget_grab_focus(control);
  d.drain();
  d.pressKey(GDK_KEY_Return);
  return true;
}

// Signs in with the run's ticket on the program's own pages (the welcome card, the code typed,
// the ticket confirmed, the language pages passed) until `marker` shows.
bool signedIn(const Driver& d, const std::string& marker) {
  if (!reachedWelcome(d) || !d.click("splash_next") || !arrived(d, tr("Ticketcode"))) return false;
  if (!d.typeInto(tr("Ticketcode"), typedCode(environment("TAVIK_SCREEN_AUDIT_TICKET")))) return false;
  if (!d.waitFor("ticket_confirm", 3))
    if (GtkWidget* next = d.waitFor("ticket_sign_in_next", 5)) d.clickWidget(next);
  if (!arrived(d, "ticket_confirm", 15, 1.5) || !d.click("ticket_confirm")) return false;
  for (int step = 0; step < 4; ++step) {
    switch (waitForAny(d, {marker, "different_language_confirm", "splash_next"}, 30)) {
      case 0: return arrived(d, marker, 10, 1.5);
      case 1: d.pause(1), d.click("different_language_confirm"); break;
      case 2: d.pause(1), d.click("splash_next"); break;
      default: return false;
    }
  }
  return false;
}

// The calendar toolbar's month button: named by the month it shows, so found by its place.
GtkWidget* monthButton(const Driver& d) {
  GtkWidget* toolbar = d.waitForClass("tavik-calendar-toolbar");
  if (!toolbar) return nullptr;
  for (GtkWidget* widget : descendants(toolbar))
    if (GTK_IS_BUTTON(widget) && isShown(widget)) return widget;
  return nullptr;
}

// A tab of the navigation rail.
Visit tab(const char* name, const char* control, const char* marker) {
  return {name, marker, [control, marker](const Driver& d) { return d.click(tr(control)) && arrived(d, tr(marker)); }, {}};
}

// The student's road: signed in with a fresh ticket, the learning pages and the tabs.
const std::vector<Visit>& studentVisits() {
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
      // The seeded catalogue offers two versions: the first home page asks once which one to
      // learn, over the page.
      {"catalogue-dialog", "the question-catalogue dialog (\"Wähle aus mit welchem Katalog du lernst\")",
       [](const Driver& d) {
         if (!d.click("ticket_confirm")) return false;
         for (int step = 0; step < 4; ++step) {
           switch (waitForAny(d, {tr("Prüfung simulieren"), "different_language_confirm", "splash_next"}, 30)) {
             case 0: return arrived(d, tr("Wähle aus mit welchem Katalog du lernst"), 10);
             // A page's entrance: a press before it ends is not taken.
             case 1: d.pause(1), d.click("different_language_confirm"); break;
             case 2: d.pause(1), d.click("splash_next"); break;
             default: return false;
           }
         }
         return false;
       },
       [](const Driver& d) {
         d.click(tr("Schließen"));
         d.pause(0.8);
       }},
      {"home",
       "the home page's learning tab (\"Lernen\")",
       [](const Driver& d) { return arrived(d, tr("Prüfung simulieren")); },
       {}},
      fromHome("topic", "Verkehrszeichen", "Verkehrszeichen"),
      fromHome("saved", "Markierte Fragen", "Markierte Fragen"),
      fromHome("search", "Frage suchen", "Frage suchen"),
      fromHome("exam-models", "Prüfung", "Prüfung starten"),
      tab("education", "Ausbildung", "Ausbildung"),
      {"vote", "the running classroom vote from the tab's banner (\"Vorrang-Quiz\")",
       [](const Driver& d) { return d.click(tr("Live-Voting läuft")) && arrived(d, "Vorrang-Quiz"); }, back},
      {"contact", "the school's contact page from the tab's phone (\"Öffnungszeiten\")",
       [](const Driver& d) { return d.click(tr("Fahrschule kontaktieren")) && arrived(d, tr("Öffnungszeiten")); }, back},
      {"booking", "the booking of a driving lesson (\"Was möchtest du buchen?\")",
       [](const Driver& d) { return d.click(tr("Fahrlektion buchen")) && arrived(d, tr("Was möchtest du buchen?")); }, back},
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
      {"design", "the design settings (\"Erscheinungsbild\")",
       [](const Driver& d) { return press(d, tr("Design")) && arrived(d, tr("Erscheinungsbild")); }, back},
      {"language", "the language settings (\"Offizielle Prüfungssprache\")",
       [](const Driver& d) { return press(d, tr("Sprache")) && arrived(d, tr("Offizielle Prüfungssprache")); }, back},
      {"voting-list", "the classroom votes from the settings (\"Vorrang-Quiz\")",
       [](const Driver& d) { return press(d, tr("Live-Voting")) && arrived(d, "Vorrang-Quiz"); }, back},
      {"profile", "the student's profile (\"Account löschen\")",
       [](const Driver& d) { return press(d, "Anna Huber") && arrived(d, tr("Account löschen")); }, back},
      {"card-tile", "the student's card opened in place in the settings (\"Bei Aufforderung bitte kurz herzeigen\")",
       [](const Driver& d) {
         return press(d, tr("Mein Fahrschulausweis")) && arrived(d, tr("Bei Aufforderung bitte kurz herzeigen"));
       },
       [](const Driver& d) {
         press(d, tr("Mein Fahrschulausweis"));
         d.pause(0.8);
       }},
      {"practice-areas", "the school's practice areas (\"Übungsplatz Wundschuh\")",
       [](const Driver& d) { return press(d, tr("Übungsplätze")) && arrived(d, "Übungsplatz Wundschuh"); }, back},
      {"course-vote", "the course vote (\"Wähle eine Antwort aus\")",
       [](const Driver& d) { return press(d, tr("Kurs Abstimmung")) && arrived(d, tr("Wähle eine Antwort aus")); }, back},
      {"notification-settings", "the notification settings (\"Lernerinnerungen\")",
       [](const Driver& d) { return press(d, tr("Benachrichtigungen")) && arrived(d, "Lernerinnerungen"); }, back},
      {"catalogue-settings", "the question-catalogue settings (\"Info\")",
       [](const Driver& d) { return press(d, tr("Prüfungsfragen")) && arrived(d, tr("Info")); }, back},
      {"feedback", "the feedback's first question, over the settings",
       [](const Driver& d) {
         if (!press(d, tr("Feedback"))) return false;
         const int found = waitForAny(d,
                                      {tr("Deine Meinung ist uns wichtig, wozu genau möchtest du Feedback geben?"),
                                       tr("Wie gefällt dir die App?")},
                                      10);
         if (found < 0) return false;
         d.pause(0.8);
         return true;
       },
       [](const Driver& d) {
         // The checks leave the window without focus: Tab puts it back into the dialog, where
         // Escape closes it.
         d.pressKey(GDK_KEY_Tab);
         d.pressKey(GDK_KEY_Escape);
         d.pause(0.8);
       }},
      {"help", "the help centre (\"Suchen\")",
       [](const Driver& d) { return press(d, tr("Hilfe")) && arrived(d, tr("Suchen"), 15, 1.5); }, back},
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
  };
  return table;
}

// The instructor's road: signed in with her ticket, her calendar by day and week with its month
// picker, a driving lesson and a course lesson of her week opened by keyboard, a student's page
// from the lesson, and the people search.
const std::vector<Visit>& instructorVisits() {
  static const std::vector<Visit> table = {
      {"calendar-day",
       "the instructor's own calendar in the day grid (\"Wochenansicht\")",
       [](const Driver& d) { return signedIn(d, tr("Wochenansicht")); },
       {}},
      {"calendar-week",
       "the own calendar in the week grid (\"Tagesansicht\")",
       [](const Driver& d) { return d.click(tr("Wochenansicht")) && arrived(d, tr("Tagesansicht")); },
       {}},
      {"calendar-month-picker", "the calendar's month picker (\"Datum auswählen\")",
       [](const Driver& d) {
         GtkWidget* month = monthButton(d);
         if (!month) return false;
         d.clickWidget(month);
         return arrived(d, tr("Datum auswählen"));
       },
       [](const Driver& d) {
         d.click(tr("Abbrechen"));
         d.pause(0.8);
       }},
      {"driving-lesson",
       "a driving lesson of Anna's with the signature and training cards (\"Kreisverkehr\")",
       [](const Driver& d) {
         // The training cards come once the page has read the student's details.
         return d.openEntry(tr("Kalender"), {"Anna Huber"}) && arrived(d, "Kreisverkehr", 20, 1.5);
       },
       {}},
      {"student", "Anna's page with her educations (\"Ausbildungen\")",
       [](const Driver& d) { return press(d, "Anna Huber") && arrived(d, tr("Ausbildungen"), 20, 1.5); },
       [](const Driver& d) {
         back(d);
         back(d);
       }},
      {"course-lesson", "a course lesson of the week with its register (\"Anna Huber\")",
       [](const Driver& d) { return d.openEntry(tr("Kalender"), {tr("Kursstunde")}) && arrived(d, "Anna Huber", 20, 1.5); },
       back},
      {"people-search",
       "the people search (\"Person suchen\")",
       [](const Driver& d) { return d.click(tr("Suchen")) && arrived(d, tr("Person suchen"), 20, 2); },
       {}},
      {"search-student", "a student's calendar from the people search (\"Termine\")",
       [](const Driver& d) { return press(d, "Lena Gruber") && arrived(d, tr("Termine"), 20, 1.5); },
       [](const Driver& d) {
         back(d);
         back(d);
       }},
      tab("employee-settings", "Einstellungen", "Abmelden"),
  };
  return table;
}

// The exam computer's road: the set-up linked with its connection code, the home with the open
// exam, the settings behind the administrator password, and a student's birthday and greeting.
const std::vector<Visit>& examComputerVisits() {
  static const std::vector<Visit> table = {
      {"exam-setup",
       "the exam computer's set-up (\"Verknüpfungscode\")",
       [](const Driver& d) { return arrived(d, tr("Verknüpfungscode"), 60, 1.5); },
       {}},
      {"exam-home",
       "the exam computer's home with Lukas's open exam",
       [](const Driver& d) {
         return d.typeInto(tr("Verknüpfungscode"), "PC-4711-GRAZ") && d.click(tr("Computer aktivieren")) &&
                arrived(d, "Lukas Gruber", 30, 1.5);
       },
       {}},
      {"exam-password",
       "the administrator password in front of the settings (\"Passwort\")",
       [](const Driver& d) { return d.click(tr("Einstellungen")) && arrived(d, tr("Passwort")); },
       {}},
      {"exam-settings", "the exam computer's settings (\"Prüfungs-PC 1 (Kursraum)\")",
       [](const Driver& d) {
         if (!d.typeInto(tr("Passwort"), "demo-admin")) return false;
         d.pressKey(GDK_KEY_Return);
         return arrived(d, "Prüfungs-PC 1 (Kursraum)", 15);
       },
       back},
      {"exam-birthday",
       "the birthday check of Lukas's exam (\"Dein Geburtsdatum\")",
       [](const Driver& d) { return d.click("Lukas Gruber") && arrived(d, tr("Dein Geburtsdatum")); },
       {}},
      {"exam-greeting",
       "the greeting before Lukas's exam",
       [](const Driver& d) {
         // The school's birthday is the 3rd in Vienna, where the run's clock is.
         // The field starts with today's date: typed over once all of it is chosen.
         GtkWidget* field = d.waitFor(tr("Dein Geburtsdatum"));
         if (!field) return false;
         gtk_widget_grab_focus(field);
         d.drain();
         d.pressKey(GDK_KEY_a, GDK_CONTROL_MASK);
         d.type("03.09.2007");
         d.pressKey(GDK_KEY_Return);
         return arrived(d, tr("Zurück zur Auswahl"), 20, 1.5);
       },
       {}},
  };
  return table;
}

}  // namespace

const std::vector<Visit>& visits(const std::string& road) {
  if (road == "instructor") return instructorVisits();
  if (road == "exam-computer") return examComputerVisits();
  return studentVisits();
}

}  // namespace audit
