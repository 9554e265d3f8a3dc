// The icon and label of an exam model, from the table of licence-class and course codes.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "intl/text_key.h"
#include "models/models/catalog.h"

namespace home {

struct ExamModelAdditionalInfo {
  // A design icon name (tavik::iconThemeName draws it).
  std::string icon;
  // The German source text of the label; looked up when shown.
  intl::IntlText label;
};

// The static table, by code ("GW", "B", "C95", ...).
const std::map<std::string, ExamModelAdditionalInfo>& examModelInfo();
// The icon of a code, none for a code the table lacks.
std::optional<std::string> examModelInfoIcon(const std::string& code);

// What a tile or a row shows for an exam model.
struct ExamModelDisplayInfo {
  std::string icon;
  // In the current language.
  std::string label;
};

// Looked up by the model's first abbreviation: a help icon with "Unbekannt" without one, a
// help icon with the abbreviation itself when the table lacks it.
ExamModelDisplayInfo additionalInfo(const models::V2ExamModel& examModel);

}  // namespace home
