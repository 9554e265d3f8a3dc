// Grades of an exam model's questions (one per regular compartment, best first) and the numbers
// the dashboard reduces them to.
#pragma once

#include <cstdint>
#include <vector>

#include "utils/learning_algorithm/extensions.h"

namespace learning_algorithm {

struct Grade {
  // Share of the exam model's questions in this grade, whole percent after rounding.
  double percentage = 0;
  // Each question once: the grading places a question in one grade of one exam model only.
  QuestionList questions;
};

struct GradesContainer {
  std::vector<Grade> grades;

  explicit GradesContainer(std::size_t gradeCount) : grades(gradeCount) {}
  // Rounds the shares (largest remainder) so that a non-empty container adds up to exactly 100.
  void updateValues();
};

struct PercentageCount {
  double percentage = 0;
  std::int64_t count = 0;
};

// The list reductions of a grade list.
namespace ListGrade {
std::vector<double> percentages(const std::vector<Grade>& grades);
std::int64_t questionsCount(const std::vector<Grade>& grades);
// Weighted mastery: the best grade weighs 1, the last 0, the others in equal steps.
double totalPercentage(const std::vector<Grade>& grades);
}  // namespace ListGrade

}  // namespace learning_algorithm
