/*
 * Builds the GTK page for a finished session and connects it to its controller. The route function
 * picks the inputs out of its argument; the screen then creates the controller, builds the header
 * from its results and hands both to a list builder. One scroll adjustment is shared by the list
 * and the screen, so scrolling the list can slide the practice button in or out. Presses go to the
 * controller, which acts through the QuestionResultUi, by default the WindowResultUi defined here.
 * Celebration and feedback wait until the page is first mapped.
 */
#include "screens/exam/question_result_screen.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "frame/locked_modes.h"
#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/curves.h"
#include "platform/toolkit/overlay_focus.h"
#include "provider/api/api_provider.h"
#include "screens/exam/exam_assembly.h"
#include "screens/question/question_screen.h"
#include "ui/log/logger.h"
#include "ui/widgets/page_routes.h"
#include "widgets/questions/search_screen.h"
#include "widgets/tavik/banner_dialog.h"
#include "widgets/tavik/error_card.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/own_pictures.h"
#include "widgets/tavik/tavik_animations.h"
#include "widgets/tavik/tavik_rive.h"
#include "frame/confetti.h"

namespace screens::exam {

namespace {

// Used by both the headline title and the model cards, so a verdict has the same colour in either
// place.
constexpr toolkit::Color kGreen{0xFF4CAF50};
constexpr toolkit::Color kRed{0xFFF44336};
constexpr toolkit::Color kWhite{0xFFFFFFFF};

// A provider added to one widget's style context does not reach its children. That is why the
// labels inside a coloured card need their own styled() call.
void styled(Gtk::Widget& widget, const std::string& css) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// `css` holds bare declarations; the label selector is put around them here.
Gtk::Label* centred(const std::string& text, const std::string& css = {}) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_line_wrap(true);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_max_width_chars(55);  // about 500 pixels of text
  if (!css.empty()) styled(*label, "label { " + css + " }");
  toolkit::setAccessibleName(*label, text);
  return label;
}

// A missing translation becomes an empty label, which getExamResultText takes as the sign to leave
// the model out of its lists.
std::string modelLabel(const provider::ApiProvider& provider, const models::V2ExamModel& model) {
  return provider.localize(model.abbreviations).value_or("");
}

// The window's side of the result screen.
class WindowResultUi : public QuestionResultUi {
 public:
  WindowResultUi(Gtk::Widget& context, provider::ApiProvider& provider) : _context(&context), _provider(provider) {
    _random = std::make_shared<randomness::SeededRandomSource>(randomness::SeededRandomSource::fromEntropy());
  }
  void restartSession(question::QuestionSessionInputs inputs) override {
    // The page is built later from the lambda, so the inputs live in a shared holder that it
    // keeps. Building moves them out, which makes the lambda good for one page only. It captures
    // the provider rather than `this`, so it does not depend on this object.
    auto shared = std::make_shared<question::QuestionSessionInputs>(std::move(inputs));
    frame::AppNavigator::clearUntilFirstAndNavigate(std::make_unique<ui::FadePageRoute>([shared, &provider = _provider] {
      return Gtk::manage(new question::QuestionScreen(provider, std::move(*shared)));
    }));
  }
  void showLimitReached() override {
    tavik::showBannerDialog(*_context, intl::intl("Limit erreicht"), intl::intl("Du hast alle Versuche aufgebraucht"),
                            std::string("assets/banner/banner_4_stop_police.webp"));
  }
  void setLanguage(const std::string& languageID) override { intl::IntlLocalizations::setLocale(intl::Locale(languageID)); }
  async::Task<records::List<models::V2ExamQuestion>> assembleExam(records::List<models::V2ExamModel> models) override {
    // This local copy keeps the random source alive in the coroutine while the draw is suspended,
    // independent of the member.
    auto random = _random;
    auto questions = co_await assembleExamQuestions(std::move(models), _provider.questionCalculator, *random);
    co_return questions;
  }
  void playConfetti() override { frame::playConfetti(); }
  // The feature flag decides between the two requests. When it is on and shouldShowFeedbackDialog
  // says no, nothing is shown; the review dialog is not a fallback for that case. Nothing after
  // the wait touches a member.
  async::Task<void> askForFeedback() override {
    if (_provider.isFeatureEnabled(provider::features::feedbackDialog)) {
      const bool show = co_await _provider.shouldShowFeedbackDialog();
      if (show) frame::AppNavigator::pushNamed(frame::NavigationRoute::feedback);
      co_return;
    }
    if (_provider.isReviewDialogEnabled()) _provider.showReviewDialog();
  }

