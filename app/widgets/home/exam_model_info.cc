/*
 * Maps exam model codes to an icon name and a label through one constant table. Both lookups
 * search that table by exact, case-sensitive code, but they answer a miss differently:
 * examModelInfoIcon returns nothing, while additionalInfo always returns something that can be
 * shown. Labels stay German source text in the table and are translated on each call of
 * additionalInfo, so the table does not depend on the language.
 */
#include "widgets/home/exam_model_info.h"

#include "intl/intl_localizations.h"

namespace home {

namespace {
using I = ExamModelAdditionalInfo;
using intl::IntlText;
}  // namespace

const std::map<std::string, ExamModelAdditionalInfo>& examModelInfo() {
  // Built on the first call and kept until the program ends, so references into it stay valid. A
  // code entered twice would keep only one of its rows.
  static const std::map<std::string, ExamModelAdditionalInfo> table = {
      {"GW", I{"school", IntlText("Grundwissen")}},
      {"A", I{"two_wheeler", IntlText("Motorrad")}},
      {"A1", I{"two_wheeler", IntlText("Motorrad")}},
      {"A2", I{"two_wheeler", IntlText("Motorrad")}},
      {"B", I{"directions_car", IntlText("Auto")}},
      {"BE", I{"rv_hookup", IntlText("Auto-Anhänger")}},
      {"B96", I{"rv_hookup", IntlText("B Code 96")}},
      {"B111", I{"two_wheeler", IntlText("B Code 111 (125er)")}},
      {"C", I{"local_shipping", IntlText("LKW")}},
      {"C1", I{"local_shipping", IntlText("LKW leicht (C1)")}},
      {"C1E", I{"local_shipping", IntlText("C1 mit Anhänger (C1E)")}},
      {"CE", I{"local_shipping", IntlText("C mit Anhänger (CE)")}},
      {"D", I{"directions_bus", IntlText("Bus")}},
      {"D1", I{"directions_bus", IntlText("Bus klein (D1)")}},
      {"DE", I{"directions_bus", IntlText("D mit Anhänger (DE)")}},
      {"D1E", I{"directions_bus", IntlText("D1 mit Anhänger (D1E)")}},
      {"E", I{"rv_hookup", IntlText("Anhänger")}},
      {"F", I{"agriculture", IntlText("Traktor")}},
      {"AM", I{"moped", IntlText("Moped")}},
      {"FA", I{"school", IntlText("Fahrlehrer-Assistent")}},
      {"C95", I{"local_shipping", IntlText("C95")}},
      {"D95", I{"directions_bus", IntlText("D95")}},
      {"C95+", I{"local_shipping", IntlText("C95+")}},
      {"D95+", I{"directions_bus", IntlText("D95+")}},
      {"ADR", I{"local_shipping", IntlText("ADR Gefahrgut")}},
      {"MPA", I{"two_wheeler", IntlText("Mehrphasenausbildung A")}},
      {"MPB", I{"directions_car", IntlText("Mehrphasenausbildung B")}},
      {"ST", I{"forklift", IntlText("Stapler")}},
      {"KR", I{"precision_manufacturing", IntlText("Kran")}},
  };
  return table;
}

std::optional<std::string> examModelInfoIcon(const std::string& code) {
  const auto& table = examModelInfo();
  auto it = table.find(code);
  if (it == table.end()) return std::nullopt;
  return it->second.icon;
}

ExamModelDisplayInfo additionalInfo(const models::V2ExamModel& examModel) {
  // begin() on an empty container must not be dereferenced, so this case leaves first.
  if (examModel.abbreviations.empty()) return {"help", intl::intl("Unbekannt")};
  // Takes the value of the first pair, not its key. "B" gives "directions_car" with the
  // translation of "Auto"; a code such as "X9", which has no row, gives "help" with "X9"
  // untranslated.
  const std::string code = examModel.abbreviations.begin()->second;
  const auto& table = examModelInfo();
  auto it = table.find(code);
  if (it == table.end()) return {"help", code};
  return {it->second.icon, intl::IntlLocalizations::i18n(it->second.label)};
}

}  // namespace home
