/*
 * Shows one conversation between student and school, and rebuilds its content when what it shows
 * has changed. Changes in the provider and the theme pass through a coalescer to _update(), which
 * condenses the state into a text key and leaves the widgets alone while that key stays the same.
 * The first mapping of the widget starts this path; before that the listeners ignore what they
 * hear. Depending on the state the tab holds an error screen, an empty page that can be pulled to
 * reload, or the chat, with the e-mail bar beside the last two where it is offered.
 */
#include "screens/homepage/drivingschool_tab/student_messages_tab.h"

#include <gtkmm/scrolledwindow.h>

#include "frame/appearance.h"
#include "intl/intl_localizations.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/chat_links.h"
#include "screens/homepage/settings_tab/contact_mail.h"
#include "widgets/tavik/mail_actions.h"
#include "ui/widgets/optimal_width.h"
#include "utils/network/dialogs.h"
#include "widgets/home/driving_school_colors.h"
#include "widgets/mydrivingschool/chat/chat_screen.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/tavik_empty_view.h"

namespace homepage::drivingschool_tab {

namespace {

// An empty string stands for "no address", whether the student, the school or its mail is missing;
// an address that is present but empty counts the same in offersEmail().
std::string schoolMail(const provider::ApiProvider& provider) {
  const auto& student = provider.student;
  if (!student || !student->drivingSchool || !student->drivingSchool->contactMail) return {};
  return *student->drivingSchool->contactMail;
}

}  // namespace

StudentMessagesTab::StudentMessagesTab(provider::ApiProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider) {
  // Several parts of the provider can change together, so the listener requests an update instead
  // of rebuilding at once.
  auto update = [this] {
    if (_shown) _updateSoon.request();
  };
  for (auto* part : {&_provider.chatsState, &_provider.studentState, &_provider.educationState})
    _subscriptions.push_back(part->addListener(update));
  _subscriptions.push_back(frame::themePreferenceProvider().addListener(update));
}

// GTK maps a widget again whenever it comes back into view, so _shown lets the first time through
// alone; later changes arrive by the listeners.
void StudentMessagesTab::on_map() {
  Gtk::Box::on_map();
  if (_shown) return;
  _shown = true;
  _update();
}

bool StudentMessagesTab::offersEmail() const {
  return _provider.isFeatureEnabled(provider::features::messagesEmailToSchool) && !schoolMail(_provider).empty();
}

// The key must name whatever decides between the layouts below, or a change in it would go unseen.
// For a receiver "42", with mail offered and a dark theme, it is "chat:42+mail+dark"; a chat
// without a receiver gives "chat:".
void StudentMessagesTab::_update() {
  const auto theme = home::themeAround(*this);
  std::string key;
  std::shared_ptr<models::V2Chat> first;
  if (!_provider.student) {
    key = "no-student";
  } else if (!_provider.education) {
    key = "no-education";
  } else if (_provider.chats.empty()) {
    key = "empty";
  } else {
    first = _provider.chats.front();
    key = "chat:" + (first->receiver ? first->receiver->id : std::string());
  }
  key += offersEmail() ? "+mail" : "";
  key += theme.brightness == toolkit::Brightness::dark ? "+dark" : "+light";
  if (key == _shownKey) return;
  _shownKey = key;
  // The pointer is cleared first, as the chat it names is among the children deleted next.
  _chat = nullptr;
  // get_children() returns a copy, so removing while looping is sound. gtkmm keeps a managed child
  // alive on remove(), hence the explicit delete.
  for (auto* child : get_children()) remove(*child), delete child;

  Gtk::Widget* bar = nullptr;
  // Built just for the two layouts that place it: the empty state packs it below, and the chat
  // screen is handed it. The error screens have no place for it.
  if (offersEmail() && _provider.student && _provider.education)
    bar = Gtk::manage(new mydrivingschool::EmailReplyBar([this] { sendEmail(); }, mydrivingschool::chatColorsOf(theme)));
  if (!_provider.student) {
    pack_start(*Gtk::manage(new tavik::ErrorScreen(intl::intl("student is null"))), true, true);
  } else if (!_provider.education) {
    pack_start(*Gtk::manage(new tavik::ErrorScreen(intl::intl("education is null"))), true, true);
  } else if (!first) {
    pack_start(*_emptyState(), true, true);
    if (bar) pack_start(*bar, false, false);
  } else {
    _chat = Gtk::manage(new mydrivingschool::ChatScreen(_provider, first, 0, bar, chatLinksOf(_provider)));
    pack_start(*ui::optimalWidthClamp(*_chat), true, true);
  }
  show_all();
}

Gtk::Widget* StudentMessagesTab::_emptyState() {
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  // The short text fits the page, so the vertical direction is kept scrollable by policy: the pull
  // below depends on scrolling.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
  auto* empty = Gtk::manage(new tavik::TavikEmptyView("message",
                                                      intl::intl("Hier bekommst du Nachrichten von deiner Fahrschule"),
                                                      home::themeAround(*this).primaryColor));
  empty->set_valign(Gtk::ALIGN_CENTER);
  empty->set_halign(Gtk::ALIGN_CENTER);
  empty->set_vexpand(true);
  scroller->add(*empty);
  // The signal fires for the other edges too, so the position is checked. The guard covers a
  // signal that comes while the tab is going away.
  scroller->signal_edge_overshot().connect([this, alive = _liveness.guard()](Gtk::PositionType position) {
    if (alive && position == Gtk::POS_TOP) async::spawn(_reloadChats());
  });
  return scroller;
}

// One reload at a time: further pulls are dropped while _refreshing is set. The guard is taken
// before the wait, because the tab may be destroyed during it and its members must not be touched
// then. Nothing is drawn here; that is left to the listeners.
async::Task<void> StudentMessagesTab::_reloadChats() {
  if (_refreshing) co_return;
  auto alive = _liveness.guard();
  _refreshing = true;
  co_await mydrivingschool::reloadChatList(_provider);
  if (alive) _refreshing = false;
}

// The names are joined into the subject before encoding, since spaces and characters such as "&"
// cannot stand raw in a mailto link.
void StudentMessagesTab::sendEmail() {
  const auto& student = _provider.student;
  if (!student) return;
  const std::string address = schoolMail(_provider);
  // The subject stays German, as the school reads it.
  const std::string subject = settings_tab::encodeMailLinkValue("Nachricht von " + student->firstname + " " +
                                                                student->surname);
  const std::string body = settings_tab::getContactMailBody(_provider, student.get());
  tavik::openPreparedMail(*this, settings_tab::mailtoLink(address, subject, body), address,
                          intl::intl("Konnte Mail Client nicht öffnen"));
}

Gtk::Widget* makeStudentMessagesTab(provider::ApiProvider& provider) {
  return Gtk::manage(new StudentMessagesTab(provider));
}

}  // namespace homepage::drivingschool_tab
