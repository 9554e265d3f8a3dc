/*
 * Builds the card of one voting question once, in its constructor, from the catalogue entry, the
 * chosen flags and, when given, the right flags. catalogQuestion finds the entry, the provider's
 * languages select a primary and a secondary content, and answerTexts turns these into one text
 * per box. A box's position is the option index throughout: it reads the flags at that index and
 * passes the same index to the toggle callback. The card keeps no voting state, so showing a
 * changed selection takes a new card.
 */
#include "screens/live_voting/live_voting_question_card.h"

#include <gtkmm/label.h>

#include <algorithm>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "provider/live_voting/live_voting_api.h"
#include "screens/question/question_answers.h"
#include "screens/question/question_screen_preferences.h"
#include "screens/question/question_screen.h"
#include "screens/question/question_view_controls.h"
#include "ui/widgets/simple_network_image.h"
#include "widgets/tavik/clamped.h"

namespace live_voting {

namespace {

// Sorts a copy, which leaves the content's own order alone. After sorting both languages this way,
// equal positions belong to the same answer; the stable sort keeps answers with equal indices in
// their given order.
std::vector<std::shared_ptr<models::V2QuestionContentAnswer>> byOriginalIndex(const models::V2QuestionContent& content) {
  std::vector<std::shared_ptr<models::V2QuestionContentAnswer>> answers(content.answers.begin(), content.answers.end());
  std::stable_sort(answers.begin(), answers.end(),
                   [](const auto& a, const auto& b) { return a->originalIndex < b->originalIndex; });
  return answers;
}

Gtk::Label* label(const std::string& text, const char* styleClass) {
  auto* l = Gtk::manage(new Gtk::Label(text));
  l->set_xalign(0);
  l->set_line_wrap(true);
  l->get_style_context()->add_class(styleClass);
  return l;
}

}  // namespace

// Two full passes make an id match win wherever it stands: for id 9 and number 12, an entry with
// id 9 at the end beats an earlier one with number 12. Null when neither matches.
std::shared_ptr<models::V2Question> catalogQuestion(const std::vector<std::shared_ptr<models::V2Question>>& catalogue,
                                                    const models::LiveVotingQuestion& question) {
  for (const auto& q : catalogue)
    if (q->id == question.id) return q;
  for (const auto& q : catalogue)
    if (q->number == question.number) return q;
  return nullptr;
}

// Without a primary content the secondary one is ignored, and five options give A, B, C, D and 5.
// With it, the shorter of the content's answers and the option count decides, so two answers for
// four options make two boxes.
std::vector<AnswerText> answerTexts(const models::LiveVotingQuestion& question, const models::V2QuestionContent* primary,
                                    const models::V2QuestionContent* secondary) {
  std::vector<AnswerText> texts;
  const std::size_t options = provider::optionCount(question.answers);
  if (!primary) {
    static const char* kLetters[] = {"A", "B", "C", "D"};
    for (std::size_t i = 0; i < options; ++i)
      texts.push_back(
          {intl::intl("Antwort {letter}", {{"letter", i < 4 ? std::string(kLetters[i]) : std::to_string(i + 1)}}), {}});
    return texts;
  }
  const auto first = byOriginalIndex(*primary);
  const auto second = secondary ? byOriginalIndex(*secondary) : decltype(first){};
  // A second language with fewer answers leaves the later boxes without a second line.
  for (std::size_t i = 0; i < first.size() && i < options; ++i)
    texts.push_back({first[i]->text, i < second.size() ? std::optional<std::string>(second[i]->text) : std::nullopt});
  return texts;
}

LiveVotingQuestionCard::LiveVotingQuestionCard(const models::LiveVotingQuestion& question, std::vector<bool> chosen,
                                               std::optional<std::vector<bool>> right, Toggle toggle,
                                               provider::ApiProvider& api)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
  screens::question::installQuestionPageStyle();
  get_style_context()->add_class("lv-question-card");
  const auto catalogued = catalogQuestion(api.questionCalculator.catalogQuestions(), question);
  const auto language = api.language();
  const std::optional<std::string> secondaryID = api.student ? api.student->secondaryLanguageID : std::nullopt;
  // Null when the entry or the display language is missing. An entry can thus exist without a
  // primary text; the picture and the number then still come from the catalogue, while the hint
  // and the lettered boxes replace the texts.
  const screens::question::ContentPtr primary = catalogued && language
                                                    ? screens::question::dataByLanguage(*catalogued, *language)
                                                    : nullptr;
  const screens::question::ContentPtr secondary = catalogued && secondaryID
                                                      ? screens::question::dataByLanguageID(*catalogued, *secondaryID)
                                                      : nullptr;

