#include "widgets/questions/question_search.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <numeric>

#include "provider/api/api_provider.h"
#include "screens/question/question_answers.h"

namespace questions {

using learning_algorithm::MissingQuestions;

// ---- the provider's view

ProviderSearchSource::ProviderSearchSource(provider::ApiProvider& provider)
    : _provider(provider), _ordering(provider.questionCalculator) {}

double ProviderSearchSource::percentage(std::int64_t questionID) const {
  const auto& percentages = _provider.questionCalculator.questionPercentages();
  auto found = percentages.find(questionID);
  return found == percentages.end() ? 0.0 : found->second;
}

std::int64_t ProviderSearchSource::points(const models::V2Question& question) const {
  return _provider.questionCalculator.questionPoints(question);
}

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

std::optional<std::string> ProviderSearchSource::displayedText(const models::V2Question& question) const {
  auto language = _provider.language();
  if (!language) return std::nullopt;
  auto content = screens::question::dataByLanguage(question, *language);
  if (!content) return std::nullopt;
  return content->question;
}

std::string ProviderSearchSource::numberLine(const models::V2Question& question) const {
  auto& calculator = _provider.questionCalculator;
  auto model = calculator.getQuestionExamModel(question);
  auto& api = _provider;
  return screens::question::getQuestionNumber(
      question, calculator, model.get(),
      [&api](const records::OrderedMap<std::string, std::string>& values) { return api.localize(values); });
}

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
  if (ascii) {
    std::string lower = text;
    for (auto& c : lower) c = static_cast<char>(g_ascii_tolower(c));
    return lower;
  }
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* lower = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string result = lower;
  g_free(lower);
  return result;
}

std::optional<std::int64_t> readWholeNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (*begin == '+') ++begin;
  if (begin == end) return std::nullopt;
  std::int64_t value = 0;
  auto [rest, error] = std::from_chars(begin, end, value);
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
  for (std::size_t i = 0; i < _source.size(); ++i) _sourceIndex.emplace(_source.ptr(i), i);
  _texts.resize(_source.size());
  _textKey = _data.textKey();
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

bool QuestionSearch::warmUp(std::size_t count) {
  for (; count > 0 && _warmed < _source.size(); --count, ++_warmed) {
    Texts& texts = _textsOf(_warmed);
    if (texts.hasContent && !texts.numberLine) texts.numberLine = lowerCased(_data.numberLine(*_source.ptr(_warmed)));
  }
  return _warmed < _source.size();
}

void QuestionSearch::dataChanged() {
  _warmed = 0;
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

void QuestionSearch::setSessionAnswers(const std::vector<screens::question::Answer>& answers) {
  _answersByID.clear();
  for (std::size_t i = 0; i < _source.size() && i < answers.size(); ++i) _answersByID.emplace(_source.ptr(i)->id, answers[i]);
  notifyListeners();
}

std::vector<screens::question::Answer> QuestionSearch::displayedAnswers() const {
  std::vector<screens::question::Answer> answers;
  if (_answersByID.empty()) return answers;
  answers.reserve(_displayed.size());
  for (const auto& question : _displayed)
    if (auto found = _answersByID.find(question->id); found != _answersByID.end()) answers.push_back(found->second);
  return answers;
}

QuestionSearch::Texts& QuestionSearch::_textsOf(std::size_t sourceIndex) {
  Texts& texts = _texts[sourceIndex];
  if (!texts.known) {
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
  auto throughOrdering = [&](bool weave) {
    QuestionList list;
    list.reserve(kept.size());
    for (auto i : kept) list.push_back(_source[i]);
    list = learning_algorithm::reorderQuestions(_data.ordering(), list, MissingQuestions::leaveOut);
    if (weave) list = learning_algorithm::weaveGroupsByStatistics(_data.ordering(), list);
    kept.clear();
    for (std::size_t k = 0; k < list.size(); ++k)
      if (auto found = _sourceIndex.find(list.ptr(k)); found != _sourceIndex.end()) kept.push_back(found->second);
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
    case QuestionSort::progressDesc:
      sortBy([&](std::size_t i) { return _data.percentage(_source.ptr(i)->id); }, _sort == QuestionSort::progressDesc);
      throughOrdering(true);
      break;
    case QuestionSort::defaultSort:
      if (_sessionOrder) break;
      sortBy(
          [&](std::size_t i) {
            return std::make_pair(_data.catalogVersionID(_source.ptr(i)->id), _source.ptr(i)->number);
          },
          false);
      throughOrdering(false);
      break;
  }
  _sorted = std::move(kept);
}

void QuestionSearch::_recompute(bool resort) {
  if (resort) _sortAndFilter();
  const std::string needle = lowerCased(_searchText);
  QuestionList displayed;
  displayed.reserve(_sorted.size());
  for (auto i : _sorted) {
    Texts& texts = _textsOf(i);
    if (!texts.hasContent) continue;
    bool match = needle.empty() || texts.text.find(needle) != std::string::npos;
    if (!match) {
      if (!texts.numberLine) texts.numberLine = lowerCased(_data.numberLine(*_source.ptr(i)));
      match = texts.numberLine->find(needle) != std::string::npos;
    }
    if (match) displayed.push_back(_source[i]);
  }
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
  _displayed = std::move(displayed);
  if (onResults) onResults(_displayed);
  notifyListeners();
}

}  // namespace questions
