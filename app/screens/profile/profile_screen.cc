/*
 * Builds the profile page with its account deletion, and the avatar and page of the settings
 * destination. The profile page is put together once, in its constructor, from the student and
 * what the provider gives at that moment; afterwards a style change only recolours the deletion
 * entry. A click on that entry leads through the typed confirmation and the warning to
 * AccountDeletion::run, each step started by the callback of the one before. Those callbacks test
 * a liveness guard before touching the page, as it may be gone by then.
 */
#include "screens/profile/profile_screen.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <handy.h>

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "intl/intl_localizations.h"
#include "models/models/account.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/profile/account_deletion_dialogs.h"
#include "ui/platform/platform.h"
#include "ui/widgets/avatar_rules.h"
#include "utils/network/dialogs.h"
#include "widgets/tavik/clamped.h"
#include "frame/theme.h"
#include "widgets/tavik/dynamic_whitelabel_app_bar.h"
#include "widgets/tavik/simple_app_bar.h"

namespace profile {

namespace {

constexpr int kBaseAvatarSize = 45;

// The system red of the deletion entry, per brightness of the page's colours.
constexpr const char* kLightRed = "#FF3B30";
constexpr const char* kDarkRed = "#FF453A";

// The abbreviation callback refers to the provider, so the inputs must not outlive it. Without a
// language the code keeps its default value.
TicketInputs inputsOf(provider::ApiProvider& provider) {
  TicketInputs inputs;
  if (auto language = provider.language()) inputs.languageCode = language->id;
  inputs.examModels = provider.questionCalculator.examModels();
  inputs.abbreviation = [&provider](const models::V2ExamModel& model) { return provider.localize(model.abbreviations); };
  return inputs;
}

// Weighs the channels by how bright the eye sees them: a surface of 0.12 in each channel gives
// 0.12, which is dark, and white gives 1.0, which is light. A theme that does not define
// tk_surface counts as light.
bool isDark(Gtk::Widget& widget) {
  Gdk::RGBA surface;
  if (!widget.get_style_context()->lookup_color("tk_surface", surface)) return false;
  return 0.2126 * surface.get_red() + 0.7152 * surface.get_green() + 0.0722 * surface.get_blue() < 0.5;
}

}  // namespace

Gtk::Widget* makeAvatarCircle(const std::string& name, int size) {
  auto* avatar = hdy_avatar_new(size, name.c_str(), TRUE);
  auto* widget = Gtk::manage(Glib::wrap(avatar));
  toolkit::setAccessibleName(*widget, name);
  // The colour comes from the name, as on every avatar of the program.
  char colour[8];
  // The buffer fits exactly: hash sign, six digits and closing zero make 8. The mask keeps the low
  // 24 bits, so 0xFF336699 gives #336699; unmasked, its eight digits would be cut to #FF3366.
  std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(ui::nameToColor(name) & 0xFFFFFF));
  auto style = Gtk::CssProvider::create();
  style->load_from_data(std::string("avatar { border-radius: 9999px; color: #FFFFFF; background-color: ") + colour + "; }");
  // A provider on a widget's own style context styles that widget alone, so avatars of different
  // colours can share one selector.
  widget->get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  return widget;
}

TicketDetailRow::TicketDetailRow(const std::string& label, const std::string& value)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2) {
  // Handles letters beyond ASCII, so ü becomes Ü. The returned string is ours to free, once the
  // caption has copied it.
  gchar* raised = g_utf8_strup(label.c_str(), -1);
  auto* caption = Gtk::manage(new Gtk::Label(raised));
  g_free(raised);
  caption->set_xalign(0);
  caption->get_style_context()->add_class("profile-detail-label");
  auto* text = Gtk::manage(new Gtk::Label(value));
  text->set_xalign(0);
  text->set_line_wrap(true);
  text->get_style_context()->add_class("profile-detail-value");
  pack_start(*caption, false, false);
  pack_start(*text, false, false);
  toolkit::setAccessibleName(*this, label + ": " + value);
}

