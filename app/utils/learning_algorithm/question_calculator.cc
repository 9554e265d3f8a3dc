/*
 * Turns a student's answer history into percentages per question and keeps the topic and exam
 * model maps that rest on them. A catalogue update builds the lookup tables, a full answer update
 * recomputes the percentages of the catalogue's questions, and posted answers are folded in for
 * just the questions they touch. The long passes are coroutines that work in locals, yield between
 * slices and install their results without yielding, so readers see one consistent state.
 * _structureGeneration, raised when the school, progress or catalogue is replaced, tells whether a
 * result still fits. Those replacements leave the percentages as they are, so a full answer update
 * has to follow.
 */
#include "utils/learning_algorithm/question_calculator.h"

#include <algorithm>
#include <limits>

#include <glib.h>

#include "utils/learning_algorithm/slice_budget.h"

namespace learning_algorithm {

namespace {

// A full update yields to the main loop after this many computed questions, and after this many
// answers sorted into the maps or walked by the computation, whichever comes first.
constexpr std::size_t kQuestionsPerSlice = 500;
// Creating the map entries of one catalogue question is charged as 4, so by count alone 5,000
// questions fill one slice of this budget.
constexpr std::size_t kAnswersPerSlice = 20'000;
// ... and after this many questions placed into the topic and grade maps.
constexpr std::size_t kQuestionsPerMapSlice = 5'000;
// The list is static so that answersOf can hand out a reference on a miss without pointing at a
// dead temporary.
const AnswerList& emptyAnswers() {
  static const AnswerList empty;
  return empty;
}

// Looks up without inserting, so asking about an unanswered question does not grow the map. The
// reference lasts only as long as the map entry does.
const AnswerList& answersOf(const std::unordered_map<std::int64_t, AnswerList>& map, std::int64_t id) {
  const auto it = map.find(id);
  return it == map.end() ? emptyAnswers() : it->second;
}

// A missing id reads as 0. For the cap this means that a main question without a percentage pulls
// its additional question down to 0.
double valueOr0(const std::unordered_map<std::int64_t, double>& map, std::int64_t id) {
  const auto it = map.find(id);
  return it == map.end() ? 0.0 : it->second;
}

// Makes a topic object of its own, because the view builder adds and removes questions on it while
// the catalogue's topic has to stay as listed. Only these four fields are carried over.
std::shared_ptr<models::V2Topic> copyTopic(const models::V2Topic& topic) {
  auto copy = std::make_shared<models::V2Topic>();
  copy->id = topic.id;
  copy->designations = topic.designations;
  copy->previewImage = topic.previewImage;
  copy->questions = topic.questions;
  return copy;
}

// Compares ids and not pointers, so two records of the same question count as one. The scan is
// linear in the length of the list.
bool listHolds(const records::List<models::V2Question>& list, std::int64_t id) {
  for (const auto& question : list)
    if (question->id == id) return true;
  return false;
}

// The model's topics merged by id, with the catalogue's custom topics taking over the questions
// they list.
TopicList buildCustomTopicsView(const models::V2QuestionCatalog& catalog, const models::V2ExamModel& examModel) {
  // If topic 7 appears twice, with questions 1, 2 and then 2, 3, the result is one topic 7 with 1,
  // 2, 3. Designations and preview image come from the first appearance.
  TopicList merged;
  std::unordered_map<std::int64_t, std::size_t> mergedByID;
  for (const auto& topic : topics(examModel)) {
    const auto it = mergedByID.find(topic->id);
    if (it == mergedByID.end()) {
      mergedByID.emplace(topic->id, merged.size());
      merged.push_back(copyTopic(*topic));
      continue;
    }
    auto& target = merged[it->second]->questions;
    for (const auto& question : topic->questions)
      if (!listHolds(target, question->id)) target.push_back(question);
  }
  // Maps a question to the index of its merged topic. When several topics hold it, the last one is
  // recorded, and that is where a custom topic takes it from. The indexes stay valid because
  // merged itself neither grows nor shrinks from here on.
  std::unordered_map<std::int64_t, std::size_t> holderOf;
  for (std::size_t i = 0; i < merged.size(); ++i)
    for (const auto& question : merged[i]->questions) holderOf[question->id] = i;

  // One entry per custom topic of the catalogue, in the same order, because the loop below uses
  // the index c for both lists.
  TopicList custom;
  for (const auto& customTopic : catalog.customTopics) {
    auto topic = std::make_shared<models::V2Topic>();
    topic->id = customTopic->id;
    topic->designations = customTopic->designations;
    custom.push_back(topic);
  }
  for (std::size_t c = 0; c < custom.size(); ++c) {
    for (const std::int64_t id : catalog.customTopics[c]->questionIDs) {
      const auto holder = holderOf.find(id);
      // Custom topics belong to the catalogue and not to one model, so they may list questions
      // this model does not have.
      if (holder == holderOf.end()) continue;
      auto& source = merged[holder->second]->questions;
      std::optional<std::size_t> position;
      for (std::size_t i = 0; i < source.size(); ++i)
        if (source[i]->id == id) {
          position = i;
          break;
        }
      // holderOf is not updated when a question moves, so an id that was already taken still finds
      // its old topic but no position there. The first custom topic to list a question therefore
      // keeps it.
      if (!position) continue;
      // The pointer is copied before the erase, which drops the entry it is read from.
      const auto question = source[*position];
      source.erase(*position);
      auto& target = *custom[c];
      if (!listHolds(target.questions, id)) target.questions.push_back(question);
      // The first question moved in that has an image supplies the preview.
      if (!target.previewImage && question->image) target.previewImage = question->image;
    }
  }
  // Topics emptied by the moves are dropped, as are custom topics that got nothing from this
  // model. The model's own topics come first, then the custom ones.
  TopicList view;
  for (const auto& topic : merged)
    if (!topic->questions.empty()) view.push_back(topic);
  for (const auto& topic : custom)
    if (!topic->questions.empty()) view.push_back(topic);
  return view;
}

}  // namespace

// Starts with an empty progress and not with null: the other methods dereference _questionProgress
// without a check, and setQuestionProgress keeps that rule.
QuestionCalculator::QuestionCalculator(const async::Clock& clock)
    : _clock(clock), _questionProgress(std::make_shared<models::V2QuestionProgress>()) {}

// The new generation makes the last answer computation count as outdated, and makes a full update
// that is yielding right now rebuild its maps for the new school.
void QuestionCalculator::setDrivingSchool(std::shared_ptr<models::V2DrivingSchool> school) {
  _drivingSchool = std::move(school);
  ++_structureGeneration;
}

// A null progress becomes an empty one. The answered ids and the timeline identify their progress
// by raw pointer, so they are dropped here: a new object could be allocated at the old address and
// pass for the previous one.
void QuestionCalculator::setQuestionProgress(std::shared_ptr<models::V2QuestionProgress> progress) {
  _questionProgress = progress ? std::move(progress) : std::make_shared<models::V2QuestionProgress>();
  _answeredProgress.reset();
  _timeline.reset();
  ++_structureGeneration;
}

// Null without a driving school, or when the school has no algorithm. The percentage methods
// answer 0 in that case.
std::shared_ptr<models::V2LearningAlgorithm> QuestionCalculator::algorithm() const {
  return _drivingSchool ? _drivingSchool->learningAlgorithm : nullptr;
}

// Decides between two treatments of a main question and its additional question. When true, both
// share one percentage computed from their joint answers; when false, each has its own and the
// additional one is capped by the main one.
bool QuestionCalculator::_v2LinkedActive() const {
  const auto algo = algorithm();
  return algo && algo->implementationVersion >= 2 && algo->linkAdditionalQuestions;
}

// Shares its body with updateCatalogInTurns and differs by passing no budget, so both build the
// same tables.
QuestionList QuestionCalculator::updateCatalog(const records::List<models::V2QuestionCatalog>& catalogs) {
  return inOneGo(_updateCatalog(catalogs, nullptr));
}

// The catalogues are taken by value so that the coroutine frame owns them across yields. The
// budget lives in this frame too, which stays alive until the awaited update has finished.
async::Task<QuestionList> QuestionCalculator::updateCatalogInTurns(records::List<models::V2QuestionCatalog> catalogs) {
  SliceBudget budget(kQuestionsPerMapSlice);
  co_return co_await _updateCatalog(std::move(catalogs), &budget);
}

async::Task<QuestionList> QuestionCalculator::_updateCatalog(records::List<models::V2QuestionCatalog> catalogs,
                                                             SliceBudget* budget) {
  // Taken before the first yield and compared before installing. If update 1 yields and update 2
  // starts meanwhile, the counter reads 2 when update 1 resumes, and update 1 leaves the members
  // alone.
  const std::uint64_t update = ++_catalogUpdates;
  std::vector<ExamModelPtr> newExamModels;
  std::unordered_map<std::int64_t, ExamModelPtr> newExamModelsByID;
  std::unordered_map<std::int64_t, records::OrderedMap<std::int64_t, std::int64_t>> newDifficultyCounts;
  std::unordered_map<std::int64_t, std::shared_ptr<models::V2QuestionStatistic>> newStatistics;
  std::unordered_map<std::int64_t, std::int64_t> newVersionIDs;
  std::unordered_map<std::int64_t, std::shared_ptr<models::V2Difficulty>> newDifficulties;
  std::vector<std::pair<ExamModelPtr, TopicList>> newViews;
  TopicList allTopics;
  QuestionList allQuestions;

  for (const auto& catalog : catalogs) {
    std::unordered_map<std::int64_t, std::shared_ptr<models::V2Difficulty>> difficulties;
    for (const auto& difficulty : catalog->difficulties) difficulties[difficulty->id] = difficulty;
    // The first selected version wins; without one, the catalogue's questions get version 0.
    std::int64_t versionID = 0;
    for (const auto& version : catalog->versions)
      if (version->selected) {
        versionID = version->id;
        break;
      }
    for (const auto& model : catalog->examModels) {
      newExamModels.push_back(model);
      newExamModelsByID[model->id] = model;
      records::OrderedMap<std::int64_t, std::int64_t> counts;
      for (const auto& part : model->examModelParts) {
        for (const auto& topic : part->topics) {
          allTopics.push_back(topic);
          for (const auto& question : topic->questions) {
            // Written on the shared question record itself, so it takes effect before the new
            // tables are installed. For a question listed under several topics the last one
            // visited stays, and the grouping by topic below relies on it.
            question->topicID = topic->id;
            if (question->statistic) newStatistics[question->id] = question->statistic;
            newVersionIDs[question->id] = versionID;
            // Counts listings and not distinct questions: this runs before duplicates are removed,
            // so a question listed twice in a model adds 2.
            counts[question->difficultyID] += 1;
            const auto difficulty = difficulties.find(question->difficultyID);
            if (difficulty != difficulties.end()) newDifficulties[question->id] = difficulty->second;
            // Each answer is stamped with its position within its content, counted from 0: three
            // answers get 0, 1 and 2.
            for (const auto& content : question->questionContents)
              for (std::size_t i = 0; i < content->answers.size(); ++i)
                content->answers[i]->originalIndex = static_cast<std::int64_t>(i);
            allQuestions.push_back(question);
            co_await yieldWhenSpent(budget);
          }
        }
      }
      newDifficultyCounts[model->id] = std::move(counts);
      newViews.emplace_back(model, buildCustomTopicsView(*catalog, *model));
      co_await yieldWhenSpent(budget, 1 + model->examModelParts.size());
    }
  }

  // Unique by id: the first position, the last record.
  QuestionList uniqueQuestions;
  // Records with ids 5, 8, 5 give two entries: the second record of 5 at position 0, and 8 at
  // position 1. These positions later become _questionPositions, the indexes into
  // _catalogQuestions.
  std::unordered_map<std::int64_t, std::size_t> questionPosition;
  for (const auto& question : allQuestions) {
    const auto [it, inserted] = questionPosition.try_emplace(question->id, uniqueQuestions.size());
    if (inserted) uniqueQuestions.push_back(question);
    else uniqueQuestions[it->second] = question;
    co_await yieldWhenSpent(budget);
  }
  std::unordered_set<std::int64_t> newAdditionalIDs;
  std::unordered_map<std::int64_t, std::size_t> newNamingPositions;
  for (std::size_t i = 0; i < uniqueQuestions.size(); ++i)
    if (const auto& additional = uniqueQuestions[i]->additionalQuestionID) {
      newAdditionalIDs.insert(*additional);
      // try_emplace keeps the first position, so when several questions name the same additional
      // question, the earliest in the catalogue is remembered. getAdditionalQuestion depends on
      // that.
      newNamingPositions.try_emplace(*additional, i);
      co_await yieldWhenSpent(budget);
    }
  // Links run in both directions. A question that is itself named as additional does not count as
  // a main question: if A names B and B names C, only A and B are linked. A named question absent
  // from the catalogue leaves its main question unlinked.
  std::unordered_map<std::int64_t, std::int64_t> newLinked;
  for (const auto& question : uniqueQuestions) {
    if (!question->additionalQuestionID || newAdditionalIDs.count(question->id)) continue;
    if (!questionPosition.count(*question->additionalQuestionID)) continue;
    newLinked[question->id] = *question->additionalQuestionID;
    newLinked[*question->additionalQuestionID] = question->id;
    co_await yieldWhenSpent(budget);
  }
  // Same rule as for the questions: first position, last record.
  TopicList uniqueTopics;
  std::unordered_map<std::int64_t, std::size_t> topicPosition;
  for (const auto& topic : allTopics) {
    const auto [it, inserted] = topicPosition.try_emplace(topic->id, uniqueTopics.size());
    if (inserted) uniqueTopics.push_back(topic);
    else uniqueTopics[it->second] = topic;
  }

  // Built from the unique questions, so each one lands in exactly one topic list, the one of the
  // topicID written above, in catalogue order.
  std::unordered_map<std::int64_t, QuestionList> newTopicQuestions;
  std::unordered_map<std::int64_t, QuestionPtr> newByID;
  std::unordered_map<std::int64_t, std::int64_t> newAnswerIDs;
  for (const auto& question : uniqueQuestions) {
    newTopicQuestions[question->topicID].push_back(question);
    newByID[question->id] = question;
    // Maps each id to itself. _foldAnswers uses it to tell answers of catalogue questions from
    // answers to unknown ones.
    newAnswerIDs[question->id] = question->id;
    co_await yieldWhenSpent(budget);
  }
  std::unordered_map<std::int64_t, QuestionList> newModelQuestions;
  std::unordered_map<std::int64_t, std::vector<std::int64_t>> newModelIDsByTopic;
  for (const auto& model : newExamModels) {
    auto& list = newModelQuestions[model->id];
    for (const auto& topic : topics(*model)) {
      auto& ids = newModelIDsByTopic[topic->id];
      // Parts of one model may share a topic, and the model id is recorded once per topic.
      // _startingDate reads these lists to match progress resets with questions.
      if (std::find(ids.begin(), ids.end(), model->id) == ids.end()) ids.push_back(model->id);
      const auto it = newTopicQuestions.find(topic->id);
      if (it != newTopicQuestions.end()) list.insert(list.end(), it->second.begin(), it->second.end());
      co_await yieldWhenSpent(budget, 1 + (it == newTopicQuestions.end() ? 0 : it->second.size()));
    }
  }

  // Contents in languages that no exam model of the question names as official are generated.
  std::unordered_map<std::int64_t, std::unordered_set<std::string>> officialLanguages;
  std::unordered_set<std::int64_t> inModelWithoutLanguages;
  for (const auto& model : newExamModels) {
    const auto& questions = newModelQuestions[model->id];
    // A model that names no official language exempts its questions from the marking below, even
    // if another model of theirs does name some.
    if (model->officialLanguageIDs.empty()) {
      for (const auto& question : questions) inModelWithoutLanguages.insert(question->id);
      co_await yieldWhenSpent(budget, 1 + questions.size());
      continue;
    }
    for (const auto& question : questions)
      officialLanguages[question->id].insert(model->officialLanguageIDs.begin(), model->officialLanguageIDs.end());
    co_await yieldWhenSpent(budget, 1 + questions.size());
  }
  for (const auto& question : uniqueQuestions) {
    const auto languages = officialLanguages.find(question->id);
    // The languages of all models of a question are joined. If one model names A and another names
    // A and B, a content in C is marked while contents in A and B are not. The flag is only set
    // here, not cleared.
    if (languages == officialLanguages.end() || inModelWithoutLanguages.count(question->id)) continue;
    for (const auto& content : question->questionContents)
      if (!languages->second.count(content->languageID)) content->generated = true;
    co_await yieldWhenSpent(budget);
  }

  // A later update started while this one yielded: its catalogue is the one to keep.
  if (update != _catalogUpdates) co_return allQuestions;
  // From here to the end there is no yield, so nothing else on the main loop can see tables of two
  // catalogues mixed. Tables that index into each other, such as the positions and
  // _catalogQuestions, have to be replaced together.
  _allExamModels = std::move(newExamModels);
  _examModelsByID = std::move(newExamModelsByID);
  _examModelDifficultyCounts = std::move(newDifficultyCounts);
  _questionStatistics = std::move(newStatistics);
  _questionCatalogVersionIDs = std::move(newVersionIDs);
  _questionDifficulties = std::move(newDifficulties);
  _examModelTopicViews = std::move(newViews);
  _catalogQuestions = std::move(uniqueQuestions);
  _additionalQuestionIDs = std::move(newAdditionalIDs);
  _linkedQuestionIDs = std::move(newLinked);
  _catalogTopics = std::move(uniqueTopics);
  _topicQuestions = std::move(newTopicQuestions);
  _questionsByID = std::move(newByID);
  _answerQuestionIDs = std::move(newAnswerIDs);
  _examModelQuestions = std::move(newModelQuestions);
  _examModelIDsByTopic = std::move(newModelIDsByTopic);
  _questionPositions = std::move(questionPosition);
  _firstNamingPositions = std::move(newNamingPositions);
  ++_structureGeneration;

  // These caches rest on the replaced tables and have to be gone before the listeners are told and
  // start reading again.
  _firstAttemptRateCache.reset();
  _skillFactorCache.reset();
  _timeRankCache.reset();
  _planCache.reset();
  _planCacheKey.reset();
  _answeredDaysCache.reset();
  // Reads _catalogQuestions, so it has to run after the new list is installed.
  updateSavedQuestions();
  notifyListeners();
  co_return allQuestions;
}

// Newest saved question first. The sort is stable, so questions saved at the same instant keep
// their catalogue order. The comparison may dereference savedAt because only questions that have
// one are collected.
void QuestionCalculator::updateSavedQuestions() {
  QuestionList saved;
  for (const auto& question : _catalogQuestions)
    if (question->savedAt) saved.push_back(question);
  std::stable_sort(saved.begin(), saved.end(),
                   [](const QuestionPtr& a, const QuestionPtr& b) { return a->savedAt->micros > b->savedAt->micros; });
  _savedCatalogQuestions = std::move(saved);
}

// Returns the later of two instants: the start of the forgetting window and the latest reset that
// applies to the question. With a window of 30 days, a reset 10 days ago moves the start to 10
// days ago, while one 40 days ago changes nothing.
records::Instant QuestionCalculator::_startingDate(std::int64_t questionID, records::Instant now,
                                                   const models::V2LearningAlgorithm& algorithm) const {
  // A window longer than the 64-bit range reaches back to its start.
  std::int64_t windowMicros = 0;
  // The builtins return true on overflow, and the result is then replaced by an end of the range.
  // A negative number of days puts the start in the future, so it overflows towards the maximum
  // and not the minimum.
  std::int64_t baseMicros = 0;
  if (__builtin_mul_overflow(forgetAnswersAfterDays(algorithm), kMicrosPerDay, &windowMicros) ||
      __builtin_sub_overflow(now.micros, windowMicros, &baseMicros))
    baseMicros = forgetAnswersAfterDays(algorithm) < 0 ? std::numeric_limits<std::int64_t>::max()
                                                       : std::numeric_limits<std::int64_t>::min();
  const records::Instant base{baseMicros, now.isUtc};
  // Stays null for a question outside the catalogue or whose topic no model lists. Such a question
  // is affected only by resets that name no exam model.
  const std::vector<std::int64_t>* ids = nullptr;
  const auto question = _questionsByID.find(questionID);
  if (question != _questionsByID.end()) {
    const auto models = _examModelIDsByTopic.find(question->second->topicID);
    if (models != _examModelIDsByTopic.end()) ids = &models->second;
  }
  std::optional<records::Instant> latest;
  for (const auto& reset : _questionProgress->progressResets) {
    // A reset dated after the moment of calculation does not apply yet.
    if (reset->date.micros > now.micros) continue;
    // A reset without exam model ids applies to every question; otherwise one shared model is
    // enough.
    bool counts = reset->examModelIDs.empty();
    if (!counts && ids) {
      for (const std::int64_t id : reset->examModelIDs)
        if (std::find(ids->begin(), ids->end(), id) != ids->end()) {
          counts = true;
          break;
        }
    }
    if (counts && (!latest || reset->date.micros > latest->micros)) latest = reset->date;
  }
  if (latest && latest->micros > base.micros) return *latest;
  return base;
}

double QuestionCalculator::_calculateQuestionPercentage(const AnswerList& answers, std::int64_t questionID) const {
  return _calculateQuestionPercentageAt(answers, questionID, _now());
}

// Takes the moment as a parameter so that a whole pass can measure its questions at the same
// instant. Without answers or an algorithm the result is 0. Version 1 works on the answers
// directly, later versions on events built from them.
double QuestionCalculator::_calculateQuestionPercentageAt(const AnswerList& answers, std::int64_t questionID,
                                                          records::Instant now) const {
  const auto algo = algorithm();
  if (answers.empty() || !algo) return 0;
  const records::Instant start = _startingDate(questionID, now, *algo);
  if (algo->implementationVersion < 2) return calculateQuestionPercentageV1(answers, *algo, now, start);
  return calculateQuestionPercentageV2(buildSingleEvents(answers), *algo, now, start);
}

double QuestionCalculator::_calculatePairPercentage(std::int64_t mainID, const AnswerList& mainAnswers,
                                                    const AnswerList& additionalAnswers) const {
  return _calculatePairPercentageAt(mainID, mainAnswers, additionalAnswers, _now());
}

// Goes straight to the version 2 calculation without looking at the version, so call it for linked
// pairs while _v2LinkedActive() holds. The start comes from the main question for both halves, and
// one answered half is enough to get past the zero case.
double QuestionCalculator::_calculatePairPercentageAt(std::int64_t mainID, const AnswerList& mainAnswers,
                                                      const AnswerList& additionalAnswers, records::Instant now) const {
  const auto algo = algorithm();
  if (!algo || (mainAnswers.empty() && additionalAnswers.empty())) return 0;
  return calculateQuestionPercentageV2(buildPairEvents(mainAnswers, additionalAnswers), *algo, now,
                                       _startingDate(mainID, now, *algo));
}

// An additional question may not stand higher than its main question: with 40 for the main and 70
// for the additional the latter becomes 40, with 80 and 70 it stays at 70. Values are only
// lowered, so with several main questions the lowest decides.
void QuestionCalculator::_applyCapToMainQuestion(std::unordered_map<std::int64_t, double>& percentages) const {
  for (const auto& question : _catalogQuestions) {
    if (!question->additionalQuestionID || _additionalQuestionIDs.count(question->id)) continue;
    const double main = valueOr0(percentages, question->id);
    const auto additional = percentages.find(*question->additionalQuestionID);
    if (additional != percentages.end() && main < additional->second) additional->second = main;
  }
}

// Applies the same cap to a few ids without walking the catalogue, using an index from additional
// to main questions that is rebuilt when the generation changes. The ids need freshly computed
// percentages: the cap only lowers, so a value capped earlier would not rise again with its main
// question.
void QuestionCalculator::_applyCapFor(const std::vector<std::int64_t>& changed) {
  if (!_capIndex || _capIndex->first != _structureGeneration) {
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> mains;
    for (const auto& question : _catalogQuestions) {
      if (!question->additionalQuestionID || _additionalQuestionIDs.count(question->id)) continue;
      mains[*question->additionalQuestionID].push_back(question->id);
    }
    _capIndex.emplace(_structureGeneration, std::move(mains));
  }
  for (const std::int64_t id : changed) {
    const auto naming = _capIndex->second.find(id);
    if (naming == _capIndex->second.end()) continue;
    const auto additional = _questionPercentages.find(id);
    if (additional == _questionPercentages.end()) continue;
    for (const std::int64_t mainID : naming->second)
      additional->second = std::min(additional->second, valueOr0(_questionPercentages, mainID));
  }
}

async::Task<void> QuestionCalculator::updateQuestionAnswersUnlessCurrent(std::chrono::seconds maxAge) {
  // The result is reused only if structure, answer count and calendar day are unchanged, the clock
  // has not gone back and maxAge is not exceeded. A result from 23:50 is recomputed at 00:05 even
  // with a maxAge of one hour, because the start-of-day percentages depend on midnight.
  const records::Instant now = _now();
  const auto& computed = _answersComputed;
  const bool current = computed && computed->generation == _structureGeneration &&
                       computed->answers == _questionProgress->questionAnswers.size() &&
                       computed->startOfToday.micros == learning_planner::localMidnightPlusDays(now, 0).micros &&
                       now.micros >= computed->at.micros &&
                       now.micros - computed->at.micros <=
                           std::chrono::duration_cast<std::chrono::microseconds>(maxAge).count();
  if (current) co_return;
  co_await updateQuestionAnswers();
}

async::Task<void> QuestionCalculator::updateQuestionAnswers() {
  // The whole update works with this one instant, however many turns it takes, so all questions
  // are measured alike.
  const records::Instant now = _now();
  const records::Instant startOfToday = learning_planner::localMidnightPlusDays(now, 0);
  // The shared pointer keeps this progress alive while the update yields, even if
  // setQuestionProgress replaces the member. Only the first seen answers are read here; those
  // appended later are folded in at the end.
  const auto progress = _questionProgress;
  const std::size_t seen = progress->questionAnswers.size();

  std::unordered_map<std::int64_t, AnswerList> all;
  std::unordered_map<std::int64_t, AnswerList> beforeToday;
  all.reserve(_catalogQuestions.size());
  beforeToday.reserve(_catalogQuestions.size());
  SliceBudget budget(kAnswersPerSlice);
  {
    // A copy: the catalogue may be replaced while this yields.
    const QuestionList questions = _catalogQuestions;
    for (const auto& question : questions) {
      // Creates an empty entry for each question. The passes below look ids up with find and treat
      // a missing entry as a question outside the catalogue.
      all[question->id];
      beforeToday[question->id];
      if (budget.spend(4)) {
        co_await async::nextTurn();
        budget.restart();
      }
    }
  }
  // Each question's lists are reserved from its count of answers first: a long history then lands
  // in place instead of in lists that double as they grow.
  {
    std::unordered_map<std::int64_t, std::uint32_t> counts;
    counts.reserve(all.size());
    // Walked by index up to seen, as the list may grow during a yield.
    for (std::size_t i = 0; i < seen; ++i) {
      if (budget.spend()) {
        co_await async::nextTurn();
        budget.restart();
      }
      ++counts[progress->questionAnswers.ptr(i)->questionID];
    }
    // Reserving touches fresh memory for each list: a long history's worth of it is a slice of
    // its own, budgeted by the answers reserved for.
    for (const auto& [id, count] : counts) {
      const auto list = all.find(id);
      // The counts include answers to questions outside the catalogue, which have no list to
      // reserve.
      if (list == all.end()) continue;
      list->second.reserve(count);
      beforeToday[id].reserve(count);
      if (budget.spend(1 + count)) {
        co_await async::nextTurn();
        budget.restart();
      }
    }
  }
  // Every answered id, whatever the date or catalogue, for the unanswered lists.
  std::unordered_set<std::int64_t> answeredAnywhere;
  TimelineOf timeline{progress.get(), {}};
  timeline.timeline.micros.reserve(seen);
  timeline.timeline.questionIDs.reserve(seen);
  for (std::size_t i = 0; i < seen; ++i) {
    // The yield comes before the reference to the answer is taken, so that no reference into the
    // list is held while answers may be appended to it.
    if (budget.spend()) {
      co_await async::nextTurn();
      budget.restart();
    }
    const auto& answer = progress->questionAnswers[i];
    answeredAnywhere.insert(answer->questionID);
    // The timeline takes in every answer, also future ones and those outside the catalogue, so
    // that its length equals the number of answers read. _foldAnswers and answerTimeline compare
    // that length with the list.
    timeline.timeline.micros.push_back(answer->date.micros);
    timeline.timeline.questionIDs.push_back(answer->questionID);
    // The maps hold exactly the catalogue ids the update started with (answers are collected
    // under their own id), so a catalogue replaced while this pass yields changes nothing here.
    const auto list = all.find(answer->questionID);
    if (list == all.end() || answer->date.micros > now.micros) continue;
    list->second.push_back(answer);
    // Always a subset of the list in all. Equal sizes therefore mean that the question has no
    // answer from today, which the computation below uses as a shortcut.
    if (answer->date.micros < startOfToday.micros) beforeToday[answer->questionID].push_back(answer);
  }

  // Read once, so that the loop over the pairs and the cap after it follow the same rule even if
  // the school changes during a yield.
  const bool linked = _v2LinkedActive();
  std::unordered_map<std::int64_t, double> current;
  std::unordered_map<std::int64_t, double> startOfDay;
  std::unordered_set<std::int64_t> answered;
  std::unordered_map<std::int64_t, std::int64_t> newest;
  current.reserve(_catalogQuestions.size());
  startOfDay.reserve(_catalogQuestions.size());
  // The time budget runs on from the pass above: restarted here without a yield, one turn would
  // hold the end of that pass and a whole slice of this one.
  SliceBudget questionBudget(kQuestionsPerSlice);
  // The loop walks a copy: the catalogue may be replaced while the update yields.
  const QuestionList questions = _catalogQuestions;
  // Set by each question's work, spent or skipped; the yield comes before the next one.
  bool yieldDue = false;
  for (const auto& question : questions) {
    if (yieldDue) {
      co_await async::nextTurn();
      budget.restart();
      questionBudget.restart();
      yieldDue = false;
    }
    const std::int64_t id = question->id;
    // No yield happens while these references are in use, and references to unordered_map elements
    // survive the insertions that the lookups for the partner may cause.
    const AnswerList& answers = all[id];
    const AnswerList& before = beforeToday[id];
    if (!answers.empty()) {
      answered.insert(id);
      // The maximum is searched for because the answers are not assumed to be sorted by date.
      std::int64_t latest = answers.front()->date.micros;
      for (const auto& answer : answers) latest = std::max(latest, answer->date.micros);
      newest.emplace(id, latest);
    }
    const auto partner = linked ? _linkedQuestionIDs.find(id) : _linkedQuestionIDs.end();
    if (partner == _linkedQuestionIDs.end()) {
      if (answers.empty()) {
        current[id] = 0;
        startOfDay[id] = 0;
        yieldDue = budget.spend();
        continue;
      }
      const double _now = _calculateQuestionPercentageAt(answers, id, now);
      current[id] = _now;
      // No answers from today: the current value is reused. Only answers from today: the day
      // started at 0. Otherwise the older answers are computed again, at the same instant, so that
      // the difference shows today's answers and not the passing of time. With 5 answers, 3 of
      // them older, the 3 are computed.
      startOfDay[id] = answers.size() == before.size() ? _now
                       : before.empty()                ? 0.0
                                                       : _calculateQuestionPercentageAt(before, id, now);
    } else {
      // An additional question is computed with its main question.
      if (_additionalQuestionIDs.count(id)) {
        yieldDue = budget.spend();
        continue;
      }
      const std::int64_t additionalID = partner->second;
      const AnswerList& additional = all[additionalID];
      const AnswerList& additionalBefore = beforeToday[additionalID];
      if (answers.empty() && additional.empty()) {
        current[id] = current[additionalID] = 0;
        startOfDay[id] = startOfDay[additionalID] = 0;
        yieldDue = budget.spend();
        continue;
      }
      const double pair = _calculatePairPercentageAt(id, answers, additional, now);
      // Both halves get the same value, whichever of them comes first in the catalogue; the
      // additional one is skipped above when its own turn comes.
      current[id] = current[additionalID] = pair;
      double pairStart = 0;
      // Comparing the sums is enough, since neither older list can be longer than its full list.
      // With 4 + 2 answers against 3 + 2 older ones, 6 is not 5 and the start of the day is
      // computed separately.
      if (answers.size() + additional.size() == before.size() + additionalBefore.size()) pairStart = pair;
      else if (!before.empty() || !additionalBefore.empty())
        pairStart = _calculatePairPercentageAt(id, before, additionalBefore, now);
      startOfDay[id] = startOfDay[additionalID] = pairStart;
    }
    // Questions with long histories end a slice early.
    const bool answersSpent = budget.spend(answers.size() + before.size());
    // The answers are charged in a statement of their own, as the short circuit here would skip
    // that charge whenever the question budget is already spent.
    yieldDue = questionBudget.spend() || answersSpent;
  }

  // The cap walks the whole catalogue: a turn of its own.
  co_await async::nextTurn();
  // Linked pairs already share one percentage and need no cap.
  if (!linked) {
    _applyCapToMainQuestion(current);
    _applyCapToMainQuestion(startOfDay);
  }
  // Topic means and grades of the new percentages, built in turns of their own while readers
  // still see the previous state; everything is installed at once below.
  const std::uint64_t generation = _structureGeneration;
  co_await async::nextTurn();
  SliceBudget mapBudget(kQuestionsPerMapSlice);
  // Built from the local percentages, because the member still holds the previous state until the
  // swap.
  TopicMaps topicMaps = co_await _buildTopicMaps(current, &mapBudget);
  co_await async::nextTurn();
  mapBudget.restart();
  auto examModelMaps = co_await _buildExamModelMaps(current, answeredAnywhere, &mapBudget);

  // The progress was replaced (another student, or a sign-out) while this yielded: what it
  // computed belongs to nobody now and is released without being installed.
  const bool replaced = _questionProgress != progress;
  std::optional<AnsweredProgress> previousAnswered;
  // There is no yield between this check and notifyListeners, so the progress cannot change in
  // between and readers get the new percentages, maps and timeline together. If the progress was
  // replaced, the locals are merely released below.
  if (!replaced) {
    // Swapped, not assigned: the previous state lands in the locals and is released below in
    // slices, since freeing a million answer references at once would stall the main loop.
    _answeredQuestionIDs.swap(answered);
    _answersByQuestion.swap(all);
    _newestAnswerMicros.swap(newest);
    _timeline.emplace(std::move(timeline));
    _answersBeforeToday.swap(beforeToday);
    _questionPercentages.swap(current);
    _questionPercentagesStartOfDay.swap(startOfDay);

    _skillFactorCache.reset();
    _timeRankCache.reset();
    _planCache.reset();
    _planCacheKey.reset();
    _answeredDaysCache.reset();
    // The answered ids may be moved only now, after the exam model maps were built from them. They
    // are stored with the progress pointer and the number of answers they cover.
    previousAnswered = AnsweredProgress{progress.get(), seen, std::move(answeredAnywhere)};
    _answeredProgress.swap(previousAnswered);
    // Current only when neither the catalogue nor the school moved and no answer came meanwhile.
    if (generation == _structureGeneration && progress->questionAnswers.size() == seen)
      _answersComputed = AnswersComputed{generation, seen, now, startOfToday};
    else _answersComputed.reset();

    if (generation == _structureGeneration) {
      // Installed by swapping as well: the previous maps are released below.
      _installTopicMaps(std::move(topicMaps));
      if (examModelMaps) _installExamModelMaps(std::move(*examModelMaps));
      else _gradeIndex.reset();
    } else {
      // The catalogue or the school changed while this yielded: build for the current one.
      _updateTopicMap();
      _updateExamModelMaps();
    }
    // Answers posted while this update yielded went into the maps it has just replaced; fold them
    // in again so that they do not vanish from the percentages until the next full update.
    if (progress->questionAnswers.size() > seen) {
      // With seen at 1,000 and two answers posted meanwhile, entries 1,000 and 1,001 are folded
      // in. Nothing is counted twice, since the passes above stopped before seen.
      AnswerList late;
      for (std::size_t i = seen; i < progress->questionAnswers.size(); ++i) late.push_back(progress->questionAnswers[i]);
      _foldAnswers(late);
    }
    notifyListeners();
  }

  co_await async::nextTurn();
  budget.restart();
  for (auto* previous : {&all, &beforeToday}) {
    for (auto it = previous->begin(); it != previous->end();) {
      // Read before the erase removes the list. The extra 1 makes empty lists cost something too,
      // so a catalogue with few answers is also released in slices.
      const std::size_t released = it->second.size() + 1;
      it = previous->erase(it);
      if (budget.spend(released)) {
        co_await async::nextTurn();
        budget.restart();
      }
    }
  }
  // The previous maps, percentages and answered ids, one part per turn: each holds an entry per
  // question.
  co_await async::nextTurn();
  { const TopicMaps released = std::move(topicMaps); }
  // Moving into a local of an inner block frees the contents at its closing brace. Left alone,
  // they would all be freed in one turn when the coroutine ends.
  co_await async::nextTurn();
  { const auto released = std::move(examModelMaps); }
  co_await async::nextTurn();
  { const auto released = std::move(current); }
  co_await async::nextTurn();
  { const auto released = std::move(startOfDay); }
  co_await async::nextTurn();
  { const auto released = std::move(answered); }
  co_await async::nextTurn();
  { const auto released = std::move(newest); }
  co_await async::nextTurn();
  { const auto released = std::move(previousAnswered); }
}

// Updates the percentages at once, without a full recomputation. The answers have to be in the
// progress list before _foldAnswers runs, because it compares the length of that list with the
// timeline.
void QuestionCalculator::updateQuestionAnswersPost(const models::V2QuestionAnswersPost& post) {
  AnswerList added;
  for (const auto& item : post.answers) {
    auto answer = std::make_shared<models::V2QuestionAnswer>();
    answer->correct = item->correct;
    answer->questionID = item->questionID;
    answer->answerTimeSeconds = item->answerTimeSeconds;
    answer->reviewTimeSeconds = item->reviewTimeSeconds;
    answer->date = item->date;
    answer->clientID = item->clientID;
    answer->learningSessionID = item->learningSessionID ? item->learningSessionID : item->learningSessionClientID;
    _questionProgress->questionAnswers.push_back(answer);
    added.push_back(std::move(answer));
  }
  _foldAnswers(added);
  notifyListeners();
}

// Expects the answers to be the last entries of the progress list already, in the same order. It
// recomputes only the questions they touch and then brings the topic and exam model maps up to
// date for those.
void QuestionCalculator::_foldAnswers(const AnswerList& answers) {
  _skillFactorCache.reset();
  _timeRankCache.reset();
  _answeredDaysCache.reset();
  // Taken into the timeline now, while they are its last entries: the owner may reorder the
  // progress list afterwards (it sorts it by date after a replay).
  if (_timeline && _timeline->progress == _questionProgress.get() &&
      _timeline->timeline.micros.size() + answers.size() == _questionProgress->questionAnswers.size()) {
    for (const auto& answer : answers) {
      _timeline->timeline.micros.push_back(answer->date.micros);
      _timeline->timeline.questionIDs.push_back(answer->questionID);
    }
  } else {
    // The lengths do not add up, so other answers were added or the progress differs. With 100
    // entries in the timeline and 3 new answers, a list of 104 leads here, and answerTimeline
    // starts afresh on its next call.
    _timeline.reset();
  }

  // The set removes duplicates while the vector keeps the order of first touch, so ten answers to
  // one question cost one recomputation.
  std::vector<std::int64_t> touched;
  std::unordered_set<std::int64_t> touchedSet;
  auto touch = [&](std::int64_t id) {
    if (touchedSet.insert(id).second) touched.push_back(id);
  };
  for (const auto& answer : answers) {
    // Recorded before the catalogue check: a question outside the catalogue counts as answered but
    // gets no percentage.
    _answeredQuestionIDs.insert(answer->questionID);
    const auto key = _answerQuestionIDs.find(answer->questionID);
    if (key == _answerQuestionIDs.end()) continue;
    _answersByQuestion[key->second].push_back(answer);
    const auto [latest, fresh] = _newestAnswerMicros.try_emplace(key->second, answer->date.micros);
    if (!fresh) latest->second = std::max(latest->second, answer->date.micros);
    touch(key->second);
    const auto question = _questionsByID.find(key->second);
    if (question == _questionsByID.end()) continue;
    // The partner's percentage can change as well, through the shared pair value or through the
    // cap, so it is recomputed along with this one.
    if (const auto partner = getAdditionalQuestion(*question->second)) touch(partner->id);
  }

  const records::Instant now = _now();
  const bool linked = _v2LinkedActive();
  std::unordered_set<std::int64_t> handledPairs;
  for (const std::int64_t id : touched) {
    const auto partner = linked ? _linkedQuestionIDs.find(id) : _linkedQuestionIDs.end();
    if (partner == _linkedQuestionIDs.end()) {
      _questionPercentages[id] = _calculateQuestionPercentageAt(answersOf(_answersByQuestion, id), id, now);
      continue;
    }
    const std::int64_t mainID = _additionalQuestionIDs.count(id) ? partner->second : id;
    // Both halves of a pair are usually in touched; the main id as key lets the pair be computed
    // once.
    if (!handledPairs.insert(mainID).second) continue;
    // The lookup cannot miss: the catalogue update enters both directions of a link together.
    const std::int64_t additionalID = _linkedQuestionIDs.at(mainID);
    const double pair = _calculatePairPercentageAt(mainID, answersOf(_answersByQuestion, mainID),
                                                   answersOf(_answersByQuestion, additionalID), now);
    _questionPercentages[mainID] = _questionPercentages[additionalID] = pair;
  }
  // The order matters: the cap needs the recomputed values of all touched questions, and the topic
  // and exam model updates need the capped ones.
  if (!linked) _applyCapFor(touched);
  _updateTopicMapFor(touched);
  _updateExamModelMapsFor(touched);
}

// Tries out one more correct answer given now and reports whether the percentage would stay the
// same. If 60 stays 60 the limit is reached; if it would become 75 it is not. At 100 the answer is
// false, since no gain is possible there for another reason.
bool QuestionCalculator::reachedLimitForQuestionInPeriod(std::int64_t questionID) const {
  const records::Instant now = _now();
  auto simulated = [&](std::optional<std::string> session) {
    auto answer = std::make_shared<models::V2QuestionAnswer>();
    answer->correct = true;
    answer->questionID = 0;
    answer->answerTimeSeconds = 0.0;
    answer->date = now;
    answer->learningSessionID = std::move(session);
    return answer;
  };
  const auto partner = _linkedQuestionIDs.find(questionID);
  if (_v2LinkedActive() && partner != _linkedQuestionIDs.end()) {
    const std::int64_t mainID = _additionalQuestionIDs.count(questionID) ? partner->second : questionID;
    const std::int64_t additionalID = _linkedQuestionIDs.at(mainID);
    AnswerList mainAnswers = answersOf(_answersByQuestion, mainID);
    AnswerList additionalAnswers = answersOf(_answersByQuestion, additionalID);
    const double p = _calculatePairPercentageAt(mainID, mainAnswers, additionalAnswers, now);
    if (p == 100) return false;
    // The pair is simulated as answered together: both halves get a correct answer with the same
    // session and the same instant.
    mainAnswers.push_back(simulated("__simulated__"));
    additionalAnswers.push_back(simulated("__simulated__"));
    return _calculatePairPercentageAt(mainID, mainAnswers, additionalAnswers, now) == p;
  }
  AnswerList answers = answersOf(_answersByQuestion, questionID);
  const double p = _calculateQuestionPercentageAt(answers, questionID, now);
  if (p == 100) return false;
  answers.push_back(simulated(std::nullopt));
  return _calculateQuestionPercentageAt(answers, questionID, now) == p;
}

// Leaves out models that are done or expired. The lookup tables are built from all models, so
// those still have their questions there.
std::vector<ExamModelPtr> QuestionCalculator::examModels() const {
  std::vector<ExamModelPtr> active;
  for (const auto& model : _allExamModels)
    if (!model->doneSince && !model->expiredSince) active.push_back(model);
  return active;
}

const records::List<models::V2QuestionAnswer>& QuestionCalculator::questionAnswers() const {
  return _questionProgress->questionAnswers;
}

// Catches up on demand: entries beyond the current length are appended, and the timeline starts
// over when it belongs to another progress or is longer than the list. Existing entries are not
// compared again, so their order may differ from a list sorted since.
const QuestionCalculator::AnswerTimeline& QuestionCalculator::answerTimeline() {
  const auto& answers = _questionProgress->questionAnswers;
  if (!_timeline || _timeline->progress != _questionProgress.get() || _timeline->timeline.micros.size() > answers.size())
    _timeline.emplace(TimelineOf{_questionProgress.get(), {}});
  auto& timeline = _timeline->timeline;
  // Answers the owner appended since without a post: taken in their listed order.
  for (std::size_t i = timeline.micros.size(); i < answers.size(); ++i) {
    timeline.micros.push_back(answers[i]->date.micros);
    timeline.questionIDs.push_back(answers[i]->questionID);
  }
  return timeline;
}

std::size_t QuestionCalculator::questionAnswersAmount() const { return _questionProgress->questionAnswers.size(); }

// Returns the date of the first expired model in catalogue order, which need not be the earliest
// date.
std::optional<records::Instant> QuestionCalculator::learningModulesExpiredSince() const {
  for (const auto& model : _allExamModels)
    if (model->expiredSince) return model->expiredSince;
  return std::nullopt;
}

bool QuestionCalculator::isAdditionalQuestion(const models::V2Question& question) const {
  return _additionalQuestionIDs.count(question.id) > 0;
}

// Null when the question is unknown or its catalogue does not define its difficulty id.
std::shared_ptr<models::V2Difficulty> QuestionCalculator::questionDifficulty(const models::V2Question& question) const {
  const auto it = _questionDifficulties.find(question.id);
  return it == _questionDifficulties.end() ? nullptr : it->second;
}

// Whether a question names an additional question decides which rating applies. Without a known
// difficulty it is worth 0 points.
std::int64_t QuestionCalculator::questionPoints(const models::V2Question& question) const {
  const auto difficulty = questionDifficulty(question);
  if (!difficulty) return 0;
  return question.additionalQuestionID ? difficulty->ratingMainQuestion : difficulty->ratingAdditionalQuestionOne;
}

// Searches active models only, so a question found just in done or expired models gives null. With
// several matches the first model in catalogue order wins.
ExamModelPtr QuestionCalculator::getQuestionExamModel(const models::V2Question& question) const {
  for (const auto& model : examModels())
    for (const auto& topic : topics(*model))
      if (topic->id == question.topicID) return model;
  return nullptr;
}

// The catalogue's own topics are searched first, so an id found there returns the full topic and
// not the view's copy, which may have lost questions to custom topics. The views are still needed
// to find the custom topics.
std::shared_ptr<models::V2Topic> QuestionCalculator::topicByID(std::int64_t id) const {
  for (const auto& topic : _catalogTopics)
    if (topic->id == id) return topic;
  for (const auto& view : _examModelTopicViews)
    for (const auto& topic : view.second)
      if (topic->id == id) return topic;
  return nullptr;
}

QuestionList QuestionCalculator::getExamModelQuestions(const models::V2ExamModel& model) const {
  const auto it = _examModelQuestions.find(model.id);
  return it == _examModelQuestions.end() ? QuestionList{} : it->second;
}

// Works in both directions: from a main question to its additional one and back. Null when the
// question has no partner in the catalogue.
QuestionPtr QuestionCalculator::getAdditionalQuestion(const models::V2Question& question) const {
  // The earlier in the catalogue of the question it names and the first question naming it.
  std::optional<std::size_t> first;
  if (question.additionalQuestionID) {
    const auto named = _questionPositions.find(*question.additionalQuestionID);
    if (named != _questionPositions.end()) first = named->second;
  }
  const auto naming = _firstNamingPositions.find(question.id);
  // If the named question is at position 12 and the first question naming this one is at 4, the
  // one at 4 is returned.
  if (naming != _firstNamingPositions.end() && (!first || naming->second < *first)) first = naming->second;
  return first ? _catalogQuestions[*first] : nullptr;
}

// Matches the model object and not its id, so a model kept from an earlier catalogue may find
// nothing. The returned pointer leads into _examModelTopicViews and must not be kept beyond the
// next catalogue update.
const TopicList* QuestionCalculator::examModelTopicView(const models::V2ExamModel* model) const {
  for (const auto& view : _examModelTopicViews)
    if (view.first.get() == model) return &view.second;
  return nullptr;
}

}  // namespace learning_algorithm
