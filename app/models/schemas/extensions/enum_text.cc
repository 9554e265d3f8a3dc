/*
 * Passes each enumeration through one template that joins two names from its descriptor, so all
 * overloads share the same format.
 */
#include "models/schemas/extensions/enum_text.h"

namespace schemas {
namespace {

// Works for an enumeration that has an enumInfoOf accepting it; otherwise the call below does not
// compile.
template <class E>
std::string textForm(E value) {
  const records::EnumInfo& info = enumInfoOf(value);
  return std::string(info.name) + "." + std::string(records::valueName(value));
}

}  // namespace

std::string toString(MessageType value) { return textForm(value); }
std::string toString(MessageStatus value) { return textForm(value); }
std::string toString(VestragonDatabaseMailReason value) { return textForm(value); }
std::string toString(PresentationModuleKind value) { return textForm(value); }
std::string toString(TavikOrderStatus value) { return textForm(value); }

}  // namespace schemas
