// The pure rules of the exam-computer home: which open exams it lists and in which order, how
// their cards fill the space, what a card's second line says and the birthday check.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "models/models/catalog.h"
#include "models/models/learning.h"
#include "models/records/instant.h"

namespace exam_computer {

// One scheduled exam the computer may start.
struct OpenExam {
  std::shared_ptr<models::V2LearningSession> session;
  std::string name;
  std::vector<std::int64_t> examModelIDs;
  std::string languageID;
  std::optional<records::Instant> birthday;
};

// The sessions not yet started here, by the student's name in lower case, compared by
// character codes (umlauts after z). The name is "firstname surname".
std::vector<OpenExam> openExams(const records::List<models::V2LearningSession>& sessions,
                                const std::set<std::string>& startedIDs);

// How n cards of 440 × 104 fill a space of width W and height H.
struct OpenExamGridLayout {
  int columns = 1;
  double cardWidth = 0;
  bool scrolls = false;
  // The wrap's width: columns × width + gaps, and a hundredth so rounding never wraps early.
  double boxWidth = 0;
};
inline constexpr double kCardRatio = 104.0 / 440.0;
inline constexpr double kCardMaxWidth = 440;
inline constexpr double kCardMinWidth = 220;
inline constexpr double kCardGap = 8;
OpenExamGridLayout openExamGridLayout(double width, double height, int count);

// The models of `ids` in that order; ids without a model are left out.
records::List<models::V2ExamModel> examModelsFor(const std::vector<std::shared_ptr<models::V2ExamModel>>& models,
                                                 const std::vector<std::int64_t>& ids);
// The models' abbreviations in the current language, joined with ", "; models without one are
// left out.
std::string examModelsLine(
    const records::List<models::V2ExamModel>& models,
    const std::function<std::optional<std::string>(const records::OrderedMap<std::string, std::string>&)>& localize);

// Whether the chosen date is the birthday: the chosen day of the machine's calendar against the
// day the stored birthday falls on in Vienna.
bool isSameBirthday(const records::Instant& chosen, const records::Instant& birthday);

}  // namespace exam_computer
