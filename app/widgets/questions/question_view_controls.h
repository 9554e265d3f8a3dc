// The small controls of a question page: the answer option box, the read-aloud button, the
// explanation box, the only-German hint and the no-picture placeholder, and the choice of the
// page's layout by window size.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/clock.h"
#include "platform/toolkit/recolour_label.h"
#include "widgets/questions/progress_indicators.h"

namespace questions {

// `official` is chosen by the session mode and the layout option, never by size.
enum class QuestionLayout { pictureAndQuestion, twoColumn, panel, official };

// Phone-sized: the shorter side in its orientation is at most 599.
bool isPhoneSized(int width, int height);
// Panel for portrait windows up to 1000 wide, two columns for phone-sized landscape windows,
// otherwise picture and question.
QuestionLayout chooseLayout(int width, int height);
// Picture and question stacked (else side by side): at most 1400 wide and at least 800 high.
bool stackPictureAndQuestion(int width, int height);

// One option of a question: unanswered, selected, and after the reveal right or wrong. A press
// counts once within 300 ms, and a pointer that moved more than 50 pixels up or down is a
// scroll, not a press.
class QuestionAnswerBox : public Gtk::Box {
 public:
  struct Looks {
    bool selected = false;
    bool correct = false;
    bool revealed = false;
    bool symbols = false;
  };
  QuestionAnswerBox(std::string text, std::optional<std::string> translation, int minHeight, std::function<void()> onPressed,
                    async::Clock& clock = async::defaultClock());
  void setLooks(const Looks& looks);
  const Looks& looks() const { return _looks; }
  Gtk::Button& card() { return _card; }
  // The press rule (also what the card's click runs).
  void handlePress();

 private:
  bool _enabled() const { return !_looks.revealed; }
  Gtk::Button _card;
  Gtk::Box _row{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Label _symbol;
  // The card's states recolour the texts and the reveal recolours them all at once: that repaints
  // them, it does not measure them again.
  toolkit::RecolourLabel _text;
  std::unique_ptr<toolkit::RecolourLabel> _translation;
  std::function<void()> _onPressed;
  async::Clock& _clock;
  Looks _looks;
  std::optional<double> _pressY;
  bool _moved = false;
  std::int64_t _lastPressMs = 0;
};

// The speaker of one text; while its text plays, the stop button with the growing pie.
class PlayAudioIconButton : public Gtk::Overlay {
 public:
  PlayAudioIconButton(std::function<void()> play, std::function<void()> stop);
  void setPlaying(bool playing, std::optional<std::int64_t> durationMs);
  bool playing() const { return _playing; }

 private:
  Gtk::Button _button;
  Gtk::Image _icon;
  ProgressPie* _pie = nullptr;
  std::function<void()> _play, _stop;
  bool _playing = false;
  bool _initialised = false;
  std::optional<std::int64_t> _duration;
};

// The explanation: "Erklärung" over the text, light blue.
class InfoBox : public Gtk::Box {
 public:
  explicit InfoBox(const std::string& text);
};

// "Diese Frage gibt es bei der Prüfung nur auf Deutsch." on one line, shrinking to 9.
Gtk::Widget* makeOnlyGermanQuestionHint();
// The 164 × 164 placeholder of a question without a picture.
Gtk::Widget* makeQuestionNoPictureIndicator();

}  // namespace questions
