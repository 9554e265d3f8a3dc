#pragma once

#include <memory>

#include "records/models/catalog.h"

namespace exam_questions {

// An exam question of `examModel` made from a catalogue question. The question's learning
// statistic and saved time belong to the catalogue and are not copied.
std::shared_ptr<models::V2ExamQuestion> fromV2Question(const models::V2Question& question,
                                                       std::shared_ptr<models::V2ExamModel> examModel);

}  // namespace exam_questions
