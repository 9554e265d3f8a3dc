#include "utils/exam_questions/exam_questions.h"

#include <glib.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>

#include "models/models/extensions/exam_question.h"
#include "utils/learning_algorithm/question_ordering.h"

namespace exam_questions {
namespace {

using QuestionPtr = std::shared_ptr<models::V2Question>;
using DifficultyPools = records::OrderedMap<std::int64_t, std::vector<QuestionPtr>>;
using Counts = records::OrderedMap<std::int64_t, std::int64_t>;

std::string formatMap(const Counts& map) {
  std::string text = "{";
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) text += ", ";
    first = false;
    text += std::to_string(key) + ": " + std::to_string(value);
  }
  return text + "}";
}

Counts withoutZeros(const Counts& map) {
  Counts result;
  for (const auto& [key, value] : map)
    if (value != 0) result.set(key, value);
  return result;
}

bool sameEntries(const Counts& a, const Counts& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [key, value] : a) {
    const auto* other = b.find(key);
    if (!other || *other != value) return false;
  }
  return true;
}

}  // namespace

void addEdge(Graph& graph, int from, int to, int capacity) {
  graph[from].push_back({to, capacity, static_cast<int>(graph[to].size())});
  graph[to].push_back({from, 0, static_cast<int>(graph[from].size()) - 1});
}

int maxFlow(Graph& graph, int sink) {
  constexpr int kBottleneckStart = 1 << 30;
  const std::size_t nodes = graph.size();
  int total = 0;
  for (;;) {
    std::vector<int> parent(nodes, -1), parentEdge(nodes, -1);
    std::deque<int> queue{0};
    while (!queue.empty() && parent[sink] == -1) {
      int u = queue.front();
      queue.pop_front();
      for (std::size_t k = 0; k < graph[u].size(); ++k) {
        const Edge& edge = graph[u][k];
        if (parent[edge.to] == -1 && edge.capacity > 0 && edge.to != 0) {
          parent[edge.to] = u;
          parentEdge[edge.to] = static_cast<int>(k);
          queue.push_back(edge.to);
        }
      }
    }
    if (parent[sink] == -1) return total;

    int bottleneck = kBottleneckStart;
    for (int v = sink; v != 0; v = parent[v]) bottleneck = std::min(bottleneck, graph[parent[v]][parentEdge[v]].capacity);
    for (int v = sink; v != 0; v = parent[v]) {
      Edge& edge = graph[parent[v]][parentEdge[v]];
      edge.capacity -= bottleneck;
      graph[v][edge.reverseIndex].capacity += bottleneck;
    }
    total += bottleneck;
  }
}

records::List<models::V2ExamQuestion> ExamQuestions::calculateExamQuestions(
    const std::shared_ptr<models::V2ExamModel>& examModel) {
  ExamAssembly assembly(*this, examModel);
  while (!assembly.step()) {
  }
  return assembly.takeResult();
}

ExamAssembly::ExamAssembly(ExamQuestions& engine, std::shared_ptr<models::V2ExamModel> examModel)
    : _engine(engine), _examModel(std::move(examModel)) {
  for (const auto& [difficulty, count] : _examModel->difficultyQuestionsCount) _total += count;
}

bool ExamAssembly::step() {
  if (_done) return true;
  const int i = _tries++;
  records::List<models::V2Question> drawn;
  try {
    drawn = _engine._calculateExamQuestions(*_examModel);
  } catch (const std::exception& error) {
    g_debug("exam set of model %lld, try %d: %s", static_cast<long long>(_examModel->id), i + 1, error.what());
    _done = _tries >= ExamQuestions::maxTries;
    return _done;
  }
  if (static_cast<std::int64_t>(drawn.size()) != _total && i != ExamQuestions::maxTries - 1) return false;
  for (const auto& question : learning_algorithm::reorderQuestions(_engine._calculator, drawn))
    _result.push_back(models::fromV2Question(*question, _examModel));
  _done = true;
  return true;
}