  if (catalogued && catalogued->image) {
    ui::SimpleNetworkImageOptions options;
    // The alternative address is set just for pictures that have a second image.
    if (catalogued->imageAlternating) options.alternativeAddress = catalogued->imageAlternating->url;
    options.blurHash = catalogued->image->blurHash;
    options.fit = ui::ImageFit::fitWidth;
    // In the picture's proportions (a missing side counts as 1), so that its height follows the
    // width it gets: 945 at most, the card's width in a narrower window. A fixed width would
    // make the page wider than a small window.
    const auto& picture = *catalogued->image;
    options.aspectRatio = (picture.width > 0 ? double(picture.width) : 1.0) /
                          (picture.height > 0 ? double(picture.height) : 1.0);
    options.fadeDuration = std::chrono::milliseconds(400);
    options.cornerRadius = 16;
    auto* image = Gtk::manage(new ui::SimpleNetworkImage(picture.url, options));
    image->get_style_context()->add_class("lv-question-image");
    pack_start(*tavik::makeClamped(*image, 945), false, false);
  }
  if (primary) pack_start(*label(primary->question, "lv-question-text"), false, false);
  if (secondary) pack_start(*label(secondary->question, "lv-question-second"), false, false);
  std::string line;
  if (!catalogued) {
    line = intl::intl("Frage {number}", {{"number", std::to_string(question.number)}});
  } else {
    const auto model = api.questionCalculator.getQuestionExamModel(*catalogued);
    line = screens::question::getQuestionNumber(*catalogued, api.questionCalculator, model.get(),
                                                [&api](const records::OrderedMap<std::string, std::string>& values) {
                                                  return api.localize(values);
                                                });
  }
  // The number is small print below a question text, but takes the larger style when no text
  // stands above it.
  pack_start(*label(line, primary ? "lv-question-number-small" : "lv-question-number"), false, false);
  if (!primary)
    pack_start(*label(intl::intl("Die Frage ist in deinem Fragenkatalog nicht vorhanden. Schau auf die Präsentation."),
                      "lv-question-hint"),
               false, false);

  // The presence of the right flags switches to the resolution, not their content: a vector of
  // nothing but false still reveals the answers. An empty toggle also disables the boxes, without
  // revealing anything.
  const bool resolution = right.has_value();
  const bool tappable = toggle && !resolution;
  const bool symbols = screens::question::questionScreenSymbolPreferenceProvider().state();
  const auto texts = answerTexts(question, primary.get(), secondary.get());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::function<void()> press;
    // Captures a copy of the callback, since the press happens long after the constructor's
    // parameter has gone.
    if (tappable) press = [toggle, i] { toggle(i); };
    auto* box = Gtk::manage(new screens::question::QuestionAnswerBox(texts[i].text, texts[i].secondLine, 36, press));
    screens::question::QuestionAnswerBox::Looks looks;
    // Flags may be shorter than the list of texts; a missing one counts as not chosen, and below
    // as not right.
    looks.selected = i < chosen.size() && chosen[i];
    looks.correct = resolution && i < right->size() && (*right)[i];
    looks.revealed = resolution;
    looks.symbols = symbols;
    box->setLooks(looks);
    // Keeps boxes that do not react out of the keyboard's focus order.
    if (!tappable) box->card().set_can_focus(false);
    toolkit::setAccessibleName(box->card(), texts[i].text);
    box->set_margin_top(4);
    pack_start(*box, false, false);
    _boxes.push_back(box);
  }
}

}  // namespace live_voting
