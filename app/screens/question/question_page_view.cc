/*
 * Builds the page of one question in the layout its context names and keeps it in step with the
 * question's state. The constructor shows an error or empty view, or lets _build() put the page
 * together from the header, body and picture pieces that the layouts share. These pieces leave
 * their widgets in members, and refresh() writes the selection, the reveal and the audio playback
 * into them. Handlers reach the question through _page, which attach() can exchange, and leave the
 * looks to refresh().
 */
#include "screens/question/question_page_view.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "screens/question/official_exam_layout.h"
#include "screens/question/progress_indicators.h"
#include "screens/question/question_answers.h"
#include "screens/question/question_panel_layout.h"
#include "ui/widgets/semantic_ink_well.h"
#include "widgets/tavik/error_card.h"
#include "widgets/tavik/hint_icon_button.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_empty_view.h"

namespace screens::question {

namespace {

// Breaks inside a word when it is longer than a line, so one long word can't force the page wider.
// The alignment is set because a label centres its text in spare width by default.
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
  // The external policy shows no scrollbars and does not make the frame follow its content's size,
  // so the size request below decides.
  frame->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_EXTERNAL);
  frame->set_size_request(width, height);
  frame->set_halign(Gtk::ALIGN_CENTER);
  frame->get_style_context()->add_class("qs-picture-card");
  frame->add(*content);
  return frame;
}

}  // namespace

// Accepts a question without a picture or second address; those options then keep their defaults.
ui::SimpleNetworkImageOptions pictureOptions(const models::V2Question& question, async::Clock&) {
  ui::SimpleNetworkImageOptions options;
  if (question.imageAlternating) options.alternativeAddress = question.imageAlternating->url;
  if (question.image) options.blurHash = question.image->blurHash;
  options.fit = ui::ImageFit::contain;
  options.fadeDuration = std::chrono::milliseconds(400);
  return options;
}

// The two early returns leave the body's widgets null and the lists empty, which is why refresh()
// tests each before using it. The context is the constructor's own copy, so _build() may take the
// prefetched picture out of it.
QuestionPageView::QuestionPageView(Context context)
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
  // The index counts from 0: the first of 30 questions is announced as "Frage 1 von 30".
  toolkit::setAccessibleName(_anchor, intl::intl("Frage {current} von {total}",
                                                 {{"current", std::to_string(_page->index() + 1)},
                                                  {"total", std::to_string(_session.questions().size())}}));
  auto language = _session.language();
  if (!language) {
    pack_start(*Gtk::manage(new tavik::ErrorCard("language is null")), true, true);
    return;
  }
  if (!_page->content()) {
    auto* empty = Gtk::manage(
        new tavik::TavikEmptyView("dialog-question-symbolic",
                                  intl::intl("Konnte keine passenden Inhalte zur aktuellen Sprache laden."),
                                  frame::schemeInForce().primary));
    empty->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*empty, true, true);
    return;
  }
  _build(context, *language);
  // The answer boxes and the reveal button's label are built without their state and first get it
  // here.
  refresh();
}

// Changes looks only, never the structure, and can be called again at any time. In the official
// layout the boxes, the reveal button and the explanation don't exist, so that view's own refresh
// does the work and the rest falls through.
void QuestionPageView::refresh() {
  if (!_page->content()) return;
  if (_official) _official->refresh();
  const auto& selection = _page->selection();
  const auto& answers = _page->content()->answers;
  // In an exam a revealed answer must not show whether it was right.
  const bool showReveal = _page->revealed() && !_session.isExam();
  for (std::size_t i = 0; i < _boxes.size(); ++i) {
    // Boxes and answers can be numbered differently, because the preview leaves out wrong answers.
    // If only the second and fourth of four are correct, boxes 0 and 1 stand for options 1 and 3.
    const std::size_t option = _optionIndex[i];
    QuestionAnswerBox::Looks looks;
    looks.selected = option < selection.size() && selection[option];
    looks.correct = answers.ptr(option)->correct;
    looks.revealed = showReveal;
    looks.symbols = _symbols;
    _boxes[i]->setLooks(looks);
    // Locks the answers of an exam once the question is revealed; nothing in this view unlocks
    // them.
    if (_session.isExam() && _page->revealed()) _boxes[i]->card().set_sensitive(false);
  }
  if (_reveal) {
    std::string label = intl::intl(_page->revealLabel());
    if (_symbols && _page->revealed() && !_session.isExam()) label = std::string(_page->isCorrect() ? "✓  " : "✗  ") + label;
    // Unchanged looks are left alone: a label given its text again is measured anew, and a class
    // taken off and put back restyles the button, both in the frame that shows the page.
    if (_revealLabel->get_text() != label) _revealLabel->set_text(label);
    // The accessible name is the plain label, without the tick or cross put before the visible
    // one.
    const std::string name = intl::intl(_page->revealLabel());
    if (toolkit::accessibleName(*_reveal) != name) toolkit::setAccessibleName(*_reveal, name);
    auto style = _reveal->get_style_context();
    // A button colour other than green or red takes both classes off.
    for (auto [color, styleClass] :
         {std::pair{QuestionPage::ButtonColor::green, "green"}, {QuestionPage::ButtonColor::red, "red"}}) {
      const bool on = _page->buttonColor() == color;
      if (style->has_class(styleClass) == on) continue;
      if (on) style->add_class(styleClass);
      else style->remove_class(styleClass);
    }
  }
  if (_explanation) {
    const bool visible = _page->revealed();
    // Only the change from hidden to shown starts the fade; a refresh while the explanation is
    // already up, such as one for the audio, doesn't start it again.
    if (visible && !_explanationShown) _fadeInExplanation();
    if (!visible) _explanation->set_opacity(0);
    _explanationShown = visible;
  }
  // Buttons are matched by text, so two with the same text both show the playback. The test for an
  // empty text keeps a button with no text from looking active while nothing plays.
  for (auto& [text, button] : _ttsButtons)
    button->setPlaying(!_page->playingText().empty() && _page->playingText() == text, _page->playingDurationMs());
}

