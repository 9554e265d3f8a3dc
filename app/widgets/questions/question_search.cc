/*
 * Works out which questions a list shows, and in which order, for a search text, excluded filters
 * and a sort. _sortAndFilter leaves the filtered order as source positions in _sorted, and
 * _recompute scans that order for the text, so a new text repeats only the scan while a new sort,
 * filter or data state repeats both steps. Texts, number lines and the learning values behind the
 * orders are cached per source position, so dataChanged must follow a change of the underlying
 * state or old values stay in use. The provider-backed source at the top answers the questions
 * these steps ask.
 */
#include "widgets/questions/question_search.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

#include "provider/api/api_provider.h"
#include "widgets/questions/question_answers.h"
#include "utils/learning_algorithm/question_weave.h"

namespace questions {

// ---- the provider's view

ProviderSearchSource::ProviderSearchSource(provider::ApiProvider& provider)
    : _provider(provider), _ordering(provider.questionCalculator) {}

// A question without a stored percentage counts as 0.0 and so stands with the least learned ones
// in the progress orders.
double ProviderSearchSource::percentage(std::int64_t questionID) const {
  const auto& percentages = _provider.questionCalculator.questionPercentages();
  auto found = percentages.find(questionID);
  return found == percentages.end() ? 0.0 : found->second;
}

std::int64_t ProviderSearchSource::points(const models::V2Question& question) const {
  return _provider.questionCalculator.questionPoints(question);
}

// Scans the saved list from the start for each call, so a saved-question filter costs one such
// scan per question it checks on a resort.
bool ProviderSearchSource::isSaved(std::int64_t questionID) const {
  for (const auto& saved : _provider.questionCalculator.savedCatalogQuestions())
    if (saved->id == questionID) return true;
  return false;
}

std::int64_t ProviderSearchSource::catalogVersionID(std::int64_t questionID) const {
  const auto& versions = _provider.questionCalculator.questionCatalogVersionIDs();
  auto found = versions.find(questionID);
  return found == versions.end() ? 0 : found->second;
}

// Without a display language or a content in it the result is none, and the search then leaves the
// question out even for an empty search text.
std::optional<std::string> ProviderSearchSource::displayedText(const models::V2Question& question) const {
  auto language = _provider.language();
  if (!language) return std::nullopt;
  auto content = dataByLanguage(question, *language);
  if (!content) return std::nullopt;
  return content->question;
}

std::string ProviderSearchSource::numberLine(const models::V2Question& question) const {
  auto& calculator = _provider.questionCalculator;
  auto model = calculator.getQuestionExamModel(question);
  auto& api = _provider;
  // The exam model is passed as a raw pointer, so the local holding it has to outlive this call.
  return getQuestionNumber(question, calculator, model.get(),
                           [&api](const records::OrderedMap<std::string, std::string>& values) {
                             return api.localize(values);
                           });
}

// The catalogue is recognised by the address of its first record and its size, not by its
// contents. With language id "de" and an empty catalogue the key is "de|0|0".
std::string ProviderSearchSource::textKey() const {
  auto language = _provider.language();
  const auto& catalog = _provider.questionCalculator.catalogQuestions();
  return (language ? language->id : std::string()) + "|" +
         std::to_string(reinterpret_cast<std::uintptr_t>(catalog.empty() ? nullptr : catalog.front().get())) + "|" +
         std::to_string(catalog.size());
}

// ---- text helpers

std::string lowerCased(const std::string& text) {
  bool ascii = true;
  for (unsigned char c : text)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  // Plain ASCII needs neither UTF-8 validation nor GLib's allocation, and g_ascii_tolower does not
  // depend on the locale.
  if (ascii) {
    std::string lower = text;
    for (auto& c : lower) c = static_cast<char>(g_ascii_tolower(c));
    return lower;
  }
  // g_utf8_strdown requires valid UTF-8, so malformed text comes back unchanged and is compared
  // with its case kept.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* lower = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  // Copied first, because GLib's buffer belongs to the caller and is freed on the next line.
  std::string result = lower;
  g_free(lower);
  return result;
}

std::optional<std::int64_t> readWholeNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // std::from_chars accepts a leading minus but no plus, so the plus is stepped over here; a lone
  // "+" then counts as no number.
  if (*begin == '+') ++begin;
  if (begin == end) return std::nullopt;
  std::int64_t value = 0;
  auto [rest, error] = std::from_chars(begin, end, value);
  // The whole text has to be consumed: "12" gives 12, while "12a", " 12" and a value beyond 64
  // bits give none.
  if (error != std::errc() || rest != end) return std::nullopt;
  return value;
}

