/*
 * Draws a question session and turns input into commands for its controller. The controller owns
 * the session state; the screen listens and either refreshes the current page view or puts another
 * in front when the controller's page object changes. Views are built for a key of layout, size
 * and preferences, and one built ahead under another key is thrown away. The frame around them is
 * rebuilt separately when the official layout goes on or off. Results, expiry and leaving come
 * back through callbacks guarded by a liveness token, and menus open in the window's dialog layer.
 */
#include "screens/homepage/settings_tab/settings_pages.h"
#include "screens/question/question_session_screen.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/switch.h>

#include <cmath>

#include "frame/appearance.h"
#include "frame/routes.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/auto_shrink_label.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/exam/exam_timeout_notice.h"
#include "screens/exam/question_result_screen.h"
#include "screens/homepage/desktop_navigator.h"
#include "screens/homepage/home_page_screen.h"
#include "screens/question/official_exam_layout.h"
#include "screens/question/progress_indicators.h"
#include "screens/question/question_panel_layout.h"
#include "screens/question/question_answers.h"
#include "screens/question/question_screen_preferences.h"
#include "screens/question/question_session_dialogs.h"
#include "screens/question/saved_question_icon_button.h"
#include "ui/log/logger.h"
#include "ui/widgets/loadable.h"
#include "ui/widgets/page_routes.h"
#include "ui/widgets/semantic_ink_well.h"
#include "ui/widgets/simple_network_image.h"
#include "utils/network/dialogs.h"
#include "frame/locked_modes.h"
#include "platform/toolkit/navigator.h"
#include "widgets/tavik/basic_layout.h"
#include "widgets/tavik/dialogs.h"
#include "widgets/tavik/error_card.h"
#include "widgets/tavik/hint_icon_button.h"
#include "widgets/tavik/image_views.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_empty_view.h"

