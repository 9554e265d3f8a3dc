// The profile of the signed-in student (avatar, name, ticket card, account deletion), the
// small avatar of the home page's settings destination and that destination's page.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "screens/profile/profile_rules.h"
#include "ui/widgets/simple_card.h"

namespace provider {
class ApiProvider;
}

namespace profile {

// The round avatar of a name (initials on a colour from the name) at `size` across.
Gtk::Widget* makeAvatarCircle(const std::string& name, int size);

// One labelled value of the ticket card: the label upper-cased and faint, the value below.
class TicketDetailRow : public Gtk::Box {
 public:
  TicketDetailRow(const std::string& label, const std::string& value);
};

class TicketCard : public ui::SimpleCard {
 public:
  TicketCard(const models::V2Student& student, const TicketInputs& inputs);
};

struct ProfileServices {
  // Sends the deletion (the provider's deleteUser when not given).
  std::function<async::Task<void>()> deleteUser;
  // The error dialog of a failed deletion (DialogExtension.handle when not given).
  std::function<void(std::exception_ptr)> showFailure;
  // The sign-out after a confirmed deletion; required.
  std::function<async::Task<void>()> signOut;
};

class ProfileScreen : public Gtk::Box {
 public:
  // The tag the settings header's avatar shares with this page's.
  static constexpr const char* kAvatarTag = "avatar";

  ProfileScreen(provider::ApiProvider& provider, std::shared_ptr<models::V2Student> student, ProfileServices services);

  // Opens the typed confirmation; on confirmation the warning follows, then the deletion.
  void startDeletion();
  const AccountDeletion& deletion() const { return _deletion; }

 protected:
  void on_style_updated() override;

 private:
  void _showWarning();
  void _runDeletion();

  async::Liveness _liveness;
  std::shared_ptr<models::V2Student> _student;
  AccountDeletion _deletion;
  Glib::RefPtr<Gtk::CssProvider> _red;
};

// The settings destination's small avatar: 24 across.
class CurrentUserProfileAvatar : public Gtk::Box {
 public:
  static constexpr int kSize = 24;
  explicit CurrentUserProfileAvatar(const models::V2Student& student);
};

// The settings destination's page: the brand's title bar and the settings list, centred and
// no wider than the content limit. `settingsList` builds the list (a managed view).
class ProfileAvatarScreen : public Gtk::Box {
 public:
  ProfileAvatarScreen(provider::ApiProvider& provider, std::function<Gtk::Widget*()> settingsList);
};

}  // namespace profile