// ---- the list

QuestionSearch::QuestionSearch(QuestionList source, std::optional<QuestionSort> initialSort, bool sessionOrder,
                               QuestionSearchSource& data)
    : _source(std::move(source)),
      _data(data),
      _sessionOrder(sessionOrder),
      _sort(initialSort.value_or(QuestionSort::progressAsc)) {
  _canonical.resize(_source.size());
  _slot.resize(_source.size());
  // emplace returns the existing entry for a repeated key, so repeats share the first one's
  // number. For records A (id 7), B (id 8), A again and a different record C (id 7), _canonical
  // becomes 0, 1, 0, 3 and _slot becomes 0, 1, 0, 0.
  for (std::size_t i = 0; i < _source.size(); ++i) {
    _canonical[i] = _sourceIndex.emplace(_source.ptr(i), i).first->second;
    _slot[i] = _slotOfID.emplace(_source.ptr(i)->id, _slotOfID.size()).first->second;
  }
  _texts.resize(_source.size());
  _textKey = _data.textKey();
  // Runs last because the scan needs _texts at full size. onResults cannot be set yet, so the
  // first result is only available through displayed().
  _recompute(true);
}

void QuestionSearch::setSearchText(std::string text) {
  _searchText = std::move(text);
  _expanded.clear();
  _recompute(false);
}

void QuestionSearch::setSort(QuestionSort sort) {
  _sort = sort;
  _expanded.clear();
  _recompute(true);
}

void QuestionSearch::setExcluded(QuestionFilter filter, bool excluded) {
  // An unchanged state returns without a notification, which also keeps a filter from entering
  // _excludedOrder twice. Unlike a new text or sort, a filter change leaves open cards open.
  if (excluded == isExcluded(filter)) return;
  if (excluded) {
    _excluded.insert(filter);
    _excludedOrder.push_back(filter);
  } else {
    _excluded.erase(filter);
    _excludedOrder.erase(std::remove(_excludedOrder.begin(), _excludedOrder.end(), filter), _excludedOrder.end());
  }
  _recompute(true);
}

// Continues where the previous call stopped and notifies nobody, as it only fills caches. With 5
// questions and a count of 2, three calls return true, true and false.
bool QuestionSearch::warmUp(std::size_t count) {
  for (; count > 0 && _warmed < _source.size(); --count, ++_warmed) {
    Texts& texts = _textsOf(_warmed);
    // Questions without content are never displayed, so their number line is not needed; one
    // already built by a search is kept.
    if (texts.hasContent && !texts.numberLine) texts.numberLine = lowerCased(_data.numberLine(*_source.ptr(_warmed)));
  }
  return _warmed < _source.size();
}

void QuestionSearch::dataChanged() {
  _warmed = 0;
  // Drops percentages, pairs and weave data together, before _recompute sorts, so that no order
  // mixes old and new learning state.
  _order = OrderData{};
  if (auto key = _data.textKey(); key != _textKey) {
    _textKey = std::move(key);
    _texts.assign(_source.size(), Texts{});
  } else {
    // Number lines carry the points, which a new learning state may change.
    for (auto& texts : _texts) texts.numberLine.reset();
  }
  _recompute(true);
}

void QuestionSearch::setExpanded(std::int64_t questionID, bool expanded) {
  if (expanded) _expanded.insert(questionID);
  else _expanded.erase(questionID);
  // The counter moves with explicit changes to the open cards, not when setSearchText or setSort
  // empties the set.
  ++_changeCounter;
  notifyListeners();
}

