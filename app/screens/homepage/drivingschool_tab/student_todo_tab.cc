/*
 * Shows the student's open tasks and balance and prepares mails to the school. Each build reads
 * the provider anew, puts the balance card first if there is one, then the task list and the
 * buttons below it. A click on an open task goes through _todoAction, which either explains that
 * the original is needed or calls sendDocument with the task's text; the mail button calls
 * sendDocument without a name. Subject, reason and ordering come from shared rule functions, so
 * this code only arranges them.
 */
#include "screens/homepage/drivingschool_tab/student_todo_tab.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "frame/appearance.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/driving_school_tabs.h"
#include "screens/homepage/drivingschool_tab/student_education_rules.h"
#include "screens/homepage/settings_tab/contact_mail.h"
#include "widgets/tavik/mail_actions.h"
#include "ui/widgets/optimal_width.h"
#include "ui/widgets/simple_card.h"
#include "widgets/home/driving_school_colors.h"
#include "widgets/tavik/banner_dialog.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/tavik_empty_view.h"

namespace homepage::drivingschool_tab {

namespace {

using toolkit::Color;

// Text colour for both labels of the balance card, which lie on its green or red fill.
constexpr Color kNearWhite(0xFFFFFBFF);

// The button holds a row of icon and label instead of a label of its own, so its accessible name
// is set from the text explicitly.
Gtk::Button* textButton(const std::string& icon, const std::string& text, Color color) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->set_halign(Gtk::ALIGN_CENTER);
  row->pack_start(*tavik::iconImage(icon, 20, color), false, false);
  row->pack_start(*coloredLabel(text, color, " weight=\"medium\""), false, false);
  button->add(*row);
  toolkit::setAccessible(*button, text, ATK_ROLE_PUSH_BUTTON);
  return button;
}

}  // namespace

// The path starts with a slash, so the configured address must not end in one, or the result would
// contain two.
std::string examSignUpAddress() { return std::string(TAVIK_EXAM_SIGN_UP_WEB_ADDRESS) + "/online-anmeldung/"; }

// Starting in the body means _refresh already exists when _build attaches the scroller to it.
StudentTodoTab::StudentTodoTab(provider::ApiProvider& provider) : ProviderPage(provider, false), _refresh(provider) {
  start([this] { return _build(); });
}

Gtk::Widget* StudentTodoTab::_build() {
  if (!_provider.student) return Gtk::manage(new tavik::ErrorScreen("student is null"));
  const auto education = _provider.education;
  if (!education) return Gtk::manage(new tavik::ErrorScreen("education is null"));
  const auto theme = home::themeAround(*this);
  // The card is left out when the shop carries a balance of its own, even if the education reports
  // an open one.
  const bool balanceCard = hasOpenBalance(*education) && !(_provider.shop && _provider.shop->balance);
  // The empty view needs both parts to be missing. With no tasks but a balance, the page shows the
  // card alone, without the mail and sign-up buttons.
  if (education->toDos.empty() && !balanceCard) {
    auto* empty = Gtk::manage(new tavik::TavikEmptyView("book", intl::intl("Keine Aufgaben"), theme.primaryColor));
    empty->set_valign(Gtk::ALIGN_CENTER);
    empty->set_halign(Gtk::ALIGN_CENTER);
    return empty;
  }

  auto [scroller, content] = makeScrollingColumn(8);
  if (balanceCard) content->pack_start(*_openBalanceCard(*education), false, false);
  if (!education->toDos.empty()) {
    const std::string validUntil = intl::intl("Gültig bis"), doneOn = intl::intl("Gemacht am");
    std::vector<EducationListViewEntry> entries;
    for (std::size_t index : todoOrder(education->toDos)) {
      const auto todo = education->toDos[index];
      EducationListViewEntry entry;
      entry.done = todo->done;
      entry.title = todo->text;
      entry.subtitle = todoSubtitle(*todo, validUntil, doneOn);
      // A task already ticked off gets no action. The text is copied into the callback because the
      // click comes long after this loop has ended.
      if (!todo->done) entry.action = [this, text = todo->text] { _todoAction(text); };
      entries.push_back(std::move(entry));
    }
    auto* list = Gtk::manage(new EducationListView(std::move(entries)));
    // The extra gap separates the list from the balance card and is dropped when the list comes
    // first.
    list->set_margin_top(balanceCard ? 8 : 0);
    content->pack_start(*list, false, false);

    auto* send = textButton("mail", intl::intl("Dokument an Fahrschule senden"), theme.textButtonForeground);
    send->signal_clicked().connect([this] { sendDocument(std::nullopt); });
    content->pack_start(*send, false, false);
    // The sign-up button needs a school on the student's record as well as a name that
    // offersExamSignUp accepts.
    const auto& school = _provider.student->drivingSchool;
    if (school && offersExamSignUp(school->name)) {
      auto* signUp = textButton("app_registration", intl::intl("Zur Prüfungsanmeldung"), theme.textButtonForeground);
      signUp->signal_clicked().connect([this] { tavik::openExternalLink(*this, examSignUpAddress()); });
      content->pack_start(*signUp, false, false);
    }
  }

  _refresh.attach(*scroller);
  return scroller;
}

