// The student's learning state: lookup maps over the fetched catalogues and the learning
// percentage of every question, kept current from the answer history. Pure computation on the
// UI thread; the owner (the data provider) sets the school and the progress and runs the updates,
// screens read the state through the accessors, call the queries and listen for changes.
#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "models/models/account.h"
#include "models/models/catalog.h"
#include "models/models/learning.h"
#include "platform/async/change_notifier.h"
#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "utils/learning_algorithm/extensions.h"
#include "utils/learning_algorithm/grades.h"
#include "utils/learning_algorithm/learning_algorithm.h"
#include "utils/learning_planner/learning_planner.h"

namespace learning_algorithm {

inline constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

class SliceBudget;

using ExamModelPtr = std::shared_ptr<models::V2ExamModel>;
using QuestionPtr = std::shared_ptr<models::V2Question>;
using GoalSettings = std::vector<std::shared_ptr<models::V2GoalExamModelSetting>>;

class QuestionCalculator : public async::ChangeNotifier {
 public:
  // Reads "now" from the clock; the default one unless a test injects its own.
  explicit QuestionCalculator(const async::Clock& clock = async::defaultClock());

  // --- state, set by the owner ---
  const std::shared_ptr<models::V2DrivingSchool>& drivingSchool() const { return _drivingSchool; }
  void setDrivingSchool(std::shared_ptr<models::V2DrivingSchool> school);
  // The progress record stays shared with the owner, who may append to it before a full update.
  const std::shared_ptr<models::V2QuestionProgress>& questionProgress() const { return _questionProgress; }
  void setQuestionProgress(std::shared_ptr<models::V2QuestionProgress> progress);

  // --- state, readable by everyone ---
  const std::vector<ExamModelPtr>& allExamModels() const { return _allExamModels; }
  const std::unordered_map<std::int64_t, QuestionList>& examModelQuestions() const { return _examModelQuestions; }
  const std::unordered_map<std::int64_t, QuestionList>& topicQuestions() const { return _topicQuestions; }
  const QuestionList& catalogQuestions() const { return _catalogQuestions; }
  const std::unordered_set<std::int64_t>& additionalQuestionIDs() const { return _additionalQuestionIDs; }
  const std::unordered_map<std::int64_t, std::int64_t>& linkedQuestionIDs() const { return _linkedQuestionIDs; }
  const QuestionList& savedCatalogQuestions() const { return _savedCatalogQuestions; }
  const std::unordered_map<std::int64_t, QuestionPtr>& questionsByID() const { return _questionsByID; }
  const std::unordered_map<std::int64_t, ExamModelPtr>& examModelsByID() const { return _examModelsByID; }
  const std::unordered_map<std::int64_t, std::int64_t>& questionCatalogVersionIDs() const {
    return _questionCatalogVersionIDs;
  }
  const std::unordered_map<std::int64_t, double>& questionPercentages() const { return _questionPercentages; }
  const std::unordered_map<std::int64_t, double>& questionPercentagesStartOfDay() const {
    return _questionPercentagesStartOfDay;
  }
  const std::unordered_map<std::int64_t, AnswerList>& answersByQuestion() const { return _answersByQuestion; }
  const std::unordered_set<std::int64_t>& answeredQuestionIDs() const { return _answeredQuestionIDs; }
  // The date of each catalogue question's newest answer in answersByQuestion, in microseconds.
  std::optional<std::int64_t> newestAnswerMicros(std::int64_t questionID) const {
    const auto it = _newestAnswerMicros.find(questionID);
    return it == _newestAnswerMicros.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
  }
  // Every answer of questionProgress as its date and question id, in the order the answers were
  // listed: read in one sweep where a walk of a million answer records would miss the cache at
  // each one. Built by a full update and extended by posts; rebuilt here when it no longer
  // matches the progress record.
  struct AnswerTimeline {
    std::vector<std::int64_t> micros;
    std::vector<std::int64_t> questionIDs;
  };
  const AnswerTimeline& answerTimeline();
  const std::unordered_map<std::int64_t, std::shared_ptr<models::V2QuestionStatistic>>& questionStatistics() const {
    return _questionStatistics;
  }
  const std::unordered_map<std::int64_t, double>& topicPercentages() const { return _topicPercentages; }
  const std::unordered_map<std::int64_t, std::int64_t>& topicQuestionCounts() const { return _topicQuestionCounts; }
  const std::unordered_map<std::int64_t, std::vector<Grade>>& examModelGrades() const { return _examModelGrades; }
  const std::unordered_map<std::int64_t, QuestionList>& examModelUnansweredQuestions() const {
    return _examModelUnansweredQuestions;
  }