void QuestionSearch::expandAll() {
  for (const auto& question : _displayed) _expanded.insert(question->id);
  ++_changeCounter;
  notifyListeners();
}

void QuestionSearch::collapseAll() {
  _expanded.clear();
  ++_changeCounter;
  notifyListeners();
}

void QuestionSearch::setSessionAnswers(const std::vector<Answer>& answers) {
  _answersByID.clear();
  // Answers pair up with questions by position and stop at the shorter list. For a repeated
  // question id emplace keeps the first answer.
  for (std::size_t i = 0; i < _source.size() && i < answers.size(); ++i)
    _answersByID.emplace(_source.ptr(i)->id, answers[i]);
  notifyListeners();
}

std::vector<Answer> QuestionSearch::displayedAnswers() const {
  std::vector<Answer> answers;
  if (_answersByID.empty()) return answers;
  answers.reserve(_displayed.size());
  // Skipped questions leave no gap, so the answer at index k need not belong to the displayed
  // question at index k.
  for (const auto& question : _displayed)
    if (auto found = _answersByID.find(question->id); found != _answersByID.end()) answers.push_back(found->second);
  return answers;
}

QuestionSearch::Texts& QuestionSearch::_textsOf(std::size_t sourceIndex) {
  Texts& texts = _texts[sourceIndex];
  if (!texts.known) {
    // Set even when there is no content, so the source is not asked again for such a question
    // until dataChanged clears the entry.
    texts.known = true;
    auto text = _data.displayedText(*_source.ptr(sourceIndex));
    texts.hasContent = text.has_value();
    if (text) texts.text = lowerCased(*text);
  }
  return texts;
}

void QuestionSearch::_sortAndFilter() {
  std::vector<std::size_t> kept;
  kept.reserve(_source.size());
  for (std::size_t i = 0; i < _source.size(); ++i) {
    const auto& question = *_source.ptr(i);
    bool drop = false;
    // Filters name what is hidden, and one hit is enough to drop a question. Excluding both
    // saved-question filters therefore leaves nothing.
    for (auto filter : _excluded) {
      if (auto difficulty = hiddenDifficultyID(filter)) {
        drop = question.difficultyID == *difficulty;
      } else {
        const bool isSaved = _data.isSaved(question.id);
        drop = filter == QuestionFilter::savedQuestions ? isSaved : !isSaved;
      }
      if (drop) break;
    }
    if (!drop) kept.push_back(i);
  }

  // Reads each key once up front rather than in every comparison. Descending swaps the comparison
  // instead of reversing the result, so equal keys keep their order: keys 5, 9, 5 at positions 0,
  // 1, 2 give 1, 0, 2.
  auto sortBy = [&](auto keyOf, bool descending) {
    using Key = decltype(keyOf(std::size_t{}));
    std::vector<std::pair<Key, std::size_t>> keyed;
    keyed.reserve(kept.size());
    for (auto i : kept) keyed.emplace_back(keyOf(i), i);
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
      return descending ? b.first < a.first : a.first < b.first;
    });
    for (std::size_t k = 0; k < keyed.size(); ++k) kept[k] = keyed[k].second;
  };

  switch (_sort) {
    case QuestionSort::questionNrAsc:
    case QuestionSort::questionNrDesc:
      sortBy([&](std::size_t i) { return _source.ptr(i)->number; }, _sort == QuestionSort::questionNrDesc);
      break;
    case QuestionSort::difficultyAsc:
    case QuestionSort::difficultyDesc:
      sortBy([&](std::size_t i) { return _data.points(*_source.ptr(i)); }, _sort == QuestionSort::difficultyDesc);
      break;
    case QuestionSort::progressAsc:
    case QuestionSort::progressDesc: {
      const auto& percentages = _percentages();
      sortBy([&](std::size_t i) { return percentages[i]; }, _sort == QuestionSort::progressDesc);
      kept = _pairAndWeave(kept, true);
      break;
    }
    case QuestionSort::defaultSort:
      // A session's list keeps its source order, without sorting or pairing.
      if (_sessionOrder) break;
      // Compares the catalogue version first and the number second, so version 2 number 5 comes
      // before version 3 number 1. Questions without a version have 0 and lead.
      sortBy(
          [&](std::size_t i) { return std::make_pair(_data.catalogVersionID(_source.ptr(i)->id), _source.ptr(i)->number); },
          false);
      kept = _pairAndWeave(kept, false);
      break;
  }
  _sorted = std::move(kept);
}

