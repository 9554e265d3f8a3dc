// The session's dialogs: the question whether to end the session, the end of the exam time and
// the note that a simulated exam has no read-aloud. All open in the window's dialog layer.
#pragma once

#include <functional>

namespace Gtk {
class Widget;
}

namespace screens::question {

// "Möchtest du diese Sitzung beenden?" with "Weiter lernen" (closes) and "Beenden" (`onEnd`).
void showSessionExitDialog(Gtk::Widget& context, std::function<void()> onEnd);
// On the exam computer: "Prüfung abbrechen und zurück zur Übersicht?" with "Prüfung abbrechen"
// (`onCancelExam`) and "Abbrechen" (closes).
void showExamCancelDialog(Gtk::Widget& context, std::function<void()> onCancelExam);
// "Zeit ausgelaufen"; only its button closes it.
void showTimeExpiredDialog(Gtk::Widget& context);
// "Hinweis": why reading aloud is off in a simulated exam.
void showReadAloudLockedDialog(Gtk::Widget& context);

}  // namespace screens::question
