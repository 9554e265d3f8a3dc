/*
 * Copies a catalogue question field by field into a newly allocated exam question and hands it the
 * exam pointer, so a further question field reaches exams only once it is assigned here too.
 */
#include "models/models/extensions/exam_question.h"

namespace models {

std::shared_ptr<V2ExamQuestion> fromV2Question(const V2Question& question, std::shared_ptr<V2ExamModel> examModel) {
  auto exam = std::make_shared<V2ExamQuestion>();
  exam->id = question.id;
  exam->number = question.number;
  exam->questionContents = question.questionContents;
  exam->image = question.image;
  exam->imageAlternating = question.imageAlternating;
  exam->topicID = question.topicID;
  exam->difficultyID = question.difficultyID;
  exam->additionalQuestionID = question.additionalQuestionID;
  exam->examModel = std::move(examModel);
  return exam;
}

}  // namespace models