const std::vector<double>& QuestionSearch::_percentages() {
  if (!_order.percentagesKnown) {
    _order.percentage.resize(_source.size());
    // Covers the whole source, not only the kept questions, so a later filter change can reuse the
    // values.
    for (std::size_t i = 0; i < _source.size(); ++i) _order.percentage[i] = _data.percentage(_source.ptr(i)->id);
    _order.percentagesKnown = true;
  }
  return _order.percentage;
}

void QuestionSearch::_takePairs() {
  if (_order.pairsKnown) return;
  const auto& ordering = _data.ordering();
  const std::size_t n = _source.size();
  _order.additional.assign(n, 0);
  _order.partner.assign(n, kNoEntry);
  _order.foreign.clear();
  for (std::size_t i = 0; i < n; ++i) {
    // The first position of a record is always the smaller one, so its values are already filled
    // in when a repeat copies them.
    if (const std::size_t first = _canonical[i]; first != i) {  // the same record again
      _order.additional[i] = _order.additional[first];
      _order.partner[i] = _order.partner[first];
      continue;
    }
    const auto& question = *_source.ptr(i);
    _order.additional[i] = ordering.isAdditionalQuestion(question.id);
    auto partner = ordering.getAdditionalQuestion(question.id, question.additionalQuestionID);
    // A partner whose id the list lacks is never put in.
    if (!partner || !_slotOfID.count(partner->id)) continue;
    if (auto found = _sourceIndex.find(partner.get()); found != _sourceIndex.end()) {
      _order.partner[i] = found->second;
    } else {
      // The id is in the list but under another record object, so the partner gets a number past
      // the source positions: with n = 100 the first such record is entry 100, the second 101. The
      // number is taken before the push_back that makes it valid.
      _order.partner[i] = n + _order.foreign.size();
      _order.foreign.push_back(std::move(partner));
    }
  }
  _order.pairsKnown = true;
}

void QuestionSearch::_takeWeaveData() {
  if (_order.weaveKnown) return;
  const auto& ordering = _data.ordering();
  _order.statistics = ordering.hasQuestionStatistics();
  if (_order.statistics) {
    const std::size_t n = _source.size();
    _order.linked.resize(n);
    _order.weavePercentage.resize(n);
    // Probabilities are read only for entries the weave asks about, with NaN marking those still
    // unread.
    _order.probability.assign(n, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t i = 0; i < n; ++i) {
      const std::int64_t id = _source.ptr(i)->id;
      _order.linked[i] = ordering.linkedQuestionID(id);
      _order.weavePercentage[i] = ordering.questionPercentage(id);
    }
  }
  _order.weaveKnown = true;
}

// Entries below the source size are source positions and the rest index _order.foreign; kNoEntry
// must not be passed in.
const models::V2Question& QuestionSearch::_entryQuestion(std::size_t entry) const {
  return entry < _source.size() ? *_source.ptr(entry) : *_order.foreign[entry - _source.size()];
}

std::size_t QuestionSearch::_entrySlot(std::size_t entry) const {
  // at() finds the id because _takePairs admits a foreign partner only when its id has a slot.
  return entry < _source.size() ? _slot[entry] : _slotOfID.at(_order.foreign[entry - _source.size()]->id);
}

