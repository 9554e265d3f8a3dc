// One question of a live-voting round: its catalogue question (found by id, then by number) in
// the display language with the second language below, and its answer boxes; without the
// catalogue question, lettered boxes and a hint to read the question on the presentation. With
// right flags the boxes show the resolution and no longer react.
#pragma once

#include <gtkmm/box.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/models/catalog.h"
#include "models/models/live_voting.h"

namespace provider {
class ApiProvider;
}

namespace live_voting {

// The first catalogue question with the question's id, else the first with its number.
std::shared_ptr<models::V2Question> catalogQuestion(const std::vector<std::shared_ptr<models::V2Question>>& catalogue,
                                                    const models::LiveVotingQuestion& question);

// The boxes' texts: "Antwort A" … "Antwort D", then "Antwort 5" on, without a catalogue text;
// else the content's answers by their original index with the second language's beside them,
// at most as many as the question has options (provider::optionCount).
struct AnswerText {
  std::string text;
  std::optional<std::string> secondLine;
};
std::vector<AnswerText> answerTexts(const models::LiveVotingQuestion& question, const models::V2QuestionContent* primary,
                                    const models::V2QuestionContent* secondary);

class LiveVotingQuestionCard : public Gtk::Box {
 public:
  using Toggle = std::function<void(std::size_t option)>;
  LiveVotingQuestionCard(const models::LiveVotingQuestion& question, std::vector<bool> chosen,
                         std::optional<std::vector<bool>> right, Toggle toggle, provider::ApiProvider& api);

  // The answer boxes, in order (for tests).
  const std::vector<Gtk::Widget*>& boxes() const { return _boxes; }

 private:
  std::vector<Gtk::Widget*> _boxes;
};

}  // namespace live_voting
