/*
 * Chooses the page layout from the window size and builds the small widgets of a question page. An
 * answer box keeps its look in one Looks value: the owner passes a new one to setLooks, and the
 * same value decides whether a press still counts. Presses enter through the card's click, pass
 * the drag and repeat checks and end in the owner's callback. The read-aloud button likewise only
 * calls back on a click and waits for setPlaying to change its state. The hint and the placeholder
 * are returned as managed widgets, so the container they are packed into takes them over.
 */
#include "widgets/questions/question_view_controls.h"

#include <atk/atk.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/auto_shrink_label.h"

namespace questions {

// A square window counts as upright, so its width is tested. 900 x 599 is phone-sized, 900 x 600
// is not.
bool isPhoneSized(int width, int height) {
  const bool landscape = width > height;
  return landscape ? height <= 599 : width <= 599;
}

// The order of the tests matters: an upright phone of 400 x 800 also passes isPhoneSized, but has
// to get the panel. Only landscape windows therefore reach twoColumn, such as 800 x 500, while an
// upright 1200 x 1600 falls through to pictureAndQuestion.
QuestionLayout chooseLayout(int width, int height) {
  if (width <= 1000 && width <= height) return QuestionLayout::panel;
  if (isPhoneSized(width, height)) return QuestionLayout::twoColumn;
  return QuestionLayout::pictureAndQuestion;
}

bool stackPictureAndQuestion(int width, int height) { return width <= 1400 && height >= 800; }

// ---------------------------------------------------------------- answer box

QuestionAnswerBox::QuestionAnswerBox(std::string text, std::optional<std::string> translation, int minHeight,
                                     std::function<void()> onPressed, async::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _onPressed(std::move(onPressed)), _clock(clock) {
  get_style_context()->add_class("qs-answer");
  set_size_request(-1, minHeight);
  _card.get_style_context()->add_class("qs-answer-card");
  _card.set_relief(Gtk::RELIEF_NONE);
  _card.set_size_request(-1, minHeight - 4);
  _text.set_text(text);
  _text.set_line_wrap(true);
  _text.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  _text.set_xalign(0);
  _text.set_hexpand(true);
  _text.get_style_context()->add_class("qs-answer-text");
  _symbol.get_style_context()->add_class("qs-answer-symbol");
  _row.set_margin_top(8);
  _row.set_margin_bottom(8);
  _row.set_margin_start(8);
  _row.set_margin_end(8);
  _row.pack_start(_symbol, false, false);
  _row.pack_start(_text, true, true);
  _card.add(_row);
  pack_start(_card, false, false);
  // The translation is packed below the card, not inside it, so a click on it does not press the
  // answer. Without a translation the pointer stays null, which setLooks checks.
  if (translation) {
    _translation = std::make_unique<toolkit::RecolourLabel>(*translation);
    _translation->set_line_wrap(true);
    _translation->set_xalign(0);
    _translation->set_margin_start(8);
    _translation->set_opacity(0.8);
    _translation->get_style_context()->add_class("qs-answer-translation");
    pack_start(*_translation, false, false);
  }
  toolkit::setAccessibleName(_card, text);
  _card.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
  // Connected ahead of the default handler (the false argument), and returning false passes the
  // event on, since the button still needs it to emit its click. Root coordinates keep the
  // measured distance right even when the card itself moves under the pointer while the page
  // scrolls.
  _card.signal_button_press_event().connect(
      [this](GdkEventButton* event) {
        _pressY = event->y_root;
        _moved = false;
        return false;
      },
      false);
  _card.signal_motion_notify_event().connect(
      [this](GdkEventMotion* event) {
        // Once set, the mark stays until the next press, even if the pointer comes back. A press
        // at 200 with a motion to 251 is a drag, one to 250 is not.
        if (_pressY && std::abs(event->y_root - *_pressY) > 50) _moved = true;
        return false;
      },
      false);
  _card.signal_clicked().connect([this] {
    // A pointer that travelled is a scroll; a click from the keyboard has no pointer position.
    const bool dragged = _pressY && _moved;
    // Forgotten with every click, so that a keyboard click after it is not judged by this
    // pointer's drag.
    _pressY.reset();
    if (!dragged) handlePress();
  });
  // Runs last because it works on the card, the symbol and the translation set up above. It brings
  // the widgets in line with the default looks: no state class and a hidden symbol.
  setLooks(_looks);
}

// The time is noted only for a press that counts, so refused presses do not extend the pause. With
// presses at 1000, 1200 and 1350 ms the second is dropped and the third counts, being 350 ms after
// the first. A gap of exactly 300 ms is still refused. The time is stored before the callback
// runs, so a press arriving from within the callback already meets the pause.
void QuestionAnswerBox::handlePress() {
  if (!_enabled()) return;
  const std::int64_t nowMs = _clock.wallNow() / 1000;
  if (nowMs - _lastPressMs <= 300) return;
  _lastPressMs = nowMs;
  if (_onPressed) _onPressed();
}

namespace {

// Only a change touches the style: removing and adding back a class restyles the card all the
// same, in the frame that shows it.
void setClass(const Glib::RefPtr<Gtk::StyleContext>& style, const char* name, bool on) {
  if (style->has_class(name) == on) return;
  if (on) style->add_class(name);
  else style->remove_class(name);
}

}  // namespace

// Can be called repeatedly with the same looks: classes, glyph and description are each compared
// first and written only when they differ. The correct flag has no visible effect until revealed
// is set, so the owner may fill it in early without giving the answer away.
void QuestionAnswerBox::setLooks(const Looks& looks) {
  _looks = looks;
  auto style = _card.get_style_context();
  setClass(style, "selected", looks.selected);
  setClass(style, "revealed", looks.revealed);
  setClass(style, "correct", looks.revealed && looks.correct);
  setClass(style, "wrong", looks.revealed && !looks.correct);
  if (_translation) {
    auto translationStyle = _translation->get_style_context();
    setClass(translationStyle, "correct", looks.revealed && looks.correct);
    setClass(translationStyle, "wrong", looks.revealed && !looks.correct);
    // Unlike the card, which keeps its selected class after the reveal, the translation drops it,
    // leaving only correct or wrong to style it.
    setClass(translationStyle, "selected", !looks.revealed && looks.selected);
  }
  // A label given its own text again is measured anew.
  const char* glyph = looks.revealed ? (looks.correct ? "✓" : "✗") : "−";
  if (_symbol.get_text() != glyph) _symbol.set_text(glyph);
  _symbol.set_visible(looks.symbols);
  // Hiding alone would not last, because show_all on a parent would bring the symbol back.
  _symbol.set_no_show_all(!looks.symbols);
  // The card stays sensitive after the reveal too; further presses are stopped by _enabled() in
  // handlePress.
  _card.set_sensitive(true);
  // Before the reveal the description is emptied, so a box that is reset does not keep announcing
  // its old result.
  if (AtkObject* accessible = _card.get_accessible() ? _card.get_accessible()->gobj() : nullptr) {
    const std::string description = looks.revealed
                                        ? (looks.correct ? intl::intl("Richtige Antwort") : intl::intl("Falsche Antwort"))
                                        : "";
    const char* now = atk_object_get_description(accessible);
    if (description != (now ? now : "")) atk_object_set_description(accessible, description.c_str());
  }
}

// ---------------------------------------------------------------- read-aloud button

PlayAudioIconButton::PlayAudioIconButton(std::function<void()> play, std::function<void()> stop)
    : _play(std::move(play)), _stop(std::move(stop)) {
  _button.set_size_request(40, 40);
  _button.set_relief(Gtk::RELIEF_NONE);
  _button.get_style_context()->add_class("qs-tts");
  _button.add(_icon);
  _button.set_valign(Gtk::ALIGN_CENTER);
  add(_button);
  // The playing state is not touched here. Until the owner calls setPlaying, another click calls
  // the same callback again.
  _button.signal_clicked().connect([this] {
    if (_playing) {
      if (_stop) _stop();
    } else if (_play) {
      _play();
    }
  });
  // These arguments equal the fields' defaults, so it is the unset _initialised that lets this
  // first call through to set the icon and the name.
  setPlaying(false, std::nullopt);
}

void PlayAudioIconButton::setPlaying(bool playing, std::optional<std::int64_t> durationMs) {
  // Repeating the current state must not rebuild the pie, which would start over from the
  // beginning. A new duration during playback does replace it.
  if (_initialised && playing == _playing && durationMs == _duration) return;
  _initialised = true;
  _playing = playing;
  _duration = durationMs;
  _icon.set_from_icon_name(playing ? "media-playback-stop-symbolic" : "audio-volume-high-symbolic", Gtk::ICON_SIZE_BUTTON);
  auto style = _button.get_style_context();
  if (playing) style->add_class("playing");
  else style->remove_class("playing");
  const std::string name = playing ? intl::intl("Vorlesen stoppen") : intl::intl("Vorlesen");
  toolkit::setAccessibleName(_button, name);
  _button.set_tooltip_text(name);
  // The pie is created without manage, so it is taken out of the overlay and deleted by hand. The
  // pointer is cleared because the next call tests it again.
  if (_pie) {
    Gtk::Container::remove(*_pie);
    delete _pie;
    _pie = nullptr;
  }
  // Without a known duration only the stop icon shows.
  if (playing && durationMs) {
    _pie = new ProgressPie(std::chrono::milliseconds(*durationMs));
    _pie->set_halign(Gtk::ALIGN_CENTER);
    _pie->set_valign(Gtk::ALIGN_CENTER);
    add_overlay(*_pie);
    // The pie lies over the button; passing events through lets clicks still reach the stop
    // button.
    set_overlay_pass_through(*_pie, true);
    _pie->show();
  }
  show_all_children();
}

// ---------------------------------------------------------------- hints

InfoBox::InfoBox(const std::string& text) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  get_style_context()->add_class("qs-info-box");
  auto* title = Gtk::manage(new Gtk::Label(intl::intl("Erklärung")));
  title->set_xalign(0);
  title->get_style_context()->add_class("qs-info-title");
  auto* body = Gtk::manage(new Gtk::Label(text));
  body->set_xalign(0);
  body->set_line_wrap(true);
  body->get_style_context()->add_class("qs-info-text");
  pack_start(*title, false, false);
  pack_start(*body, false, false);
}

Gtk::Widget* makeOnlyGermanQuestionHint() {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  row->set_margin_top(4);
  row->get_style_context()->add_class("qs-only-german");
  auto* icon = Gtk::manage(new Gtk::Image());
  icon->set_from_icon_name("dialog-information-symbolic", Gtk::ICON_SIZE_MENU);
  icon->set_pixel_size(14);
  auto* text = Gtk::manage(new toolkit::AutoShrinkLabel(intl::intl("Diese Frage gibt es bei der Prüfung nur auf Deutsch."),
                                                        1, 12, 9, toolkit::TextOverflow::ellipsis));
  text->set_hexpand(true);
  toolkit::setAccessibleName(*text, text->text());
  row->pack_start(*icon, false, false);
  row->pack_start(*text, true, true);
  return row;
}

Gtk::Widget* makeQuestionNoPictureIndicator() {
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
  column->set_size_request(164, 164);
  column->set_valign(Gtk::ALIGN_CENTER);
  column->set_halign(Gtk::ALIGN_CENTER);
  column->get_style_context()->add_class("qs-no-picture");
  auto* icon = Gtk::manage(new Gtk::Image());
  icon->set_from_icon_name("camera-disabled-symbolic", Gtk::ICON_SIZE_DIALOG);
  icon->set_pixel_size(48);
  // The two non-breaking spaces keep "Frage hat" and "kein Bild" together.
  auto* text = Gtk::manage(new Gtk::Label(intl::intl("Frage\u00A0hat kein\u00A0Bild")));
  text->set_justify(Gtk::JUSTIFY_CENTER);
  // Wrapping can only break at the ordinary space, giving "Frage hat" above "kein Bild".
  text->set_line_wrap(true);
  text->get_style_context()->add_class("qs-no-picture-text");
  column->pack_start(*icon, false, false);
  column->pack_start(*text, false, false);
  column->set_valign(Gtk::ALIGN_CENTER);
  toolkit::setAccessibleName(*column, text->get_text());
  return column;
}

}  // namespace questions