namespace screens::question {

namespace {

// The fixed green and red of the reveal button are the same two colours answerColor gives the
// progress dots, so change them together. The font sizes of question, answers and reveal label are
// absent here because _applyFontScale supplies them.
constexpr const char* kStyle = R"css(
button.qs-reveal { background-image: none; background-color: @tk_primary; border: none; border-radius: 12px;
  min-height: 52px; box-shadow: none; }
button.qs-reveal.green { background-color: #34C759; }
button.qs-reveal.red { background-color: #FF3B30; }
button.qs-reveal label { color: @tavik_on_primary; font-weight: 700; }
button.qs-reveal.green label, button.qs-reveal.red label { color: #FFFFFF; }
.qs-info-box { padding: 8px; background-color: #E1F5FE; border: 1px solid #64B5F6; border-radius: 12px; }
.qs-info-title { color: #0D47A1; font-weight: 600; }
.qs-info-text { color: #0D47A1; }
.qs-no-picture image, .qs-no-picture-text { color: @tk_on_surface_variant; }
.qs-no-picture-text { font-size: 22px; }
.qs-picture-card { background-color: @theme_base_color; border-radius: 16px; }
button.qs-tts.playing { background-image: none; background-color: @tk_primary; border-radius: 20px; color: @tavik_on_primary; }
.qs-clock { color: @tk_primary; font-weight: 700; font-size: 22px; }
.qs-limit { color: @tk_primary; }
.qs-menu { background-color: @theme_bg_color; border-radius: 12px; padding: 4px 8px; }
.qs-menu-title { font-size: 18px; }
.qs-panel { background-color: @tavik_page_background; border-radius: 0; }
)css";

// Colours the theme may not define (a test window has no program theme).
constexpr const char* kFallbackColors =
    "@define-color tk_primary #036B5C;\n"
    "@define-color tavik_on_primary #FFFFFF;\n"
    "@define-color tavik_page_background @theme_bg_color;\n";

}  // namespace

// Both style sheets apply to the whole display, so once per process is enough, and the static flag
// stops a second session from stacking copies. The fallback colours have the lowest priority: a
// theme that defines the same names wins over them.
void installQuestionPageStyle() {
  static bool done = false;
  if (done) return;
  done = true;
  auto screen = Gdk::Screen::get_default();
  auto fallback = Gtk::CssProvider::create();
  fallback->load_from_data(kFallbackColors);
  Gtk::StyleContext::add_provider_for_screen(screen, fallback, GTK_STYLE_PROVIDER_PRIORITY_FALLBACK);
  auto rules = Gtk::CssProvider::create();
  rules->load_from_data(kStyle);
  Gtk::StyleContext::add_provider_for_screen(screen, rules, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

namespace {

// Packed as alpha, red, green, blue: 0xFF34C759 is an opaque #34C759. notAnswered leaves the
// switch and ends at the grey below.
PageDots::Color answerColor(AnswerState state) {
  switch (state) {
    case AnswerState::correct: return 0xFF34C759;
    case AnswerState::wrong: return 0xFFFF3B30;
    case AnswerState::notAnswered: break;
  }
  return 0xFF9E9E9E;
}

// The label takes plain text, so an ampersand or angle bracket in a question shows as written.
// WRAP_WORD_CHAR prefers breaks between words but splits a word longer than the line, which keeps
// long compounds from widening the page.
Gtk::Label* wrappedLabel(const std::string& text, const char* styleClass) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_xalign(0);
  label->get_style_context()->add_class(styleClass);
  return label;
}

// A picture view sized by its frame, never by the picture it loads.
Gtk::Widget* framed(Gtk::Widget* content, int width, int height) {
  auto* frame = Gtk::manage(new Gtk::ScrolledWindow());
  // The external policy shows no scroll bars and lets the frame be smaller than its child.
  // Together with the fixed size request it keeps the layout still when the picture arrives with
  // its own, perhaps larger, size.
  frame->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_EXTERNAL);
  frame->set_size_request(width, height);
  frame->set_halign(Gtk::ALIGN_CENTER);
  frame->get_style_context()->add_class("qs-picture-card");
  frame->add(*content);
  return frame;
}

ui::SimpleNetworkImageOptions pictureOptions(const models::V2Question& question, async::Clock&) {
  ui::SimpleNetworkImageOptions options;
  if (question.imageAlternating) options.alternativeAddress = question.imageAlternating->url;
  if (question.image) options.blurHash = question.image->blurHash;
  options.fit = ui::ImageFit::contain;
  options.fadeDuration = std::chrono::milliseconds(400);
  return options;
}

}  // namespace

// ---------------------------------------------------------------- the page

// The view of the current page: built once for its page and layout, refreshed in place when its
// state changes (a toggled option, the reveal, read-aloud).
class QuestionPageView : public Gtk::Box {
 public:
  // The prefetched picture is owned, which makes the context move-only; if the view does not use
  // it, it is dropped with the context once the view is constructed. Callbacks needed later are
  // copied out for the same reason.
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

  // Construction ends early when there is no language or no content for it. The view then holds
  // just the anchor and a message, and the widget pointers stay null, so callers of the getters
  // have to check them. The closing refresh() gives a question that was answered before its
  // present look.
  explicit QuestionPageView(Context context)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
        _session(context.session),
        _page(&context.page),
        _symbols(context.symbols),
        _animations(context.animations),
        _ttsOn(context.ttsOn) {
    get_style_context()->add_class("qs-page");
    // The page's own focus place: the shortcuts hold there, and Tab goes on to its controls.
    _anchor.set_can_focus(true);
    _anchor.set_size_request(1, 1);
    pack_start(_anchor, false, false);
    toolkit::setAccessibleName(_anchor, intl::intl("Frage {current} von {total}",
                                                 {{"current", std::to_string(_page->index() + 1)},
                                                  {"total", std::to_string(_session.questions().size())}}));
    auto language = _session.language();
    if (!language) {
      pack_start(*Gtk::manage(new tavik::ErrorCard("language is null")), true, true);
      return;
    }
    if (!_page->content()) {
      auto* empty = Gtk::manage(new tavik::TavikEmptyView(
          "dialog-question-symbolic", intl::intl("Konnte keine passenden Inhalte zur aktuellen Sprache laden."),
          frame::schemeInForce().primary));
      empty->set_valign(Gtk::ALIGN_CENTER);
      pack_start(*empty, true, true);
      return;
    }
    _build(context, *language);
    refresh();
  }

  // Copies the page's state into existing widgets, so it may run after every controller change.
  // Each optional widget is tested first, because layout and preferences decide which exist: in
  // the official layout there are no boxes and no reveal button here.
  void refresh() {
    if (!_page->content()) return;
    if (_official) _official->refresh();
    const auto& selection = _page->selection();
    const auto& answers = _page->content()->answers;
    const bool showReveal = _page->revealed() && !_session.isExam();
    for (std::size_t i = 0; i < _boxes.size(); ++i) {
      // Boxes and options can differ in number, as the preview of correct answers skips wrong
      // options. With options wrong, right, wrong, right there are two boxes and _optionIndex
      // holds 1 and 3, so box 1 reads option 3.
      const std::size_t option = _optionIndex[i];
      QuestionAnswerBox::Looks looks;
      // A selection shorter than the answer list counts as not selected instead of being read past
      // its end.
      looks.selected = option < selection.size() && selection[option];
      looks.correct = answers.ptr(option)->correct;
      looks.revealed = showReveal;
      looks.symbols = _symbols;
      _boxes[i]->setLooks(looks);
      // In an exam the reveal marks nothing as right or wrong and locks the boxes instead. They
      // stay locked for the life of the view, since nothing here makes them sensitive again.
      if (_session.isExam() && _page->revealed()) _boxes[i]->card().set_sensitive(false);
    }
    if (_reveal) {
      std::string label = intl::intl(_page->revealLabel());
      // The mark goes into the visible label only. The accessible name below takes the plain
      // wording, so a screen reader does not read the symbol out.
      if (_symbols && _page->revealed() && !_session.isExam()) label = std::string(_page->isCorrect() ? "✓  " : "✗  ") + label;
      _revealLabel->set_text(label);
      toolkit::setAccessibleName(*_reveal, intl::intl(_page->revealLabel()));
      auto style = _reveal->get_style_context();
      style->remove_class("green");
      style->remove_class("red");
      if (_page->buttonColor() == QuestionPage::ButtonColor::green) style->add_class("green");
      if (_page->buttonColor() == QuestionPage::ButtonColor::red) style->add_class("red");
    }
    if (_explanation) {
      const bool visible = _page->revealed();
      // The fade starts on the change from hidden to shown. Without _explanationShown, a later
      // refresh, for example from read-aloud, would start it again.
      if (visible && !_explanationShown) _fadeInExplanation();
      // Opacity hides the box without taking away its place in the layout.
      if (!visible) _explanation->set_opacity(0);
      _explanationShown = visible;
    }
    for (auto& [text, button] : _ttsButtons)
      button->setPlaying(!_page->playingText().empty() && _page->playingText() == text, _page->playingDurationMs());
  }

  // Hands the view to the live state of its question: a view built ahead of its page becomes
  // the page's view when the page becomes current.
  void attach(QuestionPage& page) {
    // The button callbacks look up _page when they fire, so this assignment redirects them all to
    // the live page. The official view has to be told separately.
    _page = &page;
    if (_official) _official->attach(page);
  }

  Gtk::Button* revealButton() const { return _reveal; }
  Gtk::Widget& focusAnchor() { return _anchor; }
  QuestionPanelLayout* panel() const { return _panel; }
  const std::vector<QuestionAnswerBox*>& boxes() const { return _boxes; }
  ui::SimpleNetworkImage* picture() const { return _image; }
  Gtk::Widget* pictureButton() const { return _pictureButton; }
  OfficialExamView* official() const { return _official; }
  std::vector<PlayAudioIconButton*> readAloudButtons() const {
    std::vector<PlayAudioIconButton*> buttons;
    for (const auto& [text, button] : _ttsButtons) buttons.push_back(button);
    return buttons;
  }
  bool explanationVisible() const { return _explanation && _explanation->get_opacity() > 0.99; }

 private:
  // Progress comes from the session's clock, while the frame clock just triggers the steps; a slow
  // display skips steps but does not stretch the fade. At 50 ms t is 0.25, which gives an opacity
  // of 0.25 and a top margin of 22.5, rounded to 23 pixels.
  void _fadeInExplanation() {
    if (!_animations) {
      _explanation->set_opacity(1);
      return;
    }
    // 200 ms of fade while it moves up from 30 pixels below.
    _fadeStart = _session.clock().now();
    _explanation->set_margin_top(30);
    _explanation->set_opacity(0);
    // A fade already running picks up the new _fadeStart, so a second callback is not needed.
    if (_fadeTick) return;
    _fadeTick = _explanation->add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      const double t = std::clamp(
          double(std::chrono::duration_cast<std::chrono::milliseconds>(_session.clock().now() - _fadeStart).count()) / 200.0,
          0.0, 1.0);
      _explanation->set_opacity(t);
      _explanation->set_margin_top(static_cast<int>(std::lround(30 * (1 - t))));
      if (t < 1) return true;
      // Returning false removes the callback; the cleared id lets the next fade register a new
      // one.
      _fadeTick = 0;
      return false;
    });
  }

  // Each button is kept with its text because refresh() finds the playing one by comparing texts.
  // The start callback holds its own copy of the text, so it does not depend on the string passed
  // in here.
  Gtk::Widget* _ttsButton(const std::string& text) {
    auto* button = Gtk::manage(new PlayAudioIconButton(
        [this, text] { async::spawn(_page->playTts(text)); }, [this] { _page->stopTts(); }));
    _ttsButtons.emplace_back(text, button);
    return button;
  }

  // The label counts the questions before this one: on index 3 it reads "← 3". The first page has
  // nothing to count, so its button stays blank and insensitive.
  Gtk::Widget* _previousButton() {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_relief(Gtk::RELIEF_NONE);
    const std::size_t before = _page->index();
    if (before != 0) button->set_label("← " + std::to_string(before));
    // By the view's own page: a view may be built before its page is current.
    button->set_sensitive(before != 0 && !_session.isExam());
    toolkit::setAccessibleName(*button, intl::intl("Vorherige Frage, noch {count}", {{"count", std::to_string(before)}}));
    button->signal_clicked().connect([this] { _session.previous(); });
    return button;
  }

  // Counts what follows: with 30 questions, index 4 gives "25 →". On the last page the count is 0
  // and the button is insensitive. The click goes through the page, whereas the previous button
  // calls the session directly.
  Gtk::Widget* _nextButton() {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_relief(Gtk::RELIEF_NONE);
    const std::size_t after = _session.questions().size() - _page->index() - 1;
    if (after != 0) button->set_label(std::to_string(after) + " →");
    button->set_sensitive(after != 0);
    toolkit::setAccessibleName(*button, intl::intl("Nächste Frage, noch {count}", {{"count", std::to_string(after)}}));
    button->signal_clicked().connect([this] { _page->goToNextQuestion(); });
    return button;
  }

  Gtk::Widget* _header(const models::V2Language& language) {
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    // One of three places for the arrow buttons: here above a width of 1000, in the panel's grip,
    // and beside the reveal button on a phone held sideways. Check a change against the other two.
    if (_width > 1000) {
      auto* arrows = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
      arrows->pack_start(*_previousButton(), false, false);
      arrows->pack_end(*_nextButton(), false, false);
      header->pack_start(*arrows, false, false);
    }
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_hexpand(true);
    auto* text = wrappedLabel(_page->content()->question, "qs-question");
    toolkit::setAccessibleName(*text, _page->content()->question);
    column->pack_start(*text, false, false);
    if (_page->translation()) {
      auto* translated = wrappedLabel(_page->translation()->question, "qs-translation");
      translated->set_opacity(0.8);
      column->pack_start(*translated, false, false);
    }
    const auto& question = *_page->question().question;
    auto& api = _session.provider();
    std::shared_ptr<models::V2Language> secondary;
    if (api.student && api.student->secondaryLanguageID)
      for (const auto& candidate : api.languages)
        if (candidate->id == *api.student->secondaryLanguageID) secondary = candidate;
    if (isOnlyGerman(question, language, secondary.get())) column->pack_start(*makeOnlyGermanQuestionHint(), false, false);
    if (_session.mode() != QuestionScreenMode::tavikExam) {
      // The exam model that came with the question wins. The calculator's lookup serves questions
      // opened without one, such as those from buildQuestionRoutePage.
      auto model = _page->question().examModel ? _page->question().examModel
                                              : api.questionCalculator.getQuestionExamModel(question);
      auto* number = Gtk::manage(new Gtk::Label(getQuestionNumber(
          question, api.questionCalculator, model.get(),
          [&api](const records::OrderedMap<std::string, std::string>& values) { return api.localize(values); })));
      number->set_xalign(0);
      number->set_margin_top(4);
      number->set_ellipsize(Pango::ELLIPSIZE_END);
      number->get_style_context()->add_class("qs-number");
      column->pack_start(*number, false, false);
    }
    row->pack_start(*column, true, true);
    auto* side = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    // Needs a hint in the content, no exam and the feature switched on. The same hint text feeds
    // the explanation box in _body, which depends on a different feature.
    if (_page->content()->hint && !_session.isExam() && api.isFeatureEnabled(provider::features::hints))
      side->pack_start(*Gtk::manage(new tavik::HintIconButton(*_page->content()->hint)), false, false);
    if (_ttsOn) side->pack_start(*_ttsButton(_page->content()->question), false, false);
    row->pack_start(*side, false, false);
    header->pack_start(*row, false, false);
    return header;
  }

  // The two-column layout asks for the body without a header because it puts the header under the
  // picture. The method appends to _boxes and _optionIndex and sets _reveal and _explanation, so
  // it may run at most once per view.
  Gtk::Widget* _body(const models::V2Language& language, bool withHeader) {
    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    const int sideMargin = _ttsOn ? 5 : 20;
    if (withHeader) {
      auto* header = _header(language);
      header->set_margin_start(20);
      header->set_margin_end(sideMargin);
      header->set_margin_bottom(10);
      body->pack_start(*header, false, false);
    }
    auto* options = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    options->set_margin_start(20);
    options->set_margin_end(sideMargin);
    const auto& answers = _page->content()->answers;
    const auto translation = _page->translation();
    const bool preview = _session.mode() == QuestionScreenMode::tavikCorrectPreview;
    for (std::size_t i = 0; i < answers.size(); ++i) {
      const auto& option = *answers.ptr(i);
      // The loop index stays the index in the content even when options are skipped, so clicks and
      // translations still meet the right option.
      if (preview && !option.correct) continue;
      std::optional<std::string> translated;
      // A translation with fewer answers than the original leaves the remaining options
      // untranslated.
      if (translation && i < translation->answers.size()) translated = translation->answers.ptr(i)->text;
      auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
      row->set_margin_top(2);
      row->set_margin_bottom(2);
      auto* box = Gtk::manage(new QuestionAnswerBox(option.text, translated, _ttsOn ? 40 : 36,
                                                    [this, i] { _page->clickedAnswer(i); }, _session.clock()));
      _boxes.push_back(box);
      _optionIndex.push_back(i);
      row->pack_start(*box, true, true);
      if (_ttsOn) row->pack_start(*_ttsButton(option.text), false, false);
      options->pack_start(*row, false, false);
    }
    body->pack_start(*options, false, false);
    // A phone-sized window that is wider than high has little height to spare: the margin above
    // the button shrinks to 10 and the arrows move in beside it.
    const bool phoneLandscape = isPhoneSized(_width, _height) && _width > _height;
    auto* buttonRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    buttonRow->set_margin_top(phoneLandscape ? 10 : 18);
    buttonRow->set_margin_start(20);
    buttonRow->set_margin_end(20);
    _reveal = Gtk::manage(new Gtk::Button());
    _reveal->get_style_context()->add_class("qs-reveal");
    _revealLabel = Gtk::manage(new Gtk::Label());
    _reveal->add(*_revealLabel);
    _reveal->set_hexpand(true);
    _reveal->signal_clicked().connect([this] { _page->revealClicked(); });
    if (phoneLandscape) buttonRow->pack_start(*_previousButton(), false, false);
    buttonRow->pack_start(*_reveal, true, true);
    if (phoneLandscape) buttonRow->pack_start(*_nextButton(), false, false);
    body->pack_start(*buttonRow, false, false);
    auto* gap = Gtk::manage(new Gtk::Box());
    gap->set_size_request(-1, 14 + 18);
    body->pack_start(*gap, false, false);
    const auto& hint = _page->content()->hint;
    // The box starts at opacity 0 even if the page is already revealed; the refresh() at the end
    // of the constructor decides whether it appears.
    if (hint && !preview && _session.provider().isFeatureEnabled(provider::features::explanations)) {
      _explanation = Gtk::manage(new InfoBox(*hint));
      _explanation->set_margin_start(20);
      _explanation->set_margin_end(20);
      _explanation->set_opacity(0);
      body->pack_start(*_explanation, false, false);
    }
    auto* tail = Gtk::manage(new Gtk::Box());
    tail->set_size_request(-1, 16);
    body->pack_start(*tail, false, false);
    return body;
  }

  // The question's picture: the one decoded ahead when it is this one, else a new one.
  ui::SimpleNetworkImage* _pictureImage(Context& context) {
    const auto& question = *_page->question().question;
    ui::SimpleNetworkImage* image = nullptr;
    // The caller must have checked question.image, whose address is read here untested. The
    // prefetched view may be showing either address of an alternating picture, so both count as a
    // match, while an empty address matches nothing. release() gives up the unique ownership,
    // because from then on the container owns the managed widget.
    if (context.prefetched && context.prefetched->currentAddress().size() &&
        (context.prefetched->currentAddress() == question.image->url ||
         (question.imageAlternating && context.prefetched->currentAddress() == question.imageAlternating->url))) {
      image = Gtk::manage(context.prefetched.release());
    } else {
      image = Gtk::manage(new ui::SimpleNetworkImage(question.image->url, pictureOptions(question, _session.clock())));
    }
    _image = image;
    return image;
  }

  // Without a picture, a card of the same size takes its place, so the question beside it keeps
  // its position. With one, the frame becomes a button only if a fullscreen callback was given.
  Gtk::Widget* _picture(Context& context, int width, int height) {
    const auto& question = *_page->question().question;
    if (!question.image) {
      auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
      card->get_style_context()->add_class("qs-picture-card");
      card->set_size_request(width, height);
      card->set_halign(Gtk::ALIGN_CENTER);
      card->pack_start(*makeQuestionNoPictureIndicator(), true, false);
      return card;
    }
    auto* frame = framed(_pictureImage(context), width, height);
    if (!context.onFullscreenPicture) return frame;
    auto open = context.onFullscreenPicture;
    auto* well = Gtk::manage(new ui::SemanticInkWell(
        frame, ui::InkWell{[this, open] {
                             if (open) open(*_page->question().question);
                           },
                           {}, 16},
        intl::intl("Bild vergrößern"), std::nullopt, _session.clock()));
    well->set_halign(Gtk::ALIGN_CENTER);
    _pictureButton = well;
    return well;
  }

  // Builds the widget tree for the layout and stores the pointers that refresh() works with. For
  // the calculations the width is at least 320 and the height below the app bar at least 240, so a
  // tiny window does not lead to negative picture sizes.
  void _build(Context& context, const models::V2Language& language) {
    _width = context.width;
    _height = context.height;
    const double aspect = 945.0 / 630.0;
    const int w = std::max(context.width, 320);
    const int h = std::max(context.height - tavik::SimpleAppBar::kHeight, 240);
    // The two picture layouts scroll their question.
    Gtk::ScrolledWindow* scroller = nullptr;
    if (context.layout == QuestionLayout::pictureAndQuestion || context.layout == QuestionLayout::twoColumn) {
      scroller = Gtk::manage(new Gtk::ScrolledWindow());
      scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
      scroller->set_vexpand(true);
    }
    switch (context.layout) {
      case QuestionLayout::official: {
        // The official view brings its own picture and exit button and takes over the prefetched
        // picture, so none of this class's body is built.
        _official = Gtk::manage(new OfficialExamView(OfficialExamViewInputs{_session, *_page, context.width, context.height,
                                                                            context.onOfficialExit, context.onPictureDialog,
                                                                            std::move(context.prefetched)}));
        pack_start(*_official, true, true);
        break;
      }
      case QuestionLayout::panel: {
        // The picture behind a panel that slides up and holds the question.
        const auto& image = _page->question().question->image;
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        auto* grip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        // In exams empty places stand where the buttons are.
        if (!_session.isExam()) {
          grip->pack_start(*_previousButton(), false, false);
          grip->pack_end(*_nextButton(), false, false);
        }
        grip->set_center_widget(*Gtk::manage(new ScrollUpSheetSlider()));
        content->pack_start(*grip, false, false);
        content->pack_start(*_body(language, true), false, false);
        QuestionPanelLayout::Parts parts;
        // The image may be null here: the aspect helper gets that null, and the panel receives an
        // indicator instead of a picture.
        parts.aspect = panelPictureAspect(image.get());
        parts.content = content;
        if (image) parts.picture = _pictureImage(context);
        else parts.placeholder = makeQuestionNoPictureIndicator();
        _panel = Gtk::manage(new QuestionPanelLayout(parts, context.animations, _session.clock()));
        _pictureButton = _panel->pictureButton();
        pack_start(*_panel, true, true);
        break;
      }
      case QuestionLayout::twoColumn: {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        auto* left = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        // The left column takes two fifths of the width and the picture 24 pixels less: a width of
        // 1200 gives a column of 480 and a picture of 456 by 304.
        const int pictureWidth = w * 2 / 5 - 24;
        left->set_margin_start(8);
        left->set_margin_top(8);
        left->pack_start(*_picture(context, pictureWidth, static_cast<int>(pictureWidth / aspect)), false, false);
        left->pack_start(*_header(language), false, false);
        // The two columns scroll separately, so reading down a long explanation on the right
        // leaves picture and question in view.
        auto* leftScroll = Gtk::manage(new Gtk::ScrolledWindow());
        leftScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        leftScroll->set_size_request(w * 2 / 5, -1);
        leftScroll->add(*left);
        row->pack_start(*leftScroll, false, true);
        auto* right = _body(language, false);
        right->set_margin_top(16);
        scroller->add(*right);
        scroller->set_hexpand(true);
        row->pack_start(*scroller, true, true);
        pack_start(*row, true, true);
        break;
      }
      case QuestionLayout::pictureAndQuestion: {
        // Stacked, w at 800 and h at 1000 give a body of 700 and a picture of 630 by 420, limited
        // by 42 percent of the height. Side by side, 1400 by 800 gives a body of 700 and a picture
        // of 636 by 424, because there the width left over is the tighter limit.
        const int bodyWidth = std::min(700, context.stacked ? w - 32 : w / 2);
        int pictureWidth, pictureHeight;
        if (context.stacked) {
          pictureWidth = std::min(w - 32, static_cast<int>(h * 0.42 * aspect));
        } else {
          pictureWidth = std::min(w - bodyWidth - 64, static_cast<int>((h - 32) * aspect));
        }
        pictureHeight = static_cast<int>(pictureWidth / aspect);
        auto* arrangement = Gtk::manage(new Gtk::Box(context.stacked ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL, 0));
        arrangement->set_halign(Gtk::ALIGN_CENTER);
        auto* picture = _picture(context, pictureWidth, pictureHeight);
        picture->set_margin_top(16);
        picture->set_margin_bottom(16);
        picture->set_margin_start(16);
        picture->set_margin_end(16);
        picture->set_valign(Gtk::ALIGN_START);
        arrangement->pack_start(*picture, false, false);
        // Scales the gap of 16 pixels with the window, from 8 up to 32. At a width of 1400 it
        // comes to 21.
        const double f = std::clamp(w / 1024.0, 0.5, 2.0);
        auto* gap = Gtk::manage(new Gtk::Box());
        gap->set_size_request(static_cast<int>(16 * f), static_cast<int>(16 * f));
        arrangement->pack_start(*gap, false, false);
        auto* body = _body(language, true);
        body->set_size_request(bodyWidth, -1);
        body->set_margin_top(16);
        arrangement->pack_start(*body, false, false);
        scroller->add(*arrangement);
        pack_start(*scroller, true, true);
        break;
      }
    }
  }

  QuestionSessionController& _session;
  // A pointer and not a reference, because attach() changes it when a view built ahead becomes
  // current.
  QuestionPage* _page;
  Gtk::DrawingArea _anchor;
  bool _symbols, _animations, _ttsOn;
  int _width = 0, _height = 0;
  std::vector<QuestionAnswerBox*> _boxes;
  std::vector<std::size_t> _optionIndex;
  std::vector<std::pair<std::string, PlayAudioIconButton*>> _ttsButtons;
  // This and the widget pointers below refer to children owned by the widget tree. They stay null
  // when the layout or the question gives no reason to build them.
  Gtk::Button* _reveal = nullptr;
  Gtk::Label* _revealLabel = nullptr;
  Gtk::Widget* _explanation = nullptr;
  bool _explanationShown = false;
  ui::SimpleNetworkImage* _image = nullptr;
  Gtk::Widget* _pictureButton = nullptr;
  OfficialExamView* _official = nullptr;
  QuestionPanelLayout* _panel = nullptr;
  async::MonotonicTime _fadeStart{};
  guint _fadeTick = 0;
};

// ---------------------------------------------------------------- the screen

QuestionSessionScreen::QuestionSessionScreen(QuestionSessionInputs inputs, Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _options(std::move(options)) {
  // The order in this constructor matters. The controller comes before the chrome, because the app
  // bar reads its questions and clock, and start() comes last, when the listeners are in place for
  // the changes it brings.
  installQuestionPageStyle();
  get_style_context()->add_class("tavik-scaffold");
  // The controller keeps a bare pointer to the random source, so _ownRandom holds one for it when
  // the caller gave none.
  if (!_options.random) {
    _ownRandom = std::make_unique<randomness::SeededRandomSource>(randomness::SeededRandomSource::fromEntropy());
    _options.random = _ownRandom.get();
  }
  QuestionSessionController::Dependencies deps;
  deps.provider = _options.provider ? _options.provider : &provider::ApiProvider::instance();
  deps.clock = _options.clock ? _options.clock : &async::defaultClock();
  deps.random = _options.random;
  deps.audioPlayers = _options.audioPlayers ? _options.audioPlayers : AudioPlayerFactory(&makeMpvPlayer);
  deps.ttsSpeed = [] { return questionScreenTtsSpeedProvider().state(); };
  _controller = std::make_unique<QuestionSessionController>(std::move(inputs), std::move(deps));
  // The controller's work may report back when the screen is gone, so each callback that touches
  // the screen asks this guard first.
  auto alive = _liveness.guard();
  _controller->onShowResult = [this, alive](SessionResult result) {
    if (alive) _showResult(std::move(result));
  };
  _controller->onTimeExpired = [this, alive] {
    if (alive) _showTimeExpired();
  };
  _controller->onFailure = [](std::exception_ptr failure) { network::DialogExtension::handle(failure); };
  _controller->onReturnToFirstRoute = [this, alive] {
    if (!alive) return;
    // The exam computer's home; the pops leave this screen's page.
    if (auto* navigator = toolkit::Navigator::of(*this))
      while (navigator->canPop()) navigator->pop();
  };

  _fontScale = Gtk::CssProvider::create();
  // One step above the rules of installQuestionPageStyle, so these sizes win. The sheet applies to
  // the whole display but belongs to this screen, which is why the destructor has to take it off
  // again.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), _fontScale, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  _applyFontScale();

  _pageHolder.set_vexpand(true);
  _pages.set_vexpand(true);
  _pageHolder.pack_start(_pages, true, true);
  _official = frame::isOfficialLayout(frame::desktopLayoutOptionsProvider().state(), _controller->mode());
  _buildChrome();

  // The sources are heard separately to keep updates small: a clock tick sets one label and a font
  // change restyles, while read-aloud and symbols change how a page is built and need a rebuild.
  _changes = _controller->addListener([this] { _onControllerChanged(); });
  _ticks = _controller->clockTicks.addListener([this] { _clockLabel.set_text(_controller->remainingTime()); });
  _fontSize = questionScreenFontSizeProvider().addListener([this] { _applyFontScale(); });
  _tts = questionScreenTtsProvider().addListener([this] { _rebuildPage(); });
  _symbols = questionScreenSymbolPreferenceProvider().addListener([this] { _rebuildPage(); });
  // A change needs no action here. _viewKey() reads the value when the next view is built, and
  // views built ahead with the old value no longer match.
  _animation = questionScreenAnimationProvider().addListener([this] {});
  _layoutOption = frame::desktopLayoutOptionsProvider().addListener([this] { _onLayoutOptionChanged(); });
  _focusMode = questionScreenFocusModeProvider().addListener([this] { _applySystemUiMode(); });
  show_all();
  _controller->start();
}

QuestionSessionScreen::~QuestionSessionScreen() {
  // Signals go first: the key handler and the paint callback capture this, and the window they
  // hang on can outlive the screen.
  _keys.disconnect();
  _framePainted.disconnect();
  // The app bar (and the bookmark in it) may already be gone: a window that closes destroys its
  // children before the screen's own destructor runs. The bookmark is owned by its slot; only the
  // page view is ours.
  delete _pageView;
  // Views hold a reference to the controller, so they are freed here while it still exists.
  _ahead.clear();
  // Normally already done when the screen left its window.
  if (_madeFullscreen && _fullscreenWindow) _fullscreenWindow->unfullscreen();
  Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), _fontScale);
}

Gtk::Button* QuestionSessionScreen::revealButton() const { return _pageView ? _pageView->revealButton() : nullptr; }
// The official layout keeps its picture in its own view, so that view is asked first. The result
// is null before the first page view is built or when the question has no picture.
ui::SimpleNetworkImage* QuestionSessionScreen::currentPicture() const {
  if (!_pageView) return nullptr;
  if (auto* official = _pageView->official()) return official->picture();
  return _pageView->picture();
}
std::vector<PlayAudioIconButton*> QuestionSessionScreen::readAloudButtons() const {
  return _pageView ? _pageView->readAloudButtons() : std::vector<PlayAudioIconButton*>{};
}
bool QuestionSessionScreen::explanationVisible() const { return _pageView && _pageView->explanationVisible(); }

void QuestionSessionScreen::_applyFontScale() {
  const double f = questionScreenFontSizeProvider().state();
  // Text grows with windows wider than 1024, up to 1.4 times, and does not shrink in narrower
  // ones. At 1280 the factor is 1.25, so a question at font setting 1 gets 22.5 pixels. Before the
  // first allocation _width is 0 and 1024 is assumed.
  const double w = std::clamp((_width > 0 ? _width : 1024) / 1024.0, 1.0, 1.4);
  char css[512];
  std::snprintf(css, sizeof css,
                ".qs-question { font-size: %.1fpx; font-weight: 500; }\n"
                ".qs-translation { font-size: %.1fpx; font-weight: 400; }\n"
                ".qs-number { font-size: %.1fpx; font-weight: 500; }\n"
                ".qs-answer-text { font-size: %.1fpx; }\n"
                ".qs-answer-translation { font-size: %.1fpx; }\n"
                ".qs-reveal label { font-size: %.1fpx; }\n",
                18 * f * w, 18 * f * w, 14 * f * w, 14 * f * w, 12 * f * w, 18 * f * w);
  _fontScale->load_from_data(css);
}

namespace {
// One prompt for the whole process, empty until setExamPasswordPrompt fills it. _officialExit
// works on a copy, so replacing the prompt does not disturb one that is already open.
ExamPasswordPrompt& installedPasswordPrompt() {
  static ExamPasswordPrompt prompt;
  return prompt;
}
}  // namespace

void QuestionSessionScreen::setExamPasswordPrompt(ExamPasswordPrompt prompt) { installedPasswordPrompt() = std::move(prompt); }

OfficialExamView* QuestionSessionScreen::officialView() const { return _pageView ? _pageView->official() : nullptr; }

Gtk::Widget* QuestionSessionScreen::pictureButton() const {
  if (!_pageView) return nullptr;
  if (auto* official = _pageView->official()) return official->pictureButton();
  return _pageView->pictureButton();
}

// The screen's frame: its light theme while the official layout applies, the app bar (none in
// the official exam) and the page. Built again when the layout option changes the layout.
void QuestionSessionScreen::_buildChrome() {
  // Both members are reused in the new frame, and a widget can have only one parent, so they leave
  // the old frame before it is removed.
  if (auto* parent = _pageHolder.get_parent()) static_cast<Gtk::Container*>(parent)->remove(_pageHolder);
  if (auto* parent = _clockLabel.get_parent()) static_cast<Gtk::Container*>(parent)->remove(_clockLabel);
  if (_frame) remove(*_frame);  // managed: goes with its app bar
  // These all lived inside the old frame; without the reset _refreshChrome would touch destroyed
  // widgets. In officialExam mode there is no app bar, and the app bar's pointers stay null.
  _frame = nullptr;
  _appBar = nullptr;
  _dots = nullptr;
  _limitWarning = nullptr;
  _savedSlot = nullptr;
  _savedButton = nullptr;
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  if (_controller->mode() != QuestionScreenMode::officialExam) _buildAppBar(*column);
  column->pack_start(_pageHolder, true, true);
  // Covers the screen while an exam computer's exam is being cancelled.
  _loadable = Gtk::manage(new ui::Loadable(column, _controller->cancelling()));
  tavik::BasicLayoutOptions layout;
  layout.overlayStyle = tavik::SystemUiOverlayStyle{};
  layout.overlayStyle->statusBarIconBrightness = frame::Brightness::dark;
  layout.brightness = frame::Brightness::light;
  layout.orientations = std::vector<tavik::DeviceOrientation>{
      tavik::DeviceOrientation::portraitUp, tavik::DeviceOrientation::landscapeLeft, tavik::DeviceOrientation::landscapeRight};
  if (_official) layout.themeMode = tavik::ThemeMode::light;
  auto* wrapper = Gtk::manage(new tavik::BasicLayout(_loadable, layout, _controller->provider(),
                                                     frame::themeUseWhitelabelPreferenceProvider()));
  _frame = wrapper;
  pack_start(*wrapper, true, true);
  wrapper->show_all();
}

void QuestionSessionScreen::_onLayoutOptionChanged() {
  const bool official = frame::isOfficialLayout(frame::desktopLayoutOptionsProvider().state(), _controller->mode());
  if (official == _official) return;
  _official = official;
  // The menu goes first: the dialog layer gives the focus back to the control that opened it,
  // and the rebuild replaces that control.
  _closeMenu();
  _buildChrome();
  // _viewKey() reads _layout, so it has to be set before the page is rebuilt.
  _layout = _official ? QuestionLayout::official : chooseLayout(_width, _height);
  _rebuildPage();
  // Fills the new app bar even if _rebuildPage returned early, as it does while the size is
  // unknown.
  _refreshChrome();
}

void QuestionSessionScreen::_buildAppBar(Gtk::Box& column) {
  tavik::SimpleAppBarOptions options;
  options.centerTitle = true;
  if (_controller->isExam()) {
    _clockLabel.set_text(_controller->remainingTime());
    _clockLabel.get_style_context()->add_class("qs-clock");
    options.title = &_clockLabel;
  } else {
    const auto& answers = _controller->answers();
    _dots = Gtk::manage(new PageDots(static_cast<int>(_controller->questions().size()),
                                     [&answers](int index) { return answerColor(answers[static_cast<std::size_t>(index)].state); }));
    _dots->set_margin_top(5);
    _dots->set_margin_bottom(5);
    options.title = _dots;
  }
  _limitWarning = Gtk::manage(new Gtk::Button());
  _limitWarning->set_relief(Gtk::RELIEF_NONE);
  _limitWarning->set_image_from_icon_name("dialog-warning-symbolic");
  _limitWarning->get_style_context()->add_class("qs-limit");
  _limitWarning->set_tooltip_text(intl::intl("Warum steigt die Frage nicht auf?"));
  _limitWarning->set_margin_end(32);
  toolkit::setAccessibleName(*_limitWarning, intl::intl("Warum steigt die Frage nicht auf?"));
  // show_all() runs over the screen and its frame and would otherwise bring up the warning on
  // every question. _refreshChrome alone decides when it shows.
  _limitWarning->set_no_show_all(true);
  _limitWarning->signal_clicked().connect([this] {
    async::spawn(tavik::infoDialog(
        *this,
        intl::intl("Du hast diese Frage zuletzt häufig beantwortet. Eine Frage kann innerhalb von 3 Tagen nur zwei Fächer "
                   "aufsteigen, damit du nicht sofort alles in das oberste Fach bringst. Lern für dein Gedächtnis am besten "
                   "ein paar andere Fragen 😉"),
        intl::intl("Info")));
  });
  options.actions.push_back(_limitWarning);
  // The bookmark of the current question; refilled when the page changes.
  _savedSlot = Gtk::manage(new Gtk::Box());
  options.actions.push_back(_savedSlot);
  auto action = [this](const char* icon, const std::string& tooltip, std::function<void()> open) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_image_from_icon_name(icon);
    button->set_tooltip_text(tooltip);
    toolkit::setAccessibleName(*button, tooltip);
    button->signal_clicked().connect(std::move(open));
    return button;
  };
  // The official layout leaves out theme, read-aloud and font size. The layout menu depends on the
  // mode tavikExam and not on the layout, so it is still there to switch back from the official
  // view.
  if (!_official) {
    options.actions.push_back(action("weather-clear-symbolic", intl::intl("Farbschema"), [this] { openThemeMenu(); }));
    options.actions.push_back(action("audio-volume-high-symbolic", intl::intl("Vorlesen"), [this] { openReadAloudMenu(); }));
    options.actions.push_back(action("font-select-symbolic", intl::intl("Schriftgröße"), [this] { openFontSizeMenu(); }));
  }
  if (_controller->mode() == QuestionScreenMode::tavikExam)
    options.actions.push_back(action("view-dual-symbolic", intl::intl("Layout"), [this] { openLayoutMenu(); }));
  options.closeAction = [this] { showExitDialog(); };
  auto* bar = Gtk::manage(new tavik::SimpleAppBar(options));
  _appBar = bar;
  column.pack_start(*bar, false, false);
}

void QuestionSessionScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  // The window's size decides the layout; a change of layout rebuilds the page, nothing else does.
  Gtk::Widget* top = get_toplevel();
  // get_toplevel() returns the topmost widget even outside a window, hence the second test. In
  // that case the screen's own allocation has to do.
  const int width = top && top->get_is_toplevel() ? top->get_allocated_width() : allocation.get_width();
  const int height = top && top->get_is_toplevel() ? top->get_allocated_height() : allocation.get_height();
  const QuestionLayout layout = _official ? QuestionLayout::official : chooseLayout(width, height);
  const bool stacked = stackPictureAndQuestion(width, height);
  // The test for a missing view is how the first page gets built: until an allocation has set
  // _width, _rebuildPage returns without doing anything.
  const bool changed = layout != _layout || stacked != _stacked || !_pageView ||
                       (std::abs(width - _width) > 24 || std::abs(height - _height) > 24);
  _width = width;
  _height = height;
  _layout = layout;
  _stacked = stacked;
  if (changed) {
    // Deferred to idle, because swapping children while GTK is allocating them would change the
    // tree under the running layout. The guard covers a screen destroyed in between.
    Glib::signal_idle().connect_once([this, alive = _liveness.guard()] {
      if (!alive) return;
      _applyFontScale();
      _rebuildPage();
    });
  }
}

void QuestionSessionScreen::on_hierarchy_changed(Gtk::Widget* previous) {
  Gtk::Box::on_hierarchy_changed(previous);
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (window == _toplevel) return;
  // The handler has to leave the old window, or that window's keys would still arrive here after
  // the screen has moved.
  _keys.disconnect();
  _toplevel = window;
  // Before the window hands the key to the focused control, so that the shortcuts hold wherever
  // the focus is.
  if (window) _keys = window->signal_key_press_event().connect([this](GdkEventKey* event) { return _onKey(event); }, false);
  _applySystemUiMode();
}

void QuestionSessionScreen::_applySystemUiMode() {
  // Only the window the screen is in follows the focus mode; one that leaves it is given back
  // as it was (it stays full-screen when something else made it so).
  const bool immersive = _toplevel && questionScreenFocusModeProvider().state();
  _systemUiMode = immersive ? SystemUiMode::immersiveSticky : SystemUiMode::edgeToEdge;
  // The screen has moved to another window or out of all windows. The old one is restored first,
  // so the steps below begin with no full-screen state outstanding.
  if (_madeFullscreen && _fullscreenWindow && _fullscreenWindow != _toplevel) {
    _fullscreenWindow->unfullscreen();
    _madeFullscreen = false;
  }
  if (immersive && !_madeFullscreen) {
    // A window that is not realized has no GDK window and counts as not full-screen. One that is
    // already full-screen is left alone and _madeFullscreen stays false, so ending the focus mode
    // does not undo a state that something else set.
    const auto* gdk = _toplevel->get_window() ? _toplevel->get_window()->gobj() : nullptr;
    const bool already = gdk && (gdk_window_get_state(const_cast<GdkWindow*>(gdk)) & GDK_WINDOW_STATE_FULLSCREEN);
    if (!already) {
      _toplevel->fullscreen();
      _madeFullscreen = true;
      _fullscreenWindow = _toplevel;
    }
  } else if (!immersive && _madeFullscreen && _fullscreenWindow) {
    _fullscreenWindow->unfullscreen();
    _madeFullscreen = false;
  }
}

// Returning false passes the key on to the focused widget, true ends it here. Keys are left alone
// while the screen is not mapped, after the result, while a dialog is open and with Control or Alt
// held.
bool QuestionSessionScreen::_onKey(GdkEventKey* event) {
  if (!get_mapped() || _controller->resultShown() || _controller->questions().empty()) return false;
  if (auto* host = toolkit::OverlayHost::of(*this); host && host->openDialogs() > 0) return false;
  if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return false;
  // Handled before the creatingSession test, so leaving is possible while the session is still
  // being opened, but answering is not.
  if (event->keyval == GDK_KEY_Escape) {
    // On the exam computer the back key is no way round the exam password.
    if (_controller->mode() == QuestionScreenMode::officialExam) _officialExit();
    else showExitDialog();
    return true;
  }
  if (_controller->creatingSession()) return false;
  using Key = QuestionPage::Key;
  std::optional<Key> key;
  switch (event->keyval) {
    case GDK_KEY_1: case GDK_KEY_KP_1: case GDK_KEY_a: case GDK_KEY_A: key = Key::option1; break;
    case GDK_KEY_2: case GDK_KEY_KP_2: case GDK_KEY_b: case GDK_KEY_B: key = Key::option2; break;
    case GDK_KEY_3: case GDK_KEY_KP_3: case GDK_KEY_c: case GDK_KEY_C: key = Key::option3; break;
    case GDK_KEY_4: case GDK_KEY_KP_4: case GDK_KEY_d: case GDK_KEY_D: key = Key::option4; break;
    case GDK_KEY_Left: key = Key::left; break;
    case GDK_KEY_Right: key = Key::right; break;
    case GDK_KEY_space: case GDK_KEY_Return: case GDK_KEY_KP_Enter: {
      // A focused control other than the reveal button keeps its own activation (full keyboard use).
      Gtk::Widget* focus = _toplevel ? _toplevel->get_focus() : nullptr;
      // Space and Enter confirm the answer unless another button of this screen has the focus; a
      // focused read-aloud button, for example, gets the key itself. The reveal button is excepted
      // because it leads to the same action, and focus outside this screen does not count.
      const bool ownButton = focus && (GTK_IS_BUTTON(focus->gobj()) || dynamic_cast<ui::SimpleInkWell*>(focus)) &&
                             !(_pageView && focus == static_cast<Gtk::Widget*>(_pageView->revealButton()));
      if (ownButton && focus->is_ancestor(*this)) return false;
      key = Key::confirm;
      break;
    }
    default: return false;
  }
  // The key counts as handled even if the page ignores it, as with option 4 of a question that has
  // three.
  _controller->page().key(*key);
  return true;
}

void QuestionSessionScreen::_onControllerChanged() {
  // Comes ahead of the early return below, so the cover still follows the controller after the
  // session has been left.
  if (_loadable && _loadable->loading() != _controller->cancelling()) _loadable->setLoading(_controller->cancelling());
  if (_controller->left() || _controller->questions().empty()) return;
  // Pages are told apart by address: the controller makes a new page object when it moves, and
  // that calls for another view. The same object means its state changed, for which a refresh in
  // place is enough.
  if (&_controller->page() != _shownPage) {
    _showCurrentPage();
  } else if (_pageView) {
    _pageView->refresh();
  }
  _refreshChrome();
}

void QuestionSessionScreen::_refreshChrome() {
  if (_controller->questions().empty()) return;
  if (_dots) {
    _dots->setPosition(double(_controller->currentIndex()));
    _dots->refresh();
    toolkit::setAccessibleName(*_dots, intl::intl("Frage {current} von {total}",
                                                  {{"current", std::to_string(_controller->currentIndex() + 1)},
                                                   {"total", std::to_string(_controller->questions().size())}}));
  }
  if (_limitWarning) {
    const auto& question = *_controller->page().question().question;
    // Asked again on each refresh, because answering the question on screen can change the result.
    _limitWarning->set_visible(_controller->provider().questionCalculator.reachedLimitForQuestionInPeriod(question.id));
  }
  if (_savedSlot) {
    const auto& question = _controller->page().question().question;
    if (!_savedButton || _savedButton->shownQuestion()->id != question->id) {
      // Removing a managed child destroys it.
      if (_savedButton) _savedSlot->remove(*_savedButton);
      _savedButton = Gtk::manage(new SavedQuestionIconButton(question, _controller->provider(), _controller->clock()));
      _savedSlot->pack_start(*_savedButton, false, false);
      _savedButton->show_all();
    }
  }
  // Answers wait until the session record is opened. The app bar lies outside the holder and stays
  // usable.
  _pageHolder.set_sensitive(!_controller->creatingSession());
}

// A view built ahead of its page, with the state its question had then.
struct QuestionSessionScreen::AheadPage {
  // A page object separate from the controller's current one. It is freed when the view is
  // attached to the live page.
  std::unique_ptr<QuestionPage> page;
  std::unique_ptr<QuestionPageView> view;  // goes first: it refers to the page
  ViewKey key{};
};

// Gathers what shapes a view apart from its question. A new setting that changes how pages are
// built belongs in the key, or a page built ahead would still show the old setting. Width and
// height are compared exactly, so even a small resize costs the views built ahead.
QuestionSessionScreen::ViewKey QuestionSessionScreen::_viewKey() const {
  const bool ttsAllowed = !ttsLocked(_controller->mode() == QuestionScreenMode::tavikExam,
                                     _controller->provider().student && _controller->provider().student->examWithVoiceAssistant);
  return ViewKey{_layout,
                 _stacked,
                 _width,
                 _height,
                 questionScreenTtsProvider().state() && ttsAllowed,
                 questionScreenSymbolPreferenceProvider().state(),
                 questionScreenAnimationProvider().state()};
}

// The view returned is not managed, so the caller owns it and has to keep it as _pageView or in an
// AheadPage.
QuestionPageView* QuestionSessionScreen::_newView(QuestionPage& page, std::unique_ptr<ui::SimpleNetworkImage> prefetched) {
  const ViewKey key = _viewKey();
  QuestionPageView::Context context{*_controller,
                                    page,
                                    key.layout,
                                    key.stacked,
                                    key.width,
                                    key.height,
                                    std::move(prefetched),
                                    key.tts,
                                    key.symbols,
                                    key.animations,
                                    [this](const models::V2Question& q) { _openFullscreenPicture(q); },
                                    [this](const models::V2Question& q) { _openPictureDialog(q); },
                                    nullptr};
  // The officialExam mode has no app bar to close from, so its view needs an exit button.
  // tavikExam keeps its bar in the official layout and gets none.
  if (_controller->mode() == QuestionScreenMode::officialExam) context.onOfficialExit = [this] { _officialExit(); };
  return new QuestionPageView(std::move(context));
}

// Also accepts a view that already lies behind the others, which is how a page built ahead comes
// up. The focus moves to the new anchor because it may have been on a control of the view just
// deleted.
void QuestionSessionScreen::_setFront(QuestionPageView* view, const QuestionPage& page) {
  if (!_pages.contains(*view)) {
    _pages.addBehind(*view);
    view->show_all();
  }
  _pages.setFront(*view);
  // The page before goes once the new one is in front, so no frame shows an empty place.
  if (_pageView && _pageView != view) delete _pageView;
  _pageView = view;
  _shownPage = &page;
  view->focusAnchor().grab_focus();
}

void QuestionSessionScreen::_rebuildPage() {
  if (_controller->resultShown() || _controller->questions().empty() || _width == 0) return;
  // Built for the old layout or settings.
  _ahead.clear();
  _buildFront();
}

void QuestionSessionScreen::_buildFront() {
  QuestionPage& page = _controller->page();
  std::unique_ptr<ui::SimpleNetworkImage> prefetched;
  const auto& question = *page.question().question;
  // The prefetched picture is used only if its address belongs to this question. After a move to
  // some other page it does not, and it is dropped together with its address below.
  if (_nextPicture && question.image && _nextPictureAddress == question.image->url) prefetched = std::move(_nextPicture);
  _nextPicture.reset();
  _nextPictureAddress.clear();
  _setFront(_newView(page, std::move(prefetched)), page);
  ++_pageBuilds;
  _refreshChrome();
  _prefetchNext();
  _planAhead();
}

void QuestionSessionScreen::_showCurrentPage() {
  if (_controller->resultShown() || _controller->questions().empty() || _width == 0) return;
  QuestionPage& page = _controller->page();
  auto found = _ahead.find(page.index());
  // Finding nothing is normal, for instance on the second page of an exam: index 0 has index 2
  // built ahead, so index 1 comes from _buildFront with its prefetched picture.
  if (found == _ahead.end() || found->second->key != _viewKey()) {
    _buildFront();
    return;
  }
  std::unique_ptr<AheadPage> ahead = std::move(found->second);
  _ahead.erase(found);
  QuestionPageView* view = ahead->view.release();
  // From now on the view shows the live page, whose answer time started as it became current.
  view->attach(page);
  // Has to follow attach(), because until then the view refers to the page freed here.
  ahead.reset();
  // The view was built with the state its question had earlier, so it catches up before it is
  // shown.
  view->refresh();
  // Its picture was decoded with the view.
  _nextPicture.reset();
  _nextPictureAddress.clear();
  _setFront(view, page);
  _refreshChrome();
  _prefetchNext();
  _planAhead();
}

std::size_t QuestionSessionScreen::_aheadReach() const {
  // An exam builds the page two ahead (the next one was built two pages ago); training builds the
  // next page while the student reads this one, so that the key that turns to it only shows it.
  return _controller->isExam() ? 2 : 1;
}

void QuestionSessionScreen::_planAhead() {
  if (!_options.pagesAhead || _controller->resultShown()) {
    _ahead.clear();
    return;
  }
  const std::size_t current = _controller->currentIndex();
  const std::size_t reach = _aheadReach();
  const ViewKey key = _viewKey();
  // The pages after this one up to the reach stay; others go.
  for (auto it = _ahead.begin(); it != _ahead.end();) {
    // On index 4, training may keep only index 5, while an exam may keep 5 and 6.
    if (it->first <= current || it->first > current + reach || it->second->key != key) it = _ahead.erase(it);
    else ++it;
  }
  const std::size_t target = current + reach;
  // A build already pending is enough even if the page is turned meanwhile, since it works out its
  // target when it runs.
  if (target >= _controller->questions().size() || _ahead.count(target) || _aheadPlanned) return;
  _aheadPlanned = true;
  auto build = [this, alive = _liveness.guard()] {
    if (!alive) return;
    _aheadPlanned = false;
    if (_controller->resultShown() || !_pageView) return;
    // Computed afresh because pages may have been turned since the planning, which could leave the
    // earlier target behind the current page.
    const std::size_t wanted = _controller->currentIndex() + _aheadReach();
    if (wanted < _controller->questions().size() && !_ahead.count(wanted)) _buildAhead(wanted);
  };
  // After the frame that shows the current page, so that page waits for nothing: an idle source
  // alone may run while the frame clock still waits for the frame's time. One added while the
  // frame paints runs once that frame is done.
  auto clock = get_frame_clock();
  // Without a frame clock the screen is not realized, and there is no paint to wait for.
  if (!clock) {
    Glib::signal_idle().connect_once(build);
    return;
  }
  _framePainted.disconnect();
  // The handler disconnects itself on its first call; otherwise each painted frame would queue
  // another build.
  _framePainted = clock->signal_paint().connect([this, build] {
    _framePainted.disconnect();
    Glib::signal_idle().connect_once(build);
  });
}

void QuestionSessionScreen::_buildAhead(std::size_t index) {
  auto ahead = std::make_unique<AheadPage>();
  const bool answered = _controller->answers()[index].state != AnswerState::notAnswered;
  ahead->page = std::make_unique<QuestionPage>(*_controller, index, answered,
                                               _controller->mode() == QuestionScreenMode::tavikCorrectPreview);
  ahead->view.reset(_newView(*ahead->page, nullptr));
  ahead->key = _viewKey();
  // Behind the current page: laid out at its size, never drawn, never given input or the focus.
  _pages.addBehind(*ahead->view);
  ahead->view->show_all();
  _ahead.emplace(index, std::move(ahead));
}

std::vector<QuestionSessionScreen::PageAhead> QuestionSessionScreen::pagesAhead() const {
  std::vector<PageAhead> pages;
  for (const auto& [index, ahead] : _ahead) {
    const ui::SimpleNetworkImage* picture = ahead->view->official() ? ahead->view->official()->picture() : ahead->view->picture();
    pages.push_back({index, ahead->view.get(), picture});
  }
  return pages;
}

Gtk::Widget* QuestionSessionScreen::pageWidget() const { return _pageView; }

QuestionPanelLayout* QuestionSessionScreen::panelLayout() const { return _pageView ? _pageView->panel() : nullptr; }

void QuestionSessionScreen::_prefetchNext() {
  const std::size_t next = _controller->currentIndex() + 1;
  if (next >= _controller->questions().size()) return;
  // A view built ahead holds its picture already.
  if (_ahead.count(next)) return;
  const auto& question = *_controller->questions()[next].question;
  if (!question.image || question.image->url.empty()) return;
  // Made now and kept out of sight: the picture is fetched and decoded before its page shows,
  // and that page takes this very view.
  _nextPictureAddress = question.image->url;
  _nextPicture = std::make_unique<ui::SimpleNetworkImage>(question.image->url, pictureOptions(question, _controller->clock()));
}

void QuestionSessionScreen::_openFullscreenPicture(const models::V2Question& question) {
  if (!question.image) return;
  auto* navigator = toolkit::Navigator::of(*this);
  if (!navigator) {
    ui::Logger().debug("picture not opened large: the screen is not on a navigator");
    return;
  }
  tavik::DesktopFullscreenImageOptions view;
  view.url = question.image->url;
  if (question.imageAlternating) view.alternativeUrl = question.imageAlternating->url;
  if (question.image->width > 0) view.width = static_cast<int>(question.image->width);
  if (question.image->height > 0) view.height = static_cast<int>(question.image->height);
  if (_pageView && _controller->page().content()) view.title = _controller->page().content()->question;
  async::Clock& clock = _controller->clock();
  // The options are captured by value, so the route does not depend on the question passed in. The
  // clock is captured by reference and has to outlive the route.
  navigator->push(std::make_unique<ui::FadePageRoute>(
      [view, &clock] { return Gtk::manage(new tavik::DesktopFullscreenImageView(view, clock)); }));
}

void QuestionSessionScreen::_openPictureDialog(const models::V2Question& question) {
  auto* host = toolkit::OverlayHost::of(*this);
  if (!host || !question.image) return;
  ui::SimpleNetworkImageOptions options = pictureOptions(question, _controller->clock());
  auto* image = Gtk::manage(new ui::SimpleNetworkImage(question.image->url, options, _controller->clock()));
  // At most 90 % of the window's width, in the picture's proportions.
  const int width = static_cast<int>((_width > 0 ? _width : 1024) * 0.9);
  // Without usable dimensions the picture is taken as 3 to 2, which also avoids a division by
  // zero.
  const double aspect = question.image->width > 0 && question.image->height > 0
                            ? double(question.image->width) / double(question.image->height)
                            : 1.5;
  // In a window of 1000 by 800 a picture of 945 by 630 gets 900 by 600. One of 600 by 1200 would
  // come out 1800 high, so the height is capped at 720 and the width follows with 360.
  const int height = std::min(static_cast<int>(width / aspect), static_cast<int>((_height > 0 ? _height : 768) * 0.9));
  image->set_size_request(static_cast<int>(height * aspect), height);
  auto* well = Gtk::manage(new ui::SemanticInkWell(image, ui::InkWell{[host] { host->closeDialog(); }, {}, 0},
                                                   intl::intl("Bild schließen"), std::nullopt, _controller->clock()));
  well->show_all();
  host->showDialog(well, {true, intl::intl("Bild vergrößern")});
}

// The password is asked only on an activated exam computer whose settings demand it; other cases
// go straight to the exit dialog. A right password does not end the exam by itself, it just opens
// that dialog.
void QuestionSessionScreen::_officialExit() {
  const auto& computer = _controller->provider().examComputer;
  if (!frame::Exam::activated() || !computer || !computer->passwordPromptOnExamCancel) {
    showExitDialog();
    return;
  }
  ExamPasswordPrompt prompt = _options.examPasswordPrompt ? _options.examPasswordPrompt : installedPasswordPrompt();
  if (!prompt) {
    // The exam stays locked when nothing can check the password.
    ui::Logger().warning("exam not left: no password prompt installed");
    return;
  }
  auto alive = _liveness.guard();
  // The lambda captures nothing because a coroutine keeps its parameters across a suspension,
  // while captures would be gone with the temporary lambda. The screen may close during the wait
  // for the password, so alive is tested before self is used.
  async::spawn([](QuestionSessionScreen* self, ExamPasswordPrompt ask, async::LivenessGuard alive) -> async::Task<void> {
    const bool right = co_await ask(*self);
    if (alive && right) self->showExitDialog();
  }(this, std::move(prompt), alive));
}

void QuestionSessionScreen::showExitDialog() {
  if (_controller->left() || _controller->cancelling()) return;
  auto alive = _liveness.guard();
  auto leave = [this, alive] {
    if (alive) _controller->backToHomePressed();
  };
  // Both dialogs lead to the same command. The controller decides whether a result is shown or the
  // exam is cancelled on the server.
  if (frame::Exam::activated()) showExamCancelDialog(*this, leave);
  else showSessionExitDialog(*this, leave);
}

void QuestionSessionScreen::_showResult(SessionResult result) {
  if (_options.onResult) {
    _options.onResult(std::move(result));
    return;
  }
  try {
    // Beside the home page's rail the result takes the session's place in the nested navigator,
    // so closing it lands on the tab the session was opened from.
    if (auto* desktop = homepage::HomePageScreen::desktopNavigatorProvider()) {
      // The route runs its builder later, so the result goes into shared storage. The builder
      // moves it out again and can therefore hand it over only once.
      auto shared = std::make_shared<SessionResult>(std::move(result));
      auto route = std::make_unique<homepage::FadeThroughRoute>(
          [shared] { return screens::exam::buildQuestionResultRoutePage(std::any(std::move(*shared))); },
          std::chrono::milliseconds(0));
      auto* own = toolkit::Navigator::of(*this);
      // Replacing or popping the route can destroy this screen, so both paths return without
      // touching a member afterwards.
      if (own == &desktop->navigator()) {
        own->replace(std::move(route));
        return;
      }
      desktop->push(std::move(route));
      if (own) own->pop();
      return;
    }
    frame::AppNavigator::clearUntilFirstAndNavigate(frame::RouteGenerator::generateRoute(
        frame::routeName(frame::NavigationRoute::questionResult), std::any(std::move(result))));
  } catch (const std::logic_error& error) {
    ui::Logger().warning(std::string("question result not shown: ") + error.what());
  }
}

void QuestionSessionScreen::_showTimeExpired() {
  // On an exam computer the exam's end returns to its home, which would sweep a dialog shown
  // here away unread: the home shows the notice instead, until it is confirmed.
  if (frame::Exam::activated()) {
    screens::exam::ExamTimeoutNotice::noteTimeExpired();
    return;
  }
  showTimeExpiredDialog(*this);
}

// ---------------------------------------------------------------- menus

void QuestionSessionScreen::_openMenu(Gtk::Widget* content, const std::string& name) {
  auto* host = toolkit::OverlayHost::of(*this);
  // The content arrives unmanaged and belongs to this method: without a host it is deleted here,
  // otherwise manage() passes it on to the dialog layer.
  if (!host) {
    delete content;
    return;
  }
  content->get_style_context()->add_class("qs-menu");
  content->set_halign(Gtk::ALIGN_END);
  content->set_valign(Gtk::ALIGN_START);
  content->set_margin_end(8);
  content->set_margin_top(tavik::SimpleAppBar::kHeight + 8);
  _menuOpen = true;
  auto alive = _liveness.guard();
  // The dialog layer belongs to the window and can outlive the screen, so the close callback asks
  // the guard before it writes the flag.
  host->showDialog(Gtk::manage(content), {true, name}, [this, alive](std::any) {
    if (alive) _menuOpen = false;
  });
}

// The flag keeps this from closing some other dialog when no menu is open. It is also cleared
// here, for the case that no host is found and no close callback comes.
void QuestionSessionScreen::_closeMenu() {
  if (!_menuOpen) return;
  if (auto* host = toolkit::OverlayHost::of(*this)) host->closeDialog();
  _menuOpen = false;
}

void QuestionSessionScreen::openThemeMenu() {
  auto* column = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8);
  for (auto mode : {frame::AppThemeMode::system, frame::AppThemeMode::light, frame::AppThemeMode::dark,
                    frame::AppThemeMode::darkOled})
    column->pack_start(*Gtk::manage(new homepage::settings_tab::ThemeToggle(mode)), false, false);
  column->show_all();
  _openMenu(column, intl::intl("Farbschema"));
}

