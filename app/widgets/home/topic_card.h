// The card of one question topic: its title, the exam model it belongs to with its number of
// questions, and the learning progress, in the colour of the topic's grade (or one given). A tap
// opens the overview of the topic's questions.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/color.h"
#include "widgets/home/learning_tab_links.h"

namespace provider {
class ApiProvider;
}

namespace home {

// What a topic card shows, from the learning state.
struct TopicCardContent {
  std::string title;
  // The exam model's designation and the number of questions: "B · 12 Fragen".
  std::string subtitle;
  double percentage = 0;
  std::size_t grade = 0;
  learning_algorithm::QuestionList questions;
};
TopicCardContent topicCardContent(const provider::ApiProvider& provider, const models::V2Topic& topic);

// The overview a topic card opens: its questions with their grade cards.
QuestionOverviewRequest topicOverviewRequest(const TopicCardContent& content);

class TopicCard : public Gtk::Button {
 public:
  // `provider` must outlive the card; `color` replaces the grade colour.
  TopicCard(provider::ApiProvider& provider, std::shared_ptr<models::V2Topic> topic,
            std::optional<toolkit::Color> color = std::nullopt, LearningTabLinks links = {});

  const TopicCardContent& content() const { return _content; }
  // The colour the card is drawn in now.
  toolkit::Color shade() const { return _shade; }

 protected:
  void on_clicked() override;
  // The grade colour follows the theme of the root view the card comes to stand in.
  void on_hierarchy_changed(Gtk::Widget* previous) override;

 private:
  void _applyColour();

  provider::ApiProvider& _provider;
  std::shared_ptr<models::V2Topic> _topic;
  std::optional<toolkit::Color> _colour;
  LearningTabLinks _links;
  TopicCardContent _content;
  Glib::RefPtr<Gtk::CssProvider> _css;
  toolkit::Color _shade;
};

}  // namespace home