 private:
  // Not owned. Only showLimitReached uses it, and that runs directly from a press while the screen
  // exists. The steps of an exam repeat can run after the screen is gone and must not use it.
  Gtk::Widget* _context;
  provider::ApiProvider& _provider;
  std::shared_ptr<randomness::RandomSource> _random;
};

std::string stateMark(AnswerState state) {
  switch (state) {
    case AnswerState::correct: return "✓";
    case AnswerState::wrong: return "✗";
    case AnswerState::notAnswered: break;
  }
  return "–";
}

}  // namespace

// Reads `resultData` only during the call and copies what the rows need into labels. The result is
// the bare page, or an overlay around it when there is a floating button.
Gtk::Widget* plainResultList(ResultListInputs given) {
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  page->get_style_context()->add_class("tavik-scaffold");
  auto* title = Gtk::manage(new Gtk::Label(intl::intl(given.title)));
  title->get_style_context()->add_class("tavik-app-bar-title");
  tavik::SimpleAppBarOptions bar;
  bar.title = title;
  bar.closeAction = given.closeAction;
  page->pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
  // Passing the caller's adjustment as the vertical one lets the screen follow the scrolling; the
  // null horizontal one makes GTK create its own.
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow(Glib::RefPtr<Gtk::Adjustment>(), given.scroll));
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(16);
  // Leaves space below the last row, where the floating button lies over the list.
  column->set_margin_bottom(96);
  if (given.header) column->pack_start(*given.header, false, false);
  const auto& data = *given.resultData;
  for (std::size_t i = 0; i < data.questions.size(); ++i) {
    const auto& question = data.questions[i].question;
    std::string text;
    // Only the first content entry supplies text; a question without contents still gets a row
    // with its mark and number.
    if (!question->questionContents.empty()) text = question->questionContents.begin()->question;
    // The answers may be fewer than the questions; the rows beyond them get the dash instead of
    // reading past the end.
    const auto state = i < data.answers.size() ? data.answers[i].state : AnswerState::notAnswered;
    auto* row = Gtk::manage(new Gtk::Label(stateMark(state) + "  " + std::to_string(question->number) + "  " + text));
    row->set_xalign(0);
    row->set_line_wrap(true);
    if (given.heroTagOf) row->set_name(given.heroTagOf(i));
    column->pack_start(*row, false, false);
  }
  scroller->add(*column);
  page->pack_start(*scroller, true, true);
  if (!given.floatingButton) return page;
  auto* overlay = Gtk::manage(new Gtk::Overlay());
  overlay->add(*page);
  given.floatingButton->set_halign(Gtk::ALIGN_END);
  given.floatingButton->set_valign(Gtk::ALIGN_END);
  given.floatingButton->set_margin_end(16);
  given.floatingButton->set_margin_bottom(16);
  overlay->add_overlay(*given.floatingButton);
  toolkit::tabInPlaceOrder(*overlay);
  return overlay;
}

// Copies questions, answers and pass mark into a session result of its own, so the search screen
// does not depend on the `resultData` pointer. The other session fields keep their defaults.
// Unlike the plain list it dereferences `provider`, which must be set.
Gtk::Widget* searchResultList(ResultListInputs given) {
  questions::SearchScreenOptions options;
  auto session = std::make_shared<question::SessionResult>();
  session->questions = given.resultData->questions;
  session->answers = given.resultData->answers;
  session->passedPercentage = given.resultData->passedPercentage;
  options.resultData = std::move(session);
  options.header = given.header;
  options.showGrades = false;
  // The controller supplies German source text for the title, so the translation happens here, as
  // it does in the plain list.
  options.title = intl::intl(given.title);
  // The wrapper only adapts the return type to an optional. Without a tag function the option
  // stays unset, so an empty function is never called.
  if (given.heroTagOf)
    options.heroTagOf = [tagOf = given.heroTagOf](std::size_t i) -> std::optional<std::string> { return tagOf(i); };
  options.heroTagPrefix = "";
  options.floatingButton = given.floatingButton;
  options.scroll = given.scroll;
  options.closeAction = given.closeAction;
  return Gtk::manage(new questions::SearchScreen(*given.provider, std::move(options)));
}

