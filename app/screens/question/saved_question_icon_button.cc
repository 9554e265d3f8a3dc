/*
 * Draws a toggle button from a still picture, with an animation laid over it for a fixed time
 * after a save. A click sends a save or delete request for the question's id and does not record
 * the result itself. _refresh works out the look from the provider's learning state: on each
 * notice from it, on a change of question and whenever the animation is switched on or off. A
 * timer ends the animation, whatever becomes of the request.
 */
#include "screens/question/saved_question_icon_button.h"

#include <gtkmm/box.h>
#include <gtkmm/stylecontext.h>

#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "widgets/tavik/own_pictures.h"
#include "widgets/tavik/tavik_rive.h"

namespace screens::question {

SavedQuestionIconButton::SavedQuestionIconButton(QuestionPtr question, provider::ApiProvider& api, async::Clock& clock)
    : _question(std::move(question)), _api(api), _clock(clock), _animationEnd(clock) {
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("qs-saved");
  _still = Gtk::manage(new tavik::StillPicture(kStill));
  _still->set_size_request(24, 24);
  _still->set_halign(Gtk::ALIGN_CENTER);
  _still->set_valign(Gtk::ALIGN_CENTER);
  _stack.add(*_still);
  add(_stack);
  _learning = _api.learningState.addListener([this] { _refresh(); });
  // Sets the first look; _still must exist by now, as _refresh writes to it.
  _refresh();
}

SavedQuestionIconButton::~SavedQuestionIconButton() = default;

void SavedQuestionIconButton::showQuestion(QuestionPtr question) {
  // The same id again leaves a running animation alone.
  if (!question || question->id == _question->id) return;
  _question = std::move(question);
  // The old question's timer must not cut short an animation begun later for the new one.
  // _setAnimating(false) refreshes by itself, hence the else.
  _animationEnd.cancel();
  if (_animating) _setAnimating(false);
  else _refresh();
}

QuestionPtr SavedQuestionIconButton::shownQuestion() const {
  const auto& byId = _api.questionCalculator.questionsByID();
  if (auto found = byId.find(_question->id); found != byId.end()) return found->second;
  return _question;
}

bool SavedQuestionIconButton::saved() const { return shownQuestion()->savedAt.has_value(); }

void SavedQuestionIconButton::_refresh() {
  const bool isSaved = saved();
  const std::string tooltip = isSaved ? intl::intl("Frage nicht mehr markieren") : intl::intl("Frage markieren");
  set_tooltip_text(tooltip);
  toolkit::setAccessibleName(*this, tooltip);
  // During the animation the still is filled even if savedAt has not reached the state yet.
  _still->setExtraStyle(isSaved || _animating ? "" : kUnsavedStyle);
  // Hidden only once the animation draws in its place: until then (and for good where no runtime
  // plays it) the still stands for it.
  _still->set_opacity(_animation && _animation->playing() ? 0 : 1);
}

void SavedQuestionIconButton::_setAnimating(bool on) {
  _animating = on;
  if (on && !_animation) {
    Gdk::RGBA primary;
    toolkit::Color tint = frame::schemeInForce().primary;
    // The theme's tk_primary, if defined, wins over the scheme's colour. Channels are scaled and
    // cut to whole numbers: 0.5 gives 127.
    if (get_style_context()->lookup_color("tk_primary", primary))
      tint = toolkit::Color::fromArgb(255, int(primary.get_red() * 255), int(primary.get_green() * 255),
                                      int(primary.get_blue() * 255));
    auto* colored = Gtk::manage(new tavik::ColorTint(tint));
    // The player is a child of this button, so it never calls back into a destroyed one.
    _animation = Gtk::manage(new tavik::TavikRive(
        "assets/animations/details.riv", "bookmark", "save", Gtk::manage(new Gtk::Box()),
        [this](const auto&) { _refresh(); }, async::Duration(0), _clock));
    colored->add(*_animation);
    colored->set_size_request(48, 48);
    colored->set_halign(Gtk::ALIGN_CENTER);
    colored->set_valign(Gtk::ALIGN_CENTER);
    _stack.add_overlay(*colored);
    _stack.set_overlay_pass_through(*colored, true);
    colored->show_all();
  } else if (!on && _animation) {
    Gtk::Widget* colored = _animation->get_parent();
    // Cleared before the removal, so that no _refresh reads a player that is going away with its
    // tint.
    _animation = nullptr;
    static_cast<Gtk::Container&>(_stack).remove(*colored);
  }
  _refresh();
}

void SavedQuestionIconButton::on_clicked() {
  const auto id = _question->id;
  // Removing a mark plays nothing; the icon changes once the state reports it.
  if (saved()) {
    async::spawn(_api.deleteV2StudentQuestionSave(id));
    return;
  }
  _setAnimating(true);
  _animationEnd.start(kSaveAnimation, [this, alive = _liveness.guard()] {
    if (alive) _setAnimating(false);
  });
  auto request = std::make_shared<models::V2SavedQuestionPut>();
  request->savedAt = records::now(_clock);
  async::spawn(_api.putV2StudentQuestionSave(id, std::move(request)));
}

}  // namespace screens::question