// Changes only where state and clicks go. The labels and boxes keep the content they were built
// from, so the new page has to show the same question, and its state appears with the next
// refresh(). The official view holds a pointer of its own and needs the change too.
void QuestionPageView::attach(QuestionPage& page) {
  _page = &page;
  if (_official) _official->attach(page);
}

// In the order they were built: the question's button first, then one for each answer shown. Empty
// without read-aloud and in the official layout.
std::vector<PlayAudioIconButton*> QuestionPageView::readAloudButtons() const {
  std::vector<PlayAudioIconButton*> buttons;
  for (const auto& [text, button] : _ttsButtons) buttons.push_back(button);
  return buttons;
}

// Starts or restarts the fade; without animations the explanation is there at once.
void QuestionPageView::_fadeInExplanation() {
  if (!_animations) {
    _explanation->set_opacity(1);
    return;
  }
  // 200 ms of fade while it moves up from 30 pixels below, timed from its first frame.
  _fadeStart.reset();
  _explanation->set_margin_top(30);
  _explanation->set_opacity(0);
  // A fade still running goes on with its callback, which finds the start time cleared and begins
  // anew. A second callback would do the same work twice in each frame.
  if (_fadeTick) return;
  _fadeTick = _explanation->add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& frames) {
    const auto now = _session.clock().now();
    // The first frame shows the fade's first step, as if it had begun one frame before: the
    // frame that answers the key shows the explanation coming in, not a frame later.
    if (!_fadeStart) {
      // The interval comes in microseconds and is 0 when the display's rate is unknown; one
      // sixtieth of a second stands in for it then. The presentation time is asked for only
      // because the call wants a place for it.
      gint64 interval = 0, presentation = 0;
      frames->get_refresh_info(frames->get_frame_time(), interval, presentation);
      _fadeStart = now - async::Duration(interval > 0 ? interval : 16'667);
    }
    // Runs from 0 to 1 over the 200 ms. The first frame at 60 per second has t ≈ 0.083 and a
    // margin of 27 pixels; after 100 ms the opacity is 0.5 and the margin 15.
    const double t = std::clamp(std::chrono::duration<double, std::milli>(now - *_fadeStart).count() / 200.0, 0.0, 1.0);
    _explanation->set_opacity(t);
    _explanation->set_margin_top(static_cast<int>(std::lround(30 * (1 - t))));
    if (t < 1) return true;
    // Returning false removes the callback, so its id has to be cleared with it; otherwise the
    // next fade would believe one is still running and never start.
    _fadeTick = 0;
    return false;
  });
}

// Keeps its own copy of the text, both for the handler and beside the button, where refresh()
// compares it with the text being played.
Gtk::Widget* QuestionPageView::_ttsButton(const std::string& text) {
  auto* button = Gtk::manage(
      new PlayAudioIconButton([this, text] { async::spawn(_page->playTts(text)); }, [this] { _page->stopTts(); }));
  _ttsButtons.emplace_back(text, button);
  return button;
}