// The verdict is fixed at construction from the given pass mark; the colour and the icon both
// follow `_passed`, and the title applies the same modelCardPassed test.
ExamModelResultCard::ExamModelResultCard(const ExamModelResult& result, const std::string& label,
                                         std::int64_t passedPercentage)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8),
      _passed(modelCardPassed(result, passedPercentage)),
      _title(modelCardTitle(label, result, passedPercentage)) {
  set_margin_start(4);
  set_margin_end(4);
  styled(*this, std::string("box { border-radius: 8px; padding: 8px 12px; background-color: ") +
                    (_passed ? kGreen : kRed).toCss() + "; }");
  add(*tavik::iconImage(_passed ? "check" : "close", 24, kWhite));
  auto* lines = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  auto* title = Gtk::manage(new Gtk::Label(_title));
  auto* points = Gtk::manage(new Gtk::Label(modelCardPoints(result)));
  for (auto* line : {title, points}) {
    line->set_xalign(0);
    styled(*line, "label { color: #FFFFFF; }");
    lines->pack_start(*line, false, false);
  }
  // A second provider on the same label: it adds the weight to the white colour set in the loop.
  styled(*title, "label { font-weight: 700; }");
  add(*lines);
  // The title already contains the percentage and the verdict in words, so the card's meaning does
  // not depend on its colour or icon.
  toolkit::setAccessibleName(*this, _title);
}