  // --- updates (called by the owner; catalogue first when both change); each notifies ---

  // Rebuilds every catalogue map and clears the caches; writes each question's topicID, each
  // answer option's originalIndex and the generated flag of contents in unofficial languages.
  // Returns all questions of all topics in catalogue order, duplicates included.
  QuestionList updateCatalog(const records::List<models::V2QuestionCatalog>& catalogs);
  // The same in turns of the main loop: readers see the previous catalogue until the new one is
  // installed at once. When a later update starts meanwhile, this one installs nothing.
  async::Task<QuestionList> updateCatalogInTurns(records::List<models::V2QuestionCatalog> catalogs);
  // Recomputes every percentage from questionProgress, yielding to the main loop every 500
  // computed questions; readers see the previous state until the new maps are installed at once.
  // Answers posted while it yields are folded in after the install.
  async::Task<void> updateQuestionAnswers();
  // The same, unless the installed percentages were computed from this progress (as long as it
  // is now), this catalogue and school, on this local day and at most `maxAge` ago: a start
  // whose reads have just computed them need not spend another pass over every answer.
  async::Task<void> updateQuestionAnswersUnlessCurrent(std::chrono::seconds maxAge = std::chrono::seconds(60));
  // Folds a batch the student just answered in at once.
  void updateQuestionAnswersPost(const models::V2QuestionAnswersPost& post);
  void updateSavedQuestions();

  // --- queries ---
  std::vector<ExamModelPtr> examModels() const;
  const records::List<models::V2QuestionAnswer>& questionAnswers() const;
  std::size_t questionAnswersAmount() const;
  std::optional<records::Instant> learningModulesExpiredSince() const;
  bool isAdditionalQuestion(const models::V2Question& question) const;
  std::shared_ptr<models::V2Difficulty> questionDifficulty(const models::V2Question& question) const;
  std::int64_t questionPoints(const models::V2Question& question) const;
  ExamModelPtr getQuestionExamModel(const models::V2Question& question) const;
  std::shared_ptr<models::V2Topic> topicByID(std::int64_t id) const;
  QuestionList getExamModelQuestions(const models::V2ExamModel& model) const;
  QuestionPtr getAdditionalQuestion(const models::V2Question& question) const;
  // True when one more correct answer now would leave the question's percentage unchanged.
  bool reachedLimitForQuestionInPeriod(std::int64_t questionID) const;
  // The topics view of a model (by identity), or null.
  const TopicList* examModelTopicView(const models::V2ExamModel* model) const;
  std::shared_ptr<models::V2LearningAlgorithm> algorithm() const;

  // Grades and topic statistics.
  std::vector<Grade> getExamModelGrades(const models::V2ExamModel& model) const;
  QuestionList getExamModelUnansweredQuestions(const models::V2ExamModel& model) const;
  PercentageCount getTopicPercentageCount(const models::V2Topic& topic) const;
  std::vector<ExamModelPtr> getTopicExamModels(const models::V2Topic& topic) const;
  // The goal percentage over all given settings, weighted by each model's number of questions.
  double totalPercentage(const GoalSettings& settings) const;

  // Success probabilities and expected answer times.
  double successProbabilityFor(std::int64_t questionID);
  double successProbabilityForAttempt(std::int64_t questionID, std::int64_t attempt);
  double expectedAnswerSeconds(std::int64_t questionID, std::int64_t attempt);

  // Daily counts and the streak.
  std::int64_t todayMadeAnswers(const GoalSettings& settings) const;
  bool hasLearnedToday();
  std::int64_t learningStreakDays();
  bool streakNeedsRescue();

  // The goal plan.
  learning_planner::LearningPlan planForGoal(const models::V2LearningAlgorithm& algorithm, const GoalSettings& settings,
                                             records::Instant goalDate, double target);
  std::vector<learning_planner::PlannerUnit> buildPlannerUnits(const GoalSettings& settings);
  std::int64_t todayRequiredAnswers(const models::V2LearningAlgorithm& algorithm, const GoalSettings& settings,
                                    records::Instant goalDate, double target);

 private:
  // Tests reach the caches and internals through this seam only.
  friend struct QuestionCalculatorTestAccess;

