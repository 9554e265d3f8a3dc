// The bookmark of the app bar that marks the current question or removes the mark. The mark
// follows the learning state's record of the question, so every view of it changes at once; the
// provider carries it to the offline store or the server.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>

#include "platform/async/clock.h"
#include "platform/async/subscription.h"
#include "platform/async/timer.h"
#include "screens/question/question_session_controller.h"

namespace tavik {
class TavikRive;
}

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

 protected:
  void on_clicked() override;

 private:
  void _refresh();
  void _setAnimating(bool on);

  QuestionPtr _question;
  provider::ApiProvider& _api;
  async::Clock& _clock;
  Gtk::Overlay _stack;
  Gtk::Image _icon;
  tavik::TavikRive* _animation = nullptr;
  bool _animating = false;
  async::Timer _animationEnd;
  async::Subscription _learning;
  async::Liveness _liveness;
};

}  // namespace screens::question