// Shows how many questions come before this one: the fifth, index 4, has "← 4". The first has no
// label and can't be pressed, and in exams there is no going back.
Gtk::Widget* QuestionPageView::_previousButton() {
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

// Shows how many questions are left: at index 4 of 30 that is 30 − 4 − 1 = 25, so "25 →". The
// index has to be below the number of questions, since the unsigned subtraction would wrap round.
// Unlike the way back, this button also works in exams.
Gtk::Widget* QuestionPageView::_nextButton() {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  const std::size_t after = _session.questions().size() - _page->index() - 1;
  if (after != 0) button->set_label(std::to_string(after) + " →");
  button->set_sensitive(after != 0);
  toolkit::setAccessibleName(*button, intl::intl("Nächste Frage, noch {count}", {{"count", std::to_string(after)}}));
  button->signal_clicked().connect([this] { _page->goToNextQuestion(); });
  return button;
}

// Reads _width, so _build() has to set it first. The arrows stand here only in windows wider than
// 1000; _body() and the panel layout place their own.
Gtk::Widget* QuestionPageView::_header(const models::V2Language& language) {
  auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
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
  // Stays null without a signed-in student, without a second language, or when that language isn't
  // in the list; isOnlyGerman() is then given null.
  std::shared_ptr<models::V2Language> secondary;
  if (api.student && api.student->secondaryLanguageID)
    for (const auto& candidate : api.languages)
      if (candidate->id == *api.student->secondaryLanguageID) secondary = candidate;
  if (isOnlyGerman(question, language, secondary.get())) column->pack_start(*makeOnlyGermanQuestionHint(), false, false);
  if (_session.mode() != QuestionScreenMode::tavikExam) {
    // The exam model named with the session's question goes first; the calculator is asked only
    // when there is none.
    auto model = _page->question().examModel ? _page->question().examModel
                                             : api.questionCalculator.getQuestionExamModel(question);
    auto* number = Gtk::manage(
        new Gtk::Label(getQuestionNumber(question, api.questionCalculator, model.get(),
                                         [&api](const records::OrderedMap<std::string, std::string>& values) {
                                           return api.localize(values);
                                         })));
    number->set_xalign(0);
    number->set_margin_top(4);
    number->set_ellipsize(Pango::ELLIPSIZE_END);
    number->get_style_context()->add_class("qs-number");
    column->pack_start(*number, false, false);
  }
  row->pack_start(*column, true, true);
  auto* side = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  if (_page->content()->hint && !_session.isExam() && api.isFeatureEnabled(provider::features::hints))
    side->pack_start(*Gtk::manage(new tavik::HintIconButton(*_page->content()->hint)), false, false);
  if (_ttsOn) side->pack_start(*_ttsButton(_page->content()->question), false, false);
  row->pack_start(*side, false, false);
  header->pack_start(*row, false, false);
  return header;
}

// Fills _boxes, _optionIndex and the reveal and explanation members, so it may run only once for a
// view; a second run would append the answers again. The two-column layout leaves the header out
// because it stands in the left column.
Gtk::Widget* QuestionPageView::_body(const models::V2Language& language, bool withHeader) {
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
    // The preview shows the correct answers alone. The loop index stays the answer's own number,
    // so translations and clicks still meet the right option.
    if (preview && !option.correct) continue;
    std::optional<std::string> translated;
    // A translation may have fewer answers than the original; the ones beyond its end are shown
    // without one.
    if (translation && i < translation->answers.size()) translated = translation->answers.ptr(i)->text;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    row->set_margin_top(2);
    row->set_margin_bottom(2);
    auto* box = Gtk::manage(new QuestionAnswerBox(
        option.text, translated, _ttsOn ? 40 : 36, [this, i] { _page->clickedAnswer(i); }, _session.clock()));
    _boxes.push_back(box);
    _optionIndex.push_back(i);
    row->pack_start(*box, true, true);
    if (_ttsOn) row->pack_start(*_ttsButton(option.text), false, false);
    options->pack_start(*row, false, false);
  }
  body->pack_start(*options, false, false);
  // On a phone held sideways the two arrows flank the reveal button, and the row moves closer to
  // the answers.
  const bool phoneLandscape = isPhoneSized(_width, _height) && _width > _height;
  auto* buttonRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  buttonRow->set_margin_top(phoneLandscape ? 10 : 18);
  buttonRow->set_margin_start(20);
  buttonRow->set_margin_end(20);
  _reveal = Gtk::manage(new Gtk::Button());
  _reveal->get_style_context()->add_class("qs-reveal");
  // A label of its own inside the button lets refresh() compare the text and leave it alone when
  // nothing changed.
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
  // The text is the same hint the header's button offers, but each has its own feature switch. The
  // preview gets no explanation.
  if (hint && !preview && _session.provider().isFeatureEnabled(provider::features::explanations)) {
    _explanation = Gtk::manage(new InfoBox(*hint));
    _explanation->set_margin_start(20);
    _explanation->set_margin_end(20);
    // Transparent but already part of the layout, so it has its place before it can be seen;
    // refresh() starts the fade.
    _explanation->set_opacity(0);
    body->pack_start(*_explanation, false, false);
  }
  auto* tail = Gtk::manage(new Gtk::Box());
  tail->set_size_request(-1, 16);
  body->pack_start(*tail, false, false);
  return body;
}

