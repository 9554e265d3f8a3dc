/*
 * Reads a topic's title, questions, percentage and grade from the calculator once, when the card
 * is built, and keeps them as the card's content. Labels, progress bar and the request sent on a
 * click all draw on that copy, so later learning progress needs a new card. The colour alone is
 * worked out again, whenever the card's place in the widget tree changes.
 */
#include "widgets/home/topic_card.h"

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>

#include <cmath>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"
#include "widgets/home/driving_school_colors.h"

namespace home {

TopicCardContent topicCardContent(const provider::ApiProvider& provider, const models::V2Topic& topic) {
  const auto& calculator = provider.questionCalculator;
  TopicCardContent content;
  content.title = provider.localize(topic.designations).value_or("");
  // The calculator's list wins; the topic's own questions stand in when the calculator has no
  // entry for the id.
  if (auto found = calculator.topicQuestions().find(topic.id); found != calculator.topicQuestions().end()) {
    content.questions = found->second;
  } else {
    content.questions = topic.questions.toVector();
  }
  // A topic without an entry keeps the default of 0 percent.
  if (auto found = calculator.topicPercentages().find(topic.id); found != calculator.topicPercentages().end())
    content.percentage = found->second;
  const auto count = intl::intl("{count} Fragen", {{"count", std::to_string(content.questions.size())}});
  const auto models = calculator.getTopicExamModels(topic);
  std::string model = models.empty() ? std::string() : provider.localize(models.front()->designations).value_or("");
  // Without an exam model, or without a name for it, the count stands alone, with no separator
  // before it.
  content.subtitle = model.empty() ? count : model + " · " + count;
  // Without an algorithm the grade stays 0, and _applyColour() then uses the theme's primary
  // colour instead of a grade colour.
  if (const auto algorithm = calculator.algorithm())
    content.grade = gradeOfPercentage(content.percentage, learning_algorithm::regularCompartments(*algorithm).size());
  return content;
}

QuestionOverviewRequest topicOverviewRequest(const TopicCardContent& content) {
  QuestionOverviewRequest request;
  request.questions = content.questions;
  request.title = content.title;
  request.showGrades = true;
  request.heroTagPrefix = "topic_";
  return request;
}

// `topic` must not be null. The content is read through _topic because the parameter has been
// moved from by then, which relies on _topic being declared before _content.
TopicCard::TopicCard(provider::ApiProvider& provider, std::shared_ptr<models::V2Topic> topic,
                     std::optional<toolkit::Color> color, LearningTabLinks links)
    : _provider(provider),
      _topic(std::move(topic)),
      _colour(color),
      _links(std::move(links)),
      _content(topicCardContent(provider, *_topic)) {
  get_style_context()->add_class("topic-card");
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  auto* title = Gtk::manage(new Gtk::Label(_content.title));
  title->set_xalign(0);
  title->set_line_wrap(true);
  title->get_style_context()->add_class("heading");
  auto* subtitle = Gtk::manage(new Gtk::Label(_content.subtitle));
  subtitle->set_xalign(0);
  subtitle->get_style_context()->add_class("dim-label");
  auto* progress = Gtk::manage(new Gtk::ProgressBar());
  // The bar takes a fraction from 0 to 1, so 37.6 fills 0.376 of it and reads "38 %". Values
  // outside 0 to 100 are clamped for the bar but not for the text.
  progress->set_fraction(std::clamp(_content.percentage / 100.0, 0.0, 1.0));
  progress->set_text(std::to_string(static_cast<long>(std::lround(_content.percentage))) + " %");
  progress->set_show_text(true);
  column->pack_start(*title, false, false);
  column->pack_start(*subtitle, false, false);
  column->pack_start(*progress, false, false);
  add(*column);

  _css = Gtk::CssProvider::create();
  get_style_context()->add_provider(_css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // A provider added to one style context does not reach child widgets, so the progress bar needs
  // it as well as the button.
  progress->get_style_context()->add_provider(_css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  _applyColour();
  toolkit::setAccessible(*this, _content.title, ATK_ROLE_PUSH_BUTTON);
}

void TopicCard::_applyColour() {
  toolkit::Color shade = _colour.value_or(toolkit::Color());
  if (!_colour) {
    const auto theme = themeAround(*this);
    const auto algorithm = _provider.questionCalculator.algorithm();
    shade = algorithm ? gradeColor(DrivingSchoolColors::regularCompartmentsColors(*algorithm, theme), _content.grade, theme)
                      : theme.primaryColor;
  }
  _shade = shade;
  // Loading replaces the provider's earlier rules, so repeated calls do not pile up styles.
  _css->load_from_data("progressbar progress { background-image: none; background-color: " + shade.toCss() +
                       "; border-color: " + shade.toCss() + "; } button { border-left: 6px solid " + shade.toCss() + "; }");
}

void TopicCard::on_hierarchy_changed(Gtk::Widget* previous) {
  Gtk::Button::on_hierarchy_changed(previous);
  // A given colour does not depend on the theme and needs no second pass.
  if (!_colour) _applyColour();
}

void TopicCard::on_clicked() {
  Gtk::Button::on_clicked();
  if (_links.openQuestionOverview) _links.openQuestionOverview(topicOverviewRequest(_content));
}

}  // namespace home
