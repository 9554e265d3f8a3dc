/*
 * Builds a made-up history of correct answers and installs it in the question calculator. The
 * constructor splits the catalogue into main questions and their partners and groups the main ones
 * by exam model. apply() then draws a grade for each main question, turns the grades into dated
 * answers, lets the calculator recompute, and shifts grades in the exam models that land outside
 * 60 to 80 percent, for at most seven rounds. The draws share one generator, so a change in their
 * number or order, or in the order of the loops around them, changes the resulting history.
 */
#include "screens/fetcher/fake_learning_data.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "models/models/account.h"
#include "provider/api/api_provider.h"
#include "ui/log/logger.h"
#include "utils/learning_algorithm/extensions.h"
#include "utils/learning_algorithm/learning_algorithm.h"

namespace fetcher {

namespace {

const ui::Logger kFakeLearningDataLog("fake_learning_data");

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerMinute = 60 * kMicrosPerSecond;
constexpr std::int64_t kMicrosPerHour = 60 * kMicrosPerMinute;
constexpr std::int64_t kMicrosPerDay = 24 * kMicrosPerHour;
// Limits the simulation in daysForGrade and is also the day count given to grades it never
// reaches.
constexpr int kMaxDays = 90;
// An upper limit: with fewer graded questions, all of them count as answered today.
constexpr std::size_t kAnsweredToday = 142;
constexpr int kRounds = 7;

const char* const kFavoredWords[] = {"Fahrtauglichkeit", "Partnerkunde", "Fahrgeschwindigkeit", "Bewegen im Verkehr",
                                     "Halten"};

records::Instant minus(records::Instant at, std::int64_t micros) { return {at.micros - micros, at.isUtc}; }

// A topic without a German text is matched by its first designation instead.
std::string germanDesignation(const models::V2Topic& topic) {
  if (const std::string* de = topic.designations.find("de")) return *de;
  if (!topic.designations.empty()) return topic.designations.begin()->second;
  return "";
}

}  // namespace

double FakeDataRandom::nextDouble() {
  // 53 random bits from two draws, so every double in [0, 1) of that grid can come up.
  const std::uint64_t high = _engine() >> 5;
  const std::uint64_t low = _engine() >> 6;
  // The upper 27 bits make room for the lower 26, so the largest value is 2^53 - 1 and dividing by
  // 2^53 stays below 1.
  return static_cast<double>((high << 26) | low) / 9007199254740992.0;
}

// Scales one 32-bit draw to the range instead of taking a remainder: a draw of 2^31 with n = 600
// gives 300. The product has to fit in 64 bits, so n must not exceed 2^32.
std::uint64_t FakeDataRandom::nextInt(std::uint64_t n) { return (static_cast<std::uint64_t>(_engine()) * n) >> 32; }

FakeLearningData::FakeLearningData(learning_algorithm::QuestionCalculator& calculator,
                                   const models::V2LearningAlgorithm& algorithm, FakeDataRandom& random,
                                   records::Instant now)
    : _calculator(calculator), _algorithm(algorithm), _random(random), _now(now) {
  // Grades run from 0 to the number of regular compartments less one, so five compartments give
  // grades 0 to 4. Without compartments this is -1, which apply() and daysForGrade() both allow
  // for.
  _maxGrade = static_cast<int>(learning_algorithm::regularCompartments(algorithm).size()) - 1;
  _collect();
}

// Reads the catalogue and the exam models once, at construction, so the calculator must hold both
// by then.
void FakeLearningData::_collect() {
  const auto& catalogue = _calculator.catalogQuestions();
  std::unordered_map<std::int64_t, learning_algorithm::QuestionPtr> byID;
  for (const auto& question : catalogue) byID.emplace(question->id, question);
  std::set<std::int64_t> additional;
  for (const auto& question : catalogue) {
    if (!question->additionalQuestionID) continue;
    auto partner = byID.find(*question->additionalQuestionID);
    // A link to a question outside the catalogue is ignored; the question stays a main one without
    // a partner.
    if (partner == byID.end()) continue;
    _partnerOf[question->id] = partner->second;
    additional.insert(partner->first);
  }
  // Needs its own pass, because a partner can stand before the question that refers to it.
  // Catalogue order is kept, which keeps the draws repeatable.
  for (const auto& question : catalogue)
    if (!additional.count(question->id)) _mainQuestions.push_back(question);

  for (const auto& model : _calculator.examModels()) {
    std::set<std::int64_t> topicIDs;
    for (const auto& topic : learning_algorithm::topics(*model)) {
      topicIDs.insert(topic->id);
      const std::string designation = germanDesignation(*topic);
      for (const char* word : kFavoredWords)
        if (designation.find(word) != std::string::npos) _favoredTopicIDs.insert(topic->id);
    }
    learning_algorithm::QuestionList members;
    for (const auto& question : _mainQuestions)
      if (topicIDs.count(question->topicID)) members.push_back(question);
    // Skipping exam models without main questions guarantees that each list in _moduleQuestions
    // has a first element, which _ensureAllGradesUsed relies on. A repeated exam model id keeps
    // its first entry.
    if (members.empty() || _moduleQuestions.count(model->id)) continue;
    _moduleOrder.push_back(model->id);
    // Has to come before the move below, which empties the list.
    for (const auto& question : members) _moduleMembers[model->id].insert(question->id);
    _moduleQuestions[model->id] = std::move(members);
  }
}

std::shared_ptr<models::V2QuestionAnswer> FakeLearningData::_answer(std::int64_t questionID, records::Instant date,
                                                                    double seconds) const {
  auto answer = std::make_shared<models::V2QuestionAnswer>();
  answer->correct = true;
  answer->questionID = questionID;
  answer->answerTimeSeconds = seconds;
  answer->date = date;
  return answer;
}

// Finds, for each grade, the smallest number of days with one correct answer a day that brings a
// question to that grade's percentage. It asks the same formulas the algorithm version selects,
// and keeps the result for later calls. Entry 0 stays 0.
const std::vector<int>& FakeLearningData::daysForGrade() {
  if (_daysForGrade) return *_daysForGrade;
  std::vector<int> days(static_cast<std::size_t>(std::max(_maxGrade, 0)) + 1, 0);
  const std::int64_t forget = learning_algorithm::forgetAnswersAfterDays(_algorithm);
  const records::Instant windowStart = minus(_now, forget * kMicrosPerDay);
  int grade = 1;
  for (int n = 1; n <= kMaxDays && grade <= _maxGrade; ++n) {
    learning_algorithm::AnswerList answers;
    // The simulated answers lie 1 day and 1 hour back, 2 days and 1 hour back, and so on.
    for (int k = 0; k < n; ++k) answers.push_back(_answer(0, minus(_now, (k + 1) * kMicrosPerDay + kMicrosPerHour), 10.0));
    const double percentage = _algorithm.implementationVersion < 2
                                  ? learning_algorithm::calculateQuestionPercentageV1(answers, _algorithm, _now, windowStart)
                                  : learning_algorithm::calculateQuestionPercentageV2(learning_algorithm::buildSingleEvents(
                                                                                          answers),
                                                                                      _algorithm, _now, windowStart);
    // A loop, because one more day can pass several thresholds at once. With a highest grade of 4,
    // grade 3 needs 75 percent; the 0.001 absorbs rounding errors.
    while (grade <= _maxGrade && percentage >= static_cast<double>(grade) / _maxGrade * 100 - 0.001) {
      days[static_cast<std::size_t>(grade)] = n;
      ++grade;
    }
  }
  for (; grade <= _maxGrade; ++grade) days[static_cast<std::size_t>(grade)] = kMaxDays;
  _daysForGrade = std::move(days);
  return *_daysForGrade;
}

// Draws one target between 60 and 80 percent per exam model, a single time. It walks _moduleOrder
// rather than the hash map, so each exam model gets the same draw in every run. _shiftModule needs
// these targets; apply() has them drawn while it sets the first grades.
void FakeLearningData::_drawTargets() {
  if (_moduleTargets) return;
  std::unordered_map<std::int64_t, double> targets;
  for (std::int64_t id : _moduleOrder) targets[id] = 60 + 20 * _random.nextDouble();
  _moduleTargets = std::move(targets);
}

// Draws a grade near the average target of the exam models that contain the question; a question
// in none of them gets 0 and uses no draw.
int FakeLearningData::_initialGrade(const models::V2Question& question) {
  std::vector<std::int64_t> modules;
  for (std::int64_t id : _moduleOrder)
    if (_moduleMembers[id].count(question.id)) modules.push_back(id);
  if (modules.empty()) return 0;
  _drawTargets();
  double sum = 0;
  for (std::int64_t id : modules) sum += _moduleTargets->at(id);
  // Targets of 60 and 80 average 70 percent, which is 2.8 on a scale up to 4; a favoured topic
  // would raise that to 3.4.
  double centre = sum / static_cast<double>(modules.size()) / 100 * _maxGrade;
  if (_favoredTopicIDs.count(question.topicID)) centre += 0.15 * _maxGrade;
  std::vector<double> weights;
  double total = 0;
  for (int i = 0; i <= _maxGrade; ++i) {
    // The weight falls with the squared distance but never reaches zero, so every grade remains
    // possible. Around 2.8, grade 3 weighs about 0.96 and grade 0 about 0.11.
    weights.push_back(1 / ((i - centre) * (i - centre) + 1));
    total += weights.back();
  }
  double r = _random.nextDouble() * total;
  for (int i = 0; i <= _maxGrade; ++i) {
    r -= weights[static_cast<std::size_t>(i)];
    if (r <= 0) return i;
  }
  // Reached only when rounding leaves a tiny rest after the last weight.
  return _maxGrade;
}

// For each grade that no question of an exam model holds, moves the question whose grade is
// closest to it. On a tie the first in catalogue order wins, since only a strictly smaller
// distance replaces it.
void FakeLearningData::_ensureAllGradesUsed() {
  for (std::int64_t id : _moduleOrder) {
    const auto& questions = _moduleQuestions[id];
    for (int g = 0; g <= _maxGrade; ++g) {
      bool used = false;
      for (const auto& question : questions) used = used || _grades[question->id] == g;
      if (used) continue;
      std::int64_t nearest = questions.front()->id;
      int distance = std::abs(_grades[nearest] - g);
      for (const auto& question : questions) {
        const int d = std::abs(_grades[question->id] - g);
        if (d < distance) {
          distance = d;
          nearest = question->id;
        }
      }
      _grades[nearest] = g;
    }
  }
}

// Gives each main question one answer a day for as many days as its grade needs. Every call draws
// new times and durations, so two calls with the same grades differ.
learning_algorithm::AnswerList FakeLearningData::buildAnswers() {
  const auto& days = daysForGrade();
  learning_algorithm::AnswerList answers;
  for (const auto& question : _mainQuestions) {
    const int grade = _grades[question->id];
    if (grade <= 0) continue;
    // Questions not chosen for today have their whole series moved back by one day.
    const std::int64_t shift = _answeredToday.count(question->id) ? 0 : 1;
    auto partner = _partnerOf.find(question->id);
    for (int j = 0; j < days[static_cast<std::size_t>(grade)]; ++j) {
      const auto minutes = static_cast<std::int64_t>(_random.nextInt(600));
      // The time lies 1 hour to 10 hours 59 minutes back, plus whole days. With 90 minutes drawn,
      // j = 2 and a shift of 1, that is 3 days and 2.5 hours ago.
      const records::Instant date = minus(_now, minutes * kMicrosPerMinute + kMicrosPerHour + (j + shift) * kMicrosPerDay);
      answers.push_back(_answer(question->id, date, 6 + 12 * _random.nextDouble()));
      if (partner != _partnerOf.end()) {
        // The partner follows 20 seconds later, still in the past because the main answer is at
        // least an hour old.
        const records::Instant later{date.micros + 20 * kMicrosPerSecond, date.isUtc};
        answers.push_back(_answer(partner->second->id, later, 6 + 12 * _random.nextDouble()));
      }
    }
  }
  return answers;
}

// Moves as many questions by one grade as should close the gap to the target. At 50 percent with a
// target of 70, a highest grade of 4 and 100 questions, 0.2 * 4 * 100 = 80 questions go up.
void FakeLearningData::_shiftModule(std::int64_t moduleID, double percentage) {
  const auto& questions = _moduleQuestions[moduleID];
  const double target = _moduleTargets->at(moduleID);
  const auto d = static_cast<std::int64_t>(
      std::round((target - percentage) / 100 * _maxGrade * static_cast<double>(questions.size())));
  const int e = d > 0 ? 1 : (d < 0 ? -1 : 0);
  std::vector<std::int64_t> candidates;
  for (const auto& question : questions) {
    const int grade = _grades[question->id];
    // Leaves out questions already at the end of the scale, so grades stay between 0 and
    // _maxGrade.
    if (e == 1 ? grade < _maxGrade : grade >= 1) candidates.push_back(question->id);
  }
  _random.shuffle(candidates);
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::llabs(d)), candidates.size());
  // A question can belong to several exam models and then moves their percentages too, which is
  // why apply() measures all of them again.
  for (std::size_t i = 0; i < count; ++i) _grades[candidates[i]] += e;
}

