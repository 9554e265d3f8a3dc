// The sub-tab "Nachrichten": the student's conversation with the school (only the first chat of
// the list), an empty state to pull for new chats, and the answer by e-mail where the school
// offers it. The chat view stays while the same chat is shown, so its scroll position and jump
// survive every change of the data provider. Nothing is built before the sub-tab first shows:
// the chat's load marks the chat notifications read, and the tab's badge counts them until then.
#pragma once

#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/toolkit/frame_coalescer.h"

namespace provider {
class ApiProvider;
}
namespace mydrivingschool {
class ChatScreen;
}

namespace homepage::drivingschool_tab {

class StudentMessagesTab : public Gtk::Box {
 public:
  // `provider` must outlive the tab.
  explicit StudentMessagesTab(provider::ApiProvider& provider);

  // Whether the e-mail bar shows: the school offers answers by mail and has an address.
  bool offersEmail() const;
  // Opens the mail program with the answer to the school; without one (or for an address that
  // cannot stand in a mail link) the school's address goes to the clipboard.
  void sendEmail();

 protected:
  void on_map() override;

 private:
  void _update();
  Gtk::Widget* _emptyState();
  async::Task<void> _reloadChats();

  provider::ApiProvider& _provider;
  std::string _shownKey;
  mydrivingschool::ChatScreen* _chat = nullptr;
  bool _refreshing = false;
  bool _shown = false;
  std::vector<async::Subscription> _subscriptions;
  toolkit::FrameCoalescer _updateSoon{*this, [this] { _update(); }};
  async::Liveness _liveness;
};

Gtk::Widget* makeStudentMessagesTab(provider::ApiProvider& provider);

}  // namespace homepage::drivingschool_tab
