/*
 * Builds a list row that opens to show a question's answer options. The header and body are made
 * separately: _buildHeader runs again on each change of the open state, because its picture size,
 * line limit, hint and arrow depend on it, while _buildBody waits until the card is first opened
 * and is then kept until update() marks it stale through _bodyBuilt. Taps go through toggle() and
 * the list's wishes through update(), and both end in _setExpanded. Colours and corners live in a
 * style provider of the card's own, so they can change without rebuilding widgets.
 */
#include "widgets/questions/question_overview_card.h"

#include <gtkmm/label.h>

#include "frame/locked_modes.h"
#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "provider/api/api_provider.h"
#include "widgets/questions/question_answers.h"
#include "widgets/questions/question_screen_preferences.h"
#include "widgets/questions/question_view_controls.h"
#include "ui/widgets/simple_network_image.h"
#include "widgets/tavik/error_card.h"
#include "widgets/tavik/hint_icon_button.h"
#include "widgets/tavik/image_views.h"

namespace questions {

namespace {

std::string rgba(toolkit::Color color) {
  return "rgba(" + std::to_string(color.red()) + "," + std::to_string(color.green()) + "," + std::to_string(color.blue()) +
         "," + std::to_string(color.alpha() / 255.0) + ")";
}

}  // namespace

// Options are paired by index across the displayed content, its translation and the correct flags
// of the first content, so the contents must share one option order. The index checks cover a
// translation or flag list shorter than the displayed options. The boxes come back managed but
// without a parent, and the caller has to put them into a container. Without a content in the
// language or in German the list is empty.
std::vector<Gtk::Widget*> buildAnswerBoxWidgets(const std::optional<Answer>& answer, const models::V2Language& language,
                                                const models::V2Question& question,
                                                const std::optional<std::string>& secondaryLanguageID, bool symbols) {
  std::vector<Gtk::Widget*> boxes;
  auto content = dataByLanguageID(question, language.id);
  if (!content || content->generated) {
    if (auto german = dataByLanguageID(question, "de")) content = german;
  }
  if (!content) return boxes;
  auto translation = translationByLanguage(question, language, secondaryLanguageID, frame::Exam::activated());
  const auto correct = correctAnswers(question);
  for (std::size_t i = 0; i < content->answers.size(); ++i) {
    std::optional<std::string> translated;
    if (translation && i < translation->answers.size()) translated = translation->answers[i]->text;
    auto* box = Gtk::manage(new QuestionAnswerBox(content->answers[i]->text, translated, 36, {}));
    QuestionAnswerBox::Looks looks;
    looks.correct = i < correct.size() && correct[i];
    // Without an answer the card shows the solution, so it is revealed as well; a question left
    // unanswered in a session keeps its solution hidden.
    looks.revealed = !answer || answer->state != AnswerState::notAnswered;
    // With correct flags {true, false, true} and the selection {true, true, false}, a given answer
    // fills the first two boxes: the first right, the second wrong, and the third a correct option
    // that was missed. With no answer the first and third are filled, and with notAnswered none
    // is.
    if (!answer) looks.selected = looks.correct;
    else if (answer->state == AnswerState::notAnswered) looks.selected = false;
    else looks.selected = answer->selection && i < answer->selection->size() && (*answer->selection)[i];
    looks.symbols = symbols;
    box->setLooks(looks);
    box->set_margin_top(5);
    boxes.push_back(box);
  }
  return boxes;
}

QuestionOverviewCard::QuestionOverviewCard(provider::ApiProvider& provider, std::shared_ptr<models::V2Question> question,
                                           std::optional<Answer> answer, QuestionOverviewCardLooks looks, bool expanded,
                                           std::function<void(bool)> onExpansionChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _provider(provider),
      _question(std::move(question)),
      _answer(std::move(answer)),
      _looks(std::move(looks)),
      _expanded(expanded),
      _onExpansionChanged(std::move(onExpansionChanged)) {
  get_style_context()->add_class("question-overview-card");
  _style = Gtk::CssProvider::create();
  // A provider added to this widget's own context does not reach other cards, so each one can
  // carry its own tint and corners under the same class name.
  get_style_context()->add_provider(_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  _header.set_relief(Gtk::RELIEF_NONE);
  _header.signal_clicked().connect([this] { toggle(); });
  pack_start(_header, false, false);
  _revealer.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  _revealer.set_transition_duration(kAnimationMs);
  _body.set_margin_start(12);
  _body.set_margin_end(12);
  _body.set_margin_bottom(12);
  _revealer.add(_body);
  pack_start(_revealer, false, false);
  _buildHeader();
  // A card that starts closed gets no option boxes until _setExpanded opens it, which keeps long
  // lists cheap to create.
  if (_expanded) _buildBody();
  _revealer.set_reveal_child(_expanded);
  _applyLooks();
  show_all();
}

// Replaces the whole content of the header button. It reads _expanded, so the new state must be
// set before the call. Without a language an error card takes the place of the row.
void QuestionOverviewCard::_buildHeader() {
  if (_header.get_child()) _header.remove();
  auto language = _provider.language();
  if (!language) {
    _header.add(*Gtk::manage(new tavik::ErrorCard("language is null")));
    return;
  }
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  const auto& question = *_question;
  _picture = nullptr;
  if (question.image) {
    ui::SimpleNetworkImageOptions options;
    options.fit = ui::ImageFit::cover;
    if (question.imageAlternating) options.alternativeAddress = question.imageAlternating->url;
    options.blurHash = question.image->blurHash;
    const int width = _expanded ? 180 : 90;
    options.width = width;
    // A size of zero counts as 1, so the division below is always defined, and a picture with
    // neither size known becomes a square. An 800 × 600 picture is shown at 180 × 135 when open
    // and at 90 × 67 when closed, the fraction being cut off.
    const double w = question.image->width ? double(question.image->width) : 1.0;
    const double h = question.image->height ? double(question.image->height) : 1.0;
    options.height = int(width * h / w);
    auto* picture = Gtk::manage(new ui::SimpleNetworkImage(question.image->url, options));
    auto* tap = Gtk::manage(new Gtk::EventBox());
    tap->add(*picture);
    toolkit::setAccessible(*tap, intl::intl("Bild vergrößern"), ATK_ROLE_PUSH_BUTTON);
    auto image = question.image;
    auto alternating = question.imageAlternating;
    auto tag = _looks.heroTag;
    // The picture data and the hero tag are captured as they are at this build, while the title is
    // looked up at the tap, in the language set by then.
    tap->signal_button_release_event().connect([this, image, alternating, tag](GdkEventButton*) {
      tavik::DesktopFullscreenImageOptions full;
      full.url = image->url;
      if (alternating) full.alternativeUrl = alternating->url;
      full.width = int(image->width);
      full.height = int(image->height);
      full.heroTag = tag;
      if (auto language = _provider.language())
        if (auto content = dataByLanguage(*_question, *language)) full.title = content->question;
      frame::AppNavigator::navigator().push(
          std::make_unique<toolkit::FadeRoute>([full] { return Gtk::manage(new tavik::DesktopFullscreenImageView(full)); }));
      return true;
    });
    _picture = tap;
    row->pack_start(*tap, false, false);
  }
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  auto content = dataByLanguage(question, *language);
  auto* title = Gtk::manage(new Gtk::Label(content ? content->question : intl::intl("Keine Übersetzung")));
  title->set_xalign(0);
  title->set_line_wrap(true);
  // -1 lifts the limit, so the open card shows the full question. The limit of 3 works only
  // together with the wrapping and ellipsizing set around it.
  title->set_lines(_expanded ? -1 : 3);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  texts->pack_start(*title, false, false);
  std::optional<std::string> secondary;
  if (_provider.student) secondary = _provider.student->secondaryLanguageID;
  if (auto translation = translationByLanguage(question, *language, secondary, frame::Exam::activated())) {
    auto* translated = Gtk::manage(new Gtk::Label(translation->question));
    translated->set_xalign(0);
    translated->set_line_wrap(true);
    translated->set_opacity(0.8);
    translated->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*translated, false, false);
  }
  auto* number = Gtk::manage(
      new Gtk::Label(getQuestionNumber(question, _provider.questionCalculator, nullptr,
                                       [this](const records::OrderedMap<std::string, std::string>& values) {
                                         return _provider.localize(values);
                                       })));
  number->set_xalign(0);
  number->get_style_context()->add_class("dim-label");
  number->set_ellipsize(Pango::ELLIPSIZE_END);
  texts->pack_start(*number, false, false);
  row->pack_start(*texts, true, true);
  _hint = nullptr;
  if (_expanded && content && content->hint && _provider.isFeatureEnabled(provider::features::hints)) {
    _hint = Gtk::manage(new tavik::HintIconButton(*content->hint));
    row->pack_start(*_hint, false, false);
  }
  auto* arrow = Gtk::manage(new Gtk::Image());
  arrow->set_from_icon_name(_expanded ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
  row->pack_end(*arrow, false, false);
  row->set_margin_top(8);
  row->set_margin_bottom(8);
  _header.add(*row);
  toolkit::setAccessibleName(_header, content ? content->question : intl::intl("Keine Übersetzung"));
  _header.show_all();
}

void QuestionOverviewCard::_buildBody() {
  // get_children() returns its own list, so removing from the box inside the loop does not disturb
  // the iteration.
  for (auto* child : _body.get_children()) _body.remove(*child);
  _bodyBuilt = true;
  auto language = _provider.language();
  if (!language) return;
  std::optional<std::string> secondary;
  if (_provider.student) secondary = _provider.student->secondaryLanguageID;
  const bool symbols = questionScreenSymbolPreferenceProvider().state();
  for (auto* box : buildAnswerBoxWidgets(_answer, *language, *_question, secondary, symbols))
    _body.pack_start(*box, false, false);
  _body.set_size_request(-1, -1);
  _body.show_all();
}

// Loading replaces the provider's former rules, so the complete style is written each time. The
// radii go clockwise from the top left: a top radius of 12 and a bottom radius of 4 give "12px
// 12px 4px 4px".
void QuestionOverviewCard::_applyLooks() {
  const std::string background = _looks.color ? rgba(*_looks.color) : std::string("@theme_base_color");
  const std::string radius = std::to_string(_looks.topRadius) + "px " + std::to_string(_looks.topRadius) + "px " +
                             std::to_string(_looks.bottomRadius) + "px " + std::to_string(_looks.bottomRadius) + "px";
  _style->load_from_data(".question-overview-card { background-color: " + background + "; border-radius: " + radius +
                         "; margin-bottom: 2px; }");
  set_opacity(_looks.opacity);
}

// The order matters: the header and body builders work from the new _expanded, and the body has to
// be filled before the revealer starts to slide it open. A call with the current state does
// nothing.
void QuestionOverviewCard::_setExpanded(bool expanded) {
  if (expanded == _expanded) return;
  _expanded = expanded;
  if (_expanded && !_bodyBuilt) _buildBody();
  _buildHeader();
  _revealer.set_reveal_child(_expanded);
}

void QuestionOverviewCard::toggle() {
  _setExpanded(!_expanded);
  // Only a tap reports back. update() goes straight to _setExpanded, so a list that stores the
  // reported state and passes it back does not set off another report.
  if (_onExpansionChanged) _onExpansionChanged(_expanded);
}

void QuestionOverviewCard::update(std::shared_ptr<models::V2Question> question, std::optional<Answer> answer,
                                  QuestionOverviewCardLooks looks, bool expanded) {
  // Compared before the members are overwritten below, since afterwards there would be nothing
  // left to compare with. Questions are compared by pointer, so a new object counts as a change
  // even when its content is equal.
  const bool changed = question != _question || answer.has_value() != _answer.has_value() ||
                       (answer && _answer && answer->state != _answer->state) || looks.heroTag != _looks.heroTag;
  _question = std::move(question);
  _answer = std::move(answer);
  _looks = std::move(looks);
  _applyLooks();
  if (changed) {
    // An open card is refilled at once, while a closed one just loses the mark. If a closed card
    // gets a new question together with expanded = true, _setExpanded below finds the mark cleared
    // and builds the body before revealing it.
    _bodyBuilt = false;
    if (_expanded) _buildBody();
    _buildHeader();
  }
  _setExpanded(expanded);
}

}  // namespace questions