void QuestionSessionScreen::openLayoutMenu() {
  auto* column = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8);
  Gtk::RadioButton::Group group;
  const auto current = frame::desktopLayoutOptionsProvider().state();
  for (auto [option, label] : {std::pair{frame::DesktopLayoutOptions::ONLY_OFFICIAL_EXAM, intl::intl("Prüfungsansicht")},
                               std::pair{frame::DesktopLayoutOptions::NEVER, intl::intl("Normale Ansicht")}}) {
    auto* choice = Gtk::manage(new Gtk::RadioButton(group, label));
    // Set before the handler is connected, so that opening the menu does not write the preference.
    choice->set_active(option == current);
    choice->get_style_context()->add_class("qs-menu-title");
    choice->signal_toggled().connect([choice, option = option] {
      // One choice toggles two buttons, one off and one on, and only the active one stores its
      // option. The new value comes back through the layout listener, which closes this menu and
      // rebuilds the chrome if the layout changes.
      if (choice->get_active()) async::spawn(frame::desktopLayoutOptionsProvider().setPreference(option));
    });
    column->pack_start(*choice, false, false);
  }
  column->show_all();
  _openMenu(column, intl::intl("Layout"));
}

Gtk::Widget* QuestionSessionScreen::_ttsSwitchRow() {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* label = Gtk::manage(new Gtk::Label(intl::intl("Vorlesen")));
  label->get_style_context()->add_class("qs-menu-title");
  auto* toggle = Gtk::manage(new Gtk::Switch());
  toolkit::setAccessibleName(*toggle, intl::intl("Vorlesen"));
  const bool locked = ttsLocked(_controller->mode() == QuestionScreenMode::tavikExam,
                                _controller->provider().student && _controller->provider().student->examWithVoiceAssistant);
  // A locked switch shows off whatever the preference says. It is set before the handler is
  // connected, so it triggers neither a save nor the note.
  toggle->set_active(locked ? false : questionScreenTtsProvider().state());
  auto alive = _liveness.guard();
  toggle->property_active().signal_changed().connect([this, alive, toggle, locked] {
    if (!alive) return;
    // Saving is enough: the listener on the preference rebuilds the page with or without its
    // read-aloud buttons.
    if (!locked) {
      async::spawn(questionScreenTtsProvider().set(toggle->get_active()));
      return;
    }
    // The real exam has no read-aloud: explain instead of switching it on.
    Glib::signal_idle().connect_once([this, alive] {
      // Runs after the switch has finished its own signal. Closing the menu from inside that
      // signal could destroy the switch while it is still at work.
      if (!alive) return;
      _closeMenu();
      showReadAloudLockedDialog(*this);
    });
  });
  row->pack_start(*label, false, false);
  row->pack_end(*toggle, false, false);
  return row;
}

