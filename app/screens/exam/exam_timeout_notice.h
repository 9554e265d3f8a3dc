// "Zeit ausgelaufen" for an exam that ran out of time on an exam computer. That exam ends with
// the return to the exam-computer home, which would sweep a dialog shown over the session away
// unread; so the session notes the expiry here and the home page shows the notice once it is in
// place, until its button is pressed.
#pragma once

namespace Gtk {
class Widget;
}

namespace screens::exam {

class ExamTimeoutNotice {
 public:
  // Called by the session when the exam clock ran out.
  static void noteTimeExpired();
  static bool pending();
  // Called by the home page whenever it is shown: while a note is pending and no notice is open,
  // shows it in the dialog layer above `homePage`. Only its button closes it and clears the note.
  static void showPending(Gtk::Widget& homePage);
  // Forgets the note (sign-out, tests).
  static void reset();
};

}  // namespace screens::exam