async::Task<std::vector<std::string>> FakeLearningData::apply() {
  std::vector<std::string> lines;
  if (_maxGrade <= 0) co_return lines;
  for (const auto& question : _mainQuestions) _grades[question->id] = _initialGrade(*question);
  _ensureAllGradesUsed();

  std::vector<std::int64_t> graded;
  for (const auto& question : _mainQuestions)
    if (_grades[question->id] > 0) graded.push_back(question->id);
  _random.shuffle(graded);
  // Cutting after the shuffle leaves a random sample, which stays the same through all rounds.
  if (graded.size() > kAnsweredToday) graded.resize(kAnsweredToday);
  _answeredToday = std::set<std::int64_t>(graded.begin(), graded.end());

  auto progress = _calculator.questionProgress();
  if (!progress) {
    progress = std::make_shared<models::V2QuestionProgress>();
    _calculator.setQuestionProgress(progress);
  }
  for (int round = 0; round < kRounds; ++round) {
    records::List<models::V2QuestionAnswer> history;
    for (auto& answer : buildAnswers()) history.push_back(std::move(answer));
    progress->questionAnswers = std::move(history);
    // The percentages below are read from the recomputed state, so this has to finish first.
    co_await _calculator.updateQuestionAnswers();

    std::unordered_map<std::int64_t, double> percentages;
    std::string entries;
    std::vector<std::int64_t> offTarget;
    for (std::int64_t id : _moduleOrder) {
      auto setting = std::make_shared<models::V2GoalExamModelSetting>();
      setting->examModelID = id;
      setting->currentlyStudying = true;
      const double percentage = _calculator.totalPercentage({setting});
      percentages[id] = percentage;
      if (!entries.empty()) entries += " ";
      entries += std::to_string(id) + "=" + std::to_string(static_cast<long long>(std::round(percentage))) + "%";
      // Exactly 60 and exactly 80 count as on target.
      if (percentage < 60 || percentage > 80) offTarget.push_back(id);
    }
    std::string line = "fake learning data round " + std::to_string(round) + ": " + entries;
    kFakeLearningDataLog.debug(line);
    lines.push_back(std::move(line));
    // Leaves before shifting in the last round, so that grades() still matches the installed
    // history.
    if (offTarget.empty() || round == kRounds - 1) break;
    for (std::int64_t id : offTarget) _shiftModule(id, percentages[id]);
    _ensureAllGradesUsed();
  }
  co_return lines;
}

async::Task<void> insertFakeLearningData(provider::ApiProvider& provider) {
  auto student = provider.student;
  if (!student || !student->drivingSchool || !student->drivingSchool->learningAlgorithm) co_return;
  if (provider.questionCalculator.catalogQuestions().empty()) co_return;
  // The algorithm record stays alive for the whole run, whatever replaces the student meanwhile.
  const auto algorithm = student->drivingSchool->learningAlgorithm;
  FakeDataRandom random(FakeLearningData::kSeed);
  // Holds references to the calculator, the algorithm and the generator, so these must live until
  // apply() has finished.
  FakeLearningData data(provider.questionCalculator, *algorithm, random, records::now());
  co_await data.apply();
}

}  // namespace fetcher