namespace {
// A scale that stops only at fixed steps. During a drag, changed can be called repeatedly with the
// same snapped value and must cope with that. An empty name leaves the accessible name unset.
Gtk::Widget* sliderRow(const std::string& low, const std::string& high, double min, double max, double value,
                       std::function<std::string(double)> label, std::function<void(double)> changed,
                       const std::string& name) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  auto* left = Gtk::manage(new Gtk::Label(low));
  left->set_margin_start(12);
  left->get_style_context()->add_class("qs-menu-title");
  auto* right = Gtk::manage(new Gtk::Label(high));
  right->set_margin_end(12);
  right->get_style_context()->add_class("qs-menu-title");
  auto* scale = Gtk::manage(new Gtk::Scale(Gtk::ORIENTATION_HORIZONTAL));
  scale->set_range(min, max);
  scale->set_increments((max - min) / kSliderSteps, (max - min) / kSliderSteps);
  scale->set_round_digits(-1);
  scale->set_size_request(220, -1);
  for (int step = 0; step <= kSliderSteps; ++step) scale->add_mark(sliderStep(min, max, step), Gtk::POS_BOTTOM, "");
  scale->set_value(value);
  scale->set_draw_value(true);
  scale->set_value_pos(Gtk::POS_TOP);
  if (!name.empty()) toolkit::setAccessibleName(*scale, name);
  scale->signal_format_value().connect([label](double v) { return Glib::ustring(label(v)); });
  scale->signal_change_value().connect(
      [scale, min, max, changed](Gtk::ScrollType, double v) {
        // Snap to the six steps.
        const int step = static_cast<int>(std::lround((v - min) / (max - min) * kSliderSteps));
        // A value beyond max rounds to a step above kSliderSteps and is clamped back to the last
        // one. Exactly halfway between two steps the rounding goes up.
        const double snapped = sliderStep(min, max, std::clamp(step, 0, kSliderSteps));
        scale->set_value(snapped);
        changed(snapped);
        // Returning true, with false passed to connect, lets this handler run before GTK's own and
        // keeps that one from setting the value without the snap.
        return true;
      },
      false);
  row->pack_start(*left, false, false);
  row->pack_start(*scale, true, true);
  row->pack_start(*right, false, false);
  return row;
}
}  // namespace

