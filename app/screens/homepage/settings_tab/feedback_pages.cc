/*
 * Collects star ratings, notes and improvement options and passes them on to the provider's
 * requests. startFeedback opens the app dialog at once or first shows a chooser, whose buttons
 * lead to the same kind of dialog for other targets. The dialog gives its result to a callback,
 * while the page sends its own; app ratings from both end in sendAppFeedback. Dialog and page go
 * away before the server answers, so results, options and targets are copied or moved out first.
 * The provider is held by reference throughout and has to outlive the requests.
 */
#include "screens/homepage/settings_tab/feedback_pages.h"

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <chrono>

#include "flavors/flavor.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/async/timer.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/focus_place.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "ui/log/logger.h"
#include "ui/platform/platform.h"
#include "ui/widgets/kit_inputs.h"
#include "ui/widgets/simple_badge.h"
#include "ui/widgets/simple_button.h"
#include "ui/widgets/simple_text_field.h"
#include "ui/widgets/simple_tonal_button.h"
#include "utils/network/dialogs.h"
#include "utils/network/dio.h"
#include "widgets/tavik/banner_dialog.h"
#include "widgets/tavik/base_wave_screen.h"
#include "widgets/tavik/clamped.h"
#include "platform/toolkit/theme.h"

namespace homepage::settings_tab {

namespace {

using intl::intl;

// Waited in sendAppFeedback before the review prompt. The POST comes after the prompt, so a rating
// that asks for a review is sent at least 400 ms late.
constexpr auto kReviewPause = std::chrono::milliseconds(400);

// For German text picked at run time, such as a choice's label or dialog title, which is wrapped
// in IntlText explicitly here.
std::string localized(std::string_view german) { return intl::intl(intl::IntlText(german)); }

// `css` is put between the braces of a `label` rule, so callers pass bare declarations without a
// selector.
Gtk::Label* centred(const std::string& text, const std::string& css) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_line_wrap(true);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  toolkit::addCss(*label, "label { " + css + " }");
  return label;
}

// The switch has no default, so a compiler with switch warnings on can point out a new
// ChoicePosition without a case; such a value ends up as `single`.
ui::SimpleTonalButtonType tonalType(ChoicePosition position) {
  switch (position) {
    case ChoicePosition::upper: return ui::SimpleTonalButtonType::upper;
    case ChoicePosition::middle: return ui::SimpleTonalButtonType::middle;
    case ChoicePosition::lower: return ui::SimpleTonalButtonType::lower;
  }
  return ui::SimpleTonalButtonType::single;
}

// The review prompt, then the app feedback; failures go to the shared banner.
async::Task<void> sendAppFeedback(provider::ApiProvider& provider, FeedbackDialogResult result,
                                  std::vector<std::string> options) {
  // Both the prompt and the POST are awaited inside the try, so a failure of either reaches the
  // banner. `result` and `options` live in the coroutine frame by value; `provider` is a reference
  // that must last over the pause and the request.
  try {
    // `result` is read here and moved from at the send below, so the two can't change places.
    if (asksForReview(provider.isReviewDialogEnabled(), result.rating, result.note)) {
      co_await async::sleepFor(kReviewPause);
      provider.showReviewDialog();
    }
    co_await sendFeedback(provider, FeedbackTarget::app, std::move(result), std::move(options));
  } catch (const std::exception&) {
    network::DialogExtension::handle(std::current_exception());
  }
}

}  // namespace

// ---------------------------------------------------------------- dialog

FeedbackDialog::FeedbackDialog(provider::ApiProvider& provider, std::string title,
                               std::function<void(FeedbackDialogResult)> onSubmit)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), _onSubmit(std::move(onSubmit)) {
  get_style_context()->add_class("tk-dialog");
  set_size_request(360, -1);
  auto* heading = Gtk::manage(new Gtk::Label(title));
  heading->get_style_context()->add_class("tavik-dialog-title");
  heading->set_line_wrap(true);
  toolkit::addCss(*heading, "label { font-size: 22px; }");
  pack_start(*heading, false, false);
  // `_stars` is a member and not managed: the box stays for the dialog's whole life while
  // _buildStars replaces what is in it.
  _stars.set_halign(Gtk::ALIGN_CENTER);
  pack_start(_stars, false, false);
  _buildStars();
  ui::SimpleTextFieldOptions field;
  field.hintText = intl("Was können wir verbessern? Hast du ein Anliegen?");
  field.maxLines = 3;
  field.cornerRadius = 12;
  field.counterText = "";
  _note = Gtk::manage(new ui::SimpleTextField(field));
  // The field gets no label of its own, so its hint doubles as the accessible name.
  toolkit::setAccessibleName(_note->input(), field.hintText);
  pack_start(*_note, false, false);
  pack_start(*centred(intl("Dein Feedback wird von uns intern gelesen und niemals veröffentlicht"),
                      "color: @tk_on_surface_variant; font-size: 12px;"),
             false, false);
  auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  actions->set_halign(Gtk::ALIGN_END);
  auto* cancel = Gtk::manage(new Gtk::Button(intl("Abbrechen")));
  cancel->set_relief(Gtk::RELIEF_NONE);
  toolkit::setAccessibleName(*cancel, intl("Abbrechen"));
  // Closes without calling `_onSubmit`, so a cancelled dialog sends no rating.
  cancel->signal_clicked().connect([this] {
    if (auto* host = toolkit::OverlayHost::of(*this)) host->closeDialog();
  });
  auto* send = Gtk::manage(new Gtk::Button(intl("Absenden")));
  send->get_style_context()->add_class("tavik-filled");
  toolkit::setAccessibleName(*send, intl("Absenden"));
  send->signal_clicked().connect([this] { submit(); });
  actions->pack_start(*cancel, false, false);
  actions->pack_start(*send, false, false);
  pack_start(*actions, false, false);
  // Recorded while the dialog is being built; the page waits until it is mapped instead.
  logFeedbackDialogAppeared(provider);
  show_all();
}