records::List<models::V2ExamQuestion> ExamAssembly::takeResult() {
  return ExamQuestions::sortQuestionsByTopics(std::exchange(_result, {}));
}

records::List<models::V2Question> ExamQuestions::_calculateExamQuestions(const models::V2ExamModel& examModel) {
  std::unordered_set<std::int64_t> topicIDs;
  std::vector<std::shared_ptr<models::V2Topic>> topics;
  for (const auto& part : examModel.examModelParts)
    for (const auto& topic : part->topics) {
      topicIDs.insert(topic->id);
      topics.push_back(topic);
    }

  // Pools per topic and difficulty; a topic listed twice fills its pools twice.
  records::OrderedMap<std::int64_t, DifficultyPools> pools;
  randomness::shuffle(topics, _random);
  for (const auto& topic : topics) {
    auto questions = topic->questions.toVector();
    randomness::shuffle(questions, _random);
    for (const auto& question : questions) {
      if (_calculator.isAdditionalQuestion(question->id)) continue;
      pools[topic->id][question->difficultyID].push_back(question);
    }
  }
  auto poolsOf = [&pools](std::int64_t topicID) -> const DifficultyPools* { return pools.find(topicID); };

  Counts partDemand;
  records::OrderedMap<std::int64_t, std::shared_ptr<models::V2ExamModelPart>> partRecords;
  for (const auto& part : examModel.examModelParts) {
    partDemand[part->id] += part->count;
    partRecords.set(part->id, part);
  }

  const Counts& difficultyDemand = examModel.difficultyQuestionsCount;
  if (difficultyDemand.empty()) throw StateError("No element");
  std::int64_t totalDemand = 0;
  for (const auto& [difficulty, count] : difficultyDemand) totalDemand += count;

  for (const auto& [difficulty, need] : difficultyDemand) {
    std::int64_t supply = 0;
    for (std::int64_t topicID : topicIDs)
      if (const auto* byDifficulty = poolsOf(topicID))
        if (const auto* pool = byDifficulty->find(difficulty)) supply += static_cast<std::int64_t>(pool->size());
    if (supply < need)
      throw StateError("Need " + std::to_string(need) + " q’s of difficulty " + std::to_string(difficulty) + ", only " +
                       std::to_string(supply) + " available in part topics");
  }

  for (const auto& [partID, part] : partRecords) {
    std::int64_t supply = 0;
    for (const auto& topic : part->topics)
      if (const auto* byDifficulty = poolsOf(topic->id))
        for (const auto& [difficulty, pool] : *byDifficulty) supply += static_cast<std::int64_t>(pool.size());
    if (supply < part->count)
      throw StateError("Part " + std::to_string(partID) + " needs " + std::to_string(part->count) + " q’s, only " +
                       std::to_string(supply) + " available in its topics");
  }

  // Source 0, then the parts, then the difficulties, then the sink.
  const int partCount = static_cast<int>(partRecords.size());
  const int sink = partCount + static_cast<int>(difficultyDemand.size()) + 1;
  records::OrderedMap<std::int64_t, int> difficultyNode;
  {
    int node = partCount + 1;
    for (const auto& [difficulty, count] : difficultyDemand) difficultyNode.set(difficulty, node++);
  }
  Graph graph(static_cast<std::size_t>(sink) + 1);
  {
    int node = 1;
    for (const auto& [partID, part] : partRecords) addEdge(graph, 0, node++, static_cast<int>(*partDemand.find(partID)));
  }
  std::vector<Counts> supplyOfPart;
  {
    int node = 1;
    for (const auto& [partID, part] : partRecords) {
      Counts supply;
      for (const auto& topic : part->topics)
        if (const auto* byDifficulty = poolsOf(topic->id))
          for (const auto& [difficulty, pool] : *byDifficulty) supply[difficulty] += static_cast<std::int64_t>(pool.size());
      for (const auto& [difficulty, count] : supply)
        if (count > 0)
          if (const int* target = difficultyNode.find(difficulty)) addEdge(graph, node, *target, static_cast<int>(count));
      supplyOfPart.push_back(std::move(supply));
      ++node;
    }
  }
  for (const auto& [difficulty, count] : difficultyDemand)
    addEdge(graph, *difficultyNode.find(difficulty), sink, static_cast<int>(count));

  int flow = maxFlow(graph, sink);
  if (flow != totalDemand)
    throw StateError("Impossible – unmet needs remain (flow " + std::to_string(flow) + " < " + std::to_string(totalDemand) +
                     ")");

  records::OrderedMap<std::int64_t, Counts> picks;
  {
    int node = 1;
    for (const auto& [partID, part] : partRecords) {
      for (const Edge& edge : graph[node]) {
        if (edge.to <= partCount || edge.to == sink) continue;
        std::int64_t difficulty = 0;
        for (const auto& [id, index] : difficultyNode)
          if (index == edge.to) difficulty = id;
        std::int64_t drawn = *supplyOfPart[node - 1].find(difficulty) - edge.capacity;
        if (drawn > 0) picks[partID].set(difficulty, drawn);
      }
      ++node;
    }
  }

  // A topic listed twice puts its questions into the pools twice; a question drawn once in this
  // try is passed over, so the set never holds it twice and stays as long as demanded.
  std::unordered_set<std::int64_t> drawnIDs;
  std::vector<QuestionPtr> draw;
  for (const auto& [partID, byDifficulty] : picks) {
    DifficultyPools merged;
    for (const auto& topic : (*partRecords.find(partID))->topics)
      if (const auto* topicPools = poolsOf(topic->id))
        for (const auto& [difficulty, pool] : *topicPools) {
          auto& list = merged[difficulty];
          list.insert(list.end(), pool.begin(), pool.end());
        }
    for (const auto& [difficulty, n] : byDifficulty) {
      auto& candidates = merged[difficulty];
      randomness::shuffle(candidates, _random);
      std::int64_t taken = 0;
      for (const auto& question : candidates) {
        if (taken == n) break;
        if (!drawnIDs.insert(question->id).second) continue;
        draw.push_back(question);
        ++taken;
      }
    }
  }

  randomness::shuffle(draw, _random);
  records::List<models::V2Question> result;
  for (auto& question : draw) result.push_back(std::move(question));
  validate(examModel, result);
  return result;
}