void QuestionSessionScreen::openReadAloudMenu() {
  auto* column = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8);
  column->pack_start(*_ttsSwitchRow(), false, false);
  column->pack_start(*sliderRow("0,5x", "2x", kTtsSpeedMin, kTtsSpeedMax, questionScreenTtsSpeedProvider().state(),
                                &ttsSpeedLabel,
                                [](double v) { async::spawn(questionScreenTtsSpeedProvider().set(v)); }, ""),
                     false, false);
  column->show_all();
  _openMenu(column, intl::intl("Vorlesen"));
}

void QuestionSessionScreen::openFontSizeMenu() {
  auto* column = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8);
  // A new size shows at once: the preference's listener rewrites the font sheet, and the open page
  // is restyled without being rebuilt.
  column->pack_start(*sliderRow("a", "A", kFontSizeMin, kFontSizeMax, questionScreenFontSizeProvider().state(),
                                &fontSizeLabel, [](double v) { async::spawn(questionScreenFontSizeProvider().set(v)); },
                                intl::intl("Schriftgröße")),
                     false, false);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* label = Gtk::manage(new Gtk::Label(intl::intl("Animationen")));
  label->set_margin_start(8);
  label->set_margin_end(8);
  label->get_style_context()->add_class("qs-menu-title");
  auto* toggle = Gtk::manage(new Gtk::Switch());
  toggle->set_active(questionScreenAnimationProvider().state());
  toolkit::setAccessibleName(*toggle, intl::intl("Animationen"));
  toggle->property_active().signal_changed().connect(
      [toggle] { async::spawn(questionScreenAnimationProvider().set(toggle->get_active())); });
  row->pack_start(*label, false, false);
  row->pack_end(*toggle, false, false);
  column->pack_start(*row, false, false);
  column->show_all();
  _openMenu(column, intl::intl("Schriftgröße"));
}

// ---------------------------------------------------------------- the route

Gtk::Widget* buildQuestionRoutePage(const std::any& arguments) {
  QuestionSessionInputs inputs;
  inputs.mode = QuestionScreenMode::tavik;
  inputs.shuffle = true;
  inputs.withAdditionalQuestions = true;
  // The pointer form of any_cast gives null for another type instead of throwing, so unsuitable
  // arguments end at the placeholder page just like an empty list. The questions carry no exam
  // model here, which is why _header then asks the calculator for one.
  if (const auto* list = std::any_cast<records::List<models::V2Question>>(&arguments))
    for (const auto& question : *list) inputs.questions.push_back({question, nullptr});
  if (inputs.questions.empty()) return frame::makePlaceholderPage(frame::NavigationRoute::question);
  return Gtk::manage(new QuestionSessionScreen(std::move(inputs)));
}

}  // namespace screens::question