std::vector<std::size_t> QuestionSearch::_pairAndWeave(const std::vector<std::size_t>& sorted, bool weave) {
  _takePairs();
  const std::size_t n = _source.size();
  // Each main question followed by its additional question when that is in the list, repeats of
  // an id dropped (the first kept): the rule of reorderQuestions.
  std::vector<char> present(_slotOfID.size(), 0);
  // Marks ids that passed the filters, so a partner hidden by a filter is not brought back by its
  // pair.
  for (auto i : sorted) present[_slot[i]] = 1;
  std::vector<std::size_t> ordered;
  ordered.reserve(sorted.size() * 2);
  for (auto i : sorted) {
    const std::size_t entry = _canonical[i];
    const bool additional = _order.additional[entry];
    // The main question goes first whichever of the two is met first. If main 0 and additional 1
    // name each other, the sorted order 1, 0 yields 0, 1, 0, 1, and the pass below reduces it to
    // 0, 1.
    if (!additional) ordered.push_back(entry);
    if (const auto partner = _order.partner[entry]; partner != kNoEntry && present[_entrySlot(partner)])
      ordered.push_back(partner);
    if (additional) ordered.push_back(entry);
  }
  std::vector<char> seen(_slotOfID.size(), 0);
  std::vector<std::size_t> paired;
  paired.reserve(sorted.size());
  for (auto entry : ordered) {
    // Checked by slot rather than by entry, so two records with the same id count as one question.
    char& once = seen[_entrySlot(entry)];
    if (once) continue;
    once = 1;
    paired.push_back(entry);
  }

  if (weave) {
    _takeWeaveData();
    if (_order.statistics && paired.size() > 3) {
      const auto& ordering = _data.ordering();
      auto id = [this](std::size_t entry) { return _entryQuestion(entry).id; };
      auto linkedID = [&](std::size_t entry) {
        return entry < n ? _order.linked[entry] : ordering.linkedQuestionID(_entryQuestion(entry).id);
      };
      auto percentage = [&](std::size_t entry) {
        return entry < n ? _order.weavePercentage[entry] : ordering.questionPercentage(_entryQuestion(entry).id);
      };
      auto probability = [&](std::size_t entry) {
        // Foreign entries have no place in the per-position caches, so their values are asked for
        // directly.
        if (entry >= n) return ordering.successProbabilityFor(_entryQuestion(entry).id);
        double& known = _order.probability[entry];
        if (std::isnan(known)) known = ordering.successProbabilityFor(_source.ptr(entry)->id);
        return known;
      };
      paired = learning_algorithm::weaveRuns(paired, id, linkedID, percentage, probability);
    }
  }

  // Records the list does not hold stood in the order only.
  std::vector<std::size_t> result;
  result.reserve(paired.size());
  for (auto entry : paired)
    if (entry < n) result.push_back(entry);
  return result;
}

void QuestionSearch::_recompute(bool resort) {
  if (resort) _sortAndFilter();
  const std::string needle = lowerCased(_searchText);
  QuestionList displayed;
  displayed.reserve(_sorted.size());
  for (auto i : _sorted) {
    Texts& texts = _textsOf(i);
    // Applies before the text is compared, so an empty search does not show questions without
    // content either.
    if (!texts.hasContent) continue;
    bool match = needle.empty() || texts.text.find(needle) != std::string::npos;
    if (!match) {
      // The number line is built only when the question text did not match, and is then kept for
      // later keystrokes.
      if (!texts.numberLine) texts.numberLine = lowerCased(_data.numberLine(*_source.ptr(i)));
      match = texts.numberLine->find(needle) != std::string::npos;
    }
    if (match) displayed.push_back(_source[i]);
  }
  // A search that is a whole number moves the first match with exactly that number to the front
  // and leaves the rest in order: for "12", matches numbered 112, 12, 120 become 12, 112, 120.
  if (auto number = readWholeNumber(needle)) {
    for (std::size_t k = 0; k < displayed.size(); ++k) {
      if (displayed.ptr(k)->number != *number) continue;
      if (k != 0) {
        auto hit = displayed[k];
        displayed.erase(k);
        displayed.insert(0, std::move(hit));
      }
      break;
    }
  }
  // Stored before anyone is told, so onResults and the listeners already find the new list in
  // displayed().
  _displayed = std::move(displayed);
  if (onResults) onResults(_displayed);
  notifyListeners();
}

}  // namespace questions
