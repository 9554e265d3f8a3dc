#include "utils/exam_questions/exam_question.h"

namespace exam_questions {

std::shared_ptr<models::V2ExamQuestion> fromV2Question(const models::V2Question& question,
                                                       std::shared_ptr<models::V2ExamModel> examModel) {
  auto exam = std::make_shared<models::V2ExamQuestion>();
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

}  // namespace exam_questions
