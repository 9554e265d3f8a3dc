#include "models/records/errors.h"

namespace records {

CastError::CastError(std::string expected, std::string found, std::string key)
    : std::runtime_error("expected " + expected + ", found " + found + (key.empty() ? "" : " under '" + key + "'")),
      expected_(std::move(expected)),
      found_(std::move(found)),
      key_(std::move(key)) {}

FormatError::FormatError(std::string text)
    : std::runtime_error("Invalid date format"), message_("Invalid date format"), text_(std::move(text)) {}

}  // namespace records
