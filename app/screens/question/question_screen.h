// The question session screen: the app bar with the page dots (the remaining time in exams) and
// the settings menus, one question page at a time in the layout the window's size calls for, the
// keyboard shortcuts, and the hand-over to the result. A page is built ahead of its turn, out of
// sight, with its picture decoded and its layout measured, and kept until it becomes current:
// then it only has to be shown. Training builds the next page while the student reads the
// current one, exams the page two ahead; a page reached otherwise is built when it becomes
// current, its picture fetched and decoded meanwhile.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/subscription.h"
#include "platform/toolkit/page_stack.h"
#include "screens/question/progress_indicators.h"
#include "screens/question/question_session_controller.h"
#include "screens/question/question_view_controls.h"

namespace ui {
class Loadable;
class SimpleNetworkImage;
}  // namespace ui

namespace screens::question {

class OfficialExamView;
class QuestionPanelLayout;
class SavedQuestionIconButton;
class QuestionPageView;

// Asks over `over` for the exam computer's password; true when the right one was given.
using ExamPasswordPrompt = std::function<async::Task<bool>(Gtk::Widget& over)>;

// How much of the desktop the session leaves visible: all of it, or only the session (focus
// mode: the window goes full-screen while the screen shows).
enum class SystemUiMode { edgeToEdge, immersiveSticky };

struct QuestionSessionOptions {
  async::Clock* clock = nullptr;               // default: the program's
  randomness::RandomSource* random = nullptr;  // default: one seeded from entropy
  AudioPlayerFactory audioPlayers;             // default: libmpv
  // Where the result goes; default: the result route over the first route of the window.
  std::function<void(SessionResult)> onResult;
  // Asks for the exam computer's password before an exam may be left (true: it was right);
  // default: the prompt installed with QuestionScreen::setExamPasswordPrompt.
  ExamPasswordPrompt examPasswordPrompt;
  // Off: no page is built ahead (to measure what building ahead saves).
  bool pagesAhead = true;
};

// The style of question pages (answer boxes, reveal button, explanation box) on the default
// screen, installed once; every view that shows answer boxes calls it.
void installQuestionPageStyle();

class QuestionScreen : public Gtk::Box {
 public:
  using Options = QuestionSessionOptions;
  QuestionScreen(provider::ApiProvider& provider, QuestionSessionInputs inputs, Options options = {});
  ~QuestionScreen() override;

  QuestionSessionController& controller() { return *_controller; }
  QuestionLayout layout() const { return _layout; }
  // The page shown now (rebuilt on page changes and layout changes only).
  QuestionPageView* pageView() const { return _pageView; }
  Gtk::Widget* pageWidget() const;
  // The views built ahead of their pages, out of sight.
  struct PageAhead {
    std::size_t index;
    Gtk::Widget* view;
    const ui::SimpleNetworkImage* picture;  // null without one
  };
  std::vector<PageAhead> pagesAhead() const;
  // The panel layout of the current page (null in the other layouts).
  QuestionPanelLayout* panelLayout() const;
  // What the current page shows (null before it is built).
  Gtk::Button* revealButton() const;
  ui::SimpleNetworkImage* currentPicture() const;
  std::vector<PlayAudioIconButton*> readAloudButtons() const;
  bool explanationVisible() const;
  // The picture held for the next question, when there is one.
  const ui::SimpleNetworkImage* prefetchedPicture() const { return _nextPicture.get(); }
  std::size_t pageBuilds() const { return _pageBuilds; }
  // The exam's remaining time (the title in exams).
  const Gtk::Label& clockLabel() const { return _clockLabel; }
  // The bookmark of the current question in the app bar (null without an app bar).
  SavedQuestionIconButton* savedQuestionButton() const { return _savedButton; }
  Gtk::Widget* appBar() const { return _appBar; }
  // Whether the official exam layout applies (the mode, and in a simulated exam the layout option).
  bool officialLayout() const { return _official; }
  // The official layout of the current page (null in the other layouts).
  OfficialExamView* officialView() const;
  // The current page's picture, as a control that opens it large (null without one).
  Gtk::Widget* pictureButton() const;
  SystemUiMode systemUiMode() const { return _systemUiMode; }

  // The exam computer installs its password prompt here.
  static void setExamPasswordPrompt(ExamPasswordPrompt prompt);