  async::Task<QuestionList> _updateCatalog(records::List<models::V2QuestionCatalog> catalogs, SliceBudget* budget);
  bool _v2LinkedActive() const;
  records::Instant _now() const { return records::now(_clock); }
  records::Instant _startingDate(std::int64_t questionID, records::Instant now,
                                 const models::V2LearningAlgorithm& algorithm) const;
  double _calculateQuestionPercentage(const AnswerList& answers, std::int64_t questionID) const;
  double _calculatePairPercentage(std::int64_t mainID, const AnswerList& mainAnswers,
                                  const AnswerList& additionalAnswers) const;
  // The same at a given now, so that all questions of one update are evaluated at one instant.
  double _calculateQuestionPercentageAt(const AnswerList& answers, std::int64_t questionID, records::Instant now) const;
  double _calculatePairPercentageAt(std::int64_t mainID, const AnswerList& mainAnswers, const AnswerList& additionalAnswers,
                                    records::Instant now) const;
  void _applyCapToMainQuestion(std::unordered_map<std::int64_t, double>& percentages) const;
  void _updateExamModelMaps();
  void _updateTopicMap();
  // After a fold: the same maps, updated only where the given questions changed. Fall back to the
  // full rebuild when the catalogue, school or progress changed since the last one.
  // Extends the set of answered ids by the answers appended since; returns the ids new to it.
  std::vector<std::int64_t> _catchUpAnsweredIDs();
  void _updateTopicMapFor(const std::vector<std::int64_t>& changed);
  void _updateExamModelMapsFor(const std::vector<std::int64_t>& changed);
  // Caps the additional questions among `changed` by every main question that names them.
  void _applyCapFor(const std::vector<std::int64_t>& changed);

  double _baseSuccessRateForAttempt(std::int64_t questionID, std::int64_t attempt);
  double _globalFirstAttemptRateValue();
  double _studentSkillFactor();
  double _studentTimeRank();
  struct TimeQuartiles {
    double firstQuartile;
    double median;
    double thirdQuartile;
  };
  std::optional<TimeQuartiles> _timeQuartilesForAttempt(std::int64_t questionID, std::int64_t attempt) const;
  static bool _countsAsAttempt(const models::V2QuestionAnswer& answer);
  // Visits the counted attempts among the latest answers, each with its question and the number
  // of earlier counted attempts at it (counted over all answers, not only the latest).
  void _forEachRecentAttempt(const std::function<void(const models::V2QuestionAnswer&, std::int64_t questionID,
                                                      std::int64_t attempt)>& visit) const;

  const std::unordered_set<std::int64_t>& _answeredDayIndexes();
  std::int64_t _todayRequiredAnswersV1(const models::V2LearningAlgorithm& algorithm, const GoalSettings& settings,
                                       records::Instant goalDate, double target);

  // Appends answers (already in questionProgress) to the answer maps and recomputes the
  // questions they touch, with their partners.
  void _foldAnswers(const AnswerList& answers);

  const async::Clock& _clock;

  std::shared_ptr<models::V2DrivingSchool> _drivingSchool;
  std::shared_ptr<models::V2QuestionProgress> _questionProgress;

  std::vector<ExamModelPtr> _allExamModels;
  TopicList _catalogTopics;
  std::unordered_map<std::int64_t, QuestionList> _examModelQuestions;
  std::unordered_map<std::int64_t, records::OrderedMap<std::int64_t, std::int64_t>> _examModelDifficultyCounts;
  std::unordered_map<std::int64_t, QuestionList> _topicQuestions;
  std::unordered_map<std::int64_t, std::shared_ptr<models::V2Difficulty>> _questionDifficulties;
  QuestionList _catalogQuestions;
  std::unordered_set<std::int64_t> _additionalQuestionIDs;
  std::unordered_map<std::int64_t, std::int64_t> _linkedQuestionIDs;
  QuestionList _savedCatalogQuestions;
  std::unordered_map<std::int64_t, QuestionPtr> _questionsByID;
  std::unordered_map<std::int64_t, ExamModelPtr> _examModelsByID;
  std::unordered_map<std::int64_t, std::int64_t> _answerQuestionIDs;
  std::unordered_map<std::int64_t, std::int64_t> _questionCatalogVersionIDs;
  std::vector<std::pair<ExamModelPtr, TopicList>> _examModelTopicViews;
  std::unordered_map<std::int64_t, double> _questionPercentages;
  std::unordered_map<std::int64_t, double> _questionPercentagesStartOfDay;
  std::unordered_map<std::int64_t, AnswerList> _answersByQuestion;
  std::unordered_map<std::int64_t, AnswerList> _answersBeforeToday;
  std::unordered_set<std::int64_t> _answeredQuestionIDs;
  std::unordered_map<std::int64_t, std::shared_ptr<models::V2QuestionStatistic>> _questionStatistics;