// Called only when _build has decided to show the card; the amount itself may still be unset,
// which is why it is tested before it is read.
Gtk::Widget* StudentTodoTab::_openBalanceCard(const models::V2StudentEducation& education) {
  const auto colors = schoolColorsOf(_provider, home::themeAround(*this));
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  const std::string label = intl::intl("Offener Betrag ");
  const std::string amount = openBalanceAmount(education.openBalance);
  const std::string attributes = " weight=\"bold\" size=\"11250\"";  // 15 px
  row->pack_start(*coloredLabel(label, kNearWhite, attributes), true, true);
  auto* value = coloredLabel(amount, kNearWhite, attributes);
  value->set_xalign(1);
  row->pack_end(*value, false, false);
  ui::SimpleCardOptions options;
  // Green stands for an amount of exactly 0. Another amount, such as 25, gives red, and so does a
  // missing one.
  options.color = education.openBalance && *education.openBalance == 0 ? colors.green : colors.red;
  options.cornerRadius = 8;
  options.contentInset = {16, 16, 16, 16};
  auto* card = makeFilledCard(std::nullopt, {row}, options);
  // Joins both labels into one accessible name; the German label ends in a blank, which keeps it
  // apart from the amount.
  toolkit::setAccessibleName(*card, label + amount);
  return card;
}

// Decides by the task's text alone. A document needed as an original ends in the notice and no
// mail is prepared; otherwise the text becomes the document name in the mail.
void StudentTodoTab::_todoAction(const std::string& text) {
  if (!needsOriginal(text)) {
    sendDocument(text);
    return;
  }
  tavik::showBannerDialog(*this, intl::intl("Original benötigt"),
                          intl::intl("Dieses Dokument muss in der Fahrschule als Original abgegeben werden."),
                          std::string("assets/banner/banner_12_pdf_export.webp"),
                          tavik::BannerDialogButton{intl::intl("Verstanden"), {}, {}, false});
}

// Does nothing without a student, since subject and body are made from the student's data. The
// name shapes both the subject and the reason in the body.
void StudentTodoTab::sendDocument(const std::optional<std::string>& name) {
  const auto& student = _provider.student;
  if (!student) return;
  // Without a school or a contact mail the address is empty text, and the mail is prepared all the
  // same.
  const std::string address = student->drivingSchool && student->drivingSchool->contactMail
                                  ? *student->drivingSchool->contactMail
                                  : std::string();
  // Encoded before it goes into the link, where characters such as & or a blank would otherwise
  // break up the subject.
  const std::string subject = settings_tab::encodeMailLinkValue(documentMailSubject(name, *student));
  const std::string body = settings_tab::getContactMailBody(_provider, student.get(), documentMailReason(name));
  // The address is passed a second time on its own, apart from the link that already contains it.
  tavik::openPreparedMail(*this, settings_tab::mailtoLink(address, subject, body), address,
                          intl::intl("Konnte Mail Client nicht öffnen"));
}

Gtk::Widget* makeStudentTodoTab(provider::ApiProvider& provider) { return Gtk::manage(new StudentTodoTab(provider)); }

}  // namespace homepage::drivingschool_tab
