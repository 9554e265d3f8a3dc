#pragma once

// Text forms of the entity enumerations: the enumeration's name, a point and the value's name
// ("MessageType.groupLeave", "TavikOrderStatus.paid"), as logs and diagnostics show them. The
// wire form is the key (records::key).

#include <string>

#include "models/schemas/commerce_accounting.h"
#include "models/schemas/communication.h"
#include "models/schemas/communication_monitoring.h"
#include "models/schemas/learning_presentations.h"

namespace schemas {

std::string toString(MessageType value);
std::string toString(MessageStatus value);
std::string toString(VestragonDatabaseMailReason value);
std::string toString(PresentationModuleKind value);
std::string toString(TavikOrderStatus value);

}  // namespace schemas