QuestionResultScreen::QuestionResultScreen(provider::ApiProvider& provider, QuestionResultInputs inputs, Options options)
    : _provider(provider), _options(std::move(options)), _scroll(Gtk::Adjustment::create(0, 0, 1)) {
  const bool examComputer = _options.examComputer.value_or(frame::Exam::activated());
  // Must be set before the controller is created, as the controller takes a share of it. An
  // interface given in the options replaces the window's entirely.
  if (!_options.ui) _options.ui = std::make_shared<WindowResultUi>(*this, provider);
  QuestionResultController::Environment env;
  env.examComputer = examComputer;
  // The count stays 0 outside the exam-computer mode, and also when the mode is on but the
  // provider has no exam computer. The controller hides the retry button at 0.
  env.retryExamsCount = examComputer && provider.examComputer ? provider.examComputer->retryExamsCount : 0;
  env.storedAnswers = provider.questionCalculator.questionAnswersAmount();
  _controller = std::make_unique<QuestionResultController>(std::move(inputs), provider.questionCalculator, env, _options.ui);
  get_style_context()->add_class("tavik-scaffold");

  // Without a language the page ends at the error card: no buttons, no slide and no scroll
  // handler. The controller has to exist by this point all the same, because on_map uses it.
  if (!provider.language()) {
    add(*Gtk::manage(new tavik::ErrorCard("language is null")));
    show_all();
    return;
  }

  if (_controller->showsRetryExamButton()) {
    _retry = Gtk::manage(new Gtk::Button());
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->add(*tavik::iconImage("repeat", 20, kWhite));
    row->add(*Gtk::manage(new Gtk::Label(_controller->retryExamLabel())));
    _retry->add(*row);
    _retry->get_style_context()->add_class("suggested-action");
    toolkit::setAccessibleName(*_retry, _controller->retryExamLabel());
    _retry->signal_clicked().connect([this] { _controller->retryExamPressed(); });
  }

  ResultListInputs given;
  // Points into the inputs held by the controller, which this screen owns; a list builder may rely
  // on it for as long as the screen lives.
  given.resultData = &_controller->inputs().resultData;
  // Builds the header now, which also fills `_cards`; it needs the controller to be ready.
  given.header = _header();
  given.title = _controller->title();
  given.heroTagOf = [](std::size_t i) { return "question_result_" + std::to_string(i); };
  given.floatingButton = _retry;
  given.scroll = _scroll;
  given.provider = &provider;
  given.closeAction = [this, examComputer] {
    // Looked up when the page is closed, not when it is built, since the screen has no parent yet
    // during construction. The loop below goes on with this local pointer alone, because the first
    // pop can already remove this page.
    auto* navigator = toolkit::Navigator::of(*this);
    if (!navigator) return;
    if (!examComputer) {
      navigator->pop();
      return;
    }
    // Back to the exam-computer home, the first route.
    while (navigator->canPop()) navigator->pop();
  };
  // A builder from the options takes precedence; otherwise the search list is used.
  auto list = _options.list ? _options.list : ResultListBuilder(&searchResultList);
  add(*list(std::move(given)));

  if (_controller->showsPracticeButton()) {
    _practice = Gtk::manage(new Gtk::Button());
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->add(*tavik::iconImage("repeat", 20, kWhite));
    auto* label = Gtk::manage(new Gtk::Label(_controller->practiceButtonLabel()));
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_lines(1);
    row->add(*label);
    _practice->add(*row);
    _practice->get_style_context()->add_class("suggested-action");
    _practice->set_halign(Gtk::ALIGN_CENTER);
    _practice->set_valign(Gtk::ALIGN_END);
    _practice->set_margin_start(20);
    _practice->set_margin_end(20);
    toolkit::setAccessibleName(*_practice, _controller->practiceButtonLabel());
    _practice->signal_clicked().connect([this] { _controller->retryWrongQuestions(); });
    // The list is the overlay's main child and the button lies above it, so moving the button does
    // not change the list's layout.
    add_overlay(*_practice);
    toolkit::tabInPlaceOrder(*this);
    _slide = std::make_unique<toolkit::AnimationController>(std::chrono::milliseconds(800),
                                                            std::make_unique<toolkit::FrameTicker>(*_practice));
    _slide->signalValue().connect([this] { _placePracticeButton(); });
    // The starting position is set directly. forward() and reverse() run only later, when the
    // scroll flag changes.
    _slide->setValue(practiceButtonInView() ? 1 : 0);
    _placePracticeButton();
  }

  _scroll->signal_value_changed().connect([this] {
    const bool down = QuestionResultController::scrolledDownAt(_scroll->get_value());
    // Many scroll events arrive, but only crossing the offset of 300 matters: going from 299 to
    // 301 starts the slide once, and further scrolling down does nothing.
    if (down == _scrolledDown) return;
    // Stored before the check for `_slide`, so scrolledDown() is right even without a practice
    // button, and before practiceButtonInView(), which reads it.
    _scrolledDown = down;
    if (!_slide) return;
    if (practiceButtonInView()) {
      _slide->forward();
    } else {
      _slide->reverse();
    }
  });
  show_all();
}

QuestionResultScreen::~QuestionResultScreen() = default;

bool QuestionResultScreen::practiceButtonInView() const {
  return _controller->practiceButtonInView(_scrolledDown, _options.tabletOrDesktop);
}

void QuestionResultScreen::_placePracticeButton() {
  if (!_practice || !_slide) return;
  // From 40 below the bottom edge to 16 above it, with an elastic settle.
  const double t = toolkit::curves::elasticOut().transform(_slide->value());
  const double height = std::max(1, _practice->get_allocated_height());
  // With a height of 50, a curve value of 0 gives -90 and a value of 1 gives 16. At 1 the height
  // cancels out, so a button that starts in view is placed correctly even before GTK has given it
  // a size. Values above 1 lift it briefly higher.
  const double bottom = -40 - height + (56 + height) * t;
  // A margin cannot take the button below the edge, so negative positions are held at 0 and the
  // button is made fully transparent instead.
  _practice->set_margin_bottom(std::max(0, static_cast<int>(bottom)));
  _practice->set_opacity(bottom < 0 ? 0 : 1);
}

// Mapping can happen repeatedly, for instance when a page above is closed, so the flag lets the
// celebration and the feedback request through once.
void QuestionResultScreen::on_map() {
  Gtk::Overlay::on_map();
  if (_firstShown) return;
  _firstShown = true;
  // Posted instead of called, so that mapping finishes first. The guard ties the posted call to
  // this screen, whose `this` it captures.
  async::post(_liveness.guard(), [this] { _controller->afterFirstBuild(); });
}