namespace {

// Runs before the card exists, since the result is an argument of its base class's constructor.
// With no ticket details the card holds the header alone.
std::vector<Gtk::Widget*> ticketCardChildren(const models::V2Student& student, const TicketInputs& inputs) {
  std::vector<Gtk::Widget*> children;
  auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* icon = Gtk::manage(new Gtk::Image());
  icon->set_from_icon_name("mail-attachment-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  icon->get_style_context()->add_class("profile-ticket-primary");
  auto* title = Gtk::manage(new Gtk::Label(intl::intl("Dein Ticket")));
  title->get_style_context()->add_class("profile-ticket-title");
  title->get_style_context()->add_class("profile-ticket-primary");
  header->pack_start(*icon, false, false);
  header->pack_start(*title, false, false);
  header->set_margin_bottom(8);
  children.push_back(header);
  for (const auto& detail : ticketDetails(student, inputs)) {
    auto* row = Gtk::manage(new TicketDetailRow(detail.label, detail.value));
    row->set_margin_bottom(8);
    children.push_back(row);
  }
  return children;
}

ui::SimpleCardOptions ticketCardOptions() {
  ui::SimpleCardOptions options;
  options.contentInset = ui::EdgeInsets::all(16);
  return options;
}

}  // namespace

TicketCard::TicketCard(const models::V2Student& student, const TicketInputs& inputs)
    : ui::SimpleCard(std::nullopt, ticketCardChildren(student, inputs), ticketCardOptions()) {
  set_margin_start(16);
  set_margin_end(16);
  toolkit::setAccessibleName(*this, intl::intl("Dein Ticket"));
}

// What is needed after construction is copied out of the services, but the fallback deletion
// refers to the provider, which must then outlive the page. _deletion's initializer takes a guard
// from _liveness, so _liveness has to stay declared before it.
ProfileScreen::ProfileScreen(provider::ApiProvider& provider, std::shared_ptr<models::V2Student> student,
                             ProfileServices services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _student(std::move(student)), _deletion([this, &provider, &services] {
        AccountDeletion::Services road;
        road.deleteUser = services.deleteUser ? services.deleteUser : [&provider] { return provider.deleteUser(); };
        auto show = services.showFailure ? services.showFailure
                                         : [](std::exception_ptr failure) { network::DialogExtension::handle(failure); };
        // The warning goes before the error shows; the page stays, signed in.
        road.showFailure = [this, guard = _liveness.guard(), show](std::exception_ptr failure) {
          // Only closing the dialog needs the page; the failure is shown even when the page is
          // gone.
          if (guard)
            if (auto* host = toolkit::OverlayHost::of(*this)) host->closeDialog();
          show(failure);
        };
        road.signOut = services.signOut;
        return road;
      }()) {
  // Refused at construction, because an empty sign-out would otherwise come to light only when
  // called, after the account was deleted.
  if (!services.signOut) throw std::invalid_argument("ProfileScreen needs the sign-out");
  get_style_context()->add_class("tavik-scaffold");
  tavik::SimpleAppBarOptions bar;
  auto* title = Gtk::manage(new Gtk::Label(intl::intl("Benutzer")));
  bar.title = title;
  bar.centerTitle = true;
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);

  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  column->set_margin_top(16);
  column->set_margin_bottom(16);
  // Without a student the page still opens: the name is empty, the ticket card is left out and the
  // deletion entry stays.
  const std::string name = _student ? fullName(*_student) : std::string();
  auto* avatar = makeAvatarCircle(name, kBaseAvatarSize * 3);
  avatar->set_halign(Gtk::ALIGN_CENTER);
  avatar->set_margin_bottom(8);
  column->pack_start(*avatar, false, false);

  auto* nameLabel = Gtk::manage(new Gtk::Label(name));
  nameLabel->set_justify(Gtk::JUSTIFY_CENTER);
  nameLabel->set_line_wrap(true);
  nameLabel->get_style_context()->add_class("tavik-headline-small");
  nameLabel->set_margin_bottom(16);
  column->pack_start(*nameLabel, false, false);

  if (_student) column->pack_start(*Gtk::manage(new TicketCard(*_student, inputsOf(provider))), false, false);

  auto* entry = Gtk::manage(new Gtk::Button());
  entry->set_relief(Gtk::RELIEF_NONE);
  entry->get_style_context()->add_class("profile-delete-entry");
  auto* entryRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  auto* icon = Gtk::manage(new Gtk::Image());
  icon->set_from_icon_name("user-trash-full-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  auto* entryTitle = Gtk::manage(new Gtk::Label(intl::intl("Account löschen")));
  entryTitle->set_xalign(0);
  entryTitle->get_style_context()->add_class("tavik-title-medium");
  auto* entrySubtitle = Gtk::manage(new Gtk::Label(intl::intl("Lösche dein Benutzerkonto permanent")));
  entrySubtitle->set_xalign(0);
  texts->pack_start(*entryTitle, false, false);
  texts->pack_start(*entrySubtitle, false, false);
  entryRow->pack_start(*icon, false, false);
  entryRow->pack_start(*texts, true, true);
  entry->add(*entryRow);
  entry->set_margin_top(8);
  toolkit::setAccessible(*entry, entryTitle->get_text(), ATK_ROLE_PUSH_BUTTON);
  entry->signal_clicked().connect([this] { startDeletion(); });
  column->pack_start(*entry, false, false);

  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*tavik::makeClamped(*column, static_cast<int>(ui::kDesktopMaxScreenWidth)));
  pack_start(*scroller, true, true);

  // Stays empty until on_style_updated fills it with the red that suits the surface.
  _red = Gtk::CssProvider::create();
  // Each widget gets the provider itself, because one on the button's style context would not
  // reach its children. One step above the application priority, its colour wins over rules added
  // at that level.
  for (Gtk::Widget* widget : std::vector<Gtk::Widget*>{entry, icon, entryTitle, entrySubtitle})
    widget->get_style_context()->add_provider(_red, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  auto style = Gtk::CssProvider::create();
  style->load_from_data(
      ".profile-detail-label { font-size: 11px; letter-spacing: 0.5px; opacity: 0.6; }\n"
      ".profile-detail-value { font-size: 16px; }\n"
      ".profile-ticket-title { font-size: 20px; font-weight: 600; }\n"
      ".profile-ticket-primary { color: @tk_primary; }\n");
  // Added for the whole screen, since the classes sit on labels nested inside the card, out of
  // reach of a provider on the page's own context.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  show_all_children();
}

void ProfileScreen::on_style_updated() {
  Gtk::Box::on_style_updated();
  // A style change can arrive before the constructor has created the provider.
  if (!_red) return;
  const std::string red = isDark(*this) ? kDarkRed : kLightRed;
  _red->load_from_data("* { color: " + red + "; }");
}

void ProfileScreen::startDeletion() {
  auto guard = _liveness.guard();
  showAccountDeletionConfirmDialog(*this, [this, guard] {
    if (guard) _showWarning();
  });
}

void ProfileScreen::_showWarning() {
  auto guard = _liveness.guard();
  showAccountDeletionWarning(*this, [this, guard] {
    if (guard) _runDeletion();
  });
}

void ProfileScreen::_runDeletion() {
  // A second confirmation while a deletion is under way is dropped, so two never run at once.
  if (_deletion.running()) return;
  // Turns the task with an Outcome into one without a result and drops the Outcome; a failure is
  // reported through showFailure. The task must be a parameter, not a capture: parameters move
  // into the coroutine's frame, while captures would live in the lambda object, which is gone at
  // the end of this statement.
  async::spawn(
      [](async::Task<AccountDeletion::Outcome> road) -> async::Task<void> { co_await std::move(road); }(_deletion.run()));
}

CurrentUserProfileAvatar::CurrentUserProfileAvatar(const models::V2Student& student)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  pack_start(*makeAvatarCircle(avatarName(student), kSize), false, false);
  show_all_children();
}

ProfileAvatarScreen::ProfileAvatarScreen(provider::ApiProvider& provider, std::function<Gtk::Widget*()> settingsList)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  get_style_context()->add_class("tavik-scaffold");
  tavik::SimpleAppBarOptions bar;
  // The app bar's brand title, in the page's ink: the sign-in's near-white banner would be
  // unseen on a light page.
  const auto scheme = frame::schemeInForce();
  bar.title = Gtk::manage(new tavik::DynamicWhitelabelAppBar(provider, frame::themeUseWhitelabelPreferenceProvider(), true,
                                                             scheme.onSurface,
                                                             scheme.brightness == toolkit::Brightness::dark));
  bar.centerTitle = true;
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The builder is called once and not kept. With no builder, or one that returns null, the title
  // bar stands over an empty scroll area.
  if (Gtk::Widget* list = settingsList ? settingsList() : nullptr)
    scroller->add(*tavik::makeClamped(*list, static_cast<int>(ui::kDesktopMaxScreenWidth)));
  pack_start(*scroller, true, true);
  show_all_children();
}

}  // namespace profile
