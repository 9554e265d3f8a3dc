// One row of a question list: the picture, the question text, its translation and the number
// line; opened, the answer options with the solution (or with what the student chose in a
// finished session).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/revealer.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "models/models/catalog.h"
#include "platform/toolkit/color.h"
#include "widgets/questions/session_types.h"

namespace provider {
class ApiProvider;
}

namespace questions {

// The read-only option boxes of a question: without an answer the correct options filled, with
// one what the student chose, revealed unless it was left unanswered.
std::vector<Gtk::Widget*> buildAnswerBoxWidgets(const std::optional<Answer>& answer, const models::V2Language& language,
                                                const models::V2Question& question,
                                                const std::optional<std::string>& secondaryLanguageID, bool symbols);

struct QuestionOverviewCardLooks {
  int topRadius = 4;
  int bottomRadius = 4;
  // A result tint; the theme's card colour when absent.
  std::optional<toolkit::Color> color;
  double opacity = 1.0;
  std::string heroTag;
};

class QuestionOverviewCard : public Gtk::Box {
 public:
  static constexpr int kAnimationMs = 256;

  QuestionOverviewCard(provider::ApiProvider& provider, std::shared_ptr<models::V2Question> question,
                       std::optional<Answer> answer, QuestionOverviewCardLooks looks, bool expanded,
                       std::function<void(bool)> onExpansionChanged);

  // The list's wish: the card follows it when it differs from the card's own state.
  void update(std::shared_ptr<models::V2Question> question, std::optional<Answer> answer, QuestionOverviewCardLooks looks,
              bool expanded);
  bool expanded() const { return _expanded; }
  // A tap on the header.
  void toggle();
  const std::string& heroTag() const { return _looks.heroTag; }
  const std::shared_ptr<models::V2Question>& question() const { return _question; }
  Gtk::Button& header() { return _header; }

 private:
  void _buildHeader();
  void _buildBody();
  void _applyLooks();
  void _setExpanded(bool expanded);

  provider::ApiProvider& _provider;
  std::shared_ptr<models::V2Question> _question;
  std::optional<Answer> _answer;
  QuestionOverviewCardLooks _looks;
  bool _expanded;
  bool _bodyBuilt = false;
  std::function<void(bool)> _onExpansionChanged;
  Gtk::Button _header;
  Gtk::Revealer _revealer;
  Gtk::Box _body{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Widget* _picture = nullptr;
  Gtk::Widget* _hint = nullptr;
  Glib::RefPtr<Gtk::CssProvider> _style;
};

}  // namespace questions
