// The student's learning state: lookup maps over the fetched catalogues and the learning
// percentage of every question, kept current from the answer history. Pure computation on the
// UI thread; the owner (the data provider) sets the school and the progress and runs the updates,
// screens read the fields and call the queries.
#pragma once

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
#include "platform/async/task.h"
#include "utils/learning_algorithm/extensions.h"
#include "utils/learning_algorithm/grades.h"
#include "utils/learning_algorithm/learning_algorithm.h"
#include "utils/learning_planner/learning_planner.h"

namespace learning_algorithm {

using ExamModelPtr = std::shared_ptr<models::V2ExamModel>;
using QuestionPtr = std::shared_ptr<models::V2Question>;
using GoalSettings = std::vector<std::shared_ptr<models::V2GoalExamModelSetting>>;

class QuestionCalculator {
 public:
  QuestionCalculator();

  // --- state, readable by everyone ---
  std::shared_ptr<models::V2DrivingSchool> drivingSchool;
  std::shared_ptr<models::V2QuestionProgress> questionProgress;

  std::vector<ExamModelPtr> allExamModels;
  TopicList catalogTopics;
  std::unordered_map<std::int64_t, QuestionList> examModelQuestions;
  std::unordered_map<std::int64_t, records::OrderedMap<std::int64_t, std::int64_t>> examModelDifficultyCounts;
  std::unordered_map<std::int64_t, QuestionList> topicQuestions;
  std::unordered_map<std::int64_t, std::shared_ptr<models::V2Difficulty>> questionDifficulties;
  QuestionList catalogQuestions;
  std::unordered_set<std::int64_t> additionalQuestionIDs;
  std::unordered_map<std::int64_t, std::int64_t> linkedQuestionIDs;
  QuestionList savedCatalogQuestions;
  std::unordered_map<std::int64_t, QuestionPtr> questionsByID;
  std::unordered_map<std::int64_t, ExamModelPtr> examModelsByID;
  std::unordered_map<std::int64_t, std::int64_t> answerQuestionIDs;
  std::unordered_map<std::int64_t, std::int64_t> questionCatalogVersionIDs;
  // Per exam model (by identity) its topics view with the catalogue's custom topics, in the
  // order the views were built.
  std::vector<std::pair<ExamModelPtr, TopicList>> examModelTopicViews;
  std::unordered_map<std::int64_t, double> questionPercentages;
  std::unordered_map<std::int64_t, double> questionPercentagesStartOfDay;
  std::unordered_map<std::int64_t, AnswerList> answersByQuestion;
  std::unordered_map<std::int64_t, AnswerList> answersBeforeToday;
  std::unordered_set<std::int64_t> answeredQuestionIDs;
  std::unordered_map<std::int64_t, std::shared_ptr<models::V2QuestionStatistic>> questionStatistics;

  std::unordered_map<std::int64_t, double> topicPercentages;
  std::unordered_map<std::int64_t, std::int64_t> topicQuestionCounts;
  std::unordered_map<std::int64_t, std::vector<Grade>> examModelGrades;
  std::unordered_map<std::int64_t, QuestionList> examModelUnansweredQuestions;

  std::optional<double> firstAttemptRateCache;
  std::optional<double> skillFactorCache;
  std::optional<double> timeRankCache;
  std::optional<learning_planner::LearningPlan> planCache;
  std::optional<std::string> planCacheKey;
  std::optional<std::unordered_set<std::int64_t>> answeredDaysCache;

  // --- updates (called by the owner; catalogue first when both change) ---

  // Rebuilds every catalogue map and clears the caches; writes each question's topicID, each
  // answer option's originalIndex and the generated flag of contents in unofficial languages.
  // Returns all questions of all topics in catalogue order, duplicates included.
  QuestionList updateCatalog(const records::List<models::V2QuestionCatalog>& catalogs);
  // Recomputes every percentage from questionProgress, yielding to the main loop every 500
  // computed questions; readers see the previous state until the new maps are installed at once.
  // Answers posted while it yields are folded in after the install.
  async::Task<void> updateQuestionAnswers();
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

  // --- internals, public for the engine's other parts and its tests ---
  std::shared_ptr<models::V2LearningAlgorithm> algorithm() const;
  bool _v2LinkedActive() const;
  records::Instant _startingDate(std::int64_t questionID, records::Instant now,
                                 const models::V2LearningAlgorithm& algorithm) const;
  double _calculateQuestionPercentage(const AnswerList& answers, std::int64_t questionID) const;
  double _calculatePairPercentage(std::int64_t mainID, const AnswerList& mainAnswers,
                                  const AnswerList& additionalAnswers) const;
  // The same at a given now, so that all questions of one update are evaluated at one instant.
  double _calculateQuestionPercentageAt(const AnswerList& answers, std::int64_t questionID,
                                        records::Instant now) const;
  double _calculatePairPercentageAt(std::int64_t mainID, const AnswerList& mainAnswers,
                                    const AnswerList& additionalAnswers, records::Instant now) const;
  void _applyCapToMainQuestion(std::unordered_map<std::int64_t, double>& percentages) const;
  void _updateExamModelMaps();
  void _updateTopicMap();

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
  void _forEachRecentAttempt(
      const std::function<void(const models::V2QuestionAnswer&, std::int64_t questionID, std::int64_t attempt)>&
          visit) const;

  const std::unordered_set<std::int64_t>& _answeredDayIndexes();
  std::int64_t _todayRequiredAnswersV1(const models::V2LearningAlgorithm& algorithm, const GoalSettings& settings,
                                       records::Instant goalDate, double target);

 private:
  // Appends answers (already in questionProgress) to the answer maps and recomputes the
  // questions they touch, with their partners.
  void _foldAnswers(const AnswerList& answers);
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
};

}  // namespace learning_algorithm