  std::unordered_map<std::int64_t, double> _topicPercentages;
  std::unordered_map<std::int64_t, std::int64_t> _topicQuestionCounts;
  std::unordered_map<std::int64_t, std::vector<Grade>> _examModelGrades;
  std::unordered_map<std::int64_t, QuestionList> _examModelUnansweredQuestions;

  std::optional<double> _firstAttemptRateCache;
  std::optional<double> _skillFactorCache;
  std::optional<double> _timeRankCache;
  std::optional<learning_planner::LearningPlan> _planCache;
  std::optional<std::string> _planCacheKey;
  std::optional<std::unordered_set<std::int64_t>> _answeredDaysCache;

  // Question id -> its position in catalogQuestions, and additional id -> the position of the
  // first catalogue question naming it: partners are looked up, not searched for.
  std::unordered_map<std::int64_t, std::size_t> _questionPositions;
  std::unordered_map<std::int64_t, std::size_t> _firstNamingPositions;
  // Topic id -> ids of the exam models whose topics hold it, for the answer window.
  std::unordered_map<std::int64_t, std::vector<std::int64_t>> _examModelIDsByTopic;
  // Ids of every answer in questionProgress, for the unanswered lists; extended as answers are
  // appended, rebuilt by a full update or when the progress record is replaced.
  struct AnsweredProgress {
    const models::V2QuestionProgress* progress = nullptr;
    std::size_t counted = 0;
    std::unordered_set<std::int64_t> ids;
  };
  std::optional<AnsweredProgress> _answeredProgress;
  // What the installed percentages were computed from, by the last full update.
  struct AnswersComputed {
    std::uint64_t generation = 0;
    std::size_t answers = 0;
    records::Instant at;
    records::Instant startOfToday;
  };
  std::optional<AnswersComputed> _answersComputed;
  std::unordered_map<std::int64_t, std::int64_t> _newestAnswerMicros;
  struct TimelineOf {
    const models::V2QuestionProgress* progress = nullptr;
    AnswerTimeline timeline;
  };
  std::optional<TimelineOf> _timeline;

  // Raised whenever the catalogue, the school or the progress record is replaced: the indexes
  // below are only trusted for the generation they were built in.
  std::uint64_t _structureGeneration = 0;
  // Counts catalogue updates begun, so that one that yielded knows when a later one began.
  std::uint64_t _catalogUpdates = 0;
  // Topic id -> the topic whose mean the topic map holds (the last of that id in the walk), and
  // question id -> the topics whose mean it enters.
  struct TopicIndex {
    std::uint64_t generation = 0;
    std::unordered_map<std::int64_t, std::shared_ptr<models::V2Topic>> topics;
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> topicsOfQuestion;
  };
  std::optional<TopicIndex> _topicIndex;
  struct TopicMaps {
    std::unordered_map<std::int64_t, double> means;
    std::unordered_map<std::int64_t, std::int64_t> counts;
    TopicIndex index;
  };
  // Built from the given percentages without touching the state, so a full update can build
  // them in turns of their own and install everything at once. With a slice budget a build
  // yields whenever it is spent and ends early, empty, once the catalogue structure changed
  // meanwhile (the caller then builds for the new one); without one it runs in one go.
  async::Task<TopicMaps> _buildTopicMaps(const std::unordered_map<std::int64_t, double>& percentages,
                                         SliceBudget* budget) const;
  void _installTopicMaps(TopicMaps&& maps);
  // Where each graded question sits: its exam model, its place in the grading walk (the order of
  // every grade's and unanswered list) and its grade.
  struct Placement {
    std::int64_t modelID = 0;
    std::size_t ordinal = 0;
    std::size_t grade = 0;
  };
  struct GradeIndex {
    std::uint64_t generation = 0;
    std::size_t gradeCount = 0;
    std::unordered_map<std::int64_t, Placement> placements;
  };
  std::optional<GradeIndex> _gradeIndex;
  struct ExamModelMaps {
    std::unordered_map<std::int64_t, std::vector<Grade>> grades;
    std::unordered_map<std::int64_t, QuestionList> unanswered;
    GradeIndex index;
  };
  // None without a learning algorithm (the previous grades stay).
  async::Task<std::optional<ExamModelMaps>> _buildExamModelMaps(const std::unordered_map<std::int64_t, double>& percentages,
                                                                const std::unordered_set<std::int64_t>& answered,
                                                                SliceBudget* budget) const;
  void _installExamModelMaps(ExamModelMaps&& maps);
  // Additional question id -> the main questions naming it (themselves no additional questions).
  std::optional<std::pair<std::uint64_t, std::unordered_map<std::int64_t, std::vector<std::int64_t>>>> _capIndex;
};

}  // namespace learning_algorithm
