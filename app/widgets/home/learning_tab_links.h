// What the learning tab and its cards open that lives elsewhere: the question overviews, the
// exam-model selection and the exam start. The home page fills these in; a link left empty
// does nothing.
#pragma once

#include <functional>
#include <string>

#include "models/models/catalog.h"
#include "utils/learning_algorithm/extensions.h"

namespace home {

// A question overview to open over a list of questions.
struct QuestionOverviewRequest {
  learning_algorithm::QuestionList questions;
  std::string title;
  // Show the grade cards of the listed questions above the list.
  bool showGrades = false;
  // Prefix of the picture tags, so that pictures fly from the card that opened the list.
  std::string heroTagPrefix;
  // The first order of the list by the order's name ("questionNrAsc"); empty: the overview's own.
  std::string initialSort;
};

struct LearningTabLinks {
  std::function<void(QuestionOverviewRequest)> openQuestionOverview;
  // The overview of the student's saved questions.
  std::function<void()> openSavedQuestions;
  // The exam-model selection over `models`, with the models chosen beforehand when `preselect`.
  std::function<void(records::List<models::V2ExamModel> models, bool preselect)> openExamModelsSelection;
  // The readiness gate before an exam over the chosen models and their assembled questions,
  // which then starts the exam.
  std::function<void(records::List<models::V2ExamModel> models, records::List<models::V2ExamQuestion> questions)> startExam;
};

}  // namespace home
