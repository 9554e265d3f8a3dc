// The sub-tab "Aufgaben": what the student still has to bring the school (documents,
// certificates, photos), which the school ticks off, open ones first; the document mail to the
// school, refused with a notice for documents the school needs as originals; the open balance
// above the list; and for one client school the button to its online exam sign-up.
#pragma once

#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "screens/homepage/drivingschool_tab/education_list_view.h"

namespace homepage::drivingschool_tab {

// The client's exam sign-up page: its web address (a build setting) and "/online-anmeldung/".
std::string examSignUpAddress();

class StudentTodoTab : public ProviderPage {
 public:
  // `provider` must outlive the tab.
  explicit StudentTodoTab(provider::ApiProvider& provider);

  // Opens the student's mail program with a mail to the school about the document named (none:
  // any document); without a mail program the school's address goes to the clipboard.
  void sendDocument(const std::optional<std::string>& name);

 private:
  Gtk::Widget* _build();
  Gtk::Widget* _openBalanceCard(const models::V2StudentEducation& education);
  void _todoAction(const std::string& text);

  EducationRefresh _refresh;
};

Gtk::Widget* makeStudentTodoTab(provider::ApiProvider& provider);

}  // namespace homepage::drivingschool_tab
