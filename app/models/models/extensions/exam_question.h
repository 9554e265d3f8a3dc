#pragma once

#include <memory>

#include "models/models/catalog.h"

namespace models {

// An exam question of `examModel` made from a catalogue question. The question's learning
// statistic and saved time belong to the catalogue and are not copied.
std::shared_ptr<V2ExamQuestion> fromV2Question(const V2Question& question, std::shared_ptr<V2ExamModel> examModel);

}  // namespace models