// Called once, from the constructor. Calling it again would append a second set of cards to
// `_cards`. The returned column is managed and is placed by whichever list builder receives it.
Gtk::Widget* QuestionResultScreen::_header() {
  auto& provider = _provider;
  const auto& headline = _controller->headline();
  const auto& result = _controller->result();
  const bool isExam = _controller->inputs().isExam;
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  column->set_halign(Gtk::ALIGN_CENTER);
  if (headline.icon == ResultHeadline::Icon::emoji) {
    column->pack_start(*Gtk::manage(new tavik::TavikEmoji(headline.emoji, 64)), false, false);
  } else {
    const bool passed = headline.icon == ResultHeadline::Icon::passedBadge;
    // The still picture is handed to the animated badge as its placeholder, so both must be chosen
    // by the same verdict.
    auto* placeholder = Gtk::manage(new tavik::StillPicture(passed ? "assets/animations/exam_result_badge_passed.svg"
                                                                   : "assets/animations/exam_result_badge_failed.svg"));
    placeholder->set_size_request(96, 96);
    auto* badge = Gtk::manage(new tavik::TavikRive("assets/animations/exam_result_badge.riv", passed ? "passed" : "failed",
                                                   "appear", placeholder));
    badge->set_size_request(96, 96);
    badge->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*badge, false, false);
  }
  // The learning headlines keep this theme colour, which follows light and dark themes; the exam
  // headlines replace it with green or red.
  std::string color = "@theme_fg_color";
  if (headline.color == ResultHeadline::TitleColor::green) color = kGreen.toCss();
  if (headline.color == ResultHeadline::TitleColor::red) color = kRed.toCss();
  column->pack_start(*centred(intl::intl(headline.title), "font-size: 26px; font-weight: 700; color: " + color + ";"), false,
                     false);
  if (isExam) {
    column->pack_start(
        *centred(getExamResultText(result, [&provider](const models::V2ExamModel& m) { return modelLabel(provider, m); })),
        false, false);
    auto* cards = Gtk::manage(new Gtk::FlowBox());
    cards->set_selection_mode(Gtk::SELECTION_NONE);
    cards->set_halign(Gtk::ALIGN_CENTER);
    cards->set_row_spacing(8);
    cards->set_column_spacing(8);
    for (const auto& model : result.examModelResults) {
      auto* card = Gtk::manage(new ExamModelResultCard(model, modelLabel(provider, *model.examModel),
                                                       _controller->inputs().resultData.passedPercentage));
      // Raw pointers for modelCards() only; the managed cards belong to the flow box.
      _cards.push_back(card);
      cards->add(*card);
    }
    column->pack_start(*cards, false, false);
  } else {
    column->pack_start(*centred(_controller->learningText()), false, false);
  }
  // Left out on an exam computer and when the options have no builder. The builder may also return
  // null for a percentage, and then nothing is added.
  if (_controller->showsRecommendedCard() && _options.recommendedCard) {
    if (auto* card = _options.recommendedCard(_controller->shownPercent())) column->pack_start(*card, false, false);
  }
  return column;
}

// The pointer form of any_cast gives null on a type mismatch instead of throwing, so the accepted
// argument types are tried one after another. A hand-over brings its own provider, which takes
// precedence over the parameter.
Gtk::Widget* buildQuestionResultRoutePage(provider::ApiProvider& provider, const std::any& arguments) {
  // The session screen hands over the whole session; the bare route carries a record at most.
  if (const auto* handOver = std::any_cast<SessionHandOver>(&arguments))
    return Gtk::manage(new QuestionResultScreen(handOver->provider, resultInputsOf(handOver->session)));
  if (const auto* session = std::any_cast<question::SessionResult>(&arguments))
    return Gtk::manage(new QuestionResultScreen(provider, resultInputsOf(*session)));
  // A bare record says nothing about the session, so the defaults apply: it is shown as a learning
  // result, not as an exam, and as unfinished it never asks for feedback. With no known argument
  // even the record stays empty.
  QuestionResultInputs inputs;
  if (const auto* data = std::any_cast<ExamQuestionResultData>(&arguments)) inputs.resultData = *data;
  return Gtk::manage(new QuestionResultScreen(provider, std::move(inputs)));
}

}  // namespace screens::exam
