// The values a question session hands on: its questions (in an exam tagged with the exam model
// each was drawn for), their answers, and what the result shows. The session's controller makes
// them; the question lists show them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "models/models/catalog.h"
#include "models/models/learning.h"

namespace questions {

// A question of the session; in an exam, tagged with the exam model it was drawn for.
struct SessionQuestion {
  std::shared_ptr<models::V2Question> question;
  std::shared_ptr<models::V2ExamModel> examModel;
};

enum class AnswerState { wrong, correct, notAnswered };

// The option flags of one question, shared by the session and the page that shows it.
using Selection = std::shared_ptr<std::vector<bool>>;

struct Answer {
  AnswerState state = AnswerState::notAnswered;
  Selection selection = std::make_shared<std::vector<bool>>(4, false);
};

// What the result screen receives.
struct SessionResult {
  std::vector<SessionQuestion> questions;
  std::vector<Answer> answers;
  std::int64_t passedPercentage = 80;
  bool isExam = false;
  bool finishedSession = false;
  int currentTry = 0;
  std::shared_ptr<models::V2LearningSession> learningSession;
  records::List<models::V2ExamModel> examModels;
};

}  // namespace questions
