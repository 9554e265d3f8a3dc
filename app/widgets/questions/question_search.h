// The rules of a question list: which questions are shown for the search text, the excluded
// filters and the sort, in which order, and which cards are open. Toolkit-free; the search screen
// draws what it gives.
//
// Every keystroke must answer within a frame over a whole catalogue (some 20,000 questions), so
// the lower-cased texts and number lines are kept per question, and the filtered and sorted list
// is kept until the sort, the filters or the data behind them change: a keystroke only scans.
// A new sort or filter must fit a frame too: what the orders read of the learning state (the
// learning percentages, the pairs, the weave's statistics) is taken per question once per change
// of that state, and the pair ordering and the weave run over positions, not records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "models/models/catalog.h"
#include "platform/async/change_notifier.h"
#include "widgets/questions/session_types.h"
#include "utils/learning_algorithm/question_ordering.h"
#include "widgets/questions/question_sorts.h"

namespace provider {
class ApiProvider;
}

namespace questions {

using QuestionPtr = std::shared_ptr<models::V2Question>;
using QuestionList = records::List<models::V2Question>;

// What the list reads of the learning state and the display language.
class QuestionSearchSource {
 public:
  virtual ~QuestionSearchSource() = default;
  virtual double percentage(std::int64_t questionID) const = 0;
  virtual std::int64_t points(const models::V2Question& question) const = 0;
  virtual bool isSaved(std::int64_t questionID) const = 0;
  // The selected version of the question's catalogue, 0 when it has none.
  virtual std::int64_t catalogVersionID(std::int64_t questionID) const = 0;
  virtual const learning_algorithm::QuestionOrderingSource& ordering() const = 0;
  // The question text of the displayed content, none without a displayable content.
  virtual std::optional<std::string> displayedText(const models::V2Question& question) const = 0;
  // The number line with the question's exam model ("B - Hauptfrage 1234 - 3 Punkte").
  virtual std::string numberLine(const models::V2Question& question) const = 0;
  // Changes whenever the texts above may read differently (another language or catalogue).
  virtual std::string textKey() const = 0;
};

// The source over the data provider.
class ProviderSearchSource : public QuestionSearchSource {
 public:
  explicit ProviderSearchSource(provider::ApiProvider& provider);
  double percentage(std::int64_t questionID) const override;
  std::int64_t points(const models::V2Question& question) const override;
  bool isSaved(std::int64_t questionID) const override;
  std::int64_t catalogVersionID(std::int64_t questionID) const override;
  const learning_algorithm::QuestionOrderingSource& ordering() const override { return _ordering; }
  std::optional<std::string> displayedText(const models::V2Question& question) const override;
  std::string numberLine(const models::V2Question& question) const override;
  std::string textKey() const override;

 private:
  provider::ApiProvider& _provider;
  learning_algorithm::CalculatorOrdering _ordering;
};

// Unicode lower case, as the search compares.
std::string lowerCased(const std::string& text);
// The whole number the text reads as (digits, optionally signed), else none.
std::optional<std::int64_t> readWholeNumber(const std::string& text);

class QuestionSearch : public async::ChangeNotifier {
 public:
  // `sessionOrder`: the list is a finished session's, whose default order is the session's.
  QuestionSearch(QuestionList source, std::optional<QuestionSort> initialSort, bool sessionOrder,
                 QuestionSearchSource& data);

  const QuestionList& source() const { return _source; }
  const QuestionList& displayed() const { return _displayed; }
  const std::string& searchText() const { return _searchText; }
  QuestionSort sort() const { return _sort; }
  bool isExcluded(QuestionFilter filter) const { return _excluded.count(filter) != 0; }

  // Each recomputes the displayed list at once, tells `onResults` and the listeners.
  void setSearchText(std::string text);
  void setSort(QuestionSort sort);
  void setExcluded(QuestionFilter filter, bool excluded);
  // The learning state or the language changed: sort and texts are taken anew.
  void dataChanged();

  // Open cards, by question id. Emptied when the search text or the sort changes.
  bool isExpanded(std::int64_t questionID) const { return _expanded.count(questionID) != 0; }
  void setExpanded(std::int64_t questionID, bool expanded);
  void expandAll();
  void collapseAll();
  bool canExpandAll() const { return _expanded.size() != _displayed.size(); }
  bool canCollapseAll() const { return !_expanded.empty(); }
  int changeCounter() const { return _changeCounter; }

  // A finished session's answers, by position in its question list.
  void setSessionAnswers(const std::vector<Answer>& answers);
  // The answers of the displayed questions in displayed order, questions without one left out.
  std::vector<Answer> displayedAnswers() const;

  // Reads the texts and number lines of up to `count` more questions ahead of the first
  // keystrokes; false once all are known.
  bool warmUp(std::size_t count);

  std::function<void(const QuestionList&)> onResults;

 private:
  struct Texts {
    bool known = false;
    bool hasContent = false;
    std::string text;
    std::optional<std::string> numberLine;
  };
  // What the orders read per source position; taken anew after each change of the data.
  struct OrderData {
    bool percentagesKnown = false;
    std::vector<double> percentage;  // the sort key of the progress orders
    bool pairsKnown = false;
    std::vector<char> additional;
    // The partner to put beside a question: an entry (a source position, or a record the list
    // does not hold, numbered after them), or kNoEntry.
    std::vector<std::size_t> partner;
    std::vector<std::shared_ptr<models::V2Question>> foreign;
    bool weaveKnown = false;
    bool statistics = false;
    std::vector<std::optional<std::int64_t>> linked;
    std::vector<double> weavePercentage;
    mutable std::vector<double> probability;  // NaN until read
  };
  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

  void _recompute(bool resort);
  void _sortAndFilter();
  Texts& _textsOf(std::size_t sourceIndex);
  const std::vector<double>& _percentages();
  void _takePairs();
  void _takeWeaveData();
  const models::V2Question& _entryQuestion(std::size_t entry) const;
  std::size_t _entrySlot(std::size_t entry) const;
  // The pairing of reorderQuestions (missing partners left out), then, for the progress orders,
  // the weave; over source positions, returned as source positions.
  std::vector<std::size_t> _pairAndWeave(const std::vector<std::size_t>& sorted, bool weave);

  QuestionList _source;
  QuestionSearchSource& _data;
  bool _sessionOrder;
  std::string _searchText;
  QuestionSort _sort;
  std::set<QuestionFilter> _excluded;
  std::vector<QuestionFilter> _excludedOrder;
  std::set<std::int64_t> _expanded;
  int _changeCounter = 0;

  // Filtered and sorted, before the search; positions in `_source`.
  std::vector<std::size_t> _sorted;
  std::unordered_map<const models::V2Question*, std::size_t> _sourceIndex;
  // Per source position: the first position of the same record, and a number per question id
  // (positions of one id share it).
  std::vector<std::size_t> _canonical;
  std::vector<std::size_t> _slot;
  std::unordered_map<std::int64_t, std::size_t> _slotOfID;
  OrderData _order;
  std::vector<Texts> _texts;
  std::string _textKey;
  std::size_t _warmed = 0;
  QuestionList _displayed;
  std::unordered_map<std::int64_t, Answer> _answersByID;
};

}  // namespace questions
