// The weave of weaveGroupsByStatistics over items of any kind, for callers that keep what it reads
// per question (a list screen sorting a whole catalogue keeps positions, not records). The caller
// decides whether to weave at all (statistics present, more than three items).
//
//   id(item)          the question id
//   linkedID(item)    the other question of its linked pair (std::optional<std::int64_t>)
//   percentage(item)  its learning percentage now
//   probability(item) its chance of a correct answer at the next attempt
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace learning_algorithm {

namespace weave_detail {

template <class Item, class Id, class Probability>
void flushRun(std::vector<std::vector<Item>>& run, std::vector<Item>& out, const Id& id, const Probability& probability) {
  auto append = [&out](const std::vector<Item>& unit) { out.insert(out.end(), unit.begin(), unit.end()); };
  if (run.size() < 4) {
    for (const auto& unit : run) append(unit);
    return;
  }
  auto probabilityOf = [&probability](const std::vector<Item>& unit) {
    double sum = 0;
    for (const auto& item : unit) sum += probability(item);
    return sum / static_cast<double>(unit.size());
  };
  std::vector<std::pair<double, std::vector<Item>>> scored;
  scored.reserve(run.size());
  for (auto& unit : run) {
    const double score = probabilityOf(unit);
    scored.emplace_back(score, std::move(unit));
  }
  std::stable_sort(scored.begin(), scored.end(), [&id](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return id(a.second.front()) < id(b.second.front());
  });

  const std::size_t headSize = scored.size() >= 8 ? 2 : 1;
  const std::size_t restSize = scored.size() - headSize;
  const std::size_t easySize = std::min(restSize, restSize / 2 + 1);
  // Both halves start with their hardest unit.
  std::vector<const std::vector<Item>*> easy, hard;
  for (std::size_t i = headSize + easySize; i-- > headSize;) easy.push_back(&scored[i].second);
  for (std::size_t i = scored.size(); i-- > headSize + easySize;) hard.push_back(&scored[i].second);

  const double ratio = hard.empty() ? 0.0 : static_cast<double>(easy.size()) / static_cast<double>(hard.size());
  double credit = 1.0;
  std::size_t nextEasy = 0;
  for (const auto* unit : hard) {
    while (credit >= 1.0 && nextEasy < easy.size()) {
      append(*easy[nextEasy++]);
      credit -= 1.0;
    }
    append(*unit);
    credit += ratio;
  }
  while (nextEasy < easy.size()) append(*easy[nextEasy++]);
  for (std::size_t i = headSize; i-- > 0;) append(scored[i].second);
}

}  // namespace weave_detail

template <class Item, class Id, class LinkedId, class Percentage, class Probability>
std::vector<Item> weaveRuns(const std::vector<Item>& items, const Id& id, const LinkedId& linkedID,
                            const Percentage& percentage, const Probability& probability) {
  // Units: a question, or a linked pair that stands together.
  std::vector<std::vector<Item>> units;
  units.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto partner = linkedID(items[i]);
    if (partner && i + 1 < items.size() && id(items[i + 1]) == *partner) {
      units.push_back({items[i], items[i + 1]});
      ++i;
      continue;
    }
    units.push_back({items[i]});
  }

  std::vector<Item> result;
  result.reserve(items.size());
  std::vector<std::vector<Item>> run;
  double runPercentage = 0;
  for (auto& unit : units) {
    const double unitPercentage = percentage(unit.front());
    if (!run.empty() && unitPercentage != runPercentage) {
      weave_detail::flushRun(run, result, id, probability);
      run.clear();
    }
    if (run.empty()) runPercentage = unitPercentage;
    run.push_back(std::move(unit));
  }
  if (!run.empty()) weave_detail::flushRun(run, result, id, probability);
  return result;
}

}  // namespace learning_algorithm
