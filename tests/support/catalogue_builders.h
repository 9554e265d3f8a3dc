// Question catalogues built by hand for the tests: an exam model of one part over the given
// topics, and a catalogue of exam models.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "models/models/catalog.h"

namespace test_catalogue {

inline std::shared_ptr<models::V2ExamModel> examModel(std::int64_t id,
                                                      std::vector<std::shared_ptr<models::V2Topic>> topics) {
  auto model = std::make_shared<models::V2ExamModel>();
  model->id = id;
  auto part = std::make_shared<models::V2ExamModelPart>();
  for (auto& t : topics) part->topics.push_back(t);
  model->examModelParts.push_back(part);
  return model;
}

inline std::shared_ptr<models::V2QuestionCatalog> catalog(std::vector<std::shared_ptr<models::V2ExamModel>> models) {
  auto made = std::make_shared<models::V2QuestionCatalog>();
  for (auto& m : models) made->examModels.push_back(m);
  return made;
}

}  // namespace test_catalogue
