// The bookmark of the app bar that marks the current question or removes the mark. The mark
// follows the learning state's record of the question, so every view of it changes at once; the
// provider carries it to the offline store or the server. The icon is our own still of the save
// animation, filled once saved; it gives way to the animation only while that plays, so where no
// runtime plays it the filled mark shows at once.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/overlay.h>

#include "platform/async/clock.h"
#include "platform/async/subscription.h"
#include "platform/async/timer.h"
#include "screens/question/question_session_controller.h"

namespace tavik {
class StillPicture;
class TavikRive;
}  // namespace tavik

namespace screens::question {

class SavedQuestionIconButton : public Gtk::Button {
 public:
  static constexpr auto kSaveAnimation = std::chrono::milliseconds(750);

  SavedQuestionIconButton(QuestionPtr question, provider::ApiProvider& api, async::Clock& clock = async::defaultClock());
  ~SavedQuestionIconButton() override;

  // Shows another question's mark (a page change keeps the button); a save animation under way
  // ends.
  void showQuestion(QuestionPtr question);
  // The learning state's record of the question (the given one when the state has none).
  QuestionPtr shownQuestion() const;
  bool saved() const;
  bool animationPlaying() const { return _animating; }
  // The still of the mark; transparent while the save animation is on screen.
  tavik::StillPicture& still() const { return *_still; }

  // Our own still of the animation's artboard: the filled mark, or its outline with the style
  // `kUnsavedStyle`.
  static constexpr const char* kStill = "assets/animations/details/bookmark.svg";
  static constexpr const char* kUnsavedStyle =
      ".saved-only{display:none !important}.unsaved-only{display:inline !important}";

 protected:
  void on_clicked() override;

 private:
  void _refresh();
  void _setAnimating(bool on);

  QuestionPtr _question;
  provider::ApiProvider& _api;
  async::Clock& _clock;
  Gtk::Overlay _stack;
  tavik::StillPicture* _still = nullptr;
  tavik::TavikRive* _animation = nullptr;
  bool _animating = false;
  async::Timer _animationEnd;
  async::Subscription _learning;
  async::Liveness _liveness;
};

}  // namespace screens::question