// Replaces the whole StarRating by a new one made from `_rating`. The focus place is taken before
// the old stars are deleted and restored once the new ones are shown, or keyboard focus would be
// lost with the old widget.
void FeedbackDialog::_buildStars() {
  toolkit::FocusPlace focus(_stars);
  // get_children returns its own vector, so taking children out during the loop doesn't disturb
  // the iteration.
  for (auto* child : _stars.get_children()) _stars.remove(*child), delete child;
  _stars.pack_start(*Gtk::manage(new ui::StarRating(40, _rating, [this](int value) { setRating(value); })), false, false);
  _stars.show_all();
  focus.restore();
}

// The value counts at once: a submit before the posted rebuild already sends it. The rebuild runs
// later from the main loop and carries the liveness guard, because the dialog may be closed in
// between.
void FeedbackDialog::setRating(int rating) {
  _rating = rating;
  // Rebuilt after the star's own click has finished.
  async::post(_liveness.guard(), [this] { _buildStars(); });
}

// The order is fixed: rating, note and callback are taken into locals while the dialog exists,
// then it is closed, then the callback runs on the locals alone.
void FeedbackDialog::submit() {
  // get_toplevel gives the topmost ancestor even when that is no window, hence the checked cast.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  FeedbackDialogResult result{_rating, _note->text()};
  // A copy, because calling the member after closeDialog would use a function destroyed along with
  // the dialog.
  auto onSubmit = _onSubmit;
  // Closing destroys this dialog: nothing of it is touched afterwards.
  if (auto* host = toolkit::OverlayHost::of(*this)) host->closeDialog();
  // Covers what the callback throws while it runs; failures of the app's request are handled
  // inside sendAppFeedback.
  try {
    if (onSubmit) onSubmit(std::move(result));
  } catch (const std::exception&) {
    network::DialogExtension::handle(std::current_exception());
  }
}

void showFeedbackDialog(Gtk::Widget& context, provider::ApiProvider& provider, const std::string& title,
                        std::function<void(FeedbackDialogResult)> onSubmit) {
  // Without an overlay host above `context` no dialog opens and `onSubmit` is dropped uncalled.
  auto* host = toolkit::OverlayHost::of(context);
  if (!host) return;
  host->showDialog(Gtk::manage(new FeedbackDialog(provider, title, std::move(onSubmit))),
                   {.barrierDismissible = true, .accessibleName = title});
}

void showAppFeedbackDialog(Gtk::Widget& context, provider::ApiProvider& provider) {
  // Captures the provider but not `context`, since the callback runs after the dialog has closed.
  // The options are empty because the dialog has no badges; FeedbackScreen is the one that passes
  // some.
  showFeedbackDialog(context, provider, intl("Wie gefällt dir die App?"), [&provider](FeedbackDialogResult result) {
    async::spawn(sendAppFeedback(provider, std::move(result), {}));
  });
}

