#pragma once

// Text forms of the chat and installation-mail enumerations: the enumeration's name, a point and
// the value's name ("MessageType.groupLeave"), as logs and diagnostics show them. The wire form
// is the key (records::key).

#include <string>

#include "records/entities/communication.h"
#include "records/entities/communication_monitoring.h"

namespace schema {

std::string toString(MessageType value);
std::string toString(MessageStatus value);
std::string toString(VestragonDatabaseMailReason value);

}  // namespace schema
