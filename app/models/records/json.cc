/*
 * Runs the shared JSON parser and turns its parse error into the record layer's CastError.
 */
#include "models/records/json.h"

#include <boost/json/value.hpp>

#include "models/records/errors.h"

namespace records {

boost::json::value parseJson(std::string_view text) {
  try {
    return json::parse(text);
  } catch (const json::ParseError& error) {
    throw CastError("JSON", error.reason());
  }
}

}  // namespace records