void startFeedback(Gtk::Widget& context, provider::ApiProvider& provider) {
  if (!opensFeedbackChooser(provider)) {
    showAppFeedbackDialog(context, provider);
    return;
  }
  auto* host = toolkit::OverlayHost::of(context);
  if (!host) return;
  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  for (const auto& choice : feedbackChoices(provider)) {
    // Stays empty for a disabled choice: its button is still listed but has no action to run.
    std::function<void()> press;
    if (choice.enabled) {
      press = [host, &provider, choice] {
        // The chooser goes first; the window's host stays for the dialog.
        host->closeDialog();
        Gtk::Widget* anchor = host;
        // The app takes its own path because its rating may ask for a review first. The other
        // targets share the code below, which posts through sendRating and hands it a reporter for
        // failures.
        if (choice.target == FeedbackTarget::app) {
          showAppFeedbackDialog(*anchor, provider);
          return;
        }
        const FeedbackTarget target = choice.target;
        showFeedbackDialog(*anchor, provider, localized(choice.dialogTitle),
                           [&provider, target](FeedbackDialogResult result) {
                             // The lambda has no captures on purpose. Its closure is a temporary
                             // that is gone after this statement, while the coroutine may still be
                             // suspended; parameters are kept in the coroutine frame, captures
                             // would dangle.
                             async::spawn([](provider::ApiProvider& provider, FeedbackTarget target,
                                             FeedbackDialogResult result) -> async::Task<void> {
                               // Sent after the dialog has gone: a failure is told afterwards.
                               co_await sendRating(provider, target, std::move(result),
                                                   network::DialogExtension::reporter());
                             }(provider, target, std::move(result)));
                           });
      };
    }
    auto* button = Gtk::manage(new ui::SimpleTonalButton(localized(choice.label), press, tonalType(choice.position)));
    toolkit::setAccessibleName(*button, localized(choice.label));
    buttons->pack_start(*button, false, false);
  }
  tavik::BannerDialogOptions options;
  options.message = intl("Deine Meinung ist uns wichtig, wozu genau möchtest du Feedback geben?");
  options.image = "assets/banner/banner_11_contact_support.webp";
  options.extraContent = buttons;
  const std::string title = intl("Feedback geben");
  host->showDialog(Gtk::manage(new tavik::BannerDialog(title, std::move(options))),
                   {.barrierDismissible = true, .accessibleName = title});
}

// ---------------------------------------------------------------- page

