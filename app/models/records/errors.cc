/*
 * Composes the message texts of the read errors.
 */
#include "models/records/errors.h"

namespace records {

// The base class is initialised before the members, so the message is built while the parameters
// still hold their text.
CastError::CastError(std::string expected, std::string found, std::string key)
    : std::runtime_error("expected " + expected + ", found " + found + (key.empty() ? "" : " under '" + key + "'")),
      _expected(std::move(expected)),
      _found(std::move(found)),
      _key(std::move(key)) {}

FormatError::FormatError(std::string text)
    : std::runtime_error("Invalid date format"), _message("Invalid date format"), _text(std::move(text)) {}

}  // namespace records
