/*
 * Shows the course vote: a form of answer boxes over _flags and a send button. A tap flips a flag
 * and has the whole form built anew; sending spawns a coroutine that posts the vote, clears the
 * flags on success and rebuilds as well. _sending blocks taps and a second upload until the answer
 * is in, and _pendingVote keeps a vote whose outcome is unknown so that the same one can be posted
 * again.
 */
#include "screens/homepage/settings_tab/settings_pages.h"

#include <fontconfig/fontconfig.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/switch.h>

#include "flavors/flavor.h"
#include "frame/data_provider.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/focus_place.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/drivingschool_tab/driving_school_tabs.h"
#include "screens/homepage/settings_tab/settings_rules.h"
#include "screens/question/question_screen_preferences.h"
#include "screens/question/question_view_controls.h"
#include "ui/platform/platform.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/own_pictures.h"
#include "ui/widgets/kit_inputs.h"
#include "ui/widgets/loadable.h"
#include "ui/widgets/simple_button.h"
#include "ui/widgets/simple_card.h"
#include "utils/network/command.h"
#include "utils/network/dialogs.h"
#include "utils/network/dio.h"
#include "widgets/tavik/clamped.h"
#include "widgets/tavik/error_card.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/qr_code_view.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_snack_bar.h"
#include "platform/toolkit/theme.h"
#include "screens/homepage/settings_tab/settings_page_parts.h"

namespace homepage::settings_tab {

using intl::intl;
using namespace parts;

VotingScreen::VotingScreen(provider::ApiProvider& provider) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider) {
  get_style_context()->add_class("tavik-scaffold");
  tavik::SimpleAppBarOptions bar;
  // Shown as written.
  bar.title = Gtk::manage(new Gtk::Label("Kurs Abstimmung"));
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*tavik::makeClamped(_form, 768));
  auto* loadable = Gtk::manage(new ui::Loadable(scroller));
  // uploadAnswer casts this pointer back to ui::Loadable, so nothing of another type may be stored
  // in it.
  _loadable = loadable;
  pack_start(*loadable, true, true);
  toolkit::setAccessibleName(*this, "Kurs Abstimmung");
  _rebuild();
  show_all();
}

void VotingScreen::_rebuild() {
  // The control that has the keyboard is built anew: its successor at the same place takes it.
  toolkit::FocusPlace focus(_form);
  // get_children returns a vector of its own, so removing children inside the loop does not
  // disturb it.
  for (auto* child : _form.get_children()) _form.remove(*child), delete child;
  auto* banner = bannerPicture("assets/banner/banner_21_exercise_questions.webp");
  banner->set_margin_top(48);
  banner->set_margin_bottom(48);
  _form.pack_start(*banner, false, false);
  auto* title = Gtk::manage(new Gtk::Label(intl("Wähle eine Antwort aus")));
  title->get_style_context()->add_class("tavik-title-medium");
  toolkit::addCss(*title, "label { font-size: 16px; font-weight: 500; }");
  _form.pack_start(*title, false, false);
  auto* subtitle = Gtk::manage(new Gtk::Label(intl("Für die aktuelle Frage im Kurs")));
  subtitle->get_style_context()->add_class("tavik-title-small");
  subtitle->set_margin_top(4);
  subtitle->set_margin_bottom(16);
  _form.pack_start(*subtitle, false, false);
  for (std::size_t i = 0; i < _flags.size(); ++i) {
    auto* box = Gtk::manage(
        new screens::question::QuestionAnswerBox(intl::intl(intl::IntlText("Antwort {number} ist richtig"),
                                                            {{"number", std::to_string(i + 1)}}),
                                                 std::nullopt, 56, [this, i] { toggleAnswer(i); }));
    screens::question::QuestionAnswerBox::Looks looks;
    looks.selected = _flags[i];
    box->setLooks(looks);
    box->set_margin_start(16);
    box->set_margin_end(16);
    box->set_margin_bottom(8);
    _form.pack_start(*box, false, false);
  }
  const bool any = std::any_of(_flags.begin(), _flags.end(), [](bool flag) { return flag; });
  ui::SimpleButtonOptions options;
  options.minimumWidth = 450;
  auto* send = Gtk::manage(
      new ui::SimpleButton(intl("Absenden"), any ? std::function<void()>([this] { uploadAnswer(); }) : nullptr, options));
  send->set_halign(Gtk::ALIGN_CENTER);
  send->set_margin_top(16);
  _form.pack_start(*send, false, false);
  _form.pack_start(*bottomInset(), false, false);
  _form.show_all();
  // Comes after show_all, since a control that is not shown cannot take the focus.
  focus.restore();
}

void VotingScreen::toggleAnswer(std::size_t index) {
  // The flags hold still while a vote is under way, so the comparison and the reset in
  // uploadAnswer meet the selection that was sent.
  if (_sending || index >= _flags.size()) return;
  auto changed = _flags;
  changed[index] = !changed[index];
  _flags = std::move(changed);
  // The tap comes from an answer box that _rebuild deletes, so the rebuild is posted to run after
  // the box's callback has returned.
  async::post(_liveness.guard(), [this] { _rebuild(); });
}

void VotingScreen::uploadAnswer() {
  if (_sending || std::none_of(_flags.begin(), _flags.end(), [](bool flag) { return flag; })) return;
  _sending = true;
  static_cast<ui::Loadable*>(_loadable)->setLoading(true);
  // The lambda captures nothing: its parameters are copied into the coroutine's frame, while
  // captures would end with the closure at the end of this statement, before the coroutine
  // resumes.
  async::spawn([](VotingScreen* self, async::LivenessGuard alive) -> async::Task<void> {
    // After a lost answer an unchanged selection posts the same object again, with its first date;
    // a changed one, say from {true, false} to {true, true}, gets a new vote.
    if (!self->_pendingVote || self->_pendingVote->answersSelection != self->_flags)
      self->_pendingVote = votePost(self->_flags, records::now());
    auto post = self->_pendingVote;
    const auto failure = (co_await async::tryAwait<std::exception>(self->_provider.postV2StudentVote(post))).error;
    const bool sent = !failure;
    // The screen may have gone during the wait, so self is not touched before this test.
    if (!alive) co_return;
    // Success and a definite refusal both settle the vote. With any other failure the server may
    // have taken it, so it is kept for the next try.
    if (!failure || network::outcomeOf(failure) == network::AnswerOutcome::definite) self->_pendingVote.reset();
    self->_sending = false;
    static_cast<ui::Loadable*>(self->_loadable)->setLoading(false);
    // Both notices are shown as written.
    if (sent) {
      // On failure the selection stays, so the user can send it again without choosing anew.
      self->_flags = self->_allFalse;
      tavik::showTavikSnackbar(*self, "Deine Antwort wurde gesendet!");
    } else {
      tavik::showTavikSnackbar(*self, "Konnte Antwort nicht senden");
    }
    self->_rebuild();
  }(this, _liveness.guard()));
}

}  // namespace homepage::settings_tab