void ExamQuestions::validate(const models::V2ExamModel& examModel, const records::List<models::V2Question>& questions) {
  Counts byDifficulty, byTopic;
  for (const auto& question : questions) {
    byDifficulty[question->difficultyID] += 1;
    byTopic[question->topicID] += 1;
  }

  Counts expected = withoutZeros(examModel.difficultyQuestionsCount);
  Counts found = withoutZeros(byDifficulty);
  if (!sameEntries(expected, found))
    throw ValidationError("Mismatch in difficulty distribution:\nexpected " + formatMap(expected) + ", found " +
                          formatMap(found) + ".");

  for (const auto& part : examModel.examModelParts) {
    std::int64_t sum = 0;
    std::string ids;
    for (const auto& topic : part->topics) {
      if (const auto* count = byTopic.find(topic->id)) sum += *count;
      if (!ids.empty()) ids += ", ";
      ids += std::to_string(topic->id);
    }
    if (sum != part->count)
      throw ValidationError("Mismatch for topics " + ids + ":\nexpected " + std::to_string(part->count) + ", found " +
                            std::to_string(sum) + ".");
  }
}

records::List<models::V2ExamQuestion> ExamQuestions::sortQuestionsByTopics(
    const records::List<models::V2ExamQuestion>& questions) {
  std::map<std::int64_t, std::vector<std::shared_ptr<models::V2ExamQuestion>>> byTopic;
  for (const auto& question : questions) byTopic[question->topicID].push_back(question);
  records::List<models::V2ExamQuestion> result;
  for (const auto& [topicID, list] : byTopic)
    for (const auto& question : list) result.push_back(question);
  return result;
}

}  // namespace exam_questions