FeedbackScreen::FeedbackScreen(provider::ApiProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _options(negativeFeedbackOptions(provider.feedbackOptionCategories)) {
  // The constructor builds the fixed parts once and leaves `_starRow` and `_badges` as empty boxes
  // for _rebuild. `_options` is worked out in the initialiser list, so later changes to the
  // provider's categories don't reach an open page.
  get_style_context()->add_class("tavik-scaffold");
  const auto theme = frame::themeInForce();
  // isSet comes first so that appFlavor is not asked before a flavor is set; without one the
  // neutral question is shown.
  const bool tavikFlavor = flavors::F::isSet() && flavors::F::appFlavor() == flavors::Flavor::tavik;
  _body.set_margin_start(16);
  _body.set_margin_end(16);
  _body.set_margin_top(24);
  _body.set_margin_bottom(24);
  _body.pack_start(*centred(localized(tavikFlavor ? "Wie gefällt dir Tavik?" : "Wie gefällt dir unsere App?"),
                            "font-size: 26px; font-weight: 600; color: @tk_on_primary;"),
                   false, false);
  // Both stand over the wave, which is drawn in the primary colour.
  _body.pack_start(*centred(intl("Wir sind um deine Zufriedenheit bemüht"), "font-size: 18px; color: @tk_on_primary;"),
                   false, false);
  _starRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  _starRow->set_halign(Gtk::ALIGN_CENTER);
  _body.pack_start(*_starRow, false, false);
  _body.pack_start(*centred(intl("Was können wir verbessern?"), "font-size: 16px; font-weight: 500;"), false, false);
  _badges = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  _body.pack_start(*_badges, false, false);
  ui::SimpleTextFieldOptions field;
  field.hintText = intl("Beschreibe deinen Vorschlag / deine neue Funktion");
  field.maxLines = 3;
  field.maxLength = 500;
  field.cornerRadius = 16;
  _note = Gtk::manage(new ui::SimpleTextField(field));
  toolkit::setAccessibleName(_note->input(), field.hintText);
  _body.pack_start(*_note, false, false);
  ui::SimpleButtonOptions button;
  button.textColor = toolkit::Color(0xFFFFFFFF);
  button.minimumWidth = 450;
  auto* sendButton = Gtk::manage(new ui::SimpleButton(
      intl("Absenden"), [this] { send(); }, button));
  sendButton->set_halign(Gtk::ALIGN_CENTER);
  _body.pack_start(*sendButton, false, false);
  _body.pack_start(*centred(intl("Wird garantiert nicht veröffentlicht"), "color: #848484;"), false, false);
  // At most 512 wide: an optimal width of 400 stays 400, one of 1200 becomes 512.
  const int width = std::min(static_cast<int>(ui::optimalMaxScreenWidth()), 512);
  auto* wave = Gtk::manage(new tavik::BaseWaveScreen(tavik::makeClamped(_body, width), 226,
                                                     tavik::waveConfig(theme.scheme, theme.scaffoldBackground,
                                                                       theme.brightness == toolkit::Brightness::light)));
  pack_start(*wave, true, true);
  toolkit::setAccessibleName(*this, intl("Feedback"));
  // Needs `_starRow` and `_badges`, so it has to follow their creation above.
  _rebuild();
  show_all();
}

// Builds stars and badges anew from `_rating`, `_chosen` and `_options`. The note field lies
// outside both boxes, so typed text survives. Since this deletes the very widget that was clicked,
// setRating and toggleOption post it instead of calling it directly.
void FeedbackScreen::_rebuild() {
  toolkit::FocusPlace starFocus(*_starRow);
  for (auto* child : _starRow->get_children()) _starRow->remove(*child), delete child;
  _starRow->pack_start(*Gtk::manage(new ui::StarRating(40, _rating, [this](int value) { setRating(value); })), false, false);
  _starRow->show_all();
  starFocus.restore();
  toolkit::FocusPlace badgeFocus(*_badges);
  for (auto* child : _badges->get_children()) _badges->remove(*child), delete child;
  auto* flow = Gtk::manage(new Gtk::FlowBox());
  flow->set_selection_mode(Gtk::SELECTION_NONE);
  flow->set_halign(Gtk::ALIGN_CENTER);
  flow->set_homogeneous(false);
  flow->set_column_spacing(8);
  flow->set_row_spacing(8);
  // An empty list still asks for 1 per line, as the clamp's lower bound; 3 options give 3 and 9
  // give 4.
  flow->set_min_children_per_line(std::clamp<unsigned>(static_cast<unsigned>(_options.size()), 1u, 4u));
  flow->set_max_children_per_line(8);
  const auto theme = frame::themeInForce();
  const bool dark = theme.brightness == toolkit::Brightness::dark;
  for (const auto& option : _options) {
    // The list can hold null entries, which get no badge.
    if (!option) continue;
    // Compared by the option's key, not by the designation shown on the badge.
    const bool chosen = std::find(_chosen.begin(), _chosen.end(), option->option) != _chosen.end();
    ui::SimpleBadgeOptions badge;
    badge.filled = chosen;
    badge.foregroundColor = chosen ? toolkit::Color(0xFFFFFFFF) : theme.primaryColor;
    badge.borderColor = theme.primaryColor;
    const std::string key = option->option;
    badge.onTap = [this, key] { toggleOption(key); };
    badge.innerInset = {12, 6, 12, 6};
    auto* item = Gtk::manage(new ui::SimpleBadge(option->designation, badge, dark, theme.primaryColor, theme.cardColor));
    toolkit::setAccessible(*item, option->designation, ATK_ROLE_TOGGLE_BUTTON);
    flow->add(*item);
  }
  _badges->pack_start(*flow, false, false);
  _badges->show_all();
  badgeFocus.restore();
}

// A widget can be mapped more than once, for instance when it is hidden and shown again. The
// exchange returns false the first time, so the prompt is logged once per page; later calls see
// true and return.
void FeedbackScreen::on_map() {
  Gtk::Box::on_map();
  if (std::exchange(_announced, true)) return;
  logFeedbackDialogAppeared(_provider);
}

void FeedbackScreen::setRating(int rating) {
  _rating = rating;
  async::post(_liveness.guard(), [this] { _rebuild(); });
}

// `key` refers to the string held by the tapped badge's own handler, one more reason to post the
// rebuild that deletes that badge. `_chosen` itself is up to date at once, so send() doesn't
// depend on the redraw.
void FeedbackScreen::toggleOption(const std::string& key) {
  _chosen = toggledOption(std::move(_chosen), key);
  async::post(_liveness.guard(), [this] { _rebuild(); });
}

// Note, rating and options are copied out of the page first, because the pop at the end may
// destroy it while the coroutine is still waiting.
void FeedbackScreen::send() {
  FeedbackDialogResult result{_rating, _note->text()};
  auto options = _chosen;
  auto& provider = _provider;
  async::spawn([](provider::ApiProvider& provider, FeedbackDialogResult result,
                  std::vector<std::string> options) -> async::Task<void> {
    // The try covers the version lookup alone: if that fails, the error is reported and the
    // feedback is still sent.
    try {
      ui::Logger().debug(co_await network::getAppVersion());
    } catch (const std::exception&) {
      network::DialogExtension::handle(std::current_exception());
    }
    co_await sendAppFeedback(provider, std::move(result), std::move(options));
  }(provider, std::move(result), std::move(options)));
  // The page goes before the request is answered.
  if (auto* navigator = toolkit::Navigator::of(*this)) navigator->pop();
}

Gtk::Widget* makeFeedbackScreen(provider::ApiProvider& provider) { return Gtk::manage(new FeedbackScreen(provider)); }

}  // namespace homepage::settings_tab
