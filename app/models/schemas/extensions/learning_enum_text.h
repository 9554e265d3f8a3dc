#pragma once

// Text forms of the enumerations of module kinds and platform-order states, as their owners
// print them: the enumeration's name, a dot and the value's name ("TavikOrderStatus.paid").

#include <string>

#include "records/entities/commerce_accounting.h"
#include "records/entities/learning_presentations.h"

namespace schema {

std::string toString(PresentationModuleKind value);
std::string toString(TavikOrderStatus value);

}  // namespace schema
