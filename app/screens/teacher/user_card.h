// The small person cards and headings of the employee's pages: a card with an avatar, the name
// and a subtitle; the student's card; the large title layer of a lesson page; the section
// headings of the people search.
#pragma once

#include "platform/toolkit/color.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <optional>
#include <string>

#include "models/schemas/students.h"

namespace teacher {

// "firstname surname" of a student.
std::string studentName(const schemas::Student& student);
// The student card's subtitle: the birthday as "dd.MM.yyyy" and the phone, where set, joined
// with ", ".
std::string studentSubtitle(const schemas::Student& student);

class UserCard : public Gtk::Box {
 public:
  UserCard(std::string name, std::optional<std::string> pictureUrl, std::string subtitle);
};

class StudentCard : public UserCard {
 public:
  explicit StudentCard(const schemas::Student& student);
};

// Black at 80 % filling its area, the title centred on it in the primary colour, 70 bold.
class DesktopLessonHeading : public Gtk::Overlay {
 public:
  explicit DesktopLessonHeading(std::string title);
};
// The heading's title colour in the theme `themed` sees: the primary where it reads at 4.5:1
// on the band, else a tint of it that does.
toolkit::Color headingTitleColor(Gtk::Widget& themed);

// The looked-up "Lehrer" and "Schüler" in capitals, indented 16 from the left and top.
Gtk::Label* makeContactEmployeeHeading();
Gtk::Label* makeContactStudentHeading();

// A style sheet of the widget's own; one that names theme colours the display lacks (tests with
// no theme) leaves the widget as GTK draws it.
void styleWidget(Gtk::Widget& widget, const std::string& css);

}  // namespace teacher