// Needs a question with a picture: the address is read without a test, so the callers check first.
// A prefetched picture that fits leaves the context and passes to its container; one for another
// question stays there and goes with the context.
ui::SimpleNetworkImage* QuestionPageView::_pictureImage(Context& context) {
  const auto& question = *_page->question().question;
  ui::SimpleNetworkImage* image = nullptr;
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

// A question without a picture gets a card of the same size, so the arrangement around it stays
// the same. Without a fullscreen callback the picture is not pressable and _pictureButton stays
// null.
Gtk::Widget* QuestionPageView::_picture(Context& context, int width, int height) {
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
  // Copied because the context ends with the constructor, while the press comes later.
  auto open = context.onFullscreenPicture;
  auto* well = Gtk::manage(new ui::SemanticInkWell(frame,
                                                   ui::InkWell{[this, open] {
                                                                 if (open) open(*_page->question().question);
                                                               },
                                                               {},
                                                               16},
                                                   intl::intl("Bild vergrößern"), std::nullopt, _session.clock()));
  well->set_halign(Gtk::ALIGN_CENTER);
  _pictureButton = well;
  return well;
}

void QuestionPageView::_build(Context& context, const models::V2Language& language) {
  // Set before any piece is built, since _header() and _body() choose their arrows by these. They
  // hold the window's real size; w and h below are raised to at least 320 and 240 so that the
  // picture sizes can't turn negative.
  _width = context.width;
  _height = context.height;
  const double aspect = 945.0 / 630.0;
  const int w = std::max(context.width, 320);
  const int h = std::max(context.height - tavik::SimpleAppBar::kHeight, 240);
  // The two picture layouts scroll their question.
  Gtk::ScrolledWindow* scroller = nullptr;
  if (context.layout == QuestionLayout::pictureAndQuestion || context.layout == QuestionLayout::twoColumn) {
    // Made only for the two layouts that pack it: a managed widget is deleted by its container, so
    // one never packed would never be freed.
    scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
  }
  switch (context.layout) {
    case QuestionLayout::official: {
      // Gets the full window size, not the one reduced by the app bar, and the dialog callback for
      // its picture instead of the fullscreen one.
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
      // The panel gets either a picture or a placeholder, never both; the aspect is asked for with
      // null when there is no picture.
      QuestionPanelLayout::Parts parts;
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
      // Two fifths of the width, less room for the margins: 1280 gives 512 − 24 = 488, and at 3:2
      // a height of 325.
      const int pictureWidth = w * 2 / 5 - 24;
      left->set_margin_start(8);
      left->set_margin_top(8);
      left->pack_start(*_picture(context, pictureWidth, static_cast<int>(pictureWidth / aspect)), false, false);
      left->pack_start(*_header(language), false, false);
      // Each column has its own scroller, so a long question can be scrolled while the answers
      // stay where they are.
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
      // Side by side, a w of 1280 and an h of 720 give the body 640, and the picture the smaller
      // of 576 and 1032, so 576 by 384. Stacked, 800 by 1000 gives the body 700, and the picture
      // the smaller of 768 and 630, so 630 by 420.
      const int bodyWidth = std::min(700, context.stacked ? w - 32 : w / 2);
      int pictureWidth, pictureHeight;
      if (context.stacked) {
        pictureWidth = std::min(w - 32, static_cast<int>(h * 0.42 * aspect));
      } else {
        // The 64 cover the picture's two side margins of 16 and the gap, which is 32 at its
        // widest.
        pictureWidth = std::min(w - bodyWidth - 64, static_cast<int>((h - 32) * aspect));
      }
      pictureHeight = static_cast<int>(pictureWidth / aspect);
      auto* arrangement = Gtk::manage(
          new Gtk::Box(context.stacked ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL, 0));
      arrangement->set_halign(Gtk::ALIGN_CENTER);
      auto* picture = _picture(context, pictureWidth, pictureHeight);
      picture->set_margin_top(16);
      picture->set_margin_bottom(16);
      picture->set_margin_start(16);
      picture->set_margin_end(16);
      picture->set_valign(Gtk::ALIGN_START);
      arrangement->pack_start(*picture, false, false);
      const double f = std::clamp(w / 1024.0, 0.5, 2.0);
      auto* gap = Gtk::manage(new Gtk::Box());
      // Square, so the same box separates the parts in either direction: 20 pixels at a width of
      // 1280, and between 8 and 32 at the limits.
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

}  // namespace screens::question
