/*
 * Turns the question lists of the grades into percentages. One path stores a whole-number share in
 * each grade; the other weighs the question counts by grade position into a single mastery figure.
 * The second reads the lists and not the stored shares, so it does not depend on the shares being
 * updated first.
 */
#include "utils/learning_algorithm/grades.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace learning_algorithm {

void GradesContainer::updateValues() {
  std::int64_t total = 0;
  for (const auto& grade : grades) total += static_cast<std::int64_t>(grade.questions.size());
  if (grades.empty() || total == 0) {
    // Without questions there is nothing to share out, so the percentages are all 0 and do not add
    // up to 100.
    for (auto& grade : grades) grade.percentage = 0;
    return;
  }
  std::vector<double> remainder(grades.size());
  std::vector<std::int64_t> whole(grades.size());
  std::int64_t sum = 0;
  for (std::size_t j = 0; j < grades.size(); ++j) {
    const double raw = static_cast<double>(grades[j].questions.size()) * 100.0 / static_cast<double>(total);
    whole[j] = static_cast<std::int64_t>(std::floor(raw));
    remainder[j] = raw - static_cast<double>(whole[j]);
    sum += whole[j];
  }
  std::vector<std::size_t> order(grades.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The points lost by rounding down go to the largest remainders. Three grades with one question
  // each get 33 and miss 1 point; the stable sort gives it to the first, so the result is 34, 33,
  // 33.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return remainder[a] > remainder[b]; });
  const std::int64_t missing = 100 - sum;
  for (std::int64_t i = 0; i < missing && i < static_cast<std::int64_t>(order.size()); ++i)
    ++whole[order[static_cast<std::size_t>(i)]];
  for (std::size_t j = 0; j < grades.size(); ++j) grades[j].percentage = static_cast<double>(whole[j]);
}

namespace ListGrade {

std::vector<double> percentages(const std::vector<Grade>& grades) {
  std::vector<double> result;
  for (const auto& grade : grades) result.push_back(grade.percentage);
  return result;
}

std::int64_t questionsCount(const std::vector<Grade>& grades) {
  std::int64_t count = 0;
  for (const auto& grade : grades) count += static_cast<std::int64_t>(grade.questions.size());
  return count;
}

double totalPercentage(const std::vector<Grade>& grades) {
  const auto g = static_cast<std::int64_t>(grades.size());
  const std::int64_t count = questionsCount(grades);
  if (g == 0 || count == 0) return 0;
  double sum = 0;
  for (std::int64_t i = 0; i < g; ++i) {
    // With 2, 1 and 1 questions the weights 1, 0.5 and 0 give 2.5 / 4 = 62.5. A single grade
    // weighs 0, which also avoids dividing by zero.
    const double weight = g > 1 ? static_cast<double>(g - 1 - i) / static_cast<double>(g - 1) : 0.0;
    sum += weight * static_cast<double>(grades[static_cast<std::size_t>(i)].questions.size());
  }
  return sum / static_cast<double>(count) * 100.0;
}

}  // namespace ListGrade

}  // namespace learning_algorithm
