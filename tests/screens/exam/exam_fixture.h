// Hand-built catalogues for the result and exam-start rules: questions with difficulties of
// known ratings in a learning state, exam models with an order, and a started text layer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "intl/intl_localizations.h"
#include "models/models/catalog.h"
#include "screens/exam/exam_result.h"
#include "ui/preferences/preference.h"
#include "session_fixture.h"
#include "ui_harness.h"
#include "utils/learning_algorithm/question_calculator.h"

namespace exam_test {

using namespace screens::exam;

// The display, the preferences and the text layer, once per program (shared with the session
// fixture, which opens them the same way).
inline void openTexts() { question_test::openPreferences("exam-screens-test"); }

inline std::shared_ptr<models::V2ExamModel> model(std::int64_t id, std::optional<std::int64_t> order,
                                                  const std::string& abbreviation = {}) {
  auto m = std::make_shared<models::V2ExamModel>();
  m->id = id;
  m->order = order;
  if (!abbreviation.empty()) m->abbreviations.set("de", abbreviation);
  return m;
}

// A catalogue of difficulties: 1 rates a main question 5 and an additional one 3; 2 rates 2 and
// 1; 3 rates every question 0. Questions are made on demand and put in one topic of one model.
class Catalogue {
 public:
  Catalogue() {
    auto catalog = std::make_shared<models::V2QuestionCatalog>();
    catalog->id = 1;
    catalog->difficulties.push_back(difficulty(1, 5, 3));
    catalog->difficulties.push_back(difficulty(2, 2, 1));
    catalog->difficulties.push_back(difficulty(3, 0, 0));
    _catalog = catalog;
  }

  std::shared_ptr<models::V2Question> question(std::int64_t id, std::int64_t difficultyID,
                                               std::optional<std::int64_t> additionalQuestionID = std::nullopt) {
    auto q = std::make_shared<models::V2Question>();
    q->id = id;
    q->number = id;
    q->difficultyID = difficultyID;
    q->additionalQuestionID = additionalQuestionID;
    _questions.push_back(q);
    return q;
  }

  // Loads the questions made so far into `calculator` as one topic of each of `models` (of a
  // model of its own, id 900, without any).
  void load(learning_algorithm::QuestionCalculator& calculator,
            std::vector<std::shared_ptr<models::V2ExamModel>> examModels) {
    auto topic = std::make_shared<models::V2Topic>();
    topic->id = 1;
    for (const auto& q : _questions) topic->questions.push_back(q);
    if (examModels.empty()) examModels.push_back(model(900, std::nullopt, "GW"));
    for (const auto& m : examModels) {
      if (m->examModelParts.empty()) {
        auto part = std::make_shared<models::V2ExamModelPart>();
        part->id = m->id * 10;
        part->count = 1;
        part->topics.push_back(topic);
        m->examModelParts.push_back(part);
      }
      _catalog->examModels.push_back(m);
    }
    records::List<models::V2QuestionCatalog> catalogs;
    catalogs.push_back(_catalog);
    calculator.updateCatalog(catalogs);
  }

 private:
  static std::shared_ptr<models::V2Difficulty> difficulty(std::int64_t id, std::int64_t main, std::int64_t additional) {
    auto d = std::make_shared<models::V2Difficulty>();
    d->id = id;
    d->ratingMainQuestion = main;
    d->ratingAdditionalQuestionOne = additional;
    d->ratingAdditionalQuestionTwo = 99;  // never used
    return d;
  }

  std::shared_ptr<models::V2QuestionCatalog> _catalog;
  std::vector<std::shared_ptr<models::V2Question>> _questions;
};

inline Answer answer(AnswerState state) {
  Answer a;
  a.state = state;
  return a;
}

}  // namespace exam_test