  void showExitDialog();
  // The three menus of the app bar.
  void openThemeMenu();
  void openReadAloudMenu();
  void openFontSizeMenu();
  // In a simulated exam: the official or the normal view.
  void openLayoutMenu();

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_hierarchy_changed(Gtk::Widget* previous) override;

 private:
  void _buildChrome();
  void _buildAppBar(Gtk::Box& column);
  void _onLayoutOptionChanged();
  void _applySystemUiMode();
  void _openFullscreenPicture(const models::V2Question& question);
  void _openPictureDialog(const models::V2Question& question);
  void _officialExit();
  void _onControllerChanged();
  // Builds the current page anew (the layout or a setting changed), dropping the views built
  // ahead for the old layout.
  void _rebuildPage();
  // Shows the page that became current: the view built ahead for it, else a new one.
  void _showCurrentPage();
  struct ViewKey {
    QuestionLayout layout;
    bool stacked;
    int width, height;
    bool tts, symbols, animations;
    bool operator==(const ViewKey&) const = default;
  };
  ViewKey _viewKey() const;
  void _setFront(QuestionPageView* view, const QuestionPage& page);
  QuestionPageView* _newView(QuestionPage& page, std::unique_ptr<ui::SimpleNetworkImage> prefetched);
  void _buildFront();
  std::size_t _aheadReach() const;
  void _planAhead();
  void _buildAhead(std::size_t index);
  // Runs `step` on an idle turn after the next frame is painted (at once without a frame clock).
  void _afterNextFrame(std::function<void()> step);
  void _refreshChrome();
  void _prefetchNext();
  bool _onKey(GdkEventKey* event);
  void _applyFontScale();
  void _showResult(SessionResult result);
  void _showTimeExpired();
  void _openMenu(Gtk::Widget* content, const std::string& name);
  void _closeMenu();
  Gtk::Widget* _ttsSwitchRow();

  std::unique_ptr<randomness::RandomSource> _ownRandom;
  Options _options;
  std::unique_ptr<QuestionSessionController> _controller;
  Gtk::Widget* _frame = nullptr;
  ui::Loadable* _loadable = nullptr;
  Gtk::Widget* _appBar = nullptr;
  Gtk::Label _clockLabel;
  PageDots* _dots = nullptr;
  Gtk::Button* _limitWarning = nullptr;
  Gtk::Box* _savedSlot = nullptr;
  SavedQuestionIconButton* _savedButton = nullptr;
  Gtk::Box _pageHolder{Gtk::ORIENTATION_VERTICAL, 0};
  toolkit::PageStack _pages;
  QuestionPageView* _pageView = nullptr;
  struct AheadPage;
  std::map<std::size_t, std::unique_ptr<AheadPage>> _ahead;
  bool _aheadPlanned = false;
  const QuestionPage* _shownPage = nullptr;
  QuestionLayout _layout = QuestionLayout::pictureAndQuestion;
  int _width = 0, _height = 0;
  bool _stacked = false;
  bool _official = false;
  SystemUiMode _systemUiMode = SystemUiMode::edgeToEdge;
  bool _madeFullscreen = false;
  Gtk::Window* _fullscreenWindow = nullptr;
  std::unique_ptr<ui::SimpleNetworkImage> _nextPicture;
  std::string _nextPictureAddress;
  std::size_t _pageBuilds = 0;
  bool _menuOpen = false;
  Glib::RefPtr<Gtk::CssProvider> _fontScale;
  Gtk::Window* _toplevel = nullptr;
  // Pages that left the front, destroyed after the frame that shows the new one.
  std::vector<std::unique_ptr<QuestionPageView>> _leaving;
  std::vector<std::function<void()>> _afterFrame;
  sigc::connection _keys, _framePainted;
  async::Subscription _changes, _ticks, _fontSize, _tts, _symbols, _animation, _layoutOption, _focusMode;
  async::Liveness _liveness;
};

// The page of the named route: the question list it was given, shuffled, with the additional
// questions placed after their main questions.
Gtk::Widget* buildQuestionRoutePage(provider::ApiProvider& provider, const std::any& arguments);

// Makes the pages of the named session and result routes, over `provider`.
void registerQuestionRoutePages(provider::ApiProvider& provider);

}  // namespace screens::question
