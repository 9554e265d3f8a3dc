/*
 * Gives two enumerations their text through one shared template, so their format cannot drift
 * apart.
 */
#include "models/schemas/extensions/learning_enum_text.h"

namespace schema {
namespace {

template <class E>
std::string enumText(E value) {
  // The descriptor is chosen by E at compile time; only the value's name is looked up at run time.
  const records::EnumInfo& info = enumInfoOf(value);
  return std::string(info.name) + "." + std::string(records::valueName(value));
}

}  // namespace

std::string toString(PresentationModuleKind value) { return enumText(value); }
std::string toString(TavikOrderStatus value) { return enumText(value); }

}  // namespace schema
