// The view of one question page of the session screen: the question, its answers, the reveal
// button, the picture and the explanation, in one of the screen's layouts.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/clock.h"
#include "screens/question/question_session_controller.h"
#include "screens/question/question_view_controls.h"
#include "ui/widgets/simple_network_image.h"

namespace screens::question {

class OfficialExamView;
class QuestionPanelLayout;

// How a question's picture loads: its alternative address, its placeholder, contained, faded in.
ui::SimpleNetworkImageOptions pictureOptions(const models::V2Question& question, async::Clock&);

// The view of the current page: built once for its page and layout, refreshed in place when its
// state changes (a toggled option, the reveal, read-aloud).
class QuestionPageView : public Gtk::Box {
 public:
  struct Context {
    QuestionSessionController& session;
    QuestionPage& page;
    QuestionLayout layout;
    bool stacked;
    int width, height;
    std::unique_ptr<ui::SimpleNetworkImage> prefetched;
    bool ttsOn;
    bool symbols;
    bool animations;
    // The picture opened large: a page over the screen, and the official layout's dialog.
    std::function<void(const models::V2Question&)> onFullscreenPicture;
    std::function<void(const models::V2Question&)> onPictureDialog;
    // The official layout's exit button; null: none.
    std::function<void()> onOfficialExit;
  };

  explicit QuestionPageView(Context context);
  void refresh();

  // Hands the view to the live state of its question: a view built ahead of its page becomes
  // the page's view when the page becomes current.
  void attach(QuestionPage& page);

  Gtk::Button* revealButton() const { return _reveal; }
  Gtk::Widget& focusAnchor() { return _anchor; }
  QuestionPanelLayout* panel() const { return _panel; }
  const std::vector<QuestionAnswerBox*>& boxes() const { return _boxes; }
  ui::SimpleNetworkImage* picture() const { return _image; }
  Gtk::Widget* pictureButton() const { return _pictureButton; }
  OfficialExamView* official() const { return _official; }
  std::vector<PlayAudioIconButton*> readAloudButtons() const;
  bool explanationVisible() const { return _explanation && _explanation->get_opacity() > 0.99; }

 private:
  void _fadeInExplanation();
  Gtk::Widget* _ttsButton(const std::string& text);
  Gtk::Widget* _previousButton();
  Gtk::Widget* _nextButton();
  Gtk::Widget* _header(const models::V2Language& language);
  Gtk::Widget* _body(const models::V2Language& language, bool withHeader);
  // The question's picture: the one decoded ahead when it is this one, else a new one.
  ui::SimpleNetworkImage* _pictureImage(Context& context);
  Gtk::Widget* _picture(Context& context, int width, int height);
  void _build(Context& context, const models::V2Language& language);

  QuestionSessionController& _session;
  QuestionPage* _page;
  Gtk::DrawingArea _anchor;
  bool _symbols, _animations, _ttsOn;
  int _width = 0, _height = 0;
  std::vector<QuestionAnswerBox*> _boxes;
  std::vector<std::size_t> _optionIndex;
  std::vector<std::pair<std::string, PlayAudioIconButton*>> _ttsButtons;
  Gtk::Button* _reveal = nullptr;
  Gtk::Label* _revealLabel = nullptr;
  Gtk::Widget* _explanation = nullptr;
  bool _explanationShown = false;
  ui::SimpleNetworkImage* _image = nullptr;
  Gtk::Widget* _pictureButton = nullptr;
  OfficialExamView* _official = nullptr;
  QuestionPanelLayout* _panel = nullptr;
  // Set by the fade's first frame.
  std::optional<async::MonotonicTime> _fadeStart;
  guint _fadeTick = 0;
};

}  // namespace screens::question
